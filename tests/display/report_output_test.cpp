// The message report leaving the program: saved as RTF and read back by an independent reader (Debian unrtf),
// printed to PDF and read back with Debian poppler-utils, and shown in the print preview.
#include "display/refresh/RefreshCycle.h"
#include "display/report/AlarmList.h"
#include "display/report/ReportPrint.h"
#include "display/report/RtfWriter.h"
#include "display/report/TFormReport.h"
#include "platform/ModalRunner.h"
#include "report_support.h"
#include "support/TestSupport.h"
#include "tags/Address_Unit.h"
#include "tags/StationTable.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>

using namespace scada;
using namespace scada::test;

namespace {

// unrtf's text output, with its configuration told to print characters beyond ASCII as "&#N;" (the packaged one
// prints "?" for them), decoded. The header lines it adds are dropped.
QString unrtfText(const QString &rtf, const QString &configDir)
{
    QDir().mkpath(configDir);
    for (const QFileInfo &f : QDir(QStringLiteral("/usr/share/unrtf")).entryInfoList(QDir::Files))
        QFile::copy(f.filePath(), configDir + QLatin1Char('/') + f.fileName());
    QFile conf(configDir + QStringLiteral("/text.conf"));
    EXPECT_TRUE(conf.open(QIODevice::Append));
    conf.write("unisymbol_print\n\t&#%;\n");
    conf.close();
    QString text = runTool(QStringLiteral("unrtf"), {QStringLiteral("-P"), configDir, QStringLiteral("--text"), rtf});
    text = text.section(QStringLiteral("-----------------\n"), 1);
    static const QRegularExpression entity(QStringLiteral("&#(\\d+);"));
    QString out;
    qsizetype last = 0;
    for (const QRegularExpressionMatch &m : entity.globalMatch(text)) {
        out += text.mid(last, m.capturedStart() - last) + QChar(m.captured(1).toInt());
        last = m.capturedEnd();
    }
    return out + text.mid(last);
}

// unrtf's text keeps the words of each line but not its blanks: it collapses runs of blanks and ends the line at
// every TAB. Both sides are compared as their pieces between TABs and line ends, blanks simplified, empty ones
// dropped.
QStringList pieces(const QStringList &lines)
{
    QStringList out;
    for (const QString &l : lines)
        for (const QString &part : l.split(QRegularExpression(QStringLiteral("[\t\n]"))))
            if (const QString s = part.simplified(); !s.isEmpty())
                out << s;
    return out;
}

// A whole-plant report: header, alarm rows, journal and every item section, as the cycle writes them.
class ReportOutputTest : public GlobalsFixture {
protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        ASSERT_TRUE(LoadTagTables(nullptr));
        ASSERT_TRUE(dir.isValid());
        for (int w = 0; w < MaxDumpWord; ++w)
            SetImageWord(0, w, uint16_t(w * 7));
        report.ReportListSelectSelect(ReportCore::PresetFull);
        alarms.SynListErrors({QStringLiteral("Контур №1: Авария {насоса} \\ 1")}, kReportTime);
        report.ReportOut(kReportTime, QStringLiteral("Иванов"), {&alarms, nullptr});
        cycle.requestReportSections();
        cycle.tick();
    }
    RussianLocale ru;
    QTemporaryDir dir;
    RefreshCycle cycle;
    ReportCore report;
    CoreReport part{report, cycle};
    AlarmListCore alarms;
};

TEST_F(ReportOutputTest, RtfReadsBackAsTheReportsText)
{
    const QString path = dir.filePath(QStringLiteral("Отчет.rtf"));
    QString error;
    ASSERT_TRUE(SaveReportRtf(path, report.Mess(), &error)) << error.toStdString();
    QStringList lines;
    for (const ReportLine &l : report.Mess())
        lines << l.Text;
    ASSERT_GT(lines.size(), 200);
    const QStringList back = pieces(unrtfText(path, dir.filePath(QStringLiteral("unrtf"))).split(QLatin1Char('\n')));
    EXPECT_EQ(back, pieces(lines));
    EXPECT_TRUE(back.contains(QStringLiteral("Контур №1: Авария {насоса} \\ 1"))) << "braces and backslash escaped";
}

TEST(ReportRtf, StylesAndCharacters)
{
    // The blanks that unrtf does not keep are written as they stand: a leader row keeps its columns.
    const QString row = ReportCore::LeaderRow(QStringLiteral(" Setpoint \t: 1"));
    const ReportDocument doc{{QStringLiteral("Ёж\tx"), {16, true, ReportColor::Navy}},
                             {QStringLiteral("€ ✓"), {14, false, ReportColor::Black}},
                             {row, {16, true, ReportColor::Black}}};
    const QByteArray rtf = ReportToRtf(doc);
    EXPECT_TRUE(rtf.contains("{\\colortbl;\\red0\\green0\\blue128;\\red0\\green0\\blue0;}"));
    EXPECT_TRUE(rtf.contains("\\fs32\\b\\cf1 \\u1025\\'a8\\u1078\\'e6\\tab x\\par"));
    // The euro sign has a Windows-1251 byte; the check mark has none and falls back to '?'.
    EXPECT_TRUE(rtf.contains("\\fs28\\cf2 \\u8364\\'88 \\u10003?\\par"));
    EXPECT_TRUE(rtf.contains("\\fs32\\b\\cf2 " + row.toLatin1() + "\\par")) << row.toStdString();
}

TEST_F(ReportOutputTest, SeveralPagesPrintedToPdfWithTheContinuationHeader)
{
    TFormReport form;
    form.QRRichTextMess = report.Mess();
    form.QRLabelSystemName->setText(QStringLiteral("Холодильное оборудование"));
    form.QRLabelOperator->setText(QStringLiteral("Иванов"));
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    TFormReport::SetupPrinter(printer);
    const int pages = form.Print(printer);
    ASSERT_GE(pages, 3);

    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages)))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:.* pts \\(A4\\)"))))
        << info.toStdString();
    // One page's text; page 0 is the whole document.
    auto page = [&](int n) {
        const QStringList range = n > 0 ? QStringList{QStringLiteral("-f"), QString::number(n), QStringLiteral("-l"),
                                                      QString::number(n)}
                                        : QStringList{};
        return runTool(QStringLiteral("pdftotext"), range + QStringList{pdf, QStringLiteral("-")}).simplified();
    };
    const QString first = page(1), second = page(2);
    for (const char *text : {"Отчет:", "Холодильное оборудование", "Оператор:", "Иванов", "дата : 15.01.2024",
                             "Аварии:", "Насосная станция"})
        EXPECT_TRUE(first.contains(QString::fromUtf8(text))) << text;
    EXPECT_FALSE(first.contains(QStringLiteral("продолжение отчета:")));
    EXPECT_TRUE(second.contains(QStringLiteral("продолжение отчета:"))) << second.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("Холодильное оборудование")));
    EXPECT_FALSE(second.contains(QStringLiteral("Оператор:")));
    EXPECT_FALSE(page(pages).isEmpty());
    EXPECT_TRUE(page(0).contains(QStringLiteral("Теплообменник №2"))) << "the last section is printed";
}

// The report on paper narrower than its lines: each case a few lines of the report and what a page of `columns`
// characters shows of them.
TEST(ReportLayout, LongLinesWrapAndTablesStayInLine)
{
    const ReportStyle maroon{14, true, ReportColor::Maroon}, black{16, true, ReportColor::Black};
    const std::vector<int> alarmStops{36, 46};
    const ReportDocument alarms{{QStringLiteral("Channel\tOn\tOff"), maroon, alarmStops},
                                {QStringLiteral("Pump 1 failure of the feed circuit\t12:00:01\t12:05:00"), maroon, alarmStops},
                                {QStringLiteral("Pump 2\t12:10:00\t"), maroon, alarmStops}};
    ReportDocument journal{{QStringLiteral("10:00\tON\t\tSwitched the pump on by hand\t"), maroon, {10, 16, 18}}};
    journal[0].WrapCell = 3;
    const QString leader = ReportCore::LeaderRow(QStringLiteral(" Setpoint one \t: 12.5 C"));
    ReportDocument leaders{{leader, black}, {ReportCore::LeaderRow(QStringLiteral(" Set\t: ВКЛ.")), black}};
    leaders[0].LeaderFrom = 18;
    leaders[1].LeaderFrom = 8;
    leaders[0].LeaderTo = leaders[1].LeaderTo = ReportCore::kLeaderColumns;
    const struct {
        const char *what;
        ReportDocument doc;
        int columns;
        std::vector<QStringList> printed;
    } cases[] = {
        {"a line that fits", {{QStringLiteral("ab\tc  "), maroon}}, 20, {{QStringLiteral("ab      c")}}},
        {"a long line, indented",
         {{QStringLiteral("    one two three four"), maroon}},
         12,
         {{QStringLiteral("    one two"), QStringLiteral("    three"), QStringLiteral("    four")}}},
        {"a word longer than the page", {{QStringLiteral("abcdefghij"), maroon}}, 4,
         {{QStringLiteral("abcd"), QStringLiteral("efgh"), QStringLiteral("ij")}}},
        {"a table that fits", alarms, 60,
         {{QStringLiteral("Channel                             On        Off")},
          {QStringLiteral("Pump 1 failure of the feed circuit  12:00:01  12:05:00")},
          {QStringLiteral("Pump 2                              12:10:00")}}},
        {"the channel narrowed beside the whole times", alarms, 40,
         {{QStringLiteral("Channel               On        Off")},
          {QStringLiteral("Pump 1 failure of     12:00:01  12:05:00"), QStringLiteral("the feed circuit")},
          {QStringLiteral("Pump 2                12:10:00")}}},
        {"the times below the channel", alarms, 30,
         {{QStringLiteral("Channel"), QStringLiteral("    On        Off")},
          {QStringLiteral("Pump 1 failure of the feed"), QStringLiteral("circuit"), QStringLiteral("    12:00:01  12:05:00")},
          {QStringLiteral("Pump 2"), QStringLiteral("    12:10:00")}}},
        {"each time on a line of its own", alarms, 12,
         {{QStringLiteral("Channel"), QStringLiteral("    On"), QStringLiteral("    Off")},
          {QStringLiteral("Pump 1"), QStringLiteral("failure of"), QStringLiteral("the feed"), QStringLiteral("circuit"),
           QStringLiteral("    12:00:01"), QStringLiteral("    12:05:00")},
          {QStringLiteral("Pump 2"), QStringLiteral("    12:10:00")}}},
        {"the journal's action wraps in its column", journal, 40,
         {{QStringLiteral("10:00     ON      Switched the pump on"), QStringLiteral("                  by hand")}}},
        {"the journal's action below the row", journal, 24,
         {{QStringLiteral("10:00     ON"), QStringLiteral("    Switched the pump on"), QStringLiteral("    by hand")}}},
        {"leader rows fit", leaders, 80, {{leader}, {ReportCore::LeaderRow(QStringLiteral(" Set\t: ВКЛ."))}}},
        {"leaders shortened, the values in one column", leaders, 50,
         {{QStringLiteral("     Setpoint one ") + LeaderDots(18, 42) + QStringLiteral(": 12.5 C")},
          {QStringLiteral("     Set") + LeaderDots(8, 42) + QStringLiteral(": ВКЛ.")}}},
        {"a name longer than its room", leaders, 20,
         {{QStringLiteral("     Setpoint one"), QStringLiteral("    ") + LeaderDots(4, 12) + QStringLiteral(": 12.5 C")},
          {QStringLiteral("     Set") + LeaderDots(8, 12) + QStringLiteral(": ВКЛ.")}}},
    };
    for (const auto &c : cases) {
        const std::vector<PrintedRow> rows = LayoutReport(c.doc, [&](const ReportStyle &) { return c.columns; });
        ASSERT_EQ(rows.size(), c.printed.size()) << c.what;
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].Lines, c.printed[i]) << c.what << ", line " << i;
            EXPECT_EQ(rows[i].Style, c.doc[i].Style) << c.what << ": every line keeps its font size";
        }
    }
}

// A whole-plant report with an alarm whose text is three times as wide as the page, printed to PDF and read back
// word by word: the body keeps its font size (a line's words as tall as the font's size makes them), no word passes
// the page's right margin, the alarm's words are all there and its times stand whole on their lines.
TEST_F(ReportOutputTest, ALongAlarmWrapsAndTheBodyKeepsItsSize)
{
    QString longAlarm = QStringLiteral("Контур №2:");
    for (int i = 0; i < 12; ++i)
        longAlarm += QStringLiteral(" авария датчика давления %1").arg(i);
    alarms.SynListErrors({QStringLiteral("Контур №1: Авария {насоса} \\ 1"), longAlarm}, kReportTime.addSecs(61));
    report.ReportOut(kReportTime, QStringLiteral("Иванов"), {&alarms, nullptr});
    cycle.requestReportSections();
    cycle.tick();

    // Laid out for pages of several widths: every line within the page at its own size, and nothing lost.
    for (int columns : {30, 60, 90}) {
        const std::vector<PrintedRow> rows = LayoutReport(report.Mess(), [&](const ReportStyle &) { return columns; });
        ASSERT_EQ(rows.size(), report.Mess().size());
        for (size_t i = 0; i < rows.size(); ++i) {
            const ReportLine &source = report.Mess()[i];
            EXPECT_EQ(rows[i].Style, source.Style);
            for (const QString &l : rows[i].Lines)
                EXPECT_LE(l.size(), columns) << l.toStdString();
            // A leader row's dots are shortened on paper: the words are what counts, without dots that end them.
            static const QRegularExpression dots(QStringLiteral("\\.(?=[ .:]|$)"));
            auto words = [](QString text) {
                return text.replace(dots, QStringLiteral(" ")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            };
            QStringList printed = words(rows[i].Lines.join(QLatin1Char(' ')));
            QStringList written = words(ExpandTabs(source.Text, source.Tabs));
            printed.sort();
            written.sort();
            EXPECT_EQ(printed, written) << columns << ": " << source.Text.toStdString();
        }
    }

    TFormReport form;
    form.QRRichTextMess = report.Mess();
    form.QRLabelSystemName->setText(QStringLiteral("Холодильное оборудование"));
    const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    TFormReport::SetupPrinter(printer);
    ASSERT_GE(form.Print(printer), 3);

    const std::vector<PdfWord> words = pdfWords(pdf);
    ASSERT_GT(words.size(), 500u);
    const double pageWidth = 595.28, margin = 15 / 25.4 * 72;
    for (const PdfWord &w : words)
        EXPECT_LE(w.box.right(), pageWidth - margin + 1) << w.text.toStdString();

    // The alarm rows are 14-point text of the report's fixed-pitch font, as tall as that font makes a word.
    QFont body(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    body.setPointSizeF(14);
    body.setBold(true);
    const QFontMetricsF fm(body);
    const double expected = (fm.ascent() + fm.descent()) * 72.0 / fm.fontDpi();
    int alarmWords = 0;
    for (const PdfWord &w : words)
        if (w.text == QStringLiteral("датчика")) {
            ++alarmWords;
            EXPECT_NEAR(w.box.height(), expected, expected * 0.2) << "a word of the long alarm";
        }
    EXPECT_EQ(alarmWords, 12) << "every word of the long alarm is printed";
    const QString text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    const QString activated = alarms.row(0).Activated;
    ASSERT_FALSE(activated.isEmpty());
    EXPECT_TRUE(text.contains(activated)) << "the activation time whole on one line: " << activated.toStdString();
}

TEST(ReportPagination, PagesTakeWhatFits)
{
    const std::vector<std::tuple<std::vector<double>, double, double, std::vector<int>>> cases = {
        {{}, 100, 100, {0}},
        {{10, 10, 10}, 30, 30, {0}},
        {{10, 10, 10, 10}, 30, 30, {0, 3}},
        {{10, 10, 10, 10, 10}, 20, 30, {0, 2}},
        {{50, 10}, 30, 30, {0, 1}}, // a line taller than the page still gets one
    };
    for (const auto &[heights, first, next, starts] : cases)
        EXPECT_EQ(PaginateReport(heights, first, next), starts) << heights.size() << " lines";
    EXPECT_EQ(ExpandTabs(QStringLiteral("ab\tc\t\td")), QStringLiteral("ab      c               d"));
}

TEST_F(ReportOutputTest, PreviewShowsEveryPageZoomedToFit)
{
    TFormReport form;
    form.QRRichTextMess = report.Mess();
    int shownPages = 0;
    QString title;
    ModalRunnerScope runner([&](QDialog &d) {
        title = d.windowTitle();
        auto *view = d.findChild<QPrintPreviewWidget *>();
        EXPECT_TRUE(view);
        if (view) {
            view->updatePreview();
            shownPages = view->pageCount();
            EXPECT_EQ(view->zoomMode(), QPrintPreviewWidget::FitInView);
        }
        return int(QDialog::Rejected);
    });
    form.Preview();
    EXPECT_EQ(title, QStringLiteral("Предварительный просмотр отчета"));
    EXPECT_GE(shownPages, 3);
}

} // namespace
