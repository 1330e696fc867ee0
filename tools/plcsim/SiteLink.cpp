/*
 * Finds the site's "System/INI/PLCM.ini" folder by folder without regard to case, reads its
 * [PLC_NET] keys and checks in turn the link type, the port and the four address octets. The first
 * check that fails ends the read with its reason, and only a full pass fills the SiteLink.
 */
#include "SiteLink.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringList>

namespace plcsim {

namespace {

// The program finds its files without regard to case ("SYSTEM/INI/PLCM.INI" from an old installation).
QString findCaseless(const QString &folder, const QStringList &parts)
{
    QString at = folder;
    // Each part is matched against the current folder's entries, hidden ones included; the first
    // case-insensitive match in list order is taken, and an empty path comes back as soon as one
    // part has no match.
    for (const QString &part : parts) {
        const QStringList names = QDir(at).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        const auto found = std::find_if(names.begin(), names.end(),
                                        [&](const QString &n) { return n.compare(part, Qt::CaseInsensitive) == 0; });
        if (found == names.end())
            return {};
        at = QDir(at).filePath(*found);
    }
    return at;
}

// The keys of one section, names upper-cased; the first of two equal keys counts, as Windows reads them.
QHash<QString, QString> readSection(const QByteArray &text, const QString &section)
{
    QHash<QString, QString> keys;
    bool inside = false;
    // A header line switches `inside` on or off, so keys of a repeated [PLC_NET] section are read
    // too, still first one wins; lines with no "=" or with "=" first are skipped.
    for (const QByteArray &line : text.split('\n')) {
        const QString l = QString::fromLatin1(line).remove(QLatin1Char('\r')).trimmed();
        if (l.startsWith(QLatin1Char('[')) && l.endsWith(QLatin1Char(']'))) {
            inside = l.mid(1, l.size() - 2).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = l.indexOf(QLatin1Char('='));
        if (inside && eq > 0) {
            const QString key = l.left(eq).trimmed().toUpper();
            if (!keys.contains(key))
                keys.insert(key, l.mid(eq + 1).trimmed());
        }
    }
    return keys;
}

// A missing key reads as an empty string, whose toInt fails, so absence and a non-number both give
// false.
bool number(const QHash<QString, QString> &keys, const char *key, int lo, int hi, int *out)
{
    bool ok = false;
    *out = keys.value(QString::fromLatin1(key)).toInt(&ok);
    return ok && *out >= lo && *out <= hi;
}

} // namespace

bool readSiteLink(const QString &siteFolder, SiteLink *link, QString *error)
{
    const QString file = findCaseless(siteFolder, {QStringLiteral("System"), QStringLiteral("INI"), QStringLiteral("PLCM.ini")});
    QFile f(file);
    if (file.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("no System/INI/PLCM.ini in ") + siteFolder;
        return false;
    }
    // Only the first 1 MiB of the file is read; keys beyond it are not seen.
    const QHash<QString, QString> net = readSection(f.read(1 << 20), QStringLiteral("PLC_NET"));
    constexpr int kUdp = 3; // the link type "UDP / IP" of the PLC manager's list
    int type = 0, port = 0, octets[4] = {};
    // With lo and hi both kUdp, only the value 3 passes.
    if (!number(net, "TYPECONNECT", kUdp, kUdp, &type)) {
        *error = file + QStringLiteral(": [PLC_NET] TYPECONNECT=") + net.value(QStringLiteral("TYPECONNECT"))
                 + QStringLiteral(" is not the UDP link (3) plcsim plays for a site; give --udp, --tcp or --pty");
        return false;
    }
    if (!number(net, "PORT", 1, 65535, &port)) {
        *error = file + QStringLiteral(": [PLC_NET] Port=") + net.value(QStringLiteral("PORT")) + QStringLiteral(" is not a port");
        return false;
    }
    const char *names[4] = {"UDPH_A", "UDPH_B", "UDPH_C", "UDPH_D"};
    for (int i = 0; i < 4; ++i)
        if (!number(net, names[i], 0, 255, &octets[i])) {
            *error = file + QStringLiteral(": [PLC_NET] ") + QString::fromLatin1(names[i]) + QStringLiteral(" is not an octet");
            return false;
        }
    link->address = QHostAddress(QStringLiteral("%1.%2.%3.%4").arg(octets[0]).arg(octets[1]).arg(octets[2]).arg(octets[3]));
    link->port = static_cast<quint16>(port);
    return true;
}

} // namespace plcsim
