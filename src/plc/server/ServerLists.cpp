/*
 * Builds the server page's information lists from the system. IPv4 addresses come from
 * QNetworkInterface. Port entries come from the services database, read with getservent and then
 * named port by port through getservbyport_r. FillPortList calls PortToText once per port, so each
 * port costs one lookup per protocol.
 */
#include "plc/server/ServerLists.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <arpa/inet.h>
#include <netdb.h>
#include <set>

namespace scada {

QStringList FillIPList()
{
    // Loopback is put in first, so the duplicate check keeps it at the head even when the
    // interface scan returns it too.
    QStringList out{QStringLiteral("127.0.0.1")};
    for (const QHostAddress &a : QNetworkInterface::allAddresses()) {
        if (a.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        const QString text = a.toString();
        if (!out.contains(text))
            out.append(text);
    }
    return out;
}

QString PortToText(int port)
{
    QStringList names;
    for (const char *proto : {"tcp", "udp"}) {
        servent entry{};
        servent *found = nullptr;
        char buffer[4096];
        // The reentrant lookup fills `entry` inside the local buffer. A nonzero return or a null
        // result just skips that protocol.
        if (getservbyport_r(htons(static_cast<uint16_t>(port)), proto, &entry, buffer, sizeof buffer, &found) != 0 ||
            !found)
            continue;
        const QString name = QString::fromLocal8Bit(found->s_name);
        if (!names.contains(name))
            names.append(name);
        for (char **alias = found->s_aliases; alias && *alias; ++alias) {
            const QString a = QString::fromLocal8Bit(*alias);
            if (!names.contains(a))
                names.append(a);
        }
    }
    return names.join(QLatin1Char(','));
}

QStringList FillPortList()
{
    std::set<int> ports;
    setservent(0);
    // Ports arrive in network byte order. The std::set sorts them ascending and merges a port that
    // is listed for both tcp and udp.
    while (const servent *s = getservent())
        ports.insert(ntohs(static_cast<uint16_t>(s->s_port)));
    endservent();
    QStringList out{QStringLiteral("Any")};
    for (int p : ports)
        out.append(QStringLiteral("%1: %2").arg(p).arg(PortToText(p)));
    return out;
}

} // namespace scada
