#include "display/Monitor_Unit.h"
#include "display/shell/ExceptionLine.h"
#include "display/shell/Sequencer.h"
#include "display/shell/StartChecks.h"
#include "platform/Errors.h"
#include "platform/Prompts.h"
#include "support/TestSupport.h"
#include "tags/My_SCADA_ToolsUnit.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace scada;

namespace {

class SequencerTest : public scada::test::GlobalsFixture {
protected:
    QStringList log;
    bool ready = true;
    bool lamp = false;
    bool serverSwitch = false;
    bool serverOk = true;
    QString configErr;
    ScriptedPromptsScope prompts;

    SequencerHooks hooks()
    {
        SequencerHooks h;
        auto rec = [this](const char *what) { return [this, what] { log << QString::fromLatin1(what); }; };
        h.plcFormReady = [this] { return ready; };
        h.configError = [this] { return configErr; };
        h.setHideOnClose = [this](bool on) { log << QStringLiteral("hideOnClose %1").arg(on); };
        h.hidePlcForm = rec("hidePlc");
        h.terminalClick = rec("terminal");
        h.linkDescription = [] { return QStringLiteral("UDP/IP : 127.0.0.1 port: 5020"); };
        h.linkLampOn = [this] { return lamp; };
        h.startEngineCycleTurbo = rec("engine");
        h.serverSwitchOn = [this] { return serverSwitch; };
        h.serverStart = [this] {
            log << QStringLiteral("serverStart");
            return serverOk;
        };
        h.serverErrors = [] { return QStringLiteral("порт занят"); };
        h.setReconnect = [this](bool on) { log << QStringLiteral("reconnect %1").arg(on); };
        h.loadDumps = rec("dumps");
        h.connectLink = rec("connect");
        h.disconnectAll = rec("disconnect");
        h.setRefresh = [this](bool on) { log << QStringLiteral("refresh %1").arg(on); };
        h.closeMainWindow = rec("closeMain");
        h.requestClose = rec("requestClose");
        h.showMessage = [this](const QString &m) { log << QStringLiteral("message ") + m; };
        h.writePartialArchive = rec("partial");
        h.closePlcForm = rec("closePlc");
        h.saveTrends = rec("saveTrends");
        return h;
    }

    // Runs the start-up to its end (or until it stops) and returns the status texts seen.
    QStringList runStart(Sequencer &s)
    {
        QStringList texts;
        s.startTimerOn = true;
        for (int i = 0; i < 100 && s.startTimerOn; ++i) {
            s.tickStart();
            if (texts.isEmpty() || texts.back() != s.St_Process)
                texts << s.St_Process;
        }
        return texts;
    }
};

TEST_F(SequencerTest, StartWithLinkEnabledConnectsStartsEngineAndServer)
{
    NetEnabled = true;
    lamp = true;
    serverSwitch = true;
    DemoMode = true;
    ServiceMode = true;
    Sequencer s(hooks());
    const QStringList texts = runStart(s);
    EXPECT_EQ(s.StartStep, 71);
    EXPECT_FALSE(s.startTimerOn);
    EXPECT_FALSE(ServiceMode) << "service mode ends with the start-up";
    EXPECT_TRUE(s.LinkAtStart);
    EXPECT_TRUE(texts.contains(QStringLiteral("Настройка параметров связи с PLC : UDP/IP : 127.0.0.1 port: 5020: старт")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Запуск TCP сервера : OK")));
    EXPECT_TRUE(texts.contains(
        QStringLiteral("Настройка параметров связи с PLC : UDP/IP : 127.0.0.1 port: 5020: связь установлена.")));
    EXPECT_EQ(s.St_Process,
              QStringLiteral("Демонстрационный режим : UDP/IP : 127.0.0.1 port: 5020: Загрузка дампов....."));
    // The order of what the start-up did to the other windows.
    const QStringList expected{QStringLiteral("hideOnClose 1"), QStringLiteral("hidePlc"), QStringLiteral("terminal"),
                               QStringLiteral("connect"),       QStringLiteral("terminal"), QStringLiteral("engine"),
                               QStringLiteral("serverStart"),   QStringLiteral("hidePlc"), QStringLiteral("hidePlc"),
                               QStringLiteral("hidePlc"),       QStringLiteral("refresh 1"), QStringLiteral("dumps")};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(s.startInterval, Sequencer::kLateIntervalMs);
}

TEST_F(SequencerTest, StartWithLinkDisabledAndServerFailing)
{
    serverSwitch = true;
    serverOk = false;
    Sequencer s(hooks());
    const QStringList texts = runStart(s);
    EXPECT_FALSE(log.contains(QStringLiteral("engine")));
    EXPECT_FALSE(log.contains(QStringLiteral("connect")));
    EXPECT_FALSE(log.contains(QStringLiteral("reconnect 1")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Запуск TCP сервера : Ошибка порт занят")));
    EXPECT_TRUE(texts.contains(
        QStringLiteral("Настройка параметров связи с PLC : Связь с PLC запрещена в настройках системы!!")));
    EXPECT_FALSE(log.contains(QStringLiteral("dumps")));
}

TEST_F(SequencerTest, NoLinkAtStartStartsReconnection)
{
    NetEnabled = true;
    Sequencer s(hooks());
    const QStringList texts = runStart(s);
    EXPECT_FALSE(s.LinkAtStart);
    EXPECT_TRUE(log.contains(QStringLiteral("reconnect 1")));
    EXPECT_TRUE(texts.contains(
        QStringLiteral("Настройка параметров связи с PLC : UDP/IP : 127.0.0.1 port: 5020: возабновление связи...")));
    EXPECT_FALSE(log.contains(QStringLiteral("serverStart"))) << "server switch off: steps 14 and 20 change nothing";
}

TEST_F(SequencerTest, FailuresStopTheStart)
{
    ready = false;
    Sequencer s(hooks());
    runStart(s);
    EXPECT_EQ(s.StartStep, 1) << "step 1 does not advance";
    EXPECT_EQ(s.St_Process, QStringLiteral("Creating PLC_Form Error..."));

    ready = true;
    configErr = QStringLiteral("Значение дампа в списке PLC превышает 4");
    log.clear();
    Sequencer t(hooks());
    runStart(t);
    EXPECT_EQ(t.StartStep, 4);
    EXPECT_TRUE(log.contains(QStringLiteral("message Значение дампа в списке PLC превышает 4")));
    EXPECT_TRUE(log.contains(QStringLiteral("requestClose")));
}

TEST_F(SequencerTest, ExitQuestionAndShutdown)
{
    Sequencer s(hooks());
    for (int answer : {No, Cancel}) {
        prompts->answer(answer);
        s.exitRequest();
        EXPECT_FALSE(s.closeTimerOn);
    }
    EXPECT_EQ(prompts->shown().back().text, QStringLiteral("    Выйти из программы ?    "));
    EXPECT_EQ(prompts->shown().back().buttons, Yes | No | Cancel);
    prompts->answer(Yes);
    lamp = true;
    s.startTimerOn = true;
    s.exitRequest();
    EXPECT_TRUE(s.closeTimerOn);
    EXPECT_FALSE(s.startTimerOn) << "the start-up stops when the shutdown starts";
    log.clear();
    while (s.closeTimerOn)
        s.tickClose();
    EXPECT_EQ(s.CloseStep, 21);
    EXPECT_TRUE(s.CloseAllowed);
    EXPECT_EQ(log, (QStringList{QStringLiteral("refresh 0"), QStringLiteral("disconnect"), QStringLiteral("reconnect 0"),
                                QStringLiteral("hidePlc"), QStringLiteral("partial"), QStringLiteral("closePlc"), QStringLiteral("saveTrends"),
                                QStringLiteral("closeMain")}));
}

TEST_F(SequencerTest, ServiceModeClosesAtOnce)
{
    ServiceMode = true;
    Sequencer s(hooks());
    s.exitRequest();
    EXPECT_TRUE(prompts->shown().empty());
    EXPECT_TRUE(s.CloseAllowed);
    EXPECT_EQ(log, QStringList{QStringLiteral("closeMain")});
}

TEST_F(SequencerTest, MainWindowRefusesCloseUntilAllowed)
{
    QTemporaryDir dir;
    TMonitor m;
    m.create(dir.path(), hooks(), false);
    prompts->answer(No);
    m.show();
    EXPECT_FALSE(m.close());
    EXPECT_TRUE(m.isVisible());
    EXPECT_EQ(prompts->shown().size(), 1u);
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("System/Save/Plot"))).isDir());
    EXPECT_EQ(m.geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(m.width(), 1920);
}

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

TEST_F(ExceptionLineTest, AnExceptionInAnEventHandlerBecomesALineAndTheProgramGoesOn)
{
    QStringList lines;
    ScadaApplication::setExceptionSink([&](const QString &l) { lines << l; });
    QPushButton b;
    b.setObjectName(QStringLiteral("Bad"));
    QObject::connect(&b, &QPushButton::clicked, [] { throw scada::RangeError("Range check error"); });
    // The clicks run from timer events, which pass through the application's notify like every real event.
    QTimer::singleShot(0, &b, [&] { b.click(); });
    QTimer::singleShot(0, &b, [&] { b.click(); });
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
    ScadaApplication::setExceptionSink({});
    ASSERT_EQ(lines.size(), 2) << "both clicks were reported: the first one did not stop the program";
    EXPECT_TRUE(lines.back().contains(QStringLiteral("> QTimer> ")) || lines.back().contains(QStringLiteral("> QPushButton> ")))
        << lines.back().toStdString();
    EXPECT_TRUE(lines.back().endsWith(QStringLiteral("> ERangeError : \"Range check error\" ")));
}

TEST(StartChecks, ScreenTable)
{
    EXPECT_TRUE(ScreenCheckMessage(QSize(1920, 1080)).isEmpty());
    EXPECT_TRUE(ScreenCheckMessage(QSize(2560, 1440)).isEmpty());
    EXPECT_EQ(ScreenCheckMessage(QSize(1920, 1079)),
              QStringLiteral("Разрешение экрана (1920 x 1079)  меньше допустимого (1920 x 1080) \n\rПриложение будет закрыто."));
    EXPECT_FALSE(ScreenCheckMessage(QSize(1919, 1200)).isEmpty());
}

TEST(StartChecks, GuardRefusesASecondHolderAndTakesOverAKilledOnesLock)
{
    QTemporaryDir dir;
    qputenv("SCADA_LOCK_DIR", dir.path().toLocal8Bit());
    {
        SingleInstanceGuard first;
        ASSERT_TRUE(first.acquire());
        SingleInstanceGuard second;
        EXPECT_FALSE(second.acquire());
    }
    // A child takes the lock and is killed without releasing it.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        SingleInstanceGuard g;
        const char ok = g.acquire() ? 'y' : 'n';
        (void)!write(ready[1], &ok, 1);
        pause();
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    EXPECT_EQ(ok, 'y');
    SingleInstanceGuard whileAlive;
    EXPECT_FALSE(whileAlive.acquire());
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    SingleInstanceGuard after;
    EXPECT_TRUE(after.acquire()) << "a stale lock after SIGKILL does not block";
    qunsetenv("SCADA_LOCK_DIR");
    close(ready[0]);
    close(ready[1]);
}

} // namespace
