#pragma once
// The user channel list `ListViewChenal` of the real-time monitor: channels picked from the project tree and
// watched with live values; rows added, deleted, reordered and checked; the flag and setpoint editors opened for a
// row or a project node; the list saved to and opened from a channel list file. GUI-free: the panel at the right
// of TViewTegForm binds to it. The graph and archive pages read the list too.
#include "monitor/project/MonitorText.h"
#include "tags/ListView.h"

#include <QObject>
#include <exception>
#include <limits>
#include <QString>
#include <vector>

namespace scada {

class ChannelEditors;
class ViewTegCore;

// While false, the 500 ms tick leaves the list's values alone (rows are being added or deleted).
extern bool LiveRefresh;
// The object cards are in edit mode; the channel list changed meanwhile (the cards watch it while they edit).
extern bool ObjEditMode;
extern bool ObjChenListChanged;
void ResetChenListGlobals();

// Sub-items of a row of ListViewChenal.
enum ChenListColumn { ChenValue = 0, ChenAddress = 1 };

// "PLC[ s ].w", with ".b" for a discrete channel.
QString ChenListAddress(int station, int word, int bit, bool discrete);

// ADDChenToList: the node's channel appended to `target` (nothing for a node that is not a channel). A row whose
// record has the same address is focused instead, whether or not a refresh wrote its address yet. Returns the
// row, -1 when nothing was added or focused.
int ADDChenToList(ListModel &target, const TreeNode *node, const QString &serverName, const DisplayNameOptions &o);

// One row's live value and address texts from the station images (the live values of the monitor's 500 ms tick). Also
// stores `DiscretOK` from the kind. An address the image cannot answer shows "***".
struct LiveTexts {
    QString value, address;
};
LiveTexts ChenListLiveTexts(TItemRec &r);

// The kinds "Выбрать каналы" ticks: the boxes under the list.
struct ChenKindChecks {
    bool Check_Set = true, Check_Com = false, Check_Flg = false, Check_Prm = false, Check_Err = false;

    bool operator==(const ChenKindChecks &) const = default;
};

class ChenListCore : public QObject {
    Q_OBJECT
public:
    static constexpr int kDelListShown = 49; // descriptions listed in the delete question

    // What the panel shows besides the rows.
    struct View {
        bool Label_MessList = true; // "Список каналов не создан !"
        QString Label_List_Name;
        int ImageChenList = -1; // icon of the selected row, -1 = white
        QString Edit_CaptionChList;
        ChenKindChecks Kinds; // as "Выбрать каналы" last took them

        bool operator==(const View &) const = default;
    };

    explicit ChenListCore(ViewTegCore &core, QObject *parent = nullptr);

    const View &view() const { return view_; }
    // The rows (ListViewChenal), which the graph, archive and export pages read.
    const ListModel &list() const { return list_; }
    // The rows as a view binds them: the operator ticks a row's box through it.
    QAbstractItemModel *model() { return &list_; }
    // The editors a row or a project node opens in; nothing opens without them.
    void attachEditors(ChannelEditors *editors) { editors_ = editors; }

    // ---- Adding, editing, deleting ----
    // The node's channel added (a row of the same address is focused instead).
    void addChannel(int node);
    // Every channel of the node's branch added, in tree order.
    void addBranch(int node);
    // Channels dropped from the project tree: several selected nodes (last selected first) add their channels,
    // a single node adds itself or its whole branch.
    void dropNodes(const std::vector<int> &selectedNodes);
    // A project node chosen in the tree (double click, Enter): its channel's editor; with no project loaded, the
    // project file is asked for.
    void openTreeNode(int node);
    // The project node's channel opened in its editor (its picture clicked).
    void editNodeChannel(int node);
    void editRow(int row);
    void deleteChecked();
    void deleteAll();
    void deleteRow(int row);
    // The list's cursor on a row: its picture and description below the list.
    void selectRow(int row);

    // ---- Live values (inside the 500 ms tick) ----
    // The rows shown, when the list is: a list of tens of thousands of rows refreshes the few in view, not every
    // row twice a second.
    void tickLiveValues(bool showing);
    // The rows from `first` to `last` are those in view (every row until a view says): a row that comes into view
    // takes its live values at once.
    void showRows(int first, int last);

    // ---- Files, order, checks ----
    // OpenList: false when nothing was loaded (an empty list, or a question answered No). A file that is there and
    // cannot be read, and what reading it says (text read as UTF-8, kinds not recognised), go to the service
    // messages. Without the questions (`ask` false, an object's linked list) a file without rows still empties the
    // list, and the result says so.
    bool OpenList(const QString &fileName, bool ask);
    // SaveList: the list written (atomically); throws FileError when it cannot be.
    void SaveList(const QString &fileName);
    // The file dialogs of "Открыть" and "Сохранить".
    void openListFile();
    void saveListFile();
    // The name shown above the list (an object's caption, or that it links none).
    void nameList(const QString &name);
    void moveUp(int row);
    void moveDown(int row);
    void checkRow(int row, bool on);
    void checkAll();
    void uncheckAll();
    // "Выбрать каналы": exactly the rows of the kinds ticked are checked.
    void checkKinds(const ChenKindChecks &kinds);

    // "Перенос уставок" (SetpointTransfer.h) from the selected project node.
    void transferSetpoints(int selectedNode, bool treeFocused);
    // A handler's error as the program's exception line (the monitor's faultRaised); never crosses a signal.
    void fault(const std::exception &e);

    // The list was changed: ObjChenListChanged when the object cards are being edited.
    void markChanged();
    // Empties the list, releasing every row's record; `mark`: as a change of the list (markChanged).
    void clearList(bool mark = true);
    // A line of the monitor's service messages.
    void say(const QString &text);

signals:
    void textsChanged();

private:
    DisplayNameOptions nameOptions() const;
    void openEditor(const TItemRec &r, bool discrete);
    bool nodeIsChannel(int node) const;
    void addBranchFrom(int node);
    void rowsAdded();

    void refreshRows(int first, int last);

    ViewTegCore &core_;
    ListModel list_;
    int shownFirst_ = 0, shownLast_ = std::numeric_limits<int>::max();
    ChannelEditors *editors_ = nullptr;
    View view_;
};

} // namespace scada
