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
#include <QSet>

#include <algorithm>
#include <map>
#include <optional>

namespace scada {

namespace {

const QString kChenTitle = QStringLiteral(
    "---------------------- Файл описания списка каналов -----------------------------");
const QString kObjTitle = QStringLiteral("-------------- Файл описания списка объектов -------------");

QString b(bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); }

// The most lines a list file can use: its header, and a section of a row's keys (a channel's 31) for each of the
// rows it can hold.
constexpr qsizetype kMaxListLines = 16 + qsizetype(kMaxListItems) * 32;

// Whether `text` is `lower` (ASCII, lower case) without regard to case. Keys and the names of the list's sections
// are ASCII, and no other letter of the files' encodings folds to an ASCII one.
bool sameName(QStringView text, QLatin1StringView lower)
{
    if (text.size() != lower.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if ((c >= u'A' && c <= u'Z' ? c + 32 : c) != lower[i].unicode())
            return false;
    }
    return true;
}

// The number of a row section "Item_" + digits; false for any other name.
bool itemNumber(QStringView section, qulonglong &n)
{
    if (section.size() <= 5 || !sameName(section.first(5), QLatin1StringView("item_")))
        return false;
    const QStringView digits = section.sliced(5);
    if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }))
        return false;
    bool ok = false;
    n = digits.toULongLong(&ok);
    return ok;
}

// The texts of a list's keys, as the rows keep them: a text equal to one taken before for the same key shares its
// storage (a list's channels repeat their kinds, formats, units and limits by the thousand), and a text is cut to
// kMaxCaptionLength characters.
class ListTexts {
public:
    ListTexts(const std::vector<QLatin1StringView> &keys, size_t more) : keys_(keys), pools_(keys.size() + more) {}
    // `key` is the key's place in the list's keys; -1 for the header's caption, which is not shared.
    QString text(int key, QStringView value)
    {
        if (value.size() > kMaxCaptionLength) {
            if (cut_++ == 0)
                firstCut_ = key < 0 ? QStringLiteral("Caption") : QString(keys_[size_t(key)]);
            value.truncate(kMaxCaptionLength);
        }
        if (value.isEmpty() || key < 0)
            return value.toString();
        Pool &p = pools_[size_t(key)];
        if (value == p.last)
            return p.last;
        QString t = value.toString();
        if (const auto kept = p.kept.constFind(t); kept != p.kept.constEnd())
            t = *kept;
        else if (p.kept.size() < kPoolSize)
            p.kept.insert(t);
        p.last = t;
        return t;
    }
    // A number as decimal text, shared as the texts are.
    QString number(int key, int n) { return text(key, QString::number(n)); }
    // What was cut: one sentence naming the file, empty when nothing was.
    QString cutNote(const QString &fileName) const
    {
        if (cut_ == 0)
            return {};
        return QStringLiteral("Файл %1: значений длиннее %2 символов: %3 (первое - %4), взяты их первые %2 символов.")
            .arg(fileName)
            .arg(kMaxCaptionLength)
            .arg(cut_)
            .arg(firstCut_);
    }

private:
    // Each key's distinct texts kept for sharing: enough for the kinds, units and limits of a plant, bounded for a
    // key whose every text differs (names, descriptions).
    static constexpr qsizetype kPoolSize = 256;
    struct Pool {
        QString last;
        QSet<QString> kept;
    };
    const std::vector<QLatin1StringView> &keys_;
    std::vector<Pool> pools_;
    int cut_ = 0;
    QString firstCut_;
};

// How a list file's keys are read: IniFile::scanKeys of bytes held, or IniFile::scanFile of the file; what it
// returns is what the reading says.
using ListScan = std::function<QStringList(const IniFile::KeyLine &key)>;

// The keys of a row of one kind of list: their names (lower case) and how a value is set on a row.
template <typename Row> struct ListRowKeys {
    std::vector<QLatin1StringView> keys;
    std::function<void(Row &row, int key, QStringView value, ListTexts &texts)> set;
    std::function<Row()> fresh; // a row with the values of absent keys
    size_t moreTexts;           // texts the rows keep besides those of keys, shared as theirs (after them)
};

// A list file read in one pass: its header, and the rows of the first sections "Item_i" in the order of their
// numbers (a gap included), no more than the header's ItemsCount and kMaxListItems. Sections of the same name add
// their keys to one row; the first of two equal keys counts. Rows past those that can be taken are dropped as soon
// as they are found to be so, and the file's lines are not kept.
template <typename Row> class ListSections {
public:
    // The keys of the file, as `scan` reads them, to the row each belongs to. `rows` false: the header alone.
    ListSections(const ListScan &scan, const QString &fileName, const ListRowKeys<Row> &kind, bool rows = true)
        : kind_(kind), texts_(kind.keys, kind.moreTexts), rowsWanted_(rows)
    {
        notes_ = scan([this](QStringView s, QStringView k, QStringView v) { key(s, k, v); });
        // A file without a count gives no rows.
        itemsCount_ = itemsCount_.value_or(0);
        dropPast(limit());
        if (const QString cut = texts_.cutNote(fileName); !cut.isEmpty())
            notes_ << cut;
    }

    // A file that could not be read whole gives nothing: what was read of it is dropped.
    void forget()
    {
        rows_.clear();
        caption_.reset();
        ipro_.reset();
        itemsCount_ = 0;
    }

    ListFileHeader header() const
    {
        ListFileHeader h;
        h.Caption = caption_.value_or(QString());
        h.IPRO = ipro_.value_or(0);
        h.ItemsCount = itemsCount_.value_or(0);
        h.Readable = int(rows_.size());
        h.notes = notes_;
        return h;
    }
    // The rows in order, each given up as it is handed over.
    void take(const std::function<void(Row &&)> &f)
    {
        while (!rows_.empty()) {
            auto node = rows_.extract(rows_.begin());
            f(std::move(node.mapped().row));
        }
    }
    ListTexts &texts() { return texts_; }

private:
    using ItemKey = std::pair<qulonglong, QString>; // the number, and the name in lower case
    struct Item {
        Row row;
        uint32_t seen = 0; // the keys already taken, by their place in ListRowKeys::keys
    };
    // The most rows the file can give: its ItemsCount, once read, and what a list holds.
    size_t limit() const { return size_t(std::clamp<qint64>(itemsCount_.value_or(kMaxListItems), 0, kMaxListItems)); }

    void key(QStringView section, QStringView name, QStringView value)
    {
        if (section != section_) {
            section_ = section.toString();
            enter(section);
        }
        if (header_)
            headerKey(name, value);
        else if (item_)
            itemKey(name, value);
    }

    void enter(QStringView section)
    {
        header_ = sameName(section, QLatin1StringView("rootlist"));
        item_ = nullptr;
        qulonglong n = 0;
        if (header_ || !rowsWanted_ || !itemNumber(section, n))
            return;
        ItemKey k{n, section.toString().toLower()};
        if (const auto it = rows_.find(k); it != rows_.end()) {
            item_ = &it->second;
            return;
        }
        // Every row dropped is above the last one kept: a section of a lower number pushes the last one out, and
        // the keys of a row dropped, met again, are not taken.
        const size_t most = limit();
        if (rows_.size() >= most && (most == 0 || k > std::prev(rows_.end())->first))
            return;
        item_ = &rows_.emplace(std::move(k), Item{kind_.fresh(), 0}).first->second;
        dropPast(most);
    }

    void dropPast(size_t most)
    {
        while (rows_.size() > most)
            rows_.erase(std::prev(rows_.end()));
    }

    void headerKey(QStringView name, QStringView value)
    {
        const auto number = [&](std::optional<int> &to) {
            bool ok = false;
            const int v = value.toInt(&ok);
            to = ok ? v : 0;
        };
        if (sameName(name, QLatin1StringView("caption"))) {
            if (!caption_)
                caption_ = texts_.text(-1, value);
        } else if (sameName(name, QLatin1StringView("ipro"))) {
            if (!ipro_)
                number(ipro_);
        } else if (sameName(name, QLatin1StringView("itemscount"))) {
            if (!itemsCount_)
                number(itemsCount_);
            dropPast(limit());
        }
    }

    void itemKey(QStringView name, QStringView value)
    {
        for (size_t k = 0; k < kind_.keys.size(); ++k) {
            if (!sameName(name, kind_.keys[k]))
                continue;
            if (!(item_->seen & (1u << k))) {
                item_->seen |= 1u << k;
                kind_.set(item_->row, int(k), value, texts_);
            }
            return;
        }
    }

    const ListRowKeys<Row> &kind_;
    ListTexts texts_;
    const bool rowsWanted_;
    QStringList notes_;
    std::optional<QString> caption_;
    std::optional<int> ipro_, itemsCount_;
    QString section_;
    bool header_ = false;
    Item *item_ = nullptr;
    std::map<ItemKey, Item> rows_;
};

QString headerText(const QString &title, const QString &caption, int ipro, size_t n)
{
    QString t = title + QStringLiteral("\r\n[RootList]\r\n");
    t += QStringLiteral("  Caption=") + caption + QStringLiteral("\r\n");
    t += QStringLiteral("  IPRO=") + QString::number(ipro) + QStringLiteral("\r\n");
    t += QStringLiteral("  ItemsCount=") + QString::number(n) + QStringLiteral("\r\n");
    return t;
}

QString section(size_t i) { return QStringLiteral("Item_") + QString::number(i); }

// The file's bytes, the header and then each row's lines encoded in turn: a list of tens of thousands of rows is
// never held whole as text.
QByteArray encodeRows(const QString &header, size_t count, const std::function<void(QString &text, size_t i)> &row)
{
    QByteArray out = toCp1251(header);
    QString t;
    for (size_t i = 0; i < count; ++i) {
        t.resize(0);
        row(t, i);
        out += toCp1251(t);
    }
    return out;
}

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

// A channel's keys, in the order of ChenKey.
enum ChenKey {
    CkName, CkHint, CkIndex, CkIndexTree, CkStatIndex, CkImagIndex, CkSelIndex, CkPLCDamp, CkProtect, CkChenOK,
    CkTypeCh, CkFormat, CkServerName, CkPLCN, CkAdrDampPLC, CkAdrInDev, CkAdrDamp, CkValType, CkIntIns, CkIntMul,
    CkFunct, CkComparOK, CkCompMax, CkCompMin, CkPrior, CkTimeMin, CkTimeMax, CkVisiOK, CkSaveOK, CkModified,
    CkIns, CkMul // no keys of the file: the texts of IntIns and IntMul
};

// A decimal value; `def` when it is not one.
int listNumber(QStringView value, int def)
{
    bool ok = false;
    const int v = value.toInt(&ok);
    return ok ? v : def;
}

const ListRowKeys<TItemRec> &chenKind()
{
    static const ListRowKeys<TItemRec> kind{
        {QLatin1StringView("name"), QLatin1StringView("hint"), QLatin1StringView("index"),
         QLatin1StringView("indextree"), QLatin1StringView("statindex"), QLatin1StringView("imagindex"),
         QLatin1StringView("selindex"), QLatin1StringView("plcdamp"), QLatin1StringView("protect"),
         QLatin1StringView("chenok"), QLatin1StringView("typech"), QLatin1StringView("format"),
         QLatin1StringView("servername"), QLatin1StringView("plcn"), QLatin1StringView("adrdampplc"),
         QLatin1StringView("adrindev"), QLatin1StringView("adrdamp"), QLatin1StringView("valtype"),
         QLatin1StringView("intins"), QLatin1StringView("intmul"), QLatin1StringView("funct"),
         QLatin1StringView("comparok"), QLatin1StringView("compmax"), QLatin1StringView("compmin"),
         QLatin1StringView("prior"), QLatin1StringView("timemin"), QLatin1StringView("timemax"),
         QLatin1StringView("visiok"), QLatin1StringView("saveok"), QLatin1StringView("modified")},
        [](TItemRec &r, int key, QStringView v, ListTexts &t) {
            const auto text = [&] { return t.text(key, v); };
            const auto flag = [&] { return listNumber(v, 0) != 0; };
            switch (ChenKey(key)) {
            case CkName: r.Name = text(); break;
            case CkHint: r.Hint = text(); break;
            case CkIndex: r.Index = listNumber(v, 0); break;
            case CkIndexTree: r.IndexTree = listNumber(v, 0); break;
            case CkStatIndex: r.StatIndex = listNumber(v, 0); break;
            case CkImagIndex: r.ImagIndex = listNumber(v, 0); break;
            case CkSelIndex: r.SelIndex = listNumber(v, 0); break;
            case CkPLCDamp: r.PLCDamp = text(); break;
            case CkProtect: r.Protect = flag(); break;
            case CkChenOK: r.ChenOK = flag(); break;
            case CkTypeCh: r.TypeCh = text(); break;
            case CkFormat: r.Format = text(); break;
            case CkServerName: r.ServerName = text(); break;
            case CkPLCN: r.PLCN = listNumber(v, 0); break;
            case CkAdrDampPLC: r.AdrDampPLC = text(); break;
            case CkAdrInDev: r.AdrInDev = text(); break;
            case CkAdrDamp: r.AdrDamp = text(); break;
            case CkValType: r.ValType = text(); break;
            case CkIntIns: r.IntIns = listNumber(v, 0); break;
            case CkIntMul: r.IntMul = listNumber(v, 1); break;
            case CkFunct: r.Funct = text(); break;
            case CkComparOK: r.ComparOK = flag(); break;
            case CkCompMax: r.CompMax = text(); break;
            case CkCompMin: r.CompMin = text(); break;
            case CkPrior: r.Prior = listNumber(v, 0); break;
            case CkTimeMin: r.TimeMin = text(); break;
            case CkTimeMax: r.TimeMax = text(); break;
            case CkVisiOK: r.VisiOK = flag(); break;
            case CkSaveOK: r.SaveOK = flag(); break;
            case CkModified: r.Modified = flag(); break;
            case CkIns:
            case CkMul: break;
            }
        },
        [] {
            TItemRec r;
            r.Name = r.Hint = QStringLiteral("nil");
            r.AdrDampPLC = r.AdrInDev = r.AdrDamp = r.CompMax = r.CompMin = QStringLiteral("0");
            r.IntMul = 1;
            return r;
        },
        2};
    return kind;
}

// What a row keeps that the file does not store: the texts of its offset and scale, its address in the image.
void completeChen(TItemRec &r, ListTexts &t)
{
    r.Ins = t.number(CkIns, r.IntIns);
    r.Mul = t.number(CkMul, r.IntMul);
    int w = 0, bit = 0;
    if (AddrConvert(r.AdrDampPLC, w, bit)) {
        r.AdrWord = w;
        r.AdrBit = bit;
    }
}

enum ObjKey { OkType, OkCapt, OkHint, OkIndex, OkImage };

const ListRowKeys<ObjectRow> &objKind()
{
    static const ListRowKeys<ObjectRow> kind{
        {QLatin1StringView("type"), QLatin1StringView("capt"), QLatin1StringView("hint"), QLatin1StringView("index"),
         QLatin1StringView("image")},
        [](ObjectRow &r, int key, QStringView v, ListTexts &t) {
            switch (ObjKey(key)) {
            case OkType: r.Type = t.text(key, v); break;
            case OkCapt: r.Capt = t.text(key, v); break;
            case OkHint: r.Hint = t.text(key, v); break;
            case OkIndex: r.Index = t.text(key, v); break;
            case OkImage: r.Image = listNumber(v, 0); break;
            }
        },
        [] { return ObjectRow{}; },
        0};
    return kind;
}

// How a list file is read: from bytes held, or from its file in pieces (*read says how that went, and a file
// refused gives nothing).
ListScan bytesScan(const QByteArray &bytes, const QString &fileName)
{
    return [&bytes, &fileName](const IniFile::KeyLine &key) {
        return IniFile::scanKeys(bytes, fileName, kMaxListLines, key);
    };
}

ListScan fileScan(const QString &fileName, FileBytes *read)
{
    return [&fileName, read](const IniFile::KeyLine &key) {
        FileBytes f;
        QStringList notes = IniFile::scanFile(fileName, kListFileCap, kMaxListLines, key, &f);
        if (read)
            *read = f;
        return notes;
    };
}

void readChen(const ListScan &scan, FileBytes *read, ListFileHeader &header, const QString &fileName,
              const std::function<void(TItemRec &&row)> &take)
{
    ListSections<TItemRec> f(scan, fileName, chenKind());
    if (read && read->refused())
        f.forget();
    header = f.header();
    QStringList unknown;
    int unknownRows = 0;
    f.take([&](TItemRec &&r) {
        completeChen(r, f.texts());
        if (r.ChenOK && !r.TypeCh.isEmpty() && !KnownChenKind(r.TypeCh)) {
            ++unknownRows;
            if (unknown.size() < 3 && !unknown.contains(QuotedForMessage(r.TypeCh, 32)))
                unknown << QuotedForMessage(r.TypeCh, 32);
        }
        take(std::move(r));
    });
    if (unknownRows > 0)
        header.notes << QStringLiteral("Список каналов %1: вид канала не распознан у %2 (\"%3\"), их значения не "
                                       "показываются.")
                            .arg(fileName, CountText(unknownRows, u"канала", u"каналов", u"каналов"),
                                 unknown.join(QStringLiteral("\", \"")));
}

} // namespace

QByteArray EncodeChenList(const QString &caption, int ipro, const std::vector<TItemRec> &rows)
{
    return EncodeChenList(caption, ipro, rows.size(), [&rows](size_t i) -> const TItemRec & { return rows[i]; });
}

QByteArray EncodeChenList(const QString &caption, int ipro, size_t count,
                          const std::function<const TItemRec &(size_t i)> &row)
{
    return encodeRows(headerText(kChenTitle, caption, ipro, count), count, [&row](QString &t, size_t i) {
        t += QLatin1Char('[') + section(i) + QStringLiteral("]\r\n");
        writeChen(t, row(i));
    });
}

std::vector<TItemRec> ParseChenList(const QByteArray &bytes, ListFileHeader &header, const QString &fileName)
{
    std::vector<TItemRec> rows;
    ReadChenList(bytes, header, fileName, [&rows](TItemRec &&r) { rows.push_back(std::move(r)); });
    return rows;
}

void ReadChenList(const QByteArray &bytes, ListFileHeader &header, const QString &fileName,
                  const std::function<void(TItemRec &&row)> &take)
{
    readChen(bytesScan(bytes, fileName), nullptr, header, fileName, take);
}

FileBytes ReadChenListFile(const QString &fileName, ListFileHeader &header,
                           const std::function<void(TItemRec &&row)> &take)
{
    FileBytes read;
    readChen(fileScan(fileName, &read), &read, header, fileName, take);
    return read;
}

ListFileHeader ReadListHeader(const QByteArray &bytes, const QString &fileName)
{
    return ListSections<TItemRec>(bytesScan(bytes, fileName), fileName, chenKind(), false).header();
}

ListFileHeader ReadListHeaderFile(const QString &fileName, FileBytes *read)
{
    FileBytes f;
    ListSections<TItemRec> header(fileScan(fileName, &f), fileName, chenKind(), false);
    if (f.refused())
        header.forget();
    if (read)
        *read = f;
    return header.header();
}

QByteArray EncodeObjList(const QString &caption, int ipro, const std::vector<ObjectRow> &rows)
{
    return encodeRows(headerText(kObjTitle, caption, ipro, rows.size()), rows.size(), [&rows](QString &t, size_t i) {
        const ObjectRow &r = rows[i];
        t += QLatin1Char('[') + section(i) + QStringLiteral("]\r\n");
        line(t, "   Type", r.Type);
        line(t, "   Capt", r.Capt);
        line(t, "   Hint", r.Hint);
        line(t, "   Index", r.Index);
        line(t, "   Image", QString::number(r.Image));
    });
}

std::vector<ObjectRow> ParseObjList(const QByteArray &bytes, ListFileHeader &header, const QString &fileName)
{
    std::vector<ObjectRow> rows;
    ListSections<ObjectRow> f(bytesScan(bytes, fileName), fileName, objKind());
    header = f.header();
    f.take([&rows](ObjectRow &&r) { rows.push_back(std::move(r)); });
    return rows;
}

FileBytes ReadObjListFile(const QString &fileName, ListFileHeader &header,
                          const std::function<void(ObjectRow &&row)> &take)
{
    FileBytes read;
    ListSections<ObjectRow> f(fileScan(fileName, &read), fileName, objKind());
    if (read.refused())
        f.forget();
    header = f.header();
    f.take(take);
    return read;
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
