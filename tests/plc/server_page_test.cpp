// The server page binds its controls to the command server: settings, client ticks, start, process list, log.
#include "plc/server/ClientList.h"
#include "plc/server/CommandServer.h"
#include "plc/server/CommandServerPage.h"
#include "plc/server/ServerLists.h"
#include "plc/server/ServerLog.h"
#include "plc/server/Translator.h"
#include "support/InstalledSite.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace scada;

namespace {

// Members are built in the order written: the client list and log before the translator, the
// translator before the server, and all of them before the page that binds to them. Moving a line
// up would hand a reference to an object not yet built.
class ServerPageTest : public test::GlobalsFixture {
protected:
    template <typename T>
    T *control(const char *name)
    {
        // findChild searches every descendant of the page by object name; a missing name fails the
        // test with that name.
        T *w = page.findChild<T *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    ClientList clients;
    ServerLog log;
    Translator translator{clients, log};
    CommandServer server{translator};
    CommandServerPage page{server, clients, log};
};

TEST_F(ServerPageTest, ControlsDriveTheServer)
{
    // The entry starts unticked, so ticking it in the list widget is what admits it. The lookup in
    // lowercase is expected to find the name written in capitals.
    clients.setEntries({{QStringLiteral("MONITOR1"), false}});
    page.showSettings();
    auto *clientList = control<QListWidget>("CheckListClients");
    ASSERT_EQ(clientList->count(), 1);
    clientList->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(clients.admittedCount("monitor1"), 1);

    const test::ReservedPort reserved; // kept from every other socket; the server reuses it
    ASSERT_NE(reserved.port(), 0);
    const QString port = QString::number(reserved.port());
    auto *portEdit = control<QLineEdit>("ServerPort");
    // Selecting all first makes the typed digits replace the field's text rather than add to it.
    // The typing then reaches the server through the page.
    portEdit->selectAll();
    QTest::keyClicks(portEdit, port);
    EXPECT_EQ(server.portText(), port);
    // This is the server switch. Without it the start button would leave the server stopped.
    control<QCheckBox>("ConnectCheck")->setChecked(true);
    control<QPushButton>("btnStartServer")->click();
    EXPECT_TRUE(server.isActive());
    EXPECT_EQ(control<QLabel>("StatusBarTCP")->text(), QStringLiteral("Сервер запущен"));
    auto *processes = control<QListWidget>("lbProcesses");
    EXPECT_EQ(processes->item(processes->count() - 1)->text(), QStringLiteral("Сервер установлен без ошибок."));

    // The log must be on for the test request sent by Button4 to leave its "Res: " line. That line
    // shows in MemoLog only after tickLog, and after Button6 the next tickLog leaves the memo
    // empty.
    control<QCheckBox>("CheckLog")->setChecked(true);
    control<QLineEdit>("EditComand")->setText(QStringLiteral("TIME"));
    control<QPushButton>("Button4")->click();
    page.tickLog();
    EXPECT_TRUE(control<QPlainTextEdit>("MemoLog")->toPlainText().contains(QStringLiteral("Res: ")));
    control<QPushButton>("Button6")->click();
    page.tickLog();
    EXPECT_TRUE(control<QPlainTextEdit>("MemoLog")->toPlainText().isEmpty());

    control<QPushButton>("btnStopServer")->click();
    EXPECT_FALSE(server.isActive());
}

// The settings read again show whole, also where the operator has typed over a field since; the process list and
// the status follow the server.
TEST_F(ServerPageTest, SettingsShowOverWhatWasTypedAndTheListsFollowTheServer)
{
    PlcmSettings settings;
    settings.tcpIp = QStringLiteral("127.0.0.1");
    settings.tcpPort = QStringLiteral("7001");
    settings.tcpConnectEnable = true;
    // Settings go to the server alone; the page's fields follow it without the page being called.
    server.applySettings(settings);
    auto *address = control<QLineEdit>("IP_Server");
    EXPECT_EQ(address->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(control<QLineEdit>("ServerPort")->text(), QStringLiteral("7001"));
    EXPECT_TRUE(control<QCheckBox>("ConnectCheck")->isChecked());

    address->selectAll();
    QTest::keyClicks(address, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(server.address(), QStringLiteral("10.0.0.9"));
    // Applying the same settings again overwrites the typed address on both the server and the
    // field.
    server.applySettings(settings);
    EXPECT_EQ(address->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(server.address(), QStringLiteral("127.0.0.1"));

    server.stopAndReport(); // not running: the server says so in its list
    ASSERT_GT(control<QListWidget>("lbProcesses")->count(), 0);
    EXPECT_EQ(control<QListWidget>("lbProcesses")->item(control<QListWidget>("lbProcesses")->count() - 1)->text(),
              server.processes().last());
    // Clearing the server's list empties lbProcesses as well.
    server.clearProcesses();
    EXPECT_EQ(control<QListWidget>("lbProcesses")->count(), 0);
}

TEST_F(ServerPageTest, InformationListsAreFilled)
{
    page.FillServerLists();
    EXPECT_EQ(control<QListWidget>("lbIP")->item(0)->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(control<QComboBox>("cboPorts")->itemText(0), QStringLiteral("Any"));
    // Port names are checked only where /etc/services exists. PortToText gives the names joined by
    // commas, so port 80 must include http among them.
    if (QFile::exists(QStringLiteral("/etc/services"))) {
        EXPECT_TRUE(PortToText(80).split(QLatin1Char(',')).contains(QStringLiteral("http")));
    }
    EXPECT_TRUE(PortToText(65000).isEmpty()); // a port without names
}

} // namespace
