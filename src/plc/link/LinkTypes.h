#pragma once
// The link's types and states, in one numbering for the settings, the channel, its modem, the PLC manager and the
// main window's sequencers.
#include <array>

namespace scada {

// The entries of the link type list; the index is the configured link type PlcTypeConnect.
enum class LinkType : int { Com = 0, LineModem = 1, GsmModem = 2, Udp = 3, Tcp = 4 };
inline constexpr int kLinkTypeCount = 5;
inline constexpr std::array<const char *, kLinkTypeCount> kLinkTypeItems = {"COM", "Line Modem", "GSM Modem",
                                                                            "UDP / IP", "TCP / IP"};

// The selected channel as the pump and the sequencers see it.
enum class LinkState {
    Down,       // nothing carries data
    Connecting, // a TCP connection attempt, or a modem dial or answer under way
    Up,         // frames may go out: the port open (COM), a socket connected, a modem data connection
    Closing,    // a modem hangs up: "+++" and "ATH" have yet to go out, nothing may be sent, the port stays open
};

} // namespace scada
