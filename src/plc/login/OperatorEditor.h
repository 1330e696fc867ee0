#pragma once
// The administrator's editor of the operator list: adds, changes and deletes rows, then saves the file.
// Passwords are only ever set here, never shown: the password field starts empty for every row.
#include "plc/login/OperatorList.h"

#include <QObject>
#include <QString>

namespace scada {

inline constexpr int kMinPasswordValue = 100;
inline constexpr int kMinOperatorNameLength = 3;
inline constexpr int kMaxOperatorNameLength = 16;
inline constexpr int kMaxOperatorLevel = 5;

class OperatorEditor : public QObject {
    Q_OBJECT
public:
    OperatorEditor(OperatorList &list, QString path, QObject *parent = nullptr);

    // The edit fields: `OperatorEdit`, `IntPassEdit`, `ComBoxDopEdit` (0 ... 5).
    void setName(const QString &name);
    void setPassword(const QString &digits);
    void setLevel(int level);
    QString name() const { return name_; }
    QString password() const { return password_; }
    int level() const { return level_; }

    // ListPassSelectCell; rows count from 0 here, the grid shows them from 1.
    void selectRow(int row);
    int selectedRow() const { return selected_; }
    bool changeEnabled() const { return changeEnabled_; }
    bool deleteEnabled() const { return deleteEnabled_; }

    // The edit fields as a new row, the selected row changed or deleted, the list written to its file; false, with
    // the reason said, when refused.
    bool add();
    bool change();
    bool remove();
    bool save();

    const OperatorList &list() const { return list_; }
    bool modified() const { return modified_; }

signals:
    void changed();

private:
    bool checkEntry(const QString &typed, bool passwordRequired, QString *canonical);
    void refuse(const QString &text);

    OperatorList &list_;
    QString path_;
    QString name_;
    QString password_;
    int level_ = 0;
    int selected_ = -1;
    bool changeEnabled_ = false;
    bool deleteEnabled_ = false;
    bool modified_ = false;
};

} // namespace scada
