// The whole program, run in this process by the program entry on an installed site with plcsim playing the PLC:
// an operator opens every window the way the toolbar and the windows lead to them, then leaves through the exit
// question. The program ends with status 0, having written its placements, the archive block under way and the
// operator journal, and without a single exception line. The circuit trends fill from the plant, are written when
// a service stop ends the run and come back at the next start.
#include "display/Monitor_Unit.h"
#include "display/refresh/MonitorRefresh.h"
#include "display/trends/OperatorTrends.h"
#include "platform/ExceptionLine.h"
#include "platform/OleDate.h"
#include "app/ProgramEntry.h"
#include "platform/Prompts.h"
#include "platform/plot/PlotFiles.h"
#include "platform/plot/PlotModel.h"
#include "platform/plot/PlotWidget.h"
#include "support/InstalledSite.h"
#include "support/OwnedProcess.h"
#include "support/TestSupport.h"
#include "tags/StationTable.h"

#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <csignal>
#include <signal.h>
#include <functional>
#include <optional>

using namespace scada;
using scada::test::InstalledSite;
using scada::test::waitFor;

namespace {

constexpr int kStepMs = 50;     // the operator's pace
constexpr char kPassword[] = "4711"; // the administrator's, made with scada-admin as scripts/run does

// The operator: one action at a time, each waiting for what the previous one should have brought up. The steps
// run from a timer, so they go on inside the modal loops of the dialogs they open.
class ScriptedOperator : public QObject {
public:
    using Step = std::function<bool()>; // true when done
    void add(const QString &what, Step s) { steps_.push_back({what, std::move(s)}); }
    void start()
    {
        connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        timer_.start(kStepMs);
        clock_.start();
    }
    QString stuckAt; // the step that did not finish in time
    QSet<QString> seen; // class names of the top-level windows that were shown

private:
    void tick()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                seen.insert(QString::fromLatin1(w->metaObject()->className()));
        if (next_ >= steps_.size())
            return;
        if (clock_.elapsed() > scada::test::kHangMs) {
            stuckAt = steps_[next_].first;
            next_ = steps_.size();
            QCoreApplication::exit(99);
            return;
        }
        if (steps_[next_].second())
            ++next_;
    }
    std::vector<std::pair<QString, Step>> steps_;
    size_t next_ = 0;
    QTimer timer_;
    QElapsedTimer clock_;
};

template <class W = QWidget>
W *child(QWidget *parent, const char *name)
{
    return parent ? parent->findChild<W *>(QString::fromLatin1(name)) : nullptr;
}

QWidget *topLevel(const char *className)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qstrcmp(w->metaObject()->className(), className) == 0)
            return w;
    return nullptr;
}

bool shown(const char *className)
{
    QWidget *w = topLevel(className);
    return w && w->isVisible();
}

class WholeProgram : public scada::test::GlobalsFixture {
protected:
    InstalledSite site;
    QTemporaryDir runtime; // the single-instance lock lives here, apart from any other run
    std::unique_ptr<QProcess> sim;

    void SetUp() override
    {
        GlobalsFixture::SetUp();
        ASSERT_TRUE(site.ok()) << site.error().toStdString();
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        site.useFreePorts();
        site.setIni(QStringLiteral("System/INI/Options.ini"), QStringLiteral("ARC"), QStringLiteral("DAT_INTERVAL"),
                    QStringLiteral("1"));
        test::OwnedProcess admin;
        admin.start(site.path(QStringLiteral("scada-admin")), {site.folder()});
        admin.write(QByteArray(kPassword) + "\n");
        admin.closeWriteChannel();
        ASSERT_TRUE(admin.waitForFinished(test::kHangMs));
        ASSERT_EQ(admin.exitCode(), 0) << admin.readAllStandardError().constData();
        sim = site.startPlantSim();
        ASSERT_EQ(sim->state(), QProcess::Running);
    }
    // The circuit trends sampled every second, written only when the run ends.
    void sampleEverySecond()
    {
        const QString options = QStringLiteral("System/INI/Options.ini");
        site.setIni(options, QStringLiteral("PLOT"), QStringLiteral("PLOTINTERVAL"), QStringLiteral("1"));
        site.setIni(options, QStringLiteral("PLOT"), QStringLiteral("PLOTACTIVE"), QStringLiteral("1"));
        site.setIni(options, QStringLiteral("PLOT"), QStringLiteral("PLOTSAVEACTIVE"), QStringLiteral("0"));
    }
    void TearDown() override
    {
        if (sim && sim->state() != QProcess::NotRunning) {
            sim->kill();
            sim->waitForFinished();
        }
        GlobalsFixture::TearDown();
    }
};

TEST_F(WholeProgram, EveryWindowOpensAndTheExitQuestionEndsTheRunCleanly)
{
    ScriptedPromptsScope prompts;
    const QString windowIni = site.path(QStringLiteral("System/INI/Window.ini"));
    const QDateTime before = QFileInfo(windowIni).lastModified();
    const int exceptionLines = ScadaApplication::linesReported();

    ScriptedOperator op;
    QElapsedTimer live;
    op.add(QStringLiteral("start-up with live data"), [&] {
        if (!Monitor || Monitor->sequencer().view().StartStep <= Sequencer::kLastStartStep ||
            ImageWord(0, InstalledSite::kMovingWord) == 0)
            return false;
        live.start();
        return true;
    });
    const auto click = [](const char *name) {
        return [name] {
            auto *b = child<QAbstractButton>(Monitor, name);
            if (!b || !b->isEnabled() || !b->isVisible())
                return false;
            // Queued: a click that opens a modal dialog must not hold this step inside the dialog's loop.
            QMetaObject::invokeMethod(b, &QAbstractButton::click, Qt::QueuedConnection);
            return true;
        };
    };
    const auto waitShown = [](const char *cls) { return [cls] { return shown(cls); }; };
    const auto closeWindow = [](const char *cls) {
        return [cls] {
            if (QWidget *w = topLevel(cls))
                w->close();
            return true;
        };
    };
    op.add(QStringLiteral("Проект"), click("Key_Tegs"));
    op.add(QStringLiteral("monitor shown"), waitShown("scada::TViewTegForm"));
    op.add(QStringLiteral("monitor closed"), closeWindow("scada::TViewTegForm"));
    // The settings and the link window need an operator's access: log in first.
    op.add(QStringLiteral("Допуск"), click("SpBut_Dop"));
    op.add(QStringLiteral("password typed"), [] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        auto *edit = child<QLineEdit>(d, "Password");
        auto *ok = child<QAbstractButton>(d, "OKBtn");
        auto *apply = child<QAbstractButton>(d, "BitBtn_OK_");
        if (!edit || !ok || !apply)
            return false;
        QTest::keyClicks(edit, QString::fromLatin1(kPassword));
        ok->click(); // the password checked: the operator and level shown, "Применить" armed
        QMetaObject::invokeMethod(apply, &QAbstractButton::click, Qt::QueuedConnection);
        return true;
    });
    op.add(QStringLiteral("access granted"), [] { return OperatorAccess && !QApplication::activeModalWidget(); });
    op.add(QStringLiteral("Настройки"), click("Key_PLC"));
    op.add(QStringLiteral("PLC manager shown"), waitShown("scada::TPLC_Form"));
    op.add(QStringLiteral("Терминал"), [] {
        auto *b = child<QAbstractButton>(topLevel("scada::TPLC_Form"), "BitBtnTerminal");
        if (!b || !b->isEnabled())
            return false; // the manager's status tick enables it for the operator
        QMetaObject::invokeMethod(b, &QAbstractButton::click, Qt::QueuedConnection);
        return true;
    });
    op.add(QStringLiteral("link window shown"), waitShown("scada::TConnectForm"));
    op.add(QStringLiteral("link window closed"), closeWindow("scada::TConnectForm"));
    op.add(QStringLiteral("PLC manager closed"), closeWindow("scada::TPLC_Form"));
    op.add(QStringLiteral("Клавиатура"), click("BitBtnKey"));
    op.add(QStringLiteral("keyboard shown"), [] {
        QWidget *k = Monitor->keyboardWindow();
        return k && k->isVisible();
    });
    op.add(QStringLiteral("keyboard closed"), [] {
        Monitor->keyboardWindow()->close();
        return true;
    });
    op.add(QStringLiteral("trend double click"), [] {
        Monitor->PageControl->setCurrentIndex(TMonitor::PageOperator);
        QTest::mouseDClick(Monitor->Plots[0], Qt::LeftButton, {}, Monitor->Plots[0]->rect().center());
        return true;
    });
    op.add(QStringLiteral("plot viewer shown"), waitShown("scada::TPlotViewerForm"));
    op.add(QStringLiteral("plot viewer closed"), closeWindow("scada::TPlotViewerForm"));
    op.add(QStringLiteral("Вкл. / Откл."), [] {
        Monitor->PageControl->setCurrentIndex(TMonitor::PagePlant);
        auto *b = child<QAbstractButton>(Monitor->page(TMonitor::PagePlant), "Key_On_Off");
        if (b)
            QMetaObject::invokeMethod(b, &QAbstractButton::click, Qt::QueuedConnection);
        return b != nullptr;
    });
    op.add(QStringLiteral("on/off confirmation shown"), waitShown("scada::TForm_On_Off"));
    op.add(QStringLiteral("on/off confirmation closed"), closeWindow("scada::TForm_On_Off"));
    op.add(QStringLiteral("a circuit panel clicked"), [] {
        QWidget *panel = child(Monitor, "FrContur_K1");
        if (!panel || !panel->isVisible())
            return false;
        QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(5, 5));
        return true;
    });
    op.add(QStringLiteral("its tag list shown"), waitShown("scada::TListTegForm"));
    op.add(QStringLiteral("tag list closed"), closeWindow("scada::TListTegForm"));
    op.add(QStringLiteral("Настройки again"), click("Key_PLC"));
    op.add(QStringLiteral("Modbus window"), [] {
        auto *b = child<QAbstractButton>(topLevel("scada::TPLC_Form"), "SpBut_Modbus");
        if (!b || !b->isEnabled())
            return false;
        QMetaObject::invokeMethod(b, &QAbstractButton::click, Qt::QueuedConnection);
        return true;
    });
    op.add(QStringLiteral("Modbus window shown"), waitShown("scada::TMdbForm"));
    op.add(QStringLiteral("Modbus window closed"), closeWindow("scada::TMdbForm"));
    op.add(QStringLiteral("Листинг"), [] {
        auto *b = child<QAbstractButton>(topLevel("scada::TPLC_Form"), "Button7");
        if (!b || !b->isEnabled())
            return false;
        QMetaObject::invokeMethod(b, &QAbstractButton::click, Qt::QueuedConnection);
        return true;
    });
    op.add(QStringLiteral("trace window shown"), waitShown("scada::TFormList"));
    op.add(QStringLiteral("trace window closed"), closeWindow("scada::TFormList"));
    op.add(QStringLiteral("PLC manager closed again"), closeWindow("scada::TPLC_Form"));
    // The monitor's own windows: the operator-action list and the e-mail notifier.
    const auto monitorButton = [](int page, const char *name) {
        return [page, name] {
            QWidget *view = topLevel("scada::TViewTegForm");
            auto *pages = child<QTabWidget>(view, "PageControl");
            auto *b = child<QAbstractButton>(view, name);
            if (!pages || !b)
                return false;
            pages->setCurrentIndex(page);
            QMetaObject::invokeMethod(b, &QAbstractButton::click, Qt::QueuedConnection);
            return true;
        };
    };
    op.add(QStringLiteral("Проект again"), click("Key_Tegs"));
    op.add(QStringLiteral("monitor shown again"), waitShown("scada::TViewTegForm"));
    op.add(QStringLiteral("operator list"), monitorButton(2, "ButOpenOperList"));
    op.add(QStringLiteral("operator list shown"), waitShown("scada::TFormOperList"));
    op.add(QStringLiteral("operator list closed"), closeWindow("scada::TFormOperList"));
    op.add(QStringLiteral("Служба сообщений"), monitorButton(3, "Key_MailServis"));
    op.add(QStringLiteral("notifier window closed"), [] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!d || qstrcmp(d->metaObject()->className(), "scada::TMailForm") != 0)
            return false;
        d->reject();
        return true;
    });
    op.add(QStringLiteral("monitor closed again"), closeWindow("scada::TViewTegForm"));
    op.add(QStringLiteral("two archive periods of live data"), [&] { return live.elapsed() >= 2500; });
    op.add(QStringLiteral("Выход"), [&] {
        prompts->answer(Yes);
        return click("Key_Exit")();
    });
    op.start();

    const int status = RunProgram(site.folder());
    ASSERT_TRUE(op.stuckAt.isEmpty()) << op.stuckAt.toStdString();
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(prompts->texts().contains(QStringLiteral("    Выйти из программы ?    ")));
    for (const char *w : {"scada::TMonitor", "scada::TViewTegForm", "scada::TPLC_Form", "scada::TConnectForm",
                          "scada::TPassWorgDlg", "scada::TPlotViewerForm", "scada::TForm_On_Off",
                          "scada::TListTegForm", "scada::TMdbForm", "scada::TFormList", "scada::TFormOperList",
                          "scada::TMailForm"})
        EXPECT_TRUE(op.seen.contains(QString::fromLatin1(w))) << w;

    EXPECT_GT(QFileInfo(windowIni).lastModified(), before) << "Window.ini written at shutdown";
    const QString ini = QString::fromUtf8(scada::test::readFile(windowIni));
    EXPECT_TRUE(ini.contains(QStringLiteral("[TPLC_Form]"), Qt::CaseInsensitive));
    EXPECT_TRUE(ini.contains(QStringLiteral("[ViewTegForm]"), Qt::CaseInsensitive));
    int blocks = 0;
    for (QDirIterator it(site.path(QStringLiteral("ARC/0_PLC_1")), {QStringLiteral("*.IOM")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext(); it.next())
        ++blocks;
    EXPECT_GE(blocks, 1) << "the archive block under way was written";
    // The login is an operator action: the operator journal holds it and is saved at shutdown.
    const QFileInfo journal(site.path(QStringLiteral("ARC/LST/LstOp.lst")));
    EXPECT_TRUE(journal.exists() && journal.lastModified() > before) << "the operator journal saved";
    EXPECT_EQ(ScadaApplication::linesReported(), exceptionLines) << "no exception line";
}

// The circuit trends of the page "Оператор" fill from plcsim's plant at the sampling period, are written when a
// service stop (SIGTERM) ends the run and come back at the next start. The run goes on until the samples are taken
// (seen in this process, where the trends are), however long a slow build's start-up takes.
TEST_F(WholeProgram, CircuitTrendsFillAndComeBackAfterARestart)
{
    sampleEverySecond();
    ScriptedPromptsScope prompts;
    const auto circuit1 = [] {
        return Monitor->Plots[size_t(RefreshTrend::Plot_Contur_K1)]->model().channel(1).count(); // raw x 0.1
    };
    // One run of the program entry: the start-up to its end, then `what` until it holds, then a service stop.
    const auto run = [&](const QString &what, const std::function<bool()> &until) {
        ScriptedOperator op;
        op.add(QStringLiteral("start-up"),
               [] { return Monitor && Monitor->sequencer().view().StartStep > Sequencer::kLastStartStep; });
        op.add(what, until);
        op.add(QStringLiteral("SIGTERM"), [] { return ::raise(SIGTERM) == 0; });
        op.start();
        const int status = RunProgram(site.folder());
        ASSERT_TRUE(op.stuckAt.isEmpty()) << op.stuckAt.toStdString();
        ASSERT_EQ(status, 0);
    };
    const auto trend = [&](const char *name, PlotModel &m) {
        SetupTrendChannels(m, nullptr);
        QString error;
        return loadTrendData(m, site.path(QStringLiteral("System/Save/Plot/") + QString::fromLatin1(name)
                                          + QStringLiteral(".dat")), &error);
    };

    int beforeLive = -1;
    ASSERT_NO_FATAL_FAILURE(run(QStringLiteral("two samples of live data"), [&] {
        if (beforeLive < 0 && ImageWord(0, InstalledSite::kMovingWord) != 0)
            beforeLive = circuit1();
        return beforeLive >= 0 && circuit1() >= beforeLive + 2;
    }));
    PlotModel first;
    ASSERT_TRUE(trend("Plot_Contur_K1", first));
    const PlotChannel &evaporator = first.channel(1);
    ASSERT_GE(evaporator.count(), 2);
    const double last = evaporator.y(evaporator.count() - 1);
    EXPECT_GE(last, 6.0) << "plcsim keeps circuit 1's evaporator outlet between 6 and 14 °C";
    EXPECT_LE(last, 14.0);
    EXPECT_EQ(first.channel(2).count(), 0) << "a channel no panel fills";
    for (const char *kept : {"Plot_Contur_K2", "Plot_Contur_K3", "Plot_Contur_K4", "Plot_Contur_K5"}) {
        PlotModel m;
        EXPECT_TRUE(trend(kept, m)) << kept;
    }
    EXPECT_FALSE(QFileInfo::exists(site.path(QStringLiteral("System/Save/Plot/Plot_ByPass.dat"))));

    ASSERT_NO_FATAL_FAILURE(run(QStringLiteral("stopped at once"), [] { return true; }));
    PlotModel second;
    ASSERT_TRUE(trend("Plot_Contur_K1", second));
    ASSERT_GE(second.channel(1).count(), evaporator.count());
    for (int i = 0; i < evaporator.count(); ++i) {
        EXPECT_EQ(second.channel(1).x(i), evaporator.x(i)) << i;
        EXPECT_EQ(second.channel(1).y(i), evaporator.y(i)) << i;
    }
}

// plcsim stopped for more than three sampling periods: the circuit trend keeps no value of the frozen image, one null
// point where the station stopped answering, and the values again once it answers; the file written at the service
// stop holds the same. The points before the outage are the control: the plant was sampled every period.
TEST_F(WholeProgram, APlcThatStopsAnsweringIsAGapInTheKeptTrends)
{
    sampleEverySecond();
    ScriptedPromptsScope prompts;
    const auto circuit1 = []() -> const PlotChannel & {
        return Monitor->Plots[size_t(RefreshTrend::Plot_Contur_K1)]->model().channel(1);
    };
    const auto lastKind = [&] {
        const PlotChannel &ch = circuit1();
        return ch.count() > 0 ? std::optional(ch.kind(ch.count() - 1)) : std::nullopt;
    };
    // The sampling periods the program has begun, as its refresh cycle tells.
    QDateTime sampledAt;
    int periods = 0;
    const auto countPeriods = [&] {
        auto *refresh = Monitor ? Monitor->findChild<MonitorRefresh *>() : nullptr;
        if (refresh && refresh->cycle().view().PlotSampleTime != sampledAt) {
            sampledAt = refresh->cycle().view().PlotSampleTime;
            ++periods;
        }
    };
    const qint64 pid = sim->processId();
    int liveFrom = -1, periodsAtGap = 0, pointsAtGap = 0, pointsAfterOutage = -1;
    double gapX = 0;

    ScriptedOperator op;
    op.add(QStringLiteral("start-up"), [] { return Monitor && Monitor->sequencer().view().StartStep > Sequencer::kLastStartStep; });
    op.add(QStringLiteral("three samples of live data"), [&] {
        if (liveFrom < 0 && ImageWord(0, InstalledSite::kMovingWord) != 0)
            liveFrom = circuit1().count();
        return liveFrom >= 0 && circuit1().count() >= liveFrom + 3 && lastKind() == PointKind::Normal;
    });
    op.add(QStringLiteral("plcsim stopped"), [&] { return ::kill(pid_t(pid), SIGSTOP) == 0; });
    op.add(QStringLiteral("the gap where the station stopped answering"), [&] {
        countPeriods();
        if (PLCNet[0].LinkOK != 0 || lastKind() != PointKind::Null)
            return false;
        periodsAtGap = periods;
        pointsAtGap = circuit1().count();
        gapX = circuit1().x(pointsAtGap - 1);
        return true;
    });
    op.add(QStringLiteral("three more periods without an answer"), [&] {
        countPeriods();
        if (periods < periodsAtGap + 3)
            return false;
        pointsAfterOutage = circuit1().count();
        return true;
    });
    op.add(QStringLiteral("plcsim going on"), [&] { return ::kill(pid_t(pid), SIGCONT) == 0; });
    op.add(QStringLiteral("values again"), [&] { return PLCNet[0].LinkOK != 0 && lastKind() == PointKind::Normal; });
    op.add(QStringLiteral("SIGTERM"), [] { return ::raise(SIGTERM) == 0; });
    op.start();
    const int status = RunProgram(site.folder());
    ::kill(pid_t(pid), SIGCONT);
    ASSERT_TRUE(op.stuckAt.isEmpty()) << op.stuckAt.toStdString();
    ASSERT_EQ(status, 0);
    EXPECT_EQ(pointsAfterOutage, pointsAtGap) << "no point while the station did not answer";

    PlotModel kept;
    SetupTrendChannels(kept, nullptr);
    QString error;
    QStringList notes;
    ASSERT_TRUE(loadTrendData(kept, site.path(QStringLiteral("System/Save/Plot/Plot_Contur_K1.dat")), &error, &notes))
        << error.toStdString();
    EXPECT_TRUE(notes.isEmpty()) << notes.join('\n').toStdString();
    const PlotChannel &ch = kept.channel(1);
    int gap = -1;
    for (int i = 0; i < ch.count(); ++i)
        if (ch.kind(i) == PointKind::Null && std::abs(ch.x(i) - gapX) < 1e-8) // the file keeps 15 digits
            gap = i;
    ASSERT_GT(gap, 1) << "the gap is in the file, after the live points";
    EXPECT_EQ(ch.kind(gap - 1), PointKind::Normal);
    ASSERT_LT(gap + 1, ch.count());
    EXPECT_EQ(ch.kind(gap + 1), PointKind::Normal) << "the values once the station answers again";
    // Three periods by the refresh cycle's ticks; the times a tick writes may read a few ms short of its period.
    EXPECT_GE((ch.x(gap + 1) - ch.x(gap)) * 86400, 3.0 - 0.05) << "no value for the three periods of the outage";
    for (int k = 0; k < kept.channelCount(); ++k)
        for (int i = 0; i < kept.channel(k).count(); ++i)
            if (kept.channel(k).x(i) > ch.x(gap) && kept.channel(k).x(i) < ch.x(gap + 1)) {
                ADD_FAILURE() << "a point of channel " << k << " inside the outage";
                break;
            }
}

} // namespace
