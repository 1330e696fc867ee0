#include "plc/link/TConnectForm.h"
#include "platform/Diagnostics.h"
#include "platform/ExceptionLine.h"
#include "platform/widgets/Named.h"

#include "platform/Prompts.h"
#include "platform/WindowGeometry.h"
#include "platform/widgets/Leds.h"
#include "plc/link/ConnectCore.h"
#include "plc/link/ModemCore.h"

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
#include <QTimer>
#include <QVBoxLayout>

namespace scada {

TConnectForm *ConnectForm = nullptr;

namespace {


LedRound *lamp(QWidget *parent, const char *name, const QString &hint, const QColor &color = QColor(0, 255, 0))
{
    auto *l = named(new LedRound(parent), name);
    l->setToolTip(hint);
    l->setActiveColor(color);
    l->setFixedSize(20, 20);
    return l;
}

QSpinBox *octet(QWidget *parent, const char *name, int max)
{
    auto *s = named(new QSpinBox(parent), name);
    s->setRange(0, max);
    return s;
}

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
    port_ = named(new QComboBox(this), "ComboPort");
    port_->setEditable(true);
    for (const QSerialPortInfo &i : QSerialPortInfo::availablePorts())
        port_->addItem(i.systemLocation());
    setCombo(port_, s.port);
    baud_ = named(new QComboBox(this), "ComboBaud");
    baud_->setEditable(true);
    for (int b : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200})
        baud_->addItem(QString::number(b));
    setCombo(baud_, QString::number(s.baudRate));
    data_ = named(new QComboBox(this), "ComboDataBits");
    data_->addItems({"5", "6", "7", "8"});
    setCombo(data_, QString::number(s.dataBits));
    parity_ = named(new QComboBox(this), "ComboParity");
    for (auto p : {QSerialPort::NoParity, QSerialPort::EvenParity, QSerialPort::OddParity, QSerialPort::SpaceParity,
                   QSerialPort::MarkParity})
        parity_->addItem(ParityText(p), int(p));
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
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

SerialSettings SerialSettingsDialog::settings() const
{
    SerialSettings s;
    s.port = port_->currentText().trimmed();
    bool ok = false;
    const int baud = baud_->currentText().toInt(&ok);
    if (ok && baud > 0)
        s.baudRate = baud;
    s.dataBits = data_->currentText().toInt();
    s.parity = QSerialPort::Parity(parity_->currentData().toInt());
    s.stopBits = StopBitsSetting(stop_->currentData().toInt());
    s.flowControl = QSerialPort::FlowControl(flow_->currentData().toInt());
    return s;
}

// ---- Window -------------------------------------------------------------------------------------------------

TConnectForm::TConnectForm(ConnectCore &core, const QString &settingsPath, QWidget *parent)
    : QWidget(parent, Qt::Window), core_(core), settingsPath_(settingsPath)
{
    setObjectName(QStringLiteral("ConnectForm"));
    setWindowTitle(QString::fromUtf8(ConnectCore::kCaption));
    setMinimumSize(kMinWidth, kMinHeight);
    editSerialSettings = [this](SerialSettings &s) {
        SerialSettingsDialog d(s, this);
        if (d.exec() != QDialog::Accepted)
            return false;
        s = d.settings();
        return true;
    };
    build();
    connect(&core_, &ConnectCore::stateChanged, this, guarded(&core_, this, &TConnectForm::refresh));
    indication_ = new QTimer(this);
    indication_->setInterval(ConnectCore::kIndicationMs);
    connect(indication_, &QTimer::timeout, this, guarded(indication_, this, &TConnectForm::tickIndication));
    indication_->start();
    modemTimer_ = new QTimer(this);
    modemTimer_->setInterval(ModemCore::kBaseTickMs);
    connect(modemTimer_, &QTimer::timeout, this, guarded(modemTimer_, [this] {
                try {
                    core_.modem().tick100ms();
                } catch (const std::exception &) {
                    // The next tick tries again.
                }
            }));
    modemTimer_->start();
    refresh();
    hide();
}

TConnectForm::~TConnectForm() { disconnect(&core_, nullptr, this, nullptr); }

void TConnectForm::build()
{
    auto *root = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    ComBoxTypeConnect = named(new QComboBox(this), "ComBoxTypeConnect");
    for (const char *item : kLinkTypeItems)
        ComBoxTypeConnect->addItem(QString::fromLatin1(item));
    TypeConnectEdit = named(new QLineEdit(this), "TypeConnectEdit");
    TypeConnectEdit->setReadOnly(true);
    Led_Connect = lamp(this, "Led_Connect", QStringLiteral("Связь"));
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
    iLedPortOpen = lamp(serialPanel_, "iLedPortOpen", QStringLiteral("Порт открыт"));
    Led_COM = lamp(serialPanel_, "Led_COM", QStringLiteral("COM"));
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
    Led_Modem = lamp(modemPanel_, "Led_Modem", QStringLiteral("Модем готов"));
    Led_ModemError = lamp(modemPanel_, "Led_ModemError", QStringLiteral("Ошибка модема"), QColor(255, 0, 0));
    auto *dial = named(new QPushButton(QStringLiteral("Соединение"), modemPanel_), "ButtonCOLL");
    auto *abort = named(new QPushButton(QStringLiteral("Разорвать"), modemPanel_), "ButtonAbort");
    iLedRoundControl = lamp(modemPanel_, "iLedRoundControl", QStringLiteral("Инициализация"));
    iLedRoundRING = lamp(modemPanel_, "iLedRoundRING", QStringLiteral("Ожидание вызова"));
    iLedRoundRING->installEventFilter(this);
    iLedRoundCALL = lamp(modemPanel_, "iLedRoundCALL", QStringLiteral("Набор номера"));
    iLedRoundConnect = lamp(modemPanel_, "iLedRoundConnect", QStringLiteral("Соединение"));
    Out_Proc = named(new QLabel(QStringLiteral("0"), modemPanel_), "Out_Proc");
    Out_Step = named(new QLabel(QStringLiteral("0"), modemPanel_), "Out_Step");
    auto *ml2 = new QHBoxLayout;
    auto *editData = named(new QComboBox(modemPanel_), "Edit_Data");
    editData->setEditable(true);
    editData->addItems({QStringLiteral("AT"), QStringLiteral("ATZ"), QStringLiteral("ATI1"), QStringLiteral("ATH")});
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
    ml2->addWidget(editData, 1);
    ml2->addWidget(send);
    auto *modemBox = new QVBoxLayout(modemPanel_);
    modemBox->addLayout(ml);
    modemBox->addLayout(lamps);
    modemBox->addLayout(ml2);
    root->addWidget(modemPanel_);
    connect(Bt_Inicial, &QPushButton::clicked, this, guarded(Bt_Inicial, [this] {
                SetLastAction(Bt_Inicial);
                core_.modem().Bt_InicialClick();
            }));
    connect(dial, &QPushButton::clicked, this, guarded(dial, [this, dial] {
                SetLastAction(dial);
                core_.modem().COLL();
            }));
    connect(abort, &QPushButton::clicked, this, guarded(abort, [this, abort] {
                SetLastAction(abort);
                core_.modem().ModATH();
            }));
    connect(send, &QPushButton::clicked, this, guarded(send, [this, send, editData] {
                SetLastAction(send);
                core_.modem().Button_SendClick(editData->currentText());
            }));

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
    LedUDPConnect = lamp(Panel_UDP, "LedUDPConnect", QStringLiteral("Сокет соединён"));
    LabelErrAddr = named(new QLabel(QStringLiteral("Исправить IP !"), Panel_UDP), "LabelErrAddr");
    LabelErrAddr->setStyleSheet(QStringLiteral("color: red"));
    // The address on one row, its keys and state below.
    for (QWidget *w : std::initializer_list<QWidget *>{UDPH_A, UDPH_B, UDPH_C, UDPH_D, UDPH_Port, Host_D})
        ul->addWidget(w);
    auto *ul2 = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{conn, disc, LedUDPConnect, LabelErrAddr})
        ul2->addWidget(w);
    ul2->addStretch();
    auto *udpBox = new QVBoxLayout(Panel_UDP);
    udpBox->addLayout(ul);
    udpBox->addLayout(ul2);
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

    // Every control records itself as the last user action before it acts.
    auto acted = [](QObject *control) { SetLastAction(control); };
    connect(ComBoxTypeConnect, &QComboBox::activated, this, guarded(ComBoxTypeConnect, [this, acted](int i) {
                acted(ComBoxTypeConnect);
                core_.SetTypeConnect(i);
            }));
    connect(ComboBoxCALL, &QComboBox::currentTextChanged, this, guarded(ComboBoxCALL, [this](const QString &t) {
                if (refreshing_)
                    return;
                core_.ComboBoxCALL = t;
                core_.ComBoxTypeConnectChange();
            }));
    connect(Button_MOpen, &QPushButton::clicked, this, guarded(Button_MOpen, [this, acted] {
                acted(Button_MOpen);
                core_.Button_MOpenClick();
            }));
    connect(settingsBtn, &QPushButton::clicked, this, guarded(settingsBtn, [this, acted, settingsBtn] {
                acted(settingsBtn);
                Button_SettingsClick();
            }));
    connect(store, &QPushButton::clicked, this, guarded(store, [this, acted, store] {
                acted(store);
                QString error;
                if (!core_.Bt_StoreClick(settingsPath_, &error))
                    Prompts::instance().error(error, windowTitle());
            }));
    connect(load, &QPushButton::clicked, this, guarded(load, [this, acted, load] {
                acted(load);
                core_.Bt_LoadClick(settingsPath_);
            }));
    connect(conn, &QPushButton::clicked, this, guarded(conn, [this, acted, conn] {
                acted(conn);
                core_.ConnectChannel();
            }));
    connect(disc, &QPushButton::clicked, this, guarded(disc, [this, acted, disc] {
                acted(disc);
                if (core_.typeIndex() == int(LinkType::Udp) && core_.UdpConnected)
                    core_.DisConnectAll();
            }));
    for (QSpinBox *s : {UDPH_A, UDPH_B, UDPH_C, UDPH_D, UDPH_Port, Host_D}) {
        connect(s, &QSpinBox::valueChanged, this, guarded(s, [this] {
                    if (!refreshing_)
                        core_.SetHostAddr(UDPH_Port->value(), UDPH_A->value(), UDPH_B->value(), UDPH_C->value(),
                                          UDPH_D->value(), Host_D->value());
                }));
    }
    auto protocolClick = [this] {
        core_.ProtocolCheck = ProtocolCheck->isChecked();
        core_.ProtocolCheckText = ProtocolCheckText->isChecked();
        core_.protocolCheckClick();
        refresh();
    };
    connect(ProtocolCheck, &QCheckBox::clicked, this, guarded(ProtocolCheck, protocolClick));
    connect(ProtocolCheckText, &QCheckBox::clicked, this, guarded(ProtocolCheckText, protocolClick));
    connect(ModemRXCheck, &QCheckBox::clicked, this,
            guarded(ModemRXCheck, [this](bool on) { core_.ModemRXCheck = on; }));
    connect(clear, &QPushButton::clicked, this, guarded(clear, [this, acted, clear] {
                acted(clear);
                core_.SpeedButton1Click();
                refresh();
            }));
    connect(close, &QPushButton::clicked, this, guarded(close, [this, acted, close] {
                acted(close);
                SpButCloseClick();
            }));
}

void TConnectForm::Button_SettingsClick()
{
    SerialSettings s = core_.serial;
    if (editSerialSettings && editSerialSettings(s))
        core_.serial = s;
    core_.ComBoxTypeConnectChange();
}

void TConnectForm::toggleTerminal(const QRect &managerGeometry)
{
    if (isVisible()) {
        hide();
        return;
    }
    core_.SetTerminalMode(true);
    ApplyStoredGeometry(this, QPoint(10, managerGeometry.top()), QSize(managerGeometry.width() - 20, height()));
    show();
    raise();
}

void TConnectForm::startIndication()
{
    setWindowTitle(QStringLiteral("Связь с PLC"));
    indication_->start();
}

void TConnectForm::stopIndication() { indication_->stop(); }

void TConnectForm::SpButCloseClick()
{
    if (core_.TerminalMode) {
        hide();
        return;
    }
    core_.closeSerial();
    close();
}

void TConnectForm::closeEvent(QCloseEvent *event)
{
    if (core_.TerminalMode) {
        hide();
        event->ignore();
        return;
    }
    if (core_.ComPortOpened)
        core_.closeSerial();
    if (core_.UdpConnected && !core_.TcpConnected)
        core_.DisConnectAll();
    QWidget::closeEvent(event);
}

bool TConnectForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == iLedRoundRING && event->type() == QEvent::MouseButtonPress) {
        SetLastAction(iLedRoundRING);
        core_.modem().iLedRoundRINGClick();
        refresh();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TConnectForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
}

void TConnectForm::tickIndication()
{
    try {
        core_.tickIndication();
    } catch (const std::exception &) {
        // A failing tick must not stop the timer; the next one tries again.
    }
}

void TConnectForm::refresh()
{
    refreshing_ = true;
    const int idx = core_.typeIndex();
    if (ComBoxTypeConnect->currentIndex() != idx)
        ComBoxTypeConnect->setCurrentIndex(idx);
    if (ComboBoxCALL->currentText() != core_.ComboBoxCALL)
        ComboBoxCALL->setEditText(core_.ComboBoxCALL);
    TypeConnectEdit->setText(core_.TypeConnectEdit);
    serialPanel_->setVisible(core_.serialPanelsVisible);
    modemPanel_->setVisible(core_.serialPanelsVisible);
    Panel_UDP->setVisible(core_.socketPanelVisible);
    Bt_Inicial->setEnabled(core_.Bt_InicialEnabled);
    Button_MOpen->setText(core_.ComPortOpened ? QStringLiteral("Закрыть COM") : QStringLiteral("Открыть COM"));
    LabelErrAddr->setVisible(core_.LabelErrAddr);
    Parol_Text->setVisible(core_.Parol_Text);
    const std::pair<QSpinBox *, int> values[] = {{UDPH_A, core_.UDPH_A}, {UDPH_B, core_.UDPH_B},
                                                 {UDPH_C, core_.UDPH_C}, {UDPH_D, core_.UDPH_D},
                                                 {UDPH_Port, core_.UDPH_Port}, {Host_D, core_.Host_D}};
    for (const auto &[box, v] : values)
        box->setValue(v);
    Edit_Send->setText(core_.Edit_Send);
    Edit_Res->setText(core_.Edit_Res);
    UDP_Tx_Count->setText(core_.UDP_Tx_Count);
    UDP_Rx_Count->setText(core_.UDP_Rx_Count);
    ProtocolCheck->setChecked(core_.ProtocolCheck);
    ProtocolCheckText->setChecked(core_.ProtocolCheckText);
    ModemRXCheck->setChecked(core_.ModemRXCheck);
    iLedPortOpen->setActive(core_.iLedPortOpen);
    Led_COM->setActive(core_.Led_COM);
    Led_Connect->setActive(core_.Led_Connect);
    LedUDPConnect->setActive(core_.LedUDPConnect);
    Led_ModemError->setActive(core_.Led_ModemError);
    Led_Modem->setActive(core_.Led_Modem);
    iLedRoundControl->setActive(core_.iLedRoundControl);
    iLedRoundRING->setActive(core_.iLedRoundRING);
    iLedRoundCALL->setActive(core_.iLedRoundCALL);
    iLedRoundConnect->setActive(core_.iLedRoundConnect);
    Out_Proc->setText(QString::number(core_.modem().Out_Proc));
    Out_Step->setText(QString::number(core_.modem().Out_Step));
    if (isVisible() && shownLog_ != core_.logSerial()) {
        shownLog_ = core_.logSerial();
        ModemMemo->setPlainText(core_.log().join(QLatin1Char('\n')));
        ModemMemo->verticalScrollBar()->setValue(ModemMemo->verticalScrollBar()->maximum());
    }
    refreshing_ = false;
}

} // namespace scada
