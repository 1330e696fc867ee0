// The link channel window, the trace window and the image grid bind to their cores (offscreen).
#include "plc/link/ConnectCore.h"
#include "plc/link/TConnectForm.h"
#include "plc/link/TFormList.h"
#include "link_support.h"
#include "platform/widgets/Leds.h"
#include "plc/link_probe.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QHostInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace scada;

namespace {
// The fixture adds no members of its own; every test here relies only on the setup and teardown of
// GlobalsFixture.
class LinkWindow : public scada::test::GlobalsFixture {};

// Looks up a descendant widget by object name. EXPECT_NE records a failure that names the missing
// widget but does not stop the test, and the pointer is returned as found. That lets the presence
// loops below call it and discard the result.
template <typename W>
W *child(QWidget &w, const char *name)
{
    // findChild searches recursively by default, so widgets nested inside panels are found too.
    W *c = w.findChild<W *>(QLatin1String(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}
} // namespace

// The core's settings go to a file in a temporary folder, so the Bt_Store click near the end
// writes a throwaway file that the test can read back.
TEST_F(LinkWindow, ConnectFormBindsControlsToTheCore)
{
    QTemporaryDir dir;
    ConnectCore core;
    core.setSettingsFile(dir.filePath(QStringLiteral("ComPort.ini")), QString());
    TConnectForm form(core);
    EXPECT_FALSE(form.isVisible()) << "created hidden";
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Канал связи"));
    // Only lower bounds are checked, so a larger minimum size still passes.
    EXPECT_GE(form.minimumWidth(), 538);
    EXPECT_GE(form.minimumHeight(), 856);
    // The form must be shown before any panel's isVisible() is checked, because a child reports
    // itself hidden while its window is hidden.
    form.show();

    // Only the presence of each named button is checked; the returned pointers are discarded.
    for (const char *name : {"Bt_Inicial", "ButtonCOLL", "ButtonAbort", "Button_Send", "Button_MOpen", "Bt_Store",
                             "Bt_Load", "Button_Settings", "SpeedButton1", "SpButClose", "Button_UDP_Conn",
                             "UDP_DisConn"})
        child<QPushButton>(form, name);
    // The LEDs are looked up as plain QWidget because only their presence matters here.
    for (const char *name : {"Led_Connect", "LedUDPConnect", "Led_COM", "iLedPortOpen", "Led_Modem", "Led_ModemError",
                             "iLedRoundControl", "iLedRoundRING", "iLedRoundCALL", "iLedRoundConnect"})
        child<QWidget>(form, name);
    EXPECT_TRUE(child<QPushButton>(form, "Bt_Inicial")->isEnabled()) << "the line modem entry is selected";
    auto *type = child<QComboBox>(form, "ComBoxTypeConnect");
    // This is an ASSERT so that itemText(3) below is never read out of range.
    ASSERT_EQ(type->count(), 5);
    EXPECT_EQ(type->itemText(3), QStringLiteral("UDP / IP"));
    // Index 1 is the default entry, the line modem one, which matches the enabled Bt_Inicial
    // checked above.
    EXPECT_EQ(type->currentIndex(), 1);

    // The core is changed directly and the form must follow it: the type combo, the port and host
    // spin boxes and the panel visibility all update without any widget being touched.
    core.SetHostAddr(9600, 0, 1, 2, 3, 4);
    core.SetTypeConnect(int(LinkType::Udp));
    EXPECT_EQ(type->currentIndex(), 3);
    EXPECT_EQ(child<QSpinBox>(form, "UDPH_Port")->value(), 9600);
    EXPECT_EQ(child<QSpinBox>(form, "Host_D")->value(), 4);
    EXPECT_TRUE(child<QWidget>(form, "Panel_UDP")->isVisible());
    EXPECT_FALSE(child<QWidget>(form, "Panel_COM")->isVisible());
    child<QPushButton>(form, "Button_UDP_Conn")->click();
    EXPECT_TRUE(child<QLabel>(form, "LabelErrAddr")->isVisible()) << "octet 0 refused";
    // The binding also runs the other way: editing a spin box writes into the core's view at once.
    child<QSpinBox>(form, "UDPH_A")->setValue(127);
    EXPECT_EQ(core.view().UDPH_A, 127);
    // The local address and the machine's name: enabled for UDP, disabled for TCP.
    auto *localAddr = child<QLineEdit>(form, "Edit_LocalAddr");
    auto *localName = child<QLineEdit>(form, "Edit_LocalName");
    EXPECT_TRUE(localAddr->isEnabled());
    EXPECT_EQ(localName->text(), QHostInfo::localHostName());
    // keyClicks types character by character, and the core must end up with the whole address.
    QTest::keyClicks(localAddr, QStringLiteral("10.0.0.7"));
    EXPECT_EQ(core.view().localAddress, QStringLiteral("10.0.0.7"));
    // Switching to TCP disables both local fields, and switching back to UDP clears the address
    // typed earlier.
    core.SetTypeConnect(int(LinkType::Tcp));
    EXPECT_FALSE(localAddr->isEnabled());
    EXPECT_FALSE(localName->isEnabled());
    core.SetTypeConnect(int(LinkType::Udp));
    EXPECT_TRUE(localAddr->text().isEmpty()) << "selecting UDP empties the local address";

    // The dial number typed goes to the core; a view that did not change rewrites no control.
    core.SetTypeConnect(int(LinkType::LineModem));
    auto *dialBox = child<QComboBox>(form, "ComboBoxCALL");
    // Typing into the editable dial combo updates both the core's selected dial number and the
    // summary line; the summary also names the port.
    QTest::keyClicks(dialBox, QStringLiteral("5551234"));
    EXPECT_EQ(core.dialList().selected, QStringLiteral("5551234"));
    EXPECT_EQ(child<QLineEdit>(form, "TypeConnectEdit")->text(),
              QStringLiteral("Line Modem /Port : COM2/ tel: 5551234"));
    // Three indication ticks with nothing new in the core must emit no change signal from these
    // three controls. This shows the ticks leave unchanged controls alone.
    QSignalSpy dialSpy(dialBox, &QComboBox::currentTextChanged);
    QSignalSpy typeSpy(child<QLineEdit>(form, "TypeConnectEdit"), &QLineEdit::textChanged);
    QSignalSpy memoSpy(child<QPlainTextEdit>(form, "ModemMemo"), &QPlainTextEdit::textChanged);
    for (int i = 0; i < 3; ++i)
        core.tickIndication();
    EXPECT_EQ(dialSpy.count() + typeSpy.count() + memoSpy.count(), 0);

    // The settings dialog is replaced: nothing may block in a test.
    form.setSerialSettingsEditor([](SerialSettings &s) {
        s.port = QStringLiteral("COM5");
        return true;
    });
    // setCurrentIndex does not emit activated, which Qt emits only on a user's choice. The signal
    // is emitted by hand so the form handles entry 0 as if the user had picked it.
    type->setCurrentIndex(0);
    emit type->activated(0);
    child<QPushButton>(form, "Button_Settings")->click();
    EXPECT_EQ(core.serialSettings().port, QStringLiteral("COM5"));
    EXPECT_EQ(child<QLineEdit>(form, "TypeConnectEdit")->text(), QStringLiteral("Local Port : COM5"));
    // Bt_Store writes the settings file, and the dial number typed earlier must be part of it.
    child<QPushButton>(form, "Bt_Store")->click();
    EXPECT_TRUE(scada::test::readFile(dir.filePath(QStringLiteral("ComPort.ini"))).contains("CallNumber=5551234"));

    // The log line must appear in the memo after one indication tick.
    core.addLog(QStringLiteral("строка"));
    core.tickIndication();
    EXPECT_EQ(child<QPlainTextEdit>(form, "ModemMemo")->toPlainText(), QStringLiteral("строка"));
    // SpeedButton1 clears the core's log, not only the memo.
    child<QPushButton>(form, "SpeedButton1")->click();
    EXPECT_TRUE(core.log().isEmpty());

    // One click turns ProtocolCheck on, and the form must also set ModemRXCheck in both the core
    // and the widget.
    child<QCheckBox>(form, "ProtocolCheck")->click();
    EXPECT_TRUE(core.view().ProtocolCheck);
    EXPECT_TRUE(core.view().ModemRXCheck) << "a click on ProtocolCheck carries over to the received-data log";
    EXPECT_TRUE(child<QCheckBox>(form, "ModemRXCheck")->isChecked());

    // For the rectangle at 200,40 of 1200 by 900, the form is placed at left 10 and top 40 with
    // width 1180. The top is taken from the rectangle, and the width is 20 less than the
    // rectangle's.
    form.hide();
    form.toggleTerminal(QRect(200, 40, 1200, 900));
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(core.terminalMode());
    EXPECT_EQ(form.geometry().left(), 10);
    EXPECT_EQ(form.geometry().top(), 40);
    EXPECT_EQ(form.geometry().width(), 1180);
    child<QPushButton>(form, "SpButClose")->click(); // terminal mode: only hidden
    EXPECT_FALSE(form.isVisible());
    // A toggle shows the form again; close() then hides it.
    form.toggleTerminal(QRect(200, 40, 1200, 900));
    form.close();
    EXPECT_FALSE(form.isVisible());
    // After the close, a pair of toggles leaves the form hidden.
    form.toggleTerminal(QRect(200, 40, 1200, 900));
    form.toggleTerminal(QRect(200, 40, 1200, 900));
    EXPECT_FALSE(form.isVisible());
}

// The modem's keys reach the channel's modem over a serial line, and the window shows at once what they started.
TEST_F(LinkWindow, ModemKeysDriveTheChannelsModem)
{
    // A pseudo-terminal stands in for the serial line. UsePort points the core at the slave side,
    // so the bytes the form sends can be read back through pty.readUntil.
    test::Pty pty;
    ASSERT_TRUE(pty.ok());
    ConnectCore core;
    test::UsePort(core, pty.slavePath());
    core.SetTypeConnect(int(LinkType::LineModem));
    TConnectForm form(core);
    form.show();

    // With no dial number set, the call click only logs a refusal.
    child<QPushButton>(form, "ButtonCOLL")->click();
    EXPECT_EQ(core.log().last(), QStringLiteral("Набор отменен: номер не задан"));
    // The core's whole log is printed if the port fails to open, to show why.
    child<QPushButton>(form, "Bt_Inicial")->click();
    ASSERT_TRUE(core.portOpen()) << core.log().join('\n').toStdString();
    EXPECT_TRUE(child<LedRound>(form, "iLedRoundControl")->active());

    // The text in Edit_Data is sent by Button_Send and must arrive at the line terminated by CR
    // LF.
    child<QComboBox>(form, "Edit_Data")->setEditText(QStringLiteral("ATI1"));
    child<QPushButton>(form, "Button_Send")->click();
    EXPECT_EQ(pty.readUntil([](const QByteArray &b) { return b.endsWith("\r\n"); }), "ATI1\r\n");

    // The CALL LED must light at once, even though nothing ever answers on the pseudo-terminal.
    QTest::keyClicks(child<QComboBox>(form, "ComboBoxCALL"), QStringLiteral("123"));
    child<QPushButton>(form, "ButtonCOLL")->click();
    EXPECT_TRUE(child<LedRound>(form, "iLedRoundCALL")->active()) << core.log().join('\n').toStdString();
    // The abort click turns the CALL LED off and puts the channel's modem into hang-up, as
    // reported by the probe.
    child<QPushButton>(form, "ButtonAbort")->click();
    EXPECT_FALSE(child<LedRound>(form, "iLedRoundCALL")->active());
    EXPECT_TRUE(ConnectCoreProbe::modem(core).hangingUp());
}

// The inner block makes the window's destructor run before the last check, which expects the
// global trace pointer to be cleared again.
TEST_F(LinkWindow, TraceWindowRecordsOnlyWhileShown)
{
    ExchangeTrace trace;
    {
        TFormList w;
        EXPECT_EQ(CurrentTrace(), nullptr) << "no trace until one is attached";
        w.attachTrace(&trace);
        EXPECT_EQ(CurrentTrace(), &trace);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Listing"));
        auto *rec = child<QCheckBox>(w, "CheckRec");
        EXPECT_FALSE(rec->isChecked());
        // Recording is switched on while the window is hidden, so the line added next must not be
        // kept.
        rec->setChecked(true);
        AddListRep("Com", "hidden");
        w.show();
        // With CheckOperand unchecked, the line from "StX" is absent from the pane below, while
        // the other two lines are shown.
        child<QCheckBox>(w, "CheckOperand")->setChecked(false);
        AddListRep("StX", "  H->");
        AddListRep("Com", "TX");
        AddListRep("TX", "  Out:01");
        w.refresh();
        auto *memo = child<QPlainTextEdit>(w, "MemoList");
        EXPECT_EQ(memo->toPlainText(), QStringLiteral("TX\n  Out:01"));
        // The clear button empties the pane. The empty trace.lines() checked after hiding shows
        // that it emptied the trace as well, and that a line added while hidden is not recorded.
        child<QPushButton>(w, "KeyMemoErrClear")->click();
        EXPECT_TRUE(memo->toPlainText().isEmpty());
        w.hide();
        AddListRep("Com", "after hide");
        EXPECT_TRUE(trace.lines().isEmpty());
    }
    EXPECT_EQ(CurrentTrace(), nullptr);
}

// The pane holds what the trace holds while the trace drops its oldest lines at the cap, refresh after refresh, and
// however many lines came between two refreshes.
TEST_F(LinkWindow, TraceWindowFollowsTheTraceAtItsCap)
{
    // The batch sizes bring the trace just under its cap, then across it by one or two lines, then
    // by jumps that include one larger than the cap plus a trim. The pane must therefore cope both
    // with a few dropped lines and with every shown line being replaced between two refreshes.
    ExchangeTrace trace;
    TFormList w;
    w.attachTrace(&trace);
    child<QCheckBox>(w, "CheckRec")->setChecked(true);
    w.show();
    auto *memo = child<QPlainTextEdit>(w, "MemoList");
    int n = 0;
    // Lines are numbered by the running counter n, so after each batch the newest line must read n
    // - 1.
    auto add = [&](int lines) {
        for (int i = 0; i < lines; ++i)
            AddListRep("Com", QByteArray::number(n++));
    };
    for (int lines : {ExchangeTrace::kMaxLines - 3, 2, 1, 1, 500, ExchangeTrace::kTrimLines, 7,
                      ExchangeTrace::kTrimLines + ExchangeTrace::kMaxLines}) {
        add(lines);
        w.refresh();
        QTextDocument *doc = memo->document();
        // ASSERT stops at the first count mismatch. After it, the first block must equal the
        // oldest line the trace still keeps.
        ASSERT_EQ(doc->blockCount(), trace.lines().size()) << n;
        EXPECT_EQ(doc->firstBlock().text(), trace.lines().first()) << n;
        EXPECT_EQ(doc->lastBlock().text(), QString::number(n - 1)) << n;
    }
    // A non-zero dropped total shows the cap was really reached.
    EXPECT_GT(trace.droppedTotal(), 0u);
    EXPECT_FALSE(memo->document()->isUndoRedoEnabled()) << "a read-only pane keeps no undo history";
}

TEST_F(LinkWindow, ImageGridShowsTheChosenFormat)
{
    // The image is 20 words loaded in one call; only the first two words are non-zero.
    ImageGrid g;
    uint16_t image[20] = {};
    image[0] = 0x4142;
    image[1] = 0xFFFF;
    g.StringGridLoad(image, 20, 0, 0, 19);
    EXPECT_EQ(g.grid()->rowCount(), 3);
    // By default the word 0x4142 is shown as the unsigned decimal 16706.
    EXPECT_EQ(g.grid()->item(1, 1)->text(), QStringLiteral("16706"));
    EXPECT_EQ(g.grid()->item(2, 0)->text(), QStringLiteral(" 10"));
    child<QRadioButton>(g, "RadButChar")->setChecked(true);
    g.StringGridLoad(image, 20, 0, 0, 19);
    // In character mode the same word shows its high byte 0x41 and then its low byte 0x42, which
    // gives "AB".
    EXPECT_EQ(g.grid()->item(1, 1)->text(), QStringLiteral("AB"));
    child<QRadioButton>(g, "RadButInt")->setChecked(true);
    g.StringGridLoad(image, 20, 0, 0, 19);
    // In integer mode the second word, 0xFFFF, shows as the signed 16-bit value -1 in column 2.
    EXPECT_EQ(g.grid()->item(1, 2)->text(), QStringLiteral("-1"));
    child<QRadioButton>(g, "RadButBin")->setChecked(true); // selects no format: Int stays
    EXPECT_EQ(g.format(), GridFormat::Int);
}
