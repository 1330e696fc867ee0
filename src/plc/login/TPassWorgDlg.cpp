/*
 * Builds the Qt window for the operator login and keeps it a mirror of `PassWorgCore`. Widget
 * signals call core methods, the core's `changed()` runs `refresh()`, which copies every view
 * field into the widgets, and `closeRequested()` ends the modal loop. The window has a fixed-width
 * login part and an editor part that is visible only while the core reports the editor open. The
 * `OperatorEditor` is owned here in `editor_`: it is created through `core_.openEditor()` and
 * dropped when the editor is hidden or the dialog closes. `execLogin()` resets the core before
 * each showing and returns its outcome once `exec()` returns.
 */
#include "plc/login/TPassWorgDlg.h"

#include "platform/Diagnostics.h"
#include "platform/ExceptionLine.h"
#include "platform/widgets/ApplyChanged.h"
#include "platform/widgets/KeyPad.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Leds.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>
#include <utility>

namespace scada {

namespace {

const QString kExplanation = QStringLiteral("  При соответствии пароля,  оператору \n"
                                            "  будет разрешен доступ  к управлению\n"
                                            "  системой  на  своем  уровне  допуска.\n"
                                            " \n"
                                            "   Информация о действиях оператора\n"
                                            "              будет записана в журнал.");
// Digits only, as many as a password may have.
const QRegularExpression kPasswordDigits(QStringLiteral("[0-9]{0,8}"));

QPushButton *dlgButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // With auto-default off, Enter never goes to the focused button, only to the one button made
    // default.
    b->setAutoDefault(false);
    return b;
}

QLineEdit *dlgField(const QString &name, QWidget *parent, bool readOnly)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(readOnly);
    return e;
}

} // namespace

// `iterations` goes straight to the core, which passes it on to its operator list.
TPassWorgDlg::TPassWorgDlg(QWidget *parent, const QString &path, int iterations)
    : QDialog(parent), core_(nullptr, iterations), path_(path)
{
    setObjectName(QStringLiteral("PassWorgDlg"));
    setWindowTitle(core_.view().caption);
    build();
    connect(&core_, &PassWorgCore::changed, this, guarded(&core_, this, &TPassWorgDlg::refresh));
    connect(&core_, &PassWorgCore::closeRequested, this, guarded(&core_, this, &TPassWorgDlg::onCloseRequested));
    // The first `refresh()` matches the widgets to the core's initial view before any `open()`.
    refresh();
}

TPassWorgDlg::~TPassWorgDlg() = default;

void TPassWorgDlg::build()
{
    auto *top = new QHBoxLayout(this);
    top->setContentsMargins(6, 6, 6, 6);
    top->addWidget(buildLoginPart());
    editorPart_ = buildEditorPart();
    // Stretch 1 gives the editor part all the width beyond the fixed login part once the window
    // grows to `kEditorSize`.
    top->addWidget(editorPart_, 1);
}

QWidget *TPassWorgDlg::buildLoginPart()
{
    auto *part = new QWidget(this);
    // 518 − 12 = 506 pixels, leaving room for the 6-pixel margins that `build()` sets on each
    // side.
    part->setFixedWidth(kLoginSize.width() - 12);
    auto *cols = new QHBoxLayout(part);
    cols->setContentsMargins(0, 0, 0, 0);

    auto *left = new QVBoxLayout;
    explanation_ = new Label(kExplanation, part);
    explanation_->setObjectName(QStringLiteral("LabelInfo"));
    left->addWidget(explanation_);
    auto *result = new QFormLayout;
    editOperator_ = dlgField(QStringLiteral("EditOperator"), part, true);
    editDop_ = dlgField(QStringLiteral("EditDop"), part, true);
    result->addRow(QStringLiteral("Оператор"), editOperator_);
    result->addRow(QStringLiteral("Допуск"), editDop_);
    left->addLayout(result);

    endPanel_ = new QWidget(part);
    endPanel_->setObjectName(QStringLiteral("Panel_END"));
    auto *endRow = new QHBoxLayout(endPanel_);
    endRow->setContentsMargins(0, 0, 0, 0);
    endBtn_ = dlgButton(QStringLiteral("BitBtn_END"), QStringLiteral("Закрыть допуск"), endPanel_);
    endRow->addWidget(endBtn_);
    left->addWidget(endPanel_);

    editorPanel_ = new QWidget(part);
    editorPanel_->setObjectName(QStringLiteral("Panel_Dop"));
    auto *edRow = new QHBoxLayout(editorPanel_);
    edRow->setContentsMargins(0, 0, 0, 0);
    dopBtn_ = dlgButton(QStringLiteral("SpBut_Dop"), QStringLiteral("Пароли..."), editorPanel_);
    dopBtn_->setToolTip(QStringLiteral("Редактирование списка паролей"));
    noDopBtn_ = dlgButton(QStringLiteral("SpBut_NoDop"), QStringLiteral("Скрыть пароли"), editorPanel_);
    edRow->addWidget(dopBtn_);
    edRow->addWidget(noDopBtn_);
    left->addWidget(editorPanel_);
    left->addStretch(1);

    auto *buttons = new QHBoxLayout;
    applyBtn_ = dlgButton(QStringLiteral("BitBtn_OK_"), QStringLiteral("Применить"), part);
    cancelBtn_ = dlgButton(QStringLiteral("CancelBtn"), QStringLiteral("Отменить"), part);
    buttons->addWidget(applyBtn_);
    buttons->addWidget(cancelBtn_);
    left->addLayout(buttons);
    cols->addLayout(left, 1);

    passwordPanel_ = new QWidget(part);
    passwordPanel_->setObjectName(QStringLiteral("Panel_Pass"));
    auto *right = new QVBoxLayout(passwordPanel_);
    right->setContentsMargins(0, 0, 0, 0);
    labelInPass_ = new Label(QStringLiteral("Введите пароль."), passwordPanel_);
    labelInPass_->setObjectName(QStringLiteral("LabelInPass"));
    right->addWidget(labelInPass_);
    auto *passRow = new QHBoxLayout;
    arrow_ = new LedArrow(passwordPanel_);
    arrow_->setObjectName(QStringLiteral("LedArrow"));
    arrow_->setDirection(LedArrow::Direction::Right);
    arrow_->setFixedSize(24, 20);
    password_ = dlgField(QStringLiteral("Password"), passwordPanel_, false);
    password_->setEchoMode(QLineEdit::Password);
    password_->setMaxLength(kMaxPasswordDigits);
    // The validator allows an empty string, so the field can still be cleared from the keyboard.
    password_->setValidator(new QRegularExpressionValidator(kPasswordDigits, password_));
    passRow->addWidget(arrow_);
    passRow->addWidget(password_);
    right->addLayout(passRow);
    labelMessInPass_ = new Label(passwordPanel_);
    labelMessInPass_->setObjectName(QStringLiteral("LabelMessInPass"));
    right->addWidget(labelMessInPass_);
    phonePad_ = new KeyPad(passwordPanel_);
    phonePad_->setObjectName(QStringLiteral("PhonePad"));
    phonePad_->setCaption(KeyPad::kLeftKey, QStringLiteral("<-"));
    phonePad_->setCaption(KeyPad::kRightKey, QStringLiteral("DEL"));
    phonePad_->setMinimumSize(150, 150);
    right->addWidget(phonePad_, 1);
    okBtn_ = dlgButton(QStringLiteral("OKBtn"), QStringLiteral("OK"), passwordPanel_);
    okBtn_->setDefault(true); // Enter anywhere in the dialog
    right->addWidget(okBtn_);
    cols->addWidget(passwordPanel_);

    // `textEdited` fires only for user edits, not for text set from `refresh()`, so the core's own
    // update never loops back into `setPassword()`.
    connect(password_, &QLineEdit::textEdited, &core_, guarded(password_, &core_, &PassWorgCore::setPassword));
    connect(phonePad_, &KeyPad::keyClicked, this, guarded(phonePad_, this, &TPassWorgDlg::onKey));
    // Each button is paired with a core method. The click first records the button with
    // `SetLastAction`, then calls that method on `core_`.
    const std::pair<QPushButton *, void (PassWorgCore::*)()> keys[] = {{okBtn_, &PassWorgCore::checkPassword},
                                                                        {applyBtn_, &PassWorgCore::apply},
                                                                        {cancelBtn_, &PassWorgCore::cancel},
                                                                        {endBtn_, &PassWorgCore::endAccess}};
    // Named copies: clang 14, which builds the fuzz targets, cannot capture a structured binding.
    for (const auto &[key, click] : keys)
        connect(key, &QPushButton::clicked, this, guarded(key, [this, key = key, click = click] {
                    SetLastAction(key);
                    (core_.*click)();
                }));
    connect(dopBtn_, &QPushButton::clicked, this, guarded(dopBtn_, this, &TPassWorgDlg::onOpenEditor));
    connect(noDopBtn_, &QPushButton::clicked, this, guarded(noDopBtn_, [this] {
                // The core goes first so its `changed()` redraws the window without the editor
                // part; only then is the editor object dropped.
                core_.closeEditor();
                editor_.reset();
            }));
    return part;
}

QWidget *TPassWorgDlg::buildEditorPart()
{
    auto *part = new QWidget(this);
    part->setObjectName(QStringLiteral("Panel_Editor"));
    auto *lay = new QVBoxLayout(part);
    lay->setContentsMargins(0, 0, 0, 0);
    listPass_ = new QTableWidget(0, 4, part);
    listPass_->setObjectName(QStringLiteral("ListPass"));
    listPass_->setHorizontalHeaderLabels({QString(), QStringLiteral("Оператор"), QStringLiteral("Пароль"),
                                          QStringLiteral("Допуск")});
    listPass_->verticalHeader()->hide();
    // Cells are never edited in place; all changes go through the fields below the table.
    listPass_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listPass_->setSelectionBehavior(QAbstractItemView::SelectRows);
    listPass_->setSelectionMode(QAbstractItemView::SingleSelection);
    listPass_->horizontalHeader()->setStretchLastSection(true);
    listPass_->setColumnWidth(0, 40);
    listPass_->setColumnWidth(1, 200);
    listPass_->setColumnWidth(2, 120);
    lay->addWidget(listPass_, 1);

    auto *form = new QFormLayout;
    operatorEdit_ = dlgField(QStringLiteral("OperatorEdit"), part, false);
    operatorEdit_->setMaxLength(kMaxOperatorNameLength);
    intPassEdit_ = dlgField(QStringLiteral("IntPassEdit"), part, false);
    intPassEdit_->setEchoMode(QLineEdit::Password);
    intPassEdit_->setMaxLength(kMaxPasswordDigits);
    intPassEdit_->setValidator(new QRegularExpressionValidator(kPasswordDigits, intPassEdit_));
    intPassEdit_->setPlaceholderText(QStringLiteral("новый пароль"));
    levelCombo_ = new QComboBox(part);
    levelCombo_->setObjectName(QStringLiteral("ComBoxDopEdit"));
    // The combo index equals the level number, so `setLevel(currentIndex())` and
    // `setCurrentIndex(ComBoxDopEdit)` map with no conversion.
    for (int i = 0; i <= kMaxOperatorLevel; ++i)
        levelCombo_->addItem(QString::number(i));
    form->addRow(QStringLiteral("Оператор"), operatorEdit_);
    form->addRow(QStringLiteral("Пароль"), intPassEdit_);
    form->addRow(QStringLiteral("Допуск"), levelCombo_);
    lay->addLayout(form);

    auto *row = new QHBoxLayout;
    addBtn_ = dlgButton(QStringLiteral("BitBtn_ADD"), QStringLiteral("Добавить"), part);
    changeBtn_ = dlgButton(QStringLiteral("BitBtnChage"), QStringLiteral("Изменить"), part);
    delBtn_ = dlgButton(QStringLiteral("BitBtnDel"), QStringLiteral("Удалить"), part);
    saveBtn_ = dlgButton(QStringLiteral("SpBut_Save"), QStringLiteral("Сохранить"), part);
    for (auto *b : {addBtn_, changeBtn_, delBtn_, saveBtn_})
        row->addWidget(b);
    lay->addLayout(row);

    connect(listPass_, &QTableWidget::currentCellChanged, this, guarded(listPass_, [this](int r, int, int, int) {
                // `r` is -1 when the table loses its current cell, and `editor_` is null while the
                // editor is closed; both cases are skipped.
                if (editor_ && r >= 0)
                    editor_->selectRow(r);
            }));
    // Every editor button is routed through `onEditorButton()`, which feeds the fields to the
    // editor before the action runs.
    const std::pair<QPushButton *, bool (OperatorEditor::*)()> keys[] = {{addBtn_, &OperatorEditor::add},
                                                                          {changeBtn_, &OperatorEditor::change},
                                                                          {delBtn_, &OperatorEditor::remove},
                                                                          {saveBtn_, &OperatorEditor::save}};
    for (const auto &[key, action] : keys)
        connect(key, &QPushButton::clicked, this,
                guarded(key, [this, key = key, action = action] { onEditorButton(key, action); }));
    return part;
}

void TPassWorgDlg::prepare()
{
    // Any editor left from an earlier showing is dropped before `open()` reloads the list.
    editor_.reset();
    core_.open(path_);
    core_.showLoggedIn();
    password_->setFocus();
}

LoginOutcome TPassWorgDlg::execLogin()
{
    prepare();
    // `exec()` blocks until `onCloseRequested()` or `closeEvent()` calls `done()`.
    exec();
    return core_.outcome();
}

void TPassWorgDlg::refresh()
{
    const PassWorgView &v = core_.view();
    setWindowTitle(v.caption);
    setChangedText(password_, v.password);
    labelMessInPass_->setText(v.labelMessInPass);
    setChangedText(editOperator_, v.editOperator);
    setChangedText(editDop_, v.editDop);
    passwordPanel_->setEnabled(v.passwordPanelEnabled);
    applyBtn_->setEnabled(v.applyEnabled);
    endPanel_->setVisible(v.endPanelVisible);
    dopBtn_->setVisible(v.editorButtonVisible);
    noDopBtn_->setVisible(v.noEditorButtonVisible);
    editorPanel_->setEnabled(v.editorPanelEnabled);
    // The arrow lights while the last checked password matched.
    arrow_->setActive(core_.outcome().Granted);
    editorPart_->setVisible(v.editorOpen);
    // The window is fixed at `kLoginSize` or at `kEditorSize`, depending on which one the core
    // chose.
    setFixedSize(v.size);
    refreshEditor();
}

void TPassWorgDlg::refreshEditor()
{
    if (!editor_)
        return;
    const auto &rows = editor_->list().entries();
    // Blocking signals keeps `setCurrentCell` below from emitting `currentCellChanged`, which
    // would call `selectRow` back on the editor in the middle of a redraw.
    const QSignalBlocker block(listPass_);
    // The row count follows the list, so rows beyond its end are removed after an entry is
    // deleted.
    listPass_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const OperatorEntry &e = rows[static_cast<size_t>(r)];
        // The password column only says whether one is set: passwords are never shown.
        const QString cells[] = {QString::number(e.Number), e.Name,
                                 e.Password ? QStringLiteral("********") : QString(), e.Level};
        for (int c = 0; c < 4; ++c) {
            auto *item = listPass_->item(r, c);
            // Items are reused; new ones are made only for rows added since the last redraw.
            if (!item)
                listPass_->setItem(r, c, item = new QTableWidgetItem);
            item->setText(cells[c]);
        }
    }
    const OperatorEditorView &v = editor_->view();
    // A negative row means the editor has no selection, and the table's current cell is left as it
    // is.
    if (v.ListPassRow >= 0)
        listPass_->setCurrentCell(v.ListPassRow, 1);
    setChangedText(operatorEdit_, v.OperatorEdit);
    setChangedText(intPassEdit_, v.IntPassEdit);
    levelCombo_->setCurrentIndex(v.ComBoxDopEdit);
    changeBtn_->setEnabled(v.BitBtnChage);
    delBtn_->setEnabled(v.BitBtnDel);
}

void TPassWorgDlg::onKey(int code)
{
    SetLastAction(phonePad_);
    // The two side keys edit the password, and keys 0 to 9 become digits: code 3 gives '3'.
    if (code == KeyPad::kLeftKey)
        core_.backspace();
    else if (code == KeyPad::kRightKey)
        core_.clearPassword();
    else if (code >= 0 && code <= 9)
        core_.typeDigit(QChar(u'0' + code));
}

void TPassWorgDlg::onCloseRequested()
{
    // The editor is dropped before `done()`, so no editor outlives the showing.
    editor_.reset();
    QDialog::done(QDialog::Rejected);
}

void TPassWorgDlg::onOpenEditor()
{
    SetLastAction(dopBtn_);
    std::unique_ptr<OperatorEditor> editor = core_.openEditor();
    if (!editor)
        return; // refused, or already open
    // The dialog takes ownership first, then lets the editor's own `changed()` redraw the table.
    // `refresh()` shows the editor part and fills the table for the first time.
    editor_ = std::move(editor);
    connect(editor_.get(), &OperatorEditor::changed, this, guarded(editor_.get(), this, &TPassWorgDlg::refreshEditor));
    refresh();
}

void TPassWorgDlg::takeEditorFields()
{
    // The fields are read just before each action, so the editor works on what is on the screen.
    editor_->setName(operatorEdit_->text());
    editor_->setPassword(intPassEdit_->text());
    editor_->setLevel(levelCombo_->currentIndex());
}

void TPassWorgDlg::onEditorButton(QPushButton *dlgButton, bool (OperatorEditor::*action)())
{
    if (!editor_)
        return;
    SetLastAction(dlgButton);
    takeEditorFields();
    (editor_.get()->*action)();
    intPassEdit_->clear(); // a typed password never stays on the screen
    // The table is redrawn after the action, including for actions that did not emit `changed()`.
    refreshEditor();
}

void TPassWorgDlg::closeEvent(QCloseEvent *event)
{
    // Closed by the window frame: the result so far stands, as after the last OK.
    core_.clearPassword();
    // This path skips `core_.cancel()`, so `done_` and the granted fields keep the values from the
    // last check.
    editor_.reset();
    event->accept();
    QDialog::done(QDialog::Rejected);
}

// Escape and any other `reject()` go through `cancel()`. The dialog then closes through
// `closeRequested()` and `onCloseRequested()`, so the core has cleared `done_` before the dialog
// closes.
void TPassWorgDlg::reject() { core_.cancel(); }

void loginOperator(TPassWorgDlg &dialog, AccessSession &session)
{
    SetCurrent("PLC_Form", "SpButtonManClick");
    // The modal dialog runs to its end, and its outcome goes to the access session.
    session.applyLogin(dialog.execLogin());
}

} // namespace scada
