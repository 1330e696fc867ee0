#pragma once
// The link channel window as the link's owner drives it: bound to the channel core it shows, shown as a terminal, its caption once the link settings
// are applied, hidden and closed. TConnectForm implements it; the PLC manager's ChannelLink forwards to it.
#include <QRect>

namespace scada {

class ConnectCore;

class ChannelWindow {
public:
    virtual ~ChannelWindow() = default;
    // From now on the window shows and drives `core`, which outlives it.
    virtual void bindChannel(ConnectCore &core) = 0;
    // Hides a visible window; otherwise shows it in terminal mode at the manager's top, with its width minus 20.
    virtual void toggleTerminal(const QRect &managerGeometry) = 0;
    // Caption "Связь с PLC": the link settings are applied.
    virtual void showLinkStarted() = 0;
    virtual void hideWindow() = 0;
    virtual void closeWindow() = 0;
};

} // namespace scada
