// A trend window placed by its graph's "Plot.ini": whatever the numbers, the whole window and its own "Закрыть" stand
// on the screen once the window has its layout (the keys a border-less window shows make it wider).
#include "monitor/graph/GraphFiles.h"
#include "monitor/graph/TGraphForm.h"
#include "platform/IniFile.h"
#include "platform/WindowGeometry.h"
#include "platform/plot/PlotWidget.h"
#include "support/ChannelRows.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace scada;

namespace {

const QRect kPlacementScreen(0, 0, 1920, 1080);

class GraphPlacementTest : public test::GlobalsFixture {
protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        folder = dir.filePath(QStringLiteral("Chart/gP"));
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    void writePlacement(const char *lines)
    {
        test::writeFile(QDir(folder).filePath(QStringLiteral("Plot.ini")), QByteArray(lines));
    }
    // Opened as the graph page opens it: built, shown, then placed from the folder.
    std::unique_ptr<TGraphForm> opened()
    {
        auto w = std::make_unique<TGraphForm>();
        GraphProps p;
        p.set(graphkey::Name, QStringLiteral("P"));
        p.set(graphkey::Place, folder);
        w->setProps(p);
        w->channels().add(test::graphChannelRow(
            QStringLiteral("Канал"), QStringLiteral("0.5"),
            {.kind = QStringLiteral("Word"), .unit = QStringLiteral("-"), .max = QStringLiteral("1")}));
        w->CreateGraph();
        w->show();
        w->WinSet();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        QApplication::processEvents(); // the layout's own requests, as the event loop runs them
        QApplication::processEvents();
        return w;
    }

    QTemporaryDir dir;
    QString folder;
};

TEST_F(GraphPlacementTest, AHostilePlacementLeavesTheWindowAndItsCloseKeyOnTheScreen)
{
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), kPlacementScreen);
    struct Case {
        const char *what;
        const char *ini;
    } cases[] = {
        {"far right and below, small, without border", "[SCREEN]\r\nX=5000\r\nY=5000\r\nW=300\r\nH=200\r\nBord=0\r\n"},
        {"far right and below, small, with border", "[SCREEN]\r\nX=5000\r\nY=5000\r\nW=300\r\nH=200\r\nBord=1\r\n"},
        {"left of the screen, huge", "[SCREEN]\r\nX=-9000\r\nY=-9000\r\nW=90000\r\nH=90000\r\nBord=0\r\n"},
        {"at the right edge, no size", "[SCREEN]\r\nX=1919\r\nY=1079\r\nW=0\r\nH=0\r\nBord=0\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writePlacement(c.ini);
        const auto w = opened();
        const QRect g = w->geometry();
        EXPECT_TRUE(kPlacementScreen.contains(g)) << g.x() << "," << g.y() << " " << g.width() << "x" << g.height();
        EXPECT_GE(g.width(), WindowMinimumSize(w.get()).width());
        const QRect close(w->SpButClose->mapToGlobal(QPoint(0, 0)), w->SpButClose->size());
        EXPECT_TRUE(w->SpButClose->isVisible());
        EXPECT_TRUE(kPlacementScreen.contains(close)) << close.x() << "," << close.y();
        EXPECT_TRUE(g.contains(close));
    }
}

} // namespace
