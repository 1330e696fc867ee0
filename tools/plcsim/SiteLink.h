#pragma once
// The station a site's UDP link calls, read from the site's own "System/INI/PLCM.ini" ([PLC_NET]: the link type,
// the station's address and port), so that the simulator answers where the program will call. Read here with
// plcsim's own reader: the simulator shares no code with the program.
#include <QHostAddress>
#include <QString>

namespace plcsim {

struct SiteLink {
    QHostAddress address;
    quint16 port = 0;
};

// False with the reason when the file is missing, the link is not UDP (a serial line, a modem, or a TCP link,
// which on the example sites reaches another workstation's command server rather than a PLC), or the address or
// port does not read.
bool readSiteLink(const QString &siteFolder, SiteLink *link, QString *error);

} // namespace plcsim
