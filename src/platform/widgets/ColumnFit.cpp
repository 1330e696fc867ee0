#include "platform/widgets/ColumnFit.h"

#include "platform/ExceptionLine.h"

#include <QEvent>
#include <QHeaderView>
#include <QPointer>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <vector>

namespace scada {

namespace {

class ColumnFitter : public QObject {
public:
    ColumnFitter(QAbstractItemView *view, QHeaderView *header) : QObject(view), view_(view), header_(header)
    {
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::Interactive);
        refit_.setSingleShot(true);
        refit_.setInterval(0);
        connect(&refit_, &QTimer::timeout, this, guarded(&refit_, [this] { fitAll(); }));
        // A new model gives the header a new section count.
        connect(header, &QHeaderView::sectionCountChanged, this, guarded(header, [this] {
                    watch();
                    refit_.start();
                }));
        if (auto *tree = qobject_cast<QTreeView *>(view)) {
            connect(tree, &QTreeView::expanded, this, guarded(tree, [this] { refit_.start(); }));
            connect(tree, &QTreeView::collapsed, this, guarded(tree, [this] { refit_.start(); }));
        }
        view->viewport()->installEventFilter(this);
        watch();
        fitAll();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        // The last column fills the view: a new view size fits it anew.
        if (e->type() == QEvent::Resize || e->type() == QEvent::Show)
            refit_.start();
        return QObject::eventFilter(watched, e);
    }

private:
    void watch()
    {
        QAbstractItemModel *m = view_->model();
        if (m == model_)
            return;
        if (model_)
            disconnect(model_, nullptr, this, nullptr);
        model_ = m;
        if (!m)
            return;
        auto later = [this] { refit_.start(); };
        connect(m, &QAbstractItemModel::rowsInserted, this, guarded(m, [this](const QModelIndex &parent, int first, int last) {
                    widen(parent, first, last, 0, header_->count() - 1);
                }));
        connect(m, &QAbstractItemModel::dataChanged, this, guarded(m, [this](const QModelIndex &tl, const QModelIndex &br) {
                    widen(tl.parent(), tl.row(), br.row(), tl.column(), br.column());
                }));
        connect(m, &QAbstractItemModel::rowsRemoved, this, guarded(m, later));
        connect(m, &QAbstractItemModel::modelReset, this, guarded(m, later));
        connect(m, &QAbstractItemModel::layoutChanged, this, guarded(m, later));
        connect(m, &QAbstractItemModel::headerDataChanged, this, guarded(m, later));
        connect(m, &QAbstractItemModel::columnsInserted, this, guarded(m, later));
        connect(m, &QAbstractItemModel::columnsRemoved, this, guarded(m, later));
    }

    // Cells of a table or of a flat list are measured one by one; a tree's indentation is the view's to reckon.
    bool flat(const QModelIndex &parent) const
    {
        auto *tree = qobject_cast<const QTreeView *>(view_.data());
        return !tree || (!parent.isValid() && !tree->rootIsDecorated());
    }

    int cellWidth(const QModelIndex &i) const
    {
        const int grid = qobject_cast<const QTableView *>(view_.data()) && static_cast<const QTableView *>(view_.data())->showGrid() ? 1 : 0;
        return view_->sizeHintForIndex(i).width() + grid;
    }

    void widen(const QModelIndex &parent, int first, int last, int c0, int c1)
    {
        if (!view_ || !model_ || refit_.isActive())
            return;
        if (!flat(parent) || int(widths_.size()) != header_->count()) {
            refit_.start();
            return;
        }
        // As many rows as the view itself measures for a column.
        last = std::min(last, first + std::max(header_->resizeContentsPrecision(), 1) - 1);
        bool wider = false;
        for (int c = std::max(c0, 0); c <= c1 && c < header_->count(); ++c) {
            if (header_->isSectionHidden(c))
                continue;
            for (int r = first; r <= last; ++r) {
                const int w = cellWidth(model_->index(r, c, parent));
                if (w > widths_[size_t(c)]) {
                    widths_[size_t(c)] = w;
                    wider = true;
                }
            }
        }
        if (wider)
            apply();
    }

    void fitAll()
    {
        if (!view_)
            return;
        widths_.assign(size_t(header_->count()), 0);
        for (int c = 0; c < header_->count(); ++c) {
            if (header_->isSectionHidden(c))
                continue;
            const int heading = header_->isHidden() ? 0 : header_->sectionSizeHint(c);
            widths_[size_t(c)] = std::max({view_->sizeHintForColumn(c), heading, header_->minimumSectionSize()});
        }
        apply();
    }

    void apply()
    {
        int last = -1, used = 0;
        for (int v = 0; v < header_->count(); ++v) {
            const int c = header_->logicalIndex(v);
            if (header_->isSectionHidden(c))
                continue;
            last = c;
            used += widths_[size_t(c)];
        }
        for (int c = 0; c < header_->count(); ++c) {
            if (header_->isSectionHidden(c))
                continue;
            int w = widths_[size_t(c)];
            if (c == last)
                w += std::max(0, view_->viewport()->width() - used);
            if (header_->sectionSize(c) != w)
                header_->resizeSection(c, w);
        }
    }

    QPointer<QAbstractItemView> view_;
    QHeaderView *header_;
    QPointer<QAbstractItemModel> model_;
    std::vector<int> widths_; // what each column needs
    QTimer refit_;
};

} // namespace

void FitColumnsToContents(QTreeView *view) { new ColumnFitter(view, view->header()); }

void FitColumnsToContents(QTableView *view) { new ColumnFitter(view, view->horizontalHeader()); }

} // namespace scada
