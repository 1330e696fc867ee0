// Without a window manager the X server stacks windows as the program raises them: a key that shows a window that
// is already open behind another one brings it in front. The program's windows run in a child test program on
// Qt's X11 platform, against an X server of the test's own with the program's screen.
#include "platform/Prompts.h"
#include "plc/manager/PLC_Form.h"
#include "program_start.h"
#include "support/InstalledSite.h"
#include "support/OwnedProcess.h"
#include "support/TestSupport.h"
#include "support/XServer.h"
#include "tags/Address_Unit.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>

using namespace scada;
using namespace scada::test;

namespace {

constexpr int kWaitMs = kHangMs;

// The window the X server shows at a point of the screen.
QWidget *windowAt(QPoint p)
{
    QWidget *w = QApplication::widgetAt(p);
    return w ? w->window() : nullptr;
}

class KeysFrontX : public GlobalsFixture {};

TEST_F(KeysFrontX, Child)
{
    if (!isChildTest())
        GTEST_SKIP() << "runs as the child of KeysFrontXParent.SettingsComesInFrontOfTheProject";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    InstalledSite site;
    ASSERT_TRUE(site.ok()) << site.error().toStdString();
    ASSERT_TRUE(LoadTagTables(nullptr));
    site.useFreePorts();
    ScriptedPromptsScope prompts;
    std::unique_ptr<AppWindows> windows;
    ASSERT_NO_FATAL_FAILURE(startProgramWindows(windows, site.folder()));
    TMonitor &main = windows->monitor();

    main.Key_PLC->click(); // "Настройки"
    main.Key_Tegs->click(); // "Проект", over it
    const QRect both = PLC_Form->frameGeometry() & ViewTegForm->frameGeometry();
    ASSERT_FALSE(both.isEmpty()) << "the two windows overlap on the site's screen";
    const QPoint p = both.center();
    EXPECT_TRUE(waitFor([&] { return windowAt(p) == ViewTegForm && QApplication::activeWindow() == ViewTegForm; },
                        kWaitMs))
        << "the monitor covers the manager, with the focus";

    main.Key_PLC->click();
    EXPECT_TRUE(waitFor([&] { return windowAt(p) == PLC_Form; }, kWaitMs)) << "\"Настройки\" brings the manager forward";
    EXPECT_TRUE(waitFor([&] { return QApplication::activeWindow() == PLC_Form; }, kWaitMs)) << "with the focus";

    main.Key_Tegs->click();
    EXPECT_TRUE(waitFor([&] { return windowAt(p) == ViewTegForm; }, kWaitMs)) << "\"Проект\" brings the monitor back";
    EXPECT_TRUE(waitFor([&] { return QApplication::activeWindow() == ViewTegForm; }, kWaitMs));
    windows.reset();
}

TEST(KeysFrontXParent, SettingsComesInFrontOfTheProject)
{
    XServer x(QSize(1920, 1080));
    ASSERT_TRUE(x.ok()) << x.error().toStdString();
    EXPECT_TRUE(childTestPasses(QStringLiteral("KeysFrontX.Child"), x.clientEnvironment()));
}

} // namespace
