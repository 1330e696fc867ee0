/*
 * Paints a caller's drawing onto a QPrinter or, when the system lists no printer, asks through the
 * Prompts service whether to save a PDF and paints into the file chosen instead. The printer list
 * comes from the system unless a PrinterListScope has set an override, and the PDF proposal joins
 * a cleaned title with the folder given to SetPdfFolder; both live in function-local statics
 * shared by every call. Each failure is reported through Prompts::error.
 */
#include "platform/Printing.h"

#include "platform/Paths.h"
#include "platform/Prompts.h"

#include <QDir>
#include <QPrinter>
#include <QPrinterInfo>

namespace scada {

namespace {
// Disengaged unless a PrinterListScope is alive; an engaged but empty list means no printers at
// all, not the system's list.
std::optional<QStringList> &printerOverride()
{
    static std::optional<QStringList> printers;
    return printers;
}

QString fromUtf16(const char16_t *text) { return QString::fromUtf16(text); }

QString &pdfFolder()
{
    static QString folder;
    return folder;
}
} // namespace

void SetPdfFolder(const QString &folder) { pdfFolder() = folder; }

QString PdfProposal(const QString &title)
{
    // A blank title falls back to the default name; after correctedFileName, control characters
    // below 0x20 are also replaced, so a title "A\tB" yields "A_B".
    QString name = correctedFileName(title.trimmed().isEmpty() ? QStringLiteral("График") : title.trimmed(),
                                     QLatin1Char('_'));
    for (QChar &c : name)
        if (c.unicode() < 0x20)
            c = QLatin1Char('_');
    // An unset folder falls back to the working folder current at the moment of the call.
    const QDir folder(pdfFolder().isEmpty() ? QDir::currentPath() : pdfFolder());
    return folder.filePath(name + QStringLiteral(".pdf"));
}

QStringList AvailablePrinters()
{
    if (printerOverride())
        return *printerOverride();
    return QPrinterInfo::availablePrinterNames();
}

// The previous override is kept so that nested scopes restore in reverse order when they end.
PrinterListScope::PrinterListScope(QStringList printers) : previous_(printerOverride())
{
    printerOverride() = std::move(printers);
}

PrinterListScope::~PrinterListScope() { printerOverride() = previous_; }

PrintResult PrintOrOfferPdf(QPrinter &printer, const QString &pdfProposal,
                            const std::function<bool(QPrinter &)> &paint)
{
    Prompts &prompts = Prompts::instance();
    // A printer already set to a named PDF file is painted directly, without looking for system
    // printers.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        if (paint(printer))
            return PrintResult::Printed;
        prompts.error(fromUtf16(printing::kPdfFailed) + printer.outputFileName());
        return PrintResult::Failed;
    }
    // With printers present a failed paint is reported as such; no PDF is offered in that case.
    if (!AvailablePrinters().isEmpty()) {
        if (paint(printer))
            return PrintResult::Printed;
        prompts.error(fromUtf16(printing::kPrintFailed));
        return PrintResult::Failed;
    }
    // Only Yes goes on; under StderrPrompts the default Yes leads to a save dialog that answers
    // empty, which ends as Cancelled.
    if (prompts.message(PromptKind::Warning, fromUtf16(printing::kNoPrinter), {}, Yes | No, Yes) != Yes)
        return PrintResult::Cancelled;
    QString file = prompts.saveFileName(fromUtf16(printing::kPdfCaption), pdfProposal, fromUtf16(printing::kPdfFilter));
    if (file.isEmpty())
        return PrintResult::Cancelled;
    // The check ignores case, so "plan.PDF" is kept as it is.
    if (!file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        file += QStringLiteral(".pdf");
    // Into the file this once: the printer keeps its set-up for when a printer is installed.
    const QPrinter::OutputFormat format = printer.outputFormat();
    const QString previous = printer.outputFileName();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    const bool painted = paint(printer);
    // Restored whatever the paint returned, so the next print uses the printer's earlier set-up.
    printer.setOutputFileName(previous);
    printer.setOutputFormat(format);
    if (painted)
        return PrintResult::SavedToPdf;
    prompts.error(fromUtf16(printing::kPdfFailed) + file);
    return PrintResult::Failed;
}

} // namespace scada
