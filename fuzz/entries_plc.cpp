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
#include "tags/ArcTools.h"
#include "tags/StationTable.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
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

namespace {

// The interpreter as a command-server connection meets it: one admitted client, an engine that takes every line.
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
    QByteArray ask(const QByteArray &line)
    {
        TranslatorCaller caller;
        caller.kind = TranslatorCaller::Kind::Socket;
        caller.peer = QStringLiteral("127.0.0.1:40000");
        return translator.translate(line, caller);
    }
};

Server &server()
{
    static Server s;
    return s;
}

} // namespace

int commandLine(const uint8_t *data, size_t size)
{
    const QByteArray reply = server().ask(bytesOf(data, size));
    if (reply.isEmpty())
        fault();
    return 0;
}

namespace {

// The archive of one station, "ARC/0_N1" in the fuzz folder.
QString archiveStation()
{
    static const QString folder = [] {
        const QString f = fuzzFolder() + QStringLiteral("/ARC/0_N1");
        if (!QDir().mkpath(f + QStringLiteral("/240101")) || !QDir().mkpath(f + QStringLiteral("/240102")) ||
            !QDir().mkpath(f + QStringLiteral("/EVENTLOG")))
            fault();
        return f;
    }();
    return folder;
}

void putFile(const QString &path, const QByteArray &bytes, bool present)
{
    if (!present) {
        QFile::remove(path);
        return;
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        fault();
}

QByteArray timeName(const QDateTime &t, const char *format) { return t.toString(QLatin1String(format)).toLatin1(); }

// A reply of points: tag, the six fields, then exactly `points` values of `width` characters, then "|".
void checkChannelReply(const QByteArray &reply, const QByteArray &tag, int points, int width)
{
    if (!reply.startsWith(tag) || !reply.endsWith('|'))
        fault();
    const QList<QByteArray> fields = reply.mid(tag.size()).split(' ');
    if (fields.size() != 7 || fields[3].toInt() != points || fields[6].size() != points * width + 1)
        fault();
}

} // namespace

// The first kArchiveControl bytes choose the query; the rest is written as the block file 240101/120000.IOM
// (and, when asked, as 240102/000010.IOM after midnight) and as the event day EVENTLOG/240101.IOM.
int archiveFiles(const uint8_t *data, size_t size)
{
    constexpr size_t kArchiveControl = 6;
    if (size < kArchiveControl)
        return 0;
    const QByteArray file = bytesOf(data + kArchiveControl, size - kArchiveControl);
    const int word = ((data[0] << 8) | data[1]) % MaxDumpWord;
    const int step = 1 + data[2] % 120;
    const bool nearMidnight = data[5] & 1;
    const int points = 1 + data[4] % 64;
    const QString station = archiveStation();
    putFile(station + QStringLiteral("/240101/120000.IOM"), file, true);
    putFile(station + QStringLiteral("/240102/000010.IOM"), file, nearMidnight);
    putFile(station + QStringLiteral("/EVENTLOG/240101.IOM"), file, true);

    PLCNet[0].Name = QStringLiteral("N1");
    PLCNet[0].Count = MaxDumpWord;
    PLCNet[0].StartAddr = 0;
    PLCNet[0].ArcName = station;
    PLCNetCount = 1;

    const QDateTime base(QDate(2024, 1, 1), nearMidnight ? QTime(23, 55, 0) : QTime(11, 50, 0));
    const QDateTime start = base.addSecs((data[3] % 128) * 10);
    const QDateTime end = start.addSecs(qint64(points) * step);
    const QByteArray span = timeName(start, "yyMMdd") + ' ' + timeName(start, "hhmmss") + ' ' +
                            timeName(end, "yyMMdd") + ' ' + timeName(end, "hhmmss");
    const QByteArray args = "0 " + QByteArray::number(word) + ' ' + QByteArray::number(step) + ' ' + span;
    checkChannelReply(server().ask("U1 ARCCH " + args), "ARCH_", points, 4);
    checkChannelReply(server().ask("U1 ARCCHDW " + args), "ARCHDW_", points, 8);

    const QByteArray events = server().ask("U1 ARCEV 0 240101");
    const QList<QByteArray> e = events.split(' ');
    if (!events.startsWith("ARCE_0 ") || !events.endsWith('|') || e.size() != 4 || e[1].toInt() < 0 ||
        e[1].toInt() > ArcBlockWords || e[3].size() != e[1].toInt() * 4 + 1)
        fault();
    const QByteArray extent = server().ask("U1 ARCLENG 0");
    if (!extent.startsWith("ARLG_0 ") || !extent.endsWith('|'))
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
        core.setWritesEnabled(true);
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
    // Function codes from 0x80 up never reach the core from the server, which closes such a connection: their
    // reply cannot be told from an exception reply, so only its size is checked.
    const uint8_t f = uint8_t(reply[0]);
    const bool exception = (f & 0x80) != 0;
    if (req.function() < 0x80 && (f & 0x7F) != req.function())
        fault();
    if (exception && reply.size() != 2)
        fault();
    if (!exception && (f == 3 || f == 4) && reply.size() != 2 + 2 * int(req.quantity()))
        fault();
    return 0;
}

} // namespace scada::fuzz
