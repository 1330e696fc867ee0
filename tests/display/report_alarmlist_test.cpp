// The alarm journal of the main window: new, steady, reset and re-activated rows, duplicate lines, the delete
// button, the time text, and what its model announces to the list view.
#include "display/report/AlarmListModel.h"
#include "support/TestSupport.h"

#include <QSignalSpy>

using namespace scada;

namespace {

const QDateTime kStart(QDate(2024, 1, 15), QTime(12, 0, 0));

// A row as "caption|icon|reset?" ("r" when it has a reset time, "-" when not).
QStringList shown(const AlarmListCore &core)
{
    QStringList out;
    for (int i = 0; i < core.count(); ++i) {
        const AlarmRow &r = core.row(i);
        out << QStringLiteral("%1|%2|%3").arg(r.Caption).arg(r.Icon).arg(r.Reset.isEmpty() ? "-" : "r");
    }
    return out;
}

struct Tick {
    QStringList lines;
    QStringList rows; // after the tick, newest first
};

TEST(AlarmList, RowsFollowTheActiveLinesTickByTick)
{
    const QString a = QStringLiteral("Контур №1: Авария насоса"), b = QStringLiteral("Контур №2: Нет протока");
    const std::vector<Tick> ticks = {
        {{a}, {a + "|32|-"}},                                   // new
        {{a}, {a + "|32|-"}},                                   // steady: nothing changes
        {{a, b}, {b + "|32|-", a + "|32|-"}},                   // a second one on top
        {{b}, {b + "|32|-", a + "|6|r"}},                       // reset, stays in place
        {{b}, {b + "|32|-", a + "|6|r"}},                       // a reset row is not reset again
        {{a, b}, {a + "|32|-", b + "|32|-", a + "|6|r"}},       // re-activated: a new row at the top
        {{}, {a + "|6|r", b + "|6|r", a + "|6|r"}},             // everything clears
        {{a, a, b}, {b + "|32|-", a + "|32|-", a + "|6|r", b + "|6|r", a + "|6|r"}}, // a line twice: one row
    };
    AlarmListCore core;
    QDateTime now = kStart;
    for (size_t i = 0; i < ticks.size(); ++i) {
        core.SynListErrors(ticks[i].lines, now);
        EXPECT_EQ(shown(core), ticks[i].rows) << "tick " << i;
        now = now.addSecs(1);
    }
    EXPECT_EQ(core.activeCount(), 2);
}

TEST(AlarmList, TimesOfActivationAndReset)
{
    scada::test::RussianLocale ru;
    AlarmListCore core;
    const QString a = QStringLiteral("Пожар.сигнализация: Пожар");
    core.SynListErrors({a}, kStart);
    core.SynListErrors({}, kStart.addSecs(65));
    EXPECT_EQ(core.row(0).Activated, QStringLiteral("2024г. Январь 15 - 12:00:00"));
    EXPECT_EQ(core.row(0).Reset, QStringLiteral("2024г. Январь 15 - 12:01:05"));
}

TEST(AlarmList, DeletingTheInactiveRowsKeepsTheActiveOnesWorking)
{
    const QString a = QStringLiteral("A"), b = QStringLiteral("B"), c = QStringLiteral("C");
    AlarmListCore core;
    core.SynListErrors({a, b, c}, kStart);
    core.SynListErrors({a, c}, kStart.addSecs(1)); // b reset
    core.SynListErrors({c}, kStart.addSecs(2));    // a reset
    core.SynListErrors({b, c}, kStart.addSecs(3)); // b again
    EXPECT_EQ(core.DeleteInactive(), 2);
    EXPECT_EQ(shown(core), (QStringList{"B|32|-", "C|32|-"}));
    EXPECT_EQ(core.DeleteInactive(), 0);
    // The rows moved: the active ones must still be found, neither duplicated nor confused.
    core.SynListErrors({b, c}, kStart.addSecs(4));
    core.SynListErrors({b}, kStart.addSecs(5));
    EXPECT_EQ(shown(core), (QStringList{"B|32|-", "C|6|r"}));
}

TEST(AlarmList, TheModelAnnouncesOnlyWhatChanged)
{
    AlarmListModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.SynListErrors({"A", "B"}, kStart);
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 1);
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("B"));
    EXPECT_EQ(model.data(model.index(0, 0), AlarmListModel::ImageIndexRole).toInt(), 32);

    model.SynListErrors({"A", "B"}, kStart.addSecs(1)); // steady: nothing to announce
    EXPECT_EQ(inserted.size(), 1);
    EXPECT_TRUE(changed.isEmpty());

    model.SynListErrors({"B"}, kStart.addSecs(2));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 1);
    EXPECT_EQ(model.data(model.index(1, 0), AlarmListModel::ImageIndexRole).toInt(), 6);
    EXPECT_FALSE(model.data(model.index(1, 2), Qt::DisplayRole).toString().isEmpty());
    EXPECT_EQ(model.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Адрес"));

    model.DeleteInactive();
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(model.rowCount(), 1);
}

} // namespace
