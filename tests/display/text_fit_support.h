#pragma once
// Whole texts: what a window shows is never cut by its control, squeezed below the room it needs or drawn over
// another text, on a busy image.
//
// CutTexts(root) looks at every control under root that is shown inside the window:
// - the texts of the painted labels and lamps of the panels and editors (Label, Led), of Qt's labels, buttons,
//   check boxes, combo boxes and group boxes, and the tabs of tab bars;
// - the columns of tree, table and list views: each column as wide as its widest cell and its heading, no column
//   beyond the view's edge, and a horizontal scroll bar only where the columns together are wider than the view;
//   in a view whose texts wrap, every column in view without scrolling and every wrapped cell whole in its row;
// - every control that a layout places: never smaller than the least size it asks its layout for (a window made
//   smaller than its layout's least size squeezes its controls and cuts what they show);
// - every control wholly inside its parents and the window (a scroll area's content excepted: it scrolls);
// - no two texts, fields or lists overlapping;
// - the keys of a plot's toolbar (painted by the plot) each whole and inside the plot.
// A new kind of control that draws a text joins by a branch in textOf() and, when its room is not its whole
// rectangle, in fits(); a new window joins by calling CutTexts on it after a busy refresh.
#include "platform/plot/PlotWidget.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Leds.h"
#include "tags/Address_Unit.h"
#include "tags/StationTable.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractSpinBox>
#include <QLayout>
#include <QListView>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStyleOptionViewItem>
#include <QAbstractItemDelegate>
#include <QTabBar>
#include <QTableView>
#include <QTreeView>

namespace scada::test {

// Every word of the plant as busy as it gets: each status word at `status`, each analog channel at the end of its
// range that gives the longer text (or at a four-digit value without a range), every bit on or off.
inline void busyImage(int status, bool bitsOn)
{
    for (int w = 0; w < MaxDumpWord; ++w)
        SetImageWord(0, w, bitsOn ? 0xFFFF : 0);
    for (const TagTable &t : TagTables()) {
        for (const TChenRec &c : t.Chen) {
            if (!AnalogChen(c))
                continue;
            int v = c.Min < 0 ? c.Min : c.Max > 0 ? c.Max : 9999;
            if (c.Name.endsWith(QLatin1String("Get_Status")))
                v = status;
            SetImageWord(c.Plc, c.Word, uint16_t(v));
            if (QStringView(c.Format).trimmed().compare(u"DWORD", Qt::CaseInsensitive) == 0)
                SetImageWord(c.Plc, c.Word + 1, 0xFFFF);
        }
    }
}

// The path of object names from root down to w.
inline QString pathOf(const QWidget *w, const QWidget *root)
{
    QString path = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    for (const QWidget *p = w->parentWidget(); p && p != root; p = p->parentWidget())
        if (!p->objectName().isEmpty())
            path = p->objectName() + QLatin1Char('.') + path;
    return path;
}

// The text a control shows itself, empty for controls that show none.
inline QString textOf(const QWidget *w)
{
    if (auto *l = qobject_cast<const Label *>(w))
        return l->text();
    if (auto *l = qobject_cast<const Led *>(w))
        return l->text();
    if (auto *l = qobject_cast<const QLabel *>(w))
        return l->text();
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        return b->text().remove(QLatin1Char('&'));
    if (auto *c = qobject_cast<const QComboBox *>(w))
        return c->currentText();
    if (auto *g = qobject_cast<const QGroupBox *>(w))
        return g->title().remove(QLatin1Char('&'));
    return {};
}

// Whether the text fits its control; `why` says how much room it needed when it does not.
inline bool fits(const QWidget *w, const QString &text, QString *why)
{
    auto need = [why](QSize needed, QSize room) {
        *why = QStringLiteral("%1x%2 in %3x%4").arg(needed.width()).arg(needed.height()).arg(room.width()).arg(room.height());
        return needed.width() <= room.width() && needed.height() <= room.height();
    };
    if (auto *l = qobject_cast<const Label *>(w)) {
        // As the label draws it: its lines, wrapped at its width when it wraps.
        const QFontMetrics fm(l->shownFont());
        const QRect room = l->textRect();
        const int flags = l->wordWrap() ? int(Qt::TextWordWrap) : 0;
        return need(fm.boundingRect(QRect(0, 0, l->wordWrap() ? room.width() : 1 << 20, 1 << 20), flags, text).size(),
                    room.size());
    }
    if (auto *l = qobject_cast<const Led *>(w)) {
        const QRect r = l->fontMetrics().boundingRect(l->rect(), Qt::AlignCenter | Qt::TextWordWrap, text);
        return need(r.size(), l->size());
    }
    if (auto *l = qobject_cast<const QLabel *>(w)) {
        if (l->wordWrap())
            return need({l->width(), l->heightForWidth(l->width())}, l->size());
        return need(l->minimumSizeHint(), l->size());
    }
    if (qobject_cast<const QCheckBox *>(w) || qobject_cast<const QRadioButton *>(w))
        return need(w->sizeHint(), w->size());
    if (qobject_cast<const QAbstractButton *>(w)) {
        constexpr int kFrame = 8; // the button's frame and margins, both sides
        return need({w->fontMetrics().horizontalAdvance(text) + kFrame, w->fontMetrics().height()}, w->size());
    }
    if (auto *c = qobject_cast<const QComboBox *>(w)) {
        // As the box measures its own contents: the shown text (and its icon) inside the frame and the arrow.
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = c->isEditable();
        const QIcon icon = c->itemIcon(c->currentIndex());
        const int iconWidth = icon.isNull() ? 0 : c->iconSize().width() + 4;
        const QSize content(c->fontMetrics().boundingRect(text).width() + iconWidth, c->fontMetrics().height());
        return need(c->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, content, c), c->size());
    }
    if (auto *g = qobject_cast<const QGroupBox *>(w)) {
        constexpr int kIndent = 16; // the title's indent and margin
        return need({g->fontMetrics().horizontalAdvance(text) + kIndent, g->fontMetrics().height()}, g->size());
    }
    return true;
}

// A tree view laid out to wrap its texts (ColumnFit's wrapping column): its rows are as high as their texts.
inline bool wrapsTexts(const QAbstractItemView *view)
{
    auto *tree = qobject_cast<const QTreeView *>(view);
    return tree && tree->wordWrap() && !tree->uniformRowHeights();
}

// A cell of a view as its delegate lays it out, its text wrapped at `width`: its size.
inline QSize wrappedCellSize(const QAbstractItemView *view, const QModelIndex &i, int width)
{
    QStyleOptionViewItem opt;
    opt.initFrom(view);
    opt.font = view->font();
    opt.decorationSize = view->iconSize();
    opt.features = QStyleOptionViewItem::WrapText;
    opt.rect = QRect(0, 0, width, 1 << 16);
    return view->itemDelegateForIndex(i)->sizeHint(opt, i);
}

// The cells of a column whose texts wrap that their rows cut: a word wider than the column, or more lines than the
// row is high.
inline QStringList cutWrappedCells(const QAbstractItemView *view, const QHeaderView *header, int column,
                                   const QString &where)
{
    QStringList out;
    const QAbstractItemModel *m = view->model();
    for (int r = 0; m && r < m->rowCount(); ++r) {
        const QModelIndex i = m->index(r, column);
        const QSize hint = wrappedCellSize(view, i, header->sectionSize(column));
        const QRect shown = view->visualRect(i);
        if (hint.width() > header->sectionSize(column) || hint.height() > shown.height())
            out << QStringLiteral("%1: row %2 column %3 needs %4x%5, has %6x%7 (\"%8\")")
                       .arg(where).arg(r).arg(column)
                       .arg(hint.width()).arg(hint.height()).arg(header->sectionSize(column)).arg(shown.height())
                       .arg(i.data().toString());
    }
    return out;
}

// The least width a wrapping column can have: its heading, and the longest word of its cells with their icons.
inline int leastWrappedWidth(const QAbstractItemView *view, const QHeaderView *header, int column, QString *widest)
{
    int least = header->isHidden() ? 0 : header->sectionSizeHint(column);
    const QAbstractItemModel *m = view->model();
    for (int r = 0; m && r < m->rowCount(); ++r) {
        const QModelIndex i = m->index(r, column);
        if (const int w = wrappedCellSize(view, i, 1).width(); w > least) {
            least = w;
            *widest = i.data().toString();
        }
    }
    return least;
}

// The columns of a view that cut their cells or heading, that lie beyond the view's edge, and a horizontal scroll
// bar shown although every column would fit. A column whose texts wrap (the view wraps words) may be narrower than
// its longest text: its cells are checked as wrapped.
inline QStringList cutColumns(const QAbstractItemView *view, const QHeaderView *header, const QString &where)
{
    QStringList out;
    const int room = view->viewport()->width();
    const bool scrolls = view->horizontalScrollBar()->isVisible();
    int wanted = 0, wrapSpare = 0;
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c) || header->sectionSize(c) == 0)
            continue;
        const int heading = header->isHidden() ? 0 : header->sectionSizeHint(c);
        const int needed = std::max(view->sizeHintForColumn(c), heading);
        if (wrapsTexts(view) && needed > header->sectionSize(c) && heading <= header->sectionSize(c)) {
            // A column whose texts wrap gives up room to the others down to its longest word.
            QString widest;
            const int least = leastWrappedWidth(view, header, c, &widest);
            wanted += least;
            wrapSpare += header->sectionSize(c) - least;
            out += cutWrappedCells(view, header, c, where);
        } else {
            wanted += needed;
            if (needed > header->sectionSize(c))
                out << QStringLiteral("%1: column %2 needs %3, has %4").arg(where).arg(c).arg(needed).arg(header->sectionSize(c));
        }
        if (!scrolls && header->sectionViewportPosition(c) + header->sectionSize(c) > room)
            out << QStringLiteral("%1: column %2 ends beyond the view (%3 of %4)")
                       .arg(where)
                       .arg(c)
                       .arg(header->sectionViewportPosition(c) + header->sectionSize(c))
                       .arg(room);
    }
    // A view whose texts wrap keeps every column in view (a channel's value beside its name) while its wrapping
    // column has room to give up.
    if (scrolls && wrapSpare > 0)
        out << QStringLiteral("%1: it scrolls to its columns while its wrapping column could give up %2")
                   .arg(where)
                   .arg(wrapSpare);
    if (scrolls && wanted <= room) {
        QStringList has;
        for (int c = 0; c < header->count(); ++c)
            has << QString::number(header->sectionSize(c));
        out << QStringLiteral("%1: horizontal scroll bar although the columns need %2 of %3 (they have %4)")
                   .arg(where)
                   .arg(wanted)
                   .arg(room)
                   .arg(has.join(QLatin1Char('+')));
    }
    return out;
}

// The items of a plain list wider than the list, with no scroll bar to reach their ends.
inline QStringList cutListItems(const QListView *view, const QString &where)
{
    const int needed = view->sizeHintForColumn(0);
    if (view->horizontalScrollBar()->isVisible() || needed <= view->viewport()->width())
        return {};
    return {QStringLiteral("%1: items need %2, the list has %3").arg(where).arg(needed).arg(view->viewport()->width())};
}

// Tabs that do not all fit their bar (some are behind its scroll buttons or cut).
inline QStringList cutTabs(const QTabBar *bar, const QString &where)
{
    if (bar->sizeHint().width() <= bar->width())
        return {};
    QStringList tabs;
    for (int i = 0; i < bar->count(); ++i)
        tabs << bar->tabText(i);
    return {QStringLiteral("%1: tabs \"%2\" need %3, have %4").arg(where, tabs.join(QLatin1Char('|'))).arg(bar->sizeHint().width()).arg(bar->width())};
}

// The keys of a plot's toolbar that its last painting cut: beyond the plot's edge, or narrower than their captions.
inline QStringList cutPlotToolbar(const PlotWidget *plot, const QString &where)
{
    const QRectF bar = plot->lastFrame().layout.toolbar;
    if (bar.isEmpty())
        return {};
    QStringList out;
    const auto keys = toolbarButtonRects(bar);
    for (int i = 0; i < int(keys.size()); ++i) {
        const QString caption = toolbarCaption(PlotToolButton(i));
        const QRectF &k = keys[size_t(i)];
        if (!QRectF(plot->rect()).contains(k) || plot->fontMetrics().horizontalAdvance(caption) > k.width())
            out << QStringLiteral("%1: toolbar key \"%2\" at %3,%4 %5x%6 in a plot of %7x%8")
                       .arg(where, caption)
                       .arg(k.x()).arg(k.y()).arg(k.width()).arg(k.height())
                       .arg(plot->width()).arg(plot->height());
    }
    return out;
}

// Whether a layout places w (in it or in one of its nested layouts).
inline bool placesWidget(const QLayout *layout, const QWidget *w)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == w)
            return true;
        if (const QLayout *inner = item->layout(); inner && placesWidget(inner, w))
            return true;
    }
    return false;
}

// The least size a layout gives w when it has less room than it wants (as QLayout reckons it for a widget item).
inline QSize leastSize(const QWidget *w)
{
    const QSizePolicy p = w->sizePolicy();
    const QSize hint = w->sizeHint(), least = w->minimumSizeHint(), set = w->minimumSize();
    auto side = [](QSizePolicy::Policy policy, int hintSide, int leastSide) {
        if (policy == QSizePolicy::Ignored)
            return 0;
        return (policy & QSizePolicy::ShrinkFlag) ? leastSide : std::max(hintSide, leastSide);
    };
    QSize s(side(p.horizontalPolicy(), hint.width(), least.width()), side(p.verticalPolicy(), hint.height(), least.height()));
    s = s.boundedTo(w->maximumSize());
    if (set.width() > 0)
        s.setWidth(set.width());
    if (set.height() > 0)
        s.setHeight(set.height());
    return s.expandedTo({0, 0});
}

// A control that its layout had to make smaller than its least size.
inline QString squeezed(const QWidget *w, const QWidget *root)
{
    const QWidget *parent = w->parentWidget();
    if (!parent || !parent->layout() || !placesWidget(parent->layout(), w))
        return {};
    const QSize least = leastSize(w);
    if (w->width() >= least.width() && w->height() >= least.height())
        return {};
    return QStringLiteral("%1 squeezed to %2x%3 below its least %4x%5")
        .arg(pathOf(w, root))
        .arg(w->width())
        .arg(w->height())
        .arg(least.width())
        .arg(least.height());
}

// A control that reaches beyond one of its parents, up to the window: the part outside is not drawn (a row of keys
// half below a dialog's edge). The content of a scroll area is left out: the area scrolls to it.
inline QString beyondParent(const QWidget *w, const QWidget *root)
{
    const QRect r(w->mapTo(root, QPoint()), w->size());
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        if (auto *area = qobject_cast<const QAbstractScrollArea *>(p->parentWidget()); area && area->viewport() == p)
            return {};
        const QRect room = p == root ? root->rect() : QRect(p->mapTo(root, QPoint()), p->size());
        if (!room.contains(r))
            return QStringLiteral("%1 reaches beyond %2 (%3,%4 %5x%6 in %7,%8 %9x%10)")
                .arg(pathOf(w, root), p == root ? QStringLiteral("the window") : pathOf(p, root))
                .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                .arg(room.x()).arg(room.y()).arg(room.width()).arg(room.height());
        if (p == root)
            break;
    }
    return {};
}

// Every cut, squeezed or overlapping text under root, one line each (empty when every shown text is whole).
inline QStringList CutTexts(const QWidget *root)
{
    QStringList out;
    QList<const QWidget *> shown;
    for (const QWidget *w : root->findChildren<QWidget *>()) {
        // Shown, and inside the window (a folded part below a dialog's edge shows nothing).
        if (!w->isVisibleTo(root) || !root->rect().intersects(QRect(w->mapTo(root, QPoint()), w->size())))
            continue;
        if (const QString s = squeezed(w, root); !s.isEmpty())
            out << s;
        if (const QString s = beyondParent(w, root); !s.isEmpty())
            out << s;
        if (auto *v = qobject_cast<const QTreeView *>(w))
            out += cutColumns(v, v->header(), pathOf(w, root));
        else if (auto *t = qobject_cast<const QTableView *>(w))
            out += cutColumns(t, t->horizontalHeader(), pathOf(w, root));
        else if (auto *l = qobject_cast<const QListView *>(w))
            out += cutListItems(l, pathOf(w, root));
        else if (auto *b = qobject_cast<const QTabBar *>(w))
            out += cutTabs(b, pathOf(w, root));
        else if (auto *plot = qobject_cast<const PlotWidget *>(w))
            out += cutPlotToolbar(plot, pathOf(w, root));
        // Fields and lists show texts of their own: they take part in the overlap check.
        if (qobject_cast<const QAbstractScrollArea *>(w) || qobject_cast<const QLineEdit *>(w)
            || qobject_cast<const QAbstractSpinBox *>(w)) {
            shown << w;
            continue;
        }
        const QString text = textOf(w);
        if (text.trimmed().isEmpty())
            continue;
        if (QString why; !fits(w, text, &why))
            out << QStringLiteral("%1 cuts \"%2\" (%3)").arg(pathOf(w, root), text, why);
        shown << w;
    }
    for (qsizetype i = 0; i < shown.size(); ++i)
        for (qsizetype j = i + 1; j < shown.size(); ++j) {
            const QWidget *a = shown[i], *b = shown[j];
            if (a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            if (QRect(a->mapTo(root, QPoint()), a->size()).intersects(QRect(b->mapTo(root, QPoint()), b->size())))
                out << pathOf(a, root) + QStringLiteral(" overlaps ") + pathOf(b, root);
        }
    return out;
}

} // namespace scada::test
