#pragma once
// The PLC side as the main window and the real-time monitor see it. Their sequencers, toolbars, refresh cycle and
// archive viewers reach the PLC manager only through these interfaces; the program entry hands the window over
// once, and the exchange comes with it:
//   PlcWindowControl: the manager's window: creation state, placement, pages, the operator login (TPLC_Form);
//   ExchangeControl: the exchange behind it: link, engine, reconnection, dumps, archive, command server (PlcManager);
//   LinkControl: the link channel, as the manager and the sequencers drive it (the manager's ChannelLink).
// The Modbus TCP server's window is reached as its own ModbusControl (plc/modbus/ModbusControl.h).
#include "platform/ExceptionLineSink.h"
#include "plc/link/LinkTypes.h"

#include <QByteArray>
#include <QString>

namespace scada {

class AccessSession;
class ArcLink;
class ExchangeControl;

// The link side the manager and the main window's sequencers drive: the link channel implements it.
class LinkControl {
public:
    virtual ~LinkControl() = default;
    virtual LinkState linkState() const = 0;
    bool linkUp() const { return linkState() == LinkState::Up; } // Led_Connect
    virtual int typeIndex() const = 0;                  // ComBoxTypeConnect's entry (LinkType), -1 for none
    virtual QString typeText() const = 0;               // ComBoxTypeConnect's text
    virtual QString typeDescription() const = 0;        // TypeConnectEdit
    virtual void setTypeConnect(int type) = 0;
    virtual void setHostAddr(int port, int a, int b, int c, int d, int host) = 0;
    virtual void connectChannel() = 0;
    virtual void disconnectAll() = 0;
    // The channel's indication tick (TimerIndication) on, with the window's caption "Связь с PLC", or off.
    virtual void startIndication() {}
    virtual void stopIndication() {}
    // The channel's window hidden, or closed with the serial port and the UDP socket.
    virtual void hideWindow() {}
    virtual void closeWindow() {}
    // Hides the window when shown, else shows it as a terminal at the given top and width.
    virtual void toggleTerminal(int top, int width) { Q_UNUSED(top); Q_UNUSED(width); }
};

class PlcWindowControl {
public:
    virtual ~PlcWindowControl() = default;

    // Set as the last act of the manager's creation; start-up stops at its step 1 without it.
    virtual bool FormReady() const = 0;
    // The network configuration's error text; empty when it loaded.
    virtual const QString &ConfigError() const = 0;

    // The close button only hides the window while this is on.
    virtual void SetHideOnClose(bool hide) = 0;
    virtual void showWindow() = 0;
    virtual void hideWindow() = 0;
    // Its PageControl shows `page`.
    virtual void showPage(int page) = 0;
    // The station tree scrolls station node 1 into view.
    virtual void ScrollToFirstStation() = 0;
    // Shows or hides the link channel window as a terminal (its key BitBtnTerminal).
    virtual void toggleTerminal() = 0;
    // Writes the placement into [TPLC_Form] of an existing INI file.
    virtual void SaveFormPos(const QString &iniFile) const = 0;
    // Closed for good (shutdown): the close is not turned into hiding.
    virtual void closeWindow() = 0;

    // The operator login of the access button; the access period follows from its result.
    virtual void login() = 0;
    // The operator's access period, whose caption the main window's access button shows too.
    virtual const AccessSession &access() const = 0;
    // The exchange the window shows, which the windows it is handed to drive.
    virtual ExchangeControl &exchange() = 0;
};

class ExchangeControl : public ExceptionLineSink {
public:
    virtual ~ExchangeControl() = default;

    // The link channel; nullptr until the channel window exists.
    virtual LinkControl *link() const = 0;
    // The archive viewers' way to the interpreter, the engine's queue and the reply field.
    virtual ArcLink &archiveLink() = 0;
    // The engine in cycle mode, reset and started, then turbo mode on (its click behaviour applies).
    virtual void startExchange() = 0;
    // The reconnect timer (channel 5 of TimerProtocol).
    virtual void setReconnectOn(bool on) = 0;
    // Demonstration mode: every stored dump into the station images.
    virtual void loadDumps() = 0;
    // The partly filled data-archive blocks, written before the manager goes.
    virtual void writePartialArchive() = 0;

    // The command server: its start switch, a start (true when it listens afterwards), its error texts.
    virtual bool serverSwitchOn() const = 0;
    virtual bool startServer() = 0;
    virtual QString serverErrorsText() const = 0;
    // Shutdown: the command server takes no more requests; every LISTCOM line it answered is in the operator-action
    // list when this returns. Nothing when it does not run.
    virtual void stopServer() = 0;

    // Another station's protocol (the real-time monitor's station selection): the engine's step (channel 1) stops
    // first, the script file replaces the table, the engine is reset and started again; the manager's window shows
    // `label` and the new script. False, changing nothing, when the file cannot be read.
    virtual bool switchProtocol(const QString &path, const QString &label) = 0;

    // The engine's current script line, for the exception line's context.
    QByteArray engineLine() const override = 0;
    // The exception line goes to the manager's message pane.
    void addExceptionLine(const QString &line) override = 0;
};

} // namespace scada
