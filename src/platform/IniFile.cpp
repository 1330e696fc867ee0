#include "platform/IniFile.h"

#include "platform/AtomicFile.h"
#include "platform/Codec1251.h"

#include <algorithm>
#include <limits>


namespace scada {

IniFile::IniFile(const QString &path, qint64 cap, qsizetype maxLines) : path_(path)
{
    FileBytes f = ReadFileBytes(path, cap);
    if (f.read()) {
        *this = parse(f.bytes, maxLines);
        path_ = path;
        empty_ = f.bytes.isEmpty();
    } else {
        readError_ = f.error;
    }
}

namespace {

// The end of the line that begins at `from`: where its CR, LF or CR LF stands (the end of the text when it has
// none) and how many bytes it takes. Units are one byte, or two in UTF-16.
struct LineEnd {
    qsizetype at;
    qsizetype size;
};

LineEnd findLineEnd(QByteArrayView b, qsizetype from, TextEncoding e)
{
    const int unit = codeUnitSize(e);
    const bool bigEndian = e == TextEncoding::Utf16BE;
    const auto unitAt = [&](qsizetype i) -> char16_t {
        const auto lo = static_cast<unsigned char>(b[i]);
        if (unit == 1)
            return lo;
        const auto hi = static_cast<unsigned char>(b[i + 1]);
        return char16_t(bigEndian ? (lo << 8) | hi : lo | (hi << 8));
    };
    for (qsizetype i = from; i + unit <= b.size(); i += unit) {
        const char16_t u = unitAt(i);
        if (u == u'\n')
            return {i, unit};
        if (u == u'\r')
            return {i, i + 2 * unit <= b.size() && unitAt(i + unit) == u'\n' ? 2 * unit : unit};
    }
    return {b.size(), 0};
}

// Where the first NUL unit of a line stands, or -1.
qsizetype firstNul(QByteArrayView line, int unit)
{
    for (qsizetype i = 0; i + unit <= line.size(); i += unit)
        if (line[i] == '\0' && (unit == 1 || line[i + 1] == '\0'))
            return i;
    return -1;
}

} // namespace

IniFile IniFile::fromBytes(const QByteArray &bytes, qsizetype maxLines) { return parse(bytes, maxLines); }

namespace {

// What a line is, by the settings-file rules: a section line in brackets, a key line "name=value" (not a comment),
// or another line. Names and the value trimmed; views of `text`.
struct LineParts {
    enum Kind { Section, Key, Other } kind = Other;
    QStringView name;
    QStringView value;
};

LineParts lineParts(QStringView text)
{
    const QStringView t = text.trimmed();
    if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
        return {LineParts::Section, t.mid(1, t.size() - 2).trimmed(), {}};
    if (!t.startsWith(QLatin1Char(';'))) {
        if (const qsizetype eq = t.indexOf(QLatin1Char('=')); eq > 0)
            return {LineParts::Key, t.left(eq).trimmed(), t.mid(eq + 1).trimmed()};
    }
    return {};
}

} // namespace

// A document keeps every line it is given.
struct IniFile::DocumentLines {
    IniFile &ini;
    bool blank(QByteArrayView bytes, QByteArrayView eol) { return ini.addBlank(bytes, eol); }
    // True for a line that counts among those the file's kind can use (no blank one).
    bool line(QStringView text, QByteArrayView bytes, QByteArrayView eol)
    {
        ini.addLine(text, bytes.toByteArray(), eol.toByteArray());
        return !ini.lines_.back().blank;
    }
    void unread(QByteArrayView rest)
    {
        Line l;
        l.bytes = rest.toByteArray();
        l.unread = true;
        ini.lines_.push_back(std::move(l));
    }
};

// A reader of keys keeps only the section it is in.
struct IniFile::KeyLines {
    const KeyLine &key;
    QString section;
    bool blank(QByteArrayView, QByteArrayView) { return true; }
    bool line(QStringView text, QByteArrayView, QByteArrayView)
    {
        const LineParts p = lineParts(text);
        if (p.kind == LineParts::Section)
            section = p.name.toString();
        else if (p.kind == LineParts::Key)
            key(section, p.name, p.value);
        return true;
    }
    void unread(QByteArrayView) {}
};

template <typename Sink> void IniFile::splitLines(const QByteArray &bytes, qsizetype maxLines, Sink &sink)
{
    encoding_ = detectTextEncoding(bytes);
    QByteArrayView body = QByteArrayView(bytes).sliced(startBody(bytes));
    const int unit = codeUnitSize(encoding_);
    if (body.size() % unit != 0) {
        tornUnit_ = true;
        body.chop(body.size() % unit);
    }
    SplitState state;
    splitBody(body, true, maxLines, state, sink);
}

qsizetype IniFile::startBody(QByteArrayView bytes)
{
    const qsizetype bom = byteOrderMarkSize(bytes, encoding_);
    bom_ = bytes.first(bom).toByteArray();
    eol_ = encodeText(u"\r\n", encoding_);
    return bom;
}

template <typename Sink>
qsizetype IniFile::splitBody(QByteArrayView body, bool last, qsizetype maxLines, SplitState &state, Sink &sink)
{
    const int unit = codeUnitSize(encoding_);
    for (qsizetype pos = 0; pos < body.size() && !state.done;) {
        const LineEnd end = findLineEnd(body, pos, encoding_);
        // A line whose end is not in this piece, or may go on into the next (a CR before an LF), waits for it.
        if (!last && end.at + end.size == body.size())
            return pos;
        ++state.lineNo;
        // An empty line is blank without being decoded: a file padded with line ends costs its bytes and no more.
        if (end.at == pos && sink.blank(QByteArrayView(), body.sliced(end.at, end.size))) {
            if (!state.eolSeen && end.size > 0) {
                eol_ = body.sliced(end.at, end.size).toByteArray();
                state.eolSeen = true;
            }
            pos = end.at + end.size;
            continue;
        }
        if (state.taken == maxLines) {
            // The lines the file's kind cannot use are kept as they are, unread.
            sink.unread(body.sliced(pos));
            cutAt_ = maxLines;
            state.done = true;
            break;
        }
        QByteArrayView line = body.sliced(pos, end.at - pos);
        const QByteArrayView eol = body.sliced(end.at, end.size);
        pos = end.at + end.size;
        if (!state.eolSeen && !eol.isEmpty()) {
            eol_ = eol.toByteArray();
            state.eolSeen = true;
        }
        // A line is read up to a NUL, as the system's INI reader of old read its C strings: a crash can leave a tail
        // of NULs, which must not become part of a name. The file is damaged; the line is what was read of it, and
        // a last line that held nothing else is no line at all.
        if (const qsizetype nul = firstNul(line, unit); nul >= 0) {
            if (nulLine_ == 0)
                nulLine_ = state.lineNo;
            if (nul == 0 && eol.isEmpty()) {
                state.done = true;
                break;
            }
            line.truncate(nul);
        }
        const QString text = decodeText(line, encoding_);
        if (QStringView(text).trimmed().isEmpty() && sink.blank(line, eol))
            continue;
        if (sink.line(text, line, eol))
            ++state.taken;
    }
    return body.size();
}

IniFile IniFile::parse(const QByteArray &bytes, qsizetype maxLines)
{
    IniFile ini;
    DocumentLines lines{ini};
    ini.splitLines(bytes, maxLines, lines);
    if (ini.nulLine_ > 0 || ini.tornUnit_)
        ini.damagedBytes_ = bytes;
    ini.loaded_ = true;
    return ini;
}

QStringList IniFile::scanKeys(const QByteArray &bytes, const QString &path, qsizetype maxLines, const KeyLine &key)
{
    // A document without lines, which says what the bytes said of themselves.
    IniFile facts;
    KeyLines keys{key, {}};
    facts.splitLines(bytes, maxLines, keys);
    facts.path_ = path;
    return facts.notes();
}

namespace {

// Whether text holds a line end (CR or LF), in units of `unit` bytes.
bool holdsLineEnd(QByteArrayView piece, int unit, bool bigEndian)
{
    if (unit == 1)
        return piece.indexOf('\n') >= 0 || piece.indexOf('\r') >= 0;
    for (qsizetype i = 0; i + 1 < piece.size(); i += 2) {
        const char lo = piece[i + (bigEndian ? 1 : 0)], hi = piece[i + (bigEndian ? 0 : 1)];
        if (hi == 0 && (lo == '\n' || lo == '\r'))
            return true;
    }
    return false;
}

} // namespace

QStringList IniFile::scanFile(const QString &path, qint64 cap, qsizetype maxLines, const KeyLine &key,
                              FileBytes *read)
{
    IniFile facts;
    facts.path_ = path;
    // The encoding first, from the whole file; then its lines.
    TextEncodingProbe probe;
    FileBytes f = ReadFileInPieces(path, cap, [&probe](QByteArrayView piece) {
        probe.feed(piece);
        return true;
    });
    facts.encoding_ = probe.result();
    const int unit = codeUnitSize(facts.encoding_);
    const bool bigEndian = facts.encoding_ == TextEncoding::Utf16BE;
    KeyLines keys{key, {}};
    SplitState state;
    QByteArray rest; // from the start of the first line not yet read
    qsizetype unsplit = 0; // where in `rest` no line end was found
    bool first = true;
    if (f.read())
        f = ReadFileInPieces(path, cap, [&](QByteArrayView piece) {
            rest += piece;
            if (first) {
                rest.remove(0, facts.startBody(rest));
                first = false;
            }
            // A line of megabytes is looked through once, not again with each piece.
            const qsizetype from = std::max<qsizetype>(0, unsplit - unit);
            if (!holdsLineEnd(QByteArrayView(rest).sliced(from - from % unit), unit, bigEndian)) {
                unsplit = rest.size();
                return true;
            }
            rest.remove(0, facts.splitBody(rest, false, maxLines, state, keys));
            // What is left is one line begun, whose end (if any) is its last unit.
            unsplit = rest.size();
            return !state.done;
        });
    if (read)
        *read = f;
    if (!f.read())
        return {};
    if (!state.done) {
        if (rest.size() % unit != 0) {
            facts.tornUnit_ = true;
            rest.chop(rest.size() % unit);
        }
        facts.splitBody(rest, true, maxLines, state, keys);
    }
    return facts.notes();
}

bool IniFile::addBlank(QByteArrayView bytes, QByteArrayView eol)
{
    if (lines_.empty() || lines_.back().kind != Line::Other || !lines_.back().blank)
        return false;
    Line &run = lines_.back();
    run.bytes += run.eol;
    run.bytes += bytes;
    run.eol = eol.toByteArray();
    return true;
}

void IniFile::addLine(QStringView text, QByteArray bytes, QByteArray eol)
{
    Line l;
    l.bytes = std::move(bytes);
    l.eol = std::move(eol);
    l.blank = text.trimmed().isEmpty();
    const LineParts p = lineParts(text);
    if (p.kind == LineParts::Section) {
        l.kind = Line::Section;
        l.name = p.name.toString();
    } else if (p.kind == LineParts::Key) {
        l.kind = Line::Key;
        l.name = p.name.toString();
        QStringView value = p.value;
        if (value.size() > kMaxIniValueLength) {
            l.fullLength = int(std::min<qsizetype>(value.size(), std::numeric_limits<int>::max()));
            value.truncate(kMaxIniValueLength);
            cutLines_.push_back(lines_.size());
        }
        l.value = value.toString();
    }
    lines_.push_back(std::move(l));
}

IniFile IniFile::fromBytes(const QByteArray &bytes, const QString &path, qsizetype maxLines)
{
    IniFile ini = fromBytes(bytes, maxLines);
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
    if (const QString n = textEncodingNote(path_, encoding_); !n.isEmpty())
        out << n;
    const QString copied = QStringLiteral(" Перед записью файл будет скопирован рядом (.bad).");
    if (nulLine_ > 0)
        out << QStringLiteral("Файл %1 поврежден: в строке %2 нулевые байты, строки прочитаны до них.")
                       .arg(path_)
                       .arg(nulLine_)
                   + copied;
    if (tornUnit_)
        out << QStringLiteral("Файл %1 поврежден: в конце половина знака UTF-16, она пропущена.").arg(path_) + copied;
    for (size_t at : cutLines_)
        out << cutText(at, kMaxIniValueLength);
    if (cutAt_ > 0)
        out << QStringLiteral("Файл %1: строк больше %2, столько файл такого вида не использует; прочитаны первые %2, "
                              "остальные не прочитаны и сохраняются в файле как есть.")
                   .arg(path_)
                   .arg(cutAt_);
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
    qsizetype size = bom_.size();
    for (const Line &l : lines_)
        size += l.bytes.size() + l.eol.size();
    QByteArray out;
    out.reserve(size);
    out += bom_;
    for (const Line &l : lines_) {
        out += l.bytes;
        out += l.eol;
    }
    return out;
}

void IniFile::buildIndex() const
{
    sectionIndex_.clear();
    keyIndex_.clear();
    sectionEnds_.clear();
    int open = -1;
    const int count = static_cast<int>(lines_.size());
    for (int i = 0; i < count; ++i) {
        const Line &l = lines_[size_t(i)];
        if (l.kind == Line::Section || l.unread) {
            if (open >= 0)
                sectionEnds_.insert(open, i);
            open = l.unread ? -1 : i;
            if (l.unread)
                continue;
            const QString name = l.name.toCaseFolded();
            if (!sectionIndex_.contains(name))
                sectionIndex_.insert(name, i);
        } else if (l.kind == Line::Key && open >= 0) {
            std::pair<int, QString> key{open, l.name.toCaseFolded()};
            if (!keyIndex_.contains(key))
                keyIndex_.insert(std::move(key), i);
        }
    }
    if (open >= 0)
        sectionEnds_.insert(open, count);
    indexed_ = true;
}

int IniFile::findSection(const QString &section) const
{
    if (!indexed_)
        buildIndex();
    return sectionIndex_.value(section.toCaseFolded(), -1);
}

int IniFile::sectionEnd(int sectionLine) const
{
    if (!indexed_)
        buildIndex();
    return sectionEnds_.value(sectionLine, static_cast<int>(endOfRead()));
}

int IniFile::findKey(int sectionLine, const QString &key) const
{
    if (sectionLine < 0)
        return -1;
    if (!indexed_)
        buildIndex();
    return keyIndex_.value({sectionLine, key.toCaseFolded()}, -1);
}

size_t IniFile::endOfRead() const { return !lines_.empty() && lines_.back().unread ? lines_.size() - 1 : lines_.size(); }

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

IniFile::Line IniFile::madeLine(Line::Kind kind, const QString &name, const QString &text) const
{
    Line l;
    l.kind = kind;
    l.name = name;
    l.bytes = encodeText(text, encoding_);
    return l;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    int s = findSection(section);
    if (s < 0) {
        s = static_cast<int>(endOfRead());
        insertLine(size_t(s), madeLine(Line::Section, section, QLatin1Char('[') + section + QLatin1Char(']')));
    }
    const int k = findKey(s, key);
    if (k >= 0) {
        Line &l = lines_[size_t(k)];
        l.value = value;
        l.fullLength = 0;
        l.bytes = encodeText(l.name + QLatin1Char('=') + value, encoding_);
        return;
    }
    // New keys go after the section's last non-blank line, so blank separators stay between sections.
    int at = sectionEnd(s);
    while (at - 1 > s && lines_[at - 1].kind == Line::Other && lines_[at - 1].blank)
        --at;
    Line kl = madeLine(Line::Key, key, key + QLatin1Char('=') + value);
    kl.value = value;
    insertLine(static_cast<size_t>(at), std::move(kl));
}

void IniFile::insertLine(size_t at, Line line)
{
    cutLines_.clear(); // what the load said is said; the lines move
    linesMoved();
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
    if (s >= 0) {
        lines_.erase(lines_.begin() + s, lines_.begin() + sectionEnd(s));
        linesMoved();
    }
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    cutLines_.clear();
    const int k = findKey(findSection(section), key);
    if (k >= 0) {
        lines_.erase(lines_.begin() + k);
        linesMoved();
    }
}

bool IniFile::save(QString *error) const { return saveAs(path_, error); }

bool IniFile::saveAs(const QString &path, QString *error) const
{
    if (refused() && path == path_) {
        if (error)
            *error = QStringLiteral("%1: файл не был прочитан, он не заменяется").arg(path);
        return false;
    }
    // What a damaged file held beyond what was read of it is kept, as it was, before anything replaces it.
    if (damaged() && path == path_ && keptAside_.isEmpty()) {
        QString why;
        keptAside_ = KeepDamagedCopy(path, &damagedBytes_, &why);
        if (keptAside_.isEmpty()) {
            if (error)
                *error = QStringLiteral("%1: поврежденный файл не скопирован в сторону (%2), он не заменяется")
                             .arg(path, why);
            return false;
        }
    }
    return writeFileAtomic(path, toBytes(), error);
}

} // namespace scada
