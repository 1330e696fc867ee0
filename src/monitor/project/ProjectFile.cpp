#include "monitor/project/ProjectFile.h"

#include "monitor/project/MonitorText.h"
#include "monitor/project/ProjectGlobals.h"
#include "platform/Codec1251.h"
#include "platform/FileRead.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>

namespace scada {

namespace {

// Blanks and control characters off both ends.
QString trimControl(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= ' ')
        ++b;
    while (e > b && s[e - 1].unicode() <= ' ')
        --e;
    return s.mid(b, e - b);
}

} // namespace

void LoadSectionValues(const QString &section, const QStringList &source, QStringList &result)
{
    result.clear();
    const QString header = QLatin1Char('[') + section + QLatin1Char(']');
    qsizetype i = std::max<qsizetype>(0, SectionCursor);
    while (i < source.size() && source[i] != header)
        ++i;
    if (i >= source.size())
        return;
    for (++i; i < source.size(); ++i) {
        const QString t = trimControl(source[i]);
        if (t.startsWith(QLatin1Char('[')))
            break;
        result << t;
    }
    SectionCursor = static_cast<int32_t>(i);
}

namespace {

bool isControl(char c) { return static_cast<unsigned char>(c) <= ' '; }
bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

// Blanks and control characters off both ends.
QByteArrayView trimControl(QByteArrayView s)
{
    while (!s.isEmpty() && isControl(s.front()))
        s = s.sliced(1);
    while (!s.isEmpty() && isControl(s.back()))
        s.chop(1);
    return s;
}

// The number i of a header line "[Item_i]" written as the loader asks for it (decimal, no sign, no leading
// zero); -1 for any other line.
int itemNumber(QByteArrayView line)
{
    constexpr QByteArrayView kOpen = "[Item_";
    if (line.size() < kOpen.size() + 2 || !line.startsWith(kOpen) || line.back() != ']')
        return -1;
    const QByteArrayView digits = line.sliced(kOpen.size(), line.size() - kOpen.size() - 1);
    if (digits.size() > 9 || digits.front() == '0')
        return -1;
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

} // namespace

ProjectSections::ProjectSections(QByteArray bytes)
    // "[Item_1]" and a line end: 9 bytes
    : bytes_(std::move(bytes)), denseLimit_(std::min<size_t>(size_t(bytes_.size()) / 8 + 2, kMaxProjectNodes))
{
    // A section begins on a line whose first character other than a blank or a control character is "[": the
    // brackets are few, so they are found first and the start of their line checked. Only the sections a reader
    // can ask for are kept, each with where it ends (the next line that begins a section, kept or not): a file of
    // millions of section lines costs no more than its bytes.
    const char *const data = bytes_.constData();
    const qsizetype size = bytes_.size();
    std::optional<size_t> open; // the kept section whose end is the next section line
    size_t others = 0;
    for (qsizetype at = 0, next = 0; at < size; at = next) {
        const auto *bracket = static_cast<const char *>(std::memchr(data + at, '[', size_t(size - at)));
        if (!bracket)
            break;
        qsizetype begin = bracket - data;
        while (begin > 0 && !isLineEnd(data[begin - 1]) && isControl(data[begin - 1]))
            --begin;
        if (begin > 0 && !isLineEnd(data[begin - 1])) {
            lineAt(bracket - data, &next); // a bracket inside a line
            continue;
        }
        const QByteArrayView line = lineAt(begin, &next);
        if (open)
            headers_[*open].end = begin;
        open.reset();
        const int i = itemNumber(line);
        if (i >= 0 ? noteItem(i, headers_.size()) : others++ < kMaxOtherSections) {
            open = headers_.size();
            headers_.push_back({begin, line, next, size});
        }
    }
}

bool ProjectSections::noteItem(int i, size_t header)
{
    // The first of two equal headers counts; an item past what a project holds is never asked for.
    const auto n = size_t(i);
    if (i >= kMaxProjectNodes)
        return false;
    if (n >= denseLimit_) {
        if (farItems_.contains(i))
            return false;
        farItems_.insert(i, header);
        return true;
    }
    if (n >= items_.size())
        items_.resize(std::min(denseLimit_, std::max(n + 1, 2 * items_.size())), 0);
    if (items_[n] != 0)
        return false;
    items_[n] = header + 1;
    return true;
}

QByteArrayView ProjectSections::lineAt(qsizetype pos, qsizetype *next) const
{
    const char *const begin = bytes_.constData() + pos;
    const char *const end = bytes_.constData() + bytes_.size();
    const char *at = begin;
    while (at < end && !isLineEnd(*at))
        ++at;
    const qsizetype len = at - begin;
    // A CR ends the line too, alone or with the LF after it.
    qsizetype after = at == end ? 0 : 1;
    if (at + 1 < end && at[0] == '\r' && at[1] == '\n')
        after = 2;
    *next = pos + len + after;
    return QByteArrayView(begin, len);
}

void ProjectSections::linesOf(size_t header, Lines kind, std::vector<QByteArrayView> &lines) const
{
    lines.clear();
    // A section's lines run up to the next line that begins a section.
    const qsizetype end = headers_[header].end;
    for (qsizetype pos = headers_[header].body, next = 0; pos < end; pos = next) {
        const QByteArrayView line = lineAt(pos, &next);
        const QByteArrayView trimmed = trimControl(line);
        if (kind != Lines::Trimmed && trimmed.isEmpty())
            continue;
        if (lines.size() == kMaxSectionLines) {
            ++cutSections_;
            return;
        }
        lines.push_back(kind == Lines::RawNotBlank ? line : trimmed);
    }
}

QStringList ProjectSections::section(const QString &name) const
{
    bool ok = false;
    const QByteArray header = toCp1251(QLatin1Char('[') + name + QLatin1Char(']'), &ok);
    QStringList out;
    if (!ok)
        return out;
    const auto h = std::find_if(headers_.begin(), headers_.end(), [&](const Header &x) { return x.line == header; });
    if (h == headers_.end())
        return out;
    std::vector<QByteArrayView> lines;
    linesOf(size_t(h - headers_.begin()), Lines::Trimmed, lines);
    for (QByteArrayView l : lines)
        out << fromCp1251(l);
    return out;
}

void ProjectSections::item(int i, std::vector<QByteArrayView> &lines) const
{
    const auto n = size_t(i);
    if (i >= 0 && n < items_.size() && items_[n] != 0) {
        linesOf(items_[n] - 1, Lines::TrimmedNotBlank, lines);
        return;
    }
    const auto far = i >= 0 && n >= denseLimit_ ? farItems_.constFind(i) : farItems_.constEnd();
    if (far == farItems_.constEnd())
        lines.clear();
    else
        linesOf(*far, Lines::TrimmedNotBlank, lines);
}

QStringList ProjectSections::iniSection(const QString &name) const
{
    const QString wanted = name.toLower();
    QStringList out;
    for (size_t h = 0; h < headers_.size(); ++h) {
        const QString t = fromCp1251(headers_[h].line).trimmed();
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        if (close <= 0 || t.mid(1, close - 1).trimmed().toLower() != wanted)
            continue;
        std::vector<QByteArrayView> lines;
        linesOf(h, Lines::RawNotBlank, lines);
        for (QByteArrayView l : lines)
            out << fromCp1251(l);
        break;
    }
    return out;
}

namespace {

enum class Key {
    ImagIndex, ChenOK, Protect, Name, Hint, Index, IndexTree, TypeCh, Format, ValType, Ins, Mul, PLCDamp,
    AdrDampPLC, AdrInDev, TimeMin, TimeMax, Prior, Funct, VisiOK, SaveOK, ComparOK, CompMax, CompMin, Modified,
    Count
};

struct KeyName {
    QByteArrayView name; // lower case
    Key key;
};

constexpr KeyName kKeys[] = {
    {"imagindex", Key::ImagIndex}, {"chenok", Key::ChenOK},         {"protect", Key::Protect},
    {"name", Key::Name},           {"hint", Key::Hint},             {"index", Key::Index},
    {"indextree", Key::IndexTree}, {"typech", Key::TypeCh},         {"format", Key::Format},
    {"valtype", Key::ValType},     {"ins", Key::Ins},               {"mul", Key::Mul},
    {"plcdamp", Key::PLCDamp},     {"adrdampplc", Key::AdrDampPLC}, {"adrindev", Key::AdrInDev},
    {"timemin", Key::TimeMin},     {"timemax", Key::TimeMax},       {"prior", Key::Prior},
    {"funct", Key::Funct},         {"visiok", Key::VisiOK},         {"saveok", Key::SaveOK},
    {"comparok", Key::ComparOK},   {"compmax", Key::CompMax},       {"compmin", Key::CompMin},
    {"modified", Key::Modified}};

constexpr bool keysInOrder()
{
    for (size_t i = 0; i < std::size(kKeys); ++i)
        if (kKeys[i].key != Key(i))
            return false;
    return std::size(kKeys) == size_t(Key::Count);
}
static_assert(keysInOrder(), "kKeys lists every key in the order of Key");

// Keys are compared without regard to case. They are ASCII, and no other Windows-1251 letter folds to an ASCII
// one, so folding the ASCII letters of the file's bytes is the whole rule.
bool sameKey(QByteArrayView text, QByteArrayView lower)
{
    if (text.size() != lower.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i)
        if ((text[i] | 0x20) != lower[i])
            return false;
    return true;
}

// `expected` is tried first: a project's sections list their keys in one order.
Key keyOf(QByteArrayView text, Key expected)
{
    if (expected != Key::Count && sameKey(text, kKeys[size_t(expected)].name))
        return expected;
    for (const KeyName &k : kKeys)
        if (sameKey(text, k.name))
            return k.key;
    return Key::Count;
}

} // namespace

ItemSectionReader::ItemSectionReader() : last_(static_cast<size_t>(Key::Count)) {}

QString ItemSectionReader::text(int key, QByteArrayView bytes)
{
    Last &l = last_[size_t(key)];
    if (bytes.isEmpty())
        return QString();
    if (bytes.size() > kMaxCaptionLength) {
        if (cut_++ == 0)
            firstCutKey_ = QString::fromLatin1(kKeys[size_t(key)].name);
        bytes = bytes.first(kMaxCaptionLength);
    }
    if (bytes != l.bytes) {
        l.bytes = bytes;
        l.text = fromCp1251(bytes);
    }
    return l.text;
}

void ItemSectionReader::read(const std::vector<QByteArrayView> &lines, TItemRec &r)
{
    // Every key starts from its missing value: integers -1, Booleans False, texts empty.
    QByteArrayView values[static_cast<int>(Key::Count)];
    bool seen[static_cast<int>(Key::Count)] = {};
    Key expected = Key::ImagIndex;
    for (const QByteArrayView line : lines) {
        const auto *sign = static_cast<const char *>(std::memchr(line.data(), '=', size_t(line.size())));
        const qsizetype eq = sign ? sign - line.data() : -1;
        if (eq <= 0)
            continue;
        const Key k = keyOf(line.first(eq), expected);
        if (k == Key::Count)
            continue;
        expected = Key(int(k) + 1);
        if (seen[static_cast<int>(k)])
            continue;
        seen[static_cast<int>(k)] = true;
        values[static_cast<int>(k)] = line.sliced(eq + 1);
    }
    const auto v = [&](Key k) { return values[static_cast<int>(k)]; };
    const auto t = [&](Key k) { return text(static_cast<int>(k), v(k)); };
    r.ImagIndex = r.StatIndex = r.SelIndex = StToInt(v(Key::ImagIndex));
    r.ChenOK = StToBool(v(Key::ChenOK));
    r.Protect = StToBool(v(Key::Protect));
    r.Name = t(Key::Name);
    r.Hint = t(Key::Hint);
    r.Index = StToInt(v(Key::Index));
    r.IndexTree = StToInt(v(Key::IndexTree));
    r.TypeCh = t(Key::TypeCh);
    r.Format = t(Key::Format);
    r.ValType = t(Key::ValType);
    r.Ins = t(Key::Ins);
    r.Mul = t(Key::Mul);
    r.PLCDamp = t(Key::PLCDamp);
    r.AdrDampPLC = t(Key::AdrDampPLC);
    r.AdrInDev = t(Key::AdrInDev);
    r.TimeMin = t(Key::TimeMin);
    r.TimeMax = t(Key::TimeMax);
    r.Prior = StToInt(v(Key::Prior));
    r.Funct = t(Key::Funct);
    r.VisiOK = StToBool(v(Key::VisiOK));
    r.SaveOK = StToBool(v(Key::SaveOK));
    r.ComparOK = StToBool(v(Key::ComparOK));
    r.CompMax = t(Key::CompMax);
    r.CompMin = t(Key::CompMin);
    r.Modified = StToBool(v(Key::Modified));
}

RootProHeader ReadRootPro(const ProjectSections &file)
{
    const QString sec = QStringLiteral("RootPro");
    const QStringList text = QStringList{QStringLiteral("[RootPro]")} + file.iniSection(sec);
    const IniFile ini = IniFile::fromBytes(toCp1251(text.join(QStringLiteral("\r\n"))));
    RootProHeader h;
    h.Name = ini.readString(sec, QStringLiteral("Name"));
    h.Caption = ini.readString(sec, QStringLiteral("Caption"));
    h.Protect = ini.readBool(sec, QStringLiteral("Protect"), false);
    h.IPRO = ini.readInteger(sec, QStringLiteral("IPRO"), 0);
    h.ServerCount = ini.readInteger(sec, QStringLiteral("ServerCount"), 0);
    h.ItemsCount = ini.readInteger(sec, QStringLiteral("ItemsCount"), 0);
    h.IndxDumpSCADA = ini.readInteger(sec, QStringLiteral("IndxDumpSCADA"), 0);
    h.StateIndex = ini.readInteger(sec, QStringLiteral("StateIndex"), -1);
    h.ImageIndex = ini.readInteger(sec, QStringLiteral("ImageIndex"), -1);
    h.SelectedIndex = ini.readInteger(sec, QStringLiteral("SelectedIndex"), -1);
    return h;
}

QString ProjectTreeFileName(const QString &proFile)
{
    const QFileInfo fi(proFile);
    const QString base = fi.completeBaseName().isEmpty() ? fi.fileName() : fi.completeBaseName();
    return findPath(fi.absolutePath(), base + QStringLiteral(".tre"));
}

} // namespace scada
