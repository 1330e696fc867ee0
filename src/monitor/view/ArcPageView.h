#pragma once
// The monitor's page "Архив" on its core (ArcPage): the archive channels chosen from the user channel list, route
// and station, the archive's extent and size, the period with its presets, calendars and clocks, the load and
// its progress, and the outputs: the table window `TARC_View_Form` and archive plots in trend windows. The page's
// timer `Timer_Info_ARC` runs the archive client while a job runs.
#include "monitor/archive/ArcPage.h"

#include "platform/widgets/ApplyChanged.h"
#include "platform/widgets/HandedWindow.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <vector>

class QCalendarWidget;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeView;

namespace scada {

class AxisEditor;
class PlotWidget;
class SevenSegmentClock;
class TARC_View_Form;
class TGraphForm;

class ArcPageView : public QWidget {
    Q_OBJECT
public:
    explicit ArcPageView(ArcLink &link, QWidget *parent = nullptr);
    ~ArcPageView() override;

    ArcPage &core() { return core_; }
    // Shutdown: the archive client's timer off.
    void stopClient() { core_.stopTimer(); }
    // The user channel list the channels are chosen from; none: an empty list.
    void attachUserChannels(const ListModel *list) { userList_ = list; }
    void setStations(const QStringList &stations);
    TARC_View_Form &tableWindow();
    void attachTableWindow(TARC_View_Form *w);
    // The archive plot windows still open, the latest (ArcGraphForm) last.
    std::vector<TGraphForm *> plotWindows() const;
    // The axis dialog of the plot windows, those open included (none: each makes its own).
    void attachAxisEditor(AxisEditor *editor);

    // Handlers, public for tests.
    void But_ChARCClick();
    void But_ChARC_EscClick();
    void SpButtARCLoadClick();
    void ArcAbortCikleClick();
    void Key_ARC_TabClick();
    void Key_ARC_PlotClick();

    QLabel *Label_Arc_1 = nullptr, *Lab_CountChen = nullptr, *LabelChCount = nullptr, *Label_Info_ARC = nullptr,
           *Label_StartArc = nullptr, *Label_EndArc = nullptr, *Lab_Folders = nullptr, *Lab_Files = nullptr,
           *Lab_DeysARC = nullptr, *Lab_Defr = nullptr, *Label_Start = nullptr, *Label_End = nullptr,
           *Lab_Deys = nullptr, *LabelPointCount = nullptr, *LabelBlocksCount = nullptr, *LabSetBloks = nullptr,
           *LabelALLPointCount = nullptr, *LabErrARC = nullptr, *CT_ARC = nullptr;
    QPushButton *But_ChARC = nullptr, *But_ChARC_Esc = nullptr, *But_Info_ARC = nullptr, *Button8 = nullptr,
                *Button9 = nullptr, *SpButtARCLoad = nullptr, *ArcAbortCikle = nullptr, *Key_ARC_Tab = nullptr,
                *Key_ARC_Plot = nullptr, *SpBut_DopARC = nullptr, *SpBut_noDopARC = nullptr;
    std::vector<QPushButton *> presets; // SpBut_OneDey .. SpBut_90Dey
    QTreeView *ListViewChenARC = nullptr;
    QComboBox *ComboBoxARC = nullptr, *ComBoxPLC_Dat_ARC = nullptr;
    QWidget *PanelChannels = nullptr, *PanelARC = nullptr, *Panel_Progress = nullptr, *PanelPeriod = nullptr,
            *PanelDAT = nullptr, *Panel_DopARC = nullptr, *CheckARC = nullptr;
    QProgressBar *Progress_Info_Chen = nullptr, *Progress_Info_Blok = nullptr, *Progress_Info_ARC = nullptr,
                 *ProgressBar = nullptr;
    PlotWidget *Plot_Time = nullptr;
    QCalendarWidget *CalendarStart = nullptr, *CalendarEnd = nullptr;
    SevenSegmentClock *ClockStart = nullptr, *ClockEnd = nullptr, *ClockInterval = nullptr;
    QLineEdit *Edit_mess_ARC = nullptr, *Edit_Info_ARC = nullptr, *EditErrARC = nullptr;
    QTimer Timer_Info_ARC;

private:
    QWidget *buildChannelPanel();
    QWidget *buildArchivePanel();
    QWidget *buildPeriodPanel();
    QWidget *buildClock(const char *name, ArcPeriod::Field field, SevenSegmentClock *&clock);
    QWidget *buildOutputPanel();
    QWidget *buildExchangePanel();
    QPushButton *button(const char *name, const QString &caption, void (ArcPageView::*click)());
    void showState();
    void operatorMoved();
    void apply(const ArcPage::View &v);
    void showPeriod(const ArcClient::View &u);
    void showBar(const ArcPeriod &period);

    ArcPage core_;
    const ListModel *userList_ = nullptr;
    HandedWindow<TARC_View_Form> table_;
    std::vector<QPointer<TGraphForm>> plots_;
    AxisEditor *axisEditor_ = nullptr;
    bool showing_ = false;
    ShownView<ArcPage::View> shown_;
};

// An archive plot in a trend window: the window's archive panel, its name and properties, the archive channel rows
// and the channels' points. False when a channel row is malformed (the window then shows no channel).
bool ShowArcPlot(TGraphForm &w, const ListModel &arcChannels, const ArcPlotData &plot);

} // namespace scada
