#pragma once
// The behaviour of the operator login dialog `TPassWorgDlg`: password attempts, its texts and captions, the
// result it hands to the access session, and the editor of the operator list that only the administrator opens.
#include "plc/login/OperatorEditor.h"
#include "plc/login/OperatorList.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <memory>

namespace scada {

inline constexpr int kLoginAttempts = 5;
inline const QSize kLoginSize(518, 328);
inline const QSize kEditorSize(1025, 557);

// What the dialog leaves for the login that showed it.
struct LoginOutcome {
    bool EndRequested = false; // "Закрыть допуск"
    bool Done = false;         // left with a result to apply
    bool Granted = false;      // the last password matched
    int GrantedLevel = 0;
    QString GrantedName;
};

// The controls of the dialog, as the window shows them.
struct PassWorgView {
    QString caption;
    QString password;       // `Password`, shown as "*"
    QString labelMessInPass;
    QString editOperator;
    QString editDop;
    bool passwordPanelEnabled = true;
    bool applyEnabled = false;       // `BitBtn_OK_`
    bool endPanelVisible = false;    // `Panel_END`
    bool editorButtonVisible = false; // `SpBut_Dop`
    bool noEditorButtonVisible = false; // `SpBut_NoDop`
    bool editorPanelEnabled = false;
    bool editorOpen = false;
    QSize size = kLoginSize;

    bool operator==(const PassWorgView &) const = default;
};

class PassWorgCore : public QObject {
    Q_OBJECT
public:
    explicit PassWorgCore(QObject *parent = nullptr, int iterations = kPasswordIterations);

    // A new showing: forgets the result of any earlier one and loads the operator list from `path` (the default
    // file when empty).
    void open(const QString &path = {});
    // Shows who is logged in now, and the key that ends the access when someone is.
    void showLoggedIn();

    // Key pad and keyboard.
    void typeDigit(QChar digit);
    void backspace();
    void clearPassword();
    void setPassword(const QString &text);

    // OK: the typed password against the list; the dialog closes after the last failed attempt.
    void checkPassword();
    // "Применить": the matched operator is the result, and the dialog closes.
    void apply();
    // "Отменить": no result, and the dialog closes.
    void cancel();
    // "Закрыть допуск": the result ends the open access, and the dialog closes.
    void endAccess();

    // The administrator's editor of the operator list (SpBut_Dop / SpBut_NoDop): asks first; the editor works on the
    // list this showing loaded and saves it to its file. None when refused.
    std::unique_ptr<OperatorEditor> openEditor();
    void closeEditor();

    const PassWorgView &view() const { return view_; }
    LoginOutcome outcome() const;
    int attemptsLeft() const { return attemptsLeft_; }
    // Whether the last password matched the administrator's row.
    bool administratorMatched() const { return granted_ && matchedName_ == kAdministratorName; }

signals:
    void changed();
    // The dialog is to be hidden and closed.
    void closeRequested();

private:
    void requestClose();
    void hideEditorButtons();

    PassWorgView view_;
    OperatorList list_;
    QString path_;
    bool granted_ = false;
    bool endRequested_ = false;
    bool done_ = false;
    int grantedLevel_ = 0;
    QString grantedName_;
    QString matchedName_;
    int matchedLevel_ = -1;
    int attemptsLeft_ = 0;
};

} // namespace scada
