#pragma once
// Saves that fail are said where someone sees them, whatever window the caller shows them in (a window may be gone,
// as the PLC manager is at the end of a shutdown): each names its file and the error on the standard error and in
// the diagnostics trace (the message the next exception line prints). A folder whose saves keep failing for the same
// reason is said once, and again when a save into it succeeds, so that a writer retrying every second does not fill
// the standard error. The atomic writer reports every save it makes; a caller reports the failures of its own before
// the writer (a folder not made, a list too long for its file).
//
// The main window shows whether the archives' or the operator journal's writes fail: each of their writers says how
// its last write went, and an area fails while any of its writers fails.
#include <QMap>
#include <QObject>
#include <QString>
#include <array>

namespace scada {

void ReportSaveFailure(const QString &file, const QString &error);
void ReportSaveSuccess(const QString &file);
// Every failure reported since the start, repeats included.
qint64 SaveFailureCount();

// The shutdown's saves begin: a failure from now on makes the program end with a status that says so. Only the
// first mark counts (a shutdown started again goes on counting).
void MarkShutdownSaves();
// Failures reported since the mark; 0 without one.
qint64 ShutdownSaveFailures();

enum class SaveArea { Archive, Journal };

class SaveAreas : public QObject {
    Q_OBJECT
public:
    static SaveAreas &instance();

    // One writer of an area (a station's data archive, its event days, the journal file, the journal's overflow
    // folder) says how its last write went; `detail` names the file and the error of a failure. Called on the
    // application's thread.
    void setFailing(SaveArea area, const QString &writer, bool failing, const QString &detail = {});
    bool failing(SaveArea area) const;
    // The failures of the area's failing writers, one line each.
    QString detail(SaveArea area) const;

    // Back to no failing writer, without a signal (tests).
    void reset();

signals:
    // The area began to fail, or every writer of it succeeded again.
    void changed(scada::SaveArea area, bool failing);

private:
    SaveAreas() = default;
    // Per area: the failing writers and their failures.
    std::array<QMap<QString, QString>, 2> failing_;
};

// Back to the start state (tests): nothing failing, no count, no shutdown mark.
void ResetSaveReport();

} // namespace scada
