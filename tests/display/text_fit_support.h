#pragma once
// Whole texts: what a window shows is never cut by its control or drawn over another text, on a busy image.
//
// CutTexts(root) looks at every visible control under root that shows a text of its own: the painted labels and
// lamps of the panels and editors (Label, Led), Qt's labels, buttons and check boxes, and the columns of tree and
// table views. A new kind of control that draws a text joins by a branch in textOf() and, when its room is not
// its whole rectangle, in fits(); a new window or panel joins by calling CutTexts on it after a busy refresh.
#include "platform/widgets/Label.h"
#include "platform/widgets/Leds.h"
#include "tags/Address_Unit.h"
#include "tags/StationTable.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>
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
        const QFontMetrics fm(l->shownFont());
        return need({fm.horizontalAdvance(text), fm.height()}, l->textRect().size());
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
    return true;
}

// Columns of a list whose widest cell is wider than the column, and a horizontal scroll bar where one shows.
inline QStringList cutColumns(const QAbstractItemView *view, const QHeaderView *header, const QString &where)
{
    QStringList out;
    if (view->horizontalScrollBar()->isVisible())
        out << where + QStringLiteral(": horizontal scroll bar");
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c) || header->sectionSize(c) == 0)
            continue;
        const int needed = view->sizeHintForColumn(c);
        if (needed > header->sectionSize(c))
            out << QStringLiteral("%1: column %2 needs %3, has %4").arg(where).arg(c).arg(needed).arg(header->sectionSize(c));
    }
    return out;
}

// Every cut or overlapping text under root, one line each (empty when every shown text is whole).
inline QStringList CutTexts(const QWidget *root)
{
    QStringList out;
    QList<const QWidget *> shown;
    for (const QWidget *w : root->findChildren<QWidget *>()) {
        // Shown, and inside the window (a folded part below a dialog's edge shows nothing).
        if (!w->isVisibleTo(root) || !root->rect().intersects(QRect(w->mapTo(root, QPoint()), w->size())))
            continue;
        if (auto *v = qobject_cast<const QTreeView *>(w))
            out += cutColumns(v, v->header(), pathOf(w, root));
        else if (auto *t = qobject_cast<const QTableView *>(w))
            out += cutColumns(t, t->horizontalHeader(), pathOf(w, root));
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
