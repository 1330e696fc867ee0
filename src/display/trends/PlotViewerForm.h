#pragma once
// The plot viewer: a large stay-on-top window showing a snapshot of one of the main window's trends, with a
// point read-out, two colour schemes and printing. The copy does not follow the live trend.
#include "display/trends/OperatorTrends.h"

#include <QPrinter>
#include <QString>
#include <QWidget>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPushButton;

namespace scada {

class PlotModel;
class PlotWidget;
class ShapeOutline;

// What the viewer does to its plot, apart from the window.
namespace plotviewer {
// Takes title, channels' look and points of `from` (both have the trends' twelve channels).
void PlotCopy(PlotModel &to, const PlotModel &from);
// The read-out of a clicked point: value and time for an analog channel (index below 6), ">" otherwise.
QString PointReadout(const PlotModel &plot, int channel, int index);
// White fonts and scale lines on the dark gradient / black ones on plain white with the legend on `legendBackground`.
void SetDarkPlot(PlotModel &plot);
void SetLightPlot(PlotModel &plot, const QColor &legendBackground);
} // namespace plotviewer

class TPlotViewerForm : public QWidget, public TrendViewer {
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 1083;
    static constexpr int kDesignHeight = 540;
    static constexpr qreal kPrintMarginInches = 1.0;

    explicit TPlotViewerForm(QWidget *parent = nullptr);
    ~TPlotViewerForm() override;

    // Copies a trend of the main window; called before the window is shown.
    void PlotCopy(const PlotModel &source);
    // TrendViewer: the copy, then the window shown (not modal).
    void showCopy(const PlotModel &trend, const QString &station) override;

    // Handlers, public for tests.
    void XYPlotGotFocusChannel(int channel);
    void XYPlotClickDataPoint(int channel, int index);
    void SpBut_HintChClick();
    void SpBut_MarkerChClick();
    void DarkPlotClick();
    void LightPlotClick();
    void SpeedButton7Click(); // dark, the menu's tick stays
    void SpeedButton1Click(); // light, the menu's tick stays
    void SpBut_PrintSetupClick();
    // Prints on the printer as set up, without a dialog; false when the printer cannot start.
    bool SpBut_PrintClick();

    QPrinter &printer() { return printer_; }
    int selectedChannel() const { return selected_; }

    PlotWidget *XYPlot = nullptr;
    QWidget *Panel1 = nullptr;
    QPushButton *SpBut_Print = nullptr, *SpBut_PrintSetup = nullptr, *SpBut_PrintPrieView = nullptr,
                *SpeedButton1 = nullptr, *SpeedButton7 = nullptr, *SpBut_HintCh = nullptr, *SpBut_MarkerCh = nullptr,
                *SpBut_DelGr = nullptr, *Button1 = nullptr, *Button2 = nullptr;
    QLabel *Label_X_Point = nullptr, *LabelChenTitle = nullptr;
    ShapeOutline *ShapeChenColor = nullptr;
    QMenu *PopupMenuPlot = nullptr;
    QAction *DarkPlot = nullptr, *LightPlot = nullptr;

private:
    void buildPanel();
    void buildMenu();

    QPrinter printer_;
    QColor legendFace_; // the legend's background on the light screen: the system's button face
    QString station_;   // of the copy, for its printed page
    int selected_ = -1;
    bool markers_ = false;
    bool hints_ = false;
};

extern TPlotViewerForm *PlotViewerForm;

} // namespace scada
