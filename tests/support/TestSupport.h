#pragma once
// Shared test helpers: temporary folders, the pinned Russian locale, a clean state of the process-wide tables.
#include <QByteArray>
#include <QLocale>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

namespace scada::test {

// How long a test waits for a sign that a peer or the program is ready, or has done what it was asked: a bound
// against a hang, not a measure of speed (bench/ measures speed), so generous enough for a machine several times
// oversubscribed, and under the sanitizers.
inline constexpr int kHangMs = 120000;

// The repository's root folder.
QString sourceDir();
// A file of the repository, from its root ("tests/fixtures/x").
QString sourcePath(const QString &relative);
// The build folder (tools such as plcsim are found there).
QString binaryDir();

QByteArray readFile(const QString &path);
// A field of /proc/PID/status ("VmHWM", "SigCgt") as it stands there ("65536 kB"); empty when there is none (the
// process has ended). pid 0: this process.
QByteArray procStatus(qint64 pid, const char *field);
void writeFile(const QString &path, const QByteArray &bytes);
// Text as UTF-16 with its byte-order mark, as an editor's "Unicode" saves it (written here, not by the codec under
// test).
QByteArray utf16WithMark(QStringView text, bool bigEndian = false);

// Runs a tool to its end and returns its standard output (UTF-8); empty, with a test failure, when it does not run.
QString runTool(const QString &program, const QStringList &args);

// The words of a PDF file as an independent reader places them (poppler's pdftotext -bbox): each word's box in
// points from its page's top left corner. `pageSize` gets the size of the first page.
struct PdfWord {
    QRectF box;
    QString text;
};
std::vector<PdfWord> pdfWords(const QString &pdf, QSizeF *pageSize = nullptr);

// Pins the Russian locale for a scope.
class RussianLocale {
public:
    RussianLocale() : saved_(QLocale()) { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    ~RussianLocale() { QLocale::setDefault(saved_); }

private:
    QLocale saved_;
};

// Catches what reaches the exception line from below the display while it lives: "sender> class : message".
class ReportedExceptions {
public:
    ReportedExceptions();
    ~ReportedExceptions();
    ReportedExceptions(const ReportedExceptions &) = delete;
    ReportedExceptions &operator=(const ReportedExceptions &) = delete;
    QStringList lines() const;

private:
    mutable std::mutex mutex_;
    QStringList lines_;
};

// Resets every group of process-wide state before and after each test: the station table and settings, the PLC
// manager's network header, the command and action lists, the diagnostics, the failed saves, the monitor's project,
// network header, channel-list and event-journal globals.
class GlobalsFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

} // namespace scada::test
