#include "plc/link/ModemCore.h"

#include "platform/Clock.h"
#include "platform/Codec1251.h"
#include "plc/engine/ProtocolScript.h"

namespace scada {

namespace {
// Result codes that end a dial (their first seven characters, as the dial machine compares them) and what the
// log says of each. A line with no dial tone or a number that does not answer is as final as a busy one: the
// dial ends at once instead of waiting out its minute.
struct DialRefusal {
    const char *code;
    const char16_t *message;
};
constexpr DialRefusal kDialRefusals[] = {
    {"NO CARR", u"Ошибка соединения"}, {"ERROR", u"Ошибка модема"}, {"BUSY", u"Модем занят"},
    {"NO DIAL", u"Нет гудка в линии"}, {"NO ANSW", u"Нет ответа"},
};
} // namespace

ModemCore::ModemCore(ModemPort &port) : port_(port) {}

QByteArray ModemCore::answer()
{
    answer_ = UpperAsciiCopy(answer_.trimmed());
    return answer_;
}

QByteArray ModemCore::answer7() { return answer().left(7); }

bool ModemCore::callUnderWay() const
{
    return TimerCALL || CallPending || (TimerRING && RingStep == RingPhase::Answered) ||
           afterHangup_ != AfterHangup::Nothing;
}

bool ModemCore::busy() const
{
    return ModemConnected || TimerCALL || TimerLineInicial || TimerGSMInicial || TimerRING ||
           afterHangup_ != AfterHangup::Nothing;
}

// Only the GSM modem takes the GSM initialisation; every other type (a dial asked for with COM selected) the line
// modem's.
bool ModemCore::gsmSelected() const { return port_.typeIndex() == int(LinkType::GsmModem); }

bool ModemCore::modemInitialised() const
{
    const int t = port_.typeIndex();
    return (t == int(LinkType::LineModem) && Label_LineIniOK) || (t == int(LinkType::GsmModem) && Label_GSMIniOK);
}

// ---- Initialisation -----------------------------------------------------------------------------------------

void ModemCore::Bt_InicialClick()
{
    TimerLineInicial = TimerGSMInicial = TimerCALL = TimerConnect = TimerRING = false;
    ComPortIni();
}

void ModemCore::ComPortIni()
{
    if (!port_.portOpen())
        port_.openPort();
    ModemTries = 0;
    answer_.clear();
    ModemReady = ModemConnected = ModemError = false;
    TimerLineInicial = TimerGSMInicial = false;
    LineInitStep = LineInitPhase::Start;
    GsmInitStep = GsmInitPhase::Start;
    DialStep = 0;
    if (gsmSelected())
        TimerGSMInicial = true;
    else
        TimerLineInicial = true;
}

void ModemCore::failInit(bool noAnswer)
{
    ModemError = true;
    if (noAnswer)
        log(QStringLiteral(" Модем не отвечает."));
    log(QStringLiteral(" Ошибка инициализации модема."));
    port_.closePort();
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
    answer_.clear();
    ModemReady = true;
    write("+++ATH\r\n");
    port_.closePort();
    LineInitStep = LineInitPhase::Start;
    DialStep = 0;
    Label_LineIniOK = true;
    TimerLineInicial = false;
    startDialAfterInit();
}

void ModemCore::lineInitAnswer()
{
    const QByteArray a = answer();
    if (a.isEmpty()) {
        port_.appendToLastLog(QStringLiteral("."));
        if (++ModemTries > 10) {
            TimerLineInicial = false;
            failInit(true);
            LineInitStep = LineInitPhase::Start;
        }
    } else if (!a.startsWith('O')) {
        failInit(false);
        TimerLineInicial = false;
        LineInitStep = LineInitPhase::Start;
    } else {
        ModemTries = 0;
        LineInitStep = LineInitPhase::Identify;
    }
}

void ModemCore::lineTestAnswer()
{
    const QByteArray a = answer();
    if (a == "NO DIALTONE") {
        answer_.clear();
        write("+++ATH\r\n");
        port_.closePort();
        log(QStringLiteral(" Ошибка на линии связи"));
        LineInitStep = LineInitPhase::Start;
        DialStep = 0;
        TimerLineInicial = false;
    } else if (a == "OK" || a == "NO CARRIER") {
        lineReady();
    }
}

void ModemCore::tickLineInit()
{
    Out_Proc = int(LineInitStep);
    Out_Step = ModemTries;
    switch (LineInitStep) {
    case LineInitPhase::Start:
        port_.clearLog();
        Label_LineIniOK = false;
        ModemReady = ModemError = false;
        log(QStringLiteral("Инициализация ") + port_.typeText() + QStringLiteral(" ...."));
        ModemTries = 0;
        LineInitStep = LineInitPhase::AwaitPort;
        break;
    case LineInitPhase::AwaitPort:
        if (port_.portOpen()) {
            LineInitStep = LineInitPhase::EchoOff;
        } else if (++ModemTries > 10) {
            TimerLineInicial = false;
            log(QStringLiteral(" Ошибка открытия порта."));
        }
        break;
    case LineInitPhase::EchoOff:
        log(QStringLiteral("порт ") + port_.portName() + QStringLiteral(" открыт"));
        write("ATE0\r\n");
        LineInitStep = LineInitPhase::Reset;
        break;
    case LineInitPhase::Reset:
        ModemTries = 0;
        write("ATZ\r\n");
        log(QStringLiteral("Тест модема > "));
        port_.clearInput();
        answer_.clear();
        LineInitStep = LineInitPhase::ResetAnswer;
        break;
    case LineInitPhase::ResetAnswer:
        lineInitAnswer();
        break;
    case LineInitPhase::Identify:
        log(QStringLiteral(" Модем определен"));
        answer_.clear();
        write("ATI1\r\n");
        LineInitStep = LineInitPhase::LineTest;
        break;
    case LineInitPhase::LineTest:
        log(QStringLiteral(" Проверка линии"));
        write("ATDP 9;\r\n");
        answer_.clear();
        ModemTries = 0;
        LineInitStep = LineInitPhase::LineTestWait;
        break;
    case LineInitPhase::LineTestWait:
        if (!answer_.isEmpty()) {
            ModemTries = 0;
            LineInitStep = LineInitPhase::LineTestAnswer;
        } else {
            port_.appendToLastLog(QStringLiteral("."));
            if (++ModemTries > 20) {
                failInit(true);
                // The timer stays on: the next tick starts over.
                LineInitStep = LineInitPhase::Start;
                DialStep = 0;
            }
        }
        break;
    case LineInitPhase::LineTestAnswer:
        lineTestAnswer();
        break;
    }
}

void ModemCore::gsmInitAnswer(const QByteArray &a)
{
    if (a.isEmpty()) {
        port_.appendToLastLog(QStringLiteral("."));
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
        GsmInitStep = GsmInitPhase::EchoOffAgain;
    }
}

void ModemCore::tickGsmInit()
{
    Out_Proc = ModemTries;
    Out_Step = int(GsmInitStep);
    const QByteArray a = answer();
    switch (GsmInitStep) {
    case GsmInitPhase::Start:
        Label_GSMIniOK = false;
        port_.clearLog();
        log(QStringLiteral("Инициализация ") + port_.typeText() + QStringLiteral(" ...."));
        ModemTries = 0;
        GsmInitStep = GsmInitPhase::AwaitPort;
        break;
    case GsmInitPhase::AwaitPort:
        if (port_.portOpen()) {
            GsmInitStep = GsmInitPhase::Reset;
        } else if (++ModemTries >= 11) {
            TimerGSMInicial = false;
            log(QStringLiteral(" Ошибка открытия порта."));
        }
        break;
    case GsmInitPhase::Reset:
        ModemTries = 0;
        log(QStringLiteral("порт открыт"));
        log(QStringLiteral("Тест модема > "));
        // As the line modem does: a line left from before the port was opened is no answer to the reset.
        port_.clearInput();
        answer_.clear();
        write("ATZ\r\n");
        GsmInitStep = GsmInitPhase::EchoOff;
        break;
    case GsmInitPhase::EchoOff:
        ModemTries = 0;
        write("ATE0\r\n");
        GsmInitStep = GsmInitPhase::Answer;
        break;
    case GsmInitPhase::Answer:
        gsmInitAnswer(a);
        break;
    case GsmInitPhase::EchoOffAgain:
        write("ATE0\r\n");
        GsmInitStep = GsmInitPhase::Ready;
        break;
    case GsmInitPhase::Ready:
        TimerGSMInicial = false;
        Label_GSMIniOK = true;
        log(port_.typeText() + QStringLiteral(" : OK"));
        startDialAfterInit();
        break;
    }
}

// ---- Dialling, supervision, hang-up -------------------------------------------------------------------------

void ModemCore::COLL()
{
    if (dataConnection()) {
        log(QStringLiteral("Набор отменен: соединение уже установлено"));
        return;
    }
    if (TimerCALL || CallPending || afterHangup_ == AfterHangup::Dial) {
        log(QStringLiteral("Набор отменен: номер уже набирается"));
        return;
    }
    const QString number = port_.dialNumber().trimmed();
    if (number.isEmpty()) {
        log(QStringLiteral("Набор отменен: номер не задан"));
        return;
    }
    dialNumber_ = number;
    // A late "ATH" would abort the new call: the dial starts once the hang-up is through.
    if (hangingUp()) {
        afterHangup_ = AfterHangup::Dial;
        log(QStringLiteral("Ожидание разъединения: набор номера после него"));
        return;
    }
    startDial();
}

// A dial reads only the answers to its own commands: a line left from before (the "NO CARRIER" of the last
// connection, still queued behind the hang-up) would otherwise end it at its first tick.
void ModemCore::startDial()
{
    if (!port_.portOpen())
        port_.openPort();
    if (!port_.portOpen())
        return;
    answer_.clear();
    port_.clearInput();
    DialStep = 0;
    TimerCALL = true;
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
    if (DialStep == kDialOpenTick && !port_.portOpen())
        port_.openPort();
    if (DialStep == kDialAtTick)
        write("AT\r\n");
    if (DialStep == kDialNumberTick && a == "OK") {
        write("ATD " + toCp1251(dialNumber_) + "\r\n");
        log(QStringLiteral("Набор номера: ") + dialNumber_);
    }
    if (a == "CONNECT") {
        log(QStringLiteral("Соединение: ") + dialNumber_);
        answer_.clear();
        carrierLost_ = false;
        TimerCALL = false;
        DialStep = 0;
        ModemConnected = true;
        TimerConnect = true;
    } else {
        for (const DialRefusal &r : kDialRefusals)
            if (a == r.code) {
                stopDial(QString::fromUtf16(r.message));
                break;
            }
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
}

void ModemCore::carrierDropped()
{
    if (dataConnection())
        carrierLost_ = true;
}

QString ModemCore::connectionEnd(const QByteArray &line)
{
    const QByteArray a = UpperAsciiCopy(line.trimmed()).left(7);
    if (a == "NO CARR")
        return QStringLiteral("Соединение разорвано");
    if (a == "ERROR")
        return QStringLiteral("Ошибка модема");
    if (a == "BUSY")
        return QStringLiteral("Модем занят");
    return {};
}

void ModemCore::tickConnect()
{
    const QString message = carrierLost_ ? QStringLiteral("Соединение разорвано") : connectionEnd(answer_);
    if (message.isEmpty())
        return;
    log(message);
    answer_.clear();
    carrierLost_ = false;
    TimerConnect = false;
    ModemConnected = false;
    DialStep = 0;
    ModATH();
}

// The original blocked the GUI thread for the two pauses; here they are a timed sequence on the clock. A hang-up
// under way is not started again: its "ATH" would come late.
void ModemCore::ModATH()
{
    if (!port_.portOpen() || hangingUp())
        return;
    TimerCALL = false;
    hangup_ = HangupStage::AwaitEscape;
    hangupDueMs_ = Clock::instance().monotonicMs() + kHangupPauseMs;
}

void ModemCore::hangUpAndClose()
{
    TimerLineInicial = TimerGSMInicial = TimerCALL = TimerRING = false;
    CallPending = false;
    afterHangup_ = AfterHangup::Nothing;
    if (!port_.portOpen())
        return;
    closeAfterHangup_ = true;
    ModATH();
}

// A hang-up cut short by the port closing is over, and what waited for it is dropped with it.
void ModemCore::portClosed()
{
    if (hangingUp()) {
        hangup_ = HangupStage::None;
        closeAfterHangup_ = false;
        afterHangup_ = AfterHangup::Nothing;
    }
    ModemConnected = carrierLost_ = false;
    TimerConnect = false;
}

void ModemCore::tickHangup()
{
    if (!hangingUp() || Clock::instance().monotonicMs() < hangupDueMs_)
        return;
    if (hangup_ == HangupStage::AwaitEscape) {
        write("+++");
        hangup_ = HangupStage::AwaitHangup;
        hangupDueMs_ = Clock::instance().monotonicMs() + kHangupPauseMs;
        return;
    }
    hangup_ = HangupStage::None;
    ModemConnected = carrierLost_ = false;
    TimerConnect = false;
    write("ATH\r\n");
    if (closeAfterHangup_) {
        closeAfterHangup_ = false;
        port_.closePort();
    }
    runAfterHangup();
}

void ModemCore::runAfterHangup()
{
    const AfterHangup next = afterHangup_;
    afterHangup_ = AfterHangup::Nothing;
    if (next == AfterHangup::Dial)
        startDial();
    else if (next == AfterHangup::Answer)
        startAnswer();
}

// ---- Answering ----------------------------------------------------------------------------------------------

void ModemCore::iLedRoundRINGClick()
{
    if (TimerRING) {
        TimerRING = false;
        return;
    }
    if (!port_.portOpen())
        port_.openPort();
    if (!ModemReady)
        return;
    if (hangingUp()) {
        afterHangup_ = AfterHangup::Answer;
        log(QStringLiteral("Ожидание разъединения: ожидание вызова после него"));
        return;
    }
    startAnswer();
}

void ModemCore::startAnswer()
{
    if (!port_.portOpen())
        port_.openPort();
    ModemTries = 0;
    RingStep = RingPhase::AwaitRing;
    answer_.clear();
    TimerRING = true;
    log(QStringLiteral(" Режим ожидания вызова"));
}

void ModemCore::ringAnswered()
{
    log(QStringLiteral(" Соединение с удаленным модемом"));
    answer_.clear();
    carrierLost_ = false;
    ModemConnected = true;
    ModemTries = 0;
    TimerRING = false;
    TimerConnect = true;
    log(QStringLiteral(" Режим связи "));
}

void ModemCore::tickRing()
{
    Out_Proc = int(RingStep);
    Out_Step = ModemTries;
    const QByteArray a = answer();
    if (RingStep == RingPhase::AwaitRing) {
        if (a == "RING") {
            log(QStringLiteral(" Вызов"));
            write("ATA\r\n");
            ModemConnected = false;
            ModemTries = 0;
            RingStep = RingPhase::Answered;
            answer_.clear();
        }
        return;
    }
    ++ModemTries;
    const QByteArray a7 = a.left(7);
    if (ModemTries < kRingTries) {
        if (a7 == "CONNECT") {
            ringAnswered();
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
    if (!port_.portOpen())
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
