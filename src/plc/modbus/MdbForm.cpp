/*
 * The window of the Modbus/TCP server, built over an MdbService that does the serving and keeps
 * the settings, while the window shows them and passes on the operator's changes. build lays out
 * two pages. The server page has the settings, start and stop, request counters with reset
 * buttons, the fields of the last read and write, and the message and error panes; the map page
 * has a tree over the service's map model. The service's signals feed the panes and the connection
 * count. TimerSyn calls tickStatus, which lets the service carry out pending work and then
 * repaints through applyView, touching only the widgets whose part of the service's view changed
 * since the last paint.
 */
#include "plc/modbus/MdbForm.h"
#include "platform/widgets/ColumnFit.h"
#include "platform/Diagnostics.h"
#include "platform/ExceptionLine.h"
#include "platform/widgets/Named.h"

#include "platform/Prompts.h"
#include "plc/modbus/MdbService.h"
#include "tags/StationTable.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkInterface>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace scada {

namespace {

// MemoLog keeps this many lines and drops the oldest.
constexpr int kMemoLogLines = 1000;
// The same limit the service uses for its error log.
constexpr int kErrorPaneLimit = MdbService::kErrorLogLimit;


QLineEdit *field(const char *name)
{
    // A read-only display field.
    auto *e = named(new QLineEdit, name);
    e->setReadOnly(true);
    return e;
}

// Clears the timer's busy flag however the handler ends.
struct BusyGuard {
    bool &flag;
    // The flag is set on construction and cleared in the destructor, so an exception leaving
    // tickStatus still clears it.
    explicit BusyGuard(bool &f) : flag(f) { flag = true; }
    ~BusyGuard() { flag = false; }
};

// Names and captions of the seven fields, in the order showRequests fills them: transaction,
// protocol id, length, unit, function, address, quantity.
const char *const kRdNames[7] = {"TransID", "ProtID", "LengthID", "iUnitID", "FunctionCodeID", "AddressID", "QuantityID"};
const char *const kWrNames[7] = {"WrTransID",        "WrProtID",    "WrLengthID",  "WrUnitID",
                                 "WrFunctionCodeID", "WrAddressID", "WrQuantityID"};

} // namespace

TMdbForm::TMdbForm(MdbService *service, QWidget *parent) : QWidget(parent, Qt::Window), service_(service)
{
    // With no service given, the window creates one parented to itself, so the service is deleted
    // with the window.
    if (!service_) {
        service_ = new MdbService(this);
        ownsService_ = true;
    }
    setObjectName(QStringLiteral("MdbForm"));
    setWindowTitle(QStringLiteral("Modbus/TCP Server"));
    // build runs first because the connections and the timer below use widgets it creates.
    build();

    connect(service_, &MdbService::logLine, this,
            guarded(service_, [this](const QString &t) { MemoLog_->appendPlainText(t); }));
    connect(service_, &MdbService::errorLine, this, guarded(service_, this, &TMdbForm::appendErrorLine));
    connect(service_, &MdbService::connCountChanged, this,
            guarded(service_, [this](int n) { Lab_Conn_->setText(QString::number(n)); }));
    connect(service_, &MdbService::serverStateChanged, this, guarded(service_, [this](bool) { applyView(); }));

    // The local addresses, information only; 127.0.0.1 first.
    lbIP_->addItem(QStringLiteral("127.0.0.1"));
    for (const QHostAddress &a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            lbIP_->addItem(a.toString());

    TimerSyn_ = named(new QTimer(this), "TimerSyn");
    TimerSyn_->setInterval(kTimerSynMs);
    connect(TimerSyn_, &QTimer::timeout, this, guarded(TimerSyn_, this, &TMdbForm::tickStatus));
    TimerSyn_->start();
    // The first paint makes buttons and the TCP label match the service before the first tick.
    applyView();
}

TMdbForm::~TMdbForm()
{
    // Connection threads post to the service: stop them before the window's children go.
    service_->shutDown();
}

void TMdbForm::build()
{
    auto *tabs = new QTabWidget(this);
    auto *root = new QVBoxLayout(this);
    root->addWidget(tabs);

    // Page: server.
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    auto *settings = new QGroupBox(QStringLiteral("Сервер"));
    auto *form = new QFormLayout(settings);
    ServerPort_ = named(new QLineEdit, "ServerPort");
    IP_Server_ = named(new QLineEdit, "IP_Server");
    IP_Server_->setReadOnly(true);
    Lab_PNUSDB_ = named(new QLabel, "Lab_PNUSDB");
    Lab_Conn_ = named(new QLabel(QStringLiteral("0")), "Lab_Conn");
    Led_TCP_ = named(new QLabel, "Led_TCP");
    form->addRow(QStringLiteral("Port"), ServerPort_);
    form->addRow(QStringLiteral("IP"), IP_Server_);
    form->addRow(QStringLiteral("Карта"), Lab_PNUSDB_);
    form->addRow(QStringLiteral("Соединения"), Lab_Conn_);
    form->addRow(QStringLiteral("TCP"), Led_TCP_);
    ConnectCheck_ = named(new QCheckBox(QStringLiteral("Разрешение связи")), "ConnectCheck");
    AutoStartCheck_ = named(new QCheckBox(QStringLiteral("Автозапуск сервера")), "AutoStartCheck");
    CheckIndicators_ = named(new QCheckBox(QStringLiteral("Разрешение индикации")), "CheckIndicators");
    CheckWrieReg_ = named(new QCheckBox(QStringLiteral("Разрешение записи")), "CheckWrieReg");
    // Each checkbox takes a row of its own.
    for (QCheckBox *c : {ConnectCheck_, AutoStartCheck_, CheckIndicators_, CheckWrieReg_})
        form->addRow(c);
    lbIP_ = named(new QListWidget, "lbIP");
    lbIP_->setMaximumHeight(60);
    form->addRow(lbIP_);
    grid->addWidget(settings, 0, 0);

    auto *buttons = new QHBoxLayout;
    btnStartServer_ = named(new QPushButton(QStringLiteral("&СТАРТ")), "btnStartServer");
    btnStopServer_ = named(new QPushButton(QStringLiteral("С&ТОП")), "btnStopServer");
    auto *tub = named(new QPushButton(QStringLiteral("Tub")), "But_Tub");
    auto *close = named(new QPushButton(QStringLiteral("Закрыть")), "BitBtnClose");
    for (QPushButton *b : {btnStartServer_, btnStopServer_, tub, close})
        buttons->addWidget(b);
    grid->addLayout(buttons, 1, 0, 1, 2);

    auto *counters = new QGroupBox(QStringLiteral("Запросы"));
    auto *cg = new QGridLayout(counters);
    StNormRead_ = field("StNormRead");
    StNormWrite_ = field("StNormWrite");
    StComandBag_ = field("StComandBag");
    auto *resetRead = named(new QPushButton(QStringLiteral("0")), "KeyResetCTNormRead");
    auto *resetWrite = named(new QPushButton(QStringLiteral("0")), "KeyResetCTNormWrite");
    auto *resetErr = named(new QPushButton(QStringLiteral("0")), "BitBtn1");
    cg->addWidget(new QLabel(QStringLiteral("Чтение")), 0, 0);
    cg->addWidget(StNormRead_, 0, 1);
    cg->addWidget(resetRead, 0, 2);
    cg->addWidget(new QLabel(QStringLiteral("Запись")), 1, 0);
    cg->addWidget(StNormWrite_, 1, 1);
    cg->addWidget(resetWrite, 1, 2);
    cg->addWidget(new QLabel(QStringLiteral("Ошибки")), 2, 0);
    cg->addWidget(StComandBag_, 2, 1);
    cg->addWidget(resetErr, 2, 2);
    // Each row holds a label with the read field's name, the read field and the matching write
    // field.
    for (int i = 0; i < 7; ++i) {
        rd_[i] = field(kRdNames[i]);
        wr_[i] = field(kWrNames[i]);
        cg->addWidget(new QLabel(QString::fromLatin1(kRdNames[i])), 3 + i, 0);
        cg->addWidget(rd_[i], 3 + i, 1);
        cg->addWidget(wr_[i], 3 + i, 2);
    }
    RdEditData_ = field("RdEditData");
    WrEditData_ = field("WrEditData");
    // ">" is the empty state, and stopServer puts it back.
    RdEditData_->setText(QStringLiteral(">"));
    WrEditData_->setText(QStringLiteral(">"));
    cg->addWidget(RdEditData_, 10, 0, 1, 3);
    cg->addWidget(WrEditData_, 11, 0, 1, 3);
    grid->addWidget(counters, 0, 1);

    MemoLog_ = named(new QPlainTextEdit, "MemoLog");
    MemoLog_->setReadOnly(true);
    // With a block limit, the oldest lines go first.
    MemoLog_->setMaximumBlockCount(kMemoLogLines);
    mmoErrorLog_ = named(new QPlainTextEdit, "mmoErrorLog");
    // The error pane has no block limit; appendErrorLine stops appending instead.
    mmoErrorLog_->setReadOnly(true);
    grid->addWidget(MemoLog_, 2, 0);
    grid->addWidget(mmoErrorLog_, 2, 1);
    tabs->addTab(page, QStringLiteral("Сервер"));

    // Page: the map with live values.
    auto *mapPage = new QWidget;
    auto *mv = new QVBoxLayout(mapPage);
    auto *mapBar = new QHBoxLayout;
    auto *open = named(new QPushButton(QStringLiteral("Открыть...")), "SpBut_OpenList");
    CheckList_ = named(new QCheckBox(QStringLiteral("Разрешить индикацию")), "CheckList");
    mapBar->addWidget(open);
    mapBar->addWidget(CheckList_);
    mapBar->addStretch();
    mv->addLayout(mapBar);
    ListViewChenal_ = named(new QTreeView, "ListViewChenal");
    ListViewChenal_->setRootIsDecorated(false);
    ListViewChenal_->setUniformRowHeights(true);
    // The tree shows the service's own model, so the list and its live values are kept by the
    // service.
    ListViewChenal_->setModel(&service_->mapModel());
    FitColumnsToContents(ListViewChenal_);
    mv->addWidget(ListViewChenal_);
    tabs->addTab(mapPage, QStringLiteral("Карта"));

    connect(btnStartServer_, &QPushButton::clicked, this,
            guarded(btnStartServer_, this, &TMdbForm::btnStartServerClick));
    connect(btnStopServer_, &QPushButton::clicked, this, guarded(btnStopServer_, this, &TMdbForm::btnStopServerClick));
    connect(open, &QPushButton::clicked, this, guarded(open, this, &TMdbForm::SpBut_OpenListClick));
    connect(resetRead, &QPushButton::clicked, this, guarded(resetRead, this, &TMdbForm::KeyResetCTNormReadClick));
    connect(resetWrite, &QPushButton::clicked, this, guarded(resetWrite, this, &TMdbForm::KeyResetCTNormWriteClick));
    connect(resetErr, &QPushButton::clicked, this, guarded(resetErr, this, &TMdbForm::BitBtn1Click));
    connect(tub, &QPushButton::clicked, this, guarded(tub, this, &TMdbForm::But_TubClick));
    connect(close, &QPushButton::clicked, this, guarded(close, this, &TMdbForm::BitBtnCloseClick));
    // Each box passes its state straight to the service.
    connect(CheckWrieReg_, &QCheckBox::toggled, this,
            guarded(CheckWrieReg_, [this](bool on) { service_->setWritesEnabled(on); }));
    connect(CheckIndicators_, &QCheckBox::toggled, this,
            guarded(CheckIndicators_, [this](bool on) { service_->setIndicators(on); }));
    connect(AutoStartCheck_, &QCheckBox::toggled, this,
            guarded(AutoStartCheck_, [this](bool on) { service_->setAutoStart(on); }));
    // Of the checkboxes, only this one also repaints at once.
    connect(ConnectCheck_, &QCheckBox::toggled, this, guarded(ConnectCheck_, [this](bool on) {
                service_->setConnectEnable(on);
                applyView();
            }));
    // Every edit of the port text is passed on, keystroke by keystroke.
    connect(ServerPort_, &QLineEdit::textChanged, this,
            guarded(ServerPort_, [this](const QString &t) { service_->setPort(t); }));
}

void TMdbForm::applySettings(const MdbSettings &s)
{
    // The service takes the settings first. A box whose state then changes emits toggled and hands
    // the same value back to the service, and setting the port text emits textChanged.
    service_->applySettings(s);
    ConnectCheck_->setChecked(s.ConnectEnable);
    AutoStartCheck_->setChecked(s.StartServer);
    CheckIndicators_->setChecked(s.CheckIndicators);
    CheckWrieReg_->setChecked(s.CheckWrieReg);
    ServerPort_->setText(s.Port);
    IP_Server_->setText(s.Ip);
    Lab_PNUSDB_->setText(s.PnuSdb);
    applyView();
}

void TMdbForm::LoadMdbMap(const QString &programFolder)
{
    // The view is repainted before the map is loaded.
    applyView();
    service_->LoadMdbMap(programFolder);
}

void TMdbForm::AutoStartServer() { service_->AutoStartServer(); }

void TMdbForm::applyView()
{
    const MdbServiceView v = service_->view();
    // Nothing in the view changed since the last paint.
    if (!shown_.stale(v))
        return;
    // Compares one member of the new view with the one last shown.
    auto changed = [&](auto part) { return shown_.changed(v, part); };
    using V = MdbServiceView;
    if (changed(&V::startEnabled))
        btnStartServer_->setEnabled(v.startEnabled);
    if (changed(&V::active)) {
        btnStopServer_->setEnabled(v.active);
        Led_TCP_->setText(v.active ? QStringLiteral("ON") : QStringLiteral("off"));
        Led_TCP_->setProperty("active", v.active);
    }
    // The read counter stands still while the indicators are off.
    if (v.indicators && (changed(&V::readCount) || changed(&V::indicators)))
        StNormRead_->setText(QString::number(v.readCount));
    if (changed(&V::writeCount))
        StNormWrite_->setText(QString::number(v.writeCount));
    if (changed(&V::errorCount))
        StComandBag_->setText(QString::number(v.errorCount));
    // Remembered after painting, so the next call compares against what is now on screen.
    shown_.remember(v);
}

void TMdbForm::appendErrorLine(const QString &text)
{
    // An empty document still has one block, so it counts as zero lines here.
    const int lines = mmoErrorLog_->document()->isEmpty() ? 0 : mmoErrorLog_->blockCount();
    // Lines are appended while the count is at most the limit, so the pane stops at limit + 1
    // lines; later lines are dropped and the oldest are kept.
    if (lines <= kErrorPaneLimit)
        mmoErrorLog_->appendPlainText(text);
}

void TMdbForm::tickStatus()
{
    // If the timer fires while a tick is still running, for instance through a nested event loop,
    // the new tick returns at once.
    if (tickBusy_)
        return;
    BusyGuard busy(tickBusy_);
    SetCurrent("MdbForm", "TimerSynTimer");
    // When the service carried out pending work, this tick only repaints and skips the request
    // fields and live values.
    const bool carriedOut = service_->tickPending();
    applyView();
    if (carriedOut)
        return;
    if (service_->view().indicators)
        showRequests();
    // Live values are refreshed only while the box is checked, the list has rows and the tree is
    // visible.
    if (CheckList_->isChecked() && !service_->mapList().isEmpty() && ListViewChenal_->isVisible())
        service_->refreshLiveValues();
}

void TMdbForm::showRequests()
{
    auto fill = [](QLineEdit *const *f, const MdbLastRequest &l) {
        // An invalid request leaves the fields' previous text.
        if (!l.Valid)
            return;
        const MdbRequest &r = l.Request;
        const unsigned v[7] = {r.TransactionId, r.ProtocolId, r.Length, r.UnitId, r.function(), r.address(),
                               r.quantity()};
        for (int i = 0; i < 7; ++i)
            f[i]->setText(QString::number(v[i]));
    };
    const MdbLastRequest rd = service_->lastRead();
    const MdbLastRequest wr = service_->lastWrite();
    fill(rd_, rd);
    fill(wr_, wr);
    // Bit reads record no values, so RdEditData keeps the values of the last register read.
    if (rd.Valid && !rd.Values.empty())
        RdEditData_->setText(MdbService::rdEditDataText(rd.Values));
    if (wr.Valid)
        WrEditData_->setText(MdbService::wrEditDataText(wr.Request));
}

void TMdbForm::btnStartServerClick()
{
    SetLastAction(btnStartServer_);
    service_->startServer();
    applyView();
}

void TMdbForm::btnStopServerClick()
{
    SetLastAction(btnStopServer_);
    stopServer();
}

void TMdbForm::stopServer()
{
    // With nothing to stop, the fields are left as they are.
    if (!service_->isActive())
        return;
    service_->stopServer();
    // The connection count and both data fields go back to their empty state.
    Lab_Conn_->setText(QStringLiteral("0"));
    RdEditData_->setText(QStringLiteral(">"));
    WrEditData_->setText(QStringLiteral(">"));
    applyView();
}

void TMdbForm::SpBut_OpenListClick()
{
    const QString file = scada::Prompts::instance().openFileName(
        QStringLiteral(" Открыть список каналов "), PathExe,
        QStringLiteral("Файл спмска каналов (*.sdb);;Все файлы (*.*)"));
    // A cancelled dialog gives an empty name.
    if (file.isEmpty())
        return;
    service_->openList(file);
    // Only the file name is shown, not its folder.
    Lab_PNUSDB_->setText(QFileInfo(file).fileName());
}

void TMdbForm::KeyResetCTNormReadClick() { service_->resetReadCount(); }

void TMdbForm::KeyResetCTNormWriteClick() { service_->resetWriteCount(); }

void TMdbForm::BitBtn1Click() { service_->resetErrorCount(); }

void TMdbForm::But_TubClick() { service_->tub(); }

void TMdbForm::BitBtnCloseClick()
{
    // Hidden first, then closed.
    hide();
    close();
}

} // namespace scada
