#pragma once
// The monitor's page "Объекты" (TabSheetObjects): the object list, the selected object's card with its note and
// picture, and the edit panel with the index field, the icon list and the row buttons. Binds to ObjectsCore.
#include "monitor/lists/ObjectsCore.h"
#include "platform/widgets/ApplyChanged.h"

#include <QSize>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTreeView;

namespace scada {

class ObjectsPage : public QWidget {
    Q_OBJECT
public:
    explicit ObjectsPage(ObjectsCore &core, QWidget *parent = nullptr);

    QTreeView *ListViewObjets = nullptr;
    QWidget *Panel_Obj = nullptr, *PanelEditObj = nullptr;
    QLabel *ImageObjectSelect = nullptr, *ImageObj = nullptr, *PanelObjEditing = nullptr, *PanelListEditing = nullptr;
    QLineEdit *EditObjectSelectType = nullptr, *EditObjectSelectCaption = nullptr, *EditObjectSelectHint = nullptr,
              *EditObjectSelectIndex = nullptr;
    QPlainTextEdit *MemoObj = nullptr;
    QListWidget *ListViewImages = nullptr;
    QPushButton *ButMemoObjSave = nullptr, *ButMemoObjCancel = nullptr, *ButImageObjSave = nullptr,
                *ButImageObjCancel = nullptr, *SpBut_EditObj = nullptr, *SpBut_NoEditObj = nullptr,
                *SpBut_OpenListObj = nullptr, *SpBut_SaveListObj = nullptr, *SpBut_DelObj = nullptr,
                *SpBut_ChenObj = nullptr, *SpBut_AddObj = nullptr, *SpeedButton6 = nullptr, *SpeedButton7 = nullptr,
                *SpBut_ListCh_Obj = nullptr, *SpBut_ListCh_Obj_Cancel = nullptr;

    int selectedRow() const;
    // The core's view, written where it changed since the last showing, and what follows the selected row.
    void showCard();
    // The one-second tick: the panel "Список каналов изменен !" while the linked list has unstored changes.
    void tickEditingPanel();

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QWidget *buildCard();
    QWidget *buildEditPanel();
    void bind();
    void pullFields();
    void pullTypedFields();
    template <class F>
    void onClick(QPushButton *b, F f);

    ObjectsCore &core_;
    ShownView<ObjectsCore::View> shown_;
    QSize pictureSize_; // the size the picture was last scaled to
    bool showing_ = false;
};

} // namespace scada
