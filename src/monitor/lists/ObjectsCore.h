#pragma once
// The object cards of the monitor's page "Объекты": a list of plant objects, each with a note, a picture and a
// linked channel list stored in the objects folder under its index text; an editing mode in which the list, the
// cards and the linked lists change. GUI-free: the page binds to it; questions and messages go through Prompts.
//
// An index text names the object's files, so it must stay a plain file name: one with a separator, ":", a control
// character, or "." / ".." is refused when typed, and a row read with one is shown with its file operations
// disabled.
#include "monitor/lists/ListFiles.h"
#include "tags/ListView.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

namespace scada {

class ChenListCore;

// Sub-items of a row of ListViewObjets.
enum ObjectColumn { ObjType = 0, ObjName = 1, ObjHint = 2, ObjIndex = 3 };

// A 16-bit (RGB555) Windows bitmap of the image.
QByteArray EncodeBmp16(const QImage &image);

class ObjectsCore : public QObject {
    Q_OBJECT
public:
    static constexpr int kIconCount = 40; // icons of ImageListObject offered in ListViewImages
    static const QString kNoList;         // "Нет связанного списка"

    explicit ObjectsCore(ChenListCore &chen, QObject *parent = nullptr);

    ListModel ListViewObjets;
    ChenListCore &chen() { return chen_; }

    // The card.
    int ImageObjectSelect = -1;
    QString EditObjectSelectType = QStringLiteral(">"), EditObjectSelectCaption = QStringLiteral(">"),
            EditObjectSelectHint = QStringLiteral(">"), EditObjectSelectIndex;
    QStringList MemoObj;
    QImage ImageObj;
    bool CardWritable = false;   // fields and note writable (editing mode)
    bool PanelObjEditing = false; // "Список объектов редактируется !"
    bool MemoButtons = false;     // ButMemoObjSave / ButMemoObjCancel
    bool ImageButtons = false;    // ButImageObjSave / ButImageObjCancel
    bool ListEnabled = true;      // ListViewObjets
    int ObjRowShown = -1;         // the row whose card was last shown; follows moves, -1 once deleted
    int ObjIconIndex = -1;

    // Whether the files of a row may be read and written (its index text is a plain file name).
    bool rowFilesAllowed(int row) const;
    // The object's file for an index text and a suffix ("_memo.txt"), empty for an index that is not plain.
    static QString objectFile(const QString &index, const QString &suffix);

    // ---- Selection and the card ----
    void ListObjetsSelect(int row);
    // False when the selection is refused (Cancel): the view goes back to ObjRowShown.
    bool ListViewObjetsSelectItem(int row);
    void SpBut_EditObjClick();
    void SpBut_NoEditObjClick();
    void ListViewImagesDblClick(int icon);
    // The panel "Список каналов изменен !" shows while this holds.
    bool PanelListEditing() const;

    // ---- Rows ----
    void SpBut_AddObjClick();
    void SpBut_ChenObjClick(int row);
    void SpBut_DelObjClick(int row);
    void SpeedButton6Click(int row); // up
    void SpeedButton7Click(int row); // down

    // ---- Note and picture ----
    void MemoObjKeyPress(int row);
    void ButMemoObjSaveClick(int row);
    void ButMemoObjCancelClick();
    void ImageObjDblClick(int row);
    void ButImageObjSaveClick(int row);
    void ButImageObjCancelClick();

    // ---- Linked channel list ----
    void SpBut_ListCh_ObjClick(int row);
    void SpBut_ListCh_Obj_CancelClick();

    // ---- Object list files ----
    bool OpenListObj(const QString &fileName);
    void SpBut_OpenListObjClick();
    void SpBut_SaveListObjClick();
    // The list written (atomically); throws FileError when it cannot be.
    void SaveListObj(const QString &fileName);

signals:
    void cardChanged();

private:
    QString index(int row) const;
    bool validIndexEntry(const QString &text);
    void saveLinkedList(const QString &index);

    ChenListCore &chen_;
};

} // namespace scada
