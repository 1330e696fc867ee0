#pragma once
// The message report on paper: the report lines split over A4 pages under the print form's bands.
#include "display/report/ReportCore.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QPagedPaintDevice;

namespace scada {

struct ReportPageText {
    QString SystemName; // QRLabelSystemName
    QString Operator;   // QRLabelOperator
    QDateTime Printed;
};

// The print form as the report page opens it (TFormReport), handed to the page by the program.
class ReportPrintout {
public:
    virtual ~ReportPrintout() = default;
    // The print preview of `report` under the page text of `systemName` and `operatorName`, from which the
    // operator prints.
    virtual void previewReport(const ReportDocument &report, const QString &systemName,
                               const QString &operatorName) = 0;
};

// The index of the first line of each page, for lines of the given heights on pages whose body holds `first`
// (the first page) and `next` (the following ones). A line taller than a page gets a page of its own; an empty
// report still has one page.
std::vector<int> PaginateReport(const std::vector<double> &heights, double first, double next);

// One line of the report as it goes onto paper: its style and its lines there, TABs expanded, each at most as wide
// as the page.
struct PrintedRow {
    ReportStyle Style;
    QStringList Lines;
    bool operator==(const PrintedRow &) const = default;
};

// The report laid out for paper on which a line of the report's fixed-pitch font holds `columns(style)`
// characters. Every line keeps its font size; a line too wide for the page wraps:
// - the rows of a table (lines with the same TAB stops) wrap alike, so that their columns stay in line: the row's
//   wrapping cell (ReportLine::WrapCell) wraps in a column narrowed to what the page leaves beside the other cells,
//   which stay whole; where that column would be narrower than a few words, the cells after it go onto a line of
//   their own below it, still whole and in line from row to row;
// - the dotted-leader rows of a section keep their values on the name's line in one column, their dots shortened;
// - any other line wraps at its blanks, its following lines indented as its first.
std::vector<PrintedRow> LayoutReport(const ReportDocument &doc, const std::function<int(const ReportStyle &)> &columns);

// Paints the report page by page: on every page the header ("Отчет:", the system name, the printing time, a
// rule), on the first the operator, on the following ones "продолжение отчета:", and the page number at the
// bottom. The body keeps its font sizes and wraps as LayoutReport does; the lines of one report line stay on one
// page when they fit on it. Returns the page count.
int PaintReport(QPagedPaintDevice &device, const ReportDocument &doc, const ReportPageText &text);

} // namespace scada
