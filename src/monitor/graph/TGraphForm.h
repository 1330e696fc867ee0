#pragma once
// A trend window: up to 100 channels on one plot against a common time axis, each with a Y axis of its own,
// sampled from the station images at a chosen interval; opened from a saved graph (and saved back into its folder)
// or from an archive plot. Created when opened, freed when closed by its own "Закрыть" button.
#include "monitor/graph/GraphCore.h"
#include "monitor/graph/GraphFiles.h"
#include "tags/ListView.h"

#include <QPrinter>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTreeView;

namespace scada {

class AxisEditor;
class PlotWidget;
class ShapeOutline;

class TGraphForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinInterval = 1;
    static constexpr int kMaxInterval = 1000;

    explicit TGraphForm(QWidget *parent = nullptr);
    ~TGraphForm() override;

    // The program's axis dialog; without it the window makes one at each double click on an axis.
    void attachAxisEditor(AxisEditor *editor) { axisEditor_ = editor; }

    // Operations of the openers.
    void CreateGraph();
    void WinSet();
    void SetDarkPlot();
    void SetLightPlot();

    // The property list ValueGraphList, as the opener fills it and the save writes it.
    GraphProps props() const;
    void setProps(const GraphProps &p);
    ListModel &channels() { return channels_; }
    GraphCore &core() { return *core_; }
    GraphWindowSettings windowSettings() const;
    QPrinter &printer() { return printer_; }
    // The station an archive plot's values come from, which its printed page names; without one the page names
    // the stations of the window's channels.
    void setPrintStation(const QString &station) { printStation_ = station; }
    bool hintsCh() const { return hintsCh_; }
    bool markers() const { return markers_; }

    // Handlers, public for tests.
    void SpButCloseClick();
    void Key_FormBorder_NoneClick();
    void Key_FormBorder_SingleClick();
    void Key_Plot_StartClick();
    void Key_Plot_StopClick();
    void Timer_PlotTimer();
    void SpeedButton5Click();
    void SpBut_PlotSaveClick();
    void SpBut_PlotSaveARCClick();
    void Key_Plot_DelAllClick();
    void SpBut_ChekClick();
    void SpBut_UnChekClick();
    void SpBut_ReChekClick();
    void SpBut_HintChClick();
    void SpBut_MarkerChClick();
    void CheckMasterClick();
    void BuckGroundColorClick();
    void GridColorClick();
    void DarkPlotClick();
    void LightPlotClick();
    bool SpBut_PrintClick();
    void SpBut_PrintSetupClick();
    void XYPlotClickYAxis(int axis);
    void XYPlotGotFocusChannel(int channel);
    void XYPlotClickDataPoint(int channel, int index);
    void XYPlotDblClickYAxis(int axis);
    void ListViewChenGraphDblClick();

    PlotWidget *XYPlot = nullptr;
    QTreeView *ListViewChenGraph = nullptr;
    QTableWidget *ValueGraphList = nullptr;
    QLineEdit *Edit_NameGrapf = nullptr;
    QLabel *LabelCaptionForm = nullptr, *Label_X_Point = nullptr, *Label_Y_Point = nullptr, *Label_Err = nullptr,
           *RecLamp = nullptr;
    ShapeOutline *ShapeChenColor = nullptr, *ShapePointColor = nullptr, *ShapeKey = nullptr;
    QWidget *Panel_Arc = nullptr;
    QSpinBox *SpInterval = nullptr;
    QTimer Timer_Plot;
    QPushButton *SpButClose = nullptr, *SpButMinimase = nullptr, *Key_FormBorder_None = nullptr,
                *Key_FormBorder_Single = nullptr, *Key_Plot_Start = nullptr, *Key_Plot_Stop = nullptr,
                *SpeedButton1 = nullptr, *SpeedButton5 = nullptr, *SpBut_PlotSave = nullptr,
                *SpBut_PlotSaveARC = nullptr, *Key_Plot_DelAll = nullptr, *SpBut_Chek = nullptr,
                *SpBut_UnChek = nullptr, *SpBut_ReChek = nullptr, *SpBut_HintCh = nullptr, *SpBut_MarkerCh = nullptr,
                *SpButDark = nullptr, *SpButLight = nullptr, *SpBut_Print = nullptr, *SpBut_PrintSetup = nullptr;
    QMenu *PopupMenuPlot = nullptr;
    QAction *CheckMaster = nullptr, *BuckGroundColor = nullptr, *GridColor = nullptr, *DarkPlot = nullptr,
            *LightPlot = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *buildToolBar();
    QWidget *buildSidePanel();
    void buildMenu();
    QPushButton *addButton(const char *name, const QString &caption, void (TGraphForm::*click)());
    void showPropsFrom(const GraphProps &p);
    void selectRow(int row);
    int firstCheckedRow() const;
    void setAllTicks(bool on, int from);

    ListModel channels_;
    std::unique_ptr<GraphCore> core_;
    AxisEditor *axisEditor_ = nullptr;
    QPrinter printer_;
    QString printStation_;
    int focused_ = -1;
    bool hintsCh_ = false;
    bool closeAllowed_ = false;
    bool markers_ = false;
};

// The instance the program entry creates with the other windows and never uses: every graph and archive plot
// opens a trend window of its own.
extern TGraphForm *GraphForm;

} // namespace scada
