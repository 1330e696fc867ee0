#pragma once
// The operator login dialog "  Пароль оператора", and for the administrator the editor of the operator list.
// The behaviour is in PassWorgCore and OperatorEditor; this window binds the controls to them.
#include "plc/login/AccessSession.h"
#include "plc/login/OperatorEditor.h"
#include "plc/login/PassWorgCore.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QWidget;

namespace scada {

class KeyPad;
class Label;
class LedArrow;

class TPassWorgDlg : public QDialog {
    Q_OBJECT
public:
    // `path` names the operator list; empty means "Admin.sys" where the program keeps it.
    explicit TPassWorgDlg(QWidget *parent = nullptr, const QString &path = {}, int iterations = kPasswordIterations);
    ~TPassWorgDlg() override;

    // FormShow and FormActivate, without showing the window (tests show it themselves).
    void prepare();
    // Shows the dialog modally and returns what it leaves for the login.
    LoginOutcome execLogin();

    PassWorgCore &core() { return core_; }
    OperatorEditor *editor() { return editor_.get(); }

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void build();
    QWidget *buildLoginPart();
    QWidget *buildEditorPart();
    void refresh();
    void refreshEditor();
    void onKey(int code);
    void onCloseRequested();
    void onOpenEditor();
    void onEditorButton(QPushButton *button, bool (OperatorEditor::*action)());
    void takeEditorFields();

    PassWorgCore core_;
    QString path_;
    std::unique_ptr<OperatorEditor> editor_;

    Label *explanation_ = nullptr;
    Label *labelInPass_ = nullptr;
    Label *labelMessInPass_ = nullptr;
    LedArrow *arrow_ = nullptr;
    QWidget *passwordPanel_ = nullptr;
    QLineEdit *password_ = nullptr;
    KeyPad *phonePad_ = nullptr;
    QPushButton *okBtn_ = nullptr;
    QLineEdit *editOperator_ = nullptr;
    QLineEdit *editDop_ = nullptr;
    QPushButton *applyBtn_ = nullptr;
    QPushButton *cancelBtn_ = nullptr;
    QWidget *endPanel_ = nullptr;
    QPushButton *endBtn_ = nullptr;
    QWidget *editorPanel_ = nullptr;
    QPushButton *dopBtn_ = nullptr;
    QPushButton *noDopBtn_ = nullptr;

    QWidget *editorPart_ = nullptr;
    QTableWidget *listPass_ = nullptr;
    QLineEdit *operatorEdit_ = nullptr;
    QLineEdit *intPassEdit_ = nullptr;
    QComboBox *levelCombo_ = nullptr;
    QPushButton *addBtn_ = nullptr;
    QPushButton *changeBtn_ = nullptr;
    QPushButton *delBtn_ = nullptr;
    QPushButton *saveBtn_ = nullptr;
};

// SpButtonManClick of the PLC manager: the login dialog, then its result applied to the access session.
void loginOperator(TPassWorgDlg &dialog, AccessSession &session);

} // namespace scada
