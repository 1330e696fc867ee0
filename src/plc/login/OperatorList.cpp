/*
 * Reads and writes the operator file. loadBytes splits the bytes into lines and takes the current
 * key=value form when the first line is exactly Format=2, otherwise it unscrambles the old form.
 * loadPlain then rebuilds the rows from Count and the numbered keys, keeping whatever rows it can
 * and flagging damage instead of failing. toBytes writes the current form, so an old file is
 * converted on its next save. The password lookups match the typed text against each row's stored
 * key.
 */
#include "plc/login/OperatorList.h"
#include "tags/TextTools.h"

#include "platform/FileRead.h"
#include "platform/AtomicFile.h"
#include "platform/Codec1251.h"
#include "platform/Paths.h"
#include "tags/StationTable.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>

namespace scada {

namespace {

const QByteArray kFormatLine = QByteArrayLiteral("Format=2");
const QByteArray kEol = QByteArrayLiteral("\r\n");


// Lines as a text list splits them: LF, CR LF or a lone CR; a final line break adds no empty line.
QList<QByteArray> splitLines(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    QByteArray cur;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines.append(cur);
            cur.clear();
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            cur.append(c);
        }
    }
    // Without this, a last line lacking its line break would be lost; an empty one adds nothing.
    if (!cur.isEmpty())
        lines.append(cur);
    return lines;
}

// "key=value" lines looked up by key without regard to case; the first line of a key wins.
class Values {
public:
    explicit Values(const QList<QByteArray> &lines)
    {
        for (const QByteArray &l : lines) {
            const qsizetype eq = l.indexOf('=');
            if (eq < 0)
                continue;
            // Keys are upper-cased both here and in get, so "count=" and "Count=" are the same
            // key. The value keeps everything after the first '='.
            const QByteArray key = l.left(eq).toUpper();
            if (!map_.contains(key))
                map_.insert(key, l.mid(eq + 1));
        }
    }
    std::optional<QByteArray> get(const QByteArray &key) const
    {
        const auto it = map_.constFind(key.toUpper());
        if (it == map_.constEnd())
            return std::nullopt;
        return *it;
    }

private:
    QHash<QByteArray, QByteArray> map_;
};

// One line of the file: no line break may hide inside a value.
QByteArray lineValue(const QString &text)
{
    QString t = text;
    for (QChar &c : t)
        if (c.unicode() < 0x20)
            c = QLatin1Char(' ');
    return toCp1251(t);
}

} // namespace

int OperatorEntry::levelValue() const
{
    bool ok = false;
    const int v = Level.trimmed().toInt(&ok);
    // Surrounding blanks are ignored: " 3 " gives 3, while "x" or an empty level gives -1.
    return ok ? v : -1;
}

QByteArray legacyScrambleLine(QByteArrayView plain, int lineNo)
{
    QByteArray out;
    out.reserve(plain.size() * 2);
    static const char digits[] = "0123456789ABCDEF";
    for (qsizetype i = 0; i < plain.size(); ++i) {
        const int key = (lineNo + static_cast<int>(i) + 1) % 256;
        const auto b = static_cast<unsigned char>(~(static_cast<unsigned char>(plain[i]) ^ key));
        out.append(digits[b >> 4]);
        out.append(digits[b & 0x0F]);
    }
    return out;
}

QList<QByteArray> legacyUnscramble(const QList<QByteArray> &lines, bool *stopped)
{
    QList<QByteArray> plain;
    if (stopped)
        *stopped = false;
    for (int lineNo = 0; lineNo < lines.size(); ++lineNo) {
        const QByteArray &line = lines[lineNo];
        QByteArray out;
        bool bad = line.isEmpty();
        if (line.size() == 1) {
            // A lone digit is read as a one-digit number.
            const int v = HexDigitValue(line[0]);
            bad = v < 0;
            if (!bad)
                out.append(static_cast<char>((~v & 0xFF) ^ ((lineNo + 1) % 256)));
        }
        for (qsizetype p = 1; !bad && 2 * p <= line.size(); ++p) {
            const int hi = HexDigitValue(line[2 * p - 2]);
            const int lo = HexDigitValue(line[2 * p - 1]);
            if (hi < 0 || lo < 0) {
                bad = true;
                break;
            }
            const int b = hi * 16 + lo;
            out.append(static_cast<char>((~b & 0xFF) ^ ((lineNo + p) % 256)));
        }
        if (bad) {
            if (stopped)
                *stopped = true;
            // The lines before the bad one are kept, and those after it are not read.
            break;
        }
        plain.append(out);
    }
    return plain;
}

QString adminFilePath()
{
    const QString name = QStringLiteral("Admin.sys");
    if (!PathINI.isEmpty())
        return findPath(PathINI, name);
    QString dir = PathExe.isEmpty() ? QCoreApplication::applicationDirPath() : PathExe;
    if (dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return findPath(dir, name);
}

AdminLoadResult OperatorList::load(const QString &path)
{
    // The list is emptied first, so a missing or unreadable file leaves no rows.
    rows_.clear();
    AdminLoadResult r;
    const FileBytes f = ReadFileBytes(path, kSettingsFileCap);
    if (f.status == ReadStatus::Missing)
        return r;
    if (!f.read()) {
        r.status = AdminLoadResult::Status::Unreadable;
        r.error = f.error;
        return r;
    }
    return loadBytes(f.bytes);
}

AdminLoadResult OperatorList::loadBytes(const QByteArray &bytes)
{
    rows_.clear();
    const QList<QByteArray> lines = splitLines(bytes);
    // The test is exact and case-sensitive, so any other first line, including "format=2", is
    // taken as the old form.
    if (!lines.isEmpty() && lines.first() == kFormatLine)
        return loadPlain(lines.mid(1), false);
    bool stopped = false;
    const QList<QByteArray> plain = legacyUnscramble(lines, &stopped);
    AdminLoadResult r = loadPlain(plain, true);
    r.damaged = r.damaged || stopped;
    return r;
}

AdminLoadResult OperatorList::loadPlain(const QList<QByteArray> &lines, bool legacy)
{
    AdminLoadResult r;
    r.status = AdminLoadResult::Status::Loaded;
    r.legacy = legacy;
    const Values values(lines);
    bool ok = false;
    const auto countText = values.get("Count");
    int n = countText ? countText->trimmed().toInt(&ok) : 0;
    // A file with neither lines nor Count is an empty list, not damage; an unreadable count is
    // damage.
    if (!ok) {
        n = 0;
        r.damaged = countText.has_value() || !lines.isEmpty();
    }
    // A negative count reads no rows and is not flagged.
    if (n > kMaxOperators) {
        n = kMaxOperators;
        r.damaged = true;
    }
    for (int i = 1; i <= n; ++i) {
        const QByteArray prefix = QByteArray::number(i) + '.';
        OperatorEntry e;
        e.Number = i;
        const auto name = values.get(prefix + 'N');
        const auto level = values.get(prefix + 'D');
        const auto secret = values.get(prefix + (legacy ? 'P' : 'H'));
        // A row with a missing key is still added, with that field empty, so row numbers stay in
        // step with the file.
        if (!name || !level || !secret)
            r.damaged = true;
        e.Name = fromCp1251(name.value_or(QByteArray()));
        e.Level = fromCp1251(level.value_or(QByteArray()));
        if (legacy) {
            // The clear password lives only as long as it takes to derive its key.
            const QString pass = QString::fromLatin1(secret.value_or(QByteArray()));
            // The old clear password is replaced by a key made with this list's iterations. Text
            // that isPasswordText rejects leaves the row with no password.
            if (isPasswordText(pass))
                e.Password = hash(pass);
        } else if (secret && !secret->isEmpty()) {
            e.Password = PasswordHash::fromText(*secret);
            r.damaged = r.damaged || !e.Password;
        }
        rows_.push_back(std::move(e));
    }
    return r;
}

QByteArray OperatorList::toBytes() const
{
    QByteArray out;
    out += kFormatLine + kEol;
    out += "Count=" + QByteArray::number(size()) + kEol;
    out += "0.N=" + toCp1251(u"Оператор") + kEol;
    out += "0.H=" + toCp1251(u"Пароль") + kEol;
    out += "0.D=" + toCp1251(u"Допуск") + kEol;
    // Rows are written as 1 ... size in list order, whatever their Number.
    for (int i = 0; i < size(); ++i) {
        const OperatorEntry &e = rows_[static_cast<size_t>(i)];
        const QByteArray prefix = QByteArray::number(i + 1) + '.';
        out += prefix + "N=" + lineValue(e.Name) + kEol;
        // A row with no password is written as an empty H=, which reads back as no password.
        out += prefix + "H=" + (e.Password ? e.Password->toText() : QByteArray()) + kEol;
        out += prefix + "D=" + lineValue(e.Level) + kEol;
    }
    return out;
}

bool OperatorList::save(const QString &path, QString *error) const
{
    AtomicWriteOptions options;
    options.permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    return writeFileAtomic(path, toBytes(), error, options);
}

int OperatorList::findByPassword(QStringView password) const
{
    if (!isPasswordText(password))
        return -1;
    // Rows are tried in order, so when two rows share a password the first one wins.
    for (int i = 0; i < size(); ++i) {
        const auto &p = rows_[static_cast<size_t>(i)].Password;
        if (p && p->matches(password))
            return i;
    }
    return -1;
}

bool OperatorList::passwordInUse(QStringView password, int exceptRow) const
{
    if (!isPasswordText(password))
        return false;
    for (int i = 0; i < size(); ++i) {
        const auto &p = rows_[static_cast<size_t>(i)].Password;
        // exceptRow lets change keep a row's own password without it counting as a repeat; -1
        // excludes no row.
        if (i != exceptRow && p && p->matches(password))
            return true;
    }
    return false;
}

int OperatorList::findByName(const QString &name) const
{
    for (int i = 0; i < size(); ++i)
        if (rows_[static_cast<size_t>(i)].Name == name)
            return i;
    return -1;
}

} // namespace scada
