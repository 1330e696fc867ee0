// Work handed from another thread to the GUI thread: a failure in it is never lost. A waiting caller gets the
// exception on its own thread; work nobody waits for reports to the exception line.
#include "platform/Diagnostics.h"
#include "platform/Errors.h"
#include "plc/server/GuiCall.h"
#include "support/TestSupport.h"

#include <QObject>
#include <QTest>
#include <QThread>
#include <atomic>
#include <stdexcept>
#include <thread>

using namespace scada;
using scada::test::kHangMs;

namespace {

constexpr int kGuiCallWaitMs = kHangMs;

class GuiCallTest : public ::testing::Test {
protected:
    QObject context;
    GuiCall gui{&context};
};

TEST_F(GuiCallTest, RunGivesTheWorkersFailureToTheWaitingThread)
{
    std::atomic<bool> finished{false};
    QString caught;
    bool returned = true;
    std::thread worker([&] {
        try {
            returned = gui.run([] { throw RangeError(); });
        } catch (const RangeError &e) {
            caught = QString::fromUtf8(e.what());
        }
        finished = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished.load(); }, kGuiCallWaitMs));
    worker.join();
    EXPECT_EQ(caught, QStringLiteral("Range check error"));
    EXPECT_TRUE(returned); // untouched: run() did not return
}

TEST_F(GuiCallTest, PostedWorkThatFailsReachesTheExceptionLine)
{
    test::ReportedExceptions reported;
    std::thread worker([&] { gui.post([] { throw std::runtime_error("posted work failed"); }); });
    worker.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reported.lines().isEmpty(); }, kGuiCallWaitMs));
    EXPECT_EQ(reported.lines(), QStringList{QStringLiteral("QObject> Exception : posted work failed")});
}

TEST_F(GuiCallTest, ReportFromAnotherThreadArrivesOnTheGuiThread)
{
    test::ReportedExceptions removesReporter; // takes the reporter below away when the test ends
    Qt::HANDLE reportedOn = nullptr;
    SetExceptionReporter([&](const QString &, const ExceptionText &) { reportedOn = QThread::currentThreadId(); });
    std::thread worker([] {
        try {
            throw OverflowError();
        } catch (...) {
            ReportCurrentException(QStringLiteral("worker"));
        }
    });
    worker.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reportedOn != nullptr; }, kGuiCallWaitMs));
    EXPECT_EQ(reportedOn, QThread::currentThreadId());
}

} // namespace
