// Fuzz entries of the PLC exchange's readers of outside input: the operator file, value dumps, the network
// configuration with its tree file, protocol scripts, the command-server line and the Modbus request.
#include "entries.h"
#include "entries_files.h"

#include "platform/Prompts.h"
#include "plc/engine/ProtocolScript.h"
#include "plc/login/OperatorList.h"
#include "plc/manager/NetConfig.h"
#include "plc/manager/ValueDump.h"
#include "plc/modbus/MdbCore.h"
#include "plc/server/ClientList.h"
#include "plc/server/ServerLog.h"
#include "plc/server/Translator.h"
#include "tags/StationTable.h"

#include <memory>

using namespace scada;

namespace scada::fuzz {

int operatorFile(const uint8_t *data, size_t size)
{
    OperatorList list(1); // one round: the work factor is not under test
    const AdminLoadResult r = list.loadBytes(bytesOf(data, size));
    if (list.size() > kMaxOperators + 1)
        fault();
    if (r.status == AdminLoadResult::Status::Loaded)
        (void)list.toBytes();
    return 0;
}

int valueDump(const uint8_t *data, size_t size)
{
    const DumpFile f = ReadDumpFile(fuzzFile(QStringLiteral("fuzz.dmp"), bytesOf(data, size)));
    if (f.words.size() > size_t(kDumpMaxWords))
        fault();
    (void)DumpRefusal(f);
    return 0;
}

int netConfig(const uint8_t *data, size_t size)
{
    const auto [cfg, tre] = splitTwo(bytesOf(data, size));
    fuzzFile(QStringLiteral("NET.tre"), tre);
    ScriptedPromptsScope prompts;
    const NetConfigResult r = LoadNetConfig(fuzzFile(QStringLiteral("NET.cfg"), cfg));
    if (PLCCount < 0 || PLCCount > MaxPLC || PLCNetCount < 0 || PLCNetCount > MaxPLC)
        fault();
    for (int p = 0; p < PLCNetCount; ++p) {
        const TRecordNet &s = PLCNet[size_t(p)];
        if (s.Count < 0 || s.Count > MaxDumpWord || s.StartAddr < 0 || s.StartAddr > 1990)
            fault();
    }
    if (r.stationNames.size() > PLCNetCount)
        fault();
    return 0;
}

int protocolScript(const uint8_t *data, size_t size)
{
    const ProtocolScript s = ProtocolScript::fromText(bytesOf(data, size));
    for (int r = 0; r < s.RowCount(); ++r)
        (void)s.row(r);
    return 0;
}

int commandLine(const uint8_t *data, size_t size)
{
    struct Server {
        ClientList clients;
        ServerLog log;
        Translator translator{clients, log};
        Server()
        {
            clients.append(QStringLiteral("U1"), true);
            Translator::Hooks h;
            h.addComandList = [](const QByteArray &) { return QueueOffer::Queued; };
            h.message = [](const QString &) {};
            translator.setHooks(h);
        }
    };
    static Server server;
    TranslatorCaller caller;
    caller.kind = TranslatorCaller::Kind::Socket;
    caller.peer = QStringLiteral("127.0.0.1:40000");
    const QByteArray reply = server.translator.translate(bytesOf(data, size), caller);
    if (reply.isEmpty())
        fault();
    return 0;
}

int modbusRequest(const uint8_t *data, size_t size)
{
    static MdbCore core;
    static bool mapped = [] {
        auto map = std::make_shared<MdbMap>(size_t(kMdbMapSize));
        for (int r = 1; r <= 200; ++r)
            (*map)[size_t(r)] = TMdbMapRec{0, r - 1, 255, r % 2 == 0};
        for (int r = 201; r <= 216; ++r)
            (*map)[size_t(r)] = TMdbMapRec{1, 10, uint8_t(r - 201), true};
        core.setMap(map);
        core.WritesEnabled = true;
        return true;
    }();
    (void)mapped;
    if (size < 1)
        return 0;
    MdbRequest req;
    req.UnitId = data[0];
    req.Pdu = bytesOf(data + 1, size - 1);
    req.Length = uint16_t(req.Pdu.size() + 1);
    const QByteArray reply = core.handle(req);
    if (reply.isEmpty())
        return 0; // nothing to answer
    const uint8_t f = uint8_t(reply[0]);
    if ((f & 0x7F) != req.function())
        fault();
    if ((f & 0x80) && reply.size() != 2)
        fault();
    if (!(f & 0x80) && (f == 3 || f == 4) && reply.size() != 2 + 2 * int(req.quantity()))
        fault();
    return 0;
}

} // namespace scada::fuzz
