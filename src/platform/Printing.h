#pragma once
// Printing a window's picture without a print dialog: on the printer as it was set up, or, where the system has no
// printer at all, into a PDF file the operator names, as the report's print dialog offers. A print that cannot be
// made says so; nothing fails silently.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QPrinter;

namespace scada {

// The printers the system offers.
QStringList AvailablePrinters();

// Replaces the system's printers for a test's scope.
class PrinterListScope {
public:
    explicit PrinterListScope(QStringList printers);
    ~PrinterListScope();
    PrinterListScope(const PrinterListScope &) = delete;
    PrinterListScope &operator=(const PrinterListScope &) = delete;

private:
    std::optional<QStringList> previous_;
};

enum class PrintResult { Printed, SavedToPdf, Cancelled, Failed };

namespace printing {
inline constexpr char16_t kNoPrinter[] = u"Нет доступного принтера: печать невозможна.\nСохранить в файл PDF?";
inline constexpr char16_t kPdfCaption[] = u" Сохранение в файл PDF ";
inline constexpr char16_t kPdfFilter[] = u"Файл PDF (*.pdf);;Все файлы (*)";
inline constexpr char16_t kPdfFailed[] = u"Файл PDF не записан: ";
inline constexpr char16_t kPrintFailed[] = u"Печать не выполнена: принтер недоступен.";
} // namespace printing

// Where a print without a printer proposes its PDF file: the site's "System/Save" once the program's folders are
// set (SetPathGlobals gives it), the working folder before.
void SetPdfFolder(const QString &folder);
// The PDF file proposed for a print titled `title` ("График" when it has none): in the PDF folder, named after the
// title with what no file name may hold replaced by "_".
QString PdfProposal(const QString &title);

// Paints through `paint` (false when the printer could not start) onto `printer`: a PDF file when it was set up to
// print into one, else the system's printer. Without any printer it says so and offers a PDF file, proposed as
// `pdfProposal`; the printer is left as it was set up. A failure is said.
PrintResult PrintOrOfferPdf(QPrinter &printer, const QString &pdfProposal,
                            const std::function<bool(QPrinter &)> &paint);

} // namespace scada
