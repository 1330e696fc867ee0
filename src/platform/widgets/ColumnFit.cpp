#include "platform/widgets/ColumnFit.h"

#include "platform/ExceptionLine.h"

#include <QEvent>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QPointer>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <vector>

namespace scada {

namespace {

// A tree view asks a row's cells for their heights without telling them their columns' widths: a wrapping text
// would count as one line. This delegate gives a cell's height as its text wrapped at the column's width, and its
// width as the text's on one line (what the column would need to show it unwrapped). Asked with a width of its own
// (a valid rectangle), it gives the cell's size wrapped at that width. A name made of a path ("Контур №1\Авария")
// may also break after each backslash.
class WrappingDelegate : public QStyledItemDelegate {
public:
    WrappingDelegate(QHeaderView *header, QObject *parent) : QStyledItemDelegate(parent), header_(header) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (option.rect.width() > 0)
            return QStyledItemDelegate::sizeHint(option, index);
        QStyleOptionViewItem o = option;
        const int width = QStyledItemDelegate::sizeHint(o, index).width();
        o.rect = QRect(0, 0, header_->sectionSize(index.column()), 1 << 16);
        return {width, QStyledItemDelegate::sizeHint(o, index).height()};
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text.replace(QLatin1Char('\\'), QStringLiteral("\\\u200B"));
    }

private:
    QHeaderView *header_;
};

class ColumnFitter : public QObject {
public:
    ColumnFitter(QAbstractItemView *view, QHeaderView *header, int wrapping = -1)
        : QObject(view), view_(view), header_(header), wrap_(wrapping)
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
                const QModelIndex i = model_->index(r, c, parent);
                const int w = cellWidth(i);
                if (w > widths_[size_t(c)]) {
                    widths_[size_t(c)] = w;
                    wider = true;
                }
                if (c == wrap_) {
                    if (const int least = leastWrap(i); least > leastWrap_) {
                        leastWrap_ = least;
                        wider = true;
                    }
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
        if (wrap_ >= 0 && wrap_ < header_->count() && model_) {
            leastWrap_ = std::max(header_->isHidden() ? 0 : header_->sectionSizeHint(wrap_), header_->minimumSectionSize());
            // As many rows as the view itself measures for a column.
            const int precision = header_->resizeContentsPrecision();
            const int rows = precision > 0 ? std::min(model_->rowCount(), precision) : model_->rowCount();
            for (int r = 0; r < rows; ++r)
                leastWrap_ = std::max(leastWrap_, leastWrap(model_->index(r, wrap_)));
        }
        apply();
    }

    // What a cell of the wrapping column needs at least: its icon, check box and margins, and its longest word, as
    // its delegate lays it out.
    int leastWrap(const QModelIndex &i) const
    {
        QStyleOptionViewItem opt;
        opt.initFrom(view_);
        opt.font = view_->font();
        opt.decorationSize = view_->iconSize();
        opt.features = QStyleOptionViewItem::WrapText;
        opt.rect = QRect(0, 0, 1, 1 << 16);
        return view_->itemDelegateForIndex(i)->sizeHint(opt, i).width();
    }

    void apply()
    {
        std::vector<int> widths = widths_;
        int last = -1, used = 0;
        for (int v = 0; v < header_->count(); ++v) {
            const int c = header_->logicalIndex(v);
            if (header_->isSectionHidden(c))
                continue;
            last = c;
            used += widths[size_t(c)];
        }
        const int room = view_->viewport()->width();
        const bool wraps = wrap_ >= 0 && wrap_ < int(widths.size()) && !header_->isSectionHidden(wrap_);
        if (wraps && used > room) {
            // The wrapping column gives up what the others need, down to its least.
            int &w = widths[size_t(wrap_)];
            const int narrower = std::max(std::min(w, leastWrap_), w - (used - room));
            used -= w - narrower;
            w = narrower;
        }
        bool wrapChanged = false;
        for (int c = 0; c < header_->count(); ++c) {
            if (header_->isSectionHidden(c))
                continue;
            int w = widths[size_t(c)];
            if (c == last)
                w += std::max(0, room - used);
            if (header_->sectionSize(c) != w) {
                header_->resizeSection(c, w);
                wrapChanged |= c == wrap_;
            }
        }
        // Rows are as high as their wrapped texts: a new width lays them out anew.
        if (wrapChanged)
            if (auto *tree = qobject_cast<QTreeView *>(view_.data()))
                tree->doItemsLayout();
    }

    QPointer<QAbstractItemView> view_;
    QHeaderView *header_;
    QPointer<QAbstractItemModel> model_;
    std::vector<int> widths_; // what each column needs
    int wrap_ = -1;           // the column whose texts wrap, -1 for none
    int leastWrap_ = 0;       // what it needs at least: its longest word
    QTimer refit_;
};

} // namespace

void FitColumnsToContents(QTreeView *view) { new ColumnFitter(view, view->header()); }

void FitColumnsToContents(QTableView *view) { new ColumnFitter(view, view->horizontalHeader()); }

void FitColumnsToContents(QTreeView *view, int wrapping)
{
    view->setWordWrap(true);
    view->setUniformRowHeights(false);
    view->setItemDelegateForColumn(wrapping, new WrappingDelegate(view->header(), view));
    new ColumnFitter(view, view->header(), wrapping);
}

} // namespace scada
