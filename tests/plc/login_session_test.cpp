// The login dialog's attempts and texts, and the access period they open and close.
#include "plc/login/AccessSession.h"
#include "plc/login/PassWorgCore.h"
#include "platform/Clock.h"
#include "platform/Prompts.h"
#include "login_support.h"
#include "support/TestSupport.h"
#include "tags/ListEvents.h"
#include "tags/StationTable.h"

#include <QSignalSpy>

using namespace scada;
using scada::test::kFastIterations;
using scada::test::kDuty;

namespace {

// Mirrors the code, category and message of a ListEvents item, so whole sequences compare with one
// ==. The defaulted operator== compares member by member.
struct Action {
    int code;
    QString category;
    QString message;
    bool operator==(const Action &) const = default;
};

// Copies the first ListEvents.Count items of the global event list.
std::vector<Action> actions()
{
    std::vector<Action> out;
    for (int i = 0; i < ListEvents.Count; ++i) {
        const TListAction &a = ListEvents.Items[static_cast<size_t>(i)];
        out.push_back({a.Code, a.Category, a.Message});
    }
    return out;
}

// These are the two events expected whenever a login ends without access: code 43 for the attempt,
// then code 34 for the block.
const std::vector<Action> kBlocked = {{43, QStringLiteral("допуск"), QStringLiteral("Попытка ввести код оператора")},
                                      {34, QStringLiteral("допуск"), QStringLiteral("Допуск к управлению блокирован")}};

// Before each test, an operator file with the administrator and kDuty is written to the temporary
// folder, after the base fixture's own setup.
class LoginSession : public scada::test::GlobalsFixture {
protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        // The list is only a means of writing the file; the core reads the file itself in open().
        OperatorList list(kFastIterations);
        add(list, kAdministratorName, u"12345", "5");
        add(list, kDuty, u"123", "2");
        ASSERT_TRUE(list.save(path()));
    }

    static void add(OperatorList &list, const QString &name, QStringView pass, const QString &level)
    {
        OperatorEntry e;
        e.Number = list.size() + 1;
        e.Name = name;
        e.Password = list.hash(pass);
        e.Level = level;
        list.entries().push_back(e);
    }

    QString path() const { return dir.filePath("Admin.sys"); }

    // Starts one showing of the dialog: open() reads the file, and showLoggedIn() fills the view.
    void show()
    {
        core.open(path());
        core.showLoggedIn();
    }

    // Sets the password and presses OK.
    void enter(const QString &password)
    {
        core.setPassword(password);
        core.checkPassword();
    }

    // SpButtonManClick: the dialog is shown, used, closed, then its result applied.
    void loginWith(const QString &password)
    {
        show();
        enter(password);
        core.apply();
        session.applyLogin(core.outcome());
    }

    // clock is declared before clockScope, and core before the closes spy that watches it, so each
    // is constructed before its user.
    QTemporaryDir dir;
    ScriptedPromptsScope prompts;
    FakeClock clock;
    ClockScope clockScope{clock};
    PassWorgCore core{nullptr, kFastIterations};
    AccessSession session;
    QSignalSpy closes{&core, &PassWorgCore::closeRequested};
};

} // namespace

TEST_F(LoginSession, FiveWrongPasswordsAreCountedAndTheSixthCloses)
{
    show();
    EXPECT_EQ(core.view().caption, QStringLiteral("  Пароль оператора"));
    EXPECT_EQ(core.view().labelMessInPass, QStringLiteral("затем нажмите ОК."));
    // Wrong passwords count down from 5 to 1. Each one clears the field, disables apply and shows
    // the denied caption, and none closes the dialog.
    for (int left = 5; left >= 1; --left) {
        enter("999");
        EXPECT_EQ(core.view().labelMessInPass, QStringLiteral("Осталось попыток: ( %1 )").arg(left));
        EXPECT_EQ(core.view().caption, QStringLiteral("     Доступ закрыт"));
        EXPECT_EQ(core.view().editOperator, QStringLiteral(" Пароль не определен "));
        EXPECT_TRUE(core.view().password.isEmpty());
        EXPECT_FALSE(core.view().applyEnabled);
        EXPECT_EQ(closes.count(), 0);
    }
    // The sixth wrong password closes the dialog once and resets the hint. The outcome is done but
    // not granted.
    enter("999");
    EXPECT_EQ(closes.count(), 1);
    EXPECT_EQ(core.view().labelMessInPass, QStringLiteral("затем нажмите ОК."));
    const LoginOutcome o = core.outcome();
    EXPECT_TRUE(o.Done);
    EXPECT_FALSE(o.Granted);

    // Applying the failed outcome clears access, sets level 0 and logs exactly the two kBlocked
    // events.
    session.applyLogin(o);
    EXPECT_FALSE(OperatorAccess);
    EXPECT_EQ(OperatorLevel, 0);
    EXPECT_EQ(actions(), kBlocked);
    EXPECT_EQ(session.view().clearance, QStringLiteral("0"));
    EXPECT_EQ(session.view().buttonCaption, QStringLiteral("Допуск (x)"));
}

TEST_F(LoginSession, AMatchAfterFourWrongGrantsAndRestoresTheCounter)
{
    show();
    for (int i = 0; i < 4; ++i)
        enter("321");
    // After four wrong passwords one attempt is left. The match then resets the counter to 4.
    EXPECT_EQ(core.attemptsLeft(), 1);
    enter("123");
    EXPECT_EQ(core.attemptsLeft(), 4);
    EXPECT_EQ(core.view().caption, QStringLiteral("     Доступ разрешен"));
    EXPECT_EQ(core.view().editOperator, kDuty);
    EXPECT_EQ(core.view().editDop, QStringLiteral("2"));
    EXPECT_TRUE(core.view().labelMessInPass.isEmpty());
    EXPECT_TRUE(core.view().applyEnabled);
    EXPECT_FALSE(core.view().editorButtonVisible); // only the administrator gets the editor

    core.apply();
    EXPECT_EQ(closes.count(), 1);
    // Ten minutes become 600 seconds in both ManualTime and ManualTimeOn, and the progress bar
    // runs from 600.
    session.setIntervalMinutes(10);
    session.applyLogin(core.outcome());
    EXPECT_TRUE(OperatorAccess);
    EXPECT_EQ(OperatorName, kDuty);
    EXPECT_EQ(OperatorLevel, 2);
    EXPECT_EQ(ManualTime, 600);
    EXPECT_EQ(ManualTimeOn, 600);
    const AccessView &v = session.view();
    EXPECT_EQ(v.buttonCaption, QStringLiteral("Допуск (2)"));
    EXPECT_EQ(v.operatorName, kDuty);
    EXPECT_EQ(v.clearance, QStringLiteral("2"));
    EXPECT_EQ(v.progressMax, 600);
    EXPECT_EQ(v.progressPos, 600);
    EXPECT_TRUE(v.timerOn);
    EXPECT_TRUE(v.offVisible);
    // A grant logs one event, code 43, that carries the operator's name.
    ASSERT_EQ(ListEvents.Count, 1);
    EXPECT_EQ(actions()[0], (Action{43, QStringLiteral("допуск"), QStringLiteral("Допуск оператора : Дежурный")}));
    EXPECT_EQ(ListEvents.Items[0].Operator, kDuty);
}

TEST_F(LoginSession, PasswordsCompareAsText)
{
    show();
    // A leading or trailing extra digit, a short prefix, an empty field and a letter are all
    // refused; only the exact text grants.
    for (const QString wrong : {"0123", "1230", "12", "", "12a"}) {
        enter(wrong);
        EXPECT_FALSE(core.outcome().Granted) << wrong.toStdString();
    }
    enter("123");
    EXPECT_TRUE(core.outcome().Granted);
}

TEST_F(LoginSession, CancelAfterAMatchChangesNothing)
{
    loginWith("12345");
    ASSERT_TRUE(OperatorAccess);
    const int before = ListEvents.Count;
    show();
    enter("123");
    core.cancel();
    // The closes count is 2: one from the first login's apply and one from cancel. The
    // administrator's access and the event list stay unchanged.
    EXPECT_EQ(closes.count(), 2);
    session.applyLogin(core.outcome());
    EXPECT_TRUE(OperatorAccess);
    EXPECT_EQ(OperatorName, kAdministratorName);
    EXPECT_EQ(OperatorLevel, 5);
    EXPECT_EQ(ListEvents.Count, before);
}

TEST_F(LoginSession, AFailedLoginEndsTheOpenAccess)
{
    loginWith("123");
    ASSERT_TRUE(OperatorAccess);
    ClrListAction();
    show();
    // While access is open, showing the dialog offers the end panel with the current operator and
    // level.
    EXPECT_TRUE(core.view().endPanelVisible);
    EXPECT_EQ(core.view().editOperator, kDuty);
    EXPECT_EQ(core.view().editDop, QStringLiteral("2"));
    enter("555");
    core.clearPassword(); // the window closed by its frame, without "Отменить"
    // A wrong password followed by closing ends the open access and its countdown, and logs the
    // two kBlocked events.
    session.applyLogin(core.outcome());
    EXPECT_FALSE(OperatorAccess);
    EXPECT_TRUE(OperatorName.isEmpty());
    EXPECT_EQ(OperatorLevel, 0);
    EXPECT_EQ(ManualTimeOn, 0);
    EXPECT_FALSE(session.view().timerOn);
    EXPECT_FALSE(session.view().offVisible);
    EXPECT_EQ(actions(), kBlocked);
}

TEST_F(LoginSession, CloseAccessInTheDialog)
{
    loginWith("123");
    ClrListAction();
    show();
    // Ending access in the dialog closes it and shows "x" as the level. The outcome requests the
    // end without granting.
    core.endAccess();
    EXPECT_EQ(closes.count(), 2);
    EXPECT_EQ(core.view().editDop, QStringLiteral("x"));
    EXPECT_FALSE(core.view().endPanelVisible);
    const LoginOutcome o = core.outcome();
    EXPECT_TRUE(o.EndRequested);
    EXPECT_FALSE(o.Granted);
    session.applyLogin(o);
    EXPECT_FALSE(OperatorAccess);
    EXPECT_EQ(actions(), kBlocked);
    // The next showing starts afresh.
    show();
    EXPECT_FALSE(core.outcome().EndRequested);
    EXPECT_FALSE(core.view().endPanelVisible);
    EXPECT_EQ(core.view().editDop, QStringLiteral("x"));
}

TEST_F(LoginSession, ANewShowingNeverReplaysAnEarlierGrant)
{
    loginWith("123");
    session.endAccess();
    ClrListAction();
    show();
    core.clearPassword(); // closed at once, no password entered
    // The dialog closed with no password leaves an outcome that is not done. Applying it neither
    // reopens access nor logs anything.
    const LoginOutcome o = core.outcome();
    EXPECT_FALSE(o.Done);
    EXPECT_FALSE(o.Granted);
    session.applyLogin(o);
    EXPECT_FALSE(OperatorAccess);
    EXPECT_EQ(ListEvents.Count, 0);
}

TEST_F(LoginSession, CountdownEndsAccessWithLevelMinusOne)
{
    session.setIntervalMinutes(10);
    loginWith("12345");
    const int logged = ListEvents.Count;
    QSignalSpy changes(&session, &AccessSession::changed);
    // 599 one-second ticks leave one second, and each tick emits changed once.
    for (int i = 1; i < 600; ++i) {
        clock.advanceMs(1000);
        session.tickManual();
    }
    EXPECT_TRUE(OperatorAccess);
    EXPECT_EQ(session.view().progressPos, 1);
    EXPECT_EQ(session.view().secondsLeft, 1);
    EXPECT_EQ(changes.count(), 599);
    // The 600th tick ends access with level -1, unlike the 0 of a refused login, and logs no
    // event.
    clock.advanceMs(1000);
    session.tickManual();
    EXPECT_FALSE(OperatorAccess);
    EXPECT_TRUE(OperatorName.isEmpty());
    EXPECT_EQ(OperatorLevel, -1);
    EXPECT_EQ(ManualTimeOn, 0);
    const AccessView &v = session.view();
    EXPECT_EQ(v.clearance, QStringLiteral("-1"));
    EXPECT_EQ(v.buttonCaption, QStringLiteral("Допуск (x)"));
    EXPECT_EQ(v.progressPos, 0);
    EXPECT_FALSE(v.timerOn);
    EXPECT_FALSE(v.offVisible);
    EXPECT_EQ(ListEvents.Count, logged); // running out is not an operator action
    clock.advanceMs(1000);
    session.tickManual(); // a late tick after the end does nothing
    // The count is 600 after 601 ticks, so the tick after the end emitted nothing.
    EXPECT_EQ(changes.count(), 600);
}

TEST_F(LoginSession, LateTicksNeverLengthenTheAccess)
{
    session.setIntervalMinutes(1);
    loginWith("123");
    // One tick after 45 s of a 60 s interval leaves 15 s, so the time left follows the clock, not
    // the number of ticks.
    clock.advanceMs(45'000); // the GUI thread was busy
    session.tickManual();
    EXPECT_EQ(session.view().progressPos, 15);
    clock.advanceMs(15'000);
    session.tickManual();
    EXPECT_FALSE(OperatorAccess);
}

TEST_F(LoginSession, IntervalIsLimited)
{
    const struct {
        int set, got;
    } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {600, 600}, {601, 600}, {10, 10}};
    for (const auto &c : cases) {
        session.setIntervalMinutes(c.set);
        EXPECT_EQ(session.intervalMinutes(), c.got) << c.set;
    }
}

TEST_F(LoginSession, NoOperatorFileMeansNoLogin)
{
    QFile::remove(path());
    core.open(path());
    // Without the file, one warning is shown and the password panel is disabled.
    ASSERT_EQ(prompts->shown().size(), 1u);
    EXPECT_EQ(prompts->shown()[0].text, QStringLiteral("Нет установленных паролей. Доступ невозможен ! "));
    EXPECT_EQ(prompts->shown()[0].kind, PromptKind::Warning);
    EXPECT_FALSE(core.view().passwordPanelEnabled);
    // Digits and OK are both ignored, so nothing is granted.
    core.typeDigit(QLatin1Char('1'));
    EXPECT_TRUE(core.view().password.isEmpty());
    core.setPassword("12345");
    core.checkPassword();
    EXPECT_FALSE(core.outcome().Done);
}

TEST_F(LoginSession, KeyPadEditsTheField)
{
    show();
    // Of ten digits only the first eight are kept; backspace drops the last; a non-digit is
    // ignored.
    for (QChar c : QStringLiteral("1234567890"))
        core.typeDigit(c);
    EXPECT_EQ(core.view().password, QStringLiteral("12345678")); // at most eight characters
    core.backspace();
    EXPECT_EQ(core.view().password, QStringLiteral("1234567"));
    core.clearPassword();
    EXPECT_TRUE(core.view().password.isEmpty());
    core.typeDigit(QLatin1Char('x'));
    EXPECT_TRUE(core.view().password.isEmpty());
}

TEST_F(LoginSession, EditorOpensOnlyForTheAdministratorAfterTheQuestion)
{
    show();
    enter("123");
    // kDuty cannot open the editor. After the administrator's password, a No answer keeps it
    // closed.
    EXPECT_FALSE(core.openEditor());
    enter("12345");
    EXPECT_TRUE(core.view().editorButtonVisible);
    prompts->answer(No);
    EXPECT_FALSE(core.openEditor());
    EXPECT_FALSE(core.view().editorOpen);
    prompts->answer(Yes);
    // Yes opens the editor, grows the window to kEditorSize and disables apply and the password
    // panel.
    ASSERT_TRUE(core.openEditor());
    EXPECT_EQ(prompts->shown().back().buttons, Yes | No | Cancel);
    // The question says what the editor does: it shows no password, it replaces them.
    EXPECT_EQ(prompts->shown().back().text, QStringLiteral(" Будет открыто окно редактирования паролей.    \n"
                                                           " Действующие пароли на экран не выводятся: их можно "
                                                           "только заменить !\n Продолжить?"));
    EXPECT_TRUE(core.view().editorOpen);
    EXPECT_EQ(core.view().size, kEditorSize);
    EXPECT_FALSE(core.view().editorButtonVisible);
    EXPECT_TRUE(core.view().noEditorButtonVisible);
    EXPECT_FALSE(core.view().applyEnabled);
    EXPECT_FALSE(core.view().passwordPanelEnabled);
    // Closing the editor restores the login size and the controls.
    core.closeEditor();
    EXPECT_EQ(core.view().size, kLoginSize);
    EXPECT_TRUE(core.view().editorButtonVisible);
    EXPECT_TRUE(core.view().applyEnabled);
    EXPECT_TRUE(core.view().passwordPanelEnabled);
    // A wrong password afterwards hides the editor button again.
    enter("1");
    EXPECT_FALSE(core.view().editorButtonVisible);
    EXPECT_FALSE(core.openEditor());
}

TEST_F(LoginSession, AttachedTimerRunsOnlyWhileAccessIsOpen)
{
    QTimer timer;
    session.attachTimer(&timer);
    EXPECT_FALSE(timer.isActive());
    // Attaching sets a 1000 ms interval but leaves the timer stopped until a login.
    EXPECT_EQ(timer.interval(), 1000);
    loginWith("123");
    EXPECT_TRUE(timer.isActive());
    session.endAccess();
    EXPECT_FALSE(timer.isActive());
    session.setIntervalMinutes(1);
    loginWith("123");
    clock.advanceMs(60'000);
    // The braces supply QTimer's private signal tag. A full minute on the clock ends access and
    // stops the timer.
    emit timer.timeout({}); // as the event loop would
    EXPECT_FALSE(OperatorAccess);
    EXPECT_FALSE(timer.isActive());
}
