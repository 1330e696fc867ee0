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
#include <exception>

namespace scada {

class ChenListCore;

// Sub-items of a row of ListViewObjets.
enum ObjectColumn { ObjType = 0, ObjName = 1, ObjHint = 2, ObjIndex = 3 };

// A 16-bit (RGB555) Windows bitmap of the image.
QByteArray EncodeBmp16(const QImage &image);

// The card's fields as the operator types them.
struct ObjectFields {
    QString Type = QStringLiteral(">"), Caption = QStringLiteral(">"), Hint = QStringLiteral(">"), Index;

    bool operator==(const ObjectFields &) const = default;
};

class ObjectsCore : public QObject {
    Q_OBJECT
public:
    static constexpr int kIconCount = 40; // icons of ImageListObject offered in ListViewImages
    static const QString kNoList;         // "Нет связанного списка"

    // What the page shows of the card and of its editing.
    struct View {
        int ImageObjectSelect = -1; // the card's icon; Add and Change give it to their row
        ObjectFields Fields;        // EditObjectSelectType, ...Caption, ...Hint, ...Index
        QStringList MemoObj;
        QImage ImageObj;
        bool CardWritable = false;    // fields and note writable (editing mode)
        bool PanelObjEditing = false; // "Список объектов редактируется !"
        bool MemoButtons = false;     // ButMemoObjSave / ButMemoObjCancel
        bool ImageButtons = false;    // ButImageObjSave / ButImageObjCancel
        bool ListEnabled = true;      // ListViewObjets

        bool operator==(const View &) const = default;
    };

    explicit ObjectsCore(ChenListCore &chen, QObject *parent = nullptr);

    const View &view() const { return view_; }
    // The object rows.
    const ListModel &ListViewObjets() const { return ListViewObjets_; }
    // The rows as a view binds them: the operator ticks a row's box through it.
    QAbstractItemModel *model() { return &ListViewObjets_; }
    // The row whose card was last shown; follows moves, -1 once deleted.
    int rowShown() const { return ObjRowShown_; }

    // Whether the files of a row may be read and written (its index text is a plain file name).
    bool rowFilesAllowed(int row) const;
    // The object's file for an index text and a suffix ("_memo.txt"), empty for an index that is not plain.
    static QString objectFile(const QString &index, const QString &suffix);

    // ---- What the operator typed, taken before a command reads it ----
    void enterFields(const ObjectFields &fields);
    void enterNote(const QStringList &lines);

    // ---- Selection and the card ----
    // The row's card: fields, note, picture and linked channel list.
    void ListObjetsSelect(int row);
    // The operator chose a row. False when the choice is refused (Cancel to the question about unstored changes of
    // the linked list): the page goes back to rowShown().
    bool selectObject(int row);
    void startEditing();
    void stopEditing();
    void chooseIcon(int icon);
    // The panel "Список каналов изменен !" shows while this holds.
    bool PanelListEditing() const;

    // ---- Rows ----
    void addObject();
    void changeObject(int row);
    void deleteObject(int row);
    void moveUp(int row);
    void moveDown(int row);

    // ---- Note and picture ----
    // A key in the note while the card is writable: its save and cancel keys show, the list waits.
    void beginNote(int row);
    void saveNote(int row);
    void cancelNote();
    // A picture file chosen for the card (editing mode); its save and cancel keys show.
    void choosePicture(int row);
    void savePicture(int row);
    void cancelPicture();

    // ---- Linked channel list ----
    void linkChannelList(int row);
    // The shown object's stored list again, its changes dropped.
    void revertChannelList();

    // A fault a command threw, reported as the monitor's faults are (the exception line).
    void fault(const std::exception &e);

    // ---- Object list files ----
    bool OpenListObj(const QString &fileName);
    // The file dialogs of "Открыть" and "Сохранить".
    void openListFile();
    void saveListFile();
    // The list written (atomically); throws FileError when it cannot be.
    void SaveListObj(const QString &fileName);

signals:
    void cardChanged();

private:
    QString index(int row) const;
    bool validIndexEntry(const QString &text);
    void saveLinkedList(const QString &index);
    // The note's or the picture's save and cancel keys shown or hidden; the list waits while they show.
    void showNoteKeys(bool on);
    void showPictureKeys(bool on);

    ChenListCore &chen_;
    ListModel ListViewObjets_;
    View view_;
    int ObjRowShown_ = -1;
};

} // namespace scada
