/*
 * Edits an operator list held by reference. The view mirrors the dialog's fields, selectRow loads
 * a row into them, and add, change and remove check those fields and write into the list. They set
 * modified_, which stays set until save writes the file to the path given at construction. Every
 * refusal shows a warning prompt and returns false. Each add or change consumes the password field
 * and each row selection clears it, so a stored password never reaches the view.
 */
#include "plc/login/OperatorEditor.h"

#include "platform/Prompts.h"

#include <utility>

namespace scada {

namespace {
const QString kAdminNotAdded = QStringLiteral(" Запись ( Администратор ) не может быть добавлена ! ");
const QString kAdminNotDeleted = QStringLiteral(" Запись ( Администратор ) не может быть удалена ! ");
const QString kPasswordTooShort = QStringLiteral(" Пароль не должен содержать меньше трех знаков ! ");
const QString kPasswordTooLong = QStringLiteral(" Пароль не должен содержать больше восьми знаков ! ");
const QString kNameTooShort = QStringLiteral(" Имя оператора не должно содержать меньше трех знаков ! ");
const QString kPasswordRepeated = QStringLiteral(" Пароль не должен повторяться ! ");
const QString kNotSaved = QStringLiteral(" Список паролей не сохранен: %1 ");

// A line of the name field: no control characters, at most the field's length.
QString cleanName(const QString &text)
{
    // Cuts first and then blanks control characters, so a pasted line break becomes a space and
    // the result is at most 16 characters.
    QString t = text.left(kMaxOperatorNameLength);
    for (QChar &c : t)
        if (c.unicode() < 0x20)
            c = QLatin1Char(' ');
    return t;
}
} // namespace

OperatorEditor::OperatorEditor(OperatorList &list, QString path, QObject *parent)
    : QObject(parent), list_(list), path_(std::move(path))
{
    if (!list_.isEmpty())
        selectRow(0);
}

void OperatorEditor::setName(const QString &name) { view_.OperatorEdit = cleanName(name); }

void OperatorEditor::setPassword(const QString &digits) { view_.IntPassEdit = digits; }

void OperatorEditor::setLevel(int level)
{
    // An out-of-range level is ignored and the previous one stays.
    if (level >= 0 && level <= kMaxOperatorLevel)
        view_.ComBoxDopEdit = level;
}

void OperatorEditor::selectRow(int row)
{
    if (row < 0 || row >= list_.size())
        return;
    view_.ListPassRow = row;
    const OperatorEntry &e = list_.entries()[static_cast<size_t>(row)];
    view_.OperatorEdit = e.Name;
    view_.IntPassEdit.clear();
    // A stored level that is not a number in 0 ... 5 leaves the combo at whatever it held before.
    const int lv = e.levelValue();
    if (lv >= 0 && lv <= kMaxOperatorLevel)
        view_.ComBoxDopEdit = lv;
    // A row with an empty name can be neither changed nor deleted through the keys.
    view_.BitBtnChage = view_.BitBtnDel = !e.Name.isEmpty();
    emit changed();
}

void OperatorEditor::refuse(const QString &text) { Prompts::instance().message(PromptKind::Warning, text, {}, Ok); }

// The checks shared by adding and changing, in their order. *canonical gets the password as the integer field
// holds it (no leading zeros), or stays empty when the field is empty and no password is required.
bool OperatorEditor::checkEntry(const QString &typed, bool passwordRequired, QString *canonical)
{
    canonical->clear();
    const QString digits = typed.trimmed();
    // The password checks come before the name check, so a bad password is reported even when the
    // name is also too short.
    if (!digits.isEmpty() || passwordRequired) {
        bool allDigits = !digits.isEmpty();
        for (QChar c : digits)
            allDigits = allDigits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        QString core = digits;
        // Leading zeros are dropped before the length test. "00123" becomes "123", value 123,
        // stored as "123"; "099" gives 99, which is below 100 and is refused as too short.
        while (core.size() > 1 && core.startsWith(QLatin1Char('0')))
            core.remove(0, 1);
        if (allDigits && core.size() > kMaxPasswordDigits) {
            refuse(kPasswordTooLong);
            return false;
        }
        // Any non-digit makes the value 0, so such text is refused with the too-short message
        // rather than a message of its own.
        const qlonglong value = allDigits ? core.toLongLong() : 0;
        if (value < kMinPasswordValue) {
            refuse(kPasswordTooShort);
            return false;
        }
        *canonical = QString::number(value);
    }
    if (view_.OperatorEdit.size() < kMinOperatorNameLength) {
        refuse(kNameTooShort);
        return false;
    }
    return true;
}

bool OperatorEditor::add()
{
    // A second administrator would open the editor too; the one row of that name is the only way in.
    if (view_.OperatorEdit == kAdministratorName) {
        refuse(kAdminNotAdded);
        return false;
    }
    // A typed password is used once and never kept in the field, whatever the outcome.
    const QString typed = std::exchange(view_.IntPassEdit, QString());
    QString canonical;
    if (!checkEntry(typed, true, &canonical))
        return false;
    if (list_.passwordInUse(canonical)) {
        refuse(kPasswordRepeated);
        return false;
    }
    OperatorEntry e;
    e.Number = list_.size() + 1;
    e.Name = view_.OperatorEdit;
    e.Password = list_.hash(canonical);
    e.Level = QString::number(view_.ComBoxDopEdit);
    list_.entries().push_back(std::move(e));
    modified_ = true;
    selectRow(list_.size() - 1);
    return true;
}

bool OperatorEditor::change()
{
    // The stored password is never shown: an empty field keeps it.
    const QString typed = std::exchange(view_.IntPassEdit, QString());
    QString canonical;
    if (!checkEntry(typed, false, &canonical))
        return false;
    if (view_.ListPassRow < 0 || view_.ListPassRow >= list_.size())
        return false;
    OperatorEntry &e = list_.entries()[static_cast<size_t>(view_.ListPassRow)];
    // Renaming the administrator row and giving another row the administrator's name are both
    // ignored, and the row keeps its old name.
    if (e.Name != kAdministratorName && view_.OperatorEdit != kAdministratorName)
        e.Name = view_.OperatorEdit;
    // The name is already written when a repeated password is refused, so the refusal still marks
    // the list modified.
    if (!canonical.isEmpty() && list_.passwordInUse(canonical, view_.ListPassRow)) {
        refuse(kPasswordRepeated);
        modified_ = true;
        emit changed();
        return false;
    }
    // An empty field leaves canonical empty and keeps the stored key.
    if (!canonical.isEmpty())
        e.Password = list_.hash(canonical);
    e.Level = QString::number(view_.ComBoxDopEdit);
    modified_ = true;
    emit changed();
    return true;
}

bool OperatorEditor::remove()
{
    if (view_.ListPassRow < 0 || view_.ListPassRow >= list_.size())
        return false;
    const OperatorEntry &e = list_.entries()[static_cast<size_t>(view_.ListPassRow)];
    if (e.Name == kAdministratorName) {
        refuse(kAdminNotDeleted);
        return false;
    }
    const QString question =
        QStringLiteral(" Удалить запись №%1 ( %2 ) из списка паролей ?").arg(view_.ListPassRow + 1).arg(view_.OperatorEdit);
    if (Prompts::instance().message(PromptKind::Warning, question, {}, Yes | No | Cancel) != Yes)
        return false;
    list_.entries().erase(list_.entries().begin() + view_.ListPassRow);
    modified_ = true;
    if (list_.isEmpty()) {
        view_.ListPassRow = -1;
        view_.BitBtnChage = view_.BitBtnDel = false;
        emit changed();
    } else {
        // The same index now holds the following row. Removing the last of three rows (index 2)
        // selects index 1.
        selectRow(std::min(view_.ListPassRow, list_.size() - 1));
    }
    return true;
}

bool OperatorEditor::save()
{
    QString error;
    if (!list_.save(path_, &error)) {
        refuse(kNotSaved.arg(error));
        return false;
    }
    // modified_ is cleared only after the file was written, so a failure keeps the edits pending.
    modified_ = false;
    emit changed();
    return true;
}

} // namespace scada
