#include "tags/ChenKinds.h"
#include "tags/ChenRec.h"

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

// The rules part only on texts the tables do not write; each difference below is one the header names.
TEST(ChenKinds, EachReaderDecidesOnItsOwnSet)
{
    struct {
        const char *kind;
        bool record, project, archiveEvent, journalEvent, trend, alarm, setpoint, command;
    } cases[] = {
        // kind                 DiscretChen D_Chen archive journal trend alarm setpoint command
        {"Авария",              1, 1, 1, 1, 0, 1, 0, 0},
        {"авария",              1, 0, 0, 0, 0, 0, 0, 0},
        {"ERR",                 1, 0, 0, 0, 0, 0, 0, 0},
        {"Флаг",                1, 1, 1, 1, 1, 0, 0, 0},
        {" flg ",               1, 1, 0, 0, 0, 0, 0, 0},
        {"Команда",             1, 1, 1, 1, 1, 0, 0, 1},
        {"КОМАНДА",             1, 1, 0, 0, 0, 0, 0, 0},
        {"COM",                 1, 1, 0, 0, 0, 0, 0, 0},
        {"Предупреждение",      1, 0, 1, 0, 0, 0, 0, 0},
        {"DANG",                1, 0, 0, 0, 0, 0, 0, 0},
        {"D_In",                1, 1, 1, 1, 1, 0, 0, 0},
        {"D Out",               1, 1, 0, 0, 1, 0, 0, 0},
        {"Bit",                 1, 1, 1, 1, 1, 0, 0, 0},
        {"bit",                 0, 0, 0, 0, 0, 0, 0, 0},
        {"Дискретный сигнал",   0, 0, 0, 0, 1, 0, 0, 0},
        {"Уставка",             0, 0, 0, 0, 0, 0, 1, 0},
        {"уставка",             0, 0, 0, 0, 0, 0, 1, 0},
        {"УСТАВКА",             0, 0, 0, 0, 0, 0, 0, 0},
        {"SET",                 0, 0, 0, 0, 0, 0, 0, 0},
        {"Параметр",            0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        const QString kind = QString::fromUtf8(c.kind);
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(DiscretChen(kindRecord(kind)), c.record);
        EXPECT_EQ(D_Chen(kind), c.project);
        EXPECT_EQ(ArchiveEventBitKind(kind), c.archiveEvent);
        EXPECT_EQ(JournalEventBitKind(kind), c.journalEvent);
        EXPECT_EQ(TrendBitKind(kind), c.trend);
        EXPECT_EQ(TableAlarmKind(kind), c.alarm);
        EXPECT_EQ(WritableSetpointKind(kind), c.setpoint);
        EXPECT_EQ(WritableCommandKind(kind), c.command);
    }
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
