#pragma once
// The message report as rich text (RTF 1.x): one paragraph per report line with its size, weight and colour, in
// a fixed-pitch font so that the dotted-leader rows keep their columns. Characters outside ASCII are written as
// Unicode escapes with their Windows-1251 byte as the fallback for readers without Unicode.
#include "display/report/ReportCore.h"

#include <QByteArray>
#include <QString>

namespace scada {

QByteArray ReportToRtf(const ReportDocument &doc);

// Writes the report to the file (replacing it whole). False, with the reason, when it cannot be written.
bool SaveReportRtf(const QString &path, const ReportDocument &doc, QString *error = nullptr);

} // namespace scada
