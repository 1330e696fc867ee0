// Printing without a dialog: on the printer as set up, into the PDF file it was set up for, and, without any
// printer, the operator told so and offered a PDF file; every failure said.
#include "platform/Printing.h"
#include "platform/Prompts.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

using namespace scada;

namespace {

// Paints one word onto the printer; false when the printer does not start.
bool paintWord(QPrinter &printer)
{
    QPainter p;
    if (!p.begin(&printer))
        return false;
    p.drawText(100, 100, QStringLiteral("График"));
    return p.end();
}

QString text(const char16_t *t) { return QString::fromUtf16(t); }

// The messages shown, without the file dialogs.
QStringList messagesOf(const ScriptedPrompts &prompts)
{
    QStringList out;
    for (const ScriptedPrompts::Shown &s : prompts.shown())
        if (s.buttons != NoButton)
            out << s.text;
    return out;
}

} // namespace

TEST(Printing, WithoutAPrinterItSaysSoAndOffersAPdfFile)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("plot.pdf"));
    enum Paint { Real, Failing };
    struct Case {
        const char *what;
        QStringList printers;
        QString setUpFile;         // the printer set up to print into this file
        std::vector<int> answers;  // to the question
        std::vector<QString> files; // to the file dialog
        Paint paint;
        PrintResult result;
        QStringList said; // what the operator is told, in order
        QString written;  // the PDF file made
    } cases[] = {
        {"no printer: the question, No", {}, {}, {No}, {}, Real, PrintResult::Cancelled, {text(printing::kNoPrinter)}, {}},
        {"no printer: Yes and a file", {}, {}, {Yes}, {dir.filePath(QStringLiteral("a.pdf"))}, Real,
         PrintResult::SavedToPdf, {text(printing::kNoPrinter)}, dir.filePath(QStringLiteral("a.pdf"))},
        {"no printer: a name without its extension gets it", {}, {}, {Yes}, {dir.filePath(QStringLiteral("b"))}, Real,
         PrintResult::SavedToPdf, {text(printing::kNoPrinter)}, dir.filePath(QStringLiteral("b.pdf"))},
        {"no printer: Yes, the file dialog cancelled", {}, {}, {Yes}, {QString()}, Real, PrintResult::Cancelled,
         {text(printing::kNoPrinter)}, {}},
        {"no printer: a file that cannot be written", {}, {}, {Yes}, {dir.filePath(QStringLiteral("none/c.pdf"))},
         Real, PrintResult::Failed,
         {text(printing::kNoPrinter), text(printing::kPdfFailed) + dir.filePath(QStringLiteral("none/c.pdf"))}, {}},
        {"set up to print into a file: no question", {}, pdf, {}, {}, Real, PrintResult::Printed, {}, pdf},
        {"a printer: printed, nothing said", {QStringLiteral("Office")}, {}, {}, {}, Real, PrintResult::Printed, {}, {}},
        {"a printer that does not start: said", {QStringLiteral("Office")}, {}, {}, {}, Failing, PrintResult::Failed,
         {text(printing::kPrintFailed)}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPromptsScope prompts;
        PrinterListScope printers(c.printers);
        for (int a : c.answers)
            prompts->answer(a);
        for (const QString &f : c.files)
            prompts->answerFile(f);
        QPrinter printer(QPrinter::HighResolution);
        if (!c.setUpFile.isEmpty()) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(c.setUpFile);
        }
        int painted = 0;
        const PrintResult r = PrintOrOfferPdf(printer, dir.filePath(QStringLiteral("proposed.pdf")), [&](QPrinter &p) {
            ++painted;
            // A real printer is not touched: the case only needs to know the print was made.
            if (c.paint == Failing)
                return false;
            return c.printers.isEmpty() ? paintWord(p) : true;
        });
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(messagesOf(*prompts), c.said);
        if (!c.answers.empty()) {
            ASSERT_EQ(prompts->shown().front().kind, PromptKind::Warning);
            if (c.answers.front() == Yes) {
                EXPECT_EQ(prompts->fileDialogs().at(0).dir, dir.filePath(QStringLiteral("proposed.pdf")));
            }
        }
        if (!c.written.isEmpty()) {
            EXPECT_TRUE(test::readFile(c.written).startsWith("%PDF")) << c.written.toStdString();
        }
        EXPECT_EQ(painted > 0, r != PrintResult::Cancelled);
        // The printer keeps its set-up: the next print asks again (or prints into its own file).
        EXPECT_EQ(printer.outputFileName(), c.setUpFile);
    }
}
