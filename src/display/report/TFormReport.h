#pragma once
// The print form of the message report (window FormReport): created at start and never shown itself. It holds
// the report's text and labels, prints them on A4 pages and opens the print preview from which the operator
// prints (to a printer or to a PDF file).
#include "display/report/ReportPrint.h"

#include <QWidget>

class QLabel;
class QPrinter;

namespace scada {

class TFormReport : public QWidget, public ReportPrintout {
    Q_OBJECT
public:
    static constexpr const char16_t *kPreviewTitle = u"Предварительный просмотр отчета";

    explicit TFormReport(QWidget *parent = nullptr);

    QLabel *QRLabelSystemName;
    QLabel *QRLabelOperator;
    ReportDocument QRRichTextMess;

    // A4, portrait.
    static void SetupPrinter(QPrinter &printer);
    // Every page of the report onto the printer, stamped with the time of now; returns the page count.
    int Print(QPrinter &printer);
    // The print preview, zoomed to fit the window; returns the dialog's result.
    int Preview();
    // ReportPrintout: the report and its labels taken, then the preview.
    void previewReport(const ReportDocument &report, const QString &systemName, const QString &operatorName) override;
};

extern TFormReport *FormReport;

} // namespace scada
