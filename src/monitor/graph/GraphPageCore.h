#pragma once
// What the monitor's page "График" does, apart from its controls: the list of saved graphs, the selected graph's
// channel list and property list, a new graph made from the user channel list, the channel list edited and saved,
// a graph deleted with its folder. GUI-free: questions and messages go through Prompts; opening a graph in a trend
// window is the page's.
#include "monitor/channel/ItemChen.h"
#include "monitor/graph/GraphFiles.h"
#include "tags/ListView.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <utility>

namespace scada {


// What the page shows of its core besides the two lists, named after its controls.
struct GraphPageView {
    bool Changed = false;      // Label_GraphList "[изменен!]" and SpBut_SaveListGr shown
    QString Edit_NameGrapf;    // the selected graph's name
    QString Edit_PathGrapf;    // its folder
    bool GraphButtons = false; // Key_Plot_Crey and Key_Plot_Del shown
    GraphProps ValueGraphList; // its property list
    QString Preview;           // the picture ImageGrph shows; empty: hidden
    int Selected = -1;         // the selected row of the graph list

    bool operator==(const GraphPageView &) const = default;
};

class GraphPageCore {
public:
    static constexpr int kGraphIcon = 55;
    enum class Fill { Checked = 0, All = 1, None = 2 }; // RadioGroupNewChen

    GraphPageCore();

    const GraphPageView &view() const { return view_; }
    // "Выбранный график :", marked while the graph is changed (Label_GraphList).
    QString stateText() const;
    // The graph list (columns "График", "Папка", "Окно") and the selected graph's channel list, as the page's two
    // list views show them.
    const ListModel &ListGraphView() const { return graphs_; }
    const ListModel &ListViewChenGraph() const { return channels_; }
    QAbstractItemModel *graphListModel() { return &graphs_; }
    QAbstractItemModel *channelListModel() { return &channels_; }
    // What reading the graphs' files said since the last call, each naming its file.
    QStringList takeNotes() { return std::exchange(notes_, {}); }

    // The list rebuilt from the graph folders under `chartFolder`; nothing selected.
    void readGraphList(const QString &chartFolder);
    // The graph of `row` selected, after the question whether to save a changed one: false when the operator
    // cancelled (the previous graph stays selected).
    bool selectGraph(int row, const QDateTime &now);
    // The selected graph's channel and property files written.
    void saveGraph(const QDateTime &now);
    // The selected graph and its folder, after the question.
    void deleteGraph(const QString &chartFolder);
    // After the new-graph dialog's OK: the graph folder made under systemFolder/Chart, filled from `userList`, saved,
    // listed and selected. False, with a message, when it cannot be made.
    bool newGraph(const QString &systemFolder, const QString &name, Fill fill, const ListModel *userList,
                  const QDateTime &now);

    // Channel list edits; each marks the graph changed.
    void moveChannelUp(int row);
    void moveChannelDown(int row);
    // After the question.
    void deleteChannel(int row);
    void deleteAllChannels();
    // The user list's checked channels, or its channel of `userRow`, added at the end.
    void addCheckedChannels(const ListModel &userList);
    void addChannel(const ListModel &userList, int userRow);

private:
    void markChanged();
    void loadSelected(const QString &folder);
    void clearSelection();

    GraphPageView view_;
    ListModel graphs_;
    ListModel channels_;
    // Off while the graph list is rebuilt or a graph deleted: a selection the list view reports meanwhile is no
    // operator's choice.
    bool graphListReady_ = false;
    QStringList notes_;
};

} // namespace scada
