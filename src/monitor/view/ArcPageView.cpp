/*
 * Builds the archive page's widgets, wires them to an ArcPage core and redraws them from the
 * core's View. Operator actions call core_ methods; the core's changed signal, and some handlers
 * directly, call showState, which passes core_.view() to apply. apply skips a view that shown_
 * does not count as stale, so operatorMoved forgets the last view when a widget may have drifted
 * from the page's state. The client's timerSwitched starts and stops Timer_Info_ARC, whose ticks
 * drive the core. The table window is reached through table_. Plot windows are tracked by QPointer
 * and deleted with the page.
 */
#include "monitor/view/ArcPageView.h"

#include "monitor/graph/GraphCore.h"
#include "monitor/graph/TGraphForm.h"
#include "monitor/project/MonitorText.h"
#include "monitor/view/TARC_View_Form.h"
#include "platform/Diagnostics.h"
#include "platform/ExceptionLine.h"
#include "platform/OleDate.h"
#include "platform/plot/PlotWidget.h"
#include "platform/widgets/ApplyChanged.h"
#include "platform/widgets/ColumnFit.h"
#include "platform/widgets/Named.h"
#include "platform/widgets/SevenSegmentClock.h"
#include "tags/ArcTools.h"
#include "platform/WindowGeometry.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTreeView>
#include <QVBoxLayout>

namespace scada {

namespace {

// The maximum is raised to at least 1, because a QProgressBar whose minimum and maximum are both 0
// shows a busy indicator instead of an empty bar. The value is clamped into 0..max: with max 0 and
// value 5 the bar gets maximum 1 and value 1, so it is full; a value of -3 gives 0.
void setGauge(QProgressBar *bar, int max, int value)
{
    bar->setMaximum(std::max(max, 1));
    bar->setValue(std::clamp(value, 0, std::max(max, 1)));
}

// The colour is formatted as six zero-padded hex digits, so 0x00ff00 gives "color: #00ff00;" and
// 0xff gives "color: #0000ff;".
QString colorSheet(int rgb) { return QStringLiteral("color: #%1;").arg(rgb, 6, 16, QLatin1Char('0')); }

// Values in a row, each after its caption.
QHBoxLayout *CaptionedRow(const std::initializer_list<std::pair<QString, QLabel *>> &values)
{
    // Each caption label is followed by its value widget and 12 pixels of spacing. The closing
    // stretch keeps the pairs packed at the left instead of spread across the width.
    auto *row = new QHBoxLayout;
    for (const auto &[caption, value] : values) {
        row->addWidget(new QLabel(caption));
        row->addWidget(value);
        row->addSpacing(12);
    }
    row->addStretch();
    return row;
}

// This function-local static is built once on first use and shared by every call. It lets the core
// be handed a reference even when no user channel list is attached.
const ListModel &emptyList()
{
    static const ListModel empty;
    return empty;
}

} // namespace

ArcPageView::ArcPageView(ArcLink &link, QWidget *parent) : QWidget(parent), core_(link)
{
    setObjectName(QStringLiteral("TabSheetArc"));
    // The archive, period and output panels together are taller than the page of a window at its least height:
    // they scroll there rather than squeeze.
    auto *panels = new QWidget;
    // The four right-hand panels stack top to bottom, and the trailing stretch keeps them at the
    // top when the scroll area is taller than they are.
    auto *right = new QVBoxLayout(panels);
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(buildArchivePanel());
    right->addWidget(buildPeriodPanel());
    right->addWidget(buildOutputPanel());
    right->addWidget(buildExchangePanel());
    right->addStretch(1);
    auto *scroll = makeNamed<QScrollArea>("ScrollArc");
    scroll->setWidget(panels);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // widgetResizable together with the horizontal bar turned off makes the panels follow the
    // viewport's width, so they scroll only vertically.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    // The channel panel has stretch 1 and the scroll area stretch 2, so the right side gets two
    // thirds of any extra width.
    root->addWidget(buildChannelPanel(), 1);
    root->addWidget(scroll, 2);

    const ArcClient &client = core_.client();
    // Every change the core reports redraws the page through showState.
    connect(&core_, &ArcPage::changed, this, guarded(&core_, this, &ArcPageView::showState));
    // While the client has its timer on, Timer_Info_ARC runs at the core's interval; each timeout
    // calls core_.tick().
    connect(&client, &ArcClient::timerSwitched, this, guarded(&client, [this](bool on) {
        if (on)
            Timer_Info_ARC.start(core_.timerIntervalMs());
        else
            Timer_Info_ARC.stop();
    }));
    connect(&Timer_Info_ARC, &QTimer::timeout, this, guarded(&Timer_Info_ARC, [this] { core_.tick(); }));
    // This first draw makes the widgets show the core's state before any signal arrives.
    showState();
}

TARC_View_Form &ArcPageView::tableWindow()
{
    // table_ is given a factory that makes a TARC_View_Form; attachTableWindow hands it a window
    // instead.
    return table_.get([] { return std::make_unique<TARC_View_Form>(); });
}

ArcPageView::~ArcPageView()
{
    // Only windows still alive are deleted here, because plotWindows skips the QPointers that
    // became null when a window was destroyed elsewhere.
    for (TGraphForm *w : plotWindows())
        delete w;
}

QPushButton *ArcPageView::button(const char *name, const QString &caption, void (ArcPageView::*click)())
{
    // With a null click the button gets no handler. Otherwise SetLastAction records the button
    // before the member handler runs.
    auto *b = makeNamed<QPushButton>(name, caption);
    if (click)
        connect(b, &QPushButton::clicked, this, guarded(b, [this, b, click] {
            SetLastAction(b);
            (this->*click)();
        }));
    return b;
}

QWidget *ArcPageView::buildChannelPanel()
{
    PanelChannels = makeNamed<QWidget>("PanelChenARC");
    Label_Arc_1 = makeNamed<QLabel>("Label_Arc_1");
    Label_Arc_1->setWordWrap(true);
    But_ChARC = button("But_ChARC", QStringLiteral("Выбрать"), &ArcPageView::But_ChARCClick);
    But_ChARC_Esc = button("But_ChARC_Esc", QStringLiteral("Отмена"), &ArcPageView::But_ChARC_EscClick);
    LabelChCount = makeNamed<QLabel>("LabelChCount", QStringLiteral("каналов:"));
    Lab_CountChen = makeNamed<QLabel>("Lab_CountChen");
    ListViewChenARC = makeNamed<QTreeView>("ListViewChenARC");
    ListViewChenARC->setRootIsDecorated(false);
    // The list shows the core's channel model directly; the page never fills it.
    ListViewChenARC->setModel(core_.channelListModel());
    FitColumnsToContents(ListViewChenARC);
    ComboBoxARC = makeNamed<QComboBox>("ComboBoxARC");
    ComboBoxARC->addItems(ArcPage::ComboBoxARCItems());
    ComboBoxARC->setToolTip(QStringLiteral(" Выбор архива "));
    // QComboBox::activated fires only on the operator's choice, not when apply sets the index, so
    // redrawing does not call setRoute again. operatorMoved runs first so that the next view
    // resets the box even if the route does not change.
    connect(ComboBoxARC, &QComboBox::activated, this, guarded(ComboBoxARC, [this](int item) {
        SetLastAction(ComboBoxARC);
        operatorMoved();
        core_.setRoute(item);
    }));
    auto *keys = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{But_ChARC, But_ChARC_Esc, LabelChCount, Lab_CountChen})
        keys->addWidget(w);
    keys->addStretch();
    auto *col = new QVBoxLayout(PanelChannels);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(Label_Arc_1);
    col->addLayout(keys);
    col->addWidget(ListViewChenARC, 1);
    col->addWidget(new QLabel(QStringLiteral(" Выбор архива ")));
    col->addWidget(ComboBoxARC);
    return PanelChannels;
}

QWidget *ArcPageView::buildArchivePanel()
{
    PanelARC = makeNamed<QWidget>("PanelARC");
    Label_Info_ARC = makeNamed<QLabel>("Label_Info_ARC");
    Label_StartArc = makeNamed<QLabel>("Label_StartArc");
    Label_EndArc = makeNamed<QLabel>("Label_EndArc");
    ComBoxPLC_Dat_ARC = makeNamed<QComboBox>("ComBoxPLC_Dat_ARC");
    connect(ComBoxPLC_Dat_ARC, &QComboBox::activated, this, guarded(ComBoxPLC_Dat_ARC, [this](int index) {
        SetLastAction(ComBoxPLC_Dat_ARC);
        operatorMoved();
        // The station choice is given the attached user channel list, or the shared empty list
        // when none is attached.
        core_.setStation(index, userList_ ? *userList_ : emptyList());
    }));
    But_Info_ARC = makeNamed<QPushButton>("But_Info_ARC", QStringLiteral("Поиск"));
    connect(But_Info_ARC, &QPushButton::clicked, this, guarded(But_Info_ARC, [this] {
        SetLastAction(But_Info_ARC);
        core_.searchArchive();
    }));
    Lab_Folders = makeNamed<QLabel>("Lab_Folders");
    Lab_Files = makeNamed<QLabel>("Lab_Files");
    Lab_DeysARC = makeNamed<QLabel>("Lab_DeysARC");
    Plot_Time = makeNamed<PlotWidget>("Plot_Time");
    Plot_Time->setFixedHeight(70);
    // A strip of time only: the archive's extent as a line, the period's start and end as marks on it; no value
    // axis, legend or tools, whose labels the strip has no height for.
    PlotModel &bar = Plot_Time->model();
    bar.setToolbarVisible(false);
    PlotLegend legend = bar.legend();
    legend.visible = false;
    bar.setLegend(legend);
    // Three channels: k = 0 is blue with no markers, k = 1 dark green and k = 2 red with markers.
    // showBar fills channel k from the k-th list of archiveBar().
    for (int k = 0; k < 3; ++k) {
        bar.addChannel(QString(), k == 0 ? Qt::blue : k == 1 ? Qt::darkGreen : Qt::red);
        bar.channel(k).setMarkersVisible(k > 0);
    }
    PlotYAxis values = bar.yAxis(0);
    values.visible = false;
    bar.setYAxis(0, values);
    Button8 = makeNamed<QPushButton>("Button8", QStringLiteral("+100"));
    Button9 = makeNamed<QPushButton>("Button9", QStringLiteral("-100"));
    // Both block-size keys start hidden. When clicked, each one redraws the page itself after
    // calling the core.
    Button8->hide();
    Button9->hide();
    connect(Button8, &QPushButton::clicked, this,
            guarded(Button8, [this] { core_.blockSizeUp(); showState(); }));
    connect(Button9, &QPushButton::clicked, this,
            guarded(Button9, [this] { core_.blockSizeDown(); showState(); }));

    Panel_Progress = makeNamed<QWidget>("Panel_Progress");
    Progress_Info_Chen = makeNamed<QProgressBar>("Progress_Info_Chen");
    Progress_Info_Blok = makeNamed<QProgressBar>("Progress_Info_Blok");
    Progress_Info_ARC = makeNamed<QProgressBar>("Progress_Info_ARC");
    ProgressBar = makeNamed<QProgressBar>("ProgressBar");
    Lab_Defr = makeNamed<QLabel>("Lab_Defr");
    auto *gauges = new QHBoxLayout(Panel_Progress);
    gauges->setContentsMargins(0, 0, 0, 0);
    for (QWidget *w : std::initializer_list<QWidget *>{Progress_Info_Chen, Progress_Info_Blok, Progress_Info_ARC,
                                                       ProgressBar, Lab_Defr})
        gauges->addWidget(w);

    auto *station = new QHBoxLayout;
    station->addWidget(ComBoxPLC_Dat_ARC);
    station->addWidget(But_Info_ARC);
    station->addWidget(Button8);
    station->addWidget(Button9);
    station->addStretch();
    auto *col = new QVBoxLayout(PanelARC);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(Label_Info_ARC);
    col->addLayout(station);
    col->addLayout(CaptionedRow({{QStringLiteral("Архив с"), Label_StartArc}, {QStringLiteral("по"), Label_EndArc}}));
    col->addLayout(CaptionedRow({{QStringLiteral("Папок:"), Lab_Folders},
                                 {QStringLiteral("Файлов:"), Lab_Files},
                                 {QStringLiteral("Дней:"), Lab_DeysARC}}));
    col->addWidget(Plot_Time);
    col->addWidget(Panel_Progress);
    return PanelARC;
}

QWidget *ArcPageView::buildClock(const char *name, ArcPeriod::Field field, SevenSegmentClock *&clock)
{
    auto *box = new QWidget;
    // clock is an out-parameter, so the caller's member, such as ClockStart, points at the new
    // clock before any key below can be clicked.
    clock = makeNamed<SevenSegmentClock>(name);
    clock->setMinimumSize(clock->sizeHint());
    // Beside the clock the keys that move it up (upper row) and down, by hours, minutes and seconds.
    auto *keys = new QGridLayout;
    keys->setSpacing(2);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(clock);
    row->addLayout(keys);
    int column = 0;
    using Unit = ArcPeriod::Unit;
    const std::pair<Unit, const char *> units[] = {{Unit::Hour, "Hor"}, {Unit::Minute, "Min"}, {Unit::Second, "Sec"}};
    // Any field other than Start or End is named "Interval".
    const char *where = field == ArcPeriod::Field::Start ? "Start" : field == ArcPeriod::Field::End ? "End" : "Interval";
    for (const auto &[unit, unitName] : units) {
        for (bool up : {true, false}) {
            // Example: Unit::Minute, Field::End, down gives the object name "SpinButtMinEndDown"
            // and the caption "-m", because the caption takes the first letter of "Min" in lower
            // case.
            const QString spin = QStringLiteral("SpinButt%1%2%3").arg(QLatin1String(unitName), QLatin1String(where),
                                                                      up ? QStringLiteral("Up") : QStringLiteral("Down"));
            auto *b = new QPushButton(QStringLiteral("%1%2").arg(up ? QLatin1Char('+') : QLatin1Char('-'))
                                          .arg(QString::fromLatin1(unitName).left(1).toLower()));
            b->setObjectName(spin);
            b->setFixedWidth(32);
            // The unit is copied into u because a lambda cannot capture a structured binding
            // before C++20.
            connect(b, &QPushButton::clicked, this, guarded(b, [this, b, field, u = unit, up] {
                SetLastAction(b);
                core_.spin(field, u, up);
            }));
            // Up keys go in row 0 and down keys in row 1; hours, minutes and seconds take columns
            // 0, 1 and 2.
            keys->addWidget(b, up ? 0 : 1, column);
        }
        ++column;
    }
    row->addStretch();
    return box;
}

QWidget *ArcPageView::buildPeriodPanel()
{
    PanelPeriod = makeNamed<QWidget>("PanelPeriod");
    auto *presetRow = new QHBoxLayout;
    // The names and captions are indexed like the presets, so button i calls applyPreset(i), and
    // presets keeps the same order.
    const char *names[ArcPeriod::kPresetCount] = {"SpBut_OneDey", "SpBut_3Dey", "SpBut_7Dey", "SpBut_30Dey",
                                                  "SpBut_90Dey"};
    const QString captions[ArcPeriod::kPresetCount] = {QStringLiteral("за 1 день"), QStringLiteral("за 3 дня"),
                                                       QStringLiteral("за 7 дней"), QStringLiteral("за 30 дней"),
                                                       QStringLiteral("за 90 дней")};
    for (int i = 0; i < ArcPeriod::kPresetCount; ++i) {
        auto *b = makeNamed<QPushButton>(names[i], captions[i]);
        connect(b, &QPushButton::clicked, this, guarded(b, [this, b, i] {
            SetLastAction(b);
            core_.applyPreset(i);
        }));
        presets.push_back(b);
        presetRow->addWidget(b);
    }
    // The check mark is shown only while the period's presetShown is 0 or more (see showPeriod).
    CheckARC = makeNamed<QLabel>("CheckARC", QStringLiteral("✔"));
    presetRow->addWidget(CheckARC);
    presetRow->addStretch();
    CalendarStart = makeNamed<QCalendarWidget>("CalendarStart");
    CalendarEnd = makeNamed<QCalendarWidget>("CalendarEnd");
    for (QCalendarWidget *c : {CalendarStart, CalendarEnd}) {
        c->setMaximumHeight(190);
        c->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    }
    connect(CalendarStart, &QCalendarWidget::clicked, this, guarded(CalendarStart, [this](const QDate &d) {
        SetLastAction(CalendarStart);
        operatorMoved();
        // The chosen date keeps the start clock's time of day: if the clock reports 90000 s, 90000
        // % 86400 = 3600 is passed, which is 01:00 on that date, assuming kSecondsPerDay is 86400.
        core_.setStartDate(d, int(ClockStart->seconds() % ArcPeriod::kSecondsPerDay));
    }));
    connect(CalendarEnd, &QCalendarWidget::clicked, this, guarded(CalendarEnd, [this](const QDate &d) {
        SetLastAction(CalendarEnd);
        operatorMoved();
        core_.setEndDate(d, int(ClockEnd->seconds() % ArcPeriod::kSecondsPerDay));
    }));
    // Row 0 holds the captions, row 1 the calendars and row 2 the start and end clocks. Rows 3 and
    // 4 hold the interval caption and clock in column 0 only.
    auto *bounds = new QGridLayout;
    bounds->addWidget(new QLabel(QStringLiteral("Начало периода:")), 0, 0);
    bounds->addWidget(new QLabel(QStringLiteral("Конец периода:")), 0, 1);
    bounds->addWidget(CalendarStart, 1, 0);
    bounds->addWidget(CalendarEnd, 1, 1);
    bounds->addWidget(buildClock("ClockStart", ArcPeriod::Field::Start, ClockStart), 2, 0);
    bounds->addWidget(buildClock("ClockEnd", ArcPeriod::Field::End, ClockEnd), 2, 1);
    bounds->addWidget(new QLabel(QStringLiteral("Интервал между точками:")), 3, 0);
    bounds->addWidget(buildClock("ClockInterval", ArcPeriod::Field::Interval, ClockInterval), 4, 0);

    Label_Start = makeNamed<QLabel>("Label_Start");
    Label_End = makeNamed<QLabel>("Label_End");
    Lab_Deys = makeNamed<QLabel>("Lab_Deys");
    LabelPointCount = makeNamed<QLabel>("LabelPointCount");
    LabelBlocksCount = makeNamed<QLabel>("LabelBlocksCount");
    LabSetBloks = makeNamed<QLabel>("LabSetBloks");
    LabelALLPointCount = makeNamed<QLabel>("LabelALLPointCount");
    SpButtARCLoad = button("SpButtARCLoad", QStringLiteral("Загрузить"), &ArcPageView::SpButtARCLoadClick);
    ArcAbortCikle = button("ArcAbortCikle", QStringLiteral("Остановить"), &ArcPageView::ArcAbortCikleClick);
    auto *load = new QHBoxLayout;
    load->addWidget(SpButtARCLoad);
    load->addWidget(ArcAbortCikle);
    load->addStretch();
    auto *col = new QVBoxLayout(PanelPeriod);
    col->setContentsMargins(0, 0, 0, 0);
    col->addLayout(presetRow);
    col->addLayout(bounds);
    // The load plan, each value with what it counts.
    col->addLayout(CaptionedRow({{QStringLiteral("Период с"), Label_Start},
                                 {QStringLiteral("по"), Label_End},
                                 {QStringLiteral("дней:"), Lab_Deys}}));
    col->addLayout(CaptionedRow({{QStringLiteral("Точек в канале:"), LabelPointCount},
                                 {QStringLiteral("блоков:"), LabelBlocksCount},
                                 {QStringLiteral("точек в блоке:"), LabSetBloks}}));
    col->addLayout(CaptionedRow({{QStringLiteral("Всего точек:"), LabelALLPointCount}}));
    col->addLayout(load);
    return PanelPeriod;
}

QWidget *ArcPageView::buildOutputPanel()
{
    PanelDAT = makeNamed<QWidget>("PanelDAT");
    Key_ARC_Tab = button("Key_ARC_Tab", QStringLiteral("Вывести таблицу"), &ArcPageView::Key_ARC_TabClick);
    Key_ARC_Plot = button("Key_ARC_Plot", QStringLiteral("Вывести график"), &ArcPageView::Key_ARC_PlotClick);
    LabErrARC = makeNamed<QLabel>("LabErrARC");
    auto *row = new QHBoxLayout(PanelDAT);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(Key_ARC_Tab);
    row->addWidget(Key_ARC_Plot);
    // The error label takes all the width the two output keys leave.
    row->addWidget(LabErrARC, 1);
    return PanelDAT;
}

QWidget *ArcPageView::buildExchangePanel()
{
    auto *box = new QWidget;
    SpBut_DopARC = makeNamed<QPushButton>("SpBut_DopARC", QStringLiteral("Контроль обмена данными"));
    SpBut_noDopARC = makeNamed<QPushButton>("SpBut_noDopARC", QStringLiteral("Скрыть контроль обмена"));
    // Only one of these two keys is visible at a time; apply shows one or the other according to
    // Panel_DopARC.
    connect(SpBut_DopARC, &QPushButton::clicked, this, guarded(SpBut_DopARC, [this] { core_.showExchange(); }));
    connect(SpBut_noDopARC, &QPushButton::clicked, this,
            guarded(SpBut_noDopARC, [this] { core_.hideExchange(); }));
    Panel_DopARC = makeNamed<QWidget>("Panel_DopARC");
    Edit_mess_ARC = makeNamed<QLineEdit>("Edit_mess_ARC");
    Edit_Info_ARC = makeNamed<QLineEdit>("Edit_Info_ARC");
    EditErrARC = makeNamed<QLineEdit>("EditErrARC");
    CT_ARC = makeNamed<QLabel>("CT_ARC");
    auto *fields = new QVBoxLayout(Panel_DopARC);
    fields->setContentsMargins(0, 0, 0, 0);
    for (QWidget *w : std::initializer_list<QWidget *>{Edit_mess_ARC, Edit_Info_ARC, EditErrARC, CT_ARC}) {
        // Only the three line edits are made read-only; for CT_ARC, a QLabel, qobject_cast returns
        // null.
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->setReadOnly(true);
        fields->addWidget(w);
    }
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    auto *keys = new QHBoxLayout;
    keys->addWidget(SpBut_DopARC);
    keys->addWidget(SpBut_noDopARC);
    keys->addStretch();
    col->addLayout(keys);
    col->addWidget(Panel_DopARC);
    return box;
}

void ArcPageView::setStations(const QStringList &stations) { core_.setStations(stations); }

// ---- State -------------------------------------------------------------------------------------------------------

void ArcPageView::showState()
{
    // showing_ makes a call nested inside apply return at once, so a signal raised while the
    // widgets are being set cannot start a second apply on the same widgets.
    if (showing_)
        return;
    showing_ = true;
    apply(core_.view());
    showing_ = false;
}

// A box or calendar the operator moved may no longer show the page's state, though the state did not change: the
// next view is applied whole, which puts it back where the page has it.
void ArcPageView::operatorMoved() { shown_.forget(); }

void ArcPageView::apply(const ArcPage::View &v)
{
    // shown_ holds the last view applied. A view it does not count as stale is skipped whole, and
    // operatorMoved clears it.
    if (!shown_.stale(v))
        return;
    const ArcClient::View &u = v.client;
    setChangedText(Label_Arc_1, v.Label_Arc_1);
    setChangedText(Lab_CountChen, v.Lab_CountChen);
    But_ChARC->setEnabled(v.But_ChARC);
    But_ChARC_Esc->setEnabled(v.But_ChARC_Esc);
    LabelChCount->setVisible(v.LabelChCount);
    // The count value is shown and hidden together with its caption, both by LabelChCount.
    Lab_CountChen->setVisible(v.LabelChCount);
    setChangedIndex(ComboBoxARC, v.ComboBoxARC);
    setChangedItems(ComBoxPLC_Dat_ARC, v.ComBoxPLC_Dat_ARC, v.ComBoxPLC_Dat_ARCIndex);
    PanelARC->setVisible(v.PanelARC);
    setChangedText(Label_Info_ARC, v.Label_Info_ARC);
    setChangedText(Label_StartArc, u.Label_StartArc);
    setChangedText(Label_EndArc, u.Label_EndArc);
    But_Info_ARC->setEnabled(u.But_Info_ARC);
    setChangedText(Lab_Folders, u.Lab_Folders);
    setChangedText(Lab_Files, u.Lab_Files);
    setChangedText(Lab_DeysARC, u.Lab_DeysARC);
    Plot_Time->setVisible(u.Plot_Time);
    Panel_Progress->setVisible(u.Panel_Progress);
    setGauge(Progress_Info_Chen, u.Progress_Info_ChenMax, u.Progress_Info_Chen);
    setGauge(Progress_Info_Blok, u.Progress_Info_BlokMax, u.Progress_Info_Blok);
    // The activity gauge always has the fixed maximum kActivityMax; the other gauges take their
    // maximum from the view.
    setGauge(Progress_Info_ARC, ArcClient::kActivityMax, u.Progress_Info_ARC);
    setGauge(ProgressBar, u.ProgressBarMax, u.ProgressBar);
    setChangedText(Lab_Defr, u.Lab_Defr);
    PanelPeriod->setVisible(u.PanelPeriod);
    SpButtARCLoad->setVisible(u.SpButtARCLoad);
    SpButtARCLoad->setEnabled(u.SpButtARCLoadEnabled);
    ArcAbortCikle->setVisible(u.ArcAbortCikle);
    PanelDAT->setVisible(u.PanelDAT);
    Key_ARC_Tab->setEnabled(u.Key_ARC_Tab);
    setChangedText(LabErrARC, u.LabErrARC);
    Panel_DopARC->setVisible(v.Panel_DopARC);
    // Exactly one of the two exchange keys is visible: "show" while the panel is hidden, "hide"
    // while it is shown.
    SpBut_DopARC->setVisible(!v.Panel_DopARC);
    SpBut_noDopARC->setVisible(v.Panel_DopARC);
    setChangedText(Edit_mess_ARC, u.Edit_mess_ARC);
    setChangedText(Edit_Info_ARC, u.Edit_Info_ARC);
    setChangedText(EditErrARC, u.EditErrARC);
    setChangedText(CT_ARC, RunTimeText(u.CT_ARC));
    showPeriod(u);
    // The time strip is rebuilt on the first apply and after that only when the period differs
    // from the last applied one. This spares clearing and refilling the plot on every redraw.
    if (!shown_.last() || u.period != shown_.last()->client.period)
        showBar(u.period);
    // The view is remembered only after every widget is set, so an early return never records a
    // view that was only partly shown.
    shown_.remember(v);
}

void ArcPageView::showPeriod(const ArcClient::View &u)
{
    const ArcPeriod &p = u.period;
    // A start of 0 or less leaves the start calendar and clock as they were; the end below follows
    // the same rule.
    if (p.start > 0) {
        CalendarStart->setSelectedDate(ArcSecondsToTime(p.start).date());
        // The clock shows the time of day only: a start of 90061 s gives 90061 % 86400 = 3661,
        // which is 01:01:01, assuming kSecondsPerDay is 86400.
        ClockStart->setSeconds(p.start % ArcPeriod::kSecondsPerDay);
    }
    if (p.end > 0) {
        CalendarEnd->setSelectedDate(ArcSecondsToTime(p.end).date());
        ClockEnd->setSeconds(p.end % ArcPeriod::kSecondsPerDay);
    }
    // The interval is set as it is, with no modulo, since it is a length rather than a moment.
    ClockInterval->setSeconds(p.interval);
    CheckARC->setVisible(p.presetShown >= 0);
    setChangedText(Label_Start, u.Label_Start);
    setChangedText(Label_End, u.Label_End);
    setChangedText(Lab_Deys, u.Lab_Deys);
    setChangedText(LabelPointCount, u.LabelPointCount);
    // The point-count label is coloured from the view's RGB value, in the format made by
    // colorSheet.
    setChanged(LabelPointCount, colorSheet(u.LabelPointCountColor), &QWidget::styleSheet, &QWidget::setStyleSheet);
    setChangedText(LabelBlocksCount, u.LabelBlocksCount);
    setChangedText(LabSetBloks, u.LabSetBloks);
    setChangedText(LabelALLPointCount, u.LabelALLPointCount);
}

// IndicacionLongARC's picture: the archive's extent, the start and the end on one time axis.
void ArcPageView::showBar(const ArcPeriod &period)
{
    const auto bar = period.archiveBar();
    PlotModel &m = Plot_Time->model();
    Plot_Time->beginUpdate();
    // Every channel is cleared, and channel k is refilled from bar[k] only when that list exists,
    // so surplus channels stay empty. Each time is converted from archive seconds to an OLE date
    // at y = 0, so all the points lie on one line.
    for (int k = 0; k < m.channelCount(); ++k) {
        m.channel(k).clear();
        if (k < int(bar.size()))
            for (qint64 t : bar[size_t(k)])
                m.channel(k).addXY(toOleDate(ArcSecondsToTime(t)), 0);
    }
    Plot_Time->endUpdate();
}

// ---- Handlers ----------------------------------------------------------------------------------------------------

void ArcPageView::But_ChARCClick() { core_.chooseChannels(userList_ ? *userList_ : emptyList()); }

// Dropping the chosen channels passes the page's current height to the core.
void ArcPageView::But_ChARC_EscClick() { core_.dropChannels(height()); }

void ArcPageView::SpButtARCLoadClick()
{
    // SetCurrent records the handler before the load starts.
    SetCurrent("ViewTeg", "SpButtARCLoadClick");
    core_.startLoadJob();
    showState();
}

void ArcPageView::ArcAbortCikleClick()
{
    SetCurrent("ViewTeg", "ArcAbortCikleClick");
    core_.stop();
    showState();
}

void ArcPageView::Key_ARC_TabClick()
{
    // When the core returns no table data, no window is created or raised. Otherwise the data is
    // moved into the window.
    auto d = core_.tableOutput();
    if (!d)
        return;
    TARC_View_Form &table = tableWindow();
    table.showTable(std::move(*d));
    BringToFront(&table);
}

std::vector<TGraphForm *> ArcPageView::plotWindows() const
{
    std::vector<TGraphForm *> open;
    // Windows already destroyed leave null QPointers, which are skipped. The rest keep their
    // opening order, so the latest is last.
    for (const QPointer<TGraphForm> &w : plots_)
        if (w)
            open.push_back(w.data());
    return open;
}

void ArcPageView::attachAxisEditor(AxisEditor *editor)
{
    // The editor is kept for windows opened later and passed to every window now open.
    axisEditor_ = editor;
    for (TGraphForm *w : plotWindows())
        w->attachAxisEditor(editor);
}

void ArcPageView::Key_ARC_PlotClick()
{
    const auto plot = core_.plotOutput();
    // With no plot data no window opens, but the page is still redrawn.
    if (!plot) {
        showState();
        return;
    }
    // The window has no parent; plots_ only watches it, and the page's destructor deletes it if it
    // is still open.
    auto *w = new TGraphForm;
    plots_.push_back(w);
    w->attachAxisEditor(axisEditor_);
    // A failed build is reported to the core, but the window is still raised with no points.
    if (!ShowArcPlot(*w, core_.channelList(), *plot))
        core_.plotFormatError();
    BringToFront(w);
    showState();
}

bool ShowArcPlot(TGraphForm &w, const ListModel &arcChannels, const ArcPlotData &plot)
{
    w.setWindowTitle(plot.Edit_NameGrapf);
    w.setPrintStation(plot.station);
    w.Panel_Arc->show();
    w.SpBut_PlotSave->hide();
    w.SpBut_PlotSaveARC->show();
    w.Edit_NameGrapf->setText(plot.Edit_NameGrapf);
    GraphProps props;
    // Each key and value from the plot data is copied into the properties before they are set on
    // the window.
    for (const auto &[key, value] : plot.ValueGraphList)
        props.set(key, value);
    w.setProps(props);
    for (const ListRow &row : arcChannels.items())
        w.channels().add(row);
    // The graph is built from the archive channel rows just added. Any result other than Built
    // returns false before any point is added.
    const GraphCore::Build b = w.core().CreateGraph(w.channels(), QString(), w.markers(), false);
    if (b != GraphCore::Build::Built)
        return false;
    PlotModel &m = w.XYPlot->model();
    w.XYPlot->beginUpdate();
    // Points go only to channels that exist on both sides; if the data has 4 channels and the plot
    // 3, the fourth is ignored.
    for (size_t k = 0; k < plot.channels.size() && int(k) < m.channelCount(); ++k) {
        AddArcPlotPoints(m.channel(int(k)), plot.channels[k]);
    }
    w.XYPlot->endUpdate();
    w.Label_Err->setText(plot.Label_Err);
    // The error label is hidden when the text is empty.
    w.Label_Err->setVisible(!plot.Label_Err.isEmpty());
    return true;
}

// An existing table window is handed to table_, which tableWindow then returns.
void ArcPageView::attachTableWindow(TARC_View_Form *w) { table_.hand(w); }

} // namespace scada
