// The settings readers' fuzz entry: it needs the PLC exchange library, so it lives apart from the tag-model
// entries.
#include "entries.h"

#include "platform/IniFile.h"
#include "plc/settings/PlcSettings.h"

#include <QByteArray>

using namespace scada;

namespace scada::fuzz {

namespace {
void within(int v, int lo, int hi)
{
    if (v < lo || v > hi)
        fault();
}
} // namespace

int settingsReaders(const uint8_t *data, size_t size)
{
    const IniFile ini =
        IniFile::fromBytes(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    OptionsSettings o;
    ReadOptions(ini, o);
    within(o.ringBuf, 1, kMaxRingBuf);
    within(o.datInterval, 1, 100);
    within(o.evInterval, 1, 100);
    PlcmSettings p;
    ReadPlcm(ini, p);
    if (p.clients.size() > kMaxClientEntries)
        fault();
    within(p.tcpMaxConnections, 1, kTcpMaxConnectionsLimit);
    within(p.tcpIdleSeconds, 1, kTcpIdleSecondsMax);
    within(p.kmult, 1, kMaxKMult);
    PlcNetLinkSettings l;
    ReadPlcNetLink(ini, l);
    return 0;
}

} // namespace scada::fuzz
