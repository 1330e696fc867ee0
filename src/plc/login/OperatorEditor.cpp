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

void OperatorEditor::setName(const QString &name) { name_ = cleanName(name); }

void OperatorEditor::setPassword(const QString &digits) { password_ = digits; }

void OperatorEditor::setLevel(int level)
{
    if (level >= 0 && level <= kMaxOperatorLevel)
        level_ = level;
}

void OperatorEditor::selectRow(int row)
{
    if (row < 0 || row >= list_.size())
        return;
    selected_ = row;
    const OperatorEntry &e = list_.entries()[static_cast<size_t>(row)];
    name_ = e.Name;
    password_.clear();
    const int lv = e.levelValue();
    if (lv >= 0 && lv <= kMaxOperatorLevel)
        level_ = lv;
    changeEnabled_ = deleteEnabled_ = !e.Name.isEmpty();
    emit changed();
}

void OperatorEditor::refuse(const QString &text) { Prompts::instance().message(PromptKind::Warning, text, {}, Ok); }

// The checks shared by adding and changing, in their order. *canonical gets the password as the integer field
// holds it (no leading zeros), or stays empty when the field is empty and no password is required.
bool OperatorEditor::checkEntry(const QString &typed, bool passwordRequired, QString *canonical)
{
    canonical->clear();
    const QString digits = typed.trimmed();
    if (!digits.isEmpty() || passwordRequired) {
        bool allDigits = !digits.isEmpty();
        for (QChar c : digits)
            allDigits = allDigits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        QString core = digits;
        while (core.size() > 1 && core.startsWith(QLatin1Char('0')))
            core.remove(0, 1);
        if (allDigits && core.size() > kMaxPasswordDigits) {
            refuse(kPasswordTooLong);
            return false;
        }
        const qlonglong value = allDigits ? core.toLongLong() : 0;
        if (value < kMinPasswordValue) {
            refuse(kPasswordTooShort);
            return false;
        }
        *canonical = QString::number(value);
    }
    if (name_.size() < kMinOperatorNameLength) {
        refuse(kNameTooShort);
        return false;
    }
    return true;
}

bool OperatorEditor::add()
{
    // A second administrator would open the editor too; the one row of that name is the only way in.
    if (name_ == kAdministratorName) {
        refuse(kAdminNotAdded);
        return false;
    }
    // A typed password is used once and never kept in the field, whatever the outcome.
    const QString typed = std::exchange(password_, QString());
    QString canonical;
    if (!checkEntry(typed, true, &canonical))
        return false;
    if (list_.passwordInUse(canonical)) {
        refuse(kPasswordRepeated);
        return false;
    }
    OperatorEntry e;
    e.Number = list_.size() + 1;
    e.Name = name_;
    e.Password = list_.hash(canonical);
    e.Level = QString::number(level_);
    list_.entries().push_back(std::move(e));
    modified_ = true;
    selectRow(list_.size() - 1);
    return true;
}

bool OperatorEditor::change()
{
    // The stored password is never shown: an empty field keeps it.
    const QString typed = std::exchange(password_, QString());
    QString canonical;
    if (!checkEntry(typed, false, &canonical))
        return false;
    if (selected_ < 0 || selected_ >= list_.size())
        return false;
    OperatorEntry &e = list_.entries()[static_cast<size_t>(selected_)];
    if (e.Name != kAdministratorName && name_ != kAdministratorName)
        e.Name = name_;
    if (!canonical.isEmpty() && list_.passwordInUse(canonical, selected_)) {
        refuse(kPasswordRepeated);
        modified_ = true;
        emit changed();
        return false;
    }
    if (!canonical.isEmpty())
        e.Password = list_.hash(canonical);
    e.Level = QString::number(level_);
    modified_ = true;
    emit changed();
    return true;
}

bool OperatorEditor::remove()
{
    if (selected_ < 0 || selected_ >= list_.size())
        return false;
    const OperatorEntry &e = list_.entries()[static_cast<size_t>(selected_)];
    if (e.Name == kAdministratorName) {
        refuse(kAdminNotDeleted);
        return false;
    }
    const QString question =
        QStringLiteral(" Удалить запись №%1 ( %2 ) из списка паролей ?").arg(selected_ + 1).arg(name_);
    if (Prompts::instance().message(PromptKind::Warning, question, {}, Yes | No | Cancel) != Yes)
        return false;
    list_.entries().erase(list_.entries().begin() + selected_);
    modified_ = true;
    if (list_.isEmpty()) {
        selected_ = -1;
        changeEnabled_ = deleteEnabled_ = false;
        emit changed();
    } else {
        selectRow(std::min(selected_, list_.size() - 1));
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
    modified_ = false;
    emit changed();
    return true;
}

} // namespace scada
