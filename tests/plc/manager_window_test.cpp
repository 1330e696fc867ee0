// The PLC manager window bound to its cores, offscreen.
#include "plc/engine_probe.h"
#include "platform/Clock.h"
#include "platform/Codec1251.h"
#include "platform/Diagnostics.h"
#include "platform/Errors.h"
#include "platform/ExceptionLine.h"
#include "platform/IniFile.h"
#include "platform/Prompts.h"
#include "platform/OleDate.h"
#include "platform/Printing.h"
#include "platform/plot/PlotPrint.h"
#include "platform/plot/PlotWidget.h"
#include "platform/widgets/Leds.h"
#include "platform/widgets/NumberDisplays.h"
#include "platform/widgets/SevenSegmentClock.h"
#include "plc/link/ConnectCore.h"
#include "plc/link/TConnectForm.h"
#include "plc/manager/PLC_Form.h"
#include "plc/manager/ValueDump.h"
#include "plc/modbus/MdbForm.h"
#include "support/InstalledSite.h"
#include "support/TestSupport.h"
#include "support/PlcManagerParts.h"
#include "support/PrintedPlot.h"
#include "tools/plcsim_process.h"
#include "tags/Address_Unit.h"
#include "tags/ListComand.h"
#include "tags/ListEvents.h"
#include "tags/My_SCADA_ToolsUnit.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace scada;
using scada::test::writeFile;
using scada::test::kHangMs;

namespace {

// A copy of the default site in a temporary folder.
bool copySite(const QString &to)
{
    // The source site lives in the test tree; everything under it is copied so the form can write
    // its INI files without touching the original.
    const QString from = scada::test::sourcePath(QStringLiteral("site"));
    // Files, folders and hidden entries are walked through every subfolder, so the copy is
    // complete. NoDotAndDotDot keeps "." and ".." out, which would otherwise map back onto the
    // destination root or its parent.
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        // The source prefix is swapped for the destination root. For example, from ".../site" and
        // src ".../site/System/INI/PLCM.ini" give to + "/System/INI/PLCM.ini".
        const QString dst = to + src.mid(from.size());
        if (it.fileInfo().isDir()) {
            // mkpath also creates any missing parents, so a folder entry reached in any order
            // still gets its whole chain.
            if (!QDir().mkpath(dst))
                return false;
        } else if (!QFile::copy(src, dst)) {
            // QFile::copy returns false when the destination already exists or cannot be written.
            // The first failure stops the walk and leaves a partial copy, which SetUp rejects.
            return false;
        }
    }
    // Only reached when every entry was created or copied.
    return true;
}

// Each test gets a fresh temporary site, scripted prompts and a fixed fake clock. The TPLC_Form is
// built only when a test calls create(), so tests can edit the site's INI files first.
class WindowTest : public scada::test::GlobalsFixture {
protected:
    // The temporary folder and its site copy are removed when the fixture is destroyed, after
    // TearDown.
    QTemporaryDir dir;
    // Holds the scripted answers for message and file dialogs; tests queue answers through it
    // before a key asks.
    ScriptedPromptsScope prompts;
    // The fixed time is visible in the results: the PC clock display reads 14:07:39, and the PLC
    // sync command carries 0739 from its minutes and seconds.
    FakeClock clock{QDateTime(QDate(2024, 3, 5), QTime(14, 7, 39))};
    // Kept in a pointer so the live test can drop it and let the engine run on real time.
    std::unique_ptr<ClockScope> clockScope;
    std::unique_ptr<TPLC_Form> form;

    void SetUp() override
    {
        // Globals are prepared before the tag tables load into them.
        GlobalsFixture::SetUp();
        // The tag tables must load before any form is built; a failure aborts the test before the
        // clock is installed.
        ASSERT_TRUE(LoadTagTables(nullptr));
        // Installed before create(), so every time the form reads comes from the fake clock from
        // the start.
        clockScope = std::make_unique<ClockScope>(clock);
        // The site is copied last, into the folder the form is later created on.
        ASSERT_TRUE(copySite(dir.path()));
    }
    void TearDown() override
    {
        // The form is destroyed first, while the fake clock and the globals it uses are still in
        // place.
        form.reset();
        // The clock scope is removed before the globals are torn down, the reverse of the order
        // SetUp used.
        clockScope.reset();
        GlobalsFixture::TearDown();
    }
    // Rewrites one key of one INI file under the site copy; it must be called before create() for
    // the form to read the value.
    void setIni(const QString &rel, const QString &section, const QString &key, const QString &value)
    {
        // rel is relative to the temporary site, for example "System/INI/PLCM.ini".
        IniFile ini(dir.filePath(rel));
        ini.writeString(section, key, value);
        ASSERT_TRUE(ini.save());
    }
    // Builds the window on the site copy with false as the second argument; the live test builds
    // it with true itself. The form must report ready, or the test stops.
    void create()
    {
        form = std::make_unique<TPLC_Form>();
        form->create(dir.path(), false);
        ASSERT_TRUE(form->FormReady());
    }
    // Looks up a descendant of the form by object name and type. A missing widget is recorded as a
    // non-fatal failure naming it, and null is returned.
    template <typename T>
    T *child(const char *name) const
    {
        T *w = form->findChild<T *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Snapshots the global command queue as strings in queue order; an empty queue gives an empty
    // list.
    static QStringList queued()
    {
        QStringList out;
        for (int i = 0; i < ListComand.Count; ++i)
            out << QString::fromLatin1(ListComand.Items[static_cast<size_t>(i)]);
        return out;
    }
};

// Checks the tab titles in order, the window title and minimum size, and that every named control
// exists somewhere under the form.
TEST_F(WindowTest, PagesInTabOrderWithTheirNamedControls)
{
    create();
    // Tabs are looked up by title, not by index, in the other tests, so this list is the reference
    // for their order.
    QTabWidget *tabs = child<QTabWidget>("PageControl");
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Настройки"), QStringLiteral("PLC Syn"), QStringLiteral("PLC Net"),
                                   QStringLiteral("Протокол"), QStringLiteral(" Dump"), QStringLiteral("TCP сервер"),
                                   QStringLiteral("ARC"), QStringLiteral("Log")}));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("PLC Manager"));
    EXPECT_EQ(form->minimumSize(), QSize(540, 790));
    const char *names[] = {
        "ComboBoxPLCSyn", "Displ_ClockPC", "CalendarPC", "Displ_ClockPLC", "CalendarPLC", "Displ_PLC_Time",
        "Displ_PLC_Date", "Displ_PLC_Month", "Displ_PLC_Year", "Displ_PoverPLC", "Displ_PoverPLC_Date",
        "Displ_PoverPLC_Month", "Displ_BreakPLC", "Displ_RessursPLC", "BitBtnSynxroPLC", "SpButtonDBreak",
        "SpButClearTimerRes", "OutDump", "TreeViewNet", "ValueListNet", "EditPLC_N", "List_Protocol", "MemoErr",
        "KeyMemoErrClear", "Plot", "IndTimeStep", "ComboBoxGrid", "StringGrid_Dump", "RadButHex", "RadButDec",
        "RadButInt", "RadButChar", "iIntOutPLC", "iIntOutDump", "iIntOutAdr", "EditVal", "iIntegerRec", "StDec",
        "StInt", "StHex", "StBin", "EditRdDumpMacros", "EditWrDumpMacros", "SpButRec", "SpBut_SaveDump",
        "SpBut_LoadDump", "ImageLoadDumps", "ProgressBarDump", "IP_Server", "ServerPort", "ConnectCheck",
        "CheckListClients", "btnStartServer", "btnStopServer", "btnStartMdbServer", "btnStopMdbServer",
        "SpBut_Modbus", "Led_Mdb", "TabSheet_ARC", "MemoMessage", "SpButtClear", "SpButtSave", "SpeedButton1",
        "SpBut_MaxClear", "Fr_CPU", "Max_Syn", "Int_Syn", "Min_Syn", "SpButtonMan", "ButtonManOFF",
        "ProgressManual", "Manual_Time", "Edit_Oper", "Edit_Clrns", "SpinEditInterval", "Switch_Plot",
        "Sp_PlotTime", "LedConnect", "LedErrConnect", "Led_TCP", "Led_Tm_OnConn", "Led_Dat_ARC", "Led_Ev_ARC",
        "Button_Connect", "BitBtnTerminal", "EditTypeConnect", "EditTypeConnectMess", "BitBtnClose", "Parol_Text"};
    // Only existence is checked, as a QWidget of any subclass, so each name can fail separately
    // and the message names it.
    for (const char *n : names)
        EXPECT_NE(form->findChild<QWidget *>(QLatin1String(n)), nullptr) << n;
}

// The dump page shows image 0 as a grid of ten words per row; a tick refreshes it only while the
// page is visible, and the radio buttons change the number format at once.
TEST_F(WindowTest, WordChangedInTheImageAppearsInTheGridWithinOneStatusTick)
{
    create();
    form->show();
    // The page must be current and the form shown, or the status tick skips the grid.
    form->showPage(TPLC_Form::PageDump);
    auto *grid = child<QTableWidget>("StringGrid_Dump");
    // 2000 words at ten per row fill 200 rows, and the heading row makes 201.
    EXPECT_EQ(grid->rowCount(), 201) << "2000 words, ten to a row, and the heading row";
    // Column headings are offsets, so column 4 is offset +3 and column 1 is offset +0.
    EXPECT_EQ(grid->item(0, 4)->text(), QStringLiteral("+ 3"));
    // Row headings are base addresses: row 1 starts at 0, row 2 at 10 and row 3 at 20, so word 23
    // sits at row 3, column 4.
    EXPECT_EQ(grid->item(3, 0)->text(), QStringLiteral(" 20"));
    SetImageWord(0, 23, 0x1234);
    form->core().tickStatus();
    // Decimal is the starting format, and 0x1234 is 4660.
    EXPECT_EQ(grid->item(3, 4)->text(), QStringLiteral("4660"));
    child<QRadioButton>("RadButHex")->setChecked(true);
    // No tick is needed: the radio change alone redraws the cell, here as four hex digits.
    EXPECT_EQ(grid->item(3, 4)->text(), QStringLiteral("1234"));
    SetImageWord(0, 23, 0xFFFF);
    child<QRadioButton>("RadButInt")->setChecked(true);
    // As a signed integer, 0xFFFF reads as -1.
    EXPECT_EQ(grid->item(3, 4)->text(), QStringLiteral("-1"));
    SetImageWord(0, 23, 0x4142);
    child<QRadioButton>("RadButChar")->setChecked(true);
    // As characters, the high byte 0x41 comes first, then the low byte 0x42, giving "AB".
    EXPECT_EQ(grid->item(3, 4)->text(), QStringLiteral("AB"));

    // Hidden, the page is not refreshed.
    form->hide();
    SetImageWord(0, 23, 0x4344);
    form->core().tickStatus();
    // The word now holds 0x4344, but the hidden page keeps showing the old "AB".
    EXPECT_EQ(grid->item(3, 4)->text(), QStringLiteral("AB"));
}

// Clicking a cell shows the word's address, its value in every base and the read and write macro
// lines. The write key stays off until the value is edited, and writes only with operator access.
TEST_F(WindowTest, GridClickShowsTheWordAndWriteQueuesTheShownLineWithAccessOnly)
{
    create();
    form->show();
    form->showPage(TPLC_Form::PageDump);
    SetImageWord(0, 23, 0x00FF);
    form->core().tickStatus();
    form->StringGrid_DumpClick(3, 4); // the cell headed " 20" and "+ 3"
    // Cell (3, 4) is word 20 + 3 = 23.
    EXPECT_EQ(child<IntegerOutput>("iIntOutAdr")->value(), 23);
    EXPECT_EQ(child<QLineEdit>("StDec")->text(), QStringLiteral("255"));
    EXPECT_EQ(child<QLineEdit>("StHex")->text(), QStringLiteral("00FF"));
    // All sixteen bits are shown, high bit first, each followed by a space.
    EXPECT_EQ(child<QLineEdit>("StBin")->text(), QStringLiteral("0 0 0 0 0 0 0 0 1 1 1 1 1 1 1 1 "));
    EXPECT_EQ(child<QLineEdit>("EditRdDumpMacros")->text(), QStringLiteral("ReadDump 0101"));
    // The address is shown in hex, 0x17 = 23, followed by the current value.
    EXPECT_EQ(child<QLineEdit>("EditWrDumpMacros")->text(), QStringLiteral("SetWordDump 0101 0017 00FF ;"));
    auto *rec = child<QPushButton>("SpButRec");
    // Nothing to write until the value to write is edited.
    EXPECT_FALSE(rec->isEnabled());
    child<QSpinBox>("iIntegerRec")->setValue(0x1A2B);
    EXPECT_TRUE(rec->isEnabled()) << "an edit arms the write";

    // Without access the click neither queues a command nor logs an event.
    OperatorAccess = false;
    form->SpButRecClick();
    EXPECT_EQ(ListComand.Count, 0) << "no write without access";
    EXPECT_EQ(ListEvents.Count, 0);

    OperatorAccess = true;
    form->SpButRecClick();
    const QString shownLine = child<QLineEdit>("EditWrDumpMacros")->text();
    // The queued command is the shown macro line prefixed with "Call ", so the edit field and the
    // queue agree.
    EXPECT_EQ(queued(), QStringList{QStringLiteral("Call ") + shownLine});
    // The new value 0x1A2B replaced 00FF in the line.
    EXPECT_EQ(shownLine, QStringLiteral("SetWordDump 0101 0017 1A2B ;"));
    ASSERT_EQ(ListEvents.Count, 1);
    EXPECT_EQ(ListEvents.Items[0].Code, 33);
    EXPECT_EQ(ListEvents.Items[0].Category, QStringLiteral("PLC"));
    // The event gives the written value in decimal, 0x1A2B = 6699, and the previous value, 255, in
    // brackets.
    EXPECT_EQ(ListEvents.Items[0].Message.toStdString(),
              QStringLiteral(" Запись в дамп : PLC_1 по адресу:23 значение: 6699 ( 255 )").toStdString());
    // Besides the event, the log memo gets a line naming the station and the macro.
    EXPECT_TRUE(form->core().MemoMessage().lines().last().startsWith(QStringLiteral(" Запись в дамп PLC_1 : SetWordDump")));
}

// PLC clock words are shown as time and date, with each byte's hex digits read as decimal. The PC
// clock shows the fake time, and the sync key queues commands only with access.
TEST_F(WindowTest, ServicePageShowsThePlcClockAndItsButtonsNeedAccess)
{
    create();
    // 0x5930: minutes 59 in the high byte, seconds 30 in the low byte.
    SetImageWord(0, CJ[TCJ::ClockPLC_SecMin].Word, 0x5930);
    // 0x3114: day 31 in the high byte, hour 14 in the low byte.
    SetImageWord(0, CJ[TCJ::ClockPLC_HorDate].Word, 0x3114);
    // 0x2412: year 24 in the high byte, month 12 in the low byte, which makes 2024-12-31 with the
    // two words above.
    SetImageWord(0, CJ[TCJ::ClockPLC_MonYear].Word, 0x2412);
    form->core().tickStatus();
    EXPECT_EQ(child<SevenSegmentClock>("Displ_ClockPLC")->time(), QTime(14, 59, 30));
    EXPECT_EQ(child<QCalendarWidget>("CalendarPLC")->selectedDate(), QDate(2024, 12, 31));
    // The PC clock display follows the installed fake clock, not real time.
    EXPECT_EQ(child<SevenSegmentClock>("Displ_ClockPC")->time(), QTime(14, 7, 39));
    SetImageWord(0, CJ[TCJ::ClockPLC_HorDate].Word, 0x3114);
    SetImageWord(0, CJ[TCJ::ClockPLC_MonYear].Word, 0x2402); // 31 February: the calendar stays
    form->core().tickStatus();
    // The invalid date, day 31 of month 2, is rejected, and the calendar keeps the last valid
    // date.
    EXPECT_EQ(child<QCalendarWidget>("CalendarPLC")->selectedDate(), QDate(2024, 12, 31));

    OperatorAccess = false;
    child<QPushButton>("BitBtnSynxroPLC")->click();
    EXPECT_EQ(ListComand.Count, 0);
    OperatorAccess = true;
    child<QPushButton>("BitBtnSynxroPLC")->click();
    // The first command writes 0739, the fake clock's minutes 07 and seconds 39 in the same byte
    // layout as the SecMin word above.
    EXPECT_EQ(queued().first(), QStringLiteral("Call SetWordDump 0101 0008 0739 ;"));
    // The sync key queues four commands in all.
    EXPECT_EQ(queued().size(), 4);
}

// Each plot tick records the change in the good and failed read counters since the last tick. When
// the counters drop after a reset, the point is 0 rather than negative.
TEST_F(WindowTest, ExchangePlotCountsPerMinuteNeverNegative)
{
    create();
    PlcManager &m = form->core();
    ProtocolEngine &engine = test::PlcManagerParts(m).engine();
    // The probe sets the engine's counters directly, with no link running.
    ProtocolEngineProbe::controls(engine).IntOutNormRead = 120;
    ProtocolEngineProbe::controls(engine).IntOutErrRead = 3;
    ExchangePlotPoint p = m.tickPlot();
    EXPECT_EQ(p.good, 120) << "the first point counts everything since the counters were reset";
    EXPECT_EQ(p.failed, 3);
    ProtocolEngineProbe::controls(engine).IntOutNormRead = 0; // statistics reset
    ProtocolEngineProbe::controls(engine).IntOutErrRead = 0;
    p = m.tickPlot();
    // Without the floor at zero, 0 - 120 would give -120.
    EXPECT_EQ(p.good, 0);
    EXPECT_EQ(p.failed, 0);
    ProtocolEngineProbe::controls(engine).IntOutNormRead = 50;
    // Third point: 50 - 0 = 50 good reads.
    m.tickPlot();
    const PlotModel &plot = child<PlotWidget>("Plot")->model();
    // Channel 0 holds good reads and channel 1 failed reads, one point per tick.
    ASSERT_EQ(plot.channel(0).count(), 3);
    EXPECT_EQ(plot.channel(0).y(2), 50);
    EXPECT_EQ(plot.channel(1).y(1), 0);
}

// The print keys of the exchange plot and of the archive's extent, on the pages they stand on, at the window's
// opening size and wide, without a printer: the PDF offered reads at 7-12 pt within the margins, titled with the
// plot's name, its stations and period, with its channels' names and the newest time label the window shows.
TEST_F(WindowTest, PlotsPrintReadableAndWhole)
{
    // The Russian locale decides the date text in the printed labels, and the empty printer list
    // makes printing fall back to the PDF offer.
    test::RussianLocale ru;
    PrinterListScope none({});
    create();
    // The protocol page is disabled without access, and the exchange plot sits on it.
    OperatorAccess = true; // the protocol page is enabled only with access
    form->core().tickStatus();
    PlcManager &m = form->core();
    ProtocolEngine &engine = test::PlcManagerParts(m).engine();
    // Four hours of minute ticks: 600 to 612 good reads a minute, and one failed read in every
    // fifth minute, because the bool sum adds 1 when minute % 5 == 0.
    for (int minute = 0; minute < 240; ++minute) {
        ProtocolEngineProbe::controls(engine).IntOutNormRead += 600 + minute % 13;
        ProtocolEngineProbe::controls(engine).IntOutErrRead += minute % 5 == 0;
        m.tickPlot();
        // The clock moves one minute after each point, so the points are a minute apart.
        clock.advanceMs(60000);
    }
    PlotWidget *extent = child<PlotWidget>("Plot_Time");
    // The archive extent gets two points, from 1 February to now, so its x range spans more than a
    // month.
    extent->model().channel(0).addXY(toOleDate(QDateTime(QDate(2024, 2, 1), QTime(0, 0, 10))), 0);
    extent->model().channel(0).addXY(toOleDate(clock.now()), 0);
    auto *pages = child<QTabWidget>("PageControl");
    form->show();
    const struct {
        const char *plot, *page, *name;
    } plots[] = {{"Plot", "Протокол", "Обмен с PLC: циклы чтения за минуту"}, {"Plot_Time", "ARC", "Архив данных"}};
    // Each plot is printed at the window's opening size and again wide, so the PDF must stay
    // readable for both layouts.
    for (const QSize size : {form->size(), QSize(1900, 1000)}) {
        form->resize(size);
        for (const auto &p : plots) {
            // Pages are found by title; the loop picks the last tab with that title.
            for (int i = 0; i < pages->count(); ++i)
                if (pages->tabText(i) == QString::fromUtf8(p.page))
                    pages->setCurrentIndex(i);
            PlotWidget *plot = child<PlotWidget>(p.plot);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
            ASSERT_TRUE(plot->isVisible()) << p.plot;
            // Grabbing paints the plot, which fills lastFrame with the toolbar layout and time
            // labels read below.
            plot->grab();
            QString newest;
            for (const PlotTimeLabel &l : plot->lastFrame().timeLabels)
                newest = l.text.isEmpty() ? newest : l.text;
            const std::string context = std::string(p.plot) + " at " + std::to_string(size.width());
            const QString pdf = dir.filePath(QStringLiteral("%1-%2.pdf").arg(QLatin1String(p.plot)).arg(size.width()));
            // Answers are queued in the order the print key asks: Yes to the no-printer question,
            // then the PDF path to the save dialog.
            prompts->clear();
            prompts->answer(Yes);
            prompts->answerFile(pdf);
            const auto keys = toolbarButtonRects(plot->lastFrame().layout.toolbar);
            // The click lands in the center of the Print key's rectangle in the frame just
            // painted.
            QTest::mouseClick(plot, Qt::LeftButton, {}, keys[int(PlotToolButton::Print)].center().toPoint());
            // The first prompt must be the no-printer message; otherwise the queued answers went
            // to other questions.
            ASSERT_EQ(prompts->texts().value(0), QString::fromUtf16(printing::kNoPrinter)) << context;
            // The expected heading is built from the plot's own heading and x range, the same
            // inputs the print uses.
            const QStringList title = PlotPrintTitle(plot->printHeading(), plotXRange(plot->model()));
            EXPECT_EQ(title.value(0), QString::fromUtf8(p.name)) << context;
            EXPECT_EQ(title.value(1), QStringLiteral("Станция: PLC_1 (Контроллер холодильной станции)")) << context;
            QStringList key;
            for (int c = 0; c < plot->model().channelCount(); ++c)
                key << plot->model().channel(c).title();
            // The PDF text is read back and checked against the heading, the channel names and the
            // newest label.
            test::ExpectReadablePlot(test::ReadPrintedPlot(pdf, plot->font()), title, key, newest, context);
        }
    }
}

// A sync tick turns the engine's step time into the displayed step in milliseconds. The Modbus key
// opens that window beside this one, on whichever side has room, and the Modbus keys follow its
// state.
TEST_F(WindowTest, SynTickSetsTheCounterFrequencyAndModbusFollowsItsWindow)
{
    create();
    EXPECT_EQ(form->core().view().PerfFrequency, 0) << "0 until the first tick";
    // 1,500,000 ns is 1.5 ms, which IndTimeStep must show.
    ProtocolEngineProbe::state(test::PlcManagerParts(form->core()).engine()).StepElapsedNs = 1'500'000;
    form->core().tickSyn();
    EXPECT_GT(form->core().view().PerfFrequency, 0);
    EXPECT_DOUBLE_EQ(form->core().view().IndTimeStep, 1.5);
    EXPECT_EQ(child<QLabel>("Fr_CPU")->text(), QStringLiteral("1000"));

    // Until a Modbus window is attached, its key has nothing to open.
    EXPECT_FALSE(child<QPushButton>("SpBut_Modbus")->isEnabled()) << "no Modbus window yet";
    TMdbForm mdb;
    form->attachModbus(&mdb);
    mdb.resize(400, 300);
    // At x = 300, a 400-wide window plus the gap cannot fit to the left, so it goes right.
    form->move(300, 50);
    form->SpBut_ModbusClick();
    EXPECT_GT(mdb.x(), 300) << "no room on the left: the Modbus window opens to the right";
    // On either side the Modbus window shares the form's top.
    EXPECT_EQ(mdb.y(), form->y());
    form->move(900, 50);
    form->SpBut_ModbusClick();
    // With room on the left, its frame ends 10 pixels before the form's left edge.
    EXPECT_EQ(mdb.x(), 900 - mdb.frameGeometry().width() - 10);
    form->core().tickSyn();
    EXPECT_FALSE(child<Led>("Led_Mdb")->active());
    // The keys follow the Modbus window's own: start only while connections are allowed, stop only while it runs.
    EXPECT_FALSE(child<QPushButton>("btnStartMdbServer")->isEnabled());
    MdbSettings allowed;
    allowed.ConnectEnable = true;
    // Allowing connections enables start at the next sync tick; stop stays off because nothing
    // runs yet.
    mdb.applySettings(allowed);
    form->core().tickSyn();
    EXPECT_TRUE(child<QPushButton>("btnStartMdbServer")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("btnStopMdbServer")->isEnabled());
    mdb.close();
}

// The PLC manager's log says, once each, that a server's port is held, and says when the server listens once it
// frees; the Modbus server's words of before its window was attached come with it.
TEST_F(WindowTest, TheLogSaysWhatTheServersCouldNotListenOnAndWhenTheyListen)
{
    // Each server's port is taken by a local listener. Port 0 lets the system choose a free port,
    // which is then read back.
    QTcpServer holdCommand, holdModbus;
    ASSERT_TRUE(holdCommand.listen(QHostAddress::LocalHost, 0));
    ASSERT_TRUE(holdModbus.listen(QHostAddress::LocalHost, 0));
    const QString commandPort = QString::number(holdCommand.serverPort());
    const QString modbusPort = QString::number(holdModbus.serverPort());
    // The command server reads its port from PLCM.ini, so the key is set before create().
    setIni(QStringLiteral("System/INI/PLCM.ini"), QStringLiteral("TCP_SERVER"), QStringLiteral("PORT"), commandPort);
    create();
    TMdbForm mdb;
    mdb.service().setListenAddress(QStringLiteral("127.0.0.1"));
    mdb.service().setPort(modbusPort);
    // The Modbus server fails before its window is attached; its message must still reach the
    // manager's log once attached.
    EXPECT_FALSE(mdb.service().startServer());
    form->attachModbus(&mdb);
    EXPECT_FALSE(form->ServerStart());
    // Counts log lines holding both the text and the port; the port tells the two servers apart,
    // since "Modbus TCP сервер: порт" also contains "TCP сервер: порт".
    const auto said = [&](const QString &what, const QString &port) {
        return form->core().MemoMessage().lines().filter(what).filter(port).size();
    };
    EXPECT_EQ(said(QStringLiteral("Modbus TCP сервер: порт"), modbusPort), 1) << form->core().MemoMessage().text().toStdString();
    EXPECT_EQ(said(QStringLiteral("TCP сервер: порт"), commandPort), 1);
    // One retry interval later both servers try again on ports still held.
    clock.advanceMs(kListenRetryMs);
    form->core().tickStatus();
    mdb.service().tickPending();
    // The repeated failure adds no line, so the count stays at one.
    EXPECT_EQ(said(QStringLiteral("не открыт"), commandPort), 1) << "a try that fails alike says nothing";
    holdCommand.close();
    holdModbus.close();
    // With the ports free, the next retry succeeds and each server logs once that it listens.
    clock.advanceMs(kListenRetryMs);
    form->core().tickStatus();
    mdb.service().tickPending();
    EXPECT_EQ(said(QStringLiteral("TCP сервер слушает"), commandPort), 1) << form->core().MemoMessage().text().toStdString();
    EXPECT_EQ(said(QStringLiteral("Modbus TCP сервер слушает"), modbusPort), 1);
    EXPECT_TRUE(mdb.service().isActive());
    // Both servers are stopped so their ports are released before the fixture ends.
    mdb.service().stopServer();
    form->core().stopServer();
}

TEST_F(WindowTest, DemonstrationModeFillsTheImagesFromTheSiteDumps)
{
    // DEMO=1 in Options.ini switches the form into demonstration mode at create().
    setIni(QStringLiteral("System/INI/Options.ini"), QStringLiteral("SYSTEM"), QStringLiteral("DEMO"), QStringLiteral("1"));
    create();
    EXPECT_TRUE(DemoMode);
    EXPECT_FALSE(child<QPushButton>("ImageLoadDumps")->isHidden());
    const DumpFile shipped = ReadDumpFile(dir.filePath(QStringLiteral("System/Save/PLC_1_0.dmp")));
    ASSERT_EQ(shipped.words.size(), 2000u);
    // Before the load the image's clock word differs from the file, so matching later shows the
    // load wrote the image.
    EXPECT_NE(ImageWord(0, CJ[TCJ::ClockPLC_SecMin].Word), shipped.words[static_cast<size_t>(CJ[TCJ::ClockPLC_SecMin].Word)]);
    form->ImageLoadDumpsClick(); // the start-up sequencer's call
    std::vector<uint16_t> image(2000);
    // All 2000 words of image 0 are read back and compared with the file's words.
    ReadImageWords(0, 0, 2000, image.data());
    EXPECT_EQ(image, shipped.words);
    // The log names the file, the station, the dump number and the loaded range 0..1999.
    EXPECT_TRUE(form->core().MemoMessage().text().contains(QStringLiteral("PLC_1_0.dmp  PLC_1 Dump:0 [0..1999] : загружен")));
}

TEST_F(WindowTest, SequencerCallsAndStatusLamps)
{
    setIni(QStringLiteral("System/INI/PLCM.ini"), QStringLiteral("TCP_SERVER"), QStringLiteral("PORT"), QStringLiteral("0"));
    create();
    // The server switch reads as on even though the port cannot be used.
    EXPECT_TRUE(form->ServerSwitchOn());
    // Port 0 in PLCM.ini makes the start fail and leaves an error text.
    EXPECT_FALSE(form->ServerStart()) << "a port of 0 refuses to start";
    EXPECT_FALSE(form->ServerErrorsText().isEmpty());
    form->core().tickStatus();
    // Neither the TCP lamp nor the connect lamp lights after the failed start.
    EXPECT_FALSE(child<Led>("Led_TCP")->active());
    EXPECT_FALSE(form->LedConnectOn());

    // Access follows the operator globals at each tick.
    OperatorAccess = false;
    // Access is read again at each status tick and enables or disables the journal save key.
    form->core().tickStatus();
    EXPECT_FALSE(child<QPushButton>("SpButtSave")->isEnabled());
    OperatorAccess = true;
    form->core().tickStatus();
    EXPECT_TRUE(child<QPushButton>("SpButtSave")->isEnabled());
}

// The page "TCP сервер" is built before "PLCM.ini" is read; after start-up it shows what the server runs with:
// the file's address, port, switch and client list, and the server's state once started.
TEST_F(WindowTest, ServerPageShowsTheSettingsReadAtStartUp)
{
    // The reserved port is held away from other sockets while the server itself can still bind it.
    const test::ReservedPort reserved; // kept from every other socket; the server reuses it
    ASSERT_NE(reserved.port(), 0);
    const QString port = QString::number(reserved.port());
    setIni(QStringLiteral("System/INI/PLCM.ini"), QStringLiteral("TCP_SERVER"), QStringLiteral("PORT"), port);
    create();
    QWidget *page = form->findChild<QWidget *>(QStringLiteral("TabServer"));
    ASSERT_NE(page, nullptr);
    // The address, switch and client list come from the copied site's PLCM.ini; only the port was
    // rewritten.
    EXPECT_EQ(page->findChild<QLineEdit *>(QStringLiteral("IP_Server"))->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(page->findChild<QLineEdit *>(QStringLiteral("ServerPort"))->text(), port);
    EXPECT_TRUE(page->findChild<QCheckBox *>(QStringLiteral("ConnectCheck"))->isChecked());
    const auto *clients = page->findChild<QListWidget *>(QStringLiteral("CheckListClients"));
    ASSERT_NE(clients, nullptr);
    // Two clients, the first checked and the second unchecked, as the site lists them.
    ASSERT_EQ(clients->count(), 2);
    EXPECT_EQ(clients->item(0)->text(), QStringLiteral("MONITOR1"));
    EXPECT_EQ(clients->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(clients->item(1)->text(), QStringLiteral("MONITOR2"));
    EXPECT_EQ(clients->item(1)->checkState(), Qt::Unchecked);

    // Started as the start-up sequencer starts it: on the port the page shows.
    ASSERT_TRUE(form->ServerStart()) << form->ServerErrorsText().toStdString();
    // The server listens on the very port the page shows.
    EXPECT_EQ(QString::number(form->core().server().listeningPort()), port);
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("StatusBarTCP"))->text(), QStringLiteral("Сервер запущен"));
}

// The manager's stored position ("PLCM.ini" [MAIN] LEFT, TOP) lands the window on the screen, and the link window
// that opens beside it follows it there.
TEST_F(WindowTest, StoredPositionLandsOnTheScreenAndTheLinkWindowFollows)
{
    // The screen is taken as 1920x1080 at the origin for the expected positions.
    const QRect screen(0, 0, 1920, 1080);
    // A sentinel, not a coordinate: the window's right or bottom edge lands on the screen's edge.
    constexpr int kFar = -1; // as far as the window fits on the screen
    struct Case {
        const char *left, *top;
        int x, y;
    } cases[] = {{"-50000", "90", 0, 90},
                 {"720", "40000", 720, kFar},
                 {"2147483647", "-2147483648", kFar, 0},
                 {"720", "90", 720, 90}};
    for (const auto &[left, top, x, y] : cases) {
        SCOPED_TRACE(std::string(left) + "," + top);
        setIni(QStringLiteral("System/INI/PLCM.ini"), QStringLiteral("MAIN"), QStringLiteral("LEFT"),
               QString::fromLatin1(left));
        setIni(QStringLiteral("System/INI/PLCM.ini"), QStringLiteral("MAIN"), QStringLiteral("TOP"),
               QString::fromLatin1(top));
        create();
        const QSize size = form->size();
        // For example, with a window 540 wide the far x is 1920 - 540 = 1380.
        const QPoint expected(x == kFar ? screen.width() - size.width() : x,
                              y == kFar ? screen.height() - size.height() : y);
        EXPECT_EQ(form->pos(), expected) << form->x() << "," << form->y();
        // A link core reads the site's ComPort.ini so the link window can be built beside the
        // form.
        ConnectCore core;
        core.setSettingsFile(dir.filePath(QStringLiteral("System/INI/ComPort.ini")), QString());
        TConnectForm link(core);
        // The terminal opens next to the form's geometry and must fit wholly on the screen,
        // whatever side it takes.
        link.toggleTerminal(form->geometry());
        EXPECT_TRUE(screen.contains(link.geometry())) << link.x() << "," << link.y();
        // The form is destroyed before the next case rewrites the INI and creates a new one.
        form.reset();
    }
}

TEST_F(WindowTest, ArchiveExtentDisplayAsksTheInterpreterAndFinishes)
{
    create();
    // The key asks the interpreter for the archive extent and is disabled until the answer
    // finishes.
    child<QPushButton>("But_Info_ARC")->click();
    EXPECT_FALSE(child<QPushButton>("But_Info_ARC")->isEnabled()) << "one question at a time";
    EXPECT_EQ(child<QLabel>("Label_Info_ARC")->text(), QStringLiteral("Состояние архива данных для PLC_1"));
    // Ticks are bounded at 40 so a request that never ends fails the test instead of hanging.
    for (int i = 0; i < 40 && form->core().arcExtent().timerOn(); ++i)
        form->core().tickInfoArc();
    EXPECT_FALSE(form->core().arcExtent().timerOn());
    // Once the timer stops, the key is enabled for the next question.
    EXPECT_TRUE(child<QPushButton>("But_Info_ARC")->isEnabled());
}

TEST_F(WindowTest, ProtocolPageShowsPhaseTimesAndTheModemButtonFollowsTheLinkType)
{
    create();
    OperatorAccess = true; // the protocol page is enabled only with access
    // The probe gives the engine phase times before the first tick shows them.
    ProtocolEngineProbe::controls(test::PlcManagerParts(form->core()).engine()).PhaseTime = {1, 2, 3, 4};
    // With the site's UDP link the modem call key is disabled.
    form->core().tickStatus(); // the first tick applies the site's link: UDP
    EXPECT_EQ(child<QLabel>("IntrOut_T3")->text(), QStringLiteral("30"));
    EXPECT_FALSE(child<QPushButton>("BitBtnCALL_1")->isEnabled());
    // Another link type enables the call key on the next tick.
    form->core().link()->setTypeConnect(1);
    form->core().tickStatus();
    EXPECT_TRUE(child<QPushButton>("BitBtnCALL_1")->isEnabled());
    // The site's restart setting keeps reconnection on; the connect key leaves it on.
    EXPECT_TRUE(form->core().reconnectOn()) << "CONNECTRESTART=1";
    child<QPushButton>("Button_Connect")->click(); // link down: connects
    EXPECT_TRUE(form->core().reconnectOn());
}

TEST_F(WindowTest, StationNodesShowTheLinkState)
{
    create();
    form->show();
    // The net page must be current and shown for ticks to refresh the tree.
    form->showPage(TPLC_Form::PageNet);
    auto *tree = child<QTreeWidget>("TreeViewNet");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    // The station node is the first child of the single top item.
    QTreeWidgetItem *node = tree->topLevelItem(0)->child(0);
    ASSERT_NE(node, nullptr);
    PLCNet[0].Enabled = true;
    PLCNet[0].LinkOK = 1;
    form->core().tickStatus();
    // The state is stored in role UserRole + 1: 2 for an enabled station with its link OK, 3 once
    // disabled.
    EXPECT_EQ(node->data(0, Qt::UserRole + 1).toInt(), 2);
    // The node also gets an icon for its state.
    EXPECT_FALSE(node->icon(0).isNull());
    PLCNet[0].Enabled = false;
    form->core().tickStatus();
    EXPECT_EQ(node->data(0, Qt::UserRole + 1).toInt(), 3);
}

TEST_F(WindowTest, StationPropertiesShowEveryKeyWholeAndEveryRow)
{
    create();
    // Measured at the window's minimum size, where space is tightest.
    form->resize(form->minimumSize());
    form->show();
    form->showPage(TPLC_Form::PageNet);
    // Events are processed so the layout settles before any size is read.
    QApplication::processEvents();
    auto *tree = child<QTreeWidget>("TreeViewNet");
    // Selecting the station node fills the property table.
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    auto *table = child<QTableWidget>("ValueListNet");
    const QFontMetrics fm(table->font());
    int lastBottom = 0;
    for (int r = 0; r < table->rowCount(); ++r) {
        if (table->isRowHidden(r))
            continue;
        const QString key = table->item(r, 0)->text();
        // Each visible key must fit its column, and each row must be at least one text line high.
        EXPECT_LT(fm.horizontalAdvance(key), table->columnWidth(0)) << key.toStdString();
        EXPECT_GE(table->rowHeight(r), fm.height()) << key.toStdString();
        lastBottom = table->rowViewportPosition(r) + table->rowHeight(r);
    }
    // The bottom of the last visible row must lie within the viewport, so no row needs scrolling.
    EXPECT_LE(lastBottom, table->viewport()->height()) << "the last rows fall off";
    EXPECT_FALSE(table->item(3, 1)->text().isEmpty());
    EXPECT_GT(tree->height(), 0);

    // The status lamps carry their captions beside them.
    QStringList captions;
    // Lamp captions are the visible labels above the page control.
    for (const QLabel *l : form->findChildren<QLabel *>())
        if (l->isVisible() && l->y() < child<QTabWidget>("PageControl")->y())
            captions << l->text();
    for (const char *c : {"Связь", "Ошибки", "TCP", "Возобн.", "Архив", "События"})
        EXPECT_TRUE(captions.contains(QString::fromUtf8(c))) << c;
}

TEST_F(WindowTest, DiagnosticsLineAndLogSave)
{
    create();
    // The current form and event, the argument and the last procedure make up the diagnostics
    // line.
    SetCurrent("ViewTeg", "Click");
    DiagArg = QStringLiteral("x");
    SetLastProc("Probe");
    form->core().addDiagnosticsLine();
    const QString l = form->core().MemoMessage().lines().last();
    EXPECT_TRUE(l.endsWith(QStringLiteral(": ViewTeg.Click.Fun: Probe.Arg: x."))) << l.toStdString();
    // The argument is cleared once used, so the next line does not repeat it.
    EXPECT_TRUE(DiagArg.isEmpty());

    const QString file = dir.filePath(QStringLiteral("log.rtf"));
    // The scripted save dialog answers with the log file path.
    prompts->answerFile(file);
    form->SpButtSaveClick();
    const QByteArray saved = scada::test::readFile(file);
    // One line per memo entry, each ending with a newline.
    EXPECT_EQ(saved.count('\n'), form->core().MemoMessage().count());
    // The file is written in code page 1251, so it is decoded before the Russian text is searched.
    EXPECT_TRUE(fromCp1251(saved).contains(QStringLiteral("Запуск программы: ")));
}

// A save dialog that fails once, as a broken dialog or a full disk would, then proposes `file`.
class FailingSaveDialog final : public Prompts {
public:
    // The file is proposed on every save call after the first.
    explicit FailingSaveDialog(QString file) : file_(std::move(file)) {}
    // Every message box is answered Ok.
    int message(PromptKind, const QString &, const QString &, int, int) override { return Ok; }
    // Input, open and folder dialogs answer empty, as if cancelled.
    std::optional<QString> input(const QString &, const QString &, const QString &) override { return {}; }
    QString openFileName(const QString &, const QString &, const QString &) override { return {}; }
    QString folderName(const QString &, const QString &) override { return {}; }
    QString saveFileName(const QString &, const QString &, const QString &) override
    {
        // Only the first save call throws; later calls return the file.
        if (!failed_) {
            failed_ = true;
            throw RangeError();
        }
        return file_;
    }

private:
    QString file_;
    // Set on the first call, so the throw happens once per instance.
    bool failed_ = false;
};

// An exception in a key's handler becomes one exception line naming the key's class, where it is thrown; the
// window goes on: the same key works on the next click, and so do the others.
// The protocol page's switches and keys give the engine its commands, and the page shows the outcome at once,
// writing only what changed.
TEST_F(WindowTest, ProtocolPageKeysDriveTheEngineAndShowItsView)
{
    create();
    OperatorAccess = true; // the protocol page is enabled only with access
    ProtocolEngine &engine = test::PlcManagerParts(form->core()).engine();
    // The first tick with access shows the engine's current view on the page.
    form->core().tickStatus();
    auto *turbo = child<QCheckBox>("CheckBoxTurbo");
    auto *cycle = child<QCheckBox>("CheckBoxCikle");
    ASSERT_TRUE(turbo->isChecked()) << "the site's [PROTOCOL] TURBO=1";
    // In turbo mode the step box is disabled, the speed panel is shown and the protocol list is
    // hidden.
    EXPECT_FALSE(child<QCheckBox>("CheckBoxStep")->isEnabled());
    EXPECT_FALSE(child<QWidget>("PanelSpeed")->isHidden());
    EXPECT_TRUE(child<QWidget>("List_Protocol")->isHidden());

    // Unchecking turbo reaches the engine and redraws the page at once, without a tick.
    turbo->click();
    EXPECT_FALSE(engine.view().CheckBoxTurbo);
    EXPECT_TRUE(child<QCheckBox>("CheckBoxStep")->isEnabled()) << "shown without waiting for a status tick";
    EXPECT_TRUE(child<QWidget>("PanelSpeed")->isHidden());
    EXPECT_FALSE(child<QWidget>("List_Protocol")->isHidden());
    cycle->click();
    EXPECT_FALSE(engine.view().CheckBoxCikle);
    child<QCheckBox>("CheckBoxStep")->click();
    EXPECT_TRUE(engine.view().CheckBoxStep);
    child<QCheckBox>("CheckBoxASCII")->click();
    EXPECT_TRUE(engine.asciiMode());
    // The delay spin box writes straight into the engine's view.
    child<QSpinBox>("IntDelay")->setValue(7);
    EXPECT_EQ(engine.view().IntDelay, 7);

    // Outside turbo and cycle mode a double click shows the row's label and line.
    const ProtocolScript &script = form->core().engine().script();
    ASSERT_GE(script.RowCount(), 3);
    // Table row 1 corresponds to script row 2.
    emit child<QTableWidget>("List_Protocol")->cellDoubleClicked(1, 0);
    EXPECT_EQ(child<QLineEdit>("EditLabel")->text(), fromCp1251(script.row(2).Label));
    EXPECT_EQ(child<QLineEdit>("EditStLine")->text(), fromCp1251(script.row(2).Operand.trimmed()));

    // The engine is stopped before Reset, which leaves ">" in the sent and test lines.
    engine.stop();
    child<QPushButton>("BitBtnReset")->click();
    EXPECT_EQ(child<QLineEdit>("EditTX")->text(), QStringLiteral(">"));
    EXPECT_EQ(child<QLineEdit>("EditTest_")->text(), QStringLiteral(">")) << "the frame being built";
    // Step starts the engine again.
    child<QPushButton>("BitBtnStep")->click();
    EXPECT_TRUE(engine.running());

    // An error line set through the probe reaches the memo on the next tick.
    ProtocolEngineProbe::controls(engine).MemoErr = QStringList{QStringLiteral("Err: one")};
    form->core().tickStatus();
    auto *memo = child<QPlainTextEdit>("MemoErr");
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("Err: one"));
    // Spies start after the first write, so they count only later rewrites.
    QSignalSpy memoWrites(memo, &QPlainTextEdit::textChanged);
    QSignalSpy labelWrites(child<QLineEdit>("EditLabel"), &QLineEdit::textChanged);
    engine.stop();
    form->core().tickStatus();
    form->core().tickStatus();
    // Two ticks with an unchanged view rewrite neither field.
    EXPECT_EQ(memoWrites.count(), 0) << "an unchanged view writes nothing";
    EXPECT_EQ(labelWrites.count(), 0);
    // The clear key empties both the engine's list and the memo.
    child<QPushButton>("KeyMemoErrClear")->click();
    EXPECT_TRUE(engine.view().MemoErr.isEmpty());
    EXPECT_TRUE(memo->toPlainText().isEmpty());
}

TEST_F(WindowTest, AnExceptionInAKeyBecomesOneLineAndTheWindowGoesOn)
{
    create();
    QStringList lines;
    // Exception lines are collected here instead of reaching the program's usual output.
    ScadaApplication::setExceptionSink([&](const QString &l) { lines << l; });
    const QString file = dir.filePath(QStringLiteral("log.rtf"));
    // The save dialog throws on its first call and then offers the file.
    Prompts::install(std::make_unique<FailingSaveDialog>(file));
    OperatorAccess = true; // the journal's keys need it
    form->core().tickStatus();
    auto *save = child<QPushButton>("SpButtSave");
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(save->isEnabled());

    // The first click throws inside the handler: one line is reported and no file is written.
    save->click();
    const QStringList afterFault = lines;
    EXPECT_FALSE(QFile::exists(file));
    // The same key now saves, since the dialog throws only once.
    save->click();
    const int before = form->core().MemoMessage().count();
    // A different key adds exactly one log line, showing the window still handles clicks.
    child<QPushButton>("SpeedButton1")->click();
    const int after = form->core().MemoMessage().count();
    // The sink is removed before the checks so later failures do not reach the lambda.
    ScadaApplication::setExceptionSink({});

    ASSERT_EQ(afterFault.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    // The line names the sender's class, the form handler and the error class with its message.
    EXPECT_TRUE(afterFault[0].contains(QStringLiteral("> QPushButton> "))) << afterFault[0].toStdString();
    EXPECT_TRUE(afterFault[0].contains(QStringLiteral("PLC_Form.SpButtSaveClick."))) << afterFault[0].toStdString();
    EXPECT_TRUE(afterFault[0].endsWith(QStringLiteral("> ERangeError : \"Range check error\" ")))
        << afterFault[0].toStdString();
    // Only the fault produced a line; the two later clicks reported nothing.
    EXPECT_EQ(lines.size(), 1) << "the keys after the fault ran clean";
    EXPECT_EQ(scada::test::readFile(file).count('\n'), before) << "the key saved the journal on its next click";
    EXPECT_EQ(after, before + 1) << "another key still works";
}

} // namespace

namespace {

// The whole window on a copy of the default site, polling plcsim over UDP with the program's own timers.
TEST_F(WindowTest, ShowsTheExchangeWithPlcSimLive)
{
    // plcsim runs as a separate process on UDP with one slave; port 0 lets it pick a free port.
    scada::test::PlcSimProcess sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--udp"), QStringLiteral("0"), QStringLiteral("--slaves"), QStringLiteral("1")}))
        << sim.error().toStdString();
    // Slave 1's word 23 is set to 4321, the value the dump grid must show at row 3, column 4.
    ASSERT_EQ(sim.command(QStringLiteral("set 1 23 4321")), QStringLiteral("ok"));
    // The manager polls the simulator's chosen UDP port through PLCM.ini.
    setIni(QStringLiteral("System/INI/PLCM.ini"), QStringLiteral("PLC_NET"), QStringLiteral("Port"), QString::number(sim.udp));
    // Real time: the engine's time-outs need the event loop and the real clock.
    clockScope.reset(); // real time: the engine's time-outs run on the event loop
    form = std::make_unique<TPLC_Form>();
    // Built with true, unlike create(), so the program's own timers drive the exchange.
    form->create(dir.path(), true);
    ASSERT_TRUE(form->FormReady());
    form->show();
    form->showPage(TPLC_Form::PageDump);
    // The first status tick applies the link settings; the start-up sequencer then connects.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->core().view().LinkStarted; }, kHangMs));
    EXPECT_EQ(form->core().link()->typeText(), QStringLiteral("UDP / IP"));
    form->core().link()->connectChannel();
    auto *grid = child<QTableWidget>("StringGrid_Dump");
    // Waits, up to the hang limit, for the polled word to reach the grid in decimal.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return grid->item(3, 4) && grid->item(3, 4)->text() == QStringLiteral("4321"); }, kHangMs))
        << form->core().MemoMessage().text().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->LedConnectOn(); }, kHangMs));
    // The station's link flag is set once the exchange succeeds.
    EXPECT_EQ(PLCNet[0].LinkOK, 1);
    // Timers are stopped before closing so no tick runs during teardown.
    form->core().stopTimers();
    form->close();
}

} // namespace
