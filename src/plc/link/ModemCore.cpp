#include "plc/link/ModemCore.h"

#include "platform/Clock.h"
#include "platform/Codec1251.h"
#include "plc/link/ConnectCore.h"

namespace scada {

namespace {
QByteArray upperAscii(QByteArray s)
{
    for (char &ch : s)
        if (ch >= 'a' && ch <= 'z')
            ch = char(ch - 'a' + 'A');
    return s;
}
} // namespace

ModemCore::ModemCore(ConnectCore &channel) : c_(channel) {}

QByteArray ModemCore::answer()
{
    c_.RxData = upperAscii(c_.RxData.trimmed());
    return c_.RxData;
}

QByteArray ModemCore::answer7() { return answer().left(7); }

QByteArray ModemCore::peek7() const { return upperAscii(c_.RxData.trimmed().left(7)); }

bool ModemCore::busy() const
{
    return ModemConnected || TimerCALL || TimerLineInicial || TimerGSMInicial || TimerRING || hangupStage != 0;
}

void ModemCore::write(const QByteArray &command) { c_.writeSerial(command); }

void ModemCore::log(const QString &line) { c_.addLog(line); }

bool ModemCore::modemInitialised() const
{
    const int t = c_.typeIndex();
    return (t == int(LinkType::LineModem) && Label_LineIniOK) || (t == int(LinkType::GsmModem) && Label_GSMIniOK);
}

void ModemCore::updateLamps()
{
    c_.Led_Modem = modemInitialised();
    c_.Led_ModemError = c_.ModemError;
    c_.updateLamps();
}

// ---- Initialisation -----------------------------------------------------------------------------------------

void ModemCore::Bt_InicialClick()
{
    TimerLineInicial = TimerGSMInicial = TimerCALL = TimerConnect = TimerRING = false;
    ComPortIni();
}

void ModemCore::ComPortIni()
{
    if (!c_.ComPortOpened)
        c_.openSerial();
    ModemTries = 0;
    c_.RxData.clear();
    ModemReady = ModemConnected = c_.ModemError = false;
    TimerLineInicial = TimerGSMInicial = false;
    LineInitStep = GsmInitStep = DialStep = 0;
    if (c_.TypeConnect != 0)
        TimerGSMInicial = true;
    else
        TimerLineInicial = true;
    updateLamps();
}

void ModemCore::failInit(bool noAnswer)
{
    c_.ModemError = true;
    if (noAnswer)
        log(QStringLiteral(" Модем не отвечает."));
    log(QStringLiteral(" Ошибка инициализации модема."));
    c_.closeSerial();
}

void ModemCore::startDialAfterInit()
{
    if (!CallPending)
        return;
    CallPending = false;
    COLL();
}

void ModemCore::lineReady()
{
    log(QStringLiteral(" Модем готов к работе."));
    c_.RxData.clear();
    ModemReady = true;
    write("+++ATH\r\n");
    c_.closeSerial();
    LineInitStep = DialStep = 0;
    Label_LineIniOK = true;
    TimerLineInicial = false;
    updateLamps();
    startDialAfterInit();
}

void ModemCore::tickLineInit()
{
    Out_Proc = LineInitStep;
    Out_Step = ModemTries;
    switch (LineInitStep) {
    case 0:
        c_.clearLog();
        Label_LineIniOK = false;
        ModemReady = c_.ModemError = false;
        log(QStringLiteral("Инициализация ") + c_.typeText() + QStringLiteral(" ...."));
        ModemTries = 0;
        LineInitStep = 2;
        break;
    case 2:
        if (c_.ComPortOpened) {
            LineInitStep = 3;
        } else if (++ModemTries > 10) {
            TimerLineInicial = false;
            log(QStringLiteral(" Ошибка открытия порта."));
        }
        break;
    case 3:
        log(QStringLiteral("порт ") + c_.serial.port + QStringLiteral(" открыт"));
        write("ATE0\r\n");
        LineInitStep = 4;
        break;
    case 4:
        ModemTries = 0;
        write("ATZ\r\n");
        log(QStringLiteral("Тест модема > "));
        c_.clearSerialInput();
        c_.RxData.clear();
        LineInitStep = 5;
        break;
    case 5: {
        const QByteArray a = answer();
        if (a.isEmpty()) {
            c_.appendToLastLog(QStringLiteral("."));
            if (++ModemTries > 10) {
                TimerLineInicial = false;
                failInit(true);
                LineInitStep = 0;
            }
        } else if (!a.startsWith('O')) {
            failInit(false);
            TimerLineInicial = false;
            LineInitStep = 0;
        } else {
            ModemTries = 0;
            LineInitStep = 6;
        }
        break;
    }
    case 6:
        log(QStringLiteral(" Модем определен"));
        c_.RxData.clear();
        write("ATI1\r\n");
        LineInitStep = 7;
        break;
    case 7:
        log(QStringLiteral(" Проверка линии"));
        write("ATDP 9;\r\n");
        c_.RxData.clear();
        ModemTries = 0;
        LineInitStep = 8;
        break;
    case 8:
        if (!c_.RxData.isEmpty()) {
            ModemTries = 0;
            LineInitStep = 9;
        } else {
            c_.appendToLastLog(QStringLiteral("."));
            if (++ModemTries > 20) {
                failInit(true);
                LineInitStep = DialStep = 0; // the timer stays on: the next tick starts over
            }
        }
        break;
    case 9: {
        const QByteArray a = answer();
        if (a == "NO DIALTONE") {
            c_.RxData.clear();
            write("+++ATH\r\n");
            c_.closeSerial();
            log(QStringLiteral(" Ошибка на линии связи"));
            LineInitStep = DialStep = 0;
            TimerLineInicial = false;
        } else if (a == "OK" || a == "NO CARRIER") {
            lineReady();
        }
        break;
    }
    default:
        LineInitStep = 0;
        break;
    }
    updateLamps();
}

void ModemCore::tickGsmInit()
{
    Out_Proc = ModemTries;
    Out_Step = GsmInitStep;
    const QByteArray a = answer();
    switch (GsmInitStep) {
    case 0:
        Label_GSMIniOK = false;
        c_.clearLog();
        log(QStringLiteral("Инициализация ") + c_.typeText() + QStringLiteral(" ...."));
        ModemTries = 0;
        GsmInitStep = 2;
        break;
    case 2:
        if (c_.ComPortOpened) {
            GsmInitStep = 3;
        } else if (++ModemTries >= 11) {
            TimerGSMInicial = false;
            log(QStringLiteral(" Ошибка открытия порта."));
        }
        break;
    case 3:
        ModemTries = 0;
        log(QStringLiteral("порт открыт"));
        log(QStringLiteral("Тест модема > "));
        write("ATZ\r\n");
        GsmInitStep = 4;
        break;
    case 4:
        ModemTries = 0;
        write("ATE0\r\n");
        GsmInitStep = 5;
        break;
    case 5:
        if (a.isEmpty()) {
            c_.appendToLastLog(QStringLiteral("."));
            if (++ModemTries >= 11) {
                TimerGSMInicial = false;
                failInit(true);
            }
        } else if (!a.startsWith('O')) {
            if (++ModemTries >= 11) {
                TimerGSMInicial = false;
                failInit(false);
            }
        } else {
            GsmInitStep = 6;
        }
        break;
    case 6:
        write("ATE0\r\n");
        GsmInitStep = 7;
        break;
    case 7:
        TimerGSMInicial = false;
        Label_GSMIniOK = true;
        log(c_.typeText() + QStringLiteral(" : OK"));
        updateLamps();
        startDialAfterInit();
        break;
    default:
        GsmInitStep = 0;
        break;
    }
    updateLamps();
}

// ---- Dialling, supervision, hang-up -------------------------------------------------------------------------

// A dial reads only the answers to its own commands: a line left from before (the "NO CARRIER" of the last
// connection, still queued behind the hang-up) would otherwise end it at its first tick.
void ModemCore::COLL()
{
    if (!c_.ComPortOpened)
        c_.openSerial();
    if (c_.ComPortOpened) {
        c_.RxData.clear();
        c_.clearSerialInput();
        DialStep = 0;
        TimerCALL = true;
    }
}

void ModemCore::stopDial(const QString &message)
{
    log(message);
    TimerCALL = false;
    ModemConnected = false;
    DialStep = 0;
    ModATH();
}

void ModemCore::tickCall()
{
    Out_Proc = 0;
    Out_Step = DialStep;
    if (!modemInitialised()) {
        TimerCALL = false;
        CallPending = true;
        ComPortIni();
    }
    const QByteArray a = answer7();
    if (DialStep == 0 && !c_.ComPortOpened)
        c_.openSerial();
    if (DialStep == 2)
        write("AT\r\n");
    if (DialStep == 6 && a == "OK") {
        write("ATD " + toCp1251(c_.ComboBoxCALL) + "\r\n");
        log(QStringLiteral("Набор номера: ") + c_.ComboBoxCALL);
    }
    if (a == "CONNECT") {
        log(QStringLiteral("Соединение: ") + c_.ComboBoxCALL);
        c_.RxData.clear(); // the modem's word, not data for the engine
        carrierLost = false;
        TimerCALL = false;
        DialStep = 0;
        ModemConnected = true;
        TimerConnect = true;
    } else if (a == "NO CARR") {
        stopDial(QStringLiteral("Ошибка соединения"));
    } else if (a == "ERROR") {
        stopDial(QStringLiteral("Ошибка модема"));
    } else if (a == "BUSY") {
        stopDial(QStringLiteral("Модем занят"));
    }
    if (DialStep >= kDialLimitTicks) {
        TimerCALL = false;
        DialStep = 0;
        ModemConnected = false;
        log(QStringLiteral("Таймаут (1мин)"));
        ModATH();
    } else {
        ++DialStep;
    }
    updateLamps();
}

void ModemCore::tickConnect()
{
    const QByteArray a = carrierLost ? QByteArray("NO CARR") : peek7();
    carrierLost = false;
    QString message;
    if (a == "NO CARR")
        message = QStringLiteral("Соединение разорвано");
    else if (a == "ERROR")
        message = QStringLiteral("Ошибка модема");
    else if (a == "BUSY")
        message = QStringLiteral("Модем занят");
    if (message.isEmpty())
        return;
    log(message);
    c_.RxData.clear();
    TimerConnect = false;
    ModemConnected = false;
    DialStep = 0;
    ModATH();
    updateLamps();
}

// The original blocked the GUI thread for the two pauses; here they are a timed sequence on the clock.
void ModemCore::ModATH()
{
    if (!c_.ComPortOpened)
        return;
    TimerCALL = false;
    hangupStage = 1;
    hangupDueMs_ = Clock::instance().monotonicMs() + kHangupPauseMs;
    updateLamps(); // the link is down from here: no frame may fall into the escape's guard time
}

void ModemCore::hangUpAndClose()
{
    if (!c_.ComPortOpened)
        return;
    closeAfterHangup_ = true;
    if (hangupStage == 0)
        ModATH();
}

void ModemCore::tickHangup()
{
    if (hangupStage == 0 || Clock::instance().monotonicMs() < hangupDueMs_)
        return;
    if (hangupStage == 1) {
        write("+++");
        hangupStage = 2;
        hangupDueMs_ = Clock::instance().monotonicMs() + kHangupPauseMs;
        return;
    }
    hangupStage = 0;
    ModemConnected = false;
    TimerConnect = false;
    write("ATH\r\n");
    if (closeAfterHangup_) {
        closeAfterHangup_ = false;
        c_.closeSerial();
    }
    updateLamps();
}

// ---- Answering ----------------------------------------------------------------------------------------------

void ModemCore::iLedRoundRINGClick()
{
    if (TimerRING) {
        TimerRING = false;
        return;
    }
    if (!c_.ComPortOpened)
        c_.openSerial();
    if (!ModemReady)
        return;
    ModemTries = 0;
    RingStep = 0;
    c_.RxData.clear();
    TimerRING = true;
    log(QStringLiteral(" Режим ожидания вызова"));
}

void ModemCore::tickRing()
{
    Out_Proc = RingStep;
    Out_Step = ModemTries;
    const QByteArray a = answer();
    if (RingStep == 0) {
        if (a == "RING") {
            log(QStringLiteral(" Вызов"));
            write("ATA\r\n");
            ModemConnected = false;
            ModemTries = 0;
            RingStep = 1;
            c_.RxData.clear();
        }
        return;
    }
    ++ModemTries;
    const QByteArray a7 = a.left(7);
    if (ModemTries < kRingTries) {
        if (a7 == "CONNECT") {
            log(QStringLiteral(" Соединение с удаленным модемом"));
            c_.RxData.clear();
            carrierLost = false;
            ModemConnected = true;
            ModemTries = 0;
            TimerRING = false;
            TimerConnect = true;
            log(QStringLiteral(" Режим связи "));
            updateLamps();
        } else if (a7 == "NO CARR") {
            log(QStringLiteral(" Соединение прервано вызывающим"));
            ModemConnected = false;
            TimerRING = false;
            ModemTries = 0;
        }
        return;
    }
    log(QStringLiteral(" Вызов не от модема, или сбой на линии"));
    ModemConnected = false;
    ModemTries = 0;
    write("+++ATH\r\n");
}

void ModemCore::Button_SendClick(const QString &line)
{
    if (!c_.ComPortOpened)
        return;
    log(line);
    write(toCp1251(line) + "\r\n");
}

void ModemCore::tick100ms()
{
    ++baseTicks_;
    if (TimerConnect)
        tickConnect();
    tickHangup();
    if (baseTicks_ % (kInitTickMs / kBaseTickMs) == 0) {
        if (TimerLineInicial)
            tickLineInit();
        if (TimerGSMInicial)
            tickGsmInit();
    }
    if (TimerCALL && baseTicks_ % (kCallTickMs / kBaseTickMs) == 0)
        tickCall();
    if (TimerRING && baseTicks_ % (kRingTickMs / kBaseTickMs) == 0)
        tickRing();
}

} // namespace scada
