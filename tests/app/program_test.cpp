// The whole program, installed into a temporary folder with the default site and run as a user runs it.
#include "support/InstalledSite.h"
#include "support/TestSupport.h"

using namespace scada;

using scada::test::InstalledSite;

namespace {

TEST(Program, SecondInstanceIsRefusedAndTheFirstKeepsRunning)
{
    InstalledSite site;
    ASSERT_TRUE(site.ok()) << site.error().toStdString();
    auto first = site.start();
    ASSERT_TRUE(first->waitForStarted());
    // Give the first instance time to take the lock.
    ASSERT_FALSE(first->waitForFinished(1500)) << first->readAllStandardError().constData();
    auto second = site.start();
    ASSERT_TRUE(second->waitForFinished(15000));
    EXPECT_NE(second->exitCode(), 0);
    EXPECT_TRUE(QString::fromLocal8Bit(second->readAllStandardError()).contains(QStringLiteral("Приложение уже выполняется")));
    EXPECT_EQ(first->state(), QProcess::Running);
    first->kill();
    first->waitForFinished();
}

TEST(Program, ScreenBelow1920x1080IsRefused)
{
    InstalledSite site;
    ASSERT_TRUE(site.ok()) << site.error().toStdString();
    const QString config = site.path(QStringLiteral("small-screen.json"));
    scada::test::writeFile(config, R"({"screens":[{"name":"s0","x":0,"y":0,"width":1920,"height":1079,)"
                                   R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1.0}]})");
    auto p = site.start(config);
    ASSERT_TRUE(p->waitForFinished(15000));
    EXPECT_NE(p->exitCode(), 0);
    EXPECT_TRUE(QString::fromLocal8Bit(p->readAllStandardError()).contains(QStringLiteral("Разрешение экрана (1920 x 1079)")));
}

} // namespace
