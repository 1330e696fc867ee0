#pragma once
// The Hayes modem on the link's serial port (link types "Line Modem" and "GSM Modem"): initialisation of a line
// or GSM modem, dialling, supervision of a dial-up connection, answering a call, and the hang-up. Each machine
// writes commands to the port, reads the modem's answers from the channel's RxData (one line per indication
// tick) and reports in the channel's log. GUI-free: tick100ms() runs every machine at its own period.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace scada {

class ConnectCore;

class ModemCore {
public:
    static constexpr int kBaseTickMs = 100;      // TimerConnect's period; the others are multiples of it
    static constexpr int kInitTickMs = 500;      // TimerLineInicial, TimerGSMInicial
    static constexpr int kCallTickMs = 500;      // TimerCALL
    static constexpr int kRingTickMs = 1000;     // TimerRING
    static constexpr int kHangupPauseMs = 2000;  // before "+++" and before "ATH"
    static constexpr int kDialLimitTicks = 120;  // one minute of dialling
    static constexpr int kRingTries = 30;        // seconds to wait for CONNECT after ATA

    explicit ModemCore(ConnectCore &channel);

    // --- Operator actions -----------------------------------------------------------------------------------
    void Bt_InicialClick();               // stops every machine, then initialises
    void ComPortIni();                    // starts the initialisation for the selected modem kind
    void COLL();                          // ButtonCOLL: dials ComboBoxCALL
    void ModATH();                        // ButtonAbort: hangs up ("+++", pause, "ATH")
    void iLedRoundRINGClick();            // starts or stops waiting for a call
    void Button_SendClick(const QString &line); // a command line of Edit_Data

    // --- Ticks ----------------------------------------------------------------------------------------------
    // Every kBaseTickMs: runs each machine that is on when its period is due, and the hang-up.
    void tick100ms();
    void tickLineInit();
    void tickGsmInit();
    void tickCall();
    void tickConnect();
    void tickRing();
    void tickHangup();

    // --- State ----------------------------------------------------------------------------------------------
    int LineInitStep = 0, GsmInitStep = 0, DialStep = 0, RingStep = 0, ModemTries = 0;
    bool ModemReady = false, CallPending = false, ModemConnected = false;
    bool TimerLineInicial = false, TimerGSMInicial = false, TimerCALL = false, TimerConnect = false,
         TimerRING = false;
    bool Label_LineIniOK = false, Label_GSMIniOK = false;
    int Out_Proc = 0, Out_Step = 0;
    bool carrierLost = false; // the modem said "NO CARRIER" during a data connection
    int hangupStage = 0; // 0 none, 1 waiting to send "+++", 2 waiting to send "ATH"

    // The lamps of the channel window that follow the machines.
    bool iLedRoundControl() const { return TimerLineInicial || TimerGSMInicial; }
    bool modemInitialised() const;
    // A data connection counts as the link being up until the carrier drops or a hang-up starts.
    bool dataConnection() const { return ModemConnected && hangupStage == 0; }
    // Some machine is running or a connection stands: a connect request must not start another dial.
    bool busy() const;
    // Hangs up, then closes the port once "ATH" has gone out.
    void hangUpAndClose();

private:
    QByteArray answer();        // RxData trimmed and upper-cased (written back)
    QByteArray answer7();       // its first 7 characters
    QByteArray peek7() const;   // the same without touching RxData, which may hold data for the pump
    void write(const QByteArray &command);
    void log(const QString &line);
    void failInit(bool noAnswer);
    void lineReady();
    void startDialAfterInit();
    void stopDial(const QString &message);
    void updateLamps();

    ConnectCore &c_;
    int64_t hangupDueMs_ = 0;
    bool closeAfterHangup_ = false;
    int baseTicks_ = 0;
};

} // namespace scada
