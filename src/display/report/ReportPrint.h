#pragma once
// The message report on paper: the report lines split over A4 pages under the print form's bands.
#include "display/report/ReportCore.h"

#include <QDateTime>
#include <QString>
#include <vector>

class QPagedPaintDevice;

namespace scada {

struct ReportPageText {
    QString SystemName; // QRLabelSystemName
    QString Operator;   // QRLabelOperator
    QDateTime Printed;
};

// The index of the first line of each page, for lines of the given heights on pages whose body holds `first`
// (the first page) and `next` (the following ones). A line taller than a page gets a page of its own; an empty
// report still has one page.
std::vector<int> PaginateReport(const std::vector<double> &heights, double first, double next);

// Paints the report page by page: on every page the header ("Отчет:", the system name, the printing time, a
// rule), on the first the operator, on the following ones "продолжение отчета:", and the page number at the
// bottom. Lines wider than the page make the report's text smaller, never wrapped. Returns the page count.
int PaintReport(QPagedPaintDevice &device, const ReportDocument &doc, const ReportPageText &text);

} // namespace scada
