/*
 * Keeps the five station records, their configuration copies, the settings and path globals, and a
 * bitset for each station image that records which words were ever written. Single words are read
 * without a lock through relaxed atomic_ref. Every writer holds ImageMutex alone and marks the
 * words it wrote, while range readers share the lock, so a range never mixes two writes.
 * PlantImage copies all the images under one shared hold, and LiveImage forwards to the checked
 * live accessors, so a caller can read either one through ImageSource.
 */
#include "tags/StationTable.h"

#include "platform/Diagnostics.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/Printing.h"
#include "tags/TextTools.h"

#include <QStringList>
#include <algorithm>
#include <atomic>
#include <bitset>

namespace scada {

std::array<TRecordNet, MaxPLC> PLCNet;
std::array<TRecordPLC, MaxPLC> PLCConfig;
int PLCNetCount = 0;

namespace {
// The image words that were ever written, per station; guarded by the image lock.
std::array<std::bitset<MaxDumpWord>, MaxPLC> givenWords;
} // namespace

bool OperatorAccess = false;
int OperatorLevel = -1;
QString OperatorName;
int ManualTime = 0;
int ManualTimeOn = 0;
bool ServiceMode = false;
int SetpointViewMode = 0;
bool PlotActive = false;
int PlotInterval = 1;
int PlotRingBuf = 1440;
bool PlotSaveActive = false;
int PlotSaveInterval = 120;
bool DemoMode = false;
bool ManualControl = false;
bool NetEnabled = false;
bool PlcConnectEnable = false;
int PlcTypeConnect = -1;
bool PlcConnectRestart = false;
int PlcPort = -1;
int UdpHostA = -1, UdpHostB = -1, UdpHostC = -1, UdpHostD = -1;
int HostD = -1;
bool MailAlarms = false;
bool AlarmReset = false;
int IconMode = 0;
int NameMode = 1;
bool CutPointName = false;
int TreeLevel = 2;
QString ProtocolName;

QString PathExe, PathSystem, PathProject, PathINI, PathARC, PathObjects;

// Bit p of `stations` selects station p, and only bits 0..4 are looked at, so 0b101 lists stations
// 0 and 2 in that order. A blank name becomes the numbered default. The caption is added only when
// it is not blank and differs from the name.
QString StationNames(unsigned stations)
{
    QStringList names;
    for (int p = 0; p < MaxPLC; ++p) {
        if (!(stations & (1u << p)))
            continue;
        const TRecordNet &st = PLCNet[size_t(p)];
        QString name = st.Name.trimmed().isEmpty() ? QStringLiteral("Станция %1").arg(p) : st.Name.trimmed();
        if (!st.Caption.trimmed().isEmpty() && st.Caption.trimmed() != name)
            name += QStringLiteral(" (") + st.Caption.trimmed() + QLatin1Char(')');
        names << name;
    }
    return names.join(QStringLiteral(", "));
}

// A folder given as "/opt/site" becomes PathExe "/opt/site/", and findPath gets "/opt/site", the
// same text without the slash. The PDF folder comes last because it is built from PathSystem.
void SetPathGlobals(const QString &programFolder)
{
    PathExe = programFolder;
    if (!PathExe.endsWith(QLatin1Char('/')))
        PathExe += QLatin1Char('/');
    const QString base = PathExe.left(PathExe.size() - 1);
    PathSystem = scada::findPath(base, QStringLiteral("System"));
    PathProject = scada::findPath(base, QStringLiteral("System\\Project"));
    PathINI = scada::findPath(base, QStringLiteral("System\\INI"));
    PathARC = scada::findPath(base, QStringLiteral("ARC"));
    PathObjects = scada::findPath(base, QStringLiteral("System\\Objects"));
    scada::SetPdfFolder(PathSystem + QStringLiteral("/Save"));
}

void ResetStationTable()
{
    for (auto &n : PLCNet)
        n = TRecordNet{};
    {
        std::lock_guard lock(ImageMutex());
        for (auto &g : givenWords)
            g.reset();
    }
    for (auto &c : PLCConfig)
        c = TRecordPLC{};
    PLCNetCount = 0;
    OperatorAccess = false;
    OperatorLevel = -1;
    OperatorName.clear();
    ManualTime = 0;
    ManualTimeOn = 0;
    ServiceMode = false;
    SetpointViewMode = 0;
    PlotActive = false;
    PlotInterval = 1;
    PlotRingBuf = 1440;
    PlotSaveActive = false;
    PlotSaveInterval = 120;
    DemoMode = false;
    ManualControl = false;
    NetEnabled = false;
    PlcConnectEnable = false;
    PlcTypeConnect = -1;
    PlcConnectRestart = false;
    PlcPort = -1;
    UdpHostA = UdpHostB = UdpHostC = UdpHostD = -1;
    HostD = -1;
    MailAlarms = false;
    AlarmReset = false;
    IconMode = 0;
    NameMode = 1;
    CutPointName = false;
    TreeLevel = 2;
    ProtocolName.clear();
    PathExe.clear();
    PathSystem.clear();
    PathProject.clear();
    PathINI.clear();
    PathARC.clear();
    PathObjects.clear();
    scada::SetPdfFolder(QString());
}

// A function-local static is built on the first call, so every caller gets the same lock whenever
// in start-up it first asks.
std::shared_mutex &ImageMutex()
{
    static std::shared_mutex m;
    return m;
}

namespace {

void markGiven(int p, int first, int count)
{
    for (int i = 0; i < count; ++i)
        givenWords[static_cast<size_t>(p)].set(static_cast<size_t>(first + i));
}

void checkIndex(int p, int first, int count)
{
    // Written as first > MaxDumpWord - count so that no sum can overflow. With first 1990, a count
    // of 10 passes and a count of 11 throws. A count of 0 is accepted even at first 2000.
    if (p < 0 || p >= MaxPLC || first < 0 || count < 0 || first > MaxDumpWord - count)
        throw scada::RangeError(QStringLiteral("Range check error: station %1, words %2..%3")
                                    .arg(p)
                                    .arg(first)
                                    .arg(first + count - 1)
                                    .toStdString());
}

inline uint16_t load(int p, int w)
{
    // Relaxed order means a single word is never torn, but nothing orders one word against
    // another. A range gets its consistency from the lock.
    return std::atomic_ref<uint16_t>(PLCNet[p].Image[w]).load(std::memory_order_relaxed);
}

inline void store(int p, int w, uint16_t v)
{
    std::atomic_ref<uint16_t>(PLCNet[p].Image[w]).store(v, std::memory_order_relaxed);
}

} // namespace

uint16_t ImageWord(int p, int w)
{
    checkIndex(p, w, 1);
    return load(p, w);
}

void SetImageWord(int p, int w, uint16_t v)
{
    checkIndex(p, w, 1);
    // The store is atomic, yet the exclusive hold is still taken so that a range reader never sees
    // the word and its given bit out of step.
    std::lock_guard lock(ImageMutex());
    store(p, w, v);
    markGiven(p, w, 1);
}

void ReadImageWords(int p, int first, int count, uint16_t *out)
{
    checkIndex(p, first, count);
    std::shared_lock lock(ImageMutex());
    for (int i = 0; i < count; ++i)
        out[i] = load(p, first + i);
}

void WriteImageWords(int p, int first, int count, const uint16_t *in)
{
    checkIndex(p, first, count);
    std::lock_guard lock(ImageMutex());
    for (int i = 0; i < count; ++i)
        store(p, first + i, in[i]);
    markGiven(p, first, count);
}

void SetImageBit(int p, int w, int bit, bool on)
{
    checkIndex(p, w, 1);
    // The lock is held alone across both load and store, so two concurrent bit changes to one word
    // cannot lose each other.
    std::lock_guard lock(ImageMutex());
    store(p, w, SetBit(load(p, w), bit, on));
    markGiven(p, w, 1);
}

int ReadGivenImageWords(int p, int first, int max, uint16_t *out)
{
    checkIndex(p, first, max);
    std::shared_lock lock(ImageMutex());
    const auto &given = givenWords[static_cast<size_t>(p)];
    int n = 0;
    // Stops at the first word never given. If words 100..102 were given and 103 was not, first 100
    // with max 10 returns 3. A max of 0 returns 0.
    while (n < max && given.test(static_cast<size_t>(first + n))) {
        out[n] = load(p, first + n);
        ++n;
    }
    return n;
}

namespace {
// Holds no state, so the single static instance in LiveImage serves every thread.
class LiveImageSource final : public ImageSource {
public:
    uint16_t word(int p, int w) const override { return ImageWord(p, w); }
    void words(int p, int first, int count, uint16_t *out) const override { ReadImageWords(p, first, count, out); }
};
} // namespace

const ImageSource &LiveImage()
{
    static const LiveImageSource live;
    return live;
}

void PlantImage::capture()
{
    // One shared hold covers the whole copy, and writers hold the lock alone, so the copy never
    // contains half of a write. The loops stay in bounds, so no index check is made.
    std::shared_lock lock(ImageMutex());
    for (int p = 0; p < MaxPLC; ++p)
        for (int w = 0; w < MaxDumpWord; ++w)
            words_[size_t(p)][size_t(w)] = load(p, w);
}

uint16_t PlantImage::word(int p, int w) const
{
    checkIndex(p, w, 1);
    return words_[size_t(p)][size_t(w)];
}

void PlantImage::words(int p, int first, int count, uint16_t *out) const
{
    checkIndex(p, first, count);
    std::copy_n(words_[size_t(p)].begin() + first, count, out);
}

void PlantImage::setWord(int p, int w, uint16_t v)
{
    checkIndex(p, w, 1);
    words_[size_t(p)][size_t(w)] = v;
}

uint16_t PLC_Rd_Addr(int p, int w)
{
    SetLastProc("PLC_Rd_Addr");
    // Only indexes above the top are redirected: station 7 reads station 0 and word 2500 reads
    // word 0. A negative index reaches checkIndex and throws.
    return ImageWord(p > MaxPLC - 1 ? 0 : p, w > MaxDumpWord - 1 ? 0 : w);
}

bool BitEnabled(uint16_t word, int n)
{
    // Only the low four bits of n count, so n 17 tests bit 1 and n -1 tests bit 15.
    return (word >> (n & 15)) & 1;
}

namespace {
bool readAddress(const QString &text, double &v)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    v = t.toDouble(&ok); // the point is the separator whatever the locale
    return ok;
}
} // namespace

int GetAddrStWrd(const QString &text)
{
    SetLastProc("GetAddrStWrd");
    double v = 0;
    if (!readAddress(text, v))
        return -1;
    // Truncates toward zero: "407.03" gives 407 and "-3.5" gives -3. Text that is not a number
    // gives -1.
    return static_cast<int>(std::trunc(v));
}

int GetAddrStBit(const QString &text)
{
    SetLastProc("GetAddrStBit");
    double v = 0;
    if (!text.contains(QLatin1Char('.')) || !readAddress(text, v))
        return -1;
    // The fraction is scaled to hundredths in long double and then rounded. "407.03" gives 3 and
    // "407.15" gives 15, while "407.3" gives 30 and "-3.05" gives -5, and both of those are
    // refused.
    const int64_t bit = scada::roundHalfEven((static_cast<long double>(v) - std::trunc(static_cast<long double>(v))) * 100);
    return bit < 0 || bit > 15 ? -1 : static_cast<int>(bit);
}


} // namespace scada
