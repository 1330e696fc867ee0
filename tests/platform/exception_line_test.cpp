#include "platform/ExceptionLine.h"
#include "platform/Diagnostics.h"
#include "platform/Errors.h"
#include "platform/widgets/Gauge.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace scada;
using scada::test::kHangMs;

namespace {

class ExceptionLineTest : public scada::test::GlobalsFixture {};

TEST_F(ExceptionLineTest, FormatAndConsumedDiagnostics)
{
    scada::test::RussianLocale ru;
    const QDateTime t(QDate(2024, 2, 3), QTime(4, 5, 6));
    CurModule = QStringLiteral("PLC_Form");
    CurProc = QStringLiteral("TimerSynA");
    EXPECT_EQ(TakeExceptionLine(t, QStringLiteral("QTimer"), QStringLiteral("ERangeError"), QStringLiteral("Range check error"), "PLC 0;"),
              QStringLiteral("03.02.2024 04:05:06> QTimer> PLC 0;PLC_Form.TimerSynA.> ERangeError : \"Range check error\" "));
    DiagMessage = QStringLiteral("m");
    LastAction = QStringLiteral("03.02.2024 04:05:00:Key_Exit");
    SetLastProc("ChenRecToVal");
    DiagArg = QStringLiteral("a");
    DiagHint = QStringLiteral("h");
    DiagFlag = true;
    const QString line = TakeExceptionLine(t, QStringLiteral("S"), QStringLiteral("E"), QStringLiteral("x"), QByteArray());
    EXPECT_EQ(line, QStringLiteral("03.02.2024 04:05:06> S> ExM: m.Key: 03.02.2024 04:05:00:Key_Exit.PLC_Form.TimerSynA."
                                   "Fun: ChenRecToVal.Arg: a.Hnt: h.> E : \"x\" "));
    EXPECT_TRUE(DiagMessage.isEmpty() && DiagArg.isEmpty() && DiagHint.isEmpty() && !DiagFlag);
    EXPECT_TRUE(LastProcText().isEmpty());
    EXPECT_FALSE(LastAction.isEmpty()) << "the last action, module and routine stay";
    const QString second = TakeExceptionLine(t, QStringLiteral("S"), QStringLiteral("E"), QStringLiteral("y"), QByteArray());
    EXPECT_FALSE(second.contains(QStringLiteral("Fun:"))) << "the second exception shows only its own context";
}

// Classes are named bare, as the program's windows and errors are named, whatever namespace holds them.
TEST_F(ExceptionLineTest, ClassesAreNamedWithoutTheirNamespace)
{
    scada::test::RussianLocale ru;
    const QDateTime t(QDate(2024, 2, 3), QTime(4, 5, 6));
    CurModule = QStringLiteral("Monitor");
    CurProc = QStringLiteral("Key_ExitClick");
    EXPECT_EQ(TakeExceptionLine(t, QStringLiteral("scada::TMonitor"), QStringLiteral("scada::ERangeError"),
                                QStringLiteral("r"), QByteArray()),
              QStringLiteral("03.02.2024 04:05:06> TMonitor> Monitor.Key_ExitClick.> ERangeError : \"r\" "));

    // A guarded handler of one of the program's own classes.
    QStringList lines;
    ScadaApplication::setExceptionSink([&](const QString &l) { lines << l; });
    scada::Gauge gauge;
    ScadaApplication::runGuarded(&gauge, [] { throw scada::RangeError("Range check error"); });
    ScadaApplication::setExceptionSink({});
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("> Gauge> "))) << lines[0].toStdString();
    EXPECT_FALSE(lines[0].contains(QStringLiteral("::"))) << lines[0].toStdString();
}

// An object whose own event handler throws: nothing guards it but the application's notify.
class ThrowingHandler : public QObject {
public:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw scada::RangeError("Range check error");
        return QObject::event(e);
    }
};

// Both roads of an exception from an event handler end in one line each, and the program goes on: a connected
// handler reports it where it is thrown (guarded), an object's own event handler through notify.
TEST_F(ExceptionLineTest, AnExceptionInAnEventHandlerBecomesALineAndTheProgramGoesOn)
{
    QStringList lines;
    ScadaApplication::setExceptionSink([&](const QString &l) { lines << l; });
    QPushButton b;
    b.setObjectName(QStringLiteral("Bad"));
    QObject::connect(&b, &QPushButton::clicked, &b, guarded(&b, [] { throw scada::RangeError("Range check error"); }));
    // The clicks run from timer events, which pass through the application's notify like every real event.
    QTimer::singleShot(0, &b, [&] { b.click(); });
    QTimer::singleShot(0, &b, [&] { b.click(); });
    const bool clicked = QTest::qWaitFor([&] { return lines.size() >= 2; }, kHangMs);
    ThrowingHandler h;
    QCoreApplication::postEvent(&h, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&h, new QEvent(QEvent::User));
    const bool posted = QTest::qWaitFor([&] { return lines.size() >= 4; }, kHangMs);
    ScadaApplication::setExceptionSink({});
    ASSERT_TRUE(clicked && posted) << lines.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(lines.size(), 4) << "every exception was reported: the first one did not stop the program";
    EXPECT_TRUE(lines[1].contains(QStringLiteral("> QPushButton> "))) << lines[1].toStdString();
    EXPECT_TRUE(lines[3].contains(QStringLiteral("> QObject> "))) << lines[3].toStdString();
    for (const QString &l : lines)
        EXPECT_TRUE(l.endsWith(QStringLiteral("> ERangeError : \"Range check error\" "))) << l.toStdString();
}

} // namespace

namespace {

class Receiver : public QObject {
public:
    int got = -1;
    void take(int v) { got = v; }
};

// A guarded handler gets the signal's arguments, or the leading ones it takes, as a bare slot would; a member slot
// is guarded the same way.
TEST_F(ExceptionLineTest, GuardedHandlersTakeTheSignalsArguments)
{
    QStringList lines;
    ScadaApplication::setExceptionSink([&](const QString &l) { lines << l; });
    QComboBox box;
    box.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    int index = -1, calls = 0;
    QString text;
    Receiver r;
    QObject::connect(&box, &QComboBox::currentIndexChanged, &box, guarded(&box, [&](int i) { index = i; }));
    QObject::connect(&box, &QComboBox::currentIndexChanged, &box, guarded(&box, [&] { ++calls; }));
    QObject::connect(&box, &QComboBox::textActivated, &box, guarded(&box, [&](const QString &t) { text = t; }));
    QObject::connect(&box, &QComboBox::currentIndexChanged, &r, guarded(&box, &r, &Receiver::take));
    QObject::connect(&box, &QComboBox::currentIndexChanged, &box, guarded(&box, [](int i) {
        if (i == 2)
            throw scada::RangeError("Range check error");
    }));
    box.setCurrentIndex(1);
    emit box.textActivated(QStringLiteral("b"));
    box.setCurrentIndex(2);
    ScadaApplication::setExceptionSink({});
    EXPECT_EQ(index, 2);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(r.got, 2);
    EXPECT_EQ(text, QStringLiteral("b"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("> QComboBox> "))) << lines[0].toStdString();
}

} // namespace
