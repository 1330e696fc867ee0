/*
 * Builds the link channel window and its serial settings dialog, and ties the window to one
 * ConnectCore at a time. Operator input flows one way: each control's signal, wrapped by guarded
 * and, for keys, by onKey (which records the last action first), reaches a handler that gives the
 * core one command. State flows the other way: stateChanged, a show, or a handler that ends with
 * refresh calls applyView, which writes only the parts of core_->view() that differ from the view
 * remembered in shown_. While applyView writes, refreshing_ is raised so that signals the controls
 * emit on those writes are not sent back to the core as operator input.
 */
#include "plc/link/TConnectForm.h"
#include "platform/Diagnostics.h"
#include "platform/ExceptionLine.h"
#include "platform/widgets/ApplyChanged.h"
#include "platform/widgets/Named.h"

#include "platform/Prompts.h"
#include "platform/WindowGeometry.h"
#include "platform/widgets/Leds.h"
#include "plc/link/ConnectCore.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSerialPortInfo>
#include <QSpinBox>
#include <QVBoxLayout>

namespace scada {

// Null until the window is created, so any code that reaches the window through this name has to
// allow for null.
TConnectForm *ConnectForm = nullptr;

namespace {


// Makes one of the window's 20 by 20 lamps, passed through named with its name, with the hint as
// tooltip and the given lit colour: green unless the caller passes another, as the modem error
// lamp does with red.
LedRound *linkLamp(QWidget *parent, const char *name, const QString &hint, const QColor &color = QColor(0, 255, 0))
{
    auto *l = named(new LedRound(parent), name);
    l->setToolTip(hint);
    l->setActiveColor(color);
    l->setFixedSize(20, 20);
    return l;
}

// A spin box limited to 0..max (255 for the address octets and Host_D, 65535 for the port), so no
// value outside that range can be entered.
QSpinBox *octet(QWidget *parent, const char *name, int max)
{
    auto *s = named(new QSpinBox(parent), name);
    s->setRange(0, max);
    return s;
}

// A control and the field of the view it shows.
template <typename W, typename T>
struct Field {
    W *control;
    // A pointer to member, so one table of pairs drives both the change test (shown.changed) and
    // the read of the new value (now.*member).
    T ConnectView::*member;
};

// Writes each field of the view that changed since it was last shown (all of them the first time), where its
// control shows something else.
template <typename W, typename T, size_t N, typename Set>
void applyFields(const Field<W, T> (&fields)[N], const ConnectView &now, const ShownView<ConnectView> &shown, Set set)
{
    // Only controls whose field changed are handed to set. set receives the control and the new
    // value and decides how to write it: a spin value, a text, a check state or a lamp.
    for (const Field<W, T> &f : fields)
        if (shown.changed(now, f.member))
            set(f.control, now.*f.member);
}

// The dial list's items are refilled only when they differ; its text is the view's.
void setDialList(QComboBox *box, const QStringList &items, const QString &text)
{
    // Compares the items one by one and in order, so the same numbers in another order also count
    // as a difference and refill the list.
    QStringList shown;
    for (int i = 0; i < box->count(); ++i)
        shown << box->itemText(i);
    if (shown != items) {
        box->clear();
        box->addItems(items);
    }
    // The edit text is set after any refill, because addItems into an empty box makes its first
    // item current and shows that item's text.
    setChanged(box, text, &QComboBox::currentText, &QComboBox::setEditText);
}

// Selects the matching item when text is in the list; otherwise writes it as edit text, which only
// an editable box shows. For example, a stored rate of 250000 appears as the edit text of the baud
// box, while an unlisted value for the non-editable data bits box leaves its current item
// unchanged.
void setCombo(QComboBox *c, const QString &text)
{
    const int i = c->findText(text);
    if (i >= 0)
        c->setCurrentIndex(i);
    else
        c->setEditText(text);
}

} // namespace

// ---- Serial settings dialog ---------------------------------------------------------------------------------

SerialSettingsDialog::SerialSettingsDialog(const SerialSettings &s, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SerialSettingsDialog"));
    setWindowTitle(QStringLiteral("Параметры порта"));
    auto *form = new QFormLayout(this);
    // The ports found at this moment, listed by system location. The box stays editable, so a port
    // that is absent now can still be typed.
    port_ = named(new QComboBox(this), "ComboPort");
    port_->setEditable(true);
    for (const QSerialPortInfo &i : QSerialPortInfo::availablePorts())
        port_->addItem(i.systemLocation());
    setCombo(port_, s.port);
    baud_ = named(new QComboBox(this), "ComboBaud");
    baud_->setEditable(true);
    // The common rates are offered as items; setCombo puts any other stored rate into the edit
    // text.
    for (int b : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200})
        baud_->addItem(QString::number(b));
    setCombo(baud_, QString::number(s.baudRate));
    data_ = named(new QComboBox(this), "ComboDataBits");
    data_->addItems({"5", "6", "7", "8"});
    setCombo(data_, QString::number(s.dataBits));
    parity_ = named(new QComboBox(this), "ComboParity");
    // Each item carries its enum value as data, so settings() reads the value back from
    // currentData whatever ParityText shows.
    for (auto p : {QSerialPort::NoParity, QSerialPort::EvenParity, QSerialPort::OddParity, QSerialPort::SpaceParity,
                   QSerialPort::MarkParity})
        parity_->addItem(ParityText(p), int(p));
    // When the stored value is not among the listed ones, findData gives -1 and the box has no
    // current item; settings() then reads 0 from its empty data. The same applies to the stop bits
    // and flow boxes below.
    parity_->setCurrentIndex(parity_->findData(int(s.parity)));
    stop_ = named(new QComboBox(this), "ComboStopBits");
    for (auto b : {StopBitsSetting::One, StopBitsSetting::OneAndHalf, StopBitsSetting::Two})
        stop_->addItem(StopBitsText(b), int(b));
    stop_->setCurrentIndex(stop_->findData(int(s.stopBits)));
    flow_ = named(new QComboBox(this), "ComboFlow");
    for (auto f : {QSerialPort::NoFlowControl, QSerialPort::HardwareControl, QSerialPort::SoftwareControl})
        flow_->addItem(FlowControlText(f), int(f));
    flow_->setCurrentIndex(flow_->findData(int(s.flowControl)));
    form->addRow(QStringLiteral("Порт"), port_);
    form->addRow(QStringLiteral("Скорость"), baud_);
    form->addRow(QStringLiteral("Биты данных"), data_);
    form->addRow(QStringLiteral("Чётность"), parity_);
    form->addRow(QStringLiteral("Стоповые биты"), stop_);
    form->addRow(QStringLiteral("Управление потоком"), flow_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK ends exec() with Accepted, and the caller reads settings() only in that case.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

SerialSettings SerialSettingsDialog::settings() const
{
    SerialSettings s;
    // Trimmed, so spaces typed around the port name are not stored.
    s.port = port_->currentText().trimmed();
    bool ok = false;
    // A baud text that is not a number, or is not above zero, keeps the rate SerialSettings starts
    // with. For example, "abc" and "0" keep that rate, while "19200" is taken.
    const int baud = baud_->currentText().toInt(&ok);
    if (ok && baud > 0)
        s.baudRate = baud;
    // This box is not editable and its items were added to an empty box, so its text is always one
    // of its four items.
    s.dataBits = data_->currentText().toInt();
    s.parity = QSerialPort::Parity(parity_->currentData().toInt());
    s.stopBits = StopBitsSetting(stop_->currentData().toInt());
    s.flowControl = QSerialPort::FlowControl(flow_->currentData().toInt());
    return s;
}

// ---- Window -------------------------------------------------------------------------------------------------

TConnectForm::TConnectForm(ConnectCore &core, QWidget *parent) : TConnectForm(parent) { bindChannel(core); }

// Qt::Window makes it a top-level window even when it has a parent.
TConnectForm::TConnectForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("ConnectForm"));
    setWindowTitle(QString::fromUtf8(ConnectCore::kCaption));
    setMinimumSize(kMinWidth, kMinHeight);
    // The default editor runs a modal dialog on the settings passed by reference and overwrites
    // them only on acceptance. Its result tells Button_SettingsClick which command to give, and
    // setSerialSettingsEditor can replace it.
    editSerialSettings_ = [this](SerialSettings &s) {
        SerialSettingsDialog d(s, this);
        if (d.exec() != QDialog::Accepted)
            return false;
        s = d.settings();
        return true;
    };
    build();
    // Its keys act on the channel: nothing takes a click before the window is bound to one.
    setEnabled(false);
    // Created hidden. refresh writes nothing while the window is hidden, so the controls are first
    // filled when it is shown.
    hide();
}

TConnectForm::~TConnectForm()
{
    // Cuts every connection from the core to this window first, so the core cannot call refresh on
    // a window whose destruction has already begun.
    if (core_)
        disconnect(core_, nullptr, this, nullptr);
}

void TConnectForm::bindChannel(ConnectCore &core)
{
    // When rebinding, the old core's connections go first so that only one core drives the window.
    // forget() makes the next applyView treat every field as changed, because what the controls
    // show came from another core or from nothing.
    if (core_)
        disconnect(core_, nullptr, this, nullptr);
    core_ = &core;
    setEnabled(true);
    shown_.forget();
    // From now on, every stateChanged of the core refreshes the window. The refresh right after it
    // shows the new core's view at once if the window is visible.
    connect(core_, &ConnectCore::stateChanged, this, guarded(core_, this, &TConnectForm::refresh));
    refresh();
}

void TConnectForm::build()
{
    // Lays the window out top to bottom: the type row, the access note, the COM, modem and socket
    // panels, the traffic rows, the switches, the log and the close key. Controls the view writes
    // are kept as members, while keys that are only clicked stay local and are reached through
    // their connections.
    auto *root = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    ComBoxTypeConnect = named(new QComboBox(this), "ComBoxTypeConnect");
    // The items follow kLinkTypeItems in order, so the index sent to SetTypeConnect and the view's
    // typeIndex are positions in this list.
    for (const char *item : kLinkTypeItems)
        ComBoxTypeConnect->addItem(QString::fromLatin1(item));
    TypeConnectEdit = named(new QLineEdit(this), "TypeConnectEdit");
    TypeConnectEdit->setReadOnly(true);
    Led_Connect = linkLamp(this, "Led_Connect", QStringLiteral("Связь"));
    top->addWidget(ComBoxTypeConnect);
    top->addWidget(TypeConnectEdit, 1);
    top->addWidget(Led_Connect);
    root->addLayout(top);

    Parol_Text = named(new QLabel(QStringLiteral("Доступ к управлению и настройкам ограничен."), this), "Parol_Text");
    root->addWidget(Parol_Text);

    // Serial port panel.
    serialPanel_ = named(new QGroupBox(QStringLiteral("COM"), this), "Panel_COM");
    auto *sl = new QGridLayout(serialPanel_);
    Button_MOpen = named(new QPushButton(QStringLiteral("Открыть COM"), serialPanel_), "Button_MOpen");
    auto *settingsBtn = named(new QPushButton(QStringLiteral("Параметры"), serialPanel_), "Button_Settings");
    auto *store = named(new QPushButton(QStringLiteral("Сохранить параметры"), serialPanel_), "Bt_Store");
    auto *load = named(new QPushButton(QStringLiteral("Загрузить параметры"), serialPanel_), "Bt_Load");
    iLedPortOpen = linkLamp(serialPanel_, "iLedPortOpen", QStringLiteral("Порт открыт"));
    Led_COM = linkLamp(serialPanel_, "Led_COM", QStringLiteral("COM"));
    // Two rows: in one the keys are wider than the window's least width.
    sl->addWidget(Button_MOpen, 0, 0);
    sl->addWidget(settingsBtn, 0, 1);
    sl->addWidget(iLedPortOpen, 0, 2);
    sl->addWidget(Led_COM, 0, 3);
    sl->addWidget(store, 1, 0);
    sl->addWidget(load, 1, 1);
    sl->setColumnStretch(4, 1);
    root->addWidget(serialPanel_);

    // Modem panel: the dial number and the modem lamps.
    modemPanel_ = named(new QGroupBox(QStringLiteral("Modem"), this), "Panel_Modem");
    auto *ml = new QHBoxLayout;
    ComboBoxCALL = named(new QComboBox(modemPanel_), "ComboBoxCALL");
    ComboBoxCALL->setEditable(true);
    Bt_Inicial = named(new QPushButton(QStringLiteral("Инициализация"), modemPanel_), "Bt_Inicial");
    Led_Modem = linkLamp(modemPanel_, "Led_Modem", QStringLiteral("Модем готов"));
    Led_ModemError = linkLamp(modemPanel_, "Led_ModemError", QStringLiteral("Ошибка модема"), QColor(255, 0, 0));
    auto *dial = named(new QPushButton(QStringLiteral("Соединение"), modemPanel_), "ButtonCOLL");
    auto *abort = named(new QPushButton(QStringLiteral("Разорвать"), modemPanel_), "ButtonAbort");
    iLedRoundControl = linkLamp(modemPanel_, "iLedRoundControl", QStringLiteral("Инициализация"));
    iLedRoundRING = linkLamp(modemPanel_, "iLedRoundRING", QStringLiteral("Ожидание вызова"));
    // The lamp has no click signal; eventFilter turns a press on it into iLedRoundRINGClick.
    iLedRoundRING->installEventFilter(this);
    iLedRoundCALL = linkLamp(modemPanel_, "iLedRoundCALL", QStringLiteral("Набор номера"));
    iLedRoundConnect = linkLamp(modemPanel_, "iLedRoundConnect", QStringLiteral("Соединение"));
    // These show "0" until the first applyView writes the view's step counters.
    Out_Proc = named(new QLabel(QStringLiteral("0"), modemPanel_), "Out_Proc");
    Out_Step = named(new QLabel(QStringLiteral("0"), modemPanel_), "Out_Step");
    auto *ml2 = new QHBoxLayout;
    Edit_Data = named(new QComboBox(modemPanel_), "Edit_Data");
    Edit_Data->setEditable(true);
    // Preset modem commands; the box stays editable, so any other command can be typed and sent.
    Edit_Data->addItems({QStringLiteral("AT"), QStringLiteral("ATZ"), QStringLiteral("ATI1"), QStringLiteral("ATH")});
    auto *send = named(new QPushButton(QStringLiteral("Записать строку"), modemPanel_), "Button_Send");
    ml->addWidget(ComboBoxCALL, 1);
    for (QWidget *w : std::initializer_list<QWidget *>{Bt_Inicial, dial, abort})
        ml->addWidget(w);
    // The lamps and step counters on a row of their own, below the keys.
    auto *lamps = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{Led_Modem, Led_ModemError, iLedRoundControl, iLedRoundRING,
                                                        iLedRoundCALL, iLedRoundConnect, Out_Proc, Out_Step})
        lamps->addWidget(w);
    lamps->addStretch();
    ml2->addWidget(Edit_Data, 1);
    ml2->addWidget(send);
    auto *modemBox = new QVBoxLayout(modemPanel_);
    modemBox->addLayout(ml);
    modemBox->addLayout(lamps);
    modemBox->addLayout(ml2);
    root->addWidget(modemPanel_);
    onKey(Bt_Inicial, &TConnectForm::Bt_InicialClick);
    onKey(dial, &TConnectForm::ButtonCOLLClick);
    onKey(abort, &TConnectForm::ButtonAbortClick);
    onKey(send, &TConnectForm::Button_SendClick);

    // Socket panel.
    Panel_UDP = named(new QGroupBox(QStringLiteral("UDP / TCP"), this), "Panel_UDP");
    auto *ul = new QHBoxLayout;
    UDPH_A = octet(Panel_UDP, "UDPH_A", 255);
    UDPH_B = octet(Panel_UDP, "UDPH_B", 255);
    UDPH_C = octet(Panel_UDP, "UDPH_C", 255);
    UDPH_D = octet(Panel_UDP, "UDPH_D", 255);
    UDPH_Port = octet(Panel_UDP, "UDPH_Port", 65535);
    Host_D = octet(Panel_UDP, "Host_D", 255);
    auto *conn = named(new QPushButton(QStringLiteral("Connect"), Panel_UDP), "Button_UDP_Conn");
    auto *disc = named(new QPushButton(QStringLiteral("Disconnect"), Panel_UDP), "UDP_DisConn");
    LedUDPConnect = linkLamp(Panel_UDP, "LedUDPConnect", QStringLiteral("Сокет соединён"));
    // Shown or hidden according to the view's LabelErrAddr flag.
    LabelErrAddr = named(new QLabel(QStringLiteral("Исправить IP !"), Panel_UDP), "LabelErrAddr");
    LabelErrAddr->setStyleSheet(QStringLiteral("color: red"));
    // The address on one row, its keys and state below.
    for (QWidget *w : std::initializer_list<QWidget *>{UDPH_A, UDPH_B, UDPH_C, UDPH_D, UDPH_Port, Host_D})
        ul->addWidget(w);
    auto *ul2 = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{conn, disc, LedUDPConnect, LabelErrAddr})
        ul2->addWidget(w);
    ul2->addStretch();
    auto *local = new QHBoxLayout;
    Edit_LocalAddr = named(new QLineEdit(Panel_UDP), "Edit_LocalAddr");
    Edit_LocalName = named(new QLineEdit(Panel_UDP), "Edit_LocalName");
    Edit_LocalName->setReadOnly(true);
    local->addWidget(new QLabel(QStringLiteral("Локальный адрес"), Panel_UDP));
    local->addWidget(Edit_LocalAddr, 1);
    local->addWidget(new QLabel(QStringLiteral("Локальное имя"), Panel_UDP));
    local->addWidget(Edit_LocalName, 1);
    auto *udpBox = new QVBoxLayout(Panel_UDP);
    udpBox->addLayout(ul);
    udpBox->addLayout(ul2);
    udpBox->addLayout(local);
    root->addWidget(Panel_UDP);

    // Traffic: last sent and received strings, the switches, the log.
    auto *tl = new QFormLayout;
    Edit_Send = named(new QLineEdit(this), "Edit_Send");
    Edit_Res = named(new QLineEdit(this), "Edit_Res");
    Edit_Send->setReadOnly(true);
    Edit_Res->setReadOnly(true);
    UDP_Tx_Count = named(new QLabel(this), "UDP_Tx_Count");
    UDP_Rx_Count = named(new QLabel(this), "UDP_Rx_Count");
    auto *txRow = new QHBoxLayout;
    txRow->addWidget(UDP_Tx_Count);
    txRow->addWidget(Edit_Send, 1);
    auto *rxRow = new QHBoxLayout;
    rxRow->addWidget(UDP_Rx_Count);
    rxRow->addWidget(Edit_Res, 1);
    tl->addRow(QStringLiteral("Send"), txRow);
    tl->addRow(QStringLiteral("Res"), rxRow);
    root->addLayout(tl);
    auto *checks = new QHBoxLayout;
    ProtocolCheck = named(new QCheckBox(QStringLiteral("Разрешить запись протокола"), this), "ProtocolCheck");
    ProtocolCheckText = named(new QCheckBox(QStringLiteral("Показать строки"), this), "ProtocolCheckText");
    ModemRXCheck = named(new QCheckBox(QStringLiteral("Разрешить запись ответов "), this), "ModemRXCheck");
    auto *clear = named(new QPushButton(QStringLiteral("Clear"), this), "SpeedButton1");
    checks->addWidget(ProtocolCheck);
    checks->addWidget(ProtocolCheckText);
    checks->addStretch(1);
    root->addLayout(checks);
    checks = new QHBoxLayout;
    checks->addWidget(ModemRXCheck);
    checks->addStretch(1);
    checks->addWidget(clear);
    root->addLayout(checks);
    ModemMemo = named(new QPlainTextEdit(this), "ModemMemo");
    ModemMemo->setReadOnly(true);
    root->addWidget(ModemMemo, 1);
    auto *close = named(new QPushButton(QStringLiteral("Закрыть"), this), "SpButClose");
    root->addWidget(close, 0, Qt::AlignRight);

    // The keys and the type list record themselves as the last user action before they act.
    connect(ComBoxTypeConnect, &QComboBox::activated, this,
            guarded(ComBoxTypeConnect, this, &TConnectForm::ComBoxTypeConnectChange));
    // currentTextChanged also fires when applyView or setDialList writes the box, which is why
    // ComboBoxCALLChange checks refreshing_.
    connect(ComboBoxCALL, &QComboBox::currentTextChanged, this,
            guarded(ComboBoxCALL, this, &TConnectForm::ComboBoxCALLChange));
    // textEdited fires only on typing, not when the view sets the text, so the view's writes never
    // reach setLocalAddress.
    connect(Edit_LocalAddr, &QLineEdit::textEdited, this,
            guarded(Edit_LocalAddr, this, &TConnectForm::Edit_LocalAddrChange));
    onKey(Button_MOpen, &TConnectForm::Button_MOpenClick);
    onKey(settingsBtn, &TConnectForm::Button_SettingsClick);
    onKey(store, &TConnectForm::Bt_StoreClick);
    onKey(load, &TConnectForm::Bt_LoadClick);
    onKey(conn, &TConnectForm::Button_UDP_ConnClick);
    onKey(disc, &TConnectForm::UDP_DisConnClick);
    // All six boxes share one handler, which sends the whole address whichever box changed.
    for (QSpinBox *s : {UDPH_A, UDPH_B, UDPH_C, UDPH_D, UDPH_Port, Host_D})
        connect(s, &QSpinBox::valueChanged, this, guarded(s, this, &TConnectForm::UDPHChange));
    // clicked is not emitted by setChecked, so applyView's writes to the switches do not come back
    // here. Both protocol switches call the same handler.
    connect(ProtocolCheck, &QCheckBox::clicked, this, guarded(ProtocolCheck, this, &TConnectForm::ProtocolCheckClick));
    connect(ProtocolCheckText, &QCheckBox::clicked, this,
            guarded(ProtocolCheckText, this, &TConnectForm::ProtocolCheckClick));
    connect(ModemRXCheck, &QCheckBox::clicked, this, guarded(ModemRXCheck, this, &TConnectForm::ModemRXCheckClick));
    onKey(clear, &TConnectForm::SpeedButton1Click);
    onKey(close, &TConnectForm::SpButCloseClick);
}

void TConnectForm::onKey(QAbstractButton *key, void (TConnectForm::*click)())
{
    // Runs under guarded for the key. The key is recorded as the last action before the handler,
    // which is called on this through the member pointer.
    connect(key, &QAbstractButton::clicked, this, guarded(key, [this, key, click] {
                SetLastAction(key);
                (this->*click)();
            }));
}

// ---- Handlers: each gives the channel one command ------------------------------------------------------------

void TConnectForm::ComBoxTypeConnectChange(int index)
{
    // activated fires only on the operator's choice, never when applyView sets the index, so no
    // refreshing_ test is needed here.
    SetLastAction(ComBoxTypeConnect);
    core_->SetTypeConnect(index);
}

// The box is written by the view too: only the operator's typing or choice is the channel's.
void TConnectForm::ComboBoxCALLChange(const QString &number)
{
    if (!refreshing_)
        core_->setDialNumber(number);
}

void TConnectForm::Edit_LocalAddrChange(const QString &text) { core_->setLocalAddress(text); }

void TConnectForm::Button_MOpenClick() { core_->toggleSerial(); }

void TConnectForm::Bt_StoreClick()
{
    QString error;
    // On failure, storeSettings fills error, and the error is shown in a prompt titled with the
    // window's title.
    if (!core_->storeSettings(&error))
        Prompts::instance().error(error, windowTitle());
}

void TConnectForm::Bt_LoadClick() { core_->loadSettings(); }

void TConnectForm::Button_UDP_ConnClick() { core_->ConnectChannel(); }

void TConnectForm::UDP_DisConnClick()
{
    // Acts only when the type is UDP and the socket reports a connection; in any other case the
    // key does nothing.
    if (core_->typeIndex() == int(LinkType::Udp) && core_->udpConnected())
        core_->DisConnectAll();
}

void TConnectForm::UDPHChange()
{
    // Skipped while applyView sets the boxes, because each setValue emits valueChanged. Without
    // this check, after UDPH_A is set but before UDPH_B, an address that is only partly written
    // would be sent.
    if (!refreshing_)
        core_->SetHostAddr(UDPH_Port->value(), UDPH_A->value(), UDPH_B->value(), UDPH_C->value(), UDPH_D->value(),
                           Host_D->value());
}

void TConnectForm::ProtocolCheckClick()
{
    // Sends both switch states together, whichever of the two was clicked.
    core_->setProtocolLogged(ProtocolCheck->isChecked(), ProtocolCheckText->isChecked());
}

void TConnectForm::ModemRXCheckClick(bool on) { core_->setModemRXCheck(on); }

void TConnectForm::SpeedButton1Click()
{
    core_->clearLog();
    // A refresh follows this and the other modem commands below, so the core's new view is applied
    // right after the command.
    refresh();
}

void TConnectForm::Bt_InicialClick()
{
    core_->initialiseModem();
    refresh();
}

void TConnectForm::ButtonCOLLClick()
{
    core_->dial();
    refresh();
}

void TConnectForm::ButtonAbortClick()
{
    core_->hangUp();
    refresh();
}

void TConnectForm::Button_SendClick()
{
    core_->sendModemCommand(Edit_Data->currentText());
    refresh();
}

// The lamp is the answer machine's switch.
void TConnectForm::iLedRoundRINGClick()
{
    core_->toggleWaitForCall();
    refresh();
}

void TConnectForm::Button_SettingsClick()
{
    // Works on a copy of the settings. The core gets the edited settings only when the editor
    // accepts; on cancel, or when no editor is set, applyTypeConnect is called instead.
    SerialSettings s = core_->serialSettings();
    if (editSerialSettings_ && editSerialSettings_(s))
        core_->setSerialSettings(s);
    else
        core_->applyTypeConnect();
}

void TConnectForm::toggleTerminal(const QRect &managerGeometry)
{
    if (isVisible()) {
        hide();
        return;
    }
    // Terminal mode is set before the window appears, so from then on its close key and close
    // event only hide it.
    core_->SetTerminalMode(true);
    // For example, a manager at top 100 and 800 wide places the window at (10, 100) with width
    // 780, a margin of 10 on each side; the height stays the window's own.
    ApplyStoredGeometry(this, QPoint(10, managerGeometry.top()), QSize(managerGeometry.width() - 20, height()));
    BringToFront(this);
}

void TConnectForm::showLinkStarted() { setWindowTitle(QStringLiteral("Связь с PLC")); }

void TConnectForm::SpButCloseClick()
{
    // In terminal mode the key only hides the window and leaves the port alone. Otherwise the
    // serial port is closed first, and close() then passes through closeEvent, which closes the
    // channels.
    if (core_->terminalMode()) {
        hide();
        return;
    }
    core_->closeSerial();
    close();
}

void TConnectForm::closeEvent(QCloseEvent *event)
{
    // An unbound window has no core to ask, so it closes plainly.
    if (!core_) {
        QWidget::closeEvent(event);
        return;
    }
    if (core_->terminalMode()) {
        hide();
        // Ignoring the event keeps the window alive; hide() has already made it invisible.
        event->ignore();
        return;
    }
    // Outside terminal mode, closing the window closes the core's channels as well.
    core_->closeChannels();
    QWidget::closeEvent(event);
}

bool TConnectForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == iLedRoundRING && event->type() == QEvent::MouseButtonPress) {
        // The lamp is a switch: its press is handled as any control's click.
        ScadaApplication::runGuarded(iLedRoundRING, [this] {
            SetLastAction(iLedRoundRING);
            iLedRoundRINGClick();
        });
        // Returning true consumes the press, so the lamp itself never receives it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TConnectForm::showEvent(QShowEvent *event)
{
    // The base handler runs first so that isVisible() is already true when refresh checks it.
    QWidget::showEvent(event);
    refresh();
}

// A hidden window shows nothing: its controls are brought up to date when it is shown.
void TConnectForm::refresh()
{
    if (core_ && isVisible())
        applyView(core_->view());
}

void TConnectForm::applyView(const ConnectView &v)
{
    // When nothing differs from the remembered view, every write is skipped.
    if (!shown_.stale(v))
        return;
    auto changed = [&](auto part) { return shown_.changed(v, part); };
    // Raised for the whole write, so the handlers that react to programmatic changes
    // (ComboBoxCALLChange and UDPHChange) ignore these writes. It is lowered at the end; if it
    // stayed raised, those controls would stop reaching the core.
    refreshing_ = true;
    setChangedIndex(ComBoxTypeConnect, v.typeIndex);
    setDialList(ComboBoxCALL, v.dialNumbers, v.dialNumber);
    setChangedText(TypeConnectEdit, v.TypeConnectEdit);
    // Both serial panels follow the same flag, so the COM and modem panels are always shown or
    // hidden together.
    setChangedShown(serialPanel_, v.serialPanelsVisible);
    setChangedShown(modemPanel_, v.serialPanelsVisible);
    setChangedShown(Panel_UDP, v.socketPanelVisible);
    setChangedEnabled(Bt_Inicial, v.Bt_InicialEnabled);
    setChangedEnabled(Edit_LocalAddr, v.localAddressEnabled);
    setChangedEnabled(Edit_LocalName, v.localAddressEnabled);
    setChangedText(Edit_LocalAddr, v.localAddress);
    setChangedText(Edit_LocalName, v.localName);
    // The same key opens or closes the port, and its caption follows portOpen.
    setChangedText(Button_MOpen, v.portOpen ? QStringLiteral("Закрыть COM") : QStringLiteral("Открыть COM"));
    setChangedShown(LabelErrAddr, v.LabelErrAddr);
    setChangedShown(Parol_Text, v.Parol_Text);
    applyNumbers(v);
    applyLamps(v);
    // The log is rebuilt from core_->log() only when logSerial changes, then scrolled to the
    // bottom so the newest line is in view.
    if (changed(&ConnectView::logSerial)) {
        ModemMemo->setPlainText(core_->log().join(QLatin1Char('\n')));
        ModemMemo->verticalScrollBar()->setValue(ModemMemo->verticalScrollBar()->maximum());
    }
    // Remembered only after every write, so each changed() test above compared the new view with
    // the previous one.
    shown_.remember(v);
    refreshing_ = false;
}

void TConnectForm::applyNumbers(const ConnectView &v)
{
    const Field<QSpinBox, int> boxes[] = {{UDPH_A, &ConnectView::UDPH_A}, {UDPH_B, &ConnectView::UDPH_B},
                                          {UDPH_C, &ConnectView::UDPH_C}, {UDPH_D, &ConnectView::UDPH_D},
                                          {UDPH_Port, &ConnectView::UDPH_Port}, {Host_D, &ConnectView::Host_D}};
    applyFields(boxes, v, shown_, [](QSpinBox *w, int x) { setChangedValue(w, x); });
    const Field<QLineEdit, QString> edits[] = {{Edit_Send, &ConnectView::Edit_Send}, {Edit_Res, &ConnectView::Edit_Res}};
    applyFields(edits, v, shown_, [](QLineEdit *w, const QString &x) { setChangedText(w, x); });
    const Field<QLabel, QString> counts[] = {{UDP_Tx_Count, &ConnectView::UDP_Tx_Count},
                                             {UDP_Rx_Count, &ConnectView::UDP_Rx_Count}};
    applyFields(counts, v, shown_, [](QLabel *w, const QString &x) { setChangedText(w, x); });
    const Field<QLabel, int> steps[] = {{Out_Proc, &ConnectView::Out_Proc}, {Out_Step, &ConnectView::Out_Step}};
    // The step counters are integers in the view and are shown as decimal text.
    applyFields(steps, v, shown_, [](QLabel *w, int x) { setChangedText(w, QString::number(x)); });
    const Field<QCheckBox, bool> checks[] = {{ProtocolCheck, &ConnectView::ProtocolCheck},
                                             {ProtocolCheckText, &ConnectView::ProtocolCheckText},
                                             {ModemRXCheck, &ConnectView::ModemRXCheck}};
    applyFields(checks, v, shown_, [](QCheckBox *w, bool x) { setChangedChecked(w, x); });
}

void TConnectForm::applyLamps(const ConnectView &v)
{
    const Field<LedRound, bool> lamps[] = {
        {iLedPortOpen, &ConnectView::iLedPortOpen},         {Led_COM, &ConnectView::Led_COM},
        {Led_Connect, &ConnectView::Led_Connect},           {LedUDPConnect, &ConnectView::LedUDPConnect},
        {Led_ModemError, &ConnectView::Led_ModemError},     {Led_Modem, &ConnectView::Led_Modem},
        {iLedRoundControl, &ConnectView::iLedRoundControl}, {iLedRoundRING, &ConnectView::iLedRoundRING},
        {iLedRoundCALL, &ConnectView::iLedRoundCALL},       {iLedRoundConnect, &ConnectView::iLedRoundConnect}};
    // A lamp repaints only when its state changes.
    applyFields(lamps, v, shown_, [](LedRound *w, bool x) { w->setActive(x); });
}

} // namespace scada
