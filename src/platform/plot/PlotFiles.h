#pragma once
// The plot's files: the trend data file (TAB-separated X and Y columns per channel), the plot properties file
// ("File Type = Plot Config") and the annotation lines. All are Windows-1251 text with CR LF line ends, written
// atomically. Loading checks the whole file before it changes the plot: a file that cannot be read leaves the
// plot as it was and says why (the messages begin with the prefixes below).
#include <QByteArray>
#include <QString>

namespace scada {

class PlotModel;

namespace plotfile {
inline constexpr char kSavingData[] = "Error Saving Data - ";
inline constexpr char kLoadingData[] = "Error Loading Data - ";
inline constexpr char kSavingProperties[] = "Error Saving Properties - ";
inline constexpr char kLoadingProperties[] = "Error Loading Properties - ";
inline constexpr char kSavingAnnotations[] = "Error Saving Annotations - ";
inline constexpr char kLoadingAnnotations[] = "Error Loading Annotations - ";
inline constexpr char kIncompatibleConfig[] = "Incompatible Plot Configuration File Type";
} // namespace plotfile

// Trend data file. Numbers are written in the general format with up to 15 significant digits and the
// locale's decimal separator; reading takes "." or "," whatever the locale. Loaded points are appended to the
// plot's existing channels.
QByteArray trendDataBytes(const PlotModel &plot);
bool saveTrendData(const PlotModel &plot, const QString &path, QString *error = nullptr);
bool loadTrendDataBytes(PlotModel &plot, const QByteArray &bytes, QString *error = nullptr);
bool loadTrendData(PlotModel &plot, const QString &path, QString *error = nullptr);

// Plot properties file: channels, axes, legend, toolbar, title and background. Loading recreates the channels
// and Y axes it counts (without points).
QByteArray plotPropertiesBytes(const PlotModel &plot);
bool savePlotProperties(const PlotModel &plot, const QString &path, QString *error = nullptr);
bool loadPlotPropertiesBytes(PlotModel &plot, const QByteArray &bytes, QString *error = nullptr);
bool loadPlotProperties(PlotModel &plot, const QString &path, QString *error = nullptr);

// Annotation lines: "AnnotationCount = n", then the properties of each annotation that differ from their
// defaults. Loading ignores every other line (the window sections stored after them in the same file).
QByteArray annotationsBytes(const PlotModel &plot);
bool saveAnnotations(const PlotModel &plot, const QString &path, QString *error = nullptr);
bool loadAnnotationsBytes(PlotModel &plot, const QByteArray &bytes, QString *error = nullptr);
bool loadAnnotations(PlotModel &plot, const QString &path, QString *error = nullptr);

} // namespace scada
