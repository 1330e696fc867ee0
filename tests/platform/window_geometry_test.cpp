// Stored window geometry is bounded before a window takes it: by the area it stands on and the window's minimum
// size, whatever numbers the file held.
#include "platform/WindowGeometry.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QPushButton>
#include <QTest>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>
#include <gtest/gtest.h>

#include <climits>
#include <optional>

using namespace scada;

namespace {

const QRect kScreen(0, 0, 1920, 1080);
const QRect kRight(1920, 0, 1280, 1024); // a second screen to the right

} // namespace

TEST(WindowGeometry, StoredNumbersAreBoundedByTheScreenAndTheMinimum)
{
    struct Case {
        const char *what;
        QPoint at;
        QSize size;
        QSize minimum;
        QList<QRect> areas;
        QRect expected;
    } cases[] = {
        {"on the screen: kept", {1, 63}, {1279, 932}, {1180, 600}, {kScreen}, {1, 63, 1279, 932}},
        {"huge: the screen's size", {100, 63}, {100000, 100000}, {455, 290}, {kScreen}, kScreen},
        {"40000 wide only", {0, 0}, {40000, 500}, {0, 0}, {kScreen}, {0, 0, 1920, 500}},
        {"negative size: the minimum", {10, 10}, {-500, -1}, {455, 290}, {kScreen}, {10, 10, 455, 290}},
        {"zero size, no minimum: one pixel", {10, 10}, {0, 0}, {0, 0}, {kScreen}, {10, 10, 1, 1}},
        {"below the minimum: the minimum", {10, 10}, {100, 100}, {1180, 600}, {kScreen}, {10, 10, 1180, 600}},
        {"far to the left: moved on", {-50000, 63}, {1279, 932}, {0, 0}, {kScreen}, {0, 63, 1279, 932}},
        {"far below: moved on", {100, 50000}, {800, 600}, {0, 0}, {kScreen}, {100, 480, 800, 600}},
        {"half off the right edge: moved in", {1500, 100}, {800, 600}, {0, 0}, {kScreen}, {1120, 100, 800, 600}},
        {"caption above the screen: moved down", {300, -40}, {800, 600}, {0, 0}, {kScreen}, {300, 0, 800, 600}},
        {"int extremes", {INT_MAX, INT_MIN}, {INT_MAX, INT_MAX}, {0, 0}, {kScreen}, kScreen},
        {"minimum larger than the screen", {500, 500}, {2500, 1500}, {2400, 1200}, {kScreen}, {0, 0, 2400, 1200}},
        {"on the second screen: stays there", {2000, 100}, {1000, 800}, {0, 0}, {kScreen, kRight},
         {2000, 100, 1000, 800}},
        {"mostly on the second screen: bounded by it", {1800, 0}, {3000, 3000}, {0, 0}, {kScreen, kRight}, kRight},
        {"off every screen: onto the first", {9000, 9000}, {640, 480}, {0, 0}, {kScreen, kRight},
         {1280, 600, 640, 480}},
        {"task bar at the top of the area", {0, 0}, {1920, 1080}, {0, 0}, {QRect(0, 40, 1920, 1040)},
         {0, 40, 1920, 1040}},
        {"no screen: position and minimum", {7, 8}, {100000, 100000}, {455, 290}, {}, {7, 8, 455, 290}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QRect r = BoundedGeometry(c.at, c.size, c.minimum, c.areas);
        EXPECT_EQ(r, c.expected) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    }
}

// Four numbers from a damaged placement file become a rectangle whose edges did not wrap, which the bounding then
// treats as too large or out of reach like any other.
TEST(WindowGeometry, StoredNumbersOfAnySizeMakeARectangle)
{
    struct Case {
        const char *what;
        int x, y, w, h;
        QRect bounded;
    } cases[] = {
        {"plain", 1, 63, 1279, 932, {1, 63, 1279, 932}},
        {"largest numbers", INT_MAX, INT_MAX, INT_MAX, INT_MAX, kScreen},
        {"smallest numbers", INT_MIN, INT_MIN, INT_MIN, INT_MIN, {0, 0, 455, 290}},
        {"far right, huge", INT_MAX, 0, INT_MAX, 100, {0, 0, 1920, 290}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QRect r = StoredRect(c.x, c.y, c.w, c.h);
        EXPECT_EQ(r.width() > 0, c.w > 0); // a wrapped edge turns the size's sign
        EXPECT_EQ(r.height() > 0, c.h > 0);
        EXPECT_EQ(BoundedGeometry(r.topLeft(), r.size(), {455, 290}, {kScreen}), c.bounded);
    }
}

TEST(WindowGeometry, AWindowTakesTheBoundedGeometryWithItsOwnMinimum)
{
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), kScreen) << "the tests' 1920x1080 screen";
    EXPECT_EQ(AvailableScreenAreas(), QList<QRect>{kScreen});
    QWidget w;
    w.setMinimumSize(455, 290);
    EXPECT_EQ(ApplyStoredGeometry(&w, QPoint(-50000, 20), QSize(100000, 10)), QRect(0, 20, 1920, 290));
    EXPECT_EQ(w.geometry(), QRect(0, 20, 1920, 290));
    EXPECT_EQ(ApplyStoredGeometry(&w, QRect(100, 200, 640, 480)), QRect(100, 200, 640, 480));
    EXPECT_EQ(w.geometry(), QRect(100, 200, 640, 480));
}

// A key shown just before the window takes its place widens what the layout needs; the bound is that of the
// window as it will be drawn, so the window does not grow past the screen's edge afterwards.
TEST(WindowGeometry, TheBoundHoldsForTheLayoutAsItWillRun)
{
    // The keys on a panel of their own, as a window's tool bar holds them.
    QWidget w;
    auto *panel = new QWidget;
    (new QVBoxLayout(&w))->addWidget(panel);
    auto *row = new QHBoxLayout(panel);
    auto *wide = new QPushButton(QStringLiteral("Ключ шириной в шестьсот точек"));
    wide->setMinimumWidth(600);
    wide->hide();
    row->addWidget(new QPushButton(QStringLiteral("Закрыть")));
    row->addWidget(wide);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // A window that takes off its border is made anew, and shows one more key (as the trend window does).
    w.setWindowFlag(Qt::FramelessWindowHint, true);
    wide->show();
    w.show();
    const QRect r = ApplyStoredGeometry(&w, QPoint(5000, 5000), QSize(300, 200));
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_GE(r.width(), 600);
    EXPECT_EQ(w.geometry(), r);
    EXPECT_TRUE(kScreen.contains(w.geometry())) << w.x() << " " << w.width();
}

// Windows open over the main window's working area, the pages below its tab row: one without a place of its own
// centred over them, one whose stored place would cover the tab row (or the toolbar above it) moved down, one
// below the row left where it stands.
TEST(WindowGeometry, WindowsStandBelowTheMainWindowsTabRow)
{
    QWidget main;
    auto *column = new QVBoxLayout(&main);
    column->addWidget(new QPushButton(QStringLiteral("Проект")));
    auto *pages = new QTabWidget;
    for (const char *page : {"Установка", "Оператор", "Отчет"})
        pages->addTab(new QWidget, QString::fromUtf8(page));
    column->addWidget(pages, 1);
    main.setGeometry(kScreen);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    OpenWindowsOver(pages);
    const int rowBottom = pages->tabBar()->mapToGlobal(QPoint(0, pages->tabBar()->height())).y();
    ASSERT_GT(rowBottom, pages->mapToGlobal(QPoint()).y());

    const struct {
        const char *what;
        std::optional<QRect> stored;
        int top; // where the window stands
    } cases[] = {
        {"no place of its own", std::nullopt, -1},
        {"stored over the tab row", QRect(1, rowBottom - 10, 1279, 932), rowBottom},
        {"stored over the toolbar", QRect(1, 0, 800, 600), rowBottom},
        {"stored below the tab row", QRect(1, rowBottom + 40, 800, 600), rowBottom + 40},
        {"stored over the tab row, as high as the screen", QRect(1, 0, 800, 1080), rowBottom},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget w;
        w.setMinimumSize(200, 100);
        if (c.stored)
            ApplyStoredGeometry(&w, *c.stored);
        else
            w.resize(640, 480);
        w.show();
        if (c.top >= 0) {
            EXPECT_EQ(w.geometry().top(), c.top);
        }
        EXPECT_GE(w.geometry().top(), rowBottom);
        EXPECT_TRUE(kScreen.contains(w.geometry())) << w.geometry().bottom();
        if (c.stored) {
            EXPECT_EQ(w.geometry().left(), c.stored->left()) << "it keeps its column";
        }
    }

    // A window that follows what it was opened from is moved while it is shown: it stays below the row too.
    QWidget follower;
    follower.setMinimumSize(200, 100);
    follower.setGeometry(400, rowBottom + 100, 500, 983);
    follower.show();
    ASSERT_EQ(follower.geometry().top(), rowBottom + 100);
    for (const int top : {rowBottom - 1, 62, 0}) {
        follower.move(300, top);
        EXPECT_GE(follower.geometry().top(), rowBottom) << top;
        EXPECT_EQ(follower.frameGeometry().left(), 300);
        EXPECT_TRUE(kScreen.contains(follower.geometry())) << follower.geometry().bottom();
    }
    follower.move(300, rowBottom + 5);
    EXPECT_EQ(follower.frameGeometry().top(), rowBottom + 5) << "below the row it goes where it is moved";
    OpenWindowsOver(nullptr);
}

// A window placed beside the one it belongs to (the Modbus window beside the PLC manager) never covers it while the
// screen has room on either side, and stays wholly on the screen.
TEST(WindowGeometry, AWindowBesideAnotherLeavesItInView)
{
    const QRect manager(720, 90, 540, 790);
    const struct {
        const char *what;
        QRect anchor;
        int width;
        int left;
    } cases[] = {
        {"room on the left", manager, 600, 110},
        {"no room on the left at the gap, room on the right", QRect(500, 90, 540, 790), 711, 1050},
        {"neither side at the gap: a narrower gap on the left", manager, 711, 0},
        {"neither side at the gap: a narrower gap on the right", QRect(500, 90, 700, 790), 715, 1205},
        {"no side holds it: the side with more room, on the screen", QRect(600, 90, 1000, 790), 700, 0},
        {"no side holds it, more room on the right", QRect(100, 90, 1000, 790), 1000, 920},
        {"wider than the screen", manager, 2500, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const int left = BesideLeft(c.anchor, c.width, 10, kScreen);
        EXPECT_EQ(left, c.left);
        const bool fits = c.anchor.left() >= c.width || kScreen.right() - c.anchor.right() >= c.width;
        if (fits) {
            EXPECT_FALSE(QRect(left, c.anchor.top(), c.width, 10).intersects(c.anchor)) << left;
        }
        EXPECT_GE(left, 0);
        if (c.width <= kScreen.width()) {
            EXPECT_LE(left + c.width, kScreen.width());
        }
    }

    // A window that was never shown is measured at the size its layout gives it, not at Qt's default.
    QWidget owner;
    owner.setGeometry(manager);
    // Wider with its margins than Qt's default of 640, narrower than the room on the owner's left.
    QWidget beside;
    auto *row = new QHBoxLayout(&beside);
    auto *content = new QWidget;
    content->setFixedSize(660, 300);
    row->addWidget(content);
    const QRect placed = PlaceBeside(&beside, owner.geometry(), 10);
    EXPECT_EQ(placed.width(), beside.sizeHint().width());
    EXPECT_FALSE(placed.intersects(manager)) << placed.left() << "+" << placed.width();
    EXPECT_EQ(placed.top(), manager.top());
}
