/*
 * Builds and drives the program's frameless main window: a start-up bar, a key bar, a run bar with
 * lamps and banners, and four tabbed pages, one of them a two-column grid of trend plots. Control
 * passes through the sequencer `seq_`. Timers and buttons call into it, and `syncFromSequencer()`
 * then copies its view into the labels, the progress bar and the start and close timers.
 * `create()` must run before the `attach*` calls that forward to `refresh_` or `report_`, because
 * those objects are made there and the calls drop their argument while they are null. The save
 * banner follows the `SaveAreas` changes, and a close is accepted only when the sequencer allows
 * it.
 */
#include "display/Monitor_Unit.h"
#include "display/refresh/MonitorRefresh.h"
#include "display/report/MonitorReport.h"
#include "platform/Diagnostics.h"
#include "platform/widgets/ApplyChanged.h"
#include "platform/widgets/Named.h"

#include "platform/ExceptionLine.h"
#include "monitor/MonitorControl.h"
#include "platform/Prompts.h"
#include "platform/SaveReport.h"
#include "platform/plot/PlotWidget.h"
#include "platform/widgets/Leds.h"
#include "platform/widgets/OnScreenKeyboard.h"
#include "plc/login/AccessSession.h"
#include "plc/manager/PlcControl.h"
#include "tags/StationTable.h"
#include "platform/WindowGeometry.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace scada {

TMonitor *Monitor = nullptr;

namespace {
// The trends stand in a grid of two columns, in this order; the cell after the last is left to the page's panels.
constexpr RefreshTrend kOperatorPageOrder[] = {RefreshTrend::Plot_Contur_K1, RefreshTrend::Plot_Contur_K2,
                                               RefreshTrend::Plot_Contur_K3, RefreshTrend::Plot_Contur_K4,
                                               RefreshTrend::Plot_Contur_K5, RefreshTrend::Plot_ByPass,
                                               RefreshTrend::Plot_ALL};
} // namespace

// A trend's place in the grid comes from its position in `kOperatorPageOrder`, as row `cell / 2`
// and column `cell % 2`. The sixth trend (cell 5) goes to row 2, column 1, and the seventh to row
// 3, column 0, so cell (3, 1) stays empty. `Plots` and `models` are instead indexed by the trend's
// enum value, so reordering the array moves plots without changing which slot each fills.
QWidget *TMonitor::buildOperatorPage()
{
    auto *page = makeNamed<QWidget>("TabOperator");
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(4);
    std::array<PlotModel *, kMainTrendCount> models{};
    int cell = 0;
    for (RefreshTrend t : kOperatorPageOrder) {
        const MainTrendLayout &layout = MainTrendLayoutOf(t);
        auto *plot = new PlotWidget(page);
        plot->setObjectName(QString::fromLatin1(layout.name));
        SetupTrendChannels(plot->model(), &layout);
        Plots[size_t(t)] = plot;
        models[size_t(t)] = &plot->model();
        grid->addWidget(plot, cell / 2, cell % 2);
        ++cell;
        connect(plot, &PlotWidget::doubleClicked, this, guarded(plot, [this, plot] { Plot_Contur_DblClick(plot); }));
        // The heading is built when printing, not now, so it reflects whatever `trendStations_`
        // returns at that moment, or station set 0 when no lookup has been given.
        plot->setPrintHeading([this, t] {
            return PlotPrintHeading{.station = StationNames(trendStations_ ? trendStations_(t) : 0u)};
        });
    }
    // Made in the constructor, so `PlotsINI`, `PlotDraw`, `PlotGap` and `PlotsSave` can use
    // `trends_` without a null check.
    trends_ = std::make_unique<OperatorTrends>(models);
    return page;
}

TMonitor::TMonitor(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), seq_(SequencerParts{.main = this, .trends = this})
{
    setObjectName(QStringLiteral("Monitor"));
    setWindowTitle(QStringLiteral("Monitor"));
    setMinimumSize(1249, 700);

    Panel_Start = makeNamed<QWidget>("Panel_Start");
    auto *start = new QHBoxLayout(Panel_Start);
    StTextPanel = makeNamed<QLabel>("StTextPanel", QStringLiteral("Инициализация :"));
    St_Process = makeNamed<QLabel>("St_Process", QStringLiteral("Загрузка исполняемых файлов"));
    St_Nom = makeNamed<QLabel>("St_Nom", QStringLiteral("0"));
    ProgressBarStart = makeNamed<QProgressBar>("ProgressBarStart");
    start->addWidget(StTextPanel);
    start->addWidget(St_Process, 1);
    start->addWidget(St_Nom);
    start->addWidget(ProgressBarStart, 1);

    // `page()` uses a `Page` value directly as the tab index, so the order of these `addTab` calls
    // fixes which widget each `Page` value returns.
    PageControl = makeNamed<QTabWidget>("PageControl");
    PageControl->addTab(makeNamed<QWidget>("TabPlant"), QStringLiteral("Установка"));
    PageControl->addTab(buildOperatorPage(), QStringLiteral("Оператор"));
    PageControl->addTab(makeNamed<QWidget>("TabSystems"), QStringLiteral("Инженерные системы"));
    PageControl->addTab(makeNamed<QWidget>("TabReport"), QStringLiteral(" Отчет  "));
    PageControl->hide();
    Ch_Animation = makeNamed<QCheckBox>("Ch_Animation", QStringLiteral("Анимация"));
    Ch_Animation->setToolTip(QStringLiteral("Анимация вращения вентиляторов"));
    Ch_Animation->setChecked(true);

    Panel_Key = makeNamed<QWidget>("Panel_Key");
    auto *keys = new QHBoxLayout(Panel_Key);
    Key_Exit = makeNamed<QPushButton>("Key_Exit", QStringLiteral("Выход"));
    Key_Tegs = makeNamed<QPushButton>("Key_Tegs", QStringLiteral("Проект"));
    Key_PLC = makeNamed<QPushButton>("Key_PLC", QStringLiteral("Настройки"));
    // These stay disabled until the sequencer asks for them through `enableKey()`.
    Key_Tegs->setEnabled(false);
    Key_PLC->setEnabled(false);
    keys->addWidget(Key_Exit);
    keys->addWidget(Key_Tegs);
    keys->addWidget(Key_PLC);
    Panel_Key->hide();

    Panel_Run = makeNamed<QWidget>("Panel_Run");
    auto *run = new QHBoxLayout(Panel_Run);
    Key_Doc = makeNamed<QPushButton>("Key_Doc", QStringLiteral("Инфо"));
    SpBut_Dop = makeNamed<QPushButton>("SpBut_Dop", QStringLiteral("Допуск"));
    SpBut_Dop->setEnabled(false);
    Led_Allarm = makeNamed<LedRectangle>("Led_Allarm");
    Led_Allarm->setText(QStringLiteral(" АВАРИЯ"));
    Led_Allarm->setActiveColor(Qt::yellow);
    Led_Allarm->hide();
    Led_Fire = makeNamed<LedRectangle>("Led_Fire");
    Led_Fire->setText(QStringLiteral(" ПОЖАР"));
    // White on a deep red: black strokes on pure red blend into a dark red that does not read.
    Led_Fire->setActiveColor(QColor(200, 0, 0));
    Led_Fire->setTextColor(Qt::white);
    QFont bold = Led_Fire->font();
    bold.setBold(true);
    Led_Fire->setFont(bold);
    Led_Fire->hide();
    BitBtnKey = makeNamed<QPushButton>("BitBtnKey", QStringLiteral("Клавиатура"));
    BitBtnKey->setToolTip(QStringLiteral("Экранная клавиатура"));
    Panel_Conect = makeNamed<QLabel>("Panel_Conect", QStringLiteral("Нет связи"));
    Panel_Conect->setStyleSheet(QStringLiteral("background-color: red; color: white; font-weight: bold; padding: 4px"));
    Panel_Conect->hide();
    Panel_SaveErr = makeNamed<QLabel>("Panel_SaveErr");
    Panel_SaveErr->hide();
    // Needs `Key_Doc`, both lamps and both panels to exist, because it sizes them from the height
    // of `Key_Doc`'s size hint.
    layOutSignals();
    for (QWidget *w : std::initializer_list<QWidget *>{Key_Doc, SpBut_Dop, Led_Allarm, Led_Fire, BitBtnKey, Panel_Conect,
                                                       Panel_SaveErr})
        run->addWidget(w);
    run->addStretch();
    run->addWidget(Ch_Animation);
    Panel_Run->hide();

    auto *bar = new QHBoxLayout;
    bar->addWidget(Panel_Run, 1);
    bar->addWidget(Panel_Key);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    root->addWidget(Panel_Start);
    root->addLayout(bar);
    root->addWidget(PageControl, 1);
    // While the pages are hidden (start-up, shutdown) the bar keeps its place at the top instead of floating in the
    // middle of an empty window: the room below is this stretch's, which yields to the pages once they show.
    root->addStretch();

    // The intervals are only preset here. `TimerStart` runs from `beginStartUp()`, `TimerClose`
    // from `syncFromSequencer()`, and `TimerSyn` from `setRefresh()`.
    TimerStart.setInterval(Sequencer::kFirstIntervalMs);
    TimerClose.setInterval(Sequencer::kCloseIntervalMs);
    TimerSyn.setInterval(kRefreshMs);
    connect(&TimerStart, &QTimer::timeout, this, guarded(&TimerStart, [this] { TimerStartTimer(); }));
    connect(&TimerClose, &QTimer::timeout, this, guarded(&TimerClose, [this] { TimerCloseTimer(); }));
    connect(&TimerPlotSave, &QTimer::timeout, this, guarded(&TimerPlotSave, [this] { TimerPlotSaveTimer(); }));
    // Single-shot: the green "restored" banner is checked once, `kSaveOkShownMs` after it appears.
    TimerSaveOk.setSingleShot(true);
    TimerSaveOk.setInterval(kSaveOkShownMs);
    connect(&TimerSaveOk, &QTimer::timeout, this, guarded(&TimerSaveOk, [this] { TimerSaveOkTimer(); }));
    // Each change of a save area's state redraws the save banner, whichever area changed.
    connect(&SaveAreas::instance(), &SaveAreas::changed, this, guarded(&SaveAreas::instance(), [this] {
                showSaveFailures();
            }));
    bindKey(Key_Exit, &TMonitor::Key_ExitClick);
    bindKey(Key_Tegs, &TMonitor::Key_TegsClick);
    bindKey(Key_PLC, &TMonitor::Key_PLCClick);
    bindKey(SpBut_Dop, &TMonitor::SpBut_DopClick);
    bindKey(Key_Doc, &TMonitor::Key_DocClick);
    bindKey(BitBtnKey, &TMonitor::BitBtnKeyClick);
}

// Each lamp's width is its text's advance plus one and a half bar heights, in integer arithmetic.
// With a bar 25 px high, `3 * 25 / 2` adds 37 px to the text width.
void TMonitor::layOutSignals()
{
    // A lamp is only ever shown lit; it comes and goes with the alarm or the fire.
    const int barHeight = Key_Doc->sizeHint().height();
    for (Led *lamp : {Led_Allarm, Led_Fire}) {
        lamp->setActive(true);
        lamp->setFixedSize(lamp->fontMetrics().horizontalAdvance(lamp->text()) + 3 * barHeight / 2, barHeight);
    }
    Panel_Conect->setFixedHeight(barHeight);
    Panel_SaveErr->setFixedHeight(barHeight);
    // Hidden, the lamps and the banner keep their room, so that the bar, the pages and every panel below them stay
    // where they are when an alarm comes or goes.
    for (QWidget *w : std::initializer_list<QWidget *>{Led_Allarm, Led_Fire, Panel_Conect}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
}

// The key is recorded as the last action before its handler runs, and the connection is guarded by
// the key itself.
void TMonitor::bindKey(QPushButton *key, void (TMonitor::*click)())
{
    connect(key, &QPushButton::clicked, this, guarded(key, [this, key, click] {
                SetLastAction(key);
                (this->*click)();
            }));
}

TMonitor::~TMonitor() = default;

QWidget *TMonitor::page(Page p) const { return PageControl->widget(p); }

// Maps the panel-facing page names onto tab indices; a value outside the three cases yields
// nullptr.
QWidget *TMonitor::panelPage(PanelPage p) const
{
    switch (p) {
    case PanelPage::Plant: return page(PagePlant);
    case PanelPage::Operator: return page(PageOperator);
    case PanelPage::Systems: return page(PageSystems);
    }
    return nullptr;
}

// The window fills the screen's width at the top left corner and takes the available height, which
// leaves out the desktop's panels; it falls back to the full screen height when the available
// height is 0.
void TMonitor::create(const QString &programFolder)
{
    SetCurrent("Monitor", "FormCreate");
    TimerStart.stop();
    if (QScreen *s = QGuiApplication::primaryScreen()) {
        const QRect work = s->availableGeometry();
        setGeometry(0, 0, s->size().width(), work.height() > 0 ? work.height() : s->size().height());
    }
    // The program folder sets the path globals only while `PathExe` is still empty, so a second
    // `create()` keeps the first paths.
    if (PathExe.isEmpty())
        SetPathGlobals(programFolder);
    // The X server of a headless run has no window manager: every window without a place of its own would open at
    // the screen's top left corner, over the toolbar.
    OpenWindowsOver(PageControl);
    // The trend folder is made by the trends' set-up, which warns once when it cannot be; the program goes on.
    PlotsINI();
    // `refresh_` and `report_` are made once, even if `create()` runs again, and then linked both
    // ways: the report serves as the refresh's alarm list and report, and it gets the refresh
    // back.
    if (!refresh_) {
        refresh_ = new MonitorRefresh(*this);
        report_ = new MonitorReport(*this);
        refresh_->attachAlarmList(report_);
        refresh_->attachReport(report_);
        report_->attachRefresh(refresh_);
    }
}

// Before `create()` only the sequencer receives the monitor. A null monitor also detaches the
// report's operator journal.
void TMonitor::attachMonitor(MonitorControl *monitor)
{
    seq_.attachMonitor(monitor);
    if (report_) {
        report_->attachMonitor(monitor);
        report_->attachOperatorJournal(monitor ? &monitor->operatorJournal() : nullptr);
    }
}

void TMonitor::attachOnOff(TForm_On_Off *window)
{
    if (refresh_)
        refresh_->attachOnOff(window);
}

void TMonitor::attachTagList(TagListOpener *popup)
{
    if (refresh_)
        refresh_->attachTagList(popup);
}

void TMonitor::attachPrintout(ReportPrintout *form)
{
    if (report_)
        report_->attachPrintout(form);
}

// The trends are read from `System/Save/Plot/` under `PathExe`. A folder that cannot be used gives
// one warning and leaves the periodic save off.
void TMonitor::PlotsINI()
{
    const QString folder = PathExe + QStringLiteral("System/Save/Plot/");
    QStringList loadErrors;
    const bool saving = trends_->PlotsINI(folder, PlotRingBuf, &loadErrors);
    if (!saving)
        Prompts::instance().warning(OperatorTrends::FolderWarning(folder));
    // A file that cannot be loaded leaves its trend empty, one that did not load whole is kept aside; the line says
    // which and why.
    for (const QString &e : loadErrors)
        ScadaApplication::report(this, "EInOutError", e);
    // `PlotSaveInterval` is in minutes, with values below 1 taken as 1. For example, 5 gives
    // 300000 ms, and 0 gives 60000 ms.
    TimerPlotSave.setInterval(std::max(1, PlotSaveInterval) * 60000);
    if (PlotSaveActive && saving)
        TimerPlotSave.start();
    else
        TimerPlotSave.stop();
}

void TMonitor::PlotDraw(RefreshTrend trend, const QDateTime &time, const PlotSample &point)
{
    trends_->PlotDraw(trend, time, point, PlotInterval);
}

void TMonitor::PlotGap(RefreshTrend trend, const QDateTime &time) { trends_->PlotGap(trend, time); }

// The save errors are reported only when the save as a whole says it failed.
void TMonitor::PlotsSave()
{
    QStringList errors;
    if (!trends_->PlotsSave(&errors))
        for (const QString &e : errors)
            ScadaApplication::report(this, "EInOutError", e);
}

// The timer is held off during the save, so a slow save does not let timeouts pile up behind it.
// The local object's destructor restarts it, even when `PlotsSave()` throws.
void TMonitor::TimerPlotSaveTimer()
{
    TimerPlotSave.stop();
    // On again however the save ends.
    struct Restart {
        QTimer &t;
        ~Restart() { t.start(); }
    } restart{TimerPlotSave};
    PlotsSave();
}

// Opens a copy of the double-clicked plot with its station heading; nothing happens without a
// viewer or a sender.
void TMonitor::Plot_Contur_DblClick(PlotWidget *sender)
{
    if (sender && viewer_)
        viewer_->showCopy(sender->model(), sender->printHeading().station);
}

// The sequencer gets the PLC and its exchange together, or null for both.
void TMonitor::attachPlc(PlcWindowControl *plc)
{
    seq_.attachPlc(plc, plc ? &plc->exchange() : nullptr);
    if (plc) {
        // The two access buttons show the same caption, also when the access period runs out.
        connect(&plc->access(), &AccessSession::changed, this, guarded(this, [this] { syncAccessCaption(); }));
        syncAccessCaption();
    }
}

// The sequencer is put into its start-up state before the first tick can come.
void TMonitor::beginStartUp()
{
    seq_.beginStartUp();
    TimerStart.start(Sequencer::kFirstIntervalMs);
}

void TMonitor::showStartPanel(bool on) { Panel_Start->setVisible(on); }
void TMonitor::showRunPanel(bool on) { Panel_Run->setVisible(on); }
void TMonitor::showKeyPanel(bool on) { Panel_Key->setVisible(on); }
void TMonitor::showPages(bool on) { PageControl->setVisible(on); }

// The `Key` value indexes this array, so the array's order (project, settings, info, access) must
// match the order of the `Key` enumeration.
void TMonitor::enableKey(Key key)
{
    QPushButton *keys[] = {Key_Tegs, Key_PLC, Key_Doc, SpBut_Dop};
    keys[key]->setEnabled(true);
}

void TMonitor::setRefresh(bool on)
{
    if (on)
        TimerSyn.start();
    else
        TimerSyn.stop();
}

// Leaves only the 45 px start bar, by lowering the minimum height before resizing.
void TMonitor::shrinkToStartBar()
{
    setMinimumHeight(45);
    resize(width(), 45);
}

// Without a PLC the access button keeps its current caption.
void TMonitor::syncAccessCaption()
{
    if (!seq_.parts().plc)
        return;
    const QString caption = seq_.parts().plc->access().view().buttonCaption;
    setChangedText(SpBut_Dop, caption);
}

void TMonitor::showNoLinkBanner(bool on)
{
    setChangedShown(Panel_Conect, on);
}

bool TMonitor::animation() const { return Ch_Animation->isChecked(); }

void TMonitor::showAlarmLamp(bool on)
{
    setChangedShown(Led_Allarm, on);
}

void TMonitor::showFireLamp(bool on)
{
    setChangedShown(Led_Fire, on);
}

// `findChild` searches all descendants, so the label is found wherever the report page puts it.
// The lamp's tooltip is set either way.
void TMonitor::setErrCount(const QString &text)
{
    // The count label lives on the report page; until that page is built the alarm lamp carries the count.
    if (auto *l = findChild<QLabel *>(QStringLiteral("Lab_ErrCount")))
        l->setText(text);
    Led_Allarm->setToolTip(text);
}

// Lists the failing areas in a fixed order. Only the archive failing gives "Нет записи: архив",
// and both give "архив, журнал"; the tooltip has one detail line per failing area.
void TMonitor::showSaveFailures()
{
    const SaveAreas &areas = SaveAreas::instance();
    QStringList failing, detail;
    for (const auto &[area, name] : {std::pair{SaveArea::Archive, QStringLiteral("архив")},
                                     std::pair{SaveArea::Journal, QStringLiteral("журнал")}}) {
        if (!areas.failing(area))
            continue;
        failing << name;
        detail << areas.detail(area);
    }
    if (failing.isEmpty()) {
        // Said only when there was a failure to end: the banner shows it, then goes.
        if (Panel_SaveErr->isHidden())
            return;
        Panel_SaveErr->setText(QStringLiteral("Запись данных восстановлена"));
        Panel_SaveErr->setToolTip(QString());
        Panel_SaveErr->setStyleSheet(
            QStringLiteral("background-color: green; color: white; font-weight: bold; padding: 4px"));
        TimerSaveOk.start();
        return;
    }
    // A pending hide is cancelled, so the earlier "restored" timer cannot take down a new red
    // banner.
    TimerSaveOk.stop();
    Panel_SaveErr->setText(QStringLiteral("Нет записи: ") + failing.join(QStringLiteral(", ")));
    Panel_SaveErr->setToolTip(detail.join(QLatin1Char('\n')));
    Panel_SaveErr->setStyleSheet(QStringLiteral("background-color: red; color: white; font-weight: bold; padding: 4px"));
    Panel_SaveErr->show();
}

// Rechecks both areas at timeout, so the banner stays when a failure has returned meanwhile.
void TMonitor::TimerSaveOkTimer()
{
    if (!SaveAreas::instance().failing(SaveArea::Archive) && !SaveAreas::instance().failing(SaveArea::Journal))
        Panel_SaveErr->hide();
}

// The widgets are touched only when the view differs from the one shown last, and then only the
// parts that changed. The shown view is remembered afterwards, so the next call compares against
// it.
void TMonitor::syncFromSequencer()
{
    const Sequencer::View &s = seq_.view();
    if (shownSeq_.stale(s)) {
        auto changed = [&](auto part) { return shownSeq_.changed(s, part); };
        if (changed(&Sequencer::View::StTextPanel))
            StTextPanel->setText(s.StTextPanel);
        if (changed(&Sequencer::View::St_Process))
            St_Process->setText(s.St_Process);
        if (changed(&Sequencer::View::St_Nom))
            St_Nom->setText(s.St_Nom);
        if (changed(&Sequencer::View::progressMax))
            ProgressBarStart->setMaximum(s.progressMax);
        if (changed(&Sequencer::View::progressPos))
            ProgressBarStart->setValue(s.progressPos);
        shownSeq_.remember(s);
    }
    // The start timer is only stopped or re-timed here, never started; `beginStartUp()` starts it.
    // Changing the interval of a running `QTimer` restarts it with the new interval.
    if (!s.startTimerOn)
        TimerStart.stop();
    else if (TimerStart.interval() != s.startInterval)
        TimerStart.setInterval(s.startInterval);
    // The close timer is started only when it is idle, so repeated syncs do not keep pushing its
    // next tick back.
    if (s.closeTimerOn && !TimerClose.isActive())
        TimerClose.start();
    else if (!s.closeTimerOn)
        TimerClose.stop();
}

// Each tick advances the sequencer first, so the widgets show the state after the step.
void TMonitor::TimerStartTimer()
{
    seq_.tickStart();
    syncFromSequencer();
}

void TMonitor::TimerCloseTimer()
{
    seq_.tickClose();
    syncFromSequencer();
}

void TMonitor::Key_ExitClick()
{
    seq_.exitRequest();
    syncFromSequencer();
}

// Goes through the same sequencer path as the Exit key, without recording a key as the last
// action.
void TMonitor::stopRequest()
{
    seq_.stopRequest();
    syncFromSequencer();
}

void TMonitor::Key_TegsClick()
{
    SetCurrent("Monitor", "Key_TegsClick");
    if (MonitorControl *m = seq_.parts().monitor)
        m->showTerminal();
}

void TMonitor::Key_PLCClick()
{
    SetCurrent("Monitor", "Key_PLCClick");
    if (PlcWindowControl *plc = seq_.parts().plc)
        plc->showWindow();
}

void TMonitor::SpBut_DopClick()
{
    SetCurrent("Monitor", "SpBut_DopClick");
    if (PlcWindowControl *plc = seq_.parts().plc) {
        plc->login();
        syncAccessCaption();
    }
}

// The system's on-screen keyboard program does not exist here: the keyboard is a window of our own that types into
// the control that has the focus and never takes the focus itself. Its key "Закрыть" puts it away until the next
// click (a headless run has no window manager whose close button would).
void TMonitor::BitBtnKeyClick()
{
    SetCurrent("Monitor", "BitBtnKeyClick");
    // The keyboard window is built on the first click and kept afterwards. Later clicks only raise
    // it, and the layout it was left in stays as it was.
    if (!keyboard_) {
        keyboard_ = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint);
        keyboard_->setObjectName(QStringLiteral("FormKeyBoard"));
        keyboard_->setWindowTitle(QStringLiteral("Экранная клавиатура"));
        keyboard_->setAttribute(Qt::WA_ShowWithoutActivating);
        auto *box = new QVBoxLayout(keyboard_.get());
        auto *board = new OnScreenKeyboard(keyboard_.get());
        board->setObjectName(QStringLiteral("KeyBoard"));
        board->setMinimumSize(board->sizeHint());
        auto *layoutKey = new QPushButton(QStringLiteral("Рус / Lat"), keyboard_.get());
        layoutKey->setObjectName(QStringLiteral("KeyLayout"));
        // The buttons take no focus, so the key the board types still reaches the control that had
        // the focus.
        layoutKey->setFocusPolicy(Qt::NoFocus);
        connect(layoutKey, &QPushButton::clicked, board, guarded(layoutKey, [board] {
                    // Each click flips between the Russian and the English layout.
                    board->setLayout(board->layout() == OnScreenKeyboard::Layout::Russian
                                         ? OnScreenKeyboard::Layout::English
                                         : OnScreenKeyboard::Layout::Russian);
                }));
        auto *closeKey = new QPushButton(QStringLiteral("Закрыть"), keyboard_.get());
        closeKey->setObjectName(QStringLiteral("KeyClose"));
        closeKey->setFocusPolicy(Qt::NoFocus);
        QWidget *keyboard = keyboard_.get();
        connect(closeKey, &QPushButton::clicked, keyboard, guarded(closeKey, [keyboard] { keyboard->hide(); }));
        auto *keys = new QHBoxLayout;
        keys->addWidget(layoutKey);
        keys->addStretch();
        keys->addWidget(closeKey);
        box->addLayout(keys);
        box->addWidget(board, 1);
    }
    BringToFront(keyboard_.get()); // raised only: it never takes the focus
}

// Opens the `Doc` folder under `PathExe` with the desktop's file handler, or only says the path is
// missing when that is not a folder.
void TMonitor::Key_DocClick()
{
    const QString folder = PathExe + QStringLiteral("Doc");
    if (!QFileInfo(folder).isDir()) {
        Prompts::instance().info(QStringLiteral(" Указаный путь не найден.") + QStringLiteral("\n\r") + folder);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

// Once the sequencer allows the close, the whole event loop ends with exit status 0. Until then
// any close, including one from a window manager, is refused and handled as an Exit-key press,
// which sends it through the shutdown sequence.
void TMonitor::closeEvent(QCloseEvent *event)
{
    if (seq_.view().CloseAllowed) {
        event->accept();
        // The application ends with its main window, whatever other window is still shown.
        QCoreApplication::exit(0);
        return;
    }
    event->ignore();
    Key_ExitClick();
}

} // namespace scada
