// The new-graph dialog's layout indicator under a real X server with two layouts: it follows the server's active
// layout (its keyboard group) as the user switches it, whatever the system locale says. The dialog runs in a child
// test program on Qt's X11 platform, against the X server this test starts.
#include "monitor/graph/TNewGraphDlg.h"
#include "platform/Prompts.h"
#include "platform/widgets/OnScreenKeyboard.h"
#include "support/InstalledSite.h"
#include "support/OwnedProcess.h"
#include "support/TestSupport.h"
#include "support/XServer.h"

#include <QGuiApplication>
#include <QLabel>
#include <gtest/gtest.h>

using namespace scada;
using namespace scada::test;

namespace {

constexpr int kWaitMs = kHangMs;

TEST(NewGraphDialogX, Child)
{
    if (!isChildTest())
        GTEST_SKIP() << "runs as the child of NewGraphDialogX.FollowsTheServersActiveLayout";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QString display = qEnvironmentVariable("DISPLAY");
    ScriptedPromptsScope prompts;
    TNewGraphDlg dialog;
    dialog.show();
    struct Step {
        const char *what;
        std::function<bool()> act;
        const char *label;
        int choice;
    };
    QString error;
    const Step steps[] = {
        {"us,ru: the first group", [] { return true; }, "English", 1},
        {"switched to the second group", [&] { return LockKeyboardGroup(display, 1); }, "Русский", 0},
        {"switched back", [&] { return LockKeyboardGroup(display, 0); }, "English", 1},
        {"a layout of another language",
         [&] { return SetXkbMap(display, {QStringLiteral("-layout"), QStringLiteral("de")}, &error); }, "", 1},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        ASSERT_TRUE(s.act()) << error.toStdString();
        const QString label = QString::fromUtf8(s.label);
        EXPECT_TRUE(waitFor([&] { return dialog.LabelRuEn->text() == label; }, kWaitMs))
            << dialog.LabelRuEn->text().toStdString();
        EXPECT_EQ(dialog.layoutChoice(), s.choice);
        EXPECT_EQ(dialog.KeyBoard_En->isVisible(), s.choice == 1);
        EXPECT_EQ(dialog.KeyBoard_Ru->isVisible(), s.choice == 0);
    }
}

TEST(NewGraphDialogX, FollowsTheServersActiveLayout)
{
    XServer x;
    ASSERT_TRUE(x.ok()) << x.error().toStdString();
    QString error;
    ASSERT_TRUE(SetXkbMap(x.display(), {QStringLiteral("-layout"), QStringLiteral("us,ru")}, &error))
        << error.toStdString();
    QProcessEnvironment env = x.clientEnvironment();
    // The system locale says Russian while the layout is English.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("ru_RU.UTF-8"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("ru_RU.UTF-8"));
    EXPECT_TRUE(childTestPasses(QStringLiteral("NewGraphDialogX.Child"), env));
}

} // namespace
