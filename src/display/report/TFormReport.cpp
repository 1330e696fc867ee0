/*
 * Holds the report's text and two labels, prints them through PaintReport and opens a print
 * preview from which the operator prints. The flow is: previewReport stores the report and labels,
 * then Preview sets up an A4 printer and a preview dialog. Each time the dialog asks for pages,
 * Print paints the stored report, stamped with the current time.
 */
#include "display/report/TFormReport.h"

#include "display/report/ReportPrint.h"
#include "platform/ExceptionLine.h"
#include "platform/Clock.h"
#include "platform/Diagnostics.h"
#include "platform/ModalRunner.h"
#include "tags/ListEvents.h"

#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QToolBar>
#include <QPrintPreviewWidget>
#include <QPrinter>

namespace scada {

TFormReport *FormReport = nullptr;

TFormReport::TFormReport(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FormReport"));
    setWindowTitle(QString::fromUtf16(kPreviewTitle));
    QRLabelSystemName = new QLabel(this);
    QRLabelSystemName->setObjectName(QStringLiteral("QRLabelSystemName"));
    QRLabelOperator = new QLabel(this);
    QRLabelOperator->setObjectName(QStringLiteral("QRLabelOperator"));
}

void TFormReport::SetupPrinter(QPrinter &printer)
{
    // The 15 mm margins come out of the paint rectangle that PaintReport measures, so they narrow
    // each style's column count and shorten the page body.
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                      QPageLayout::Millimeter));
    printer.setDocName(QStringLiteral("Отчет"));
}

int TFormReport::Print(QPrinter &printer)
{
    SetCurrent("FormReport", "Print");
    // The time is read on every paint, so each repaint of the preview restamps the header.
    return PaintReport(printer, QRRichTextMess,
                       ReportPageText{QRLabelSystemName->text(), QRLabelOperator->text(), Clock::instance().now()});
}

void TFormReport::previewReport(const ReportDocument &report, const QString &systemName, const QString &operatorName)
{
    // These must be set before Preview, because the dialog's paint requests read them through
    // Print.
    QRRichTextMess = report;
    QRLabelSystemName->setText(systemName);
    QRLabelOperator->setText(operatorName);
    Preview();
}

int TFormReport::Preview()
{
    SetCurrent("FormReport", "Preview");
    QPrinter printer(QPrinter::HighResolution);
    SetupPrinter(printer);
    QPrintPreviewDialog dialog(&printer);
    dialog.setObjectName(QStringLiteral("QRPreview"));
    dialog.setWindowTitle(QString::fromUtf16(kPreviewTitle));
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this,
            guarded(&dialog, [this](QPrinter *p) { Print(*p); }));
    if (auto *view = dialog.findChild<QPrintPreviewWidget *>())
        view->fitInView();
    // A key of its own: without a window manager the preview has no other way to be closed.
    if (auto *tools = dialog.findChild<QToolBar *>()) {
        tools->addSeparator();
        QAction *close = tools->addAction(QStringLiteral("Закрыть"));
        close->setObjectName(QStringLiteral("QRPreviewClose"));
        connect(close, &QAction::triggered, &dialog, guarded(close, [&dialog] { dialog.reject(); }));
    }
    dialog.resize(900, 1000);
    // Blocks until the dialog closes; the close action added above rejects it.
    return RunModal(dialog);
}

} // namespace scada
