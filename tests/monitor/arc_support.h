#pragma once
// Shared set-up of the archive viewer tests: a data archive written by the program's own writer with a fake clock
// (every snapshot's words are a known pattern of its index, so the value of every time is known), the
// interpreter that answers for it, and a driver that runs the archive client's ticks.
#include "plc/archive_support.h"

#include "monitor/archive/ArcClient.h"
#include "plc/manager/PlcArcLink.h"
#include "plc/server/TranslatorWiring.h"
#include "monitor/archive/ArcRequest.h"
#include "plc/archive/DataArchive.h"
#include "plc/engine/ProtocolEngine.h"
#include "plc/server/ClientList.h"
#include "plc/server/ServerLog.h"
#include "plc/server/Translator.h"
#include "tags/ArcTools.h"

#include <iterator>
#include <map>

namespace scada::test {

inline qint64 arcAt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return ArcSeconds(QDateTime(QDate(y, mo, d), QTime(h, mi, s)));
}

// A channel of station 0: the word (or word pair, "DWORD") as a plain number.
inline TChenRec arcChannel(int word, bool dword = false)
{
    TChenRec c = NilChen;
    c.Plc = 0;
    c.Word = word;
    c.Kind = QStringLiteral("Word");
    c.Format = dword ? QStringLiteral("DWORD") : QStringLiteral("Word");
    c.Description = QStringLiteral("Канал %1").arg(word);
    c.Unit = QStringLiteral("ед");
    c.Scale = 1;
    return c;
}

class ArcFixture : public ArchiveFixture {
protected:
    // Words archived per snapshot: 0 .. kStartAddr + 9; blocks of 297 snapshots (49.5 minutes at 10 s).
    static constexpr int kStartAddr = 100;
    static constexpr int kPeriod = 10;

    void SetUp() override
    {
        ArchiveFixture::SetUp();
        clients.append(QStringLiteral("MONITOR1"), true);
        translator.setDatInterval(kPeriod);
        addStation(0, QStringLiteral("N1"), kStartAddr, 2000);
        data.resetBlocks();
    }

    // Image word w at snapshot k.
    static uint16_t pattern(int k, int w) { return static_cast<uint16_t>(0x8100 + ((k * 37 + w * 11) & 0x7EFF)); }

    // `ticks` snapshots from `from`, one every kPeriod seconds, as the running program takes them.
    void archive(const QDateTime &from, int ticks)
    {
        clock.setNow(from);
        std::vector<uint16_t> img(MaxDumpWord);
        for (int i = 0; i < ticks; ++i) {
            for (int w = 0; w <= kStartAddr + 9; ++w)
                img[static_cast<size_t>(w)] = pattern(snapshots, w);
            WriteImageWords(0, 0, MaxDumpWord, img.data());
            PLCNet[0].DataReady = true;
            const qint64 t = ArcSeconds(clock.now());
            if (data.arcBuf(0).RecIndex == 0)
                blockStart_ = t;
            data.tickArchive();
            blocks[blockStart_] = t;
            snapshotAt[t] = snapshots++;
            clock.advanceMs(kPeriod * 1000);
        }
    }

    // `ticks` ticks from `from` at which the station brought no new data (it stopped answering).
    void outage(const QDateTime &from, int ticks)
    {
        clock.setNow(from);
        for (int i = 0; i < ticks; ++i) {
            data.tickArchive();
            clock.advanceMs(kPeriod * 1000);
        }
    }

    // The program stops (the partly filled block is written) and starts again later with fresh blocks.
    void stopProgram()
    {
        data.writePartialBlocks();
        data.resetBlocks();
    }

    // The word (or word pair) at archive time t as the archive holds it: the last snapshot taken at or before t,
    // while t lies less than one period past it; nothing before the archive, in a gap between blocks, or where a
    // block lost its snapshot (snapshots removed from snapshotAt stand for a damaged block).
    ArcPoint expected(qint64 t, int w, bool dword = false) const
    {
        auto it = snapshotAt.upper_bound(t);
        if (it == snapshotAt.begin() || t - std::prev(it)->first >= kPeriod)
            return std::nullopt;
        --it;
        if (!dword)
            return pattern(it->second, w);
        return (uint32_t(pattern(it->second, w)) << 16) | pattern(it->second, w + 1);
    }

    static TChenRec channel(int word, bool dword = false) { return arcChannel(word, dword); }

    // A load of the given channels over the period, run tick by tick until the client's timer goes off.
    // Returns the ticks it took (-1 when it never ended).
    int load(ArcClient &client, const std::vector<TChenRec> &channels, qint64 start, qint64 end, int interval,
             int blockSize, int maxTicks = 200000, const std::function<void()> &between = {})
    {
        client.setChannels(channels);
        client.setPeriod(start, end, interval);
        client.setBlockSize(blockSize);
        if (!client.startLoadJob())
            return -1;
        int ticks = 0;
        while (client.timerOn() && ticks < maxTicks) {
            if (between)
                between();
            client.tick();
            ++ticks;
        }
        return client.timerOn() ? -1 : ticks;
    }

    ClientList clients;
    ServerLog log;
    Translator translator{clients, log};
    ProtocolEngine engine;
    EngineInterpreter interpreter{translator, engine};
    PlcArcLink link{interpreter};
    DataArchive data;
    int snapshots = 0;
    std::map<qint64, int> snapshotAt; // snapshot time -> its index
    std::map<qint64, qint64> blocks;  // block's first snapshot time -> its last one (the file's name)

private:
    qint64 blockStart_ = 0;
};

} // namespace scada::test
