/*
 * Loads the plant's channel tables from a tab-separated UTF-8 data file and publishes them as
 * read-only records and lists. Each line names a table, a position within it and the channel's
 * fields; the parser checks every field, requires each table's positions to run 0, 1, 2… with no
 * gaps, and requires every table to end up exactly full. Parsing fills a fresh staged Tables, and
 * the global storage `g` is overwritten only when the whole file is good. kSlots links each table
 * name to its storage in any Tables, so the same lookup serves both the staged copy and `g`.
 */
#include "tags/Address_Unit.h"

#include "platform/Diagnostics.h"
#include "platform/Errors.h"
#include "platform/FileRead.h"
#include "tags/ChenKinds.h"
#include "tags/StationTable.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

#include <memory>
#include <string>

// Outside any namespace, as Q_INIT_RESOURCE requires: the resource lives in a static library, whose
// registration the linker would otherwise drop.
static void initTagTablesResource() { Q_INIT_RESOURCE(TagTables); }

namespace scada {

// Builds the message from both numbers: index 81 in an 81-channel record gives "channel 81 of a
// record of 81".
[[noreturn]] void ThrowTagIndexError(int index, int count)
{
    throw scada::RangeError("Range check error: channel " + std::to_string(index) + " of a record of "
                            + std::to_string(count));
}

namespace {

// Storage for every table. Each member's Chen array is what a slot's span covers. One instance is
// the global `g`; LoadTagTablesFrom builds another as the staging copy.
struct Tables {
    TCJ CJ;
    TSystemALL SystemALL;
    ChenList<42> SystemALL_List;
    TByPass ByPass;
    ChenList<10> ByPass_List;
    TContur_A Contur_K1;
    ChenList<81> Contur_K1_List;
    TContur_A Contur_K2;
    ChenList<81> Contur_K2_List;
    TContur_A Contur_K3;
    ChenList<81> Contur_K3_List;
    TContur_A Contur_K4;
    ChenList<81> Contur_K4_List;
    TContur_Out Contur_K0;
    ChenList<90> Contur_K0_List;
    TContur_5_ALL Contur_5_ALL;
    ChenList<13> Contur_5_ALL_List;
    TContur_5_Drycooler Drycooler_1;
    ChenList<18> Drycooler_1_List;
    TContur_5_Drycooler Drycooler_2;
    ChenList<18> Drycooler_2_List;
    TContur_5_Drycooler Drycooler_3;
    ChenList<18> Drycooler_3_List;
    TContur_5_Drycooler Drycooler_4;
    ChenList<18> Drycooler_4_List;
    TTH TH_1;
    ChenList<27> TH_1_List;
    TTH TH_2;
    ChenList<27> TH_2_List;
    TSmardt Smardt;
    ChenList<135> Smardt_List;
    ChenList<104> Smardt_Mdb_List;
    TGlikolStancion GlikolStancion;
    ChenList<57> GlikolStancion_List;
    TPumps_Ev Pumps_Ev;
    ChenList<17> Pumps_Ev_List;
    ChenList<13> CT_M230_1_List;
    ChenList<13> CT_M230_2_List;
    ChenList<4> UPS_List;
    ChenList<5> Sys_Fire_List;
    ChenList<6> Sys_H2O_List;
};

// Until a load succeeds, every channel here is a default TChenRec. gLoaded becomes true only after
// a successful load and is never cleared.
Tables g;
bool gLoaded = false;

// `chen` returns a writable span over one member of whichever Tables it is given, so the parser
// can fill a staged copy through the same slot that describes `g`.
struct TableSlot {
    const char *name;
    bool isList;
    std::span<TChenRec> (*chen)(Tables &);
};

// `#n` turns the member name into the table name that the data file's first column must match
// exactly.
#define TABLE_SLOT(n, list) {#n, list, [](Tables &t) { return std::span<TChenRec>(t.n.Chen); }}
// The order of this array is the order TagTables() returns. Its size is TagTableCount, 41.
const TableSlot kSlots[TagTableCount] = {
    TABLE_SLOT(CJ, false),
    TABLE_SLOT(SystemALL, false),
    TABLE_SLOT(SystemALL_List, true),
    TABLE_SLOT(ByPass, false),
    TABLE_SLOT(ByPass_List, true),
    TABLE_SLOT(Contur_K1, false),
    TABLE_SLOT(Contur_K1_List, true),
    TABLE_SLOT(Contur_K2, false),
    TABLE_SLOT(Contur_K2_List, true),
    TABLE_SLOT(Contur_K3, false),
    TABLE_SLOT(Contur_K3_List, true),
    TABLE_SLOT(Contur_K4, false),
    TABLE_SLOT(Contur_K4_List, true),
    TABLE_SLOT(Contur_K0, false),
    TABLE_SLOT(Contur_K0_List, true),
    TABLE_SLOT(Contur_5_ALL, false),
    TABLE_SLOT(Contur_5_ALL_List, true),
    TABLE_SLOT(Drycooler_1, false),
    TABLE_SLOT(Drycooler_1_List, true),
    TABLE_SLOT(Drycooler_2, false),
    TABLE_SLOT(Drycooler_2_List, true),
    TABLE_SLOT(Drycooler_3, false),
    TABLE_SLOT(Drycooler_3_List, true),
    TABLE_SLOT(Drycooler_4, false),
    TABLE_SLOT(Drycooler_4_List, true),
    TABLE_SLOT(TH_1, false),
    TABLE_SLOT(TH_1_List, true),
    TABLE_SLOT(TH_2, false),
    TABLE_SLOT(TH_2_List, true),
    TABLE_SLOT(Smardt, false),
    TABLE_SLOT(Smardt_List, true),
    TABLE_SLOT(Smardt_Mdb_List, true),
    TABLE_SLOT(GlikolStancion, false),
    TABLE_SLOT(GlikolStancion_List, true),
    TABLE_SLOT(Pumps_Ev, false),
    TABLE_SLOT(Pumps_Ev_List, true),
    TABLE_SLOT(CT_M230_1_List, true),
    TABLE_SLOT(CT_M230_2_List, true),
    TABLE_SLOT(UPS_List, true),
    TABLE_SLOT(Sys_Fire_List, true),
    TABLE_SLOT(Sys_H2O_List, true),
};
#undef TABLE_SLOT

const std::array<TagTable, TagTableCount> &publicTables()
{
    // Built on the first call as spans over `g`'s arrays. A reload assigns into `g` without moving
    // it, so these spans keep showing the current channels.
    static const std::array<TagTable, TagTableCount> tables = [] {
        std::array<TagTable, TagTableCount> r{};
        for (int i = 0; i < TagTableCount; ++i) {
            const std::span<TChenRec> s = kSlots[i].chen(g);
            r[i] = {kSlots[i].name, kSlots[i].isList, std::span<const TChenRec>(s.data(), s.size())};
        }
        return r;
    }();
    return tables;
}

// Compares against all 41 names in turn, case-sensitively. Returns -1 when no name matches.
int slotIndex(QAnyStringView name)
{
    for (int i = 0; i < TagTableCount; ++i)
        if (QAnyStringView::compare(name, QLatin1String(kSlots[i].name)) == 0)
            return i;
    return -1;
}

// ---- The data file. -------------------------------------------------------------------------------------------

enum Column {
    // Field order within a data line. ColumnCount, 17, is the exact number of tab-separated fields
    // each line must have.
    ColTable, ColPos, ColName, ColAddr, ColKind, ColFormat, ColUnit, ColScale, ColAccess, ColMin, ColMax, ColFlags,
    ColIcon, ColId, ColId2, ColServer, ColDescription, ColumnCount
};

const QStringList &knownFormats()
{
    // Formats are matched exactly, so "int" or "Int " is refused.
    static const QStringList f{QStringLiteral("Bit"), QStringLiteral("Int"), QStringLiteral("Word"),
                               QStringLiteral("UInt"), QStringLiteral("DWord")};
    return f;
}

// A line's fault: thrown inside the parser, turned into the refusal message with the file and line.
struct LineFault {
    QString text;
};

[[noreturn]] void fault(const QString &text) { throw LineFault{text}; }

// Fails when the text is not an integer that fits in an int, then checks the range. For example,
// access "3" with the range 0..2 gives "уровень допуска 3 вне диапазона 0..2".
int toInt(const QString &field, const char *what, int lo, int hi)
{
    bool ok = false;
    const int v = field.toInt(&ok);
    if (!ok)
        fault(QStringLiteral("%1 \"%2\" не является целым числом").arg(QString::fromUtf8(what), field));
    if (v < lo || v > hi)
        fault(QStringLiteral("%1 %2 вне диапазона %3..%4").arg(QString::fromUtf8(what)).arg(v).arg(lo).arg(hi));
    return v;
}

void parseAddress(const QString &field, TChenRec &c)
{
    // Needs 1 to 9 digits, a dot, and exactly two digits. "407.03" gives word 407, bit 3. "407.3"
    // fails the pattern. "407.16" passes the pattern but fails the bit check. Nine digits always
    // fit in an int.
    static const QRegularExpression re(QStringLiteral("^(\\d{1,9})\\.(\\d\\d)$"));
    const QRegularExpressionMatch m = re.match(field);
    if (!m.hasMatch())
        fault(QStringLiteral("адрес \"%1\" не в виде слово.бит (например 407.03)").arg(field));
    const int word = m.captured(1).toInt();
    const int bit = m.captured(2).toInt();
    if (word > MaxDumpWord - 1)
        fault(QStringLiteral("слово %1 больше %2").arg(word).arg(MaxDumpWord - 1));
    if (bit > 15)
        fault(QStringLiteral("бит %1 больше 15").arg(bit));
    c.Word = word;
    c.Bit = bit;
}

long double parseScale(const QString &field)
{
    bool ok = false;
    const double v = field.toDouble(&ok);
    // `!(v > 0)` rejects zero, negative values and NaN. The accepted range is above 0 up to 1e6.
    if (!ok || !(v > 0) || v > 1e6)
        fault(QStringLiteral("масштаб \"%1\" не является положительным числом").arg(field));
    return v;
}

ChenFlags parseFlags(const QString &field)
{
    ChenFlags f;
    // "-" means no flags. An empty field also gives no flags, because the loop below never runs.
    if (field == QLatin1String("-"))
        return f;
    // Each of V, R and C may appear once, in any order. "VR" sets Visual and Register; "VV" fails
    // on the second V because its flag is already set; any other character fails at once.
    for (QChar ch : field) {
        bool *b = ch == QLatin1Char('V') ? &f.Visual
                  : ch == QLatin1Char('R') ? &f.Register
                  : ch == QLatin1Char('C') ? &f.Control
                                           : nullptr;
        if (!b || *b)
            fault(QStringLiteral("флаги \"%1\": допустимы V, R, C по одному разу или \"-\"").arg(field));
        *b = true;
    }
    return f;
}

QString nonEmpty(const QString &field, const char *what)
{
    // A field of only spaces is refused, but a field that passes is returned untrimmed.
    if (field.trimmed().isEmpty())
        fault(QStringLiteral("пустое поле: %1").arg(QString::fromUtf8(what)));
    return field;
}

// Equal texts share one string: 1,779 channels repeat a handful of kinds, formats, units and servers.
class Interner {
public:
    // The first text seen is stored as both key and value. Every later equal text gets that stored
    // string back, so equal texts share one string's data.
    QString operator()(const QString &s)
    {
        const auto it = seen_.constFind(s);
        if (it != seen_.cend())
            return *it;
        seen_.insert(s, s);
        return s;
    }

private:
    QHash<QString, QString> seen_;
};

TChenRec parseChannel(const QStringList &f, Interner &intern)
{
    // Fields the data file does not carry get fixed values here: PlcName "PLC_1", Plc 0, Reserved
    // -1, Offset 0, PollMin and PollMax 1, Func "-", and an empty ExtAddr. The order of the checks
    // decides which fault a line with several faults reports.
    TChenRec c;
    c.PlcName = intern(QStringLiteral("PLC_1"));
    c.Plc = 0;
    c.Name = nonEmpty(f[ColName], "имя");
    parseAddress(f[ColAddr], c);
    c.ExtAddr.clear();
    c.Description = nonEmpty(f[ColDescription], "описание");
    c.Reserved = -1;
    c.Kind = intern(f[ColKind]);
    if (!MatchesExactly(c.Kind, kTableKinds))
        fault(QStringLiteral("неизвестный тип канала \"%1\"").arg(c.Kind));
    c.Format = intern(f[ColFormat]);
    if (!knownFormats().contains(c.Format))
        fault(QStringLiteral("неизвестный формат \"%1\"").arg(c.Format));
    c.Unit = intern(nonEmpty(f[ColUnit], "размерность"));
    c.Flags = parseFlags(f[ColFlags]);
    c.Min = toInt(f[ColMin], "минимум", INT32_MIN, INT32_MAX);
    c.Max = toInt(f[ColMax], "максимум", INT32_MIN, INT32_MAX);
    // Equal minimum and maximum are accepted; only minimum above maximum is refused.
    if (c.Min > c.Max)
        fault(QStringLiteral("минимум %1 больше максимума %2").arg(c.Min).arg(c.Max));
    c.Offset = 0;
    c.Scale = parseScale(f[ColScale]);
    c.Id = toInt(f[ColId], "номер", 0, INT32_MAX);
    c.Id2 = toInt(f[ColId2], "второй номер", 0, INT32_MAX);
    c.ImageIndex = toInt(f[ColIcon], "иконка", 0, INT32_MAX);
    c.Server = intern(nonEmpty(f[ColServer], "сервер"));
    c.PollMin = 1;
    c.PollMax = 1;
    c.Access = toInt(f[ColAccess], "уровень допуска", 0, 2);
    c.Func = intern(QStringLiteral("-"));
    return c;
}

// Reads the whole file into a fresh set of tables; the global tables are replaced only when all of it is good.
bool parseFile(const QString &path, Tables &out, QString *error)
{
    // Prefixes the file path to the message and returns false, so each failing step can simply
    // return refuse(...). Nothing is written to *error when `error` is null.
    auto refuse = [&](const QString &text) {
        if (error)
            *error = QStringLiteral("Таблицы каналов \"%1\": %2").arg(path, text);
        return false;
    };
    // A file that is not there gets its own message. Any other read failure passes on the reader's
    // own error text.
    const FileBytes file = ReadFileBytes(path, kProjectFileCap);
    if (file.status == ReadStatus::Missing)
        return refuse(QStringLiteral("файл не найден"));
    if (!file.read())
        return refuse(file.error);
    const QByteArray &bytes = file.bytes;
    // The whole file is decoded first and then checked, so one invalid byte refuses the entire
    // file.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (utf8.hasError())
        return refuse(QStringLiteral("текст не в кодировке UTF-8"));

    // For each table, the number of its lines accepted so far. This is also the position its next
    // line must give.
    std::array<int, TagTableCount> filled{};
    Interner intern;
    const QList<QStringView> lines = QStringView(text).split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QStringView line = lines[n];
        // Dropping a trailing CR lets CRLF files parse like LF files. A line is treated as a
        // comment only when '#' is its very first character.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        try {
            // Splitting on tabs keeps empty fields, so an extra trailing tab gives 18 fields and
            // the line is refused.
            const QStringList f = line.toString().split(QLatin1Char('\t'));
            if (f.size() != ColumnCount)
                fault(QStringLiteral("%1 полей вместо %2").arg(f.size()).arg(int(ColumnCount)));
            const int t = slotIndex(f[ColTable]);
            if (t < 0)
                fault(QStringLiteral("неизвестная таблица \"%1\"").arg(f[ColTable]));
            const std::span<TChenRec> chen = kSlots[t].chen(out);
            const int pos = toInt(f[ColPos], "позиция", 0, INT32_MAX);
            // The capacity check comes before the position check. An eleventh ByPass line with
            // position 10 therefore reports "больше 10 каналов". Lines of different tables may be
            // interleaved, as long as each table's own positions run in order.
            if (filled[t] >= int(chen.size()))
                fault(QStringLiteral("в таблице %1 больше %2 каналов").arg(f[ColTable]).arg(chen.size()));
            if (pos != filled[t])
                fault(QStringLiteral("позиция %1 вместо %2 в таблице %3").arg(pos).arg(filled[t]).arg(f[ColTable]));
            chen[pos] = parseChannel(f, intern);
            ++filled[t];
        } catch (const LineFault &e) {
            // The reported line number starts at 1 and counts blank and comment lines, so it
            // matches the line in the file.
            return refuse(QStringLiteral("строка %1: %2").arg(n + 1).arg(e.text));
        }
    }
    // After the last line, each of the 41 tables must be present and full. A ByPass table with 9
    // lines gives "в таблице ByPass 9 каналов вместо 10".
    for (int t = 0; t < TagTableCount; ++t) {
        const int want = int(kSlots[t].chen(out).size());
        if (filled[t] == 0)
            return refuse(QStringLiteral("нет таблицы %1").arg(QLatin1String(kSlots[t].name)));
        if (filled[t] != want)
            return refuse(QStringLiteral("в таблице %1 %2 каналов вместо %3")
                              .arg(QLatin1String(kSlots[t].name))
                              .arg(filled[t])
                              .arg(want));
    }
    return true;
}

} // namespace

// These references bind to `g`'s members at static initialisation and stay valid after every load,
// because loading assigns into `g` in place.
const TCJ &CJ = g.CJ;
const TSystemALL &SystemALL = g.SystemALL;
const ChenList<42> &SystemALL_List = g.SystemALL_List;
const TByPass &ByPass = g.ByPass;
const ChenList<10> &ByPass_List = g.ByPass_List;
const TContur_A &Contur_K1 = g.Contur_K1;
const ChenList<81> &Contur_K1_List = g.Contur_K1_List;
const TContur_A &Contur_K2 = g.Contur_K2;
const ChenList<81> &Contur_K2_List = g.Contur_K2_List;
const TContur_A &Contur_K3 = g.Contur_K3;
const ChenList<81> &Contur_K3_List = g.Contur_K3_List;
const TContur_A &Contur_K4 = g.Contur_K4;
const ChenList<81> &Contur_K4_List = g.Contur_K4_List;
const TContur_Out &Contur_K0 = g.Contur_K0;
const ChenList<90> &Contur_K0_List = g.Contur_K0_List;
const TContur_5_ALL &Contur_5_ALL = g.Contur_5_ALL;
const ChenList<13> &Contur_5_ALL_List = g.Contur_5_ALL_List;
const TContur_5_Drycooler &Drycooler_1 = g.Drycooler_1;
const ChenList<18> &Drycooler_1_List = g.Drycooler_1_List;
const TContur_5_Drycooler &Drycooler_2 = g.Drycooler_2;
const ChenList<18> &Drycooler_2_List = g.Drycooler_2_List;
const TContur_5_Drycooler &Drycooler_3 = g.Drycooler_3;
const ChenList<18> &Drycooler_3_List = g.Drycooler_3_List;
const TContur_5_Drycooler &Drycooler_4 = g.Drycooler_4;
const ChenList<18> &Drycooler_4_List = g.Drycooler_4_List;
const TTH &TH_1 = g.TH_1;
const ChenList<27> &TH_1_List = g.TH_1_List;
const TTH &TH_2 = g.TH_2;
const ChenList<27> &TH_2_List = g.TH_2_List;
const TSmardt &Smardt = g.Smardt;
const ChenList<135> &Smardt_List = g.Smardt_List;
const ChenList<104> &Smardt_Mdb_List = g.Smardt_Mdb_List;
const TGlikolStancion &GlikolStancion = g.GlikolStancion;
const ChenList<57> &GlikolStancion_List = g.GlikolStancion_List;
const TPumps_Ev &Pumps_Ev = g.Pumps_Ev;
const ChenList<17> &Pumps_Ev_List = g.Pumps_Ev_List;
const ChenList<13> &CT_M230_1_List = g.CT_M230_1_List;
const ChenList<13> &CT_M230_2_List = g.CT_M230_2_List;
const ChenList<4> &UPS_List = g.UPS_List;
const ChenList<5> &Sys_Fire_List = g.Sys_Fire_List;
const ChenList<6> &Sys_H2O_List = g.Sys_H2O_List;

std::span<const TagTable> TagTables() { return publicTables(); }

const TagTable *FindTagTable(QAnyStringView name)
{
    const int i = slotIndex(name);
    // Returns a pointer into the static array from publicTables, which lives for the rest of the
    // program.
    return i < 0 ? nullptr : &publicTables()[i];
}

QString TagTablesResourcePath() { return QStringLiteral(":/tags/tag_tables.tsv"); }

bool LoadTagTables(QString *error)
{
    // Registers the resource from the static library before its path is opened.
    initTagTablesResource();
    return LoadTagTablesFrom(TagTablesResourcePath(), error);
}

bool LoadTagTablesFrom(const QString &path, QString *error)
{
    SetLastProc("LoadTagTables");
    // The staging copy is built on the heap, since a Tables holds every channel of all 41 tables.
    // On failure it is discarded, and `g` and gLoaded stay as they were.
    auto staged = std::make_unique<Tables>();
    if (!parseFile(path, *staged, error))
        return false;
    // Replaces the contents of `g` member by member while its address stays the same, so the
    // published references and spans show the new channels.
    g = std::move(*staged);
    gLoaded = true;
    return true;
}

bool TagTablesLoaded() { return gLoaded; }

} // namespace scada
