// The command interpreter's general commands: whole-line requests, the client check, DUMPRD, LISTCOM, the
// reserved id and the log.
#include "platform/Clock.h"
#include "platform/Codec1251.h"
#include "plc/server/ClientList.h"
#include "plc/server/ServerLog.h"
#include "plc/server/Translator.h"
#include "support/TestSupport.h"
#include "tags/ListEvents.h"
#include "tags/StationTable.h"

#include <QStringList>
#include <algorithm>
#include <future>
#include <memory>
#include <thread>
#include <utility>

using namespace scada;

namespace {

class TranslatorTest : public test::GlobalsFixture {
protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        clients.append(QStringLiteral("U1"), true);
        clients.append(QStringLiteral("U2"), false);
        log.setEnabled(true);
        SetImageWord(0, 10, 0x0001);
        SetImageWord(0, 11, 0xABCD);
    }

    QByteArray ask(const QByteArray &line, TranslatorCaller::Kind kind = TranslatorCaller::Kind::Socket)
    {
        TranslatorCaller caller;
        caller.kind = kind;
        caller.peer = QStringLiteral("127.0.0.1:40001");
        return translator.translate(line, caller);
    }

    FakeClock clock{QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9))};
    ClockScope clockScope{clock};
    test::RussianLocale locale;
    ClientList clients;
    ServerLog log;
    Translator translator{clients, log};
};

struct LineCase {
    const char *request;
    const char *reply;
};

TEST_F(TranslatorTest, RepliesToEachRequestLine)
{
    const LineCase cases[] = {
        {"TIME", "14:05:09"},
        {"time", "14:05:09"},
        {"time ", "NOCOMAND"}, // not a whole-line command, and no client named "time"
        {"TICKCOUNT", "1000"},
        {"QUIT", "QUIT"},
        {"quit", "QUIT"},
        {"U1 DUMPRD 0 10 2", "DMRD_0000000A00020001ABCD"},
        {"U1.DumpRd 0 10 2", "DMRD_0000000A00020001ABCD"},
        {"u1 dumprd 0,10,2", "DMRD_0000000A00020001ABCD"},
        {"U2 DUMPRD 0 0 1", "NOCOMAND"}, // listed but not ticked
        {"U3 DUMPRD 0 0 1", "NOCOMAND"},
        {"U1 DUMPRD 4 0 1", "DMRD_0004000000010000"}, // a station not loaded reads as zeros
        {"U1 DUMPRD 5 0 1", "ERR_P1(5)"},
        {"U1 DUMPRD x 0 1", "ERR_P1(X)"},
        {"U1 DUMPRD -1 0 1", "ERR_P1(-1)"},
        {"U1 DUMPRD 0 2000 1", "ERR_P2(2000)"},
        {"U1 DUMPRD 0 1990 10", "ERR_P3(10)"},
        {"U1 DUMPRD 0 1990 9", "DMRD_000007C60009000000000000000000000000000000000000"},
        {"U1 DUMPRD 0 0 0", "ERR_P3(0)"},
        {"U1 DUMPRD 0 0", "ERR_P3(0)"}, // the reader repeats the last character at the end of the line
        {"U1 LISTCOM Call X", "ERR_P1"},
        {"U1 LISTCOM =", "ERR_P2"},
        {"U1 LISTCOM =   ", "ERR_P2"},
        {"U1 LISTCOM = TX 01", kListcomNoEngine}, // no engine here: the engine's own rules are tested below
        {"U1 LISTRD", "NOCOMAND"},
        {"U1 FROBNICATE 1", "NOCOMAND"},
        {"", "NOCOMAND"},
    };
    for (const LineCase &c : cases)
        EXPECT_EQ(ask(c.request), QByteArray(c.reply)) << c.request;
}

// A refused parameter is quoted with its control characters (and the one byte that is no character in Windows-1251)
// replaced: a lone CR would split the reply line for the client.
TEST_F(TranslatorTest, ErrorRepliesQuoteOnlyPrintableCharacters)
{
    const LineCase cases[] = {
        {"U1 DUMPRD 0\r5 0 1", "ERR_P1(0?5)"},
        {"U1 DUMPRD 0\n1 0 1", "ERR_P1(0?1)"},
        {"U1 DUMPRD 0\t1 0 1", "ERR_P1(0?1)"},
        {"U1 DUMPRD 0 1\x1b[2J 1", "ERR_P2(1?[2J)"},
        {"U1 DUMPRD 0 0 1\x7f" "2", "ERR_P3(1?2)"},
        {"U1 DUMPRD 0 0 1\x98", "ERR_P3(1?)"},
        {"U1 DUMPRD 0 0 1\a\ax", "ERR_P3(1??X)"},
        {"U1 DUMPRD \xC0\xE1 0 1", "ERR_P1(\xC0\xE1)"}, // letters of the code page stay
        {"U1 DUMPRD 0 1~! 1", "ERR_P2(1~!)"},
    };
    for (const LineCase &c : cases)
        EXPECT_EQ(ask(c.request), QByteArray(c.reply)) << QByteArray(c.request).toHex().constData();
}

// What counts as a request of an admitted client (a connection's activity): the interpreter's own answer and the
// look at a line not answered yet agree.
TEST_F(TranslatorTest, RequestsOfAdmittedClientsAreToldApart)
{
    const struct {
        const char *request;
        bool admitted;
    } cases[] = {
        {"U1 DUMPRD 0 0 1", true},
        {"u1.dumprd 0 0 1", true},
        {"U1 FROBNICATE", true}, // an admitted client, answered NOCOMAND
        {"U1", true},
        {"U2 DUMPRD 0 0 1", false}, // listed, not ticked
        {"U9 DUMPRD 0 0 1", false},
        {"GARBAGE !!", false},
        {"TIME", false},
        {"quit", false},
        {"SYS457306.DUMPRD 0 10 1", false}, // the reserved id, from outside the program
        {"", false},
    };
    for (const auto &c : cases) {
        bool admitted = !c.admitted;
        TranslatorCaller caller;
        caller.kind = TranslatorCaller::Kind::Socket;
        translator.translate(c.request, caller, &admitted);
        EXPECT_EQ(admitted, c.admitted) << c.request;
        EXPECT_EQ(translator.fromAdmittedClient(c.request), c.admitted) << c.request;
    }
    bool admitted = false;
    translator.translate(QByteArray("U1 DUMPRD 0 0\0 5", 16), {}, &admitted);
    EXPECT_FALSE(admitted);
    EXPECT_FALSE(translator.fromAdmittedClient(QByteArray("U1 DUMPRD 0 0\0 5", 16)));
    translator.translate("SYS457306.DUMPRD 0 10 1", {}, &admitted);
    EXPECT_TRUE(admitted) << "the program's own calls";
}

TEST_F(TranslatorTest, DateUsesTheLocaleShortMonthWithoutItsPoint)
{
    EXPECT_EQ(fromCp1251(ask("DATE")), QStringLiteral("07.мар.2024"));
    clock.setNow(QDateTime(QDate(2024, 1, 5), QTime(0, 0, 0)));
    EXPECT_EQ(fromCp1251(ask("date")), QStringLiteral("05.янв.2024"));
}

TEST_F(TranslatorTest, ReservedIdIsHonouredOnlyFromInsideTheProgram)
{
    EXPECT_EQ(ask("SYS457306.DUMPRD 0 10 1", TranslatorCaller::Kind::Internal), "DMRD_0000000A00010001");
    EXPECT_EQ(ask("SYS457306.DUMPRD 0 10 1", TranslatorCaller::Kind::Socket), "NOCOMAND");
    EXPECT_EQ(ask("SYS457306.DUMPRD 0 10 1", TranslatorCaller::Kind::PlcLink), "NOCOMAND");
    // Case matters for the reserved id.
    EXPECT_EQ(ask("sys457306.DUMPRD 0 10 1", TranslatorCaller::Kind::Internal), "NOCOMAND");
}

TEST_F(TranslatorTest, LogShowsRequestClientCommandAndParameters)
{
    ask("U1 DUMPRD 0 10 2");
    ask("SYS457306 DUMPRD 0 10 1", TranslatorCaller::Kind::Internal);
    const QStringList expected = {
        "U1 DUMPRD 0 10 2", "U1", "Nm: DUMPRD", "P1: 0", "P2: 10", "P3: 2",
        // the reserved id's request line is not logged and its client shows as "SYS"
        "SYS", "Nm: DUMPRD", "P1: 0", "P2: 10", "P3: 1"};
    EXPECT_EQ(log.lines(), expected);
}

TEST_F(TranslatorTest, LogStopsAtItsLimitUntilCleared)
{
    for (int i = 0; i < 400; ++i)
        ask("U1 DUMPRD 0 0 1");
    EXPECT_EQ(log.count(), kServerLogLimit);
    log.clear();
    ask("TIME");
    EXPECT_EQ(log.lines(), QStringList{"TIME"});
    log.setEnabled(false);
    ask("TIME");
    EXPECT_EQ(log.count(), 1);
}

TEST_F(TranslatorTest, ListcomAnswersWhatTheEngineMadeOfTheLineAndJournalsIt)
{
    QByteArrayList offered;
    QueueOffer answer = QueueOffer::Queued;
    translator.setHooks({[&](const QByteArray &line) {
                             offered.append(line);
                             return answer;
                         },
                         {}});
    const struct {
        QueueOffer offer;
        const char *reply;
    } cases[] = {
        {QueueOffer::Queued, "LSCM"},           {QueueOffer::Full, kListcomQueueFull},
        {QueueOffer::NotCall, kListcomNotCall}, {QueueOffer::NoLabel, kListcomNoLabel},
        {QueueOffer::Params, kListcomParams},   {QueueOffer::NoEnd, kListcomNoEnd},
    };
    // The client acted, not the operator logged in here; a refusal is its own type of row, with its own icon.
    OperatorName = QStringLiteral("Администратор");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reply);
        ClrListAction();
        offered.clear();
        answer = c.offer;
        EXPECT_EQ(ask("U1 LISTCOM = call wr 01 ;"), QByteArray(c.reply));
        EXPECT_EQ(offered, QByteArrayList{"CALL WR 01 ;"}); // upper-cased, trimmed
        ASSERT_EQ(ListEvents.Count, 1);
        const TListAction &a = ListEvents.Items[0];
        const bool queued = c.offer == QueueOffer::Queued;
        EXPECT_EQ(a.Code, queued ? kListcomActionCode : kListcomRefusedActionCode);
        EXPECT_EQ(a.Category, queued ? QStringLiteral("Команда") : QStringLiteral("Отказ"));
        EXPECT_EQ(a.Operator, QStringLiteral("U1"));
        EXPECT_TRUE(a.Message.contains(QStringLiteral("U1 (127.0.0.1:40001)"))) << a.Message.toStdString();
        EXPECT_EQ(a.Message.contains(QStringLiteral("отклонена: ") + QString::fromLatin1(c.reply)), !queued)
            << a.Message.toStdString();
        EXPECT_EQ(a.Value, QStringLiteral("CALL WR 01 ;"));
    }
    // A line from the PLC link is a remote client's too; only the program's own calls act for the operator here.
    answer = QueueOffer::Queued;
    for (const auto &[kind, actor] : {std::pair{TranslatorCaller::Kind::PlcLink, "U1"},
                                      std::pair{TranslatorCaller::Kind::Internal, "Администратор"}}) {
        ClrListAction();
        EXPECT_EQ(ask("U1 LISTCOM = CALL WR 01 ;", kind), QByteArray("LSCM"));
        ASSERT_EQ(ListEvents.Count, 1);
        EXPECT_EQ(ListEvents.Items[0].Operator, QString::fromUtf8(actor));
    }

    // A long line is journaled cut short.
    ClrListAction();
    answer = QueueOffer::NoLabel;
    EXPECT_EQ(ask("U1 LISTCOM = CALL " + QByteArray(16000, 'X') + " ;"), kListcomNoLabel);
    ASSERT_EQ(ListEvents.Count, 1);
    EXPECT_LE(ListEvents.Items[0].Value.size(), 210);

    ClrListAction();
    translator.setHooks({});
    EXPECT_EQ(ask("U1 LISTCOM = CALL WR 03 ;"), kListcomNoEngine);
    EXPECT_EQ(ListEvents.Count, 1);
}

TEST_F(TranslatorTest, ClientListCountsTickedEntriesWithoutRegardToCase)
{
    ClientList list;
    list.setEntries({{QStringLiteral("A"), false}, {QStringLiteral("C"), true}, {QStringLiteral("c"), true}});
    EXPECT_EQ(list.admittedCount("c"), 2);
    EXPECT_EQ(list.admittedCount("A"), 0);
    EXPECT_EQ(list.firstName(), QStringLiteral("A"));
    list.setTicked(0, true);
    EXPECT_EQ(list.admittedCount("a"), 1);
    EXPECT_EQ(list.admittedCount("B"), 0);
}

// A thread asks with the same name again and again; every change of the list, made on any thread, shows in the
// very next answer, and two lists never lend each other their answers.
TEST_F(TranslatorTest, ClientListAnswersEveryChangeAtOnce)
{
    ClientList list;
    EXPECT_EQ(list.admittedCount("m1"), 0);
    list.append(QStringLiteral("M1"), true);
    EXPECT_EQ(list.admittedCount("m1"), 1);
    list.setTicked(0, false);
    EXPECT_EQ(list.admittedCount("m1"), 0);
    list.setEntries({{QStringLiteral("m1"), true}, {QStringLiteral("M1"), true}});
    EXPECT_EQ(list.admittedCount("m1"), 2);
    list.clear();
    EXPECT_EQ(list.admittedCount("m1"), 0);

    ClientList other;
    other.append(QStringLiteral("M1"), true);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.admittedCount("m1"), 0);
        EXPECT_EQ(other.admittedCount("m1"), 1);
    }
    {
        auto gone = std::make_unique<ClientList>();
        EXPECT_EQ(gone->admittedCount("m1"), 0);
        gone.reset();
        auto next = std::make_unique<ClientList>(); // may take the same address
        next->append(QStringLiteral("M1"), true);
        EXPECT_EQ(next->admittedCount("m1"), 1);
    }

    // The operator ticks the name on this thread while a connection thread keeps asking.
    std::promise<void> asked, ticked;
    int before = -1, after = -1;
    std::thread connection([&] {
        before = list.admittedCount("m1");
        asked.set_value();
        ticked.get_future().wait();
        after = list.admittedCount("m1");
    });
    asked.get_future().wait();
    list.append(QStringLiteral("M1"), true);
    ticked.set_value();
    connection.join();
    EXPECT_EQ(before, 0);
    EXPECT_EQ(after, 1);
}

} // namespace

#include "plc/engine/ProtocolEngine.h"
#include "plc/server/TranslatorWiring.h"
#include "tags/ListComand.h"

namespace {

TEST_F(TranslatorTest, EngineQueueAndEngineRequestsAreWired)
{
    ProtocolEngine engine;
    engine.setScript(ProtocolScript::fromText("Start=NOP ;\nWR=TX PAR00 ;\nW1=RET ;\nX=RET ;\n"));
    QStringList messages;
    translator.setHooks({{}, [&](const QString &m) { messages.append(m); }});
    WireTranslatorToEngine(translator, engine);
    EXPECT_EQ(ask("U1 LISTCOM = CALL WR 01 ;"), "LSCM");
    EXPECT_EQ(engine.DListComandBox(), QList<QByteArray>{"CALL WR 01 ;"});
    EXPECT_EQ(ListComand.QueueLen, 1);
    for (int i = 1; i < ProtocolEngine::kQueueMax; ++i)
        engine.Add_ComandList("CALL X ;");
    EXPECT_EQ(ask("U1 LISTCOM = CALL WR 02 ;"), kListcomQueueFull);
    EXPECT_TRUE(translator.hooks().message) << "the message hook is kept";

    // Text received over the link never speaks for the reserved id; the engine's driver calls do.
    log.clear();
    engine.hooks().interpret("SYS457306.DUMPRD 0 0 1", RequestOrigin::PlcLink);
    EXPECT_EQ(log.lines().value(0), QStringLiteral("SYS457306.DUMPRD 0 0 1"));
    EXPECT_EQ(log.lines().value(1), QStringLiteral("SYS457306"));
    log.clear();
    engine.hooks().interpret("SYS457306.CallDriver( 1 );", RequestOrigin::Internal);
    EXPECT_EQ(log.lines().value(0), QStringLiteral("SYS"));
}

// The rules a line from outside the program must meet before the engine queues it.
TEST(QueueLineRules, ACallMustNameALabelGiveItsParametersAndEndWithTheTerminator)
{
    ProtocolEngine engine;
    engine.setScript(ProtocolScript::fromText("Start=NOP ;\n"
                                              "WR=TIMEOUT 500 GOTO Err ;\n"
                                              "WR1=TX PAR_RR00 '06' PAR01 MDBCRC ;\n"
                                              "WR2=RET ;\n"
                                              "Beyond=TX PAR05 ;\n" // after the RET: not WR's
                                              "NoPar=NOP ; PAR04\n"   // after the terminator: never run
                                              "NP=RET ;\n"
                                              "Short=RET ;\n"
                                              "Text=TX PARST ;\n"
                                              "T1=RET ;\n"
                                              "Err=MESSAGE 'NO ANSWER' RET ;\n"));
    const struct {
        QByteArray line;
        QueueOffer offer;
    } cases[] = {
        {"CALL WR 01 02 ;", QueueOffer::Queued},
        {"call wr 01 02 ;", QueueOffer::Queued},
        {"CALL WR 01 02;", QueueOffer::Queued},
        {"  CALL WR 01,02 ;  ", QueueOffer::Queued},
        {"CALL WR 01 02 03 ;", QueueOffer::Queued}, // more than the procedure reads is harmless
        {"CALL WR 01 ;", QueueOffer::Params},
        {"CALL WR ;", QueueOffer::Params},
        {"CALL WR 01 02", QueueOffer::NoEnd},
        {"CALL WR 01 02 ; TX 'FF' ;", QueueOffer::NoEnd},
        {"CALL WR 1 2 3 4 5 6 7 8 9 10 11 12 ;", QueueOffer::NoEnd}, // the engine would run the twelfth
        {"CALL NOSUCH 01 02 ;", QueueOffer::NoLabel},
        {"CALL ;", QueueOffer::NoLabel},
        {"CALL", QueueOffer::NoLabel},
        {"CALL " + QByteArray(16000, 'X') + " ;", QueueOffer::NoLabel},
        {"CALL WR " + QByteArray(300, '1') + " 02 ;", QueueOffer::NoEnd}, // a token the reader cannot read
        {"GOTO WR ;", QueueOffer::NotCall},
        {"TX '01' ;", QueueOffer::NotCall},
        {"", QueueOffer::NotCall},
        {"CALL NOPAR ;", QueueOffer::Queued},
        {"CALL SHORT ;", QueueOffer::Queued},
        {"CALL TEXT X ;", QueueOffer::Params}, // a CALL cannot give the CALLST text
        {"CALLST TEXT ARCLENG 0 ;", QueueOffer::Queued},
        {"CallSt Text ArcLeng 0;", QueueOffer::Queued},
        {"CALLST TEXT ;", QueueOffer::Params},
        {"CALLST TEXT ARCLENG 0", QueueOffer::NoEnd},
        {"CALLST WR 01 02 ;", QueueOffer::Params}, // nor can a CALLST give numbered parameters
        {"CALLST NOPAR ;", QueueOffer::Queued},
        {"CALLST NOSUCH X ;", QueueOffer::NoLabel},
    };
    for (const auto &c : cases)
        EXPECT_EQ(engine.checkQueueLine(c.line), c.offer) << c.line.left(60).constData();
    EXPECT_TRUE(engine.DListComandBox().isEmpty()) << "checking queues nothing";
    EXPECT_EQ(engine.offerComandLine("CALL WR 01 02 ;"), QueueOffer::Queued);
    EXPECT_EQ(engine.offerComandLine("CALL WR 01 ;"), QueueOffer::Params);
    EXPECT_EQ(engine.DListComandBox(), QList<QByteArray>{"CALL WR 01 02 ;"});
}

// What a client could send to the site's own script: only a complete call of one of its write procedures is
// queued; every other line is answered with why, journaled as refused, and leaves the queue as it was.
TEST_F(TranslatorTest, ListcomOnTheSiteScriptQueuesOnlyCompleteCalls)
{
    ProtocolEngine engine;
    QString message;
    ASSERT_TRUE(engine.loadScriptFile(test::sourcePath(QStringLiteral("site/System/Project/NETPROTOCOL.PRT")), message))
        << message.toStdString();
    WireTranslatorToEngine(translator, engine);
    const struct {
        QByteArray request;
        const char *reply;
    } cases[] = {
        {"U1 LISTCOM = CALL NOSUCH 0101 0010 0001 ;", kListcomNoLabel},
        {"U1 LISTCOM = CALL SETWORDDUMP ;", kListcomParams},
        {"U1 LISTCOM = CALL SETWORDDUMP 0101 0010 ;", kListcomParams},
        {"U1 LISTCOM = CALL SETBITDUMP 0101 0010 03 ;", kListcomParams},
        {"U1 LISTCOM = CALL SETWORDDUMP 0101 0010 0001", kListcomNoEnd},
        {"U1 LISTCOM = CALL " + QByteArray(16000, 'A') + " ;", kListcomNoLabel},
        {"U1 LISTCOM = GOTO SETWORDDUMP ;", kListcomNotCall},
        {"U1 LISTCOM = CALL SETWORDDUMP 0101 0010 0001 ;", "LSCM"},
        {"U1 LISTCOM = CALL SETBITDUMP 0101 0010 03 01 ;", "LSCM"},
    };
    int queued = 0;
    for (const auto &c : cases) {
        ClrListAction();
        EXPECT_EQ(ask(c.request), QByteArray(c.reply)) << c.request.left(60).constData();
        const bool accepted = QByteArray(c.reply) == "LSCM";
        queued += accepted;
        EXPECT_EQ(engine.DListComandBox().size(), queued) << c.request.left(60).constData();
        ASSERT_EQ(ListEvents.Count, 1);
        EXPECT_EQ(ListEvents.Items[0].Message.contains(QStringLiteral("отклонена")), !accepted);
    }
}

// A NUL is no separator: a line that holds one is refused whole, whoever sends it.
TEST_F(TranslatorTest, ALineWithANulIsRefused)
{
    translator.setHooks({[](const QByteArray &) { return QueueOffer::Queued; }, {}});
    const QByteArray lines[] = {
        QByteArray("U1 DUMPRD 0 0\0 5", 16), QByteArray("U1 DUMPRD 0 0 1\0", 16), QByteArray("\0U1 DUMPRD 0 0 1", 16),
        QByteArray("TIME\0", 5),             QByteArray("U1\0LISTCOM = CALL WR 01 ;", 25), QByteArray(1, '\0'),
    };
    for (const QByteArray &line : lines)
        for (auto kind : {TranslatorCaller::Kind::Socket, TranslatorCaller::Kind::Internal,
                          TranslatorCaller::Kind::PlcLink})
            EXPECT_EQ(ask(line, kind), kLineNulReply) << line.toHex().constData();
    EXPECT_EQ(ListEvents.Count, 0);
}

} // namespace

#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

// Lines built from the protocol's own words, numbers, delimiters and stray bytes: every one gets a reply and
// nothing throws, from any caller.
TEST_F(TranslatorTest, AnyLineGetsAReply)
{
    const QByteArrayList words = {"U1", "SYS457306", "DUMPRD", "LISTCOM", "LISTRD", "ARCCH", "ARCCHDW", "ARCEV",
                                  "ARCLENG", "ARCF_D", "ARCF_E", "ARCF_PLC", "ARCFILECOUNT", "ARCFILELIST",
                                  "ARCFLDCOUNT", "CALL", "0", "1", "-1", "1999", "2000", "65535", "99999999999",
                                  "240101", "000000", "235959", "..", "=", ".", "*", "(", ")", "/", "\\", ";", ",",
                                  " ", "\xC0\xFF", "TIME", "QUIT"};
    translator.setHooks({[](const QByteArray &) { return QueueOffer::Queued; }, [](const QString &) {}});
    QTemporaryDir dir;
    PLCNet[0].Name = QStringLiteral("N1");
    PLCNet[0].Count = MaxDumpWord;
    PLCNet[0].ArcName = dir.path();
    PLCNetCount = 1;
    test::writeFile(dir.path() + QStringLiteral("/240101/000000.IOM"), QByteArray(48 + 200, '\x01'));
    test::writeFile(dir.path() + QStringLiteral("/EVENTLOG/240101.IOM"), QByteArray(48 + 40, '\x02'));
    QRandomGenerator rng(8);
    for (int i = 0; i < 5000; ++i) {
        QByteArray line;
        const int n = rng.bounded(1, 12);
        for (int k = 0; k < n; ++k) {
            if (rng.bounded(8) == 0)
                line += static_cast<char>(rng.bounded(256));
            else
                line += words[rng.bounded(words.size())];
            if (rng.bounded(3) != 0)
                line += ' ';
        }
        const auto kind = static_cast<TranslatorCaller::Kind>(rng.bounded(3));
        QByteArray reply;
        ASSERT_NO_THROW(reply = ask(line, kind)) << line.toHex().constData();
        ASSERT_FALSE(reply.isEmpty()) << line.toHex().constData();
        const auto control = [](char c) { return (c >= 0 && c < 0x20) || c == 0x7F; };
        ASSERT_FALSE(std::any_of(reply.cbegin(), reply.cend(), control))
            << "a control character in the reply to " << line.toHex().constData();
    }
}

} // namespace
