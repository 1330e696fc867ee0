// Channel and object lists and list-view files as large as their files can be under their caps, each opened by the
// monitor's cores in a test process of its own: the channel list the operator opens, an object list and the operator
// journal as the monitor loads them at its start, a list-view file as the Modbus map and a graph's channels are read.
// The process's peak memory grows by less than what leaves a running program under 256 MiB, and the rows are what
// the file holds. A small file of each kind is the control.
#include "lists_support.h"
#include "monitor/journal/OperJournal.h"
#include "monitor/lists/ListFiles.h"
#include "monitor/lists/ObjectsCore.h"
#include "platform/FileRead.h"
#include "support/OwnedProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtEndian>
#include <cstdio>
#include <functional>

using namespace scada;
using namespace scada::test;

namespace {

// The program on the default site with its windows open stays under about 90 MiB: a list may take the rest below
// 256 MiB, with room to spare.
constexpr qint64 kMaxListGrowthMiB = 150;

const char kKindVariable[] = "SCADA_LARGE_LIST_KIND";
const char kFileVariable[] = "SCADA_LARGE_LIST_FILE";
const char kRowsVariable[] = "SCADA_LARGE_LIST_ROWS";

const QString kKinds[] = {QStringLiteral("Параметр"), QStringLiteral("Уставка"), QStringLiteral("Флаг"),
                          QStringLiteral("Команда"), QStringLiteral("Авария")};

// A channel as a plant's list holds it: a name and a description of its own, a kind, unit and limits that many share.
TItemRec plantChannel(int i)
{
    TItemRec r;
    r.Name = QStringLiteral("K%1_T%2").arg(i % 5 + 1).arg(i);
    r.Hint = QStringLiteral("Температура воды на выходе испарителя контура №%1, датчик %2").arg(i % 5 + 1).arg(i);
    r.Index = r.IndexTree = i;
    r.ImagIndex = r.StatIndex = r.SelIndex = 93;
    r.PLCDamp = r.ServerName = QStringLiteral("PLC_1");
    r.ChenOK = true;
    r.TypeCh = kKinds[i % 5];
    r.Format = i % 5 == 2 || i % 5 == 4 ? QStringLiteral("Bit") : QStringLiteral("Int");
    r.AdrDampPLC = QStringLiteral("%1.%2").arg(i / 16 % 2000).arg(i % 16, 2, 10, QLatin1Char('0'));
    r.ValType = QStringLiteral("°C");
    r.IntMul = 10;
    r.Funct = QStringLiteral("-");
    r.CompMax = QStringLiteral("100");
    r.TimeMin = r.TimeMax = QStringLiteral("1");
    r.VisiOK = true;
    return r;
}

// A text of `n` characters that no other row shares.
QString ownText(int row, int n)
{
    QString t = QStringLiteral("Ж%1 ").arg(row);
    return t + QString(n - t.size(), QChar(u'щ'));
}

// A channel whose every text is as long as a row can keep, none shared: the most memory a file's bytes can become.
TItemRec longTexts(int i)
{
    TItemRec r = plantChannel(i);
    for (QString *t : {&r.Name, &r.Hint, &r.TypeCh, &r.Format, &r.ServerName, &r.PLCDamp, &r.AdrInDev, &r.AdrDamp,
                       &r.ValType, &r.Funct, &r.CompMax, &r.CompMin, &r.TimeMin, &r.TimeMax})
        *t = ownText(i, kMaxCaptionLength);
    r.AdrDampPLC = QStringLiteral("%1").arg(i % 2000);
    return r;
}

// A channel with a description of `n` characters of its own and nothing else: the most rows a file can hold with
// the most of their bytes kept as text.
TItemRec describedOnly(int i, int n)
{
    TItemRec r;
    r.Hint = ownText(i, n);
    return r;
}

// Rows until the next would take the file past `bytes`.
template <typename Row>
std::vector<Row> rowsWithin(qint64 bytes, const std::function<Row(int)> &row, const std::function<QByteArray(const std::vector<Row> &)> &encode)
{
    // The row of the longest numbers is the longest, with its section's number as long as it can be.
    const qint64 each = encode({row(kMaxListItems - 1)}).size() - encode({}).size() + 5;
    std::vector<Row> rows;
    for (int i = 0; i < kMaxListItems && encode({}).size() + (i + 1) * each < bytes; ++i)
        rows.push_back(row(i));
    return rows;
}

QByteArray channels(const std::vector<TItemRec> &rows) { return EncodeChenList(QStringLiteral("PLC_1"), 7, rows); }
QByteArray objectsOf(const std::vector<ObjectRow> &rows) { return EncodeObjList(QStringLiteral("PLC_1"), 7, rows); }

ObjectRow plantObject(int i)
{
    return {i % 3 ? QStringLiteral("Насос") : QStringLiteral("Клапан"),
            QStringLiteral("Насос охлаждающей воды контура №%1, позиция %2").arg(i % 5 + 1).arg(i),
            QStringLiteral("Объект установки охлаждения, контур %1").arg(i % 5 + 1), QStringLiteral("OBJ%1").arg(i),
            i % 40};
}

ObjectRow longObject(int i)
{
    return {ownText(i, kMaxCaptionLength), ownText(i, kMaxCaptionLength), ownText(i, kMaxCaptionLength),
            QStringLiteral("OBJ%1").arg(i), 0};
}

// List-view files: a row of a caption and sub-items, as the operator journal writes them.
ListRow journalRow(int i, const QString &message)
{
    ListRow r;
    r.Caption = QString::number(i + 1);
    r.SubItems = {QStringLiteral("01.02.2024_08:30:%1").arg(i % 60, 2, 10, QLatin1Char('0')), QStringLiteral("Команда"),
                  QString::number(i), QStringLiteral("Иванов"), message};
    return r;
}

QByteArray listView(const std::vector<ListRow> &rows)
{
    QByteArray bytes;
    EXPECT_TRUE(EncodeLVF(rows, bytes));
    return bytes;
}

// Rows of list-view files, each a row of `subItems` texts of `length` bytes, as many as the cap holds.
QByteArray listViewUpToItsCap(int subItems, int length)
{
    ListRow r;
    r.SubItems = QStringList(subItems, QString(length, QChar(u'щ')));
    const qsizetype each = listView({r}).size() - listView({}).size();
    return listView(std::vector<ListRow>(size_t(std::min<qint64>(kLvfMaxCount, (kListViewFileCap - 5) / each)), r));
}

enum class Opened { Channels, Objects, Journal, ListView };

struct LargeList {
    const char *name;
    Opened kind;
    std::function<QByteArray()> bytes;
    int rows; // what the list shows
};

// More row sections than a list holds, the highest numbers first: the reader keeps the rows of the lowest numbers
// only, never all it meets.
QByteArray sectionsBeyondTheList()
{
    QByteArray b = "[RootList]\r\nCaption=PLC_1\r\nIPRO=7\r\nItemsCount=65535\r\n";
    for (int i = 3 * kMaxListItems; i-- > 0;)
        b += "[Item_" + QByteArray::number(i) + "]\r\nName=K" + QByteArray::number(i) + "\r\n";
    return b;
}

const LargeList kLists[] = {
    {"ControlChannelList", Opened::Channels,
     [] { return channels({plantChannel(0), plantChannel(1), plantChannel(2)}); }, 3},
    {"MaximalChannelList", Opened::Channels,
     [] {
         std::vector<TItemRec> rows;
         for (int i = 0; i < kMaxListItems; ++i)
             rows.push_back(plantChannel(i));
         return channels(rows);
     },
     kMaxListItems},
    {"ChannelListOfLongTextsUpToItsCap", Opened::Channels,
     [] { return channels(rowsWithin<TItemRec>(kListFileCap, longTexts, channels)); }, -1},
    {"MaximalChannelListOfLongDescriptionsUpToItsCap", Opened::Channels,
     [] {
         // As long as the rows of a list can have them within the cap.
         const int n = int(kListFileCap / kMaxListItems) - 60;
         return channels(rowsWithin<TItemRec>(kListFileCap, [n](int i) { return describedOnly(i, n); }, channels));
     },
     -1},
    {"ChannelListOfMoreSectionsThanAListHolds", Opened::Channels, sectionsBeyondTheList, kMaxListItems},
    {"ControlObjectList", Opened::Objects, [] { return objectsOf({plantObject(0), plantObject(1)}); }, 2},
    {"MaximalObjectList", Opened::Objects,
     [] {
         std::vector<ObjectRow> rows;
         for (int i = 0; i < kMaxListItems; ++i)
             rows.push_back(plantObject(i));
         return objectsOf(rows);
     },
     kMaxListItems},
    {"ObjectListOfLongTextsUpToItsCap", Opened::Objects,
     [] { return objectsOf(rowsWithin<ObjectRow>(kListFileCap, longObject, objectsOf)); }, -1},
    {"ControlJournal", Opened::Journal, [] { return listView({journalRow(0, QStringLiteral("Пуск"))}); }, 1},
    {"MaximalJournal", Opened::Journal,
     [] {
         std::vector<ListRow> rows;
         for (int i = 0; i < kLvfMaxCount; ++i)
             rows.push_back(journalRow(i, QStringLiteral("Пуск насоса охлаждающей воды контура №%1").arg(i % 5 + 1)));
         return listView(rows);
     },
     kLvfMaxCount},
    {"JournalOfLongTextsUpToItsCap", Opened::Journal, [] { return listViewUpToItsCap(1, kLvfMaxCount); }, -1},
    // Thousands of empty sub-items in a row, two bytes each: a list keeps the first of them.
    {"ListViewFileOfEmptySubItemsUpToItsCap", Opened::ListView, [] { return listViewUpToItsCap(kLvfMaxCount, 0); }, -1},
    {"ListViewFileOfTheMostRowsOfTheMostSubItems", Opened::ListView,
     [] {
         ListRow r;
         r.SubItems = QStringList(kLvfMaxSubItems, QStringLiteral("x"));
         return listView(std::vector<ListRow>(kLvfMaxCount, r));
     },
     kLvfMaxCount},
};

void PrintTo(const LargeList &l, std::ostream *os) { *os << l.name; }

qint64 statusMiB(const char *field) { return procStatus(0, field).split(' ').value(0).toLongLong() / 1024; }

class LargeLists : public ListsFixture {};

class LargeListFiles : public ::testing::TestWithParam<LargeList> {};

} // namespace

// The child: opens the list named by the environment and checks what it cost.
TEST_F(LargeLists, Child)
{
    if (!isChildTest())
        GTEST_SKIP() << "runs as the child of LargeListFiles";
    const QString file = qEnvironmentVariable(kFileVariable);
    const int rows = qEnvironmentVariableIntValue(kRowsVariable);
    SetPathGlobals(dir.path());
    QDir().mkpath(PathObjects);
    ObjectsCore objects(chen);
    // The peak counts from here.
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    ASSERT_TRUE(refs.open(QIODevice::WriteOnly) && refs.write("5") == 1);
    refs.close();
    const qint64 before = statusMiB("VmRSS");
    QElapsedTimer clock;
    clock.start();
    int shown = 0;
    const QString kind = qEnvironmentVariable(kKindVariable);
    OperJournal journal(file);
    ListModel list;
    if (kind == QLatin1String("channels")) {
        ASSERT_TRUE(chen.OpenList(file, false)) << core.logLines().join(QLatin1Char('\n')).toStdString();
        shown = chen.list().count();
    } else if (kind == QLatin1String("objects")) {
        ASSERT_TRUE(objects.OpenListObj(file)) << prompts->texts().join(QLatin1Char('\n')).toStdString();
        shown = objects.ListViewObjets().count();
    } else if (kind == QLatin1String("journal")) {
        journal.load();
        shown = journal.ListViewOperator().count();
    } else {
        LoadListViewLVF(list, file);
        shown = list.count();
    }
    const qint64 grew = statusMiB("VmHWM") - before;
    std::fprintf(stderr, "%d rows in %lld ms, peak growth %lld MiB\n", shown, static_cast<long long>(clock.elapsed()),
                 static_cast<long long>(grew));
    EXPECT_EQ(shown, rows);
    EXPECT_LT(grew, kMaxListGrowthMiB);
}

TEST_P(LargeListFiles, OpenWithinTheirMemoryAndShowWhatTheyHold)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("list"));
    const QByteArray bytes = GetParam().bytes();
    writeFile(file, bytes);
    // A list of long texts holds the rows its count says, as many as fit under the cap.
    const bool listView = GetParam().kind == Opened::Journal || GetParam().kind == Opened::ListView;
    const int rows = GetParam().rows >= 0 ? GetParam().rows
                     : listView           ? qFromLittleEndian<uint16_t>(bytes.constData() + 3)
                                          : ReadListHeader(bytes).ItemsCount;
    ASSERT_LE(bytes.size(), listView ? kListViewFileCap : kListFileCap);
    static const char *const kinds[] = {"channels", "objects", "journal", "listview"};
    QProcessEnvironment env;
    env.insert(QString::fromLatin1(kKindVariable), QString::fromLatin1(kinds[int(GetParam().kind)]));
    env.insert(QString::fromLatin1(kFileVariable), file);
    env.insert(QString::fromLatin1(kRowsVariable), QString::number(rows));
    auto child = startChildTest(QStringLiteral("LargeLists.Child"), env);
    ASSERT_TRUE(child->waitForFinished(kHangMs)) << "the child did not end";
    const QByteArray out = child->readAllStandardOutput() + child->readAllStandardError();
    for (const QByteArray &line : out.split('\n'))
        if (line.contains("peak growth"))
            std::fprintf(stderr, "%s, %lld bytes: %s\n", GetParam().name, static_cast<long long>(bytes.size()),
                         line.constData());
    EXPECT_TRUE(child->exitStatus() == QProcess::NormalExit && child->exitCode() == 0
                && out.contains("[  PASSED  ] 1 test"))
        << out.constData();
}

INSTANTIATE_TEST_SUITE_P(Sizes, LargeListFiles, ::testing::ValuesIn(kLists),
                         [](const ::testing::TestParamInfo<LargeList> &i) { return std::string(i.param.name); });
