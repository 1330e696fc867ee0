#include "tags/ArcTools.h"

#include "platform/Clock.h"
#include "platform/Diagnostics.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace scada {

namespace {

// A BCD byte as a decimal number; a nibble above 9 makes the whole byte read as 0.
int bcdByte(int b)
{
    const int hi = (b >> 4) & 0xF;
    const int lo = b & 0xF;
    return hi > 9 || lo > 9 ? 0 : hi * 10 + lo;
}

uint16_t toBcd(int v) { return static_cast<uint16_t>(((v / 10) << 4) | (v % 10)); }

QDateTime combine(int year, int month, int day, int hour, int minute, int second)
{
    const QDate d(year, month, day);
    const QTime t(hour, minute, second);
    if (!d.isValid() || !t.isValid())
        return {};
    return QDateTime(d, t);
}

// A digit pair of an archive name: 0 unless it is one or two decimal digits.
int namePair(const QString &s, int at)
{
    const QString p = s.mid(at, 2);
    if (p.isEmpty())
        return 0;
    int v = 0;
    for (const QChar c : p) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        v = v * 10 + (c.unicode() - '0');
    }
    return v;
}

QString hex(int v, int digits) { return QStringLiteral("%1").arg(v, digits, 16, QLatin1Char('0')).toUpper(); }

// Big-endian words to host order in place. A block holds 32 767 words, and GCC vectorizes this loop only when
// asked to at -O2.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("tree-vectorize")))
#endif
void swapWordBytes(std::span<uint16_t> w)
{
    if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN)
        return;
    uint16_t *p = w.data();
    const size_t n = w.size();
    for (size_t i = 0; i < n; ++i)
        p[i] = static_cast<uint16_t>((p[i] >> 8) | (p[i] << 8));
}

// An archive file named by a path built from the system's names, found also when an old installation wrote
// its folder or file name in another case ("EventLog", ".iom").
QString resolveArchivePath(const QString &name)
{
    const QFileInfo fi(name);
    if (fi.exists())
        return name;
    const QFileInfo dir(fi.absolutePath());
    return scada::findPath(dir.absolutePath(), dir.fileName() + QLatin1Char('/') + fi.fileName());
}

} // namespace

QDateTime BCDToDateTime(uint16_t W0, uint16_t W1, uint16_t W2)
{
    SetLastProc("BCDToDateTime");
    return combine(2000 + bcdByte(W0 >> 8), bcdByte(W0 & 0xFF), bcdByte(W1 >> 8), bcdByte(W1 & 0xFF),
                   bcdByte(W2 >> 8), bcdByte(W2 & 0xFF));
}

void DateTimeToBCD(uint16_t &W0, uint16_t &W1, uint16_t &W2, const QDateTime &t)
{
    SetLastProc("DateTimeToBCD");
    W0 = W1 = W2 = 0;
    if (!t.isValid())
        return;
    const QDate d = t.date();
    const QTime tm = t.time();
    if (d.year() < 2000 || d.year() > 2099)
        return;
    W0 = static_cast<uint16_t>(toBcd(d.year() - 2000) << 8 | toBcd(d.month()));
    W1 = static_cast<uint16_t>(toBcd(d.day()) << 8 | toBcd(tm.hour()));
    W2 = static_cast<uint16_t>(toBcd(tm.minute()) << 8 | toBcd(tm.second()));
}

QDateTime FileNameArcToTimePoint(const QString &folder, const QString &file)
{
    SetLastProc("FileNameArcToTimePoint");
    return combine(2000 + namePair(folder, 0), namePair(folder, 2), namePair(folder, 4), namePair(file, 0),
                   namePair(file, 2), namePair(file, 4));
}

void TimePointToFileNameArc(QString &folder, QString &file, const QDateTime &t)
{
    SetLastProc("TimePointToFileNameArc");
    uint16_t w0, w1, w2;
    DateTimeToBCD(w0, w1, w2, t);
    folder = hex(w0, 4) + hex(w1 >> 8, 2);
    file = hex(w1 & 0xFF, 2) + hex(w2, 4);
}

uint16_t ArcBlockNumberWord(int F)
{
    if (F <= 0)
        return 0;
    return static_cast<uint16_t>((F - 1) % 0xFFFF + 1);
}

bool DumpCopy(std::span<uint16_t> block, int bufferWords, int &usedLength, int Last, int First, int &R, int &F,
              std::span<const uint16_t> source, int tag, const QDateTime &now)
{
    SetLastProc("DumpCopy");
    const int n = Last - First + 1;
    if (n < 1 || First < 0 || Last >= static_cast<int>(source.size()))
        return false;
    const int bw = std::min<int>(bufferWords, static_cast<int>(block.size()));
    const int N = (bw - ArcBlockHeaderWords) / n;
    if (bw < ArcBlockHeaderWords || N < 1)
        return false;
    usedLength = N * n + ArcBlockHeaderWords;
    // A record index outside the block can only come from a caller's fault; start a fresh block rather than
    // write past the buffer.
    if (R < 0 || R >= N)
        R = 0;
    std::copy_n(source.begin() + First, n, block.begin() + ArcBlockHeaderWords + R * n);
    if (R == 0) {
        block[0] = 0;
        block[1] = static_cast<uint16_t>(First);
        block[2] = static_cast<uint16_t>(Last);
        block[3] = static_cast<uint16_t>(N);
        block[4] = static_cast<uint16_t>(tag);
        DateTimeToBCD(block[5], block[6], block[7], now);
        block[8] = ArcBlockSignature;
        block[9] = 0;
    }
    if (R >= N - 1) {
        R = 0;
        ++F;
        block[0] = ArcBlockNumberWord(F);
        return true;
    }
    ++R;
    return false;
}

bool DumpCopy(std::span<uint16_t> block, int bufferWords, int &usedLength, int Last, int First, int &R, int &F,
              std::span<const uint16_t> source, int tag)
{
    return DumpCopy(block, bufferWords, usedLength, Last, First, R, F, source, tag, scada::Clock::instance().now());
}

namespace {

// One open and one read: a block is read straight into W, without asking its size first (a read past the end
// of a regular file stops at its end). A file with fewer than 9 bytes of words leaves W as it was. Only a regular
// file is read: the file is opened without waiting, so that a pipe or a device of a block's name is refused at once.
int readArcWords(int fd, std::span<uint16_t> W)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -2;
    }
    uint16_t keep[4] = {};
    const size_t kept = std::min<size_t>(W.size(), 4);
    std::copy_n(W.begin(), kept, keep);
    ssize_t got;
    do
        got = ::pread(fd, W.data(), W.size_bytes(), ArcFilePrefixBytes);
    while (got < 0 && errno == EINTR);
    ::close(fd);
    if (got < 0)
        return -2; // a folder, or a read error
    if (got < 9) {
        std::copy_n(keep, kept, W.begin());
        return 0;
    }
    return static_cast<int>(got / 2);
}

} // namespace

int LoadARCFileAt(const QByteArray &nativePath, std::span<uint16_t> W)
{
    SetLastProc("LoadARCFile");
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    const int k = fd < 0 ? (errno == ENOENT ? -1 : -2) : readArcWords(fd, W);
    SetLastProc("LoadARCFileFor");
    return k;
}

int LoadARCFileStored(const QString &name, std::span<uint16_t> W)
{
    SetLastProc("LoadARCFile");
    // The name as given opens at once in the usual case; the lookup without regard to case only when it does not.
    int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const QString path = resolveArchivePath(name);
        const QFileInfo fi(path);
        if (!fi.exists())
            return -1;
        fd = fi.isDir() ? -1
                        : ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            return -2;
    }
    const int k = readArcWords(fd, W);
    SetLastProc("LoadARCFileFor");
    return k;
}

int LoadARCFile(const QString &name, std::span<uint16_t> W)
{
    const int k = LoadARCFileStored(name, W);
    if (k > 0)
        swapWordBytes(W.first(static_cast<size_t>(k)));
    return k;
}

QByteArray ArcFileBytes(std::span<const uint16_t> words)
{
    QByteArray out(ArcFilePrefixBytes + 2 * static_cast<qsizetype>(words.size()), '\0');
    auto *p = reinterpret_cast<uchar *>(out.data()) + ArcFilePrefixBytes;
    for (size_t i = 0; i < words.size(); ++i)
        qToBigEndian<uint16_t>(words[i], p + 2 * i);
    return out;
}

qint64 ArcSeconds(const QDateTime &t)
{
    return t.date().toJulianDay() * ArcSecondsPerDay + t.time().msecsSinceStartOfDay() / 1000;
}

QDateTime ArcSecondsToTime(qint64 s)
{
    const qint64 day = s >= 0 ? s / ArcSecondsPerDay : (s - ArcSecondsPerDay + 1) / ArcSecondsPerDay;
    return QDateTime(QDate::fromJulianDay(day),
                     QTime::fromMSecsSinceStartOfDay(static_cast<int>((s - day * ArcSecondsPerDay) * 1000)));
}

} // namespace scada
