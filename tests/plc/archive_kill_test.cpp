// A writer killed at any moment leaves only complete block files: a child process writes blocks in a loop and is
// killed with SIGKILL while it writes.
#include "archive_support.h"

#include "platform/AtomicFile.h"
#include "plc/archive/DataArchive.h"
#include "tags/ArcTools.h"
#include "support/OwnedProcess.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace scada;

namespace {

using scada::DataArchive;
using scada::test::ArchiveFixture;
using scada::test::kHangMs;

constexpr int kStartAddr = 1000;
constexpr int kWords = kStartAddr + 10;   // words per snapshot
constexpr int kSnapshots = 32;            // snapshots per block
constexpr int kBlockWords = 10 + kSnapshots * kWords;
constexpr int kPollMs = kHangMs;            // generous: the child writes a block in milliseconds

// Image word w at snapshot k; words 0 and 1 carry k so that a reader can check every snapshot.
uint16_t killPattern(uint32_t k, int w)
{
    if (w == 0)
        return static_cast<uint16_t>(k & 0xFFFF);
    if (w == 1)
        return static_cast<uint16_t>(k >> 16);
    return static_cast<uint16_t>((k * 2654435761u) >> 16 ^ static_cast<uint32_t>(w) * 40503u);
}

void notify(int fd, char c)
{
    if (::write(fd, &c, 1) != 1)
        ::_exit(3);
}

// Writes blocks until killed. With stallAt > 0 the child stops for good inside its stallAt-th write, after the
// temporary file is complete and before it is renamed: the kill then lands at the most delicate point.
[[noreturn]] void writeBlocksForever(int notifyFd, const QDateTime &start, int stallAt)
{
    scada::FakeClock clock(start);
    scada::ClockScope scope(clock);
    DataArchive arc;
    arc.setPeriod(1); // a snapshot a second, as the loop takes them
    arc.resetBlocks();
    int writes = 0;
    if (stallAt > 0)
        arc.setBeforeRename([&writes, stallAt, notifyFd](const QString &) {
            if (++writes == stallAt) {
                notify(notifyFd, 'r');
                for (;;)
                    ::pause();
            }
            return true;
        });
    QObject::connect(&arc, &DataArchive::blockWritten, &arc, [notifyFd] { notify(notifyFd, 'b'); });
    std::vector<uint16_t> img(kWords);
    for (uint32_t k = 0;; ++k) {
        for (int w = 0; w < kWords; ++w)
            img[static_cast<size_t>(w)] = killPattern(k, w);
        WriteImageWords(0, 0, kWords, img.data());
        PLCNet[0].DataReady = true;
        arc.tickArchive();
        clock.advanceMs(1000);
    }
}

// Waits for `blocks` notices from the child; false on time-out or end of the pipe.
bool waitForBlocks(int fd, int blocks)
{
    for (int got = 0; got < blocks;) {
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, kPollMs) <= 0)
            return false;
        char buf[64];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            return false;
        got += static_cast<int>(n);
    }
    return true;
}

class ArchiveKillTest : public ArchiveFixture {};

TEST_F(ArchiveKillTest, KilledWhileWritingLeavesOnlyCompleteFiles)
{
    addStation(0, QStringLiteral("N1"), kStartAddr);
    // Rounds kill a child after a different number of blocks, so that the kill lands at different points of the
    // loop, or while the child is stopped inside a write just before its rename.
    struct Round {
        int blocks;
        bool stall;
    } rounds[] = {{3, false}, {5, true}, {8, false}, {13, true}, {4, false}};
    int day = 1;
    for (const auto [blocks, stall] : rounds) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const QDateTime start(QDate(2024, 4, day++), QTime(8, 0, 0));
        const pid_t pid = scada::test::forkOwned();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            writeBlocksForever(fds[1], start, stall ? blocks + 1 : 0);
        }
        ::close(fds[1]);
        const bool ok = waitForBlocks(fds[0], stall ? blocks + 1 : blocks);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(fds[0]);
        ASSERT_TRUE(ok) << "the child wrote no blocks";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }

    const QRegularExpression blockName(QStringLiteral("^ARC/0_N1/2404\\d\\d/\\d{6}\\.IOM$"));
    const QRegularExpression tempName(QStringLiteral("^ARC/0_N1/2404\\d\\d/\\.~\\d{6}\\.IOM\\.[0-9a-f]+\\.tmp$"));
    int complete = 0, interrupted = 0;
    std::vector<uint16_t> w(ArcBlockWords);
    for (const QString &f : files()) {
        if (tempName.match(f).hasMatch()) {
            ++interrupted; // an interrupted write: no reader counts it
            continue;
        }
        ASSERT_TRUE(blockName.match(f).hasMatch()) << f.toStdString();
        const QString path = root.path() + QLatin1Char('/') + f;
        ASSERT_EQ(QFileInfo(path).size(), 48 + 2 * kBlockWords) << f.toStdString();
        ASSERT_EQ(LoadARCFile(path, w), kBlockWords) << f.toStdString();
        ASSERT_EQ(w[3], kSnapshots);
        ASSERT_EQ(w[8], ArcBlockSignature);
        const uint32_t k0 = w[10] | static_cast<uint32_t>(w[11]) << 16;
        for (int s = 0; s < kSnapshots; ++s)
            for (int i = 0; i < kWords; ++i)
                ASSERT_EQ(w[static_cast<size_t>(10 + s * kWords + i)], killPattern(k0 + static_cast<uint32_t>(s), i))
                    << f.toStdString() << " snapshot " << s << " word " << i;
        ++complete;
    }
    EXPECT_GE(complete, 3 + 5 + 8 + 13 + 4);
    EXPECT_GE(interrupted, 2) << "each stalled write leaves its temporary file";

    // The next start removes what the interrupted writes left, and nothing else.
    EXPECT_EQ(removeInterruptedWrites(root.path()).size(), interrupted);
    int blocksAfter = 0;
    for (const QString &f : files()) {
        EXPECT_TRUE(blockName.match(f).hasMatch()) << f.toStdString();
        ++blocksAfter;
    }
    EXPECT_EQ(blocksAfter, complete);
}

} // namespace
