#include "monitor/project/ProjectFile.h"

#include "monitor/project/MonitorText.h"
#include "monitor/project/ProjectGlobals.h"
#include "platform/Codec1251.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <QFileInfo>

namespace scada {

namespace {

bool startsSection(const QString &line)
{
    for (QChar c : line) {
        if (c.unicode() > ' ')
            return c == QLatin1Char('[');
    }
    return false;
}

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

ProjectSections::ProjectSections(QStringList lines) : lines_(std::move(lines))
{
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const QString &l = lines_[i];
        if (!startsSection(l))
            continue;
        if (!exact_.contains(l))
            exact_.insert(l, i); // the first of two equal headers counts
        const QString t = l.trimmed();
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        if (close > 0) {
            const QString name = t.mid(1, close - 1).trimmed().toLower();
            if (!folded_.contains(name))
                folded_.insert(name, i);
        }
    }
}

QStringList ProjectSections::copyFrom(qsizetype header, bool trimmed) const
{
    QStringList r;
    for (qsizetype i = header + 1; i < lines_.size(); ++i) {
        if (startsSection(lines_[i]))
            break;
        r << (trimmed ? trimControl(lines_[i]) : lines_[i]);
    }
    return r;
}

QStringList ProjectSections::section(const QString &name) const
{
    const auto it = exact_.constFind(QLatin1Char('[') + name + QLatin1Char(']'));
    return it == exact_.constEnd() ? QStringList() : copyFrom(*it, true);
}

QStringList ProjectSections::iniSection(const QString &name) const
{
    const auto it = folded_.constFind(name.toLower());
    return it == folded_.constEnd() ? QStringList() : copyFrom(*it, false);
}

namespace {

enum class Key {
    ImagIndex, ChenOK, Protect, Name, Hint, Index, IndexTree, TypeCh, Format, ValType, Ins, Mul, PLCDamp,
    AdrDampPLC, AdrInDev, TimeMin, TimeMax, Prior, Funct, VisiOK, SaveOK, ComparOK, CompMax, CompMin, Modified,
    Count
};

const QHash<QString, Key> &keyTable()
{
    static const QHash<QString, Key> t = [] {
        const std::pair<const char *, Key> names[] = {
            {"imagindex", Key::ImagIndex}, {"chenok", Key::ChenOK},       {"protect", Key::Protect},
            {"name", Key::Name},           {"hint", Key::Hint},           {"index", Key::Index},
            {"indextree", Key::IndexTree}, {"typech", Key::TypeCh},       {"format", Key::Format},
            {"valtype", Key::ValType},     {"ins", Key::Ins},             {"mul", Key::Mul},
            {"plcdamp", Key::PLCDamp},     {"adrdampplc", Key::AdrDampPLC}, {"adrindev", Key::AdrInDev},
            {"timemin", Key::TimeMin},     {"timemax", Key::TimeMax},     {"prior", Key::Prior},
            {"funct", Key::Funct},         {"visiok", Key::VisiOK},       {"saveok", Key::SaveOK},
            {"comparok", Key::ComparOK},   {"compmax", Key::CompMax},     {"compmin", Key::CompMin},
            {"modified", Key::Modified}};
        QHash<QString, Key> h;
        for (const auto &[n, k] : names)
            h.insert(QString::fromLatin1(n), k);
        return h;
    }();
    return t;
}

void setField(TItemRec &r, Key k, const QString &v)
{
    switch (k) {
    case Key::ImagIndex: r.ImagIndex = r.StatIndex = r.SelIndex = StToInt(v); break;
    case Key::ChenOK: r.ChenOK = StToBool(v); break;
    case Key::Protect: r.Protect = StToBool(v); break;
    case Key::Name: r.Name = v; break;
    case Key::Hint: r.Hint = v; break;
    case Key::Index: r.Index = StToInt(v); break;
    case Key::IndexTree: r.IndexTree = StToInt(v); break;
    case Key::TypeCh: r.TypeCh = v; break;
    case Key::Format: r.Format = v; break;
    case Key::ValType: r.ValType = v; break;
    case Key::Ins: r.Ins = v; break;
    case Key::Mul: r.Mul = v; break;
    case Key::PLCDamp: r.PLCDamp = v; break;
    case Key::AdrDampPLC: r.AdrDampPLC = v; break;
    case Key::AdrInDev: r.AdrInDev = v; break;
    case Key::TimeMin: r.TimeMin = v; break;
    case Key::TimeMax: r.TimeMax = v; break;
    case Key::Prior: r.Prior = StToInt(v); break;
    case Key::Funct: r.Funct = v; break;
    case Key::VisiOK: r.VisiOK = StToBool(v); break;
    case Key::SaveOK: r.SaveOK = StToBool(v); break;
    case Key::ComparOK: r.ComparOK = StToBool(v); break;
    case Key::CompMax: r.CompMax = v; break;
    case Key::CompMin: r.CompMin = v; break;
    case Key::Modified: r.Modified = StToBool(v); break;
    case Key::Count: break;
    }
}

} // namespace

void ItemSectionToRec(const QStringList &lines, TItemRec &r)
{
    // Every key starts from its missing value: integers -1, Booleans False, texts empty.
    bool seen[static_cast<int>(Key::Count)] = {};
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const auto it = keyTable().constFind(line.left(eq).toLower());
        if (it == keyTable().constEnd() || seen[static_cast<int>(*it)])
            continue;
        seen[static_cast<int>(*it)] = true;
        setField(r, *it, line.mid(eq + 1));
    }
    for (int k = 0; k < static_cast<int>(Key::Count); ++k)
        if (!seen[k])
            setField(r, static_cast<Key>(k), QString());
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
