#pragma once
// The operator-list viewer "Список действий Оператора": a copy of the monitor's operator journal or a stored journal
// file, sorted by a click on a column and exported. Created once with the monitor's page "События" and shown from
// its button; the behaviour lives in OperListViewer.
#include "monitor/journal/OperListViewer.h"
#include "monitor/view/IconListProxy.h"

#include <QWidget>

class QLineEdit;
class QPushButton;
class QTreeView;

namespace scada {

class TFormOperList : public QWidget {
    Q_OBJECT
public:
    explicit TFormOperList(QWidget *parent = nullptr);
    ~TFormOperList() override;

    OperListViewer &core() { return core_; }
    // ButOpenOperListClick's part here: the copy and the two texts, then shown (not modal).
    void showCopy(std::vector<ListRow> journal, const QString &project, const QString &station);

    QTreeView *ListViewOperator;
    QLineEdit *Edit_nProject, *CBoxPLC;
    QPushButton *ButExportOperList, *SpBut_OpenList, *SpBut_SaveList, *SpButClose;

    void ButExportOperListClick();
    void SpBut_OpenListClick();

private:
    OperListViewer core_;
    IconListProxy view_;
};

extern TFormOperList *FormOperList;

} // namespace scada
