#pragma once
// The information lists of the server page: the machine's IPv4 addresses and the well-known ports with their
// service names. Choosing an entry does nothing.
#include <QString>
#include <QStringList>

namespace scada {

// `FillIPList`: "127.0.0.1" first, then the machine's other IPv4 addresses.
QStringList FillIPList();
// `PortToText`: the comma-separated names the system's services list gives the port; empty when none.
QString PortToText(int port);
// The entries of `cboPorts`: "Any", then "<port>: <names>" for each port the services list names, ascending.
QStringList FillPortList();

} // namespace scada
