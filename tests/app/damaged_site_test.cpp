// The whole program, installed, started on a site whose files are damaged the ways a site's files go wrong: a
// settings file that is a link to a device that never ends or a pipe nobody writes, a name or an address of
// megabytes, a NUL tail, a network tree of 400,000 lines, a trend file of one line of megabytes or one appended to
// as the program starts. It starts with the defaults of what it could not read, serves its clients, stays small and
// ends at a service stop (SIGTERM) as on a sound site, with every byte of a file it could not read kept.
#include "support/InstalledSite.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QUdpSocket>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <sys/stat.h>

using namespace scada;

using scada::test::InstalledSite;
using scada::test::kHangMs;
using scada::test::waitFor;

namespace {

// A sound site runs in well under 100 MiB. Under AddressSanitizer the same runs take about four times the memory
// (the shadow, the red zones around every block, the quarantine that keeps freed blocks): a sound site 300 MiB
// instead of 73, a station name of megabytes 349 instead of 88. The bound grows by that factor, with margin.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 kMaxPeakMiB = 5 * 256;
#else
constexpr qint64 kMaxPeakMiB = 256;
#endif
constexpr qsizetype kHuge = 4 << 20;

// The sign that the program is up, the one that the damage leaves it able to give.
enum class Ready {
    Serving,  // the command server greets: its settings are left alone
    Polling,  // the link's first request reaches the station's port: the command server's settings are damaged
    Creating, // the first window makes the trends' folder again: every network setting is gone; the stop comes
              // during the window creation
};

struct SiteDamage {
    const char *name;
    std::function<void(InstalledSite &)> damage;
    Ready ready;
    // After the program has ended: what of the damaged files must still be there.
    std::function<void(InstalledSite &)> kept = {};
};

void PrintTo(const SiteDamage &d, std::ostream *os) { *os << d.name; }

void replaceIn(InstalledSite &site, const char *relative, const QByteArray &from, const QByteArray &to)
{
    const QString path = site.path(QString::fromLatin1(relative));
    QByteArray bytes = test::readFile(path);
    const qsizetype at = bytes.indexOf(from);
    ASSERT_GE(at, 0) << relative << ": " << from.constData();
    test::writeFile(path, bytes.replace(at, from.size(), to));
}

void linkTo(InstalledSite &site, const char *relative, const char *device)
{
    const QString path = site.path(QString::fromLatin1(relative));
    QFile::remove(path);
    ASSERT_TRUE(QFile::link(QString::fromLatin1(device), path));
}

// A main-window trend file: one line of 200 MB, or rows appended to it without end while the program starts. Either
// is refused at start-up by its size, whatever its rows, and moved aside whole: its bytes are all in the copy.
const char kTrendFile[] = "System/Save/Plot/Plot_Contur_K1.dat";
constexpr qint64 kTrendLine = qint64(200) << 20;
const QByteArray kTrendRow = "45306,5\t21,5\t45306,5\t7,25" + QByteArray(20, '\t') + "\r\n";

// The bytes of the file kept aside: `size` of them, each chunk as `chunk` gives it.
void expectKeptAside(InstalledSite &site, qint64 size, const std::function<QByteArray(qint64 at)> &chunk)
{
    const QString aside = site.path(QString::fromLatin1(kTrendFile) + QStringLiteral(".bad"));
    QFile f(aside);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << aside.toStdString();
    ASSERT_EQ(f.size(), size);
    for (qint64 at = 0; at < size;) {
        const QByteArray want = chunk(at);
        ASSERT_EQ(f.read(want.size()), want) << "at byte " << at;
        at += want.size();
    }
}

// Appends rows to the trend file, from before the program starts until it has stopped: a few MiB at once, more than
// a trend of the site's ring can be, then about 50 MiB a second (at most a few hundred MiB).
class TrendAppender {
public:
    static constexpr qint64 kMost = qint64(600) << 20;
    explicit TrendAppender(const QString &path)
    {
        file_.setFileName(path);
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        const QByteArray chunk = kTrendRow.repeated(20000);
        while (written_ < (8 << 20) && file_.write(chunk) == chunk.size())
            written_ += chunk.size();
        file_.flush();
        thread_ = std::thread([this, chunk] {
            while (!stop_ && written_ + chunk.size() <= kMost && file_.write(chunk) == chunk.size()) {
                file_.flush();
                written_ += chunk.size();
                std::this_thread::sleep_for(std::chrono::milliseconds(20)); // a pace, not a wait
            }
        });
    }
    ~TrendAppender() { stop(); }
    // Stops the appending; the bytes written.
    qint64 stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        return written_;
    }

private:
    QFile file_;
    std::atomic<bool> stop_{false};
    std::atomic<qint64> written_{0};
    std::thread thread_;
};
std::unique_ptr<TrendAppender> appender;

// The network tree of the site's one station followed by 400,000 short station lines (about 5 MB, far under the
// settings files' cap): read no further than the stations a network can hold, the rest only counted and said.
const char kNetTree[] = "System/Project/NETCONFIG.tre";
QByteArray netTreeOf400000Lines(const QByteArray &site)
{
    QByteArray bytes = site;
    for (int n = 2; n <= 400001; ++n)
        bytes += "\tPLC_" + QByteArray::number(n) + "\r\n";
    return bytes;
}
QByteArray siteNetTree;

const SiteDamage kDamages[] = {
    {"OptionsLinkedToDevZero", [](InstalledSite &s) { linkTo(s, "System/INI/Options.ini", "/dev/zero"); }, Ready::Serving},
    {"NetConfigLinkedToDevUrandom",
     [](InstalledSite &s) { linkTo(s, "System/Project/NETCONFIG.CFG", "/dev/urandom"); }, Ready::Serving},
    {"PlcmIsAPipe",
     [](InstalledSite &s) {
         const QString path = s.path(QStringLiteral("System/INI/PLCM.ini"));
         QFile::remove(path);
         ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
     },
     Ready::Creating},
    {"StationNameOfMegabytes",
     [](InstalledSite &s) { replaceIn(s, "System/Project/NETCONFIG.CFG", "nName=PLC_1", "nName=PLC_1" + QByteArray(kHuge, 'A')); },
     Ready::Serving},
    {"ServerAddressOfMegabytes",
     [](InstalledSite &s) { replaceIn(s, "System/INI/PLCM.ini", "IP=127.0.0.1", "IP=127.0.0.1" + QByteArray(kHuge, '1')); },
     Ready::Polling},
    {"TreeCaptionOfMegabytes",
     [](InstalledSite &s) { replaceIn(s, "System/Project/NETCONFIG.tre", "\tPLC_1", "\tPLC_1" + QByteArray(kHuge, 'A')); },
     Ready::Serving},
    {"NulTailAfterTheStationName",
     [](InstalledSite &s) {
         const QString path = s.path(QStringLiteral("System/Project/NETCONFIG.CFG"));
         const QByteArray bytes = test::readFile(path);
         const qsizetype at = bytes.indexOf("nName=PLC");
         ASSERT_GE(at, 0);
         test::writeFile(path, bytes.left(at + 9) + QByteArray(kHuge, '\0'));
     },
     Ready::Serving},
    {"TrendFileOfOneLineOf200MB",
     [](InstalledSite &s) {
         ASSERT_TRUE(QDir().mkpath(s.path(QStringLiteral("System/Save/Plot"))));
         QFile f(s.path(QString::fromLatin1(kTrendFile)));
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         const QByteArray digits(1 << 20, '1');
         for (qint64 n = 0; n < kTrendLine; n += digits.size())
             ASSERT_EQ(f.write(digits), digits.size());
     },
     Ready::Serving,
     [](InstalledSite &s) { expectKeptAside(s, kTrendLine, [](qint64) { return QByteArray(1 << 20, '1'); }); }},
    {"TrendFileAppendedToDuringStart",
     [](InstalledSite &s) {
         ASSERT_TRUE(QDir().mkpath(s.path(QStringLiteral("System/Save/Plot"))));
         appender = std::make_unique<TrendAppender>(s.path(QString::fromLatin1(kTrendFile)));
     },
     Ready::Serving,
     [](InstalledSite &s) {
         const qint64 written = appender->stop();
         std::fprintf(stderr, "TrendFileAppendedToDuringStart: %lld MiB appended\n",
                      static_cast<long long>(written >> 20));
         expectKeptAside(s, written, [](qint64) { return kTrendRow.repeated(20000); });
     }},
    {"NetTreeOf400000Lines",
     [](InstalledSite &s) {
         const QString path = s.path(QString::fromLatin1(kNetTree));
         siteNetTree = test::readFile(path);
         ASSERT_FALSE(siteNetTree.isEmpty());
         test::writeFile(path, netTreeOf400000Lines(siteNetTree));
     },
     Ready::Serving,
     [](InstalledSite &s) {
         EXPECT_TRUE(test::readFile(s.path(QString::fromLatin1(kNetTree))) == netTreeOf400000Lines(siteNetTree))
             << "the tree file changed";
     }},
};

class DamagedSite : public ::testing::TestWithParam<SiteDamage> {
protected:
    InstalledSite site;
    std::unique_ptr<QProcess> program;
    QUdpSocket station; // where the site's link polls
    int tcp = 0;
    qint64 peak = 0; // MiB, the highest seen while the program ran

    void SetUp() override
    {
        ASSERT_TRUE(site.ok()) << site.error().toStdString();
        tcp = site.useFreePorts().server;
        const QString plcm = QStringLiteral("System/INI/PLCM.ini");
        // No PLC and no Modbus server: the damage is all these tests are about.
        site.setIni(plcm, QStringLiteral("TCP_MDB_SERVER"), QStringLiteral("CONNECTENABLE"), QStringLiteral("0"));
        site.setIni(plcm, QStringLiteral("TCP_MDB_SERVER"), QStringLiteral("STARTSERVER"), QStringLiteral("0"));
        ASSERT_TRUE(station.bind(QHostAddress::LocalHost, 0));
        site.setIni(plcm, QStringLiteral("PLC_NET"), QStringLiteral("Port"), QString::number(station.localPort()));
        ASSERT_TRUE(QDir(site.path(QStringLiteral("System/Save/Plot"))).removeRecursively());
        GetParam().damage(site);
    }

    void TearDown() override
    {
        if (program && program->state() != QProcess::NotRunning) {
            program->kill();
            program->waitForFinished();
        }
        appender.reset();
    }

    // Waits for `until`, noting the program's peak memory meanwhile; false when the program ended first or the
    // time ran out.
    bool watch(const std::function<bool()> &until)
    {
        return waitFor(
                   [&] {
                       peak = std::max(peak, test::peakMiB(program->processId()));
                       return program->state() == QProcess::NotRunning || until();
                   },
                   kHangMs)
               && program->state() == QProcess::Running;
    }

    bool ready()
    {
        QTcpSocket c;
        switch (GetParam().ready) {
        case Ready::Serving:
            return watch([&] {
                if (c.state() == QAbstractSocket::UnconnectedState)
                    c.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(tcp));
                return c.state() == QAbstractSocket::ConnectedState && c.canReadLine();
            });
        case Ready::Polling:
            return watch([&] { return station.hasPendingDatagrams(); });
        case Ready::Creating:
            return watch([&] { return QFileInfo(site.path(QStringLiteral("System/Save/Plot"))).isDir(); });
        }
        return false;
    }
};

TEST_P(DamagedSite, StartsWithTheDefaultsServesAndStopsAtAServiceStop)
{
    QElapsedTimer clock;
    clock.start();
    program = site.start();
    ASSERT_TRUE(program->waitForStarted());
    ASSERT_TRUE(ready()) << "no sign of the program within " << kHangMs << " ms: "
                         << program->readAllStandardError().constData();
    std::fprintf(stderr, "%s: up after %lld ms\n", GetParam().name, static_cast<long long>(clock.elapsed()));

    QElapsedTimer stop;
    stop.start();
    program->terminate(); // SIGTERM
    // The peak is watched to the end: the shutdown's work counts as well.
    watch([] { return false; });
    ASSERT_EQ(program->state(), QProcess::NotRunning) << "a service stop was not taken within " << kHangMs << " ms";
    std::fprintf(stderr, "%s: peak %lld MiB, stopped %lld ms after SIGTERM\n", GetParam().name,
                 static_cast<long long>(peak), static_cast<long long>(stop.elapsed()));
    EXPECT_LT(peak, kMaxPeakMiB);
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 0) << program->readAllStandardError().constData();
    if (GetParam().kept)
        GetParam().kept(site);
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedSite, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<SiteDamage> &i) { return std::string(i.param.name); });

} // namespace
