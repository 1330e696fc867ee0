/*
 * Drives a modem over a serial port with AT commands through several state machines, all stepped
 * by tick100ms. The machines cover initialisation (line or GSM), dialling, supervision of an
 * established connection, a timed two-stage hang-up and answering an incoming call. They share the
 * last reply answer_, the retry counter ModemTries_ and the step counter DialStep_. They also
 * share flags that each machine switches on for the next one. A dial or answer asked for while a
 * hang-up runs is stored in afterHangup_ and started once "ATH" has gone out. view() copies the
 * state out for display.
 */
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
    // Compared with the first seven characters of the reply, so "ERROR" and "BUSY" match only a
    // reply that is exactly that word, while "NO DIAL" matches "NO DIALTONE".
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
    // Normalises answer_ in place, trimmed and upper-cased, so every later read of answer_ in the
    // same tick sees the normalised reply.
    answer_ = UpperAsciiCopy(answer_.trimmed());
    return answer_;
}

// "no carrier\r\n" becomes "NO CARR".
QByteArray ModemCore::answer7() { return answer().left(7); }

bool ModemCore::callUnderWay() const
{
    // Waiting for a RING does not count; only a call answered with "ATA" does.
    return TimerCALL_ || CallPending_ || (TimerRING_ && RingStep_ == RingPhase::Answered) ||
           afterHangup_ != AfterHangup::Nothing;
}

bool ModemCore::busy() const
{
    // Wider than callUnderWay: an established connection, a running initialisation or any wait for
    // a call also make the modem busy.
    return ModemConnected_ || TimerCALL_ || init_ != Init::Off || TimerRING_ ||
           afterHangup_ != AfterHangup::Nothing;
}

// Only the GSM modem takes the GSM initialisation; every other type (a dial asked for with COM selected) the line
// modem's.
bool ModemCore::gsmSelected() const { return port_.typeIndex() == int(LinkType::GsmModem); }

bool ModemCore::modemInitialised() const
{
    const int t = port_.typeIndex();
    // COM, UDP and TCP always give false, which makes tickCall start an initialisation.
    return (t == int(LinkType::LineModem) && Label_LineIniOK_) || (t == int(LinkType::GsmModem) && Label_GSMIniOK_);
}

ModemView ModemCore::view() const
{
    ModemView v;
    v.TimerLineInicial = init_ == Init::LineModem;
    v.TimerGSMInicial = init_ == Init::GsmModem;
    v.TimerCALL = TimerCALL_;
    v.TimerConnect = TimerConnect_;
    v.TimerRING = TimerRING_;
    // The single init_ value feeds both initialisation flags and the lamp.
    v.iLedRoundControl = init_ != Init::Off;
    v.ModemReady = ModemReady_;
    v.CallPending = CallPending_;
    v.ModemConnected = ModemConnected_;
    v.ModemError = ModemError_;
    v.Label_LineIniOK = Label_LineIniOK_;
    v.Label_GSMIniOK = Label_GSMIniOK_;
    v.Led_Modem = modemInitialised();
    v.Out_Proc = Out_Proc_;
    v.Out_Step = Out_Step_;
    return v;
}

// ---- Initialisation -----------------------------------------------------------------------------------------

void ModemCore::initialise()
{
    init_ = Init::Off;
    TimerCALL_ = TimerConnect_ = TimerRING_ = false;
    ComPortIni();
}

void ModemCore::ComPortIni()
{
    // Opening need not succeed at once; each AwaitPort phase polls portOpen for up to 11 ticks.
    if (!port_.portOpen())
        port_.openPort();
    ModemTries_ = 0;
    answer_.clear();
    ModemReady_ = ModemConnected_ = ModemError_ = false;
    LineInitStep_ = LineInitPhase::Start;
    GsmInitStep_ = GsmInitPhase::Start;
    DialStep_ = 0;
    // Set last: the next initialisation tick runs the chosen machine from its Start phase.
    init_ = gsmSelected() ? Init::GsmModem : Init::LineModem;
}

void ModemCore::failInit(bool noAnswer)
{
    ModemError_ = true;
    if (noAnswer)
        log(QStringLiteral(" Модем не отвечает."));
    log(QStringLiteral(" Ошибка инициализации модема."));
    // failInit leaves init_ and the phase to its callers.
    port_.closePort();
}

void ModemCore::startDialAfterInit()
{
    // Resumes the dial that tickCall put on hold because the modem was not yet initialised.
    if (!CallPending_)
        return;
    CallPending_ = false;
    COLL();
}

void ModemCore::lineReady()
{
    log(QStringLiteral(" Модем готов к работе."));
    answer_.clear();
    ModemReady_ = true;
    // The modem is left on hook and the port closed; dials and answers reopen it.
    write("+++ATH\r\n");
    port_.closePort();
    LineInitStep_ = LineInitPhase::Start;
    DialStep_ = 0;
    Label_LineIniOK_ = true;
    init_ = Init::Off;
    startDialAfterInit();
}

void ModemCore::lineInitAnswer()
{
    const QByteArray a = answer();
    if (a.isEmpty()) {
        port_.appendToLastLog(QStringLiteral("."));
        // One dot per empty tick; the 11th empty tick gives up with "no answer".
        if (++ModemTries_ > 10) {
            init_ = Init::Off;
            failInit(true);
            LineInitStep_ = LineInitPhase::Start;
        }
    } else if (!a.startsWith('O')) {
        failInit(false);
        init_ = Init::Off;
        LineInitStep_ = LineInitPhase::Start;
    } else {
        ModemTries_ = 0;
        LineInitStep_ = LineInitPhase::Identify;
    }
}

void ModemCore::lineTestAnswer()
{
    const QByteArray a = answer();
    // Whole-reply comparison; any other reply, or none, leaves the phase as it is for the next
    // tick.
    if (a == "NO DIALTONE") {
        answer_.clear();
        write("+++ATH\r\n");
        port_.closePort();
        log(QStringLiteral(" Ошибка на линии связи"));
        LineInitStep_ = LineInitPhase::Start;
        DialStep_ = 0;
        init_ = Init::Off;
    } else if (a == "OK" || a == "NO CARRIER") {
        lineReady();
    }
}

void ModemCore::tickLineInit()
{
    // The line machine shows phase and tries; tickGsmInit shows them the other way round.
    Out_Proc_ = int(LineInitStep_);
    Out_Step_ = ModemTries_;
    switch (LineInitStep_) {
    case LineInitPhase::Start:
        port_.clearLog();
        Label_LineIniOK_ = false;
        ModemReady_ = ModemError_ = false;
        log(QStringLiteral("Инициализация ") + port_.typeText() + QStringLiteral(" ...."));
        ModemTries_ = 0;
        LineInitStep_ = LineInitPhase::AwaitPort;
        break;
    case LineInitPhase::AwaitPort:
        if (port_.portOpen()) {
            LineInitStep_ = LineInitPhase::EchoOff;
        } else if (++ModemTries_ > 10) {
            init_ = Init::Off;
            log(QStringLiteral(" Ошибка открытия порта."));
        }
        break;
    case LineInitPhase::EchoOff:
        log(QStringLiteral("порт ") + port_.portName() + QStringLiteral(" открыт"));
        write("ATE0\r\n");
        LineInitStep_ = LineInitPhase::Reset;
        break;
    case LineInitPhase::Reset:
        ModemTries_ = 0;
        write("ATZ\r\n");
        log(QStringLiteral("Тест модема > "));
        port_.clearInput();
        answer_.clear();
        LineInitStep_ = LineInitPhase::ResetAnswer;
        break;
    case LineInitPhase::ResetAnswer:
        lineInitAnswer();
        break;
    case LineInitPhase::Identify:
        log(QStringLiteral(" Модем определен"));
        answer_.clear();
        write("ATI1\r\n");
        LineInitStep_ = LineInitPhase::LineTest;
        break;
    case LineInitPhase::LineTest:
        log(QStringLiteral(" Проверка линии"));
        write("ATDP 9;\r\n");
        answer_.clear();
        ModemTries_ = 0;
        LineInitStep_ = LineInitPhase::LineTestWait;
        break;
    case LineInitPhase::LineTestWait:
        // Any reply at all moves on; the 21st empty tick fails and the still-running timer
        // restarts from Start.
        if (!answer_.isEmpty()) {
            ModemTries_ = 0;
            LineInitStep_ = LineInitPhase::LineTestAnswer;
        } else {
            port_.appendToLastLog(QStringLiteral("."));
            if (++ModemTries_ > 20) {
                failInit(true);
                // The timer stays on: the next tick starts over.
                LineInitStep_ = LineInitPhase::Start;
                DialStep_ = 0;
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
        if (++ModemTries_ >= 11) {
            init_ = Init::Off;
            failInit(true);
        }
    } else if (!a.startsWith('O')) {
        if (++ModemTries_ >= 11) {
            init_ = Init::Off;
            failInit(false);
        }
    } else {
        GsmInitStep_ = GsmInitPhase::EchoOffAgain;
    }
}

void ModemCore::tickGsmInit()
{
    Out_Proc_ = ModemTries_;
    Out_Step_ = int(GsmInitStep_);
    // Read once before the switch, so the Answer phase judges the reply as it stood at the start
    // of this tick.
    const QByteArray a = answer();
    switch (GsmInitStep_) {
    case GsmInitPhase::Start:
        Label_GSMIniOK_ = false;
        port_.clearLog();
        log(QStringLiteral("Инициализация ") + port_.typeText() + QStringLiteral(" ...."));
        ModemTries_ = 0;
        GsmInitStep_ = GsmInitPhase::AwaitPort;
        break;
    case GsmInitPhase::AwaitPort:
        if (port_.portOpen()) {
            GsmInitStep_ = GsmInitPhase::Reset;
        } else if (++ModemTries_ >= 11) {
            init_ = Init::Off;
            log(QStringLiteral(" Ошибка открытия порта."));
        }
        break;
    case GsmInitPhase::Reset:
        ModemTries_ = 0;
        log(QStringLiteral("порт открыт"));
        log(QStringLiteral("Тест модема > "));
        // As the line modem does: a line left from before the port was opened is no answer to the reset.
        port_.clearInput();
        answer_.clear();
        write("ATZ\r\n");
        GsmInitStep_ = GsmInitPhase::EchoOff;
        break;
    case GsmInitPhase::EchoOff:
        ModemTries_ = 0;
        write("ATE0\r\n");
        GsmInitStep_ = GsmInitPhase::Answer;
        break;
    case GsmInitPhase::Answer:
        gsmInitAnswer(a);
        break;
    case GsmInitPhase::EchoOffAgain:
        write("ATE0\r\n");
        // Ready runs on the following tick, so the second "ATE0" gets one tick to go out before a
        // waiting dial begins.
        GsmInitStep_ = GsmInitPhase::Ready;
        break;
    case GsmInitPhase::Ready:
        init_ = Init::Off;
        Label_GSMIniOK_ = true;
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
    // A dial already running, on hold for initialisation, or waiting behind a hang-up is not
    // started twice.
    if (TimerCALL_ || CallPending_ || afterHangup_ == AfterHangup::Dial) {
        log(QStringLiteral("Набор отменен: номер уже набирается"));
        return;
    }
    const QString number = port_.dialNumber().trimmed();
    if (number.isEmpty()) {
        log(QStringLiteral("Набор отменен: номер не задан"));
        return;
    }
    // Kept so that a dial started later, after a hang-up or an initialisation, uses this number.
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
    // A port that will not open ends the request without a log line.
    if (!port_.portOpen())
        return;
    answer_.clear();
    port_.clearInput();
    DialStep_ = 0;
    TimerCALL_ = true;
}

void ModemCore::stopDial(const QString &message)
{
    log(message);
    TimerCALL_ = false;
    ModemConnected_ = false;
    DialStep_ = 0;
    ModATH();
}

void ModemCore::tickCall()
{
    Out_Proc_ = 0;
    Out_Step_ = DialStep_;
    // The rest of this tick still runs with the cleared answer; COLL, called when initialisation
    // ends, goes through startDial and resets DialStep_ to 0.
    if (!modemInitialised()) {
        TimerCALL_ = false;
        CallPending_ = true;
        ComPortIni();
    }
    const QByteArray a = answer7();
    if (DialStep_ == kDialOpenTick && !port_.portOpen())
        port_.openPort();
    if (DialStep_ == kDialAtTick)
        write("AT\r\n");
    // The number goes out only on its tick and only if the "AT" got "OK"; otherwise the dial runs
    // on until a refusal or its limit.
    if (DialStep_ == kDialNumberTick && a == "OK") {
        write("ATD " + toCp1251(dialNumber_) + "\r\n");
        log(QStringLiteral("Набор номера: ") + dialNumber_);
    }
    // The dial hands over to supervision: tickConnect now runs every base tick.
    if (a == "CONNECT") {
        log(QStringLiteral("Соединение: ") + dialNumber_);
        answer_.clear();
        carrierLost_ = false;
        TimerCALL_ = false;
        DialStep_ = 0;
        ModemConnected_ = true;
        TimerConnect_ = true;
    } else {
        for (const DialRefusal &r : kDialRefusals)
            if (a == r.code) {
                // A refusal ends the dial at once and starts the hang-up.
                stopDial(QString::fromUtf16(r.message));
                break;
            }
    }
    // kDialLimitTicks ticks of kCallTickMs each; stopping here also starts the hang-up.
    if (DialStep_ >= kDialLimitTicks) {
        TimerCALL_ = false;
        DialStep_ = 0;
        ModemConnected_ = false;
        log(QStringLiteral("Таймаут (1мин)"));
        ModATH();
    } else {
        ++DialStep_;
    }
}

void ModemCore::carrierDropped()
{
    // Only marks the loss; tickConnect acts on it at the next base tick.
    if (dataConnection())
        carrierLost_ = true;
}

QString ModemCore::connectionEnd(const QByteArray &line)
{
    // Any other line, an empty one included, gives an empty text, which tickConnect reads as
    // "still connected".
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
    // A lost carrier takes precedence over whatever reply is stored.
    const QString message = carrierLost_ ? QStringLiteral("Соединение разорвано") : connectionEnd(answer_);
    if (message.isEmpty())
        return;
    log(message);
    answer_.clear();
    carrierLost_ = false;
    TimerConnect_ = false;
    ModemConnected_ = false;
    DialStep_ = 0;
    ModATH();
}

// The two pauses are a timed sequence on the clock, so that the GUI thread, which runs the link and every window,
// never waits through them. A hang-up under way is not started again: its "ATH" would come late.
void ModemCore::ModATH()
{
    // Only schedules the hang-up: tickHangup sends "+++" after one pause and "ATH" after a second,
    // giving the escape sequence the silence it needs on both sides.
    if (!port_.portOpen() || hangingUp())
        return;
    TimerCALL_ = false;
    hangup_ = HangupStage::AwaitEscape;
    hangupDueMs_ = Clock::instance().monotonicMs() + kHangupPauseMs;
}

void ModemCore::hangUpAndClose()
{
    // Cancels everything, deferred dials and answers included, before hanging up.
    init_ = Init::Off;
    TimerCALL_ = TimerRING_ = false;
    CallPending_ = false;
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
    ModemConnected_ = carrierLost_ = false;
    TimerConnect_ = false;
}

void ModemCore::tickHangup()
{
    // Polled on the 100 ms base tick, so each pause ends at the first tick on or after its due
    // time.
    if (!hangingUp() || Clock::instance().monotonicMs() < hangupDueMs_)
        return;
    if (hangup_ == HangupStage::AwaitEscape) {
        write("+++");
        hangup_ = HangupStage::AwaitHangup;
        hangupDueMs_ = Clock::instance().monotonicMs() + kHangupPauseMs;
        return;
    }
    // Second stage: the connection counts as ended from here on.
    hangup_ = HangupStage::None;
    ModemConnected_ = carrierLost_ = false;
    TimerConnect_ = false;
    write("ATH\r\n");
    if (closeAfterHangup_) {
        closeAfterHangup_ = false;
        port_.closePort();
    }
    // Runs after the port may have been closed; hangUpAndClose clears afterHangup_, so a closing
    // hang-up starts nothing.
    runAfterHangup();
}

void ModemCore::runAfterHangup()
{
    const AfterHangup next = afterHangup_;
    // Cleared before running, so a startDial that cannot open the port leaves nothing pending.
    afterHangup_ = AfterHangup::Nothing;
    if (next == AfterHangup::Dial)
        startDial();
    else if (next == AfterHangup::Answer)
        startAnswer();
}

// ---- Answering ----------------------------------------------------------------------------------------------

void ModemCore::toggleWaitForCall()
{
    // A second call stops the wait for a call.
    if (TimerRING_) {
        TimerRING_ = false;
        return;
    }
    if (!port_.portOpen())
        port_.openPort();
    // In this file only lineReady sets ModemReady_.
    if (!ModemReady_)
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
    ModemTries_ = 0;
    RingStep_ = RingPhase::AwaitRing;
    answer_.clear();
    TimerRING_ = true;
    log(QStringLiteral(" Режим ожидания вызова"));
}

void ModemCore::ringAnswered()
{
    log(QStringLiteral(" Соединение с удаленным модемом"));
    answer_.clear();
    carrierLost_ = false;
    ModemConnected_ = true;
    ModemTries_ = 0;
    TimerRING_ = false;
    TimerConnect_ = true;
    log(QStringLiteral(" Режим связи "));
}

void ModemCore::tickRing()
{
    Out_Proc_ = int(RingStep_);
    Out_Step_ = ModemTries_;
    const QByteArray a = answer();
    if (RingStep_ == RingPhase::AwaitRing) {
        // Only a reply that is exactly "RING" counts; other lines are ignored while waiting.
        if (a == "RING") {
            log(QStringLiteral(" Вызов"));
            write("ATA\r\n");
            ModemConnected_ = false;
            ModemTries_ = 0;
            RingStep_ = RingPhase::Answered;
            answer_.clear();
        }
        return;
    }
    // Ticks since "ATA"; before kRingTries, "CONNECT" opens the connection and "NO CARR" ends the
    // wait.
    ++ModemTries_;
    const QByteArray a7 = a.left(7);
    if (ModemTries_ < kRingTries) {
        if (a7 == "CONNECT") {
            ringAnswered();
        } else if (a7 == "NO CARR") {
            log(QStringLiteral(" Соединение прервано вызывающим"));
            ModemConnected_ = false;
            TimerRING_ = false;
            ModemTries_ = 0;
        }
        return;
    }
    // At the limit the modem is hung up, but TimerRING_ and the Answered phase stay as they are,
    // and counting starts over from 0.
    log(QStringLiteral(" Вызов не от модема, или сбой на линии"));
    ModemConnected_ = false;
    ModemTries_ = 0;
    write("+++ATH\r\n");
}

void ModemCore::sendCommand(const QString &line)
{
    // Dropped without a log line while the port is closed.
    if (!port_.portOpen())
        return;
    log(line);
    write(toCp1251(line) + "\r\n");
}

void ModemCore::tick100ms()
{
    ++baseTicks_;
    if (TimerConnect_)
        tickConnect();
    tickHangup();
    // Each machine runs every n-th base tick, where n is its period divided by kBaseTickMs; a 500
    // ms period on a 100 ms base would run on every fifth tick.
    if (baseTicks_ % (kInitTickMs / kBaseTickMs) == 0) {
        if (init_ == Init::LineModem)
            tickLineInit();
        if (init_ == Init::GsmModem)
            tickGsmInit();
    }
    // Runs after tickHangup, so a dial started by a hang-up ending in this tick can take its first
    // step in the same tick.
    if (TimerCALL_ && baseTicks_ % (kCallTickMs / kBaseTickMs) == 0)
        tickCall();
    if (TimerRING_ && baseTicks_ % (kRingTickMs / kBaseTickMs) == 0)
        tickRing();
}

} // namespace scada
