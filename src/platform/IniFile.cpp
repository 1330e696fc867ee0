#include "platform/IniFile.h"

#include "platform/AtomicFile.h"
#include "platform/Codec1251.h"

#include <algorithm>
#include <limits>


namespace scada {

IniFile::IniFile(const QString &path, qint64 cap) : path_(path)
{
    FileBytes f = ReadFileBytes(path, cap);
    if (f.read()) {
        *this = fromBytes(f.bytes);
        path_ = path;
        empty_ = f.bytes.isEmpty();
    } else {
        readError_ = f.error;
    }
}

IniFile IniFile::fromBytes(const QByteArray &bytes)
{
    IniFile ini;
    const QString text = decodeFileText(bytes, &ini.utf8_);
    QString section;
    int lineNo = 0;
    const qsizetype firstNl = text.indexOf(QLatin1Char('\n'));
    if (firstNl >= 0)
        ini.eol_ = (firstNl > 0 && text[firstNl - 1] == QLatin1Char('\r')) ? QStringLiteral("\r\n")
                                                                           : QStringLiteral("\n");
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype nl = text.indexOf(QLatin1Char('\n'), start);
        Line l;
        if (nl < 0) {
            l.raw = text.mid(start);
            start = text.size();
        } else {
            const bool crlf = nl > start && text[nl - 1] == QLatin1Char('\r');
            l.raw = text.mid(start, nl - start - (crlf ? 1 : 0));
            l.eol = crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
            start = nl + 1;
        }
        ++lineNo;
        // A line is read up to a NUL byte, as the system's INI reader of old read its C strings: a crash can leave
        // a tail of NULs, which must not become part of a name. The line itself is kept as it was for a rewrite.
        const qsizetype nul = l.raw.indexOf(QChar(0));
        if (nul >= 0 && ini.nulLine_ == 0)
            ini.nulLine_ = lineNo;
        const QString t = (nul >= 0 ? QStringView(l.raw).left(nul) : QStringView(l.raw)).trimmed().toString();
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            l.kind = Line::Section;
            l.name = t.mid(1, t.size() - 2).trimmed();
            section = l.name;
        } else if (!t.startsWith(QLatin1Char(';')) && t.indexOf(QLatin1Char('=')) > 0) {
            const qsizetype eq = t.indexOf(QLatin1Char('='));
            l.kind = Line::Key;
            l.name = t.left(eq).trimmed();
            l.value = t.mid(eq + 1).trimmed();
            if (l.value.size() > kMaxIniValueLength) {
                l.fullLength = int(std::min<qsizetype>(l.value.size(), std::numeric_limits<int>::max()));
                l.value.truncate(kMaxIniValueLength);
                ini.cutLines_.push_back(ini.lines_.size());
            }
        }
        ini.lines_.push_back(std::move(l));
    }
    ini.loaded_ = true;
    return ini;
}

IniFile IniFile::fromBytes(const QByteArray &bytes, const QString &path)
{
    IniFile ini = fromBytes(bytes);
    ini.path_ = path;
    return ini;
}

QStringList IniFile::notes() const
{
    QStringList out;
    if (!readError_.isEmpty())
        out << readError_;
    if (empty_)
        out << EmptyFileNote(path_);
    if (utf8_)
        out << utf8FileNote(path_);
    if (nulLine_ > 0)
        out << QStringLiteral("Файл %1 поврежден: в строке %2 нулевые байты, строки прочитаны до них.")
                   .arg(path_)
                   .arg(nulLine_);
    for (size_t at : cutLines_)
        out << cutText(at, kMaxIniValueLength);
    return out;
}

QString IniFile::cutText(size_t line, int max) const
{
    QString section;
    for (size_t i = line; i-- > 0;)
        if (lines_[i].kind == Line::Section) {
            section = lines_[i].name;
            break;
        }
    const Line &l = lines_[line];
    return QStringLiteral("Файл %1: значение [%2] %3 длиннее %4 символов (%5), взяты первые %4.")
        .arg(path_, QuotedForMessage(section), QuotedForMessage(l.name))
        .arg(max)
        .arg(l.fullLength > 0 ? l.fullLength : int(l.value.size()));
}

QString IniFile::readBounded(const QString &section, const QString &key, const QString &def, int max,
                             QStringList *notes) const
{
    const int k = findKey(findSection(section), key);
    if (k < 0)
        return def.left(max);
    const Line &l = lines_[size_t(k)];
    if (l.fullLength == 0 && l.value.size() <= max)
        return l.value;
    if (l.value.size() > max || l.fullLength > max) {
        if (notes)
            *notes << cutText(size_t(k), max);
        cutLines_.erase(std::remove(cutLines_.begin(), cutLines_.end(), size_t(k)), cutLines_.end());
    }
    return l.value.left(max);
}

QByteArray IniFile::toBytes() const
{
    QString out;
    for (const Line &l : lines_) {
        out += l.raw;
        out += l.eol;
    }
    // A file read as UTF-8 is written in the system's code page, unless that would lose a character of it.
    bool fits = true;
    QByteArray bytes = toCp1251(out, &fits);
    if (!fits && utf8_)
        return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
    return bytes;
}

void IniFile::forEachKey(const std::function<void(const QString &, const QString &, const QString &)> &f) const
{
    QString section;
    for (const Line &l : lines_) {
        if (l.kind == Line::Section)
            section = l.name;
        else if (l.kind == Line::Key)
            f(section, l.name, l.value);
    }
}

int IniFile::findSection(const QString &section) const
{
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Line::Section && lines_[i].name.compare(section, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

int IniFile::sectionEnd(int sectionLine) const
{
    size_t i = static_cast<size_t>(sectionLine) + 1;
    while (i < lines_.size() && lines_[i].kind != Line::Section)
        ++i;
    return static_cast<int>(i);
}

int IniFile::findKey(int sectionLine, const QString &key) const
{
    if (sectionLine < 0)
        return -1;
    const int end = sectionEnd(sectionLine);
    for (int i = sectionLine + 1; i < end; ++i)
        if (lines_[i].kind == Line::Key && lines_[i].name.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool IniFile::sectionExists(const QString &section) const { return findSection(section) >= 0; }

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    return findKey(findSection(section), key) >= 0;
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const Line &l : lines_)
        if (l.kind == Line::Section)
            out << l.name;
    return out;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList out;
    const int s = findSection(section);
    if (s < 0)
        return out;
    const int end = sectionEnd(s);
    for (int i = s + 1; i < end; ++i)
        if (lines_[i].kind == Line::Key)
            out << lines_[i].name;
    return out;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const int k = findKey(findSection(section), key);
    return k < 0 ? def : lines_[k].value;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    const QString v = readString(section, key, QString());
    if (v.isEmpty())
        return def;
    bool ok = false;
    int r = 0;
    if (v.startsWith(QLatin1Char('$')))
        r = v.mid(1).toInt(&ok, 16);
    else if (v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        r = v.mid(2).toInt(&ok, 16);
    else
        r = v.toInt(&ok, 10);
    return ok ? r : def;
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    return readInteger(section, key, def ? 1 : 0) != 0;
}

double IniFile::readFloat(const QString &section, const QString &key, double def) const
{
    QString v = readString(section, key, QString());
    if (v.isEmpty())
        return def;
    v.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double r = v.toDouble(&ok);
    return ok ? r : def;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    int s = findSection(section);
    if (s < 0) {
        Line sl;
        sl.kind = Line::Section;
        sl.name = section;
        sl.raw = QLatin1Char('[') + section + QLatin1Char(']');
        insertLine(lines_.size(), sl);
        s = static_cast<int>(lines_.size()) - 1;
    }
    const int k = findKey(s, key);
    if (k >= 0) {
        lines_[k].value = value;
        lines_[k].raw = lines_[k].name + QLatin1Char('=') + value;
        return;
    }
    // New keys go after the section's last non-blank line, so blank separators stay between sections.
    int at = sectionEnd(s);
    while (at - 1 > s && lines_[at - 1].kind == Line::Other && lines_[at - 1].raw.trimmed().isEmpty())
        --at;
    Line kl;
    kl.kind = Line::Key;
    kl.name = key;
    kl.value = value;
    kl.raw = key + QLatin1Char('=') + value;
    insertLine(static_cast<size_t>(at), kl);
}

void IniFile::insertLine(size_t at, Line line)
{
    cutLines_.clear(); // what the load said is said; the lines move
    // A last line without a terminator gets one when something follows it.
    if (at > 0 && lines_[at - 1].eol.isEmpty())
        lines_[at - 1].eol = eol_;
    line.eol = eol_;
    lines_.insert(lines_.begin() + static_cast<qsizetype>(at), std::move(line));
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::eraseSection(const QString &section)
{
    cutLines_.clear();
    const int s = findSection(section);
    if (s >= 0)
        lines_.erase(lines_.begin() + s, lines_.begin() + sectionEnd(s));
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    cutLines_.clear();
    const int k = findKey(findSection(section), key);
    if (k >= 0)
        lines_.erase(lines_.begin() + k);
}

bool IniFile::save(QString *error) const { return saveAs(path_, error); }

bool IniFile::saveAs(const QString &path, QString *error) const
{
    if (refused() && path == path_) {
        if (error)
            *error = QStringLiteral("%1: файл не был прочитан, он не заменяется").arg(path);
        return false;
    }
    return writeFileAtomic(path, toBytes(), error);
}

} // namespace scada
