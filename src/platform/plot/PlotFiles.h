#pragma once
// The plot's files: the trend data file (TAB-separated X and Y columns per channel), the plot properties file
// ("File Type = Plot Config") and the annotation lines. All are Windows-1251 text with CR LF line ends, written
// atomically (text written in UTF-8 is read as UTF-8). Loading checks the whole file before it changes the plot: a
// file that cannot be read leaves the plot as it was and says why, naming the file (the messages begin with the
// prefixes below); a file of that name that did not load, or not whole, is kept beside it (".bad", its bytes as they
// were), so that no save replaces it. In the properties and annotation files one bad value keeps its default and is
// said in `notes`; the rest of the file loads.
#include <QByteArray>
#include <QString>
#include <QStringList>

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
// The largest trend data file read, whatever its plot. The largest the program writes is a main-window trend's: 12
// channels at the largest ring (1,000,000 points) make about 580 MB; a day at one point a second (86,400 points) is
// about 35 MB.
inline constexpr qint64 kTrendDataFileCap = qint64(1) << 30;
} // namespace plotfile

// Trend data file. Numbers are written in the general format with up to 15 significant digits and the
// locale's decimal separator; reading takes "." or "," whatever the locale. Loaded points are appended to the
// plot's existing channels.
//
// Every cell that reads loads. A cell that does not (no number, NaN, a cell without its pair, one a row cut short
// lacks) is a gap: no point, and a null point before its channel's next one. The rows past what the channels' rings
// keep are the oldest: they are not read. Loading refuses, leaving the plot as it was, only what is no trend data
// file: the compact form, or a first line longer than any header of the plot's channels. `notes` gets one line of
// what did not load.
QByteArray trendDataBytes(const PlotModel &plot);
bool saveTrendData(const PlotModel &plot, const QString &path, QString *error = nullptr);
bool loadTrendDataBytes(PlotModel &plot, const QByteArray &bytes, QString *error = nullptr,
                        QStringList *notes = nullptr);
// The largest file read for the plot: its rings' rows of its channels' cells (at least a few MiB, at most
// plotfile::kTrendDataFileCap). A larger one is refused as unreadable and moved aside.
qint64 trendDataFileCap(const PlotModel &plot);
// The file as loadTrendDataBytes loads it. A file that did not load whole (a cell that does not read, more rows than
// the rings keep, more channels than the plot, a tail of NULs) is copied aside byte for byte (".bad") before any save
// can replace it, and the note that says so names the file and the copy.
bool loadTrendData(PlotModel &plot, const QString &path, QString *error = nullptr, QStringList *notes = nullptr);

// Plot properties file: channels, axes, legend, toolbar, title and background. Loading recreates the channels
// and Y axes it counts (without points).
QByteArray plotPropertiesBytes(const PlotModel &plot);
bool savePlotProperties(const PlotModel &plot, const QString &path, QString *error = nullptr);
bool loadPlotPropertiesBytes(PlotModel &plot, const QByteArray &bytes, QString *error = nullptr,
                             QStringList *notes = nullptr);
bool loadPlotProperties(PlotModel &plot, const QString &path, QString *error = nullptr, QStringList *notes = nullptr);

// Annotation lines: "AnnotationCount = n", then the properties of each annotation that differ from their
// defaults. Loading ignores every other line (the window sections stored after them in the same file).
QByteArray annotationsBytes(const PlotModel &plot);
bool saveAnnotations(const PlotModel &plot, const QString &path, QString *error = nullptr);
bool loadAnnotationsBytes(PlotModel &plot, const QByteArray &bytes, QString *error = nullptr,
                          QStringList *notes = nullptr);
bool loadAnnotations(PlotModel &plot, const QString &path, QString *error = nullptr, QStringList *notes = nullptr);

} // namespace scada
