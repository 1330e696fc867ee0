#pragma once
// The monitor's page "Структура": the station tree with its link description, the project tree with the
// property grid of the selected channel, its live value, and the display settings of node names.
#include "monitor/project/ViewTegCore.h"
#include "monitor/view/PanePair.h"
#include "platform/widgets/ApplyChanged.h"

#include <QStandardItemModel>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTreeView;

namespace scada {

class StructurePage : public QWidget {
    Q_OBJECT
public:
    explicit StructurePage(ViewTegCore &core, QWidget *parent = nullptr);

    QTreeView *TreeViewNet = nullptr, *TreeViewProject = nullptr;
    QTableWidget *ValueListNet = nullptr, *ValueListChenal = nullptr;
    // SpBut_DopNet/SpBut_NoDopNet over ValueListNet, SpBut_DopTree/SpBut_NoDopTree over ValueListChenal.
    PanePair NetPair, TreePair;
    QLineEdit *Edit_nProject = nullptr, *Edit_DatCh = nullptr, *Edit_AddrCh = nullptr;
    QComboBox *ComboBoxGrid = nullptr, *ChekTypeIcons = nullptr, *ChekFullName = nullptr;
    QCheckBox *ChekPointName = nullptr;
    QSpinBox *SpinLevelTree = nullptr;
    QLabel *LabFullNode = nullptr, *Label_CaptionCh = nullptr, *ImageChen = nullptr, *Label_MessPro2 = nullptr;
    QPushButton *OpenProjectExe = nullptr, *LevelTreeUp = nullptr, *LevelTreeDn = nullptr;

    QStandardItemModel &netModel() { return netModel_; }
    QStandardItemModel &projectModel() { return projectModel_; }

    // Mirror the core's trees and texts.
    void mirrorNet();
    void mirrorProject();
    void refreshStationIcons();
    void showTexts();
    void scrollToNode(int node);

private:
    QWidget *buildNetSide();
    QWidget *buildProjectSide();
    QWidget *buildChannelPanel();
    void bind();
    void apply(const ViewTegCore::View &v);
    int nodeAt(const QModelIndex &index) const;

    ViewTegCore &core_;
    QStandardItemModel netModel_, projectModel_;
    ShownView<ViewTegCore::View> shown_;
};

} // namespace scada
