#include "platform/FileRead.h"

#include "platform/Codec1251.h"
#include "platform/Format.h"
#include "platform/UniqueFd.h"

#include <QFile>
#include <QImage>

#include <algorithm>
#include <utility>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace scada {

namespace {

FileBytes refused(ReadStatus status, const QString &path, const QString &why)
{
    FileBytes r;
    r.status = status;
    r.reason = why;
    r.error = QStringLiteral("Файл %1 не прочитан: %2.").arg(path, why);
    return r;
}

FileBytes systemError(const QString &path, int e)
{
    if (e == ENOENT || e == ENOTDIR)
        return {};
    return refused(ReadStatus::Unreadable, path, QString::fromLocal8Bit(std::strerror(e)));
}

QString whatItIs(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("это папка");
    if (S_ISFIFO(mode))
        return QStringLiteral("это именованный канал, а не файл");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("это устройство, а не файл");
    if (S_ISSOCK(mode))
        return QStringLiteral("это сокет, а не файл");
    return QStringLiteral("это не обычный файл");
}

FileBytes tooLarge(const QString &path, qint64 size, qint64 cap, bool atLeast)
{
    return refused(ReadStatus::TooLarge, path,
                   (atLeast ? QStringLiteral("больше %1 байт").arg(cap) : CountText(size, u"байт", u"байта", u"байт"))
                       + QStringLiteral(", допустимо не больше %1 байт").arg(cap));
}

// Checked by its type and size before anything is read: a regular file of at most `cap` bytes.
FileBytes checkStat(const QString &path, const struct stat &st, qint64 cap)
{
    if (!S_ISREG(st.st_mode))
        return refused(ReadStatus::NotAFile, path, whatItIs(st.st_mode));
    if (st.st_size > cap)
        return tooLarge(path, st.st_size, cap, false);
    FileBytes ok;
    ok.status = ReadStatus::Read;
    return ok;
}

// Qt's resources (":/...") are no files of a site; they are read through Qt, with the same cap.
FileBytes readResource(const QString &path, qint64 cap)
{
    QFile f(path);
    if (!f.exists())
        return {};
    if (f.size() > cap)
        return tooLarge(path, f.size(), cap, false);
    if (!f.open(QIODevice::ReadOnly))
        return refused(ReadStatus::Unreadable, path, f.errorString());
    FileBytes r;
    r.status = ReadStatus::Read;
    r.bytes = f.read(cap);
    return r;
}

} // namespace

namespace {

// Opens the file when it is a regular file within its cap; `fd` is left closed with the reason in the result when
// it is not. `size` gets the size it says.
FileBytes openChecked(const QString &path, qint64 cap, UniqueFd &fd, qint64 &size)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (path.isEmpty() || ::stat(name.constData(), &st) != 0)
        return systemError(path, path.isEmpty() ? ENOENT : errno);
    if (FileBytes r = checkStat(path, st, cap); !r.read())
        return r;
    // Not blocking and no controlling terminal: what is opened may have been swapped for a pipe or a device since
    // the check, which the check on the opened file then catches.
    UniqueFd opened(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!opened)
        return systemError(path, errno);
    if (::fstat(opened.get(), &st) != 0)
        return systemError(path, errno);
    if (FileBytes r = checkStat(path, st, cap); !r.read())
        return r;
    fd = std::move(opened);
    size = st.st_size;
    FileBytes r;
    r.status = ReadStatus::Read;
    return r;
}

// Reads into `to` from `at` up to its end; the bytes read, or -1 with errno.
ssize_t readSome(int fd, QByteArray &to, qint64 at)
{
    for (;;) {
        const ssize_t n = ::read(fd, to.data() + at, size_t(to.size() - at));
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

} // namespace

FileBytes ReadFileBytes(const QString &path, qint64 cap)
{
    if (path.startsWith(QLatin1Char(':')))
        return readResource(path, cap);
    UniqueFd fd;
    qint64 size = 0;
    FileBytes r = openChecked(path, cap, fd, size);
    if (!r.read())
        return r;
    // The size said is only a hint (a file of the system's own may say 0 and hold more, a file may grow): the
    // reading itself stops one byte past the cap.
    QByteArray &out = r.bytes;
    // One byte past the size said: a file of that size reads in one piece and meets its end without the buffer
    // growing (a copy of tens of MiB).
    out.resize(qsizetype(std::min<qint64>(std::max<qint64>(size + 1, 4096), cap + 1)));
    qint64 got = 0;
    for (;;) {
        if (got == out.size()) {
            if (got > cap)
                return tooLarge(path, got, cap, true);
            out.resize(qsizetype(std::min<qint64>(qint64(out.size()) * 2, cap + 1)));
        }
        const ssize_t n = readSome(fd.get(), out, got);
        if (n < 0)
            return systemError(path, errno);
        if (n == 0)
            break;
        got += n;
    }
    if (got > cap)
        return tooLarge(path, got, cap, true);
    out.truncate(qsizetype(got));
    return r;
}

FileBytes ReadFileInPieces(const QString &path, qint64 cap, const std::function<bool(QByteArrayView piece)> &take)
{
    if (path.startsWith(QLatin1Char(':'))) {
        const FileBytes whole = readResource(path, cap);
        if (whole.read())
            take(whole.bytes);
        return {whole.status, {}, whole.error, whole.reason};
    }
    UniqueFd fd;
    qint64 size = 0;
    FileBytes r = openChecked(path, cap, fd, size);
    if (!r.read())
        return r;
    QByteArray piece(qsizetype(std::min<qint64>(kFilePieceSize, cap + 1)), Qt::Uninitialized);
    qint64 got = 0;
    for (;;) {
        const ssize_t n = readSome(fd.get(), piece, 0);
        if (n < 0)
            return systemError(path, errno);
        if (n == 0)
            break;
        // The file grew past its cap while it was read: what was taken of it counts for nothing.
        got += n;
        if (got > cap)
            return tooLarge(path, got, cap, true);
        if (!take(QByteArrayView(piece.constData(), n)))
            break;
    }
    return r;
}

QString EmptyFileNote(const QString &path)
{
    return QStringLiteral("Файл %1 пуст (0 байт).").arg(path);
}

qsizetype NulTailLength(const QByteArray &bytes)
{
    // In UTF-16 a NUL is a whole unit: a byte of 0 may be half of a character.
    const int unit = codeUnitSize(detectTextEncoding(bytes));
    qsizetype end = bytes.size();
    if (end % unit != 0 && bytes[end - 1] == '\0')
        --end; // half a unit of NUL at the very end
    const auto nulUnit = [&](qsizetype at) {
        return std::all_of(bytes.cbegin() + at, bytes.cbegin() + at + unit, [](char c) { return c == '\0'; });
    };
    while (end % unit == 0 && end >= unit && nulUnit(end - unit))
        end -= unit;
    return bytes.size() - end;
}

QString DropNulTail(QByteArray &bytes, const QString &path)
{
    const qsizetype dropped = NulTailLength(bytes);
    if (dropped == 0)
        return {};
    bytes.truncate(bytes.size() - dropped);
    return QStringLiteral("Файл %1 поврежден: в его конце %2, %3.")
        .arg(path, CountText(dropped, u"нулевой байт", u"нулевых байта", u"нулевых байт"),
             RussianPlural(dropped, u"он пропущен", u"они пропущены", u"они пропущены"));
}

bool PathTaken(const QString &path)
{
    struct stat st {};
    if (path.isEmpty())
        return false;
    // A name the system cannot look up (a loop of links on the way, a folder without search permission) is there to
    // the reader, which says why.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

QStringList TextFileLines(QByteArray bytes, const QString &path, QStringList *notes, qsizetype maxLines)
{
    QStringList said;
    if (QString nul = DropNulTail(bytes, path); !nul.isEmpty())
        said << nul;
    TextEncoding encoding = TextEncoding::Cp1251;
    const QString text = decodeFileText(bytes, &encoding);
    if (QString note = textEncodingNote(path, encoding); !note.isEmpty())
        said << note;
    QStringList lines;
    qsizetype pos = 0;
    while (pos < text.size() && lines.size() < maxLines) {
        qsizetype end = pos;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        lines << text.mid(pos, end - pos);
        pos = end + (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n' ? 2 : 1);
    }
    if (pos < text.size())
        said << QStringLiteral("Файл %1: строк больше %2, прочитаны первые %2.").arg(path).arg(maxLines);
    if (notes)
        *notes << said;
    return lines;
}

QByteArray TextFileAsCp1251(QByteArray bytes, const QString &path, QStringList *notes)
{
    if (QString nul = DropNulTail(bytes, path); !nul.isEmpty())
        *notes << nul;
    else if (bytes.isEmpty())
        *notes << EmptyFileNote(path);
    TextEncoding encoding = TextEncoding::Cp1251;
    QByteArray text = fileTextAsCp1251(bytes, &encoding);
    if (QString note = textEncodingNote(path, encoding); !note.isEmpty())
        *notes << note;
    return text;
}

bool ReadPictureFile(const QString &path, QImage &out, QString *error)
{
    const FileBytes f = ReadFileBytes(path, kPictureFileCap);
    QImage picture;
    if (f.read() && picture.loadFromData(f.bytes)) {
        out = picture;
        return true;
    }
    if (error)
        *error = f.read() ? QStringLiteral("Файл %1 не является изображением.").arg(path)
                 : f.refused() ? f.error
                               : QStringLiteral("Файл %1 не найден.").arg(path);
    return false;
}

QString QuotedForMessage(const QString &text, int max)
{
    QString shown = text.left(max);
    for (QChar &c : shown)
        if (c.isNull())
            c = QLatin1Char('?');
    if (text.size() <= max)
        return shown;
    return shown + QStringLiteral("… (всего %1)").arg(CountText(text.size(), u"символ", u"символа", u"символов"));
}

} // namespace scada
