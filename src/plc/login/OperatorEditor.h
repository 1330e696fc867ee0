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

// The editor's fields and keys, named after the dialog's controls. The password field is what the administrator
// has typed since the last command: it is never filled from the list.
struct OperatorEditorView {
    QString OperatorEdit;
    QString IntPassEdit;
    int ComBoxDopEdit = 0;  // the level, 0 ... 5
    int ListPassRow = -1;   // the selected row, counted from 0 (the grid shows it from 1); -1 for none
    bool BitBtnChage = false; // enabled
    bool BitBtnDel = false;   // enabled

    bool operator==(const OperatorEditorView &) const = default;
};

class OperatorEditor : public QObject {
    Q_OBJECT
public:
    OperatorEditor(OperatorList &list, QString path, QObject *parent = nullptr);

    // The edit fields: `OperatorEdit`, `IntPassEdit`, `ComBoxDopEdit` (0 ... 5).
    void setName(const QString &name);
    void setPassword(const QString &digits);
    void setLevel(int level);

    // ListPassSelectCell; rows count from 0 here, the grid shows them from 1.
    void selectRow(int row);

    // The edit fields as a new row, the selected row changed or deleted, the list written to its file; false, with
    // the reason said, when refused.
    bool add();
    bool change();
    bool remove();
    bool save();

    const OperatorEditorView &view() const { return view_; }
    const OperatorList &list() const { return list_; }
    bool modified() const { return modified_; }

signals:
    void changed();

private:
    bool checkEntry(const QString &typed, bool passwordRequired, QString *canonical);
    void refuse(const QString &text);

    OperatorList &list_;
    QString path_;
    OperatorEditorView view_;
    bool modified_ = false;
};

} // namespace scada
