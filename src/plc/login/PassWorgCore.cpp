/*
 * Keeps the state of the operator login dialog apart from its widgets: each action changes the
 * `view_` fields and the result fields, then emits `changed()` so the window redraws from
 * `view()`, and emits `closeRequested()` when the dialog is to close. `open()` starts a showing by
 * clearing any earlier result and loading the operator list, and `checkPassword()` matches the
 * typed digits against that list. `apply()`, `cancel()` and `endAccess()` finish the showing, and
 * `outcome()` reads the result afterwards. The editor is handed out only after the administrator's
 * row matched, and it is built on the same list and file path.
 */
#include "plc/login/PassWorgCore.h"

#include "platform/Prompts.h"
#include "tags/StationTable.h"

namespace scada {

namespace {
const QString kCaptionLogin = QStringLiteral("  Пароль оператора");
const QString kCaptionGranted = QStringLiteral("     Доступ разрешен");
const QString kCaptionRefused = QStringLiteral("     Доступ закрыт");
const QString kThenPressOk = QStringLiteral("затем нажмите ОК.");
const QString kUnknownPassword = QStringLiteral(" Пароль не определен ");
const QString kNoPasswords = QStringLiteral("Нет установленных паролей. Доступ невозможен ! ");
const QString kUnreadable = QStringLiteral(" Файл паролей не прочитан: %1. Доступ невозможен ! ");
const QString kDamaged = QStringLiteral(" Файл паролей поврежден: часть записей не прочитана. ");
// The editor never shows a stored password (only "********"), so the question says what it does show.
const QString kEditorQuestion = QStringLiteral(" Будет открыто окно редактирования паролей.    \n"
                                               " Действующие пароли на экран не выводятся: их можно только заменить !\n"
                                               " Продолжить?");
} // namespace

// The login caption and prompt are set here so the view is usable before the first `open()`;
// `iterations` is passed on to the operator list.
PassWorgCore::PassWorgCore(QObject *parent, int iterations) : QObject(parent), list_(iterations)
{
    view_.caption = kCaptionLogin;
    view_.labelMessInPass = kThenPressOk;
}

void PassWorgCore::open(const QString &path)
{
    // A result left over from an earlier showing must never log anybody in again.
    done_ = false;
    granted_ = false;
    endRequested_ = false;
    grantedLevel_ = 0;
    grantedName_.clear();
    matchedName_.clear();
    matchedLevel_ = -1;

    attemptsLeft_ = 0;
    view_.caption = kCaptionLogin;
    view_.labelMessInPass = kThenPressOk;
    view_.password.clear();
    view_.applyEnabled = false;
    view_.editorOpen = false;
    view_.editorPanelEnabled = false;
    hideEditorButtons();
    view_.size = kLoginSize;
    attemptsLeft_ = kLoginAttempts;

    // An empty path falls back to `adminFilePath()`, so the dialog's default argument still loads
    // a file.
    path_ = path.isEmpty() ? adminFilePath() : path;
    const AdminLoadResult r = list_.load(path_);
    // Only a list that loaded enables the password panel. A missing or unreadable file leaves it
    // disabled, so `typeDigit()` and `checkPassword()` ignore all input for this showing.
    view_.passwordPanelEnabled = r.status == AdminLoadResult::Status::Loaded;
    // `changed()` goes out before the modal warnings below, so the window already shows the
    // disabled panel while a prompt waits for OK.
    emit changed();
    switch (r.status) {
    case AdminLoadResult::Status::Missing:
        Prompts::instance().message(PromptKind::Warning, kNoPasswords, {}, Ok);
        break;
    case AdminLoadResult::Status::Unreadable:
        Prompts::instance().message(PromptKind::Warning, kUnreadable.arg(r.error), {}, Ok);
        break;
    case AdminLoadResult::Status::Loaded:
        // A damaged but loaded file still enables login with the rows that were read; the warning
        // only informs.
        if (r.damaged)
            Prompts::instance().message(PromptKind::Warning, kDamaged, {}, Ok);
        break;
    }
}

void PassWorgCore::showLoggedIn()
{
    endRequested_ = false;
    // The fields come from the current access state, not from this showing: with access open they
    // name the operator and level and show the end-access panel, otherwise the level reads "x".
    if (OperatorAccess) {
        view_.editOperator = OperatorName;
        view_.editDop = QString::number(OperatorLevel);
        view_.endPanelVisible = true;
    } else {
        view_.editDop = QStringLiteral("x");
        view_.editOperator.clear();
        view_.endPanelVisible = false;
    }
    emit changed();
}

void PassWorgCore::typeDigit(QChar digit)
{
    // Input is dropped when it is not a digit, when the panel is disabled, or when
    // `kMaxPasswordDigits` (8) digits are already typed, so a ninth digit is ignored.
    if (!digit.isDigit() || view_.password.size() >= kMaxPasswordDigits || !view_.passwordPanelEnabled)
        return;
    view_.password += digit;
    emit changed();
}

void PassWorgCore::backspace()
{
    if (view_.password.isEmpty())
        return;
    view_.password.chop(1);
    emit changed();
}

void PassWorgCore::clearPassword()
{
    if (view_.password.isEmpty())
        return;
    view_.password.clear();
    emit changed();
}

void PassWorgCore::setPassword(const QString &text)
{
    // Keyboard text is cut to `kMaxPasswordDigits`. The digit check is left to the dialog's field
    // validator. Equal text returns early, so redrawing the field never produces another
    // `changed()`.
    const QString t = text.left(kMaxPasswordDigits);
    if (t == view_.password)
        return;
    view_.password = t;
    emit changed();
}

void PassWorgCore::checkPassword()
{
    if (!view_.passwordPanelEnabled)
        return;
    // The match fields are reset first, so a failed try never keeps a match from an earlier one.
    matchedName_.clear();
    granted_ = false;
    matchedLevel_ = -1;
    const QString entered = view_.password;
    // The typed digits leave the view before the lookup, so they are not shown again whatever the
    // result.
    view_.password.clear();

    // `findByPassword` gives the matching row index, or a negative value when no entry matches.
    const int row = list_.findByPassword(entered);
    if (row >= 0) {
        const OperatorEntry &e = list_.entries()[static_cast<size_t>(row)];
        granted_ = true;
        matchedName_ = e.Name;
        matchedLevel_ = e.levelValue();
    }
    // The count shown is the value before the decrement at the end of this method.
    view_.labelMessInPass = QStringLiteral("Осталось попыток: ( %1 )").arg(attemptsLeft_);
    bool closing = false;
    // With no attempts left and no match, `closing` defers `requestClose()` until after
    // `changed()`, so the window draws the refusal before it is asked to close.
    if (attemptsLeft_ <= 0 && !granted_) {
        view_.labelMessInPass = kThenPressOk;
        closing = true;
        attemptsLeft_ = 0;
    }
    if (granted_) {
        view_.editDop = QString::number(matchedLevel_);
        view_.editOperator = matchedName_;
        view_.labelMessInPass.clear();
        // The editor button appears only for the administrator's row, and never while the editor
        // is already open.
        view_.editorButtonVisible = matchedName_ == kAdministratorName && !view_.editorOpen;
        view_.caption = kCaptionGranted;
        grantedLevel_ = matchedLevel_;
        grantedName_ = matchedName_;
        // A match refills the attempt counter.
        attemptsLeft_ = kLoginAttempts;
        view_.applyEnabled = true;
        view_.editorPanelEnabled = true;
    } else {
        view_.editOperator = kUnknownPassword;
        view_.caption = kCaptionRefused;
        view_.applyEnabled = false;
        view_.editorPanelEnabled = false;
        hideEditorButtons();
    }
    done_ = true;
    attemptsLeft_ -= 1;
    emit changed();
    if (closing)
        requestClose();
}

void PassWorgCore::apply()
{
    // `applyEnabled` is set only by a matching `checkPassword()` or by `closeEditor()`, so before
    // a match this does nothing.
    if (!view_.applyEnabled)
        return;
    view_.password.clear();
    done_ = true;
    emit changed();
    requestClose();
}

void PassWorgCore::cancel()
{
    hideEditorButtons();
    view_.editorOpen = false;
    view_.size = kLoginSize;
    view_.passwordPanelEnabled = true;
    // With `done_` false the login takes no result from this showing.
    done_ = false;
    matchedName_.clear();
    view_.password.clear();
    view_.labelMessInPass = kThenPressOk;
    emit changed();
    requestClose();
}

void PassWorgCore::endAccess()
{
    // `EndRequested` and the cleared granted name and level tell the login to close the open
    // access. `cancel()` then closes the dialog, so the outcome ends with `EndRequested` true and
    // `Done` false.
    endRequested_ = true;
    view_.editDop = QStringLiteral("x");
    view_.editOperator.clear();
    matchedName_.clear();
    view_.password.clear();
    granted_ = false;
    matchedLevel_ = -1;
    grantedLevel_ = 0;
    grantedName_.clear();
    view_.endPanelVisible = false;
    cancel();
}

std::unique_ptr<OperatorEditor> PassWorgCore::openEditor()
{
    if (!administratorMatched() || view_.editorOpen)
        return nullptr;
    // Any answer but Yes, Cancel included, returns with the state untouched.
    const int answer = Prompts::instance().message(PromptKind::Warning, kEditorQuestion, {}, Yes | No | Cancel);
    if (answer != Yes)
        return nullptr;
    view_.editorOpen = true;
    view_.size = kEditorSize;
    view_.editorButtonVisible = false;
    view_.noEditorButtonVisible = true;
    view_.applyEnabled = false;
    // While the editor is open, the password panel and apply are disabled, so the matched result
    // can neither change nor be applied until `closeEditor()`.
    view_.passwordPanelEnabled = false;
    emit changed();
    // The caller owns the editor, which is built on the list and file path this showing loaded.
    return std::make_unique<OperatorEditor>(list_, path_);
}

void PassWorgCore::closeEditor()
{
    if (!view_.editorOpen)
        return;
    view_.editorOpen = false;
    view_.size = kLoginSize;
    view_.editorButtonVisible = true;
    view_.noEditorButtonVisible = false;
    // Apply is re-enabled because the editor could only have opened after a match.
    view_.applyEnabled = true;
    view_.passwordPanelEnabled = true;
    emit changed();
}

LoginOutcome PassWorgCore::outcome() const
{
    // A copy of the result fields, read by the login after the dialog has closed.
    LoginOutcome o;
    o.EndRequested = endRequested_;
    o.Done = done_;
    o.Granted = granted_;
    o.GrantedLevel = grantedLevel_;
    o.GrantedName = grantedName_;
    return o;
}

void PassWorgCore::requestClose() { emit closeRequested(); }

void PassWorgCore::hideEditorButtons()
{
    view_.editorButtonVisible = false;
    view_.noEditorButtonVisible = false;
}

} // namespace scada
