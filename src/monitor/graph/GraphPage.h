#pragma once
// The page "График" of the real-time monitor: the saved graphs, the selected graph's channels and properties with
// its picture, the new-graph dialog, and the trend windows opened from it. The page binds its core
// (GraphPageCore) to the controls; the graph folder is PathSystem/Chart.
#include "monitor/graph/GraphPageCore.h"

#include "platform/widgets/ApplyChanged.h"
#include "platform/widgets/HandedWindow.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTreeView;

namespace scada {

class AxisEditor;
class TGraphForm;
class TNewGraphDlg;

class GraphPage : public QWidget {
    Q_OBJECT
public:
    // projectName: the monitor's project name field (Edit_nProject), read when a new graph is named.
    explicit GraphPage(const QString &projectName, QWidget *parent = nullptr);
    ~GraphPage() override;

    // The user channel list the channels are copied from (its focused row is the selected one).
    void attachUserChannels(const ListModel *list) { userList_ = list; }

    GraphPageCore &core() { return core_; }
    TNewGraphDlg &newGraphDialog();
    void attachNewGraphDialog(TNewGraphDlg *d);
    // The axis dialog of the trend windows opened from the page, those open included (none: each makes its own).
    void attachAxisEditor(AxisEditor *editor);
    // The trend windows opened from the page that are still open, the latest last.
    std::vector<TGraphForm *> graphWindows() const;
    static QString chartFolder();

    // Handlers, public for tests.
    void Key_OpenGraphListClick();
    void ListGraphViewSelectItem(int row);
    void SpBut_GraphCreateClick();
    void Key_Plot_DelClick();
    void SpeedButton8Click();
    void Key_FormBorder_SingleClick();
    void SpBut_SaveListGrClick();
    void SpBut_UpListGrClick();
    void SpBut_DnListGrClick();
    void SpBut_DelGrClick();
    void SpBut_DelAllGrClick();
    void SpBut_AddAllChenGrClick();
    void SpBut_AddChenGrClick();
    int selectedChannelRow() const;

    QTreeView *ListGraphView = nullptr, *ListViewChenGraph = nullptr;
    QLineEdit *Edit_NameGrapf = nullptr, *Edit_PathGrapf = nullptr;
    QTableWidget *ValueGraphList = nullptr;
    QLabel *ImageGrph = nullptr, *Label_GraphList = nullptr;
    QPushButton *SpeedButton8 = nullptr, *Key_OpenGraphList = nullptr, *Key_Plot_Crey = nullptr,
                *Key_Plot_Del = nullptr, *Key_FormBorder_Single = nullptr, *SpBut_UpListGr = nullptr,
                *SpBut_DnListGr = nullptr, *SpBut_DelGr = nullptr, *SpBut_DelAllGr = nullptr,
                *SpBut_AddAllChenGr = nullptr, *SpBut_AddChenGr = nullptr, *SpBut_SaveListGr = nullptr;

signals:
    // What reading a graph's files said (a file refused or cut), naming the file: for the monitor's log.
    void noted(const QString &line);

private:
    QWidget *buildGraphList();
    QWidget *buildSelectedGraph();
    QPushButton *button(const char *name, const QString &caption, const QString &hint, void (GraphPage::*click)());
    // The controls brought up to the core's view, each written where it differs from what it shows.
    void applyView();
    void selectRowInView(int row);

    const QString &projectName_;
    GraphPageCore core_;
    ShownView<GraphPageView> shown_;
    const ListModel *userList_ = nullptr;
    std::vector<QPointer<TGraphForm>> windows_;
    AxisEditor *axisEditor_ = nullptr;
    bool syncing_ = false;
    HandedWindow<TNewGraphDlg> newGraph_;
};

} // namespace scada
