#pragma once
// The link channel window as the link's owner drives it: shown as a terminal, its caption once the link settings
// are applied, hidden and closed. TConnectForm implements it; the PLC manager's ChannelLink forwards to it.
#include <QRect>

namespace scada {

class ChannelWindow {
public:
    virtual ~ChannelWindow() = default;
    // Hides a visible window; otherwise shows it in terminal mode at the manager's top, with its width minus 20.
    virtual void toggleTerminal(const QRect &managerGeometry) = 0;
    // Caption "Связь с PLC": the link settings are applied.
    virtual void showLinkStarted() = 0;
    virtual void hideWindow() = 0;
    virtual void closeWindow() = 0;
};

} // namespace scada
