#include "monitor/lists/ListFiles.h"

#include "platform/AtomicFile.h"
#include "platform/Codec1251.h"
#include "platform/FileRead.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "tags/ChenRec.h"
#include "tags/TextTools.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace scada {

namespace {

const QString kRoot = QStringLiteral("RootList");
const QString kChenTitle = QStringLiteral(
    "---------------------- Файл описания списка каналов -----------------------------");
const QString kObjTitle = QStringLiteral("-------------- Файл описания списка объектов -------------");

QString b(bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); }

// The most lines a list file can use: its header, and a section of a row's keys (a channel's 31) for each of the
// rows it can hold.
constexpr qsizetype kMaxListLines = 16 + qsizetype(kMaxListItems) * 32;

// The file's sections, read in one pass: section name and key in lower case; the first of two equal keys counts,
// as it does for the system's INI reader.
class Sections {
public:
    Sections(const QByteArray &bytes, const QString &fileName)
    {
        const IniFile ini = IniFile::fromBytes(bytes, fileName, kMaxListLines);
        ini.forEachKey([this](const QString &s, const QString &k, const QString &v) {
            auto &keys = map_[s.toLower()];
            const QString key = k.toLower();
            if (!keys.contains(key))
                keys.insert(key, v);
        });
        notes = ini.notes();
    }
    QStringList notes;

    bool has(const QString &section) const { return map_.contains(section.toLower()); }
    QString str(const QString &section, const QString &key, const QString &def = {}) const
    {
        const auto s = map_.constFind(section.toLower());
        if (s == map_.constEnd())
            return def;
        const auto k = s->constFind(key.toLower());
        return k == s->constEnd() ? def : *k;
    }
    int num(const QString &section, const QString &key, int def) const
    {
        bool ok = false;
        const int v = str(section, key).toInt(&ok);
        return ok ? v : def;
    }
    bool flag(const QString &section, const QString &key) const { return num(section, key, 0) != 0; }
    // The row sections the file holds ("Item_" and a number), in the order of their numbers: a gap in the
    // numbering loses no row and invents none.
    QStringList itemSections() const
    {
        std::vector<std::pair<qulonglong, QString>> items;
        for (auto it = map_.constBegin(); it != map_.constEnd(); ++it) {
            const QString &name = it.key();
            if (!name.startsWith(QLatin1String("item_")))
                continue;
            const QStringView digits = QStringView(name).mid(5);
            bool ok = !digits.isEmpty()
                      && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit() && c.unicode() < 0x80; });
            const qulonglong n = ok ? digits.toULongLong(&ok) : 0;
            if (ok)
                items.emplace_back(n, name);
        }
        std::sort(items.begin(), items.end());
        QStringList names;
        for (const auto &item : items)
            names << item.second;
        return names;
    }

private:
    QHash<QString, QHash<QString, QString>> map_;
};

// The header, and the sections of the rows to read: the first ItemsCount of those present.
ListFileHeader readHeader(const Sections &f, QStringList &rows)
{
    ListFileHeader h;
    h.Caption = f.str(kRoot, QStringLiteral("Caption"));
    h.IPRO = f.num(kRoot, QStringLiteral("IPRO"), 0);
    h.ItemsCount = f.num(kRoot, QStringLiteral("ItemsCount"), 0);
    // A count that claims more rows than the file holds would make the reader invent default rows by the
    // thousand: the sections present bound it.
    rows = f.itemSections();
    h.Readable = int(std::clamp<qsizetype>(std::min<qsizetype>(h.ItemsCount, rows.size()), 0, kMaxListItems));
    rows = rows.mid(0, h.Readable);
    h.notes = f.notes;
    return h;
}

QString headerText(const QString &title, const QString &caption, int ipro, size_t n)
{
    QString t = title + QStringLiteral("\r\n[RootList]\r\n");
    t += QStringLiteral("  Caption=") + caption + QStringLiteral("\r\n");
    t += QStringLiteral("  IPRO=") + QString::number(ipro) + QStringLiteral("\r\n");
    t += QStringLiteral("  ItemsCount=") + QString::number(n) + QStringLiteral("\r\n");
    return t;
}

QString section(size_t i) { return QStringLiteral("Item_") + QString::number(i); }

void line(QString &t, const char *key, const QString &value)
{
    t += QLatin1String(key) + QLatin1Char('=') + value + QStringLiteral("\r\n");
}

void writeChen(QString &t, const TItemRec &r)
{
    line(t, "   Name", r.Name);
    line(t, "   Hint", r.Hint);
    line(t, "   Index", QString::number(r.Index));
    line(t, "   IndexTree", QString::number(r.IndexTree));
    line(t, "   StatIndex", QString::number(r.StatIndex));
    line(t, "   ImagIndex", QString::number(r.ImagIndex));
    line(t, "   SelIndex", QString::number(r.SelIndex));
    line(t, "   PLCDamp", r.PLCDamp);
    line(t, "   Protect", b(r.Protect));
    line(t, "   ChenOK", b(r.ChenOK));
    if (!r.ChenOK)
        return;
    line(t, "     TypeCh", r.TypeCh);
    line(t, "     Format", r.Format);
    line(t, "     ServerName", r.ServerName);
    line(t, "     PLCN", QString::number(r.PLCN));
    line(t, "     PLCDamp", r.PLCDamp);
    line(t, "     AdrDampPLC", r.AdrDampPLC);
    line(t, "     AdrInDev", r.AdrInDev);
    line(t, "     AdrDamp", r.AdrDamp);
    line(t, "     ValType", r.ValType);
    line(t, "     IntIns", QString::number(r.IntIns));
    line(t, "     IntMul", QString::number(r.IntMul));
    line(t, "     Funct", r.Funct);
    line(t, "     ComparOK", b(r.ComparOK));
    line(t, "     CompMax", r.CompMax);
    line(t, "     CompMin", r.CompMin);
    line(t, "     Prior", QString::number(r.Prior));
    line(t, "     TimeMin", r.TimeMin);
    line(t, "     TimeMax", r.TimeMax);
    line(t, "     VisiOK", b(r.VisiOK));
    line(t, "     SaveOK", b(r.SaveOK));
    line(t, "     Modified", b(r.Modified));
}

TItemRec readChen(const Sections &f, const QString &s)
{
    TItemRec r;
    auto str = [&](const char *k, const QString &def = {}) { return f.str(s, QLatin1String(k), def); };
    auto num = [&](const char *k, int def = 0) { return f.num(s, QLatin1String(k), def); };
    auto flag = [&](const char *k) { return f.flag(s, QLatin1String(k)); };
    r.Name = str("Name", QStringLiteral("nil"));
    r.Hint = str("Hint", QStringLiteral("nil"));
    r.Index = num("Index");
    r.IndexTree = num("IndexTree");
    r.StatIndex = num("StatIndex");
    r.ImagIndex = num("ImagIndex");
    r.SelIndex = num("SelIndex");
    r.PLCDamp = str("PLCDamp");
    r.Protect = flag("Protect");
    r.ChenOK = flag("ChenOK");
    r.TypeCh = str("TypeCh");
    r.Format = str("Format");
    r.ServerName = str("ServerName");
    r.PLCN = num("PLCN");
    r.AdrDampPLC = str("AdrDampPLC", QStringLiteral("0"));
    r.AdrInDev = str("AdrInDev", QStringLiteral("0"));
    r.AdrDamp = str("AdrDamp", QStringLiteral("0"));
    r.ValType = str("ValType");
    r.IntIns = num("IntIns");
    r.IntMul = num("IntMul", 1);
    r.Funct = str("Funct");
    r.ComparOK = flag("ComparOK");
    r.CompMax = str("CompMax", QStringLiteral("0"));
    r.CompMin = str("CompMin", QStringLiteral("0"));
    r.Prior = num("Prior");
    r.TimeMin = str("TimeMin");
    r.TimeMax = str("TimeMax");
    r.VisiOK = flag("VisiOK");
    r.SaveOK = flag("SaveOK");
    r.Modified = flag("Modified");
    r.Ins = QString::number(r.IntIns);
    r.Mul = QString::number(r.IntMul);
    int w = 0, bit = 0;
    if (AddrConvert(r.AdrDampPLC, w, bit)) {
        r.AdrWord = w;
        r.AdrBit = bit;
    }
    return r;
}

} // namespace

QByteArray EncodeChenList(const QString &caption, int ipro, const std::vector<TItemRec> &rows)
{
    QString t = headerText(kChenTitle, caption, ipro, rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        t += QLatin1Char('[') + section(i) + QStringLiteral("]\r\n");
        writeChen(t, rows[i]);
    }
    return toCp1251(t);
}

std::vector<TItemRec> ParseChenList(const QByteArray &bytes, ListFileHeader &header, const QString &fileName)
{
    const Sections f(bytes, fileName);
    QStringList sections;
    header = readHeader(f, sections);
    std::vector<TItemRec> rows;
    rows.reserve(size_t(sections.size()));
    QStringList unknown;
    int unknownRows = 0;
    for (const QString &s : sections) {
        rows.push_back(readChen(f, s));
        const QString &kind = rows.back().TypeCh;
        if (rows.back().ChenOK && !kind.isEmpty() && !KnownChenKind(kind)) {
            ++unknownRows;
            if (unknown.size() < 3 && !unknown.contains(kind))
                unknown << QuotedForMessage(kind, 32);
        }
    }
    if (unknownRows > 0)
        header.notes << QStringLiteral("Список каналов %1: вид канала не распознан у %2 (\"%3\"), их значения не "
                                       "показываются.")
                            .arg(fileName, CountText(unknownRows, u"канала", u"каналов", u"каналов"),
                                 unknown.join(QStringLiteral("\", \"")));
    return rows;
}

QByteArray EncodeObjList(const QString &caption, int ipro, const std::vector<ObjectRow> &rows)
{
    QString t = headerText(kObjTitle, caption, ipro, rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const ObjectRow &r = rows[i];
        t += QLatin1Char('[') + section(i) + QStringLiteral("]\r\n");
        line(t, "   Type", r.Type);
        line(t, "   Capt", r.Capt);
        line(t, "   Hint", r.Hint);
        line(t, "   Index", r.Index);
        line(t, "   Image", QString::number(r.Image));
    }
    return toCp1251(t);
}

std::vector<ObjectRow> ParseObjList(const QByteArray &bytes, ListFileHeader &header, const QString &fileName)
{
    const Sections f(bytes, fileName);
    QStringList sections;
    header = readHeader(f, sections);
    std::vector<ObjectRow> rows;
    for (const QString &s : sections) {
        rows.push_back({f.str(s, QStringLiteral("Type")), f.str(s, QStringLiteral("Capt")), f.str(s, QStringLiteral("Hint")),
                        f.str(s, QStringLiteral("Index")), f.num(s, QStringLiteral("Image"), 0)});
    }
    return rows;
}

QString ShortfallText(const QString &fileName, const ListFileHeader &h, ListKind kind)
{
    if (h.Readable >= h.ItemsCount)
        return {};
    const bool channels = kind == ListKind::Channels;
    return (channels ? QStringLiteral("Файл списка каналов: ") : QStringLiteral("Файл списка объектов: ")) + fileName
           + QStringLiteral(" содержит ") + QString::number(h.Readable) + QStringLiteral(" из ")
           + (channels ? CountText(h.ItemsCount, u"заявленного канала", u"заявленных каналов", u"заявленных каналов")
                       : CountText(h.ItemsCount, u"заявленного объекта", u"заявленных объектов", u"заявленных объектов"))
           + QLatin1Char('.');
}

QString WithExtension(const QString &fileName, const QString &ext)
{
    const QFileInfo fi(fileName);
    const QString dir = fi.path() == QLatin1String(".") && !fileName.startsWith(QLatin1String("./"))
                            ? QString()
                            : fi.path() + QLatin1Char('/');
    return dir + fi.completeBaseName() + ext;
}

bool SaveListWithBackup(const QString &fileName, const QString &backupExt, const QByteArray &bytes, QString *error)
{
    if (QFileInfo::exists(fileName)) {
        // Through a link the file it leads to is kept, beside itself: the link stays for the new file.
        const QString real = SaveTargetPath(fileName);
        const QString backup = WithExtension(real, backupExt);
        if (!real.isEmpty() && !QFileInfo::exists(backup))
            QFile::rename(real, backup);
    }
    return writeFileAtomic(fileName, bytes, error);
}

} // namespace scada
