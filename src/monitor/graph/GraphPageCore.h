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


class GraphPageCore {
public:
    static constexpr int kGraphIcon = 55;
    enum class Fill { Checked = 0, All = 1, None = 2 }; // RadioGroupNewChen

    GraphPageCore();

    // The graph list ListGraphView (columns "График", "Папка", "Окно"), the selected graph's channel list
    // ListViewChenGraph and property list ValueGraphList.
    ListModel ListGraphView;
    ListModel ListViewChenGraph;
    GraphProps ValueGraphList;
    QString Edit_NameGrapf;
    QString Edit_PathGrapf;
    bool GraphListReady = false;
    bool Changed = false;       // Label_GraphList "[изменен!]" and SpBut_SaveListGr shown
    bool GraphButtons = false;  // Key_Plot_Crey and Key_Plot_Del shown
    QString Preview;            // the picture ImageGrph shows; empty: hidden
    int Selected = -1;          // the selected row of the graph list

    QString stateText() const;
    // What reading the graphs' files said since the last call, each naming its file.
    QStringList takeNotes() { return std::exchange(notes_, {}); }

    // Key_OpenGraphListClick: the list rebuilt from the graph folders under `chartFolder`.
    void Key_OpenGraphListClick(const QString &chartFolder);
    // ListGraphViewSelectItem: false when the operator cancelled (the previous graph stays selected).
    bool ListGraphViewSelectItem(int row, const QDateTime &now);
    // SpBut_SaveListGrClick.
    void SpBut_SaveListGrClick(const QDateTime &now);
    // Key_Plot_DelClick: the selected graph and its folder, after the question.
    void Key_Plot_DelClick(const QString &chartFolder);
    // SpeedButton8Click after the dialog's OK: the graph folder made under systemFolder/Chart, filled from
    // `userList`, saved, listed and selected. False, with a message, when it cannot be made.
    bool NewGraph(const QString &systemFolder, const QString &name, Fill fill, const ListModel *userList,
                  const QDateTime &now);

    // Channel list edits; each marks the graph changed.
    void SpBut_UpListGrClick(int row);
    void SpBut_DnListGrClick(int row);
    void SpBut_DelGrClick(int row);
    void SpBut_DelAllGrClick();
    void SpBut_AddAllChenGrClick(const ListModel &userList);
    void SpBut_AddChenGrClick(const ListModel &userList, int userRow);

private:
    QStringList notes_;
    void markChanged();
    void loadSelected(const QString &folder);
    void clearSelection();
};

} // namespace scada
