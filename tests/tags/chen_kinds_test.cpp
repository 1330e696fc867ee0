#include "monitor/graph/GraphCore.h"
#include "monitor/journal/EventLook.h"
#include "support/TestSupport.h"
#include "tags/ChenKinds.h"
#include "tags/ChenRec.h"
#include "tags/StationTable.h"

#include <gtest/gtest.h>

using namespace scada;

namespace {

TChenRec kindRecord(QStringView kind)
{
    TChenRec c;
    c.Kind = kind.toString();
    return c;
}

} // namespace

TEST(ChenKinds, TheThreeComparisons)
{
    struct {
        const char *text, *word;
        bool exactly, anyCase, latinAnyCase;
    } cases[] = {
        {"Уставка", "Уставка", 1, 1, 1},
        {" Уставка ", "Уставка", 0, 1, 1},
        {"уставка", "УСТАВКА", 0, 1, 0},
        {"set", "SET", 0, 1, 1},
        {" Word\t", "WORD", 0, 1, 1},
        {"Процент от FFFFh", "ПРОЦЕНТ ОТ FFFFH", 0, 1, 0},
        {"ПРОЦЕНТ ОТ FFFFh", "ПРОЦЕНТ ОТ FFFFH", 0, 1, 1},
        {"", "", 1, 1, 1},
        {"Флаги", "Флаг", 0, 0, 0},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text), word = QString::fromUtf8(c.word);
        const QStringView words[] = {word};
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MatchesExactly(text, words), c.exactly);
        EXPECT_EQ(MatchesAnyCase(text, words), c.anyCase);
        EXPECT_EQ(MatchesLatinAnyCase(text, words), c.latinAnyCase);
    }
}

// Every kind text crossed with every reader that decides on it: the record's tests, the vocabulary, the project's
// bit, the two event readers and the kind their events read as, the trend's bit and alarm, the two editors' write
// rules, the value form, and what the tag list (ChenRecToVal) and a trend (ChenPlotToVal) show for one word. The rules part only on texts the tables do
// not write, and each difference below is one the header names; on a value form the tag list and the trend agree.
// The word is 0x9C40 (40000, signed -25536, bit 6 set) of the format Int at scale 1, so that each form reads it
// differently.
namespace {
class ChenKindsReaders : public scada::test::GlobalsFixture {};
} // namespace

TEST_F(ChenKindsReaders, EveryKindTextWithEveryReader)
{
    constexpr uint16_t kRaw = 0x9C40;
    constexpr int kBit = 6;
    constexpr int kWord = 40;
    SetImageWord(0, kWord, kRaw); // a trend reads a bit from the live image
    using F = ChenValueForm;
    const QString sig = QStringLiteral("-25536"), uns = QStringLiteral("40000"), yes = QStringLiteral("Да"),
                  alarm = QStringLiteral("Авария"), cmd = QStringLiteral("Команда"), none;
    struct Case {
        const char *kind;
        bool discret, analog, known, project, archiveEvent, journalEvent, trend, tableAlarm, setpoint, command;
        QString event; // the kind an event of the channel reads as in both event journals
        F form;
        QString list, graph;
    } cases[] = {
        // kind            Discret Analog Known D_Chen archive journal trend alarm setpoint command event form list graph
        {"Авария",              1, 0, 1, 1, 1, 1, 0, 1, 0, 0, alarm, F::Plain, alarm, alarm},
        {"авария",              1, 0, 1, 0, 0, 0, 0, 0, 0, 0, none, F::Plain, alarm, sig},
        {"ERR",                 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, none, F::Plain, alarm, sig},
        {"Флаг",                1, 0, 1, 1, 1, 1, 1, 0, 0, 0, none, F::Plain, yes, yes},
        {" flg ",               1, 0, 1, 1, 0, 0, 0, 0, 0, 0, none, F::Plain, yes, sig},
        {"FLG",                 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, none, F::Plain, yes, sig},
        {"Команда",             1, 0, 1, 1, 1, 1, 1, 0, 0, 1, cmd, F::Plain, yes, yes},
        {"КОМАНДА",             1, 0, 1, 1, 0, 0, 0, 0, 0, 0, cmd, F::Plain, yes, sig},
        {"COM",                 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, cmd, F::Plain, yes, sig},
        {"Предупреждение",      1, 0, 1, 0, 1, 0, 0, 0, 0, 0, none, F::Plain, QStringLiteral("Внимание!"), sig},
        {"DANG",                1, 0, 1, 0, 0, 0, 0, 0, 0, 0, none, F::Plain, QStringLiteral("Внимание!"), sig},
        {"D_In",                1, 0, 1, 1, 1, 1, 1, 0, 0, 0, none, F::Plain, yes, yes},
        {"D In",                1, 0, 1, 1, 0, 0, 1, 0, 0, 0, none, F::Plain, yes, yes},
        {"D_Out",               1, 0, 1, 1, 1, 1, 1, 0, 0, 0, none, F::Plain, yes, yes},
        {"D Out",               1, 0, 1, 1, 0, 0, 1, 0, 0, 0, none, F::Plain, yes, yes},
        {"Bit",                 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, none, F::Plain, yes, yes},
        {"bit",                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, none, F::Plain, sig, sig},
        {"Дискретный сигнал",   0, 0, 0, 0, 0, 0, 1, 0, 0, 0, none, F::Plain, sig, yes},
        {"Уставка",             0, 1, 1, 0, 0, 0, 0, 0, 1, 0, none, F::Plain, sig, sig},
        {"уставка",             0, 1, 1, 0, 0, 0, 0, 0, 1, 0, none, F::Plain, sig, sig},
        {"УСТАВКА",             0, 1, 1, 0, 0, 0, 0, 0, 0, 0, none, F::Plain, sig, sig},
        {"SET",                 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, none, F::Plain, sig, sig},
        {"Параметр",            0, 1, 1, 0, 0, 0, 0, 0, 0, 0, none, F::Plain, sig, sig},
        {"PRM",                 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, none, F::Plain, sig, sig},
        {"T_In",                0, 1, 1, 0, 0, 0, 0, 0, 0, 0, none, F::Plain, sig, sig},
        {"T In",                0, 1, 1, 0, 0, 0, 0, 0, 0, 0, none, F::Plain, sig, sig},
        {"A_In",                0, 1, 1, 0, 0, 0, 0, 0, 0, 0, none, F::Plain, sig, sig},
        {"A_Out",               0, 1, 1, 0, 0, 0, 0, 0, 0, 0, none, F::Plain, sig, sig},
        {"Channel",             0, 1, 1, 0, 0, 0, 0, 0, 0, 0, none, F::Plain, sig, sig},
        // The tag list reads a word unsigned by its format (the tables write every Word channel as of the format
        // Word); a trend has no format and reads it by its kind.
        {"Word",                0, 1, 1, 0, 0, 0, 0, 0, 0, 0, none, F::Word, sig, uns},
        {" word ",              0, 1, 1, 0, 0, 0, 0, 0, 0, 0, none, F::Word, sig, uns},
        {"Прямое значение",     0, 0, 1, 0, 0, 0, 0, 0, 0, 0, none, F::Direct, sig, uns},
        {"ПРЯМОЕ ЗНАЧЕНИЕ",     0, 0, 1, 0, 0, 0, 0, 0, 0, 0, none, F::Direct, sig, uns},
        {"HEX",                 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, none, F::Hex, QStringLiteral("9C40"), QStringLiteral("9C40")},
        {"Hex",                 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, none, F::Hex, QStringLiteral("9C40"), QStringLiteral("9C40")},
        {"BCD",                 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, none, F::Hex, QStringLiteral("9C40"), QStringLiteral("9C40")},
        {"bcd",                 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, none, F::Hex, QStringLiteral("9C40"), QStringLiteral("9C40")},
        {"Процент от 4000",     0, 0, 1, 0, 0, 0, 0, 0, 0, 0, none, F::PercentOf4000, QStringLiteral("1000"), QStringLiteral("1000")},
        {"ПРОЦЕНТ ОТ 4000",     0, 0, 1, 0, 0, 0, 0, 0, 0, 0, none, F::PercentOf4000, QStringLiteral("1000"), QStringLiteral("1000")},
        {"Процент от FFFFh",    0, 0, 1, 0, 0, 0, 0, 0, 0, 0, none, F::PercentOfFFFF, QStringLiteral("61"), QStringLiteral("61")},
        {"ПРОЦЕНТ ОТ FFFFH",    0, 0, 1, 0, 0, 0, 0, 0, 0, 0, none, F::PercentOfFFFF, QStringLiteral("61"), QStringLiteral("61")},
        {"Процент от 400",      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, none, F::Plain, sig, sig},
        {"Аналоговый",          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, none, F::Plain, sig, sig},
        {"",                    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, none, F::Plain, sig, sig},
    };
    QStringList kinds;
    for (const Case &c : cases) {
        const QString kind = QString::fromUtf8(c.kind);
        kinds << kind;
        SCOPED_TRACE(c.kind);
        TChenRec r = kindRecord(kind);
        r.Format = QStringLiteral("Int");
        r.Unit = QStringLiteral("-");
        r.Word = kWord;
        r.Bit = kBit;
        EXPECT_EQ(DiscretChen(r), c.discret);
        EXPECT_EQ(AnalogChen(r), c.analog);
        EXPECT_EQ(KnownChenKind(kind), c.known);
        EXPECT_EQ(D_Chen(kind), c.project);
        EXPECT_EQ(ArchiveEventBitKind(kind), c.archiveEvent);
        EXPECT_EQ(JournalEventBitKind(kind), c.journalEvent);
        EXPECT_EQ(TrendBitKind(kind), c.trend);
        EXPECT_EQ(TableAlarmKind(kind), c.tableAlarm);
        EXPECT_EQ(WritableSetpointKind(kind), c.setpoint);
        EXPECT_EQ(WritableCommandKind(kind), c.command);
        TItemRec item;
        item.TypeCh = kind;
        EXPECT_EQ(EventLookOf(item, QStringLiteral("ВКЛ."), 0).kind, c.event) << "an event";
        EXPECT_EQ(ValueFormOf(kind), c.form);
        QString text, unit;
        ChenRecToVal(kRaw, r, text, unit);
        EXPECT_EQ(text, c.list) << "the tag list";
        TChenPlot p;
        p.Plc = 0;
        p.Wrd = kWord;
        p.Bit = kBit;
        p.Typ = kind + QStringLiteral(" (Int)"); // as a graph's list takes it from a tag list
        p.Unit = QStringLiteral("-");
        p.AddrOK = true;
        ChenPlotToVal(kRaw, p, text, unit);
        EXPECT_EQ(text, c.graph) << "a trend";
    }

    // Every word a rule names has its row.
    const std::span<const QStringView> lists[] = {
        kTableKinds,          kSetpointWords,        kCommandWords,          kFlagWords,
        kTemperatureWords,    kParameterWords,       kAlarmWords,            kWarningWords,
        kModuleBitCodes,      kAnalogCodes,          kWordFormWords,         kDirectFormWords,
        kHexFormWords,        kPercentOf4000FormWords, kPercentOfFFFFFormWords, kProjectBitKinds,
        kArchiveEventBitKinds, kJournalEventBitKinds, kTrendBitKinds,        kWritableSetpointKinds,
        kWritableCommandKinds,
    };
    for (std::span<const QStringView> words : lists)
        for (QStringView w : words)
            EXPECT_TRUE(kinds.contains(w.toString())) << "no row for " << w.toString().toStdString();
}

TEST(ChenKinds, OnTheTablesWordsEveryReaderAgrees)
{
    for (QStringView kind : kTableKinds) {
        const TChenRec c = kindRecord(kind);
        const bool bit = DiscretChen(c);
        SCOPED_TRACE(kind.toString().toStdString());
        EXPECT_TRUE(KnownChenKind(kind.toString()));
        EXPECT_EQ(D_Chen(kind.toString()), bit);
        EXPECT_EQ(ArchiveEventBitKind(kind), bit);
        EXPECT_EQ(JournalEventBitKind(kind), bit);
        EXPECT_EQ(TrendBitKind(kind) || TableAlarmKind(kind), bit);
        EXPECT_EQ(TableAlarmKind(kind), TypeErrChen(c));
        EXPECT_EQ(WritableSetpointKind(kind), TypeSetChen(c));
        EXPECT_EQ(WritableCommandKind(kind), TypeComChen(c));
    }
}
