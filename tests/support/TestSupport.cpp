/*
 * Implements the shared test helpers: paths fixed at build time, whole-file reads and writes, one
 * field of /proc status, running an outside tool and reading its output, UTF-16 with a byte-order
 * mark, collecting what reaches the exception reporter, and resetting the process-wide tables.
 * runTool feeds pdfWords, which parses the bounding-box HTML of pdftotext with regular
 * expressions. ReportedExceptions installs its reporter when built and clears it when destroyed.
 * GlobalsFixture runs one reset at both ends of every test, so each test starts from the same
 * state whatever the one before left.
 */
#include "support/TestSupport.h"

#include "monitor/journal/EventJournal.h"
#include "monitor/lists/ChenListCore.h"
#include "monitor/project/NetTree.h"
#include "monitor/project/ProjectGlobals.h"
#include "platform/Diagnostics.h"
#include "platform/SaveReport.h"
#include "plc/manager/NetConfig.h"
#include "plc/settings/PlcSettings.h"
#include "tags/ListComand.h"
#include "tags/ListEvents.h"
#include "tags/StationTable.h"
#include "support/OwnedProcess.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRegularExpression>

using namespace scada;

namespace scada::test {

QString sourceDir() { return QStringLiteral(SCADA_SOURCE_DIR); }

QString sourcePath(const QString &relative) { return sourceDir() + QLatin1Char('/') + relative; }

QString binaryDir() { return QStringLiteral(SCADA_BINARY_DIR); }

// A missing or unreadable file gives an empty array, the same as an empty file, so callers cannot
// tell the two apart.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QByteArray procStatus(qint64 pid, const char *field)
{
    // pid 0 reads /proc/self/status and 1234 reads /proc/1234/status. The colon is part of the
    // key, so "VmHWM" never matches a longer field name that merely starts the same.
    const QString process = pid == 0 ? QStringLiteral("self") : QString::number(pid);
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : readFile(QStringLiteral("/proc/%1/status").arg(process)).split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed();
    return {};
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // The parent folders are made first, so a test can write to a nested path inside a fresh
    // temporary folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // An ASSERT in a void helper returns only from this helper. The write is skipped and the
    // calling test goes on, already marked as failed.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

QString runTool(const QString &program, const QStringList &args)
{
    OwnedProcess p;
    p.start(program, args);
    // A timeout, a crash and a nonzero exit code all count as failure. The test is marked failed
    // but keeps running with an empty result.
    if (!p.waitForFinished(kHangMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

std::vector<PdfWord> pdfWords(const QString &pdf, QSizeF *pageSize)
{
    const QString html = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    static const QRegularExpression page(QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">"));
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    // Only the first page element is matched, so pageSize gets the first page's size. It is left
    // untouched when no page is found or when pageSize is null.
    if (const QRegularExpressionMatch m = page.match(html); pageSize && m.hasMatch())
        *pageSize = QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
    std::vector<PdfWord> words;
    // Each box is built from the xMin/yMin and xMax/yMax corners. "&amp;" is undone last, so an
    // encoded "&amp;lt;" ends as "&lt;" and not as "<".
    for (const QRegularExpressionMatch &m : word.globalMatch(html))
        words.push_back({QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())),
                         m.captured(5)
                             .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                             .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                             .replace(QStringLiteral("&amp;"), QStringLiteral("&"))});
    return words;
}

QByteArray utf16WithMark(QStringView text, bool bigEndian)
{
    // The mark order follows bigEndian: FE FF for big-endian, FF FE for little-endian.
    QByteArray out = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const QChar c : text) {
        // Each UTF-16 code unit is split into its high and low byte. U+0416 gives 04 16 big-endian
        // and 16 04 little-endian. A character outside the BMP goes out as its two surrogate
        // units.
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        out.append(bigEndian ? hi : lo);
        out.append(bigEndian ? lo : hi);
    }
    return out;
}

ReportedExceptions::ReportedExceptions()
{
    // The mutex guards the list, so an append from the reporter cannot overlap a copy made by
    // lines().
    SetExceptionReporter([this](const QString &sender, const ExceptionText &e) {
        std::lock_guard lock(mutex_);
        lines_ << sender + QStringLiteral("> ") + e.className + QStringLiteral(" : ") + e.message;
    });
}

// Clearing the reporter here keeps it from calling into an object that no longer exists.
ReportedExceptions::~ReportedExceptions() { SetExceptionReporter({}); }

QStringList ReportedExceptions::lines() const
{
    std::lock_guard lock(mutex_);
    return lines_;
}

namespace {
void resetAll()
{
    // Each group of process-wide state is reset in turn. The command list's queue length is zeroed
    // here as well as cleared by ClrListComand.
    ResetStationTable();
    ResetNetConfigGlobals();
    ClrListComand();
    ListComand.QueueLen = 0;
    ClrListAction();
    ResetDiagnostics();
    ResetProjectGlobals();
    ResetNetHeader();
    ResetChenListGlobals();
    ResetEventJournalGlobals();
    ResetSaveReport();
    ResetOptionsFile();
}
} // namespace

// Resetting both before and after means that neither the order of the tests nor a test that fails
// halfway leaves state behind for the next one.
void GlobalsFixture::SetUp() { resetAll(); }

void GlobalsFixture::TearDown() { resetAll(); }

} // namespace scada::test
