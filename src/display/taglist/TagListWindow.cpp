/*
 * Implements the shared tag-list popup: a three-column tree (name, value, address) drawn from
 * ListTegCore, which holds the rows, values, row colours, drag state and placement. OpenList sets
 * the caption and calls ShowList. ShowList hands the channels to the core, rebuilds the tree
 * through applyView and places the window next to ElemRect. Each Timer1 tick reports the cursor
 * position to the core, runs the subclass hooks, then refreshes the values and patches only the
 * changed texts. Mouse events on the list feed the core's drag; a double click or "Установить"
 * opens the chosen channel in the attached editors.
 */
#include "display/taglist/TagListWindow.h"

#include "monitor/lists/ChannelEditors.h"
#include "platform/Diagnostics.h"
#include "platform/WindowGeometry.h"
#include "platform/ExceptionLine.h"
#include "platform/widgets/BgrColor.h"
#include "tags/ListEvents.h"

#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>

namespace scada {

namespace {

// The rows' 32 x 32 pictures, drawn once per kind of channel: alarms and warnings as a red or yellow sign, commands
// and flags as a lamp, setpoints and parameters as a dial.
QIcon rowIcon(const TChenRec &c)
{
    // The ternary tests in order and takes the first match, so a channel that passes several tests
    // gets the earliest kind, such as Alarm before Flag.
    enum Kind { Alarm, Warning, Command, Flag, Setpoint, Value, Other, KindCount };
    const Kind k = TypeErrChen(c)    ? Alarm
                   : TypeDangChen(c) ? Warning
                   : TypeComChen(c)  ? Command
                   : DiscretChen(c)  ? Flag
                   : TypeSetChen(c)  ? Setpoint
                   : AnalogChen(c)   ? Value
                                     : Other;
    // One icon per kind is drawn on first use and shared by every window afterwards.
    static QIcon cache[KindCount];
    QIcon &icon = cache[k];
    if (!icon.isNull())
        return icon;
    // The colours are indexed by Kind, so their order must follow the enum.
    static const QColor colors[KindCount] = {QColor(230, 40, 40), QColor(240, 200, 0),  QColor(0, 170, 0),
                                             QColor(90, 160, 90), QColor(40, 90, 220), QColor(110, 110, 110),
                                             QColor(180, 180, 180)};
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(colors[k]);
    // Alarms and warnings get a triangle with a thick mark, commands and flags a 20-pixel circle,
    // and every other kind a 26-pixel dial with a white needle.
    if (k == Alarm || k == Warning) {
        p.drawPolygon(QPolygonF({QPointF(16, 3), QPointF(30, 29), QPointF(2, 29)}));
        p.setPen(QPen(Qt::black, 3));
        p.drawLine(QPointF(16, 12), QPointF(16, 21));
        p.drawPoint(QPointF(16, 25));
    } else if (k == Command || k == Flag) {
        p.drawEllipse(QRectF(6, 6, 20, 20));
    } else {
        p.drawEllipse(QRectF(3, 3, 26, 26));
        p.setPen(QPen(Qt::white, 3));
        p.drawLine(QPointF(16, 16), QPointF(24, 9));
    }
    // Painting must end before the pixmap is turned into the icon.
    p.end();
    icon = QIcon(pm);
    return icon;
}

} // namespace

TagListWindow::TagListWindow(const char *module, const char *name, int clientWidth, int listMargin, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), module_(module), listMargin_(listMargin)
{
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(QStringLiteral("ListTeg"));
    resize(clientWidth, kClientHeight);
    // fitWidth never shrinks the window below this width.
    setMinimumWidth(clientWidth);

    List = new QTreeWidget(this);
    List->setObjectName(QStringLiteral("List"));
    List->setColumnCount(3);
    List->setHeaderLabels({QStringLiteral("Канал"), QStringLiteral("Значение"), QStringLiteral("Address")});
    List->setRootIsDecorated(false);
    List->setUniformRowHeights(true);
    List->setEditTriggers(QAbstractItemView::NoEditTriggers);
    List->setSelectionBehavior(QAbstractItemView::SelectRows);
    List->setIconSize(QSize(32, 32));
    List->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    List->header()->setMinimumSectionSize(75);
    List->setColumnWidth(0, 330);
    List->setColumnWidth(1, kValueWidth);
    // The names take the room the values leave; the window widens for longer names (fitWidth).
    List->header()->setStretchLastSection(false);
    List->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    List->setColumnHidden(2, true);
    // The 80 pixels left under the list hold the button row.
    List->setGeometry(0, 0, clientWidth - listMargin_, kClientHeight - 80);
    // Mouse events on the list's viewport reach eventFilter, which drives the core's drag.
    List->viewport()->installEventFilter(this);

    SpBut_Set = addButton("SpBut_Set", QStringLiteral("Установить"), 8);
    SpBut_Set->setToolTip(QStringLiteral("Изменить значение выбранного канала"));
    SpBut_Set->hide();
    SpeedButton9 = new QPushButton(QStringLiteral("Закрыть"), this);
    SpeedButton9->setObjectName(QStringLiteral("SpeedButton9"));
    SpeedButton9->setGeometry(clientWidth - 108, kClientHeight - 70, 100, 40);

    connect(List, &QTreeWidget::itemDoubleClicked, this, guarded(List, this, &TagListWindow::ListDblClick));
    connect(List, &QTreeWidget::itemSelectionChanged, this, guarded(List, this, &TagListWindow::ListChange));
    connect(SpBut_Set, &QPushButton::clicked, this, guarded(SpBut_Set, this, &TagListWindow::SpBut_SetClick));
    connect(SpeedButton9, &QPushButton::clicked, this, &QWidget::close);

    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(scada::ListTegCore::kTimerMs);
    connect(&Timer1, &QTimer::timeout, this, guarded(&Timer1, this, &TagListWindow::tickTimer));
    // The timer runs from construction on, even while the window is hidden; tickTimer skips the
    // values then, but still does the cursor check.
    Timer1.start();
}

TagListWindow::~TagListWindow()
{
    // The twin's back pointer is cleared only when it points here, so the twin's showEvent never
    // reaches a destroyed window.
    if (twin_ && twin_->twin_ == this)
        twin_->twin_ = nullptr;
}

QPushButton *TagListWindow::addButton(const char *name, const QString &text, int x)
{
    auto *b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    // The buttons start at kClientHeight - 70 = 586 and are 100 x 40; resizeEvent later keeps them
    // 10 pixels under the list.
    b->setGeometry(x, kClientHeight - 70, 100, 40);
    addBottomControl(b);
    return b;
}

void TagListWindow::addBottomControl(QWidget *w) { bottom_.push_back(w); }

QSize TagListWindow::screenSize() const
{
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    // With no screen at all, placement assumes 1920 x 1080.
    return s ? s->geometry().size() : QSize(1920, 1080);
}

void TagListWindow::OpenList(const QString &caption, std::span<const TChenRec> list, CaptionOrder order)
{
    SetCurrent(module_, "OpenList");
    // With KeepEmptySuffix, the caption is set first and any empty suffix from ShowList is
    // appended to it. Otherwise the suffix lands on an empty title, which the caption then
    // replaces.
    if (order == CaptionOrder::KeepEmptySuffix) {
        setWindowTitle(caption);
        ShowList(list);
    } else {
        setWindowTitle(QString());
        ShowList(list);
        setWindowTitle(caption);
    }
    BringToFront(this);
}

void TagListWindow::OpenListAt(const QRect &panelGlobalRect, const QString &caption, std::span<const TChenRec> list,
                              CaptionOrder order)
{
    ElemRect = panelGlobalRect;
    OpenList(caption, list, order);
}

void TagListWindow::openTagList(const QRect &panelRect, const QString &caption, std::span<const TChenRec> list,
                                CaptionOrder order)
{
    OpenListAt(panelRect, caption, list, order);
}

void TagListWindow::ShowList(std::span<const TChenRec> list)
{
    // A false result from the core appends kEmptySuffix to the current title.
    if (!core_.ShowList(list))
        setWindowTitle(windowTitle() + QString::fromUtf8(scada::ListTegCore::kEmptySuffix));
    // A list shown again starts afresh: no row chosen, "Установить" hidden.
    shown_.forget();
    // After forget, applyView sees the view as stale and rebuilds every row.
    applyView();
    SetFormPosition();
}

void TagListWindow::applyView()
{
    const ListTegView &v = core_.view();
    // Nothing changed since the last apply means no widget work at all.
    if (!shown_.stale(v))
        return;
    if (shown_.changed(v, &ListTegView::Rows)) {
        fillRows();
    } else if (shown_.changed(v, &ListTegView::Values)) {
        // The loop stops at the shorter of the tree and the values, and only differing cells are
        // rewritten.
        for (int i = 0; i < List->topLevelItemCount() && i < v.Values.size(); ++i) {
            QTreeWidgetItem *item = List->topLevelItem(i);
            if (item->text(1) != v.Values[i])
                item->setText(1, v.Values[i]);
        }
    }
    shown_.remember(v);
}

void TagListWindow::fillRows()
{
    List->clear();
    const ListTegView &v = core_.view();
    for (size_t i = 0; i < v.Rows.size(); ++i) {
        const scada::ListTegRow &r = v.Rows[i];
        auto *item = new QTreeWidgetItem(List);
        item->setText(0, r.Caption);
        // A values list shorter than the rows yields an empty text for the missing entries.
        item->setText(1, v.Values.value(qsizetype(i)));
        item->setText(2, r.Address);
        // The row's own Icon value is kept as item data, while the picture shown comes from
        // rowIcon.
        item->setData(0, Qt::UserRole, r.Icon);
        item->setIcon(0, rowIcon(r.Chen));
    }
    paintRows();
    // A rebuilt tree has no selection, so the set button is hidden again.
    SpBut_Set->hide();
    fitWidth();
}

void TagListWindow::fitWidth()
{
    // Addresses are filled in service mode only; otherwise their column stays hidden.
    const std::vector<ListTegRow> &rows = core_.view().Rows;
    const bool addresses = std::any_of(rows.begin(), rows.end(),
                                       [](const scada::ListTegRow &r) { return !r.Address.isEmpty(); });
    List->setColumnHidden(2, !addresses);
    const QAbstractItemView *view = List; // the tree's own hint is reached through its base
    // The value column is at least kValueWidth (90) wide, or wider when its texts need more.
    List->setColumnWidth(1, std::max(kValueWidth, view->sizeHintForColumn(1)));
    if (addresses)
        List->resizeColumnToContents(2);
    // Room for the frame on both sides and a vertical scroll bar.
    const int chrome = 2 * List->frameWidth() + List->verticalScrollBar()->sizeHint().width();
    int want = view->sizeHintForColumn(0) + List->columnWidth(1) + (addresses ? List->columnWidth(2) : 0) + chrome;
    // For example, with a minimum of 430, a margin of 0 and a 1920-wide screen, a want of 700
    // stays 700 and 1200 becomes 960. Taking the larger of the minimum and half the screen keeps
    // the clamp's bounds in order on small screens.
    want = std::clamp(want + listMargin_, minimumWidth(), std::max(minimumWidth(), screenSize().width() / 2));
    if (want != width()) {
        resize(want, height());
        // Placement reads the list's width before a hidden window gets its resize event.
        List->resize(want - listMargin_, List->height());
    }
}

void TagListWindow::paintRows()
{
    for (int i = 0; i < List->topLevelItemCount(); ++i) {
        // The core gives each row's colour as a BGR value.
        const QColor c = scada::colorFromBgr(core_.RowColor(i));
        QTreeWidgetItem *item = List->topLevelItem(i);
        // New items have no brush, so the style test forces the first paint even when the colours
        // already compare equal.
        if (item->background(0).color() != c || item->background(0).style() == Qt::NoBrush)
            for (int col = 0; col < 3; ++col)
                item->setBackground(col, c);
    }
}

void TagListWindow::SetFormPosition()
{
    const QSize s = screenSize();
    // The core places the window from the screen size, the panel's rect, the list width, the row
    // count and the current position, and returns the height and top-left.
    const scada::ListTegPlacement p = scada::ListTegCore::Place(
        s.width(), s.height(), ElemRect, List->width(), int(core_.view().Rows.size()), x(), y());
    resize(width(), p.WindowHeight);
    SpBut_Set->hide();
    move(p.Left, p.Top);
}

void TagListWindow::tickTimer()
{
    timerFirstStep();
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    const QPoint bottomRight = mapToGlobal(QPoint(width(), height()));
    const QPoint cursor = QCursor::pos();
    // Strict comparisons, so a cursor on the window's edge counts as outside.
    const bool inList = cursor.x() > topLeft.x() && cursor.x() < bottomRight.x() && cursor.y() > topLeft.y()
                        && cursor.y() < bottomRight.y();
    // The core gets both whether the cursor is inside and whether the window is shown.
    core_.endDragOutside(inList, isVisible());
    timerBeforeValues();
    // A hidden window or an empty list skips the value refresh.
    if (!isVisible() || !List->isVisible() || core_.view().Rows.empty())
        return;
    core_.RefreshValues();
    applyView();
}

int TagListWindow::selectedRow() const
{
    const QList<QTreeWidgetItem *> sel = List->selectedItems();
    if (sel.isEmpty())
        return -1;
    const int i = List->indexOfTopLevelItem(sel.first());
    // The index is also checked against the core's rows, so a tree out of step with them yields
    // -1.
    return i >= 0 && i < int(core_.view().Rows.size()) ? i : -1;
}

void TagListWindow::ListDblClick()
{
    // The drag is ended before an editor opens.
    core_.endDrag();
    const int i = selectedRow();
    if (i >= 0)
        SetPar(core_.view().Rows[size_t(i)].Chen);
}

void TagListWindow::SpBut_SetClick()
{
    SetLastAction(SpBut_Set);
    const int i = selectedRow();
    if (i >= 0)
        SetPar(core_.view().Rows[size_t(i)].Chen);
}

void TagListWindow::SetPar(const TChenRec &c)
{
    SetCurrent(module_, "SetPar");
    core_.endDrag();
    List->viewport()->update();
    // The core chooses the editor. A flag channel is passed as it is, while a setpoint gets
    // EditorCopy of it; None returns without the second endDrag.
    switch (scada::ListTegCore::EditorFor(c)) {
    case scada::ListTegCore::Editor::Flag:
        if (editors_)
            editors_->editFlag(c);
        break;
    case scada::ListTegCore::Editor::Setpoint:
        if (editors_)
            editors_->editSetpoint(scada::ListTegCore::EditorCopy(c));
        break;
    case scada::ListTegCore::Editor::None:
        return;
    }
    // The drag is ended once more after the editor call.
    core_.endDrag();
}

void TagListWindow::ListChange()
{
    const int i = selectedRow();
    if (i >= 0)
        SpBut_Set->setVisible(scada::ListTegCore::CanSet(core_.view().Rows[size_t(i)].Chen));
}

void TagListWindow::ListMouseDown(const QPoint &p) { core_.press(p.x(), p.y()); }

void TagListWindow::ListMouseMove(const QPoint &p)
{
    // A non-zero result scrolls the list by that much. With per-pixel scrolling, the scroll bar's
    // value is in pixels.
    const int scroll = core_.dragTo(p.x(), p.y());
    if (scroll != 0)
        List->verticalScrollBar()->setValue(List->verticalScrollBar()->value() + scroll);
}

void TagListWindow::ListMouseUp(const QPoint &p) { core_.release(p.x(), p.y()); }

bool TagListWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == List->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // The positions are relative to the list's viewport, as the core's drag expects.
            ListMouseDown(static_cast<QMouseEvent *>(event)->position().toPoint());
            break;
        case QEvent::MouseMove:
            ListMouseMove(static_cast<QMouseEvent *>(event)->position().toPoint());
            break;
        case QEvent::MouseButtonRelease:
            ListMouseUp(static_cast<QMouseEvent *>(event)->position().toPoint());
            break;
        default:
            break;
        }
    }
    // Every event still goes on, so the tree keeps its own click and selection handling.
    return QWidget::eventFilter(watched, event);
}

void TagListWindow::resizeEvent(QResizeEvent *e)
{
    // The list keeps to all four sides; the buttons stay below it.
    List->setGeometry(0, 0, width() - listMargin_, std::max(0, height() - 80));
    for (QWidget *w : bottom_)
        w->move(w->x(), List->height() + 10);
    SpeedButton9->move(width() - 108, List->height() + 10);
    QWidget::resizeEvent(e);
}

void TagListWindow::showEvent(QShowEvent *e)
{
    // Hiding the twin on show makes the paired popups exclude each other.
    if (twin_ && twin_->isVisible())
        twin_->hide();
    QWidget::showEvent(e);
}

void PairTagLists(TagListWindow &a, TagListWindow &b)
{
    // Both pointers are set, so either window's show hides the other and either destructor can
    // unlink.
    a.twin_ = &b;
    b.twin_ = &a;
}

} // namespace scada
