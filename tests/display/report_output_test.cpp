// The message report leaving the program: saved as RTF and read back by an independent reader (Debian unrtf),
// printed to PDF and read back with Debian poppler-utils, and shown in the print preview.
#include "display/refresh/RefreshCycle.h"
#include "display/report/AlarmList.h"
#include "display/report/ReportPrint.h"
#include "display/report/RtfWriter.h"
#include "display/report/TFormReport.h"
#include "platform/ModalRunner.h"
#include "report_support.h"
#include "support/OwnedProcess.h"
#include "support/TestSupport.h"
#include "tags/Address_Unit.h"
#include "tags/StationTable.h"

#include <QDir>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>

using namespace scada;
using namespace scada::test;

namespace {

// Runs a tool and returns its standard output (UTF-8); empty with a test failure when it does not run.
QString run(const QString &program, const QStringList &args)
{
    test::OwnedProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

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
    QString text = run(QStringLiteral("unrtf"), {QStringLiteral("-P"), configDir, QStringLiteral("--text"), rtf});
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
        cycle.ReportRefresh = true;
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

    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages)))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:.* pts \\(A4\\)"))))
        << info.toStdString();
    // One page's text; page 0 is the whole document.
    auto page = [&](int n) {
        const QStringList range = n > 0 ? QStringList{QStringLiteral("-f"), QString::number(n), QStringLiteral("-l"),
                                                      QString::number(n)}
                                        : QStringList{};
        return run(QStringLiteral("pdftotext"), range + QStringList{pdf, QStringLiteral("-")}).simplified();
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
