// The Modbus window and its service: settings, map loading, start and stop, the status tick and the logs.
#include "platform/Prompts.h"
#include "plc/modbus/MdbForm.h"
#include "plc/modbus/MdbService.h"
#include "plc/settings/PlcSettings.h"
#include "support/TestSupport.h"
#include "tags/ListEvents.h"
#include "tags/StationTable.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>
#include <arpa/inet.h>
#include <modbus.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace scada;

using namespace scada::test;

namespace {

// Spins the Qt event loop in slices of at most 5 ms until pred holds, so signals queued by the
// server's threads reach the form. It returns false once ms have passed without pred holding; for
// example, with ms = 50 and a predicate that never holds, it just pumps events for about 50 ms.
template <typename Pred> bool pumpUntil(Pred pred, int ms = kHangMs)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Binds a loopback TCP socket to port 0 so the kernel picks a free port, reads the chosen number
// back with getsockname, then closes the socket so the server can bind that port next.
uint16_t unusedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zero-initialising leaves sin_port at 0, which is what asks the kernel to choose the port.
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len);
    ::close(fd);
    // getsockname fills the port in network byte order, so it is converted back before returning.
    return ntohs(sa.sin_port);
}

// Builds a map row in the column layout the service reads. SubItems[0] is the live value that
// refreshLiveValues fills, 1 is the image address such as "[0]408" or "[0]407.00" for a bit, 2 is
// the register number and 3 is "W" when writable. Seven empty columns pad the row to eleven
// columns.
ListRow formMapRow(const QString &caption, const QString &addr, const QString &pnu, const QString &w)
{
    ListRow r;
    r.Caption = caption;
    r.SubItems = QStringList{QString(), addr, pnu, w, "", "", "", "", "", "", ""};
    return r;
}

// What a master reads at register `reg` (function 3) through the service's protocol entry; -1 for a refusal.
int readThroughService(MdbService &service, int reg)
{
    MdbRequest r;
    // Protocol addresses are the register number minus one, so register 2 goes out as address
    // 0x0001 and the PDU is 03 00 01 00 01.
    const int address = reg - 1;
    r.Pdu = QByteArray::fromHex("03") + char(address >> 8) + char(address & 0xFF) + QByteArray::fromHex("0001");
    const QByteArray reply = service.handle(r);
    // A served one-register read is exactly function, byte count and two data bytes. An exception
    // reply is two bytes starting with 0x83, so it fails this check and gives -1.
    if (reply.size() != 4 || reply[0] != 3)
        return -1;
    // The register value comes big-endian, high byte first.
    return (uint8_t(reply[2]) << 8) | uint8_t(reply[3]);
}

// Writes a four-row map into a temporary folder under the default name TubPNU.sdb and builds the
// form bound to loopback, so each test starts from a known map and never listens beyond this
// machine.
class MdbFormTest : public GlobalsFixture {
protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        ListModel map;
        // Register 1 is bit 0 of word 407 and writable, register 2 is word 408 and read-only,
        // register 3 is word 410 and writable, and register 4 has no image address ("-").
        map.add(formMapRow("Sys_Com_En", "[0]407.00", "1", "W"));
        map.add(formMapRow("Get_Tair", "[0]408", "2", ""));
        map.add(formMapRow("Set_T", "[0]410", "3", "W"));
        map.add(formMapRow("none", "-", "4", "W"));
        ASSERT_TRUE(SaveListViewLVF(map, dir.filePath("TubPNU.sdb")));
        form = std::make_unique<TMdbForm>();
        form->service().setListenAddress(QStringLiteral("127.0.0.1"));
    }
    void TearDown() override
    {
        // The form is destroyed first, while the shared state that GlobalsFixture set up still
        // exists.
        form.reset();
        GlobalsFixture::TearDown();
    }
    template <typename W> W *child(const char *name) { return form->findChild<W *>(QString::fromLatin1(name)); }
    QString memo() { return child<QPlainTextEdit>("MemoLog")->toPlainText(); }
    // Starting needs ConnectEnable, the same switch that enables the start button. Passing writes
    // = false leaves CheckWrieReg off, so the service refuses every write. Each start takes a
    // fresh free port so runs don't clash.
    void startOnFreePort(bool writes = true)
    {
        MdbSettings s;
        s.ConnectEnable = true;
        s.CheckIndicators = true;
        s.CheckWrieReg = writes;
        s.Port = QString::number(unusedPort());
        form->applySettings(s);
        form->LoadMdbMap(dir.path());
        form->btnStartServerClick();
        ASSERT_TRUE(form->service().isActive());
    }

    QTemporaryDir dir;
    std::unique_ptr<TMdbForm> form;
};

// Looks every control up by object name; a missing one fails with its name printed after the
// check.
TEST_F(MdbFormTest, ControlsKeepTheirNames)
{
    EXPECT_EQ(form->objectName(), "MdbForm");
    EXPECT_EQ(form->windowTitle(), "Modbus/TCP Server");
    for (const char *n : {"btnStartServer", "btnStopServer", "SpBut_OpenList", "KeyResetCTNormRead",
                          "KeyResetCTNormWrite", "BitBtn1", "But_Tub", "BitBtnClose", "ConnectCheck",
                          "AutoStartCheck", "CheckIndicators", "CheckWrieReg", "CheckList", "Lab_PNUSDB",
                          "Lab_Conn", "Led_TCP", "ServerPort", "IP_Server", "lbIP", "MemoLog", "mmoErrorLog",
                          "RdEditData", "WrEditData", "StNormRead", "StNormWrite", "StComandBag", "TransID", "ProtID",
                          "LengthID", "iUnitID", "FunctionCodeID", "AddressID", "QuantityID", "WrTransID",
                          "WrProtID", "WrLengthID", "WrUnitID", "WrFunctionCodeID", "WrAddressID", "WrQuantityID",
                          "ListViewChenal", "TimerSyn"})
        EXPECT_NE(form->findChild<QObject *>(QString::fromLatin1(n)), nullptr) << n;
    EXPECT_EQ(child<QPushButton>("btnStartServer")->text(), "&СТАРТ");
    EXPECT_EQ(child<QPushButton>("btnStopServer")->text(), "С&ТОП");
}

TEST_F(MdbFormTest, SettingsFromPlcmIni)
{
    // An empty PlcmSettings gives the defaults: server off, port 502, loopback IP and the map name
    // TubPNU.sdb.
    const MdbSettings d = MdbSettings::fromPlcm(scada::PlcmSettings{});
    EXPECT_FALSE(d.ConnectEnable);
    EXPECT_EQ(d.Port, "502");
    EXPECT_EQ(d.Ip, "127.0.0.1");
    EXPECT_EQ(d.PnuSdb, "TubPNU.sdb");
    // The ini uses CRLF line ends and writes CheckWrieReg as 0x1, which must still read as true.
    writeFile(dir.filePath("PLCM.ini"),
              "[tcp_mdb_server]\r\nConnectEnable=1\r\nPORT=1502\r\nIP=10.0.0.5\r\nPNUSDB=Map.sdb\r\nSTARTSERVER=1\r\n"
              "CHECKINDICATORS=1\r\nCheckWrieReg=0x1\r\n");
    scada::PlcmSettings plcm;
    scada::ReadPlcmIni(dir.filePath("PLCM.ini"), plcm);
    const MdbSettings s = MdbSettings::fromPlcm(plcm);
    EXPECT_TRUE(s.ConnectEnable);
    EXPECT_EQ(s.Port, "1502");
    EXPECT_EQ(s.Ip, "10.0.0.5");
    EXPECT_EQ(s.PnuSdb, "Map.sdb");
    EXPECT_TRUE(s.StartServer);
    EXPECT_TRUE(s.CheckIndicators);
    EXPECT_TRUE(s.CheckWrieReg);

    // applySettings pushes the settings into both the controls and the service, so the checkbox
    // and writesEnabled agree.
    form->applySettings(s);
    EXPECT_TRUE(child<QCheckBox>("CheckWrieReg")->isChecked());
    EXPECT_TRUE(form->service().writesEnabled());
    EXPECT_EQ(child<QLineEdit>("ServerPort")->text(), "1502");
    EXPECT_EQ(child<QLabel>("Lab_PNUSDB")->text(), "Map.sdb");
    EXPECT_TRUE(child<QPushButton>("btnStartServer")->isEnabled());
    // Unticking ConnectCheck alone is enough to disable the start button.
    child<QCheckBox>("ConnectCheck")->setChecked(false);
    EXPECT_FALSE(child<QPushButton>("btnStartServer")->isEnabled());
}

TEST_F(MdbFormTest, LoadsTheMapFromTheProgramFolder)
{
    // dir plays the program folder; the map name from the settings (TubPNU.sdb by default) is
    // joined to it and the loaded path is logged in the memo.
    form->LoadMdbMap(dir.path());
    EXPECT_EQ(form->service().mapList().count(), 4);
    EXPECT_TRUE(memo().contains(QStringLiteral("Load: ") + dir.path() + QStringLiteral("/TubPNU.sdb")));
    // Register 2 maps to word 408 of block 0, so the value set there comes back through function
    // 3.
    SetImageWord(0, 408, 77);
    EXPECT_EQ(readThroughService(form->service(), 2), 77);

    // Missing: empty list, every register reads 0.
    MdbSettings s;
    s.PnuSdb = "Other.sdb";
    form->applySettings(s);
    // A fresh service has no rows left over from the form's earlier load.
    MdbService fresh;
    fresh.applySettings(s);
    fresh.LoadMdbMap(dir.path());
    // Other.sdb does not exist in dir, so the list is empty and register 2 reads 0 instead of
    // being refused.
    EXPECT_EQ(fresh.mapList().count(), 0);
    EXPECT_EQ(readThroughService(fresh, 2), 0);

    // A name that leaves the program folder is not followed.
    s.PnuSdb = "../TubPNU.sdb";
    // dir/sub/../TubPNU.sdb would resolve to the real map in dir, so the empty list shows that the
    // ".." name itself is rejected rather than the file being missing.
    fresh.applySettings(s);
    fresh.LoadMdbMap(dir.path() + "/sub");
    EXPECT_EQ(fresh.mapList().count(), 0);
}

// The start line names the address and port the server really listens on, not the IP setting's text.
TEST_F(MdbFormTest, StartLineNamesWhatIsReallyListenedOn)
{
    // All three cases share one free port; each service stops before the next one starts on it.
    const quint16 port = unusedPort();
    // listen is the address the service binds, portText is the port setting as typed, ipSetting is
    // the IP setting and shownIp is what the start line must name. The second case pads the port
    // with spaces, which must still start and be shown trimmed.
    const struct {
        const char *listen;
        QString portText;
        const char *ipSetting;
        const char *shownIp;
    } cases[] = {
        {"0.0.0.0", QString::number(port), "127.0.0.1", "0.0.0.0"},
        {"0.0.0.0", QStringLiteral(" %1 ").arg(port), "10.1.2.3", "0.0.0.0"},
        {"127.0.0.1", QString::number(port), "0.0.0.0", "127.0.0.1"},
    };
    for (const auto &c : cases) {
        MdbService service;
        MdbSettings s;
        s.ConnectEnable = true;
        s.Port = c.portText;
        s.Ip = QString::fromLatin1(c.ipSetting);
        service.applySettings(s);
        service.setListenAddress(QString::fromLatin1(c.listen));
        QStringList lines;
        QObject::connect(&service, &MdbService::logLine, [&](const QString &l) { lines << l; });
        // If start fails, everything logged so far is printed with the failure.
        ASSERT_TRUE(service.startServer()) << lines.join('\n').toStdString();
        // value() with index -1 on an empty list gives an empty string, so a missing line fails
        // the comparison instead of crashing.
        EXPECT_EQ(lines.value(lines.size() - 1),
                  QStringLiteral("Запуск сервера: Port:%1 IP:%2").arg(port).arg(QString::fromLatin1(c.shownIp)));
        service.stopServer();
    }
}

TEST_F(MdbFormTest, WrongSignatureKeepsTheList)
{
    // The scope routes prompts through a script: answerFile sets the file the open dialog returns,
    // and shown() records every prompt in order.
    scada::ScriptedPromptsScope prompts;
    form->LoadMdbMap(dir.path());
    // "XYZ" is not the map file signature, so opening this file must fail.
    writeFile(dir.filePath("bad.sdb"), "XYZ\0\0");
    prompts->answerFile(dir.filePath("bad.sdb"));
    form->SpBut_OpenListClick();
    // The refused file leaves in place the four rows loaded just before.
    EXPECT_EQ(form->service().mapList().count(), 4);
    // Exactly two prompts appear, the open dialog and then the signature error.
    ASSERT_EQ(prompts->shown().size(), 2u);
    EXPECT_EQ(prompts->shown()[0].caption, " Открыть список каналов ");
    EXPECT_EQ(prompts->shown()[1].text, "Файл журнала: " + dir.filePath("bad.sdb") + " - ошибка сигнатуры!");
}

TEST_F(MdbFormTest, ServesCountsAndLogs)
{
    startOnFreePort();
    EXPECT_TRUE(memo().contains(QStringLiteral("Запуск сервера: Port:") + form->service().settings().Port
                                + QStringLiteral(" IP:127.0.0.1")));
    EXPECT_FALSE(child<QPushButton>("btnStartServer")->isEnabled());
    EXPECT_TRUE(child<QPushButton>("btnStopServer")->isEnabled());

    // Word 408 of block 0 is register 2.
    SetImageWord(0, 408, 0x00FF);
    modbus_t *c = modbus_new_tcp("127.0.0.1", form->service().settings().Port.toInt());
    ASSERT_EQ(modbus_connect(c), 0);
    uint16_t v[2] = {};
    // libmodbus takes protocol addresses, so address 1 with count 2 reads registers 2 and 3: word
    // 408 (0x00FF) and word 410 (still 0).
    ASSERT_EQ(modbus_read_registers(c, 1, 2, v), 2);
    EXPECT_EQ(v[0], 0x00FF);
    // Address 2 is register 3 (Set_T), which is writable, so 250 lands in word 410.
    ASSERT_EQ(modbus_write_register(c, 2, 250), 1);
    // Address 1 is register 2 (Get_Tair), a read-only row, so the service answers with exception
    // 02.
    EXPECT_EQ(modbus_write_register(c, 1, 1), -1); // read-only: refused
    modbus_close(c);
    modbus_free(c);

    // The client has gone: "Соединения" counts it no longer; the log keeps its connection.
    ASSERT_TRUE(pumpUntil([&] { return ListEvents.Count == 1 && child<QLabel>("Lab_Conn")->text() == "0"; }));
    const TListAction &a = ListEvents.Items[0];
    EXPECT_EQ(a.Code, MdbService::kWriteActionCode);
    EXPECT_TRUE(a.Message.contains("[0]410")) << a.Message.toStdString();
    EXPECT_EQ(a.Value, "250");
    EXPECT_EQ(a.Operator, "Modbus/TCP 127.0.0.1") << "the master wrote, not whoever is logged in here";
    EXPECT_EQ(ImageWord(0, 410), 250);
    EXPECT_TRUE(memo().contains("Connection: 1 "));
    // The error pane also fills through queued signals, so it is polled before checking the
    // refused write's line.
    ASSERT_TRUE(pumpUntil([&] { return !child<QPlainTextEdit>("mmoErrorLog")->toPlainText().isEmpty(); }));
    EXPECT_TRUE(child<QPlainTextEdit>("mmoErrorLog")->toPlainText().startsWith(
        "mdbError: FunctionCode(06) ErrorCode(02) HeaderTransactionID("));

    // tickStatus copies the counters and last requests into the fields. That gives one read, one
    // write and one refusal, plus the read's quantity 2, address 1 and its two words in hex, and
    // the write's function 6.
    form->tickStatus();
    EXPECT_EQ(child<QLineEdit>("StNormRead")->text(), "1");
    EXPECT_EQ(child<QLineEdit>("StNormWrite")->text(), "1");
    EXPECT_EQ(child<QLineEdit>("StComandBag")->text(), "1");
    EXPECT_EQ(child<QLineEdit>("QuantityID")->text(), "2");
    EXPECT_EQ(child<QLineEdit>("AddressID")->text(), "1");
    EXPECT_EQ(child<QLineEdit>("RdEditData")->text(), "00FF 0000 ");
    EXPECT_EQ(child<QLineEdit>("WrFunctionCodeID")->text(), "6");
    // The write's field starts with its address 0002 and value 00FA (250), followed by zero
    // padding.
    EXPECT_EQ(child<QLineEdit>("WrEditData")->text(),
              "0002.00FA.00.00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ..");

    // KeyResetCTNormRead clears the read counter and BitBtn1 clears the error counter; the write
    // counter is not checked afterwards.
    form->KeyResetCTNormReadClick();
    form->BitBtn1Click();
    form->tickStatus();
    EXPECT_EQ(child<QLineEdit>("StNormRead")->text(), "0");
    EXPECT_EQ(child<QLineEdit>("StComandBag")->text(), "0");

    // Stopping logs the stop line, zeroes the connection label and resets the read data field to
    // ">".
    form->btnStopServerClick();
    EXPECT_FALSE(form->service().isActive());
    EXPECT_TRUE(memo().endsWith(QStringLiteral("Cервер остановлен")));
    EXPECT_EQ(child<QLabel>("Lab_Conn")->text(), "0");
    EXPECT_EQ(child<QLineEdit>("RdEditData")->text(), ">");
}

// "Соединения" is the number of clients connected now: up with each client that connects, down with each that
// leaves, while the log numbers every connection since the start.
TEST_F(MdbFormTest, ConnectionsCountTheClientsConnectedNow)
{
    startOnFreePort();
    const int port = form->service().settings().Port.toInt();
    // shown polls until the label reads n, because connects and disconnects reach the form through
    // the event loop.
    const auto shown = [&](const char *n) { return pumpUntil([&] { return child<QLabel>("Lab_Conn")->text() == n; }); };
    const auto client = [&] {
        modbus_t *c = modbus_new_tcp("127.0.0.1", port);
        // EXPECT is used rather than ASSERT because gtest's ASSERT cannot appear in a lambda that
        // returns a value.
        EXPECT_EQ(modbus_connect(c), 0);
        return c;
    };
    const auto leave = [](modbus_t *c) {
        modbus_close(c);
        modbus_free(c);
    };
    modbus_t *first = client();
    EXPECT_TRUE(shown("1"));
    modbus_t *second = client();
    EXPECT_TRUE(shown("2"));
    leave(first);
    EXPECT_TRUE(shown("1")) << "one client left";
    leave(second);
    EXPECT_TRUE(shown("0")) << "both left";
    modbus_t *third = client();
    EXPECT_TRUE(shown("1"));
    // This third client is connection 3 in the log, even though the label shows only 1 client
    // connected now.
    EXPECT_TRUE(memo().contains("Connection: 3 ")) << "the log counts every connection since the start";
    leave(third);
    EXPECT_TRUE(shown("0"));
}

TEST_F(MdbFormTest, RestartTakesTwoTicks)
{
    // requestStop and requestStart only queue their actions. The first tickStatus carries out the
    // stop, and the second starts a fresh server with no connections.
    startOnFreePort();
    form->service().requestStop();
    form->service().requestStart();
    form->tickStatus();
    EXPECT_FALSE(form->service().isActive());
    form->tickStatus();
    EXPECT_TRUE(form->service().isActive());
    EXPECT_EQ(form->service().connCount(), 0);
}

TEST_F(MdbFormTest, BadPortRefusesToStart)
{
    // Zero, a non-numeric text and a value above 65535 are each refused, and the port text ends
    // the memo.
    for (const char *port : {"0", "abc", "70000"}) {
        MdbSettings s;
        s.ConnectEnable = true;
        s.Port = port;
        form->applySettings(s);
        form->btnStartServerClick();
        EXPECT_FALSE(form->service().isActive()) << port;
        EXPECT_TRUE(memo().endsWith(QStringLiteral("Неверный порт сервера: ") + port));
    }
}

TEST_F(MdbFormTest, ErrorPaneStopsAt101Lines)
{
    // Writes are off, so every function 6 request is refused.
    startOnFreePort(false);
    MdbRequest r;
    // Function 6 to address 1 with value 1 is answered with 86 02 every time.
    r.Pdu = QByteArray::fromHex("0600010001");
    for (int i = 0; i < 150; ++i)
        form->service().handle(r);
    QCoreApplication::processEvents();
    // The predicate never holds, so this only runs events for about 50 ms to let the queued error
    // lines reach the pane; the false result is ignored.
    pumpUntil([] { return false; }, 50);
    // The pane holds 101 lines while the counter still counts all 150 refusals.
    EXPECT_EQ(child<QPlainTextEdit>("mmoErrorLog")->blockCount(), 101);
    EXPECT_EQ(form->service().view().errorCount, 150u);
}

TEST_F(MdbFormTest, LiveValuesShowBitsAndWords)
{
    // refreshLiveValues writes each row's current value into SubItems[0]: "ON" or "off" for a bit
    // entry, the hex word with its decimal for a word entry, and nothing for a row without an
    // address.
    form->LoadMdbMap(dir.path());
    // This sets bit 0 of word 407, the bit the first row maps.
    SetImageWord(0, 407, 1);
    SetImageWord(0, 408, 0x00FF);
    const ListModel &l = form->service().mapList();
    form->service().refreshLiveValues();
    EXPECT_EQ(l.item(0).SubItems[0], "ON");
    EXPECT_EQ(l.item(1).SubItems[0], "00FF (255)");
    EXPECT_EQ(l.item(3).SubItems[0], ""); // unmapped row shows nothing
    SetImageWord(0, 407, 0);
    form->service().refreshLiveValues();
    EXPECT_EQ(l.item(0).SubItems[0], "off");
}

TEST_F(MdbFormTest, TubFillsWordNumbers)
{
    // But_Tub writes numbers into the image. The checks show that word 1000 of block 0 and word
    // 407 of block 1 hold their own numbers, while word 1001 of block 1 and block 2 stay 0.
    form->But_TubClick();
    EXPECT_EQ(ImageWord(0, 1000), 1000);
    EXPECT_EQ(ImageWord(1, 407), 407);
    EXPECT_EQ(ImageWord(1, 1001), 0);
    EXPECT_EQ(ImageWord(2, 5), 0);
}

} // namespace

namespace {

// The default site's map: words at register word + 1, bits at 10001 + word * 16 + bit.
TEST_F(MdbFormTest, DefaultSiteMapExposesThePlant)
{
    MdbService site;
    // Loads the map kept in the source tree's site folder.
    site.LoadMdbMap(sourcePath("site"));
    ASSERT_GT(site.mapList().count(), 400);
    // In each TMdbMapRec below, the fields are block, word, bit and writable; the bit is 255 for a
    // whole-word entry and the bit number for a bit entry. For example, word 410 sits at register
    // 411.
    const auto map = site.map();
    EXPECT_EQ((*map)[411], (TMdbMapRec{0, 410, 255, true}));   // Set_T, a setpoint
    EXPECT_EQ((*map)[409], (TMdbMapRec{0, 408, 255, false}));  // Get_Tair, a measurement
    EXPECT_EQ((*map)[408], (TMdbMapRec{0, 407, 255, false}));  // the packed word of the plant commands
    // 10001 + 407 * 16 = 16513 is bit 0 of word 407.
    EXPECT_EQ((*map)[10001 + 407 * 16], (TMdbMapRec{0, 407, 0, true}));   // Sys_Com_En
    EXPECT_EQ((*map)[10001 + 407 * 16 + 7], (TMdbMapRec{0, 407, 7, false})); // Flg_Err_Fire
    EXPECT_EQ((*map)[10001 + 73 * 16], (TMdbMapRec{0, 73, 0, true}));     // K2 Com_En
    EXPECT_EQ((*map)[21], (TMdbMapRec{0, 20, 255, false}));               // bypass Get_Ta_H2O
    // Every row's register number must parse to at least 1.
    for (const ListRow &r : site.mapList().items())
        EXPECT_GE(ParsePnu(r.SubItems.value(MdbColPnu)), 1) << r.Caption.toStdString();
}

} // namespace

namespace {

// The default site as the program starts it: its PLCM.ini switches the server on, its map exposes the plant.
TEST_F(MdbFormTest, DefaultSiteServesThePlantToAModbusClient)
{
    scada::PlcmSettings plcm;
    // Reads the site's own ini the same way the program does at start.
    scada::ReadPlcmIni(sourcePath("site/System/INI/PLCM.ini"), plcm);
    MdbSettings s = MdbSettings::fromPlcm(plcm);
    EXPECT_TRUE(s.ConnectEnable && s.StartServer);
    EXPECT_EQ(s.PnuSdb, "TubPNU.sdb");
    s.Port = QString::number(unusedPort()); // the site's own port may be taken on a shared machine
    form->applySettings(s);
    form->LoadMdbMap(sourcePath("site"));
    // AutoStartServer starts the server because the site sets StartServer.
    form->AutoStartServer();
    ASSERT_TRUE(form->service().isActive());

    SetImageWord(0, 408, 215); // Get_Tair, 21.5 °C
    // 0x0081 sets bits 0 and 7 of word 407.
    SetImageWord(0, 407, 0x0081);
    modbus_t *c = modbus_new_tcp("127.0.0.1", s.Port.toInt());
    ASSERT_EQ(modbus_connect(c), 0);
    uint16_t v = 0;
    // libmodbus address 408 is register 409, which is word 408.
    EXPECT_EQ(modbus_read_registers(c, 408, 1, &v), 1);
    EXPECT_EQ(v, 215);
    uint8_t bits[8] = {};
    // Address 10000 + 407 * 16 = 16512 is register 16513, bit 0 of word 407; the eight bits read
    // are bits 0 to 7 of that word.
    EXPECT_EQ(modbus_read_bits(c, 10000 + 407 * 16, 8, bits), 8);
    EXPECT_EQ(bits[0], 1);
    EXPECT_EQ(bits[1], 0);
    EXPECT_EQ(bits[7], 1);
    EXPECT_EQ(modbus_write_register(c, 410, 180), -1); // the site ships with writes off
    modbus_close(c);
    modbus_free(c);
}

} // namespace
