/*
 * Builds the PLC manager's main window and keeps it in step with the PlcManager held in core_. The
 * constructor lays out eight tab pages, a row of lamps and a bottom row. It routes each core
 * signal to the show* method that repaints one part of the window. The bind* methods hand in the
 * engine, the server and archive pages, the access session and the message pane. These must be in
 * place before create() reads settings into the controls, fills the station tree and the protocol
 * list, and optionally starts the core's timers. After that, the status, syn, protocol, access and
 * message ticks repaint the window, and the operator's switches on the "Протокол" page go straight
 * to the engine and are shown back from the engine's own view.
 */
#include "plc/manager/PLC_Form.h"
#include "platform/Diagnostics.h"
#include "platform/ExceptionLine.h"
#include "platform/widgets/ApplyChanged.h"
#include "platform/widgets/Named.h"

#include "platform/AtomicFile.h"
#include "platform/Codec1251.h"
#include "platform/IniFile.h"
#include "platform/WindowGeometry.h"
#include "platform/plot/PlotWidget.h"
#include "platform/widgets/BgrColor.h"
#include "platform/widgets/KeyGrid.h"
#include "platform/widgets/Leds.h"
#include "platform/widgets/SevenSegmentClock.h"
#include "plc/archive/ArchivePage.h"
#include "plc/link/ExchangeTrace.h"
#include "plc/link/TConnectForm.h"
#include "plc/link/TFormList.h"
#include "plc/login/TPassWorgDlg.h"
#include "plc/server/CommandServerPage.h"
#include "tags/StationTable.h"

#include <QCheckBox>
#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QComboBox>
#include <QProgressBar>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QApplication>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace scada {

TPLC_Form *PLC_Form = nullptr;


namespace {


// A named line edit for values the window only shows, never takes from the operator.
QLineEdit *readOnlyEdit(const char *name)
{
    auto *e = makeNamed<QLineEdit>(name);
    e->setReadOnly(true);
    return e;
}

// A named spin box limited to lo..hi inclusive; a value set outside that range is clamped by
// QSpinBox.
QSpinBox *spin(const char *name, int lo, int hi)
{
    auto *s = makeNamed<QSpinBox>(name);
    s->setRange(lo, hi);
    return s;
}

// L picks the Led subclass to create; it is returned as the base Led. The tooltip is set only when
// given, because the caption loop in the constructor copies each lamp's tooltip to its label.
template <typename L>
Led *lamp(const char *name, const QColor &color, const QString &tip = {})
{
    auto *l = makeNamed<L>(name);
    l->setActiveColor(color);
    l->setFixedSize(16, 16);
    if (!tip.isEmpty())
        l->setToolTip(tip);
    return l;
}

// Shown folders are tinted by whether they exist (pale green, pink), colours given in the system's BGR order.
void showFolder(QLineEdit *e, const QString &folder)
{
    e->setText(folder);
    // isDir is false both for a path that does not exist and for one that names a file, so either
    // shows the pink tint.
    const QColor c = colorFromBgr(QFileInfo(folder).isDir() ? 0xF2FFF2 : 0xFF95FF);
    e->setStyleSheet(QStringLiteral("background-color: %1").arg(c.name()));
}

// The station tree's pictures by image index: 1 ready, 2 answering, 3 disabled, 5 link error; others plain.
QIcon stationIcon(int index)
{
    // Icons are painted once per index and kept for the life of the program, so repeated status
    // ticks only look them up.
    static QHash<int, QIcon> cache;
    if (const auto it = cache.constFind(index); it != cache.constEnd())
        return *it;
    QColor c;
    switch (index) {
    case 1: c = QColor(0x90, 0x90, 0x90); break;
    case 2: c = QColor(0x00, 0xC0, 0x00); break;
    case 3: c = QColor(0x40, 0x40, 0x40); break;
    case 5: c = QColor(0xE0, 0x00, 0x00); break;
    default: c = QColor(0x40, 0x80, 0xE0); break;
    }
    QPixmap pm(14, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(c);
    p.setPen(c.darker(150));
    // Index 3 (disabled) is drawn as a square and every other index as a circle, so a disabled
    // station differs by shape as well as colour.
    if (index == 3)
        p.drawRect(2, 2, 10, 10);
    else
        p.drawEllipse(1, 1, 12, 12);
    p.end();
    // The assignment stores the new icon in the cache and returns it in one step.
    return cache[index] = QIcon(pm);
}

// One caption per shown row of ValueListNet: entry i labels row i + 1, because row 0 is hidden.
// The order must match the values array in showStationProperties and the fixed rows 1, 2 and 14
// that showStatus refreshes.
const char *const kNetKeys[] = {"Разрешение соединения", "Состояние соединения", "Имя соединения",
                                "Название (размещение)", "Тип сети", "Адрес подсети", "Адрес в сети (Node)",
                                "Адрес начала дампа событий", "Тип дампа", "Адрес дампа PC",
                                "Число элементов дампа", "Макрос чтения дампа", "Макрос записи дампа",
                                "Ошибки связи", "Имя проекта"};

// The eight page tabs fit the window's least width only with less room beside each caption than the style gives;
// the tabs look as the style draws them otherwise.
class CompactTabStyle : public QProxyStyle {
public:
    // Applied to PM_TabBarTabHSpace only; every other metric comes from the base style.
    static constexpr int kTabSpace = 10; // pixels beside a caption, both sides together

    using QProxyStyle::QProxyStyle;
    // Only the horizontal tab padding is changed; all other metrics pass through to the wrapped
    // style.
    int pixelMetric(PixelMetric m, const QStyleOption *option, const QWidget *widget) const override
    {
        return m == PM_TabBarTabHSpace ? kTabSpace : QProxyStyle::pixelMetric(m, option, widget);
    }
};

void CompactTabs(QTabBar *bar)
{
    // QProxyStyle takes ownership of the base style it is given, so a fresh style of the
    // application's kind is created rather than the shared application style being wrapped.
    // setStyle does not take ownership, so the proxy is parented to the bar and deleted with it.
    auto *style = new CompactTabStyle(QStyleFactory::create(QApplication::style()->name()));
    style->setParent(bar);
    bar->setStyle(style);
}

} // namespace

// CustomizeWindowHint with only WindowTitleHint gives a title bar without the system's close,
// minimise and maximise buttons. Closing therefore goes through BitBtnClose. The window also stays
// above other windows.
TPLC_Form::TPLC_Form(QWidget *parent) : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                                           | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("PLC_Form"));
    setWindowTitle(QStringLiteral("PLC Manager"));
    // The exception line is the manager's message pane from now on, creation included.
    ScadaApplication::setExceptionLineSink(&core_);
    // The pages below bind to the cores that the manager hands over here.
    core_.bindPages(*this);
    // The trace is made before the pages and made current for the process; the destructor clears
    // the current trace only while it is still this one.
    trace_ = std::make_unique<ExchangeTrace>();
    SetCurrentTrace(trace_.get());
    // This minimum is also the size create() opens the window at.
    setMinimumSize(540, 790);

    // showStatus addresses pages by the PageProtocol and PageDump indices, so any change to the
    // order of these tabs must keep those constants in step.
    PageControl = makeNamed<QTabWidget>("PageControl");
    PageControl->addTab(buildSettingsPage(), QStringLiteral("Настройки"));
    PageControl->addTab(buildSynPage(), QStringLiteral("PLC Syn"));
    PageControl->addTab(buildNetPage(), QStringLiteral("PLC Net"));
    PageControl->addTab(buildProtocolPage(), QStringLiteral("Протокол"));
    PageControl->addTab(buildDumpPage(), QStringLiteral(" Dump"));
    PageControl->addTab(buildServerPage(), QStringLiteral("TCP сервер"));
    PageControl->addTab(buildArcPage(), QStringLiteral("ARC"));
    PageControl->addTab(buildLogPage(), QStringLiteral("Log"));

    auto *lamps = new QHBoxLayout;
    // Each lamp's tooltip is its full meaning; the caption loop below copies it to the short label
    // beside the lamp.
    LedConnect = lamp<LedRound>("LedConnect", Qt::green, QStringLiteral("Связь"));
    LedErrConnect = lamp<LedRound>("LedErrConnect", Qt::red, QStringLiteral("Ошибки связи"));
    Led_TCP = lamp<LedRound>("Led_TCP", Qt::green, QStringLiteral("TCP сервер"));
    Led_Tm_OnConn = lamp<LedRound>("Led_Tm_OnConn", Qt::yellow, QStringLiteral("Таймер возобновления связи"));
    Led_Dat_ARC = lamp<LedRound>("Led_Dat_ARC", Qt::green, QStringLiteral("Архив данных"));
    Led_Ev_ARC = lamp<LedRound>("Led_Ev_ARC", Qt::green, QStringLiteral("Архив событий"));
    // A double-click toggles the core's reconnect timer and shows the new state at once, instead
    // of waiting for the next status tick, which sets the same lamp again.
    connect(Led_Tm_OnConn, &Led::doubleClicked, this, guarded(Led_Tm_OnConn, [this] {
                SetCurrent("PLC_Form", "Led_Tm_OnConnDblClick");
                core_.toggleReconnect();
                Led_Tm_OnConn->setActive(core_.reconnectOn());
            }));
    // Each lamp has a short caption beside it; its hint says it whole.
    const std::pair<Led *, const char *> captions[] = {{LedConnect, "Связь"}, {LedErrConnect, "Ошибки"},
                                                       {Led_TCP, "TCP"},       {Led_Tm_OnConn, "Возобн."},
                                                       {Led_Dat_ARC, "Архив"}, {Led_Ev_ARC, "События"}};
    // Each lamp is followed by its caption and an 8-pixel gap, in the order of the captions array.
    for (const auto &[l, text] : captions) {
        auto *caption = new QLabel(QString::fromUtf8(text));
        caption->setToolTip(l->toolTip());
        lamps->addWidget(l);
        lamps->addWidget(caption);
        lamps->addSpacing(8);
    }
    lamps->addStretch();
    // The access text and the close button stand below the pages: the tab row needs the window's whole width.
    auto *bottom = new QHBoxLayout;
    Parol_Text = makeNamed<QLabel>("Parol_Text", QStringLiteral("Нет допуска оператора"));
    bottom->addWidget(Parol_Text);
    bottom->addStretch();
    BitBtnClose = makeNamed<QPushButton>("BitBtnClose", QStringLiteral("Закрыть"));
    bottom->addWidget(BitBtnClose);
    onKey(BitBtnClose, [this] { BitBtnCloseClick(); });
    // Done after all eight tabs are added, so the narrowed padding applies to the whole tab row at
    // once.
    CompactTabs(PageControl->tabBar());

    auto *root = new QVBoxLayout(this);
    root->addLayout(lamps);
    root->addWidget(PageControl, 1);
    root->addLayout(bottom);

    // Each core signal repaints just its own part of the window: the protocol list, the status,
    // the syn page, the plot, the access group, the archive info and the message pane.
    connect(&core_, &PlcManager::protocolSwitched, this, guarded(&core_, this, &TPLC_Form::showProtocol));
    connect(&core_, &PlcManager::statusTicked, this, guarded(&core_, this, &TPLC_Form::showStatus));
    connect(&core_, &PlcManager::synTicked, this, guarded(&core_, this, &TPLC_Form::showSyn));
    connect(&core_, &PlcManager::plotPoint, this, guarded(&core_, this, &TPLC_Form::addPlotPoint));
    connect(&core_.access(), &AccessSession::changed, this, guarded(&core_.access(), this, &TPLC_Form::showAccess));
    connect(&core_, &PlcManager::arcInfoTicked, this, guarded(&core_, this, &TPLC_Form::showArcInfo));
    connect(&core_.MemoMessage(), &MessagePane::changed, this,
            guarded(&core_.MemoMessage(), this, &TPLC_Form::showMessages));
}

// engine_ is dereferenced without a check by every "Протокол" handler below, so bindEngine must
// run before any of them can fire.
void TPLC_Form::bindEngine(ProtocolEngine &engine) { engine_ = &engine; }

// The server and archive pages are made here and placed on their tabs as those are built.
void TPLC_Form::bindServer(CommandServer &server, ClientList &clients, ServerLog &log)
{
    // The page is created without a parent; it is owned once it is placed on its tab.
    serverPage_ = new CommandServerPage(server, clients, log);
}

void TPLC_Form::bindArchives(DataArchive &data, EventArchive &events) { archivePage_ = new ArchivePage(data, events); }

// Used by login() and by the ButtonManOFF key, which both dereference it, so bindAccess is
// required before either can run.
void TPLC_Form::bindAccess(AccessSession &access) { access_ = &access; }

// Used by the SpButtClear key. Clearing an empty pane emits nothing, so the memo is repainted only
// when lines were actually removed.
void TPLC_Form::bindMessages(MessagePane &pane) { messages_ = &pane; }

// Wraps a key's click: the key is recorded through SetLastAction first, then the handler runs. The
// handler is moved into the connection, so the caller's copy is not kept.
void TPLC_Form::onKey(QAbstractButton *key, std::function<void()> click)
{
    connect(key, &QAbstractButton::clicked, this, guarded(key, [key, click = std::move(click)] {
                SetLastAction(key);
                click();
            }));
}

// Undoes the constructor's registrations: the exception line stops going to this core, the
// process-wide trace is cleared only if no other trace has replaced it, and the core's channel
// window is detached.
TPLC_Form::~TPLC_Form()
{
    ScadaApplication::releaseExceptionLineSink(&core_);
    if (CurrentTrace() == trace_.get())
        SetCurrentTrace(nullptr);
    core_.attachChannelWindow(nullptr);
}

// The old page is held in a unique_ptr so it is deleted only when this method returns, after the
// new page has taken its tab. A page left parented to the tab widget is not deleted by removeTab.
void TPLC_Form::setPage(int index, QWidget *page, const QString &title)
{
    // The tab widget does not own a page it no longer shows.
    const std::unique_ptr<QWidget> old(PageControl->widget(index));
    PageControl->removeTab(index);
    PageControl->insertTab(index, page, title);
}

QWidget *TPLC_Form::buildSettingsPage()
{
    auto *page = makeNamed<QWidget>("Settings");
    auto *form = new QFormLayout(page);
    // The six path fields are shown only; create() fills and tints five of them with showFolder
    // and sets EditScreen as plain text.
    Edit_Path = readOnlyEdit("Edit_Path");
    Edit_Path_Arc = readOnlyEdit("Edit_Path_Arc");
    Edit_Path_SystemINI = readOnlyEdit("Edit_Path_SystemINI");
    Edit_Path_Pro = readOnlyEdit("Edit_Path_Pro");
    Edit_Path_Obj = readOnlyEdit("Edit_Path_Obj");
    EditScreen = readOnlyEdit("EditScreen");
    form->addRow(QStringLiteral("Программа"), Edit_Path);
    form->addRow(QStringLiteral("Архив"), Edit_Path_Arc);
    form->addRow(QStringLiteral("Настройки"), Edit_Path_SystemINI);
    form->addRow(QStringLiteral("Проект"), Edit_Path_Pro);
    form->addRow(QStringLiteral("Объекты"), Edit_Path_Obj);
    form->addRow(QStringLiteral("Экран"), EditScreen);
    FileConfigLabel = makeNamed<QLabel>("FileConfigLabel");
    FileProtocolLabel = makeNamed<QLabel>("FileProtocolLabel");
    form->addRow(QStringLiteral("Конфигурация сети"), FileConfigLabel);
    form->addRow(QStringLiteral("Протокол"), FileProtocolLabel);
    CheckBoxNetEn = makeNamed<QCheckBox>("CheckBoxNetEn", QStringLiteral("Связь с PLC"));
    CheckBox_Wr_Enable = makeNamed<QCheckBox>("CheckBox_Wr_Enable", QStringLiteral("Ручное управление"));
    CheckBox_ConnectEnabled = makeNamed<QCheckBox>("CheckBox_ConnectEnabled", QStringLiteral("Соединение"));
    CheckBox_ReadEnabled = makeNamed<QCheckBox>("CheckBox_ReadEnabled", QStringLiteral("Чтение"));
    CheckBox_WriteEnabled = makeNamed<QCheckBox>("CheckBox_WriteEnabled", QStringLiteral("Запись"));
    const QList<QWidget *> switches{CheckBoxNetEn, CheckBox_Wr_Enable, CheckBox_ConnectEnabled, CheckBox_ReadEnabled,
                                    CheckBox_WriteEnabled};
    for (QWidget *c : switches)
        c->setEnabled(false); // shown only: the settings files are edited by the installer
    // Three a row: the page holds its two groups at the window's least height.
    form->addRow(KeyGrid(switches, 3));
    // Bounds: the operator access interval runs from 1 to 600 minutes and the link timeout from 10
    // to 10000 ms.
    SpinEditInterval = spin("SpinEditInterval", 1, 600);
    SpEdit_TimeOut = spin("SpEdit_TimeOut", 10, 10000);
    form->addRow(QStringLiteral("Допуск оператора, мин"), SpinEditInterval);
    form->addRow(QStringLiteral("Время потери связи, мс"), SpEdit_TimeOut);
    // valueChanged also fires when create() sets a loaded value that differs from the current one.
    // That reaches engine_ too, so the engine must be bound before create.
    connect(SpEdit_TimeOut, &QSpinBox::valueChanged, this,
            guarded(SpEdit_TimeOut, this, &TPLC_Form::SpEdit_TimeOutChange));
    // create() sets this spin twice, first from the options and then from the access session's
    // interval. The session's value wins, and each setValue that changes the value is passed on to
    // the core.
    connect(SpinEditInterval, &QSpinBox::valueChanged, this, guarded(SpinEditInterval, [this](int v) {
                core_.setAccessMinutes(v);
            }));

    auto *acc = makeNamed<QGroupBox>("GroupAccess", QStringLiteral(" Допуск оператора "));
    auto *al = new QGridLayout(acc);
    SpButtonMan = makeNamed<QPushButton>("SpButtonMan", QStringLiteral("Допуск (x)"));
    ButtonManOFF = makeNamed<QPushButton>("ButtonManOFF", QStringLiteral("Отключить допуск"));
    // Stays hidden until showAccess makes it visible through the access view's offVisible flag.
    ButtonManOFF->hide();
    Edit_Oper = readOnlyEdit("Edit_Oper");
    Edit_Clrns = readOnlyEdit("Edit_Clrns");
    ProgressManual = makeNamed<QProgressBar>("ProgressManual");
    ProgressManual->setTextVisible(false);
    Manual_Time = makeNamed<SevenSegmentClock>("Manual_Time");
    Manual_Time->setShowSeconds(true);
    Manual_Time->setMinimumSize(110, 28);
    al->addWidget(SpButtonMan, 0, 0);
    al->addWidget(Edit_Oper, 0, 1);
    al->addWidget(Edit_Clrns, 0, 2);
    al->addWidget(new QLabel(QStringLiteral("До отключения допуска осталось :")), 1, 0);
    al->addWidget(Manual_Time, 1, 1);
    al->addWidget(ButtonManOFF, 1, 2);
    al->addWidget(ProgressManual, 2, 0, 1, 3);
    form->addRow(acc);
    onKey(SpButtonMan, [this] { SpButtonManClick(); });
    onKey(ButtonManOFF, [this] { access_->endAccess(); });

    auto *plots = makeNamed<QGroupBox>("GroupPlot", QStringLiteral(" Графики "));
    auto *pf = new QFormLayout(plots);
    Switch_Plot = makeNamed<QCheckBox>("Switch_Plot", QStringLiteral("Вкл."));
    Sp_PlotTime = spin("Sp_PlotTime", 1, 100);
    Sp_PlotTimeSave = spin("Sp_PlotTimeSave", 1, 600);
    CheckPlotSave = makeNamed<QCheckBox>("CheckPlotSave", QStringLiteral("Сохранять"));
    Lab_RBuf = makeNamed<QLabel>("Lab_RBuf");
    pf->addRow(Switch_Plot);
    pf->addRow(QStringLiteral("Выборка [ c ]"), Sp_PlotTime);
    pf->addRow(QStringLiteral("Сохранение [ мин ]"), Sp_PlotTimeSave);
    pf->addRow(CheckPlotSave);
    pf->addRow(Lab_RBuf);
    form->addRow(plots);
    // The sample interval is copied into PlotInterval only at the moment the switch is clicked.
    // Sp_PlotTime has no handler of its own, so a later change reaches PlotInterval only on the
    // next click.
    connect(Switch_Plot, &QCheckBox::clicked, this, guarded(Switch_Plot, [this](bool on) {
                SetLastAction(Switch_Plot);
                PlotActive = on;
                PlotInterval = Sp_PlotTime->value();
            }));
    // clicked is not emitted by setChecked, so the values create() loads into these check boxes do
    // not reach PlotActive or PlotSaveActive through these handlers. valueChanged, by contrast,
    // does fire when setValue changes the spin box.
    connect(CheckPlotSave, &QCheckBox::clicked, this, guarded(CheckPlotSave, [](bool on) { PlotSaveActive = on; }));
    connect(Sp_PlotTimeSave, &QSpinBox::valueChanged, this,
            guarded(Sp_PlotTimeSave, [](int v) { PlotSaveInterval = v; }));
    // Shown by create() only when the options say demonstration mode.
    Lab_DemoMode = makeNamed<QLabel>("Lab_DemoMode", QStringLiteral("Демонстрационный режим"));
    Lab_DemoMode->hide();
    form->addRow(Lab_DemoMode);
    return page;
}

QWidget *TPLC_Form::buildNetPage()
{
    auto *page = makeNamed<QWidget>("PLCNet");
    auto *v = new QVBoxLayout(page);
    TreeViewNet = makeNamed<QTreeWidget>("TreeViewNet");
    TreeViewNet->setHeaderHidden(true);
    // The tree takes what the properties leave.
    v->addWidget(TreeViewNet, 1);
    auto *row = new QHBoxLayout;
    PLC_Count = readOnlyEdit("PLC_Count");
    EditPLC_N = readOnlyEdit("EditPLC_N");
    EditTimOut = readOnlyEdit("EditTimOut");
    row->addWidget(new QLabel(QStringLiteral("Станций:")));
    row->addWidget(PLC_Count);
    row->addWidget(new QLabel(QStringLiteral("Станция:")));
    row->addWidget(EditPLC_N);
    row->addWidget(new QLabel(QStringLiteral("Нет ответа, мс:")));
    row->addWidget(EditTimOut);
    v->addLayout(row);
    // There are 16 rows: row 0 is hidden, and rows 1..15 get a key and an empty value item. This
    // is why item(row, 1) is never null for the rows that showStationProperties and showStatus
    // write.
    ValueListNet = makeNamed<QTableWidget>("ValueListNet", 16, 2);
    ValueListNet->setHorizontalHeaderLabels({QStringLiteral("Параметр"), QStringLiteral("Значение")});
    ValueListNet->verticalHeader()->hide();
    ValueListNet->horizontalHeader()->setStretchLastSection(true);
    ValueListNet->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int r = 1; r <= 15; ++r) {
        ValueListNet->setItem(r, 0, new QTableWidgetItem(QString::fromUtf8(kNetKeys[r - 1])));
        ValueListNet->setItem(r, 1, new QTableWidgetItem);
    }
    ValueListNet->setRowHidden(0, true);
    // Must come after the rows are filled and row 0 hidden, because it measures the column and the
    // visible rows.
    fitNetProperties();
    v->addWidget(ValueListNet);
    // Any change of the selected tree node refills the property rows; the root or no selection
    // clears them.
    connect(TreeViewNet, &QTreeWidget::currentItemChanged, this,
            guarded(TreeViewNet, [this] { showStationProperties(); }));
    return page;
}

void TPLC_Form::fitNetProperties()
{
    // Keys on one line in a column as wide as the longest, and every row shown without scrolling.
    ValueListNet->setWordWrap(false);
    // The key column fits its longest caption plus 12 pixels of padding.
    ValueListNet->resizeColumnToContents(0);
    ValueListNet->setColumnWidth(0, ValueListNet->columnWidth(0) + 12);
    ValueListNet->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ValueListNet->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The height is the header plus the frame on both sides plus every visible row. For example, a
    // 24-pixel header, a 1-pixel frame and 15 rows of 20 pixels give 24 + 2 + 300 = 326.
    int h = ValueListNet->horizontalHeader()->sizeHint().height() + 2 * ValueListNet->frameWidth();
    for (int r = 0; r < ValueListNet->rowCount(); ++r)
        if (!ValueListNet->isRowHidden(r))
            h += ValueListNet->rowHeight(r);
    ValueListNet->setFixedHeight(h);
}

QWidget *TPLC_Form::buildProtocolPage()
{
    auto *page = makeNamed<QWidget>("Protocol");
    auto *v = new QVBoxLayout(page);
    auto *modes = new QHBoxLayout;
    CheckBoxStep = makeNamed<QCheckBox>("CheckBoxStep", QStringLiteral("Шаг"));
    CheckBoxStep->setToolTip(QStringLiteral("Режим пошаговой отладки"));
    CheckBoxCikle = makeNamed<QCheckBox>("CheckBoxCikle", QStringLiteral("Цикл"));
    CheckBoxCikle->setToolTip(QStringLiteral("Режим непрерывного цикла"));
    CheckBoxTurbo = makeNamed<QCheckBox>("CheckBoxTurbo", QStringLiteral("Турбо"));
    CheckBoxTurbo->setToolTip(QStringLiteral("Режим максимальной скорости"));
    CheckBoxASCII = makeNamed<QCheckBox>("CheckBoxASCII", QStringLiteral("ASCII"));
    CheckMemoErr = makeNamed<QCheckBox>("CheckMemoErr", QStringLiteral("Запись"));
    IntDelay = spin("IntDelay", 1, 1000);
    BitBtnStep = makeNamed<QPushButton>("BitBtnStep", QStringLiteral("Шаг >>"));
    BitBtnReset = makeNamed<QPushButton>("BitBtnReset", QStringLiteral("Сброс"));
    for (QWidget *w : std::initializer_list<QWidget *>{CheckBoxStep, CheckBoxCikle, CheckBoxTurbo, CheckBoxASCII,
                                                       CheckMemoErr})
        modes->addWidget(w);
    modes->addStretch();
    auto *steps = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{IntDelay, BitBtnStep, BitBtnReset})
        steps->addWidget(w);
    steps->addStretch();
    v->addLayout(modes);
    v->addLayout(steps);

    // Each mode switch hands its new state to the engine and then shows the engine's view back, so
    // the check boxes show what the engine holds.
    connect(CheckBoxStep, &QCheckBox::clicked, this, guarded(CheckBoxStep, this, &TPLC_Form::CheckBoxStepClick));
    connect(CheckBoxCikle, &QCheckBox::clicked, this, guarded(CheckBoxCikle, this, &TPLC_Form::CheckBoxCikleClick));
    connect(CheckBoxTurbo, &QCheckBox::clicked, this, guarded(CheckBoxTurbo, this, &TPLC_Form::CheckBoxTurboClick));
    connect(CheckBoxASCII, &QCheckBox::clicked, this, guarded(CheckBoxASCII, this, &TPLC_Form::CheckBoxASCIIClick));
    connect(CheckMemoErr, &QCheckBox::clicked, this, guarded(CheckMemoErr, this, &TPLC_Form::CheckMemoErrClick));
    connect(IntDelay, &QSpinBox::valueChanged, this, guarded(IntDelay, this, &TPLC_Form::IntDelayChange));
    onKey(BitBtnStep, [this] { BitBtnStepClick(); });
    onKey(BitBtnReset, [this] { BitBtnResetClick(); });

    PanelProtocol = makeNamed<QWidget>("PanelProtocol");
    auto *grid = new QFormLayout(PanelProtocol);
    EditLabel = readOnlyEdit("EditLabel");
    EditStLine = readOnlyEdit("EditStLine");
    EditTX = readOnlyEdit("EditTX");
    EditRX = readOnlyEdit("EditRX");
    EditMaskRX = readOnlyEdit("EditMaskRX");
    EditErr = readOnlyEdit("EditErr");
    grid->addRow(QStringLiteral("Метка"), EditLabel);
    grid->addRow(QStringLiteral("Строка"), EditStLine);
    grid->addRow(QStringLiteral("TX"), EditTX);
    grid->addRow(QStringLiteral("RX"), EditRX);
    grid->addRow(QStringLiteral("Маска RX"), EditMaskRX);
    grid->addRow(QStringLiteral("Ошибка"), EditErr);
    // The list shows script rows from 1 on: list row r holds script row r + 1. showProtocol fills
    // it and showEngine selects in it.
    List_Protocol = makeNamed<QTableWidget>("List_Protocol", 0, 2);
    List_Protocol->setHorizontalHeaderLabels({QStringLiteral("Label"), QStringLiteral("Operand")});
    List_Protocol->horizontalHeader()->setStretchLastSection(true);
    List_Protocol->verticalHeader()->hide();
    List_Protocol->setEditTriggers(QAbstractItemView::NoEditTriggers);
    List_Protocol->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(List_Protocol, &QTableWidget::cellDoubleClicked, this,
            guarded(List_Protocol, this, &TPLC_Form::List_ProtocolDblClick));
    v->addWidget(PanelProtocol);
    v->addWidget(List_Protocol, 2);

    PanelSpeed = makeNamed<QWidget>("PanelSpeed");
    auto *speed = new QFormLayout(PanelSpeed);
    IntOutNormRead = makeNamed<QLabel>("IntOutNormRead");
    IntOutErrRead = makeNamed<QLabel>("IntOutErrRead");
    IntOutSpeed = makeNamed<QLabel>("IntOutSpeedRX");
    speed->addRow(QStringLiteral("Успешных чтений"), IntOutNormRead);
    speed->addRow(QStringLiteral("Ошибок чтения"), IntOutErrRead);
    speed->addRow(QStringLiteral("Кадров в секунду"), IntOutSpeed);
    // Hidden until turbo mode. showEngine shows this panel in turbo and hides the step panel and
    // the list instead.
    PanelSpeed->hide();
    v->addWidget(PanelSpeed);

    auto *link = new QHBoxLayout;
    Button_Connect = makeNamed<QPushButton>("Button_Connect", QStringLiteral("Соединение"));
    Button_Connect->setToolTip(QStringLiteral("Соединение порта (сокета)"));
    BitBtnTerminal = makeNamed<QPushButton>("BitBtnTerminal", QStringLiteral("Терминал"));
    BitBtnTerminal->setToolTip(QStringLiteral("Терминал связи"));
    EditTypeConnect = readOnlyEdit("EditTypeConnect");
    EditTypeConnectMess = readOnlyEdit("EditTypeConnectMess");
    EditTest_ = readOnlyEdit("EditTest_");
    onKey(Button_Connect, [this] { core_.toggleConnection(); });
    onKey(BitBtnTerminal, [this] { BitBtnTerminalClick(); });
    Button7 = makeNamed<QPushButton>("Button7", QStringLiteral("Листинг"));
    link->addWidget(Button7);
    // listing() makes the listing window when it is first needed; the key then brings it to the
    // front.
    onKey(Button7, [this] { BringToFront(&listing()); });
    for (QWidget *w : std::initializer_list<QWidget *>{Button_Connect, BitBtnTerminal})
        link->addWidget(w);
    BitBtnCALL_1 = makeNamed<QPushButton>("BitBtnCALL_1", QStringLiteral("Вызов"));
    BitBtnCALL_1->setToolTip(QStringLiteral("Вызов модема"));
    link->addWidget(BitBtnCALL_1);
    // The link's type and its description ("UDP / IP port: 5020") in a row of their own, where they read whole.
    auto *linkType = new QHBoxLayout;
    linkType->addWidget(EditTypeConnect, 1);
    linkType->addWidget(EditTypeConnectMess, 2);
    // Does nothing until a connect form is attached. showStatus enables the key only for links
    // that are neither UDP nor TCP.
    onKey(BitBtnCALL_1, [this] {
        if (connectForm_)
            BringToFront(connectForm_);
    });
    auto *phases = new QHBoxLayout;
    phases->addWidget(new QLabel(QStringLiteral("Фазы, мс:")));
    // Labels IntrOut_T1..IntrOut_T4. showEngine writes each phase's tick count multiplied by the
    // protocol tick length.
    for (int i = 0; i < 4; ++i) {
        IntrOut_T[i] = makeNamed<QLabel>(QStringLiteral("IntrOut_T%1").arg(i + 1).toLatin1().constData(), QStringLiteral("0"));
        phases->addWidget(IntrOut_T[i]);
    }
    phases->addStretch();
    v->addLayout(link);
    v->addLayout(linkType);
    v->addLayout(phases);
    v->addWidget(EditTest_);
    MemoErr = makeNamed<QPlainTextEdit>("MemoErr");
    MemoErr->setReadOnly(true);
    KeyMemoErrClear = makeNamed<QPushButton>("KeyMemoErrClear", QStringLiteral("Очистить"));
    onKey(KeyMemoErrClear, [this] { KeyMemoErrClearClick(); });
    v->addWidget(MemoErr, 1);
    auto *under = new QHBoxLayout;
    under->addWidget(KeyMemoErrClear);
    under->addStretch();
    under->addWidget(new QLabel(QStringLiteral("Шаг, мс:")));
    IndTimeStep = makeNamed<QLabel>("IndTimeStep", QStringLiteral("0"));
    under->addWidget(IndTimeStep);
    v->addLayout(under);
    Plot = makeNamed<PlotWidget>("Plot");
    Plot->model().addChannel(QStringLiteral("Чтение"), Qt::green);
    Plot->model().addChannel(QStringLiteral("Ошибки"), Qt::red);
    Plot->setMinimumHeight(160);
    // The heading names the stations enabled among the first min(PLCNetCount, MaxPLC) entries as a
    // bit mask, bit p for entry p. For example, entries 0 and 2 enabled give 0b101, which is 5.
    Plot->setPrintHeading([] {
        unsigned stations = 0;
        for (int p = 0; p < std::min(PLCNetCount, MaxPLC); ++p)
            if (PLCNet[size_t(p)].Enabled)
                stations |= 1u << p;
        return PlotPrintHeading{.name = QStringLiteral("Обмен с PLC: циклы чтения за минуту"),
                                .station = StationNames(stations)};
    });
    v->addWidget(Plot, 1);
    return page;
}

QWidget *TPLC_Form::buildLogPage()
{
    auto *page = makeNamed<QWidget>("Log");
    auto *v = new QVBoxLayout(page);
    MemoMessage = makeNamed<QPlainTextEdit>("MemoMessage");
    MemoMessage->setReadOnly(true);
    v->addWidget(MemoMessage, 1);
    SpButtClear = makeNamed<QPushButton>("SpButtClear", QStringLiteral("Очистить"));
    SpButtClear->setToolTip(QStringLiteral("Очистить"));
    // Clears the bound pane. Its changed signal, connected in the constructor, repaints
    // MemoMessage.
    onKey(SpButtClear, [this] { messages_->clear(); });
    auto *tools = new QHBoxLayout;
    tools->addWidget(SpButtClear);
    SpButtSave = makeNamed<QPushButton>("SpButtSave", QStringLiteral("Сохранить"));
    SpButtSave->setToolTip(QStringLiteral("Сохранить журнал"));
    SpeedButton1 = makeNamed<QPushButton>("SpeedButton1", QStringLiteral("Log"));
    SpeedButton1->setToolTip(QStringLiteral("Log"));
    tools->addWidget(SpButtSave);
    tools->addWidget(SpeedButton1);
    tools->addStretch();
    v->addLayout(tools);
    // The resource displays on a row of their own: with the keys they are wider than the window's least width.
    tools = new QHBoxLayout;
    tools->addStretch();
    tools->addWidget(new QLabel(QStringLiteral("CPU:")));
    Fr_CPU = makeNamed<QLabel>("Fr_CPU", QStringLiteral("0"));
    tools->addWidget(Fr_CPU);
    tools->addWidget(new QLabel(QStringLiteral("Syn:")));
    Int_Syn = makeNamed<QLabel>("Int_Syn", QStringLiteral("0"));
    Min_Syn = makeNamed<QLabel>("Min_Syn", QStringLiteral("0"));
    tools->addWidget(Int_Syn);
    tools->addWidget(Min_Syn);
    tools->addWidget(new QLabel(QStringLiteral("Max")));
    Max_Syn = makeNamed<QLabel>("Max_Syn", QStringLiteral("0"));
    tools->addWidget(Max_Syn);
    SpBut_MaxClear = makeNamed<QPushButton>("SpBut_MaxClear", QStringLiteral("0"));
    SpBut_MaxClear->setToolTip(QStringLiteral("сбросить Max"));
    tools->addWidget(SpBut_MaxClear);
    v->addLayout(tools);
    onKey(SpButtSave, [this] { SpButtSaveClick(); });
    onKey(SpeedButton1, [this] { core_.addDiagnosticsLine(); });
    // Resets the core's maximum and shows 0 at once rather than at the next syn tick.
    onKey(SpBut_MaxClear, [this] {
        core_.resetMaxSyn();
        Max_Syn->setText(QStringLiteral("0"));
    });
    return page;
}

void TPLC_Form::showProtocol(const QString &label)
{
    FileProtocolLabel->setText(label);
    // Forgetting the shown view makes the next showEngine treat everything as stale and repaint
    // every control against the new script.
    shownEngine_.forget();
    const ProtocolScript &script = core_.engine().script();
    // Script row 0 is not listed. For example, RowCount 5 gives four list rows holding script rows
    // 1..4; RowCount 0 or 1 gives an empty list.
    List_Protocol->setRowCount(std::max(0, script.RowCount() - 1));
    for (int r = 1; r < script.RowCount(); ++r) {
        // Script labels and operands are held as CP1251 bytes and decoded for display.
        List_Protocol->setItem(r - 1, 0, new QTableWidgetItem(fromCp1251(script.row(r).Label)));
        List_Protocol->setItem(r - 1, 1, new QTableWidgetItem(fromCp1251(script.row(r).Operand)));
    }
}

void TPLC_Form::create(const QString &programFolder, bool startTimers)
{
    SetCurrent("PLC_Form", "FormCreate");
    // Stays an empty QSize when there is no primary screen, and is passed to the core that way.
    QSize screen;
    if (QScreen *s = QGuiApplication::primaryScreen())
        screen = s->size();
    // The core loads its settings first; everything below reads the options, the PLCM settings and
    // the view that this call leaves.
    core_.create(programFolder, screen);

    core_.useOwnLink();

    const OptionsSettings &o = core_.options();
    const PlcmSettings &m = core_.plcm();
    EditScreen->setText(core_.view().EditScreen);
    showFolder(Edit_Path, core_.view().ProgramFolder);
    showFolder(Edit_Path_Arc, PathARC);
    showFolder(Edit_Path_SystemINI, PathINI);
    showFolder(Edit_Path_Pro, PathProject);
    showFolder(Edit_Path_Obj, PathObjects);
    CheckBox_Wr_Enable->setChecked(o.manualControl);
    SpinEditInterval->setValue(o.accessMinutes);
    SpEdit_TimeOut->setValue(o.linkTimeOut);
    CheckBox_ConnectEnabled->setChecked(o.netEnabledShown);
    CheckBox_ReadEnabled->setChecked(o.readEnabled);
    CheckBox_WriteEnabled->setChecked(o.writeEnabled);
    Sp_PlotTime->setValue(o.plotInterval);
    Sp_PlotTimeSave->setValue(o.plotSaveInterval);
    Switch_Plot->setChecked(o.plotActive);
    CheckPlotSave->setChecked(o.plotSaveActive);
    Lab_RBuf->setText(o.ringBufLabel());
    Lab_DemoMode->setVisible(o.demo);
    ImageLoadDumps->setVisible(o.demo);
    // This overrides the options value set above; the access session's interval is the one kept.
    SpinEditInterval->setValue(core_.access().intervalMinutes());
    // archivePage_ is dereferenced here, so bindArchives must run before create. A switch that is
    // not found by name is skipped.
    if (!core_.view().archiveSwitchesEnabled)
        for (const char *n : {"CheckBox_DatSave", "CheckBox_EvSave"})
            if (auto *c = archivePage_->findChild<QCheckBox *>(QLatin1String(n)))
                c->setEnabled(false);
    CheckBoxNetEn->setChecked(m.connect);
    FileConfigLabel->setText(m.netConfig);
    IntDelay->setValue(m.kmult);
    // The window opens at its designed size, its least one; only its place is stored.
    ApplyStoredGeometry(this, QPoint(m.left, m.top), minimumSize());
    // The stored page is clamped into the existing tabs: with 8 tabs a stored 9 opens tab 7 and a
    // stored -1 opens tab 0.
    PageControl->setCurrentIndex(std::clamp(m.page, 0, PageControl->count() - 1));

    showProtocol(m.protocolFile);
    fillNetTree();
    fillStationBoxes();
    showAccess();
    showStatus();
    showSyn();
    // Timers start last, so no tick arrives before the controls and views above are filled.
    if (startTimers)
        core_.startTimers();
}

// Rebuilds the tree from the core's nodes, given in line order with the root first.
void TPLC_Form::fillNetTree()
{
    TreeViewNet->clear();
    const QList<NetTreeNode> &nodes = core_.net().tree;
    QList<QTreeWidgetItem *> items;
    for (const NetTreeNode &n : nodes) {
        QTreeWidgetItem *parent = nullptr;
        // The parent is the nearest earlier node of smaller depth, the same rule the configuration
        // loader uses. For depths 0, 1, 1, 2 the last node hangs under the third, and both depth-1
        // nodes hang under the root.
        for (int i = static_cast<int>(items.size()) - 1; i >= 0; --i)
            if (nodes[i].depth < n.depth) {
                parent = items[i];
                break;
            }
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeViewNet);
        item->setText(0, n.caption);
        // UserRole holds the station's PLCNet entry (-1 for the root) for the property view.
        // UserRole + 1 holds the shown icon index, so showStatus repaints only changed icons.
        item->setData(0, Qt::UserRole, n.station);
        item->setData(0, Qt::UserRole + 1, n.icon);
        item->setIcon(0, stationIcon(n.icon));
        items.append(item);
    }
    TreeViewNet->expandAll();
    PLC_Count->setText(QString::number(PLCCount));
}

void TPLC_Form::showWindow() { BringToFront(this); }

void TPLC_Form::showStationProperties()
{
    QTreeWidgetItem *item = TreeViewNet->currentItem();
    // No current item counts as -1, the same as the root, and clears the properties.
    const int station = item ? item->data(0, Qt::UserRole).toInt() : -1;
    auto set = [this](int row, const QString &text) { ValueListNet->item(row, 1)->setText(text); };
    // Any node without a station entry in 0..MaxPLC-1 clears the station number and all 15 values,
    // leaving the keys.
    if (station < 0 || station >= MaxPLC) {
        EditPLC_N->clear();
        for (int r = 1; r <= 15; ++r)
            set(r, QString());
        return;
    }
    EditPLC_N->setText(QString::number(station));
    const TRecordNet &s = PLCNet[static_cast<size_t>(station)];
    // The values are in kNetKeys order, so values[i] goes to row i + 1.
    const QString values[15] = {s.Enabled ? QStringLiteral("ON") : QStringLiteral("Off"),
                                s.LinkOK ? QStringLiteral("OK") : QStringLiteral("No"),
                                s.Name,
                                s.Caption,
                                s.TypeNet,
                                QString::number(s.NetAddr),
                                QString::number(s.Node),
                                QString::number(s.StartAddr),
                                s.TypeDump,
                                QString::number(s.Dump),
                                QString::number(s.Count),
                                s.ReadDump,
                                s.SetWordDump,
                                s.Status,
                                s.Project};
    for (int r = 1; r <= 15; ++r)
        set(r, values[r - 1]);
}

// ---- "Протокол": the operator's switches and keys give the engine its commands ----------------------------------

void TPLC_Form::CheckBoxStepClick(bool on) { engine_->setStepMode(on); showEngine(); }
void TPLC_Form::CheckBoxCikleClick(bool on) { engine_->setCycleMode(on); showEngine(); }

void TPLC_Form::CheckBoxTurboClick(bool on)
{
    // Of these handlers, only the Turbo switch records itself through SetLastAction; the
    // connection made in buildProtocolPage calls it directly.
    SetLastAction(CheckBoxTurbo);
    engine_->setTurbo(on);
    showEngine();
}

void TPLC_Form::CheckBoxASCIIClick(bool on) { engine_->setAsciiMode(on); showEngine(); }
void TPLC_Form::CheckMemoErrClick(bool on) { engine_->setRecordErrors(on); showEngine(); }
void TPLC_Form::IntDelayChange(int kmult) { engine_->setKMult(kmult); showEngine(); }
void TPLC_Form::SpEdit_TimeOutChange(int ms) { engine_->setLinkTimeOut(ms); showEngine(); }
// Each key gives the engine one command and then shows the resulting view, whatever the engine
// made of it.
void TPLC_Form::BitBtnStepClick() { engine_->start(); showEngine(); }
void TPLC_Form::BitBtnResetClick() { engine_->reset(); showEngine(); }
void TPLC_Form::KeyMemoErrClearClick() { engine_->clearErrors(); showEngine(); }

// The list shows the script from its row 1 on: its first row is the engine's row 1.
void TPLC_Form::List_ProtocolDblClick(int row) { engine_->selectRow(row + 1); showEngine(); }

// Takes a snapshot of the engine's view and returns at once when it matches the one remembered
// from the last paint. The snapshot is remembered after painting, so the next status tick repaints
// only when something moved.
void TPLC_Form::showEngine()
{
    const ProtocolView e = core_.engine().view();
    if (!shownEngine_.stale(e))
        return;
    auto changed = [&](auto part) { return shownEngine_.changed(e, part); };
    using V = ProtocolView;
    setChangedChecked(CheckBoxStep, e.CheckBoxStep);
    setChangedEnabled(CheckBoxStep, e.CheckBoxStepEnabled);
    setChangedChecked(CheckBoxCikle, e.CheckBoxCikle);
    setChangedEnabled(CheckBoxCikle, e.CheckBoxCikleEnabled);
    setChangedChecked(CheckBoxTurbo, e.CheckBoxTurbo);
    setChangedEnabled(CheckBoxTurbo, true);
    setChangedChecked(CheckBoxASCII, e.CheckBoxASCII);
    setChangedEnabled(CheckBoxASCII, true);
    setChangedChecked(CheckMemoErr, e.CheckMemoErr);
    setChangedValue(IntDelay, e.IntDelay);
    setChangedValue(SpEdit_TimeOut, e.SpEdit_TimeOut);
    // In turbo the step details are not shown, so their texts keep their last values until turbo
    // ends and the view becomes stale again.
    const bool turbo = e.CheckBoxTurbo;
    setChangedShown(PanelProtocol, !turbo);
    setChangedShown(List_Protocol, !turbo);
    setChangedShown(PanelSpeed, turbo);
    if (!turbo) {
        setChangedText(EditLabel, fromCp1251(e.EditLabel));
        setChangedText(EditStLine, fromCp1251(e.EditStLine));
        setChangedText(EditTX, fromCp1251(e.EditTX));
        setChangedText(EditRX, fromCp1251(e.EditRX));
        setChangedText(EditMaskRX, fromCp1251(e.EditMaskRX));
        setChangedText(EditErr, fromCp1251(e.EditErr));
        setChangedText(EditTest_, fromCp1251(e.EditTest_));
        // The selection moves only when the engine's row changes and has a list row. Engine row 1
        // selects list row 0, and row 0, the unlisted first script row, selects nothing.
        if (shownRow_ != e.Row && e.Row >= 1 && e.Row <= List_Protocol->rowCount()) {
            shownRow_ = e.Row;
            List_Protocol->selectRow(e.Row - 1);
        }
    }
    for (int i = 0; i < 4; ++i)
        setChangedText(IntrOut_T[i], QString::number(e.PhaseTime[static_cast<size_t>(i)] * PlcManager::kProtocolTickMs));
    setChangedText(IntOutNormRead, QString::number(e.IntOutNormRead));
    setChangedText(IntOutErrRead, QString::number(e.IntOutErrRead));
    setChangedText(IntOutSpeed, QString::number(e.IntOutSpeedRX));
    // The error memo is rebuilt only when its lines changed, because setPlainText replaces the
    // whole document.
    if (changed(&V::MemoErr))
        MemoErr->setPlainText(e.MemoErr.join(QLatin1Char('\n')));
    shownEngine_.remember(e);
}

void TPLC_Form::showAccess()
{
    const AccessView &a = core_.access().view();
    SpButtonMan->setText(a.buttonCaption);
    Edit_Oper->setText(a.operatorName);
    Edit_Clrns->setText(a.clearance);
    // A zero maximum would turn QProgressBar into a busy indicator, so the maximum is at least 1.
    // The position is clamped into it: max 0 and pos 5 show a full bar at 1 of 1.
    ProgressManual->setMaximum(std::max(1, a.progressMax));
    ProgressManual->setValue(std::clamp(a.progressPos, 0, ProgressManual->maximum()));
    Manual_Time->setSeconds(a.secondsLeft);
    ButtonManOFF->setVisible(a.offVisible);
}

void TPLC_Form::showMessages()
{
    // The whole text is replaced on each change, then the view scrolls to the end so the newest
    // line is visible.
    MemoMessage->setPlainText(core_.MemoMessage().text());
    MemoMessage->verticalScrollBar()->setValue(MemoMessage->verticalScrollBar()->maximum());
}

void TPLC_Form::showStatus()
{
    // There may be no link; linkUp is false then, and the link's type fields and the call key are
    // left as they were.
    LinkControl *link = core_.link();
    const bool linkUp = link && link->linkUp();
    Led_TCP->setActive(core_.server().isActive());
    Led_Tm_OnConn->setActive(core_.reconnectOn());
    archivePage_->refreshLamps();
    Led_Dat_ARC->setActive(core_.datArchive().timerOn());
    Led_Ev_ARC->setActive(core_.evArchive().timerOn());
    // Without operator access, the connect key, the whole "Протокол" page and the log's clear and
    // save keys are disabled and the no-access text is shown.
    const bool access = OperatorAccess;
    Parol_Text->setVisible(!access);
    for (QWidget *w : std::initializer_list<QWidget *>{Button_Connect, PageControl->widget(PageProtocol), SpButtClear,
                                                       SpButtSave})
        setChangedEnabled(w, access);
    // The write button is armed by an edit and needs access besides.
    if (!access && SpButRec->isEnabled())
        SpButRec->setEnabled(false);
    LedConnect->setActive(linkUp);
    if (link) {
        EditTypeConnect->setText(link->typeText());
        EditTypeConnectMess->setText(link->typeDescription());
        const int type = link->typeIndex();
        const bool modem = type != int(LinkType::Udp) && type != int(LinkType::Tcp);
        setChangedEnabled(BitBtnCALL_1, modem);
    }
    // The dump grid is repainted only while its page is the current and visible one.
    if (PageControl->currentIndex() == PageDump && PageControl->currentWidget()->isVisible())
        showDumpGrid();
    showSynPage();
    // Computed even when the tree is hidden, because the error lamp below depends on it too.
    const StationIcons icons = ComputeStationIcons(PLCCount, linkUp);
    if (TreeViewNet->isVisible() && TreeViewNet->topLevelItemCount() > 0) {
        // Station nodes are every node after the root, in line order.
        QList<QTreeWidgetItem *> nodes;
        // The iterator walks the tree in pre-order, which is line order here, because fillNetTree
        // adds every node after its parent. Node n is station line n and takes icons[n - 1]; a
        // negative icon leaves the node as it is.
        for (QTreeWidgetItemIterator it(TreeViewNet); *it; ++it)
            nodes.append(*it);
        for (int n = 1; n < nodes.size() && n <= icons.icons.size(); ++n)
            if (const int icon = icons.icons[n - 1]; icon >= 0 && nodes[n]->data(0, Qt::UserRole + 1).toInt() != icon) {
                nodes[n]->setData(0, Qt::UserRole + 1, icon);
                nodes[n]->setIcon(0, stationIcon(icon));
            }
    }
    LedErrConnect->setActive(icons.errorLamp);
    // Refreshes only the live fields of the station in EditPLC_N: enabled, link state, status and
    // no-answer time. An empty field, meaning no station is selected, skips this.
    const int n = EditPLC_N->text().toInt();
    if (!EditPLC_N->text().isEmpty() && n >= 0 && n < MaxPLC) {
        const TRecordNet &s = PLCNet[static_cast<size_t>(n)];
        ValueListNet->item(1, 1)->setText(s.Enabled ? QStringLiteral("ON") : QStringLiteral("Off"));
        ValueListNet->item(2, 1)->setText(s.LinkOK ? QStringLiteral("OK") : QStringLiteral("No"));
        ValueListNet->item(14, 1)->setText(s.Status);
        EditTimOut->setText(QString::number(s.NoAnswerTime));
    }
    showEngine();
}

void TPLC_Form::SaveFormPos(const QString &iniFile) const
{
    // Only an existing settings file is written; a missing one is not created and nothing is
    // saved.
    if (!QFileInfo::exists(iniFile))
        return;
    IniFile ini(iniFile);
    const QString sec = QStringLiteral("TPLC_Form");
    ini.writeInteger(sec, QStringLiteral("Left"), x());
    ini.writeInteger(sec, QStringLiteral("Top"), y());
    ini.writeInteger(sec, QStringLiteral("Height"), height());
    ini.writeInteger(sec, QStringLiteral("Width"), width());
    ini.writeBool(sec, QStringLiteral("Visible"), isVisible());
    ini.save();
}

void TPLC_Form::closeWindow()
{
    // Hide-on-close is switched off first, so this close ends the window instead of hiding it.
    SetHideOnClose(false);
    close();
}

void TPLC_Form::SpButtonManClick() { login(); }

void TPLC_Form::login()
{
    // A login dialog handed in earlier is reused; otherwise a dialog parented to this window lives
    // only for this call.
    if (login_) {
        loginOperator(*login_, *access_);
        return;
    }
    TPassWorgDlg dialog(this);
    loginOperator(dialog, *access_);
}

void TPLC_Form::BitBtnCloseClick()
{
    if (core_.view().HideOnClose)
        hide();
    else
        close();
}

void TPLC_Form::closeEvent(QCloseEvent *event)
{
    // Every link is disconnected before the base class handles the close.
    if (LinkControl *link = core_.link())
        link->disconnectAll();
    QWidget::closeEvent(event);
}

TConnectForm *TPLC_Form::connectForm() const { return connectForm_.data(); }

void TPLC_Form::attachConnectForm(TConnectForm *form)
{
    connectForm_ = form;
    core_.attachChannelWindow(form);
}

TFormList &TPLC_Form::listing()
{
    // The factory makes a listing window that follows this window's trace; listing_ decides when
    // it is called.
    return listing_.get([this] {
        auto w = std::make_unique<TFormList>();
        w->attachTrace(trace_.get());
        return w;
    });
}

void TPLC_Form::attachListing(TFormList *w)
{
    // An existing window is handed over and attached to the same trace; a null window attaches
    // nothing.
    listing_.hand(w);
    if (w)
        w->attachTrace(trace_.get());
}

void TPLC_Form::attachInterruptedWriteSweep(InterruptedWriteSweep *sweep)
{
    // The sweep reports from its own thread; the manager takes the report on the GUI thread.
    if (sweep)
        connect(sweep, &InterruptedWriteSweep::removed, &core_,
                guarded(sweep, &core_, &PlcManager::interruptedWritesRemoved));
}

} // namespace scada
