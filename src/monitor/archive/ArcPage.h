#pragma once
// The page "Архив" of the real-time monitor as a core: the channel choice from the user channel list, the route
// and station, the search, the period presets and editing, and the table and plot outputs of a load. GUI-free:
// the page's widgets show view() and forward the operator's actions; its timer calls client().tick() while
// client().timerOn().
#include "monitor/archive/ArcClient.h"
#include "monitor/archive/ArcPlot.h"
#include "monitor/archive/ArcTableModel.h"
#include "tags/ListView.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace scada {

class ArcPage : public QObject {
    Q_OBJECT
public:
    static constexpr int kChosenPanelHeight = 97;
    static constexpr int kPanelHeightMargin = 155;

    // What the page shows, taken whole: its own controls and the client's.
    struct View {
        int ComboBoxARC = 0;          // the route
        QStringList ComBoxPLC_Dat_ARC; // one item per configured station
        int ComBoxPLC_Dat_ARCIndex = 0;
        // The channel panel and the panels' visibility.
        bool But_ChARC = true;       // enabled
        bool But_ChARC_Esc = false;  // enabled
        bool LabelChCount = false;   // shown with Lab_CountChen
        bool SpButtOpenGraph = true; // shown
        bool PanelARC = false;
        bool Panel_DopARC = false;
        int channelPanelHeight = 0; // 0: as laid out
        QString Lab_CountChen = QStringLiteral("0");
        QString Label_Arc_1 = QStringLiteral("Укажите канал или группу каналов в списке.");
        QString Label_Info_ARC;
        ArcClient::View client;

        bool operator==(const View &) const = default;
    };

    explicit ArcPage(ArcLink &link, QObject *parent = nullptr);

    View view() const;
    // The archive client that runs the page's jobs; the page's timer ticks it.
    ArcClient &client() { return client_; }
    const ArcClient &client() const { return client_; }
    // The chosen channels, with the columns of the archive channel list; the page's list view shows it.
    ListModel &channelList() { return ListViewChenARC_; }
    const ListModel &channelList() const { return ListViewChenARC_; }
    static QStringList ListViewChenARCColumns();
    // The route box `ComboBoxARC` and its items.
    static QStringList ComboBoxARCItems();

    // Fills the station box as the window is set up: item texts in station order.
    void setStations(const QStringList &stations);

    // Handlers.
    void But_ChARCClick(const ListModel &ListViewChenal);
    void But_ChARC_EscClick(int inspectorHeight);
    void _ComboBoxARCChange(int item);
    void ComBoxPLC_Dat_ARCChange(int index, const ListModel &ListViewChenal);
    void But_Info_ARCClick();
    void presetClick(int preset); // SpBut_OneDey .. SpBut_90Dey
    void spinClick(ArcPeriod::Field field, ArcPeriod::Unit unit, bool up);
    void CalendarStartClick(const QDate &date, int timeOfDay);
    void CalendarEndClick(const QDate &date, int timeOfDay);
    void SpBut_DopARCClick();
    void SpBut_noDopARCClick();
    // IndicacionLongARC: the archive bar and the plan after any change of the period.
    void IndicacionLongARC();

    // Key_ARC_TabClick: nothing when the interval is below one second. The captions name the project of the
    // station whose archive is shown (the name the station tree's project field shows for it, selected or not).
    std::optional<ArcTableData> tableOutput() const;
    // Key_ARC_PlotClick: nothing when the interval or the loaded points are below 1.
    std::optional<ArcPlotData> plotOutput();
    // The plot window found a channel row it cannot use: the message and the result line.
    void plotFormatError();

signals:
    void changed();

private:
    void showSearch();
    void chooseStation(int index);
    QString stationProject() const;

    ArcClient client_;
    ListModel ListViewChenARC_;
    View view_;            // the page's own part; view() adds the client's
    QString stationText_;  // the station chosen, for the search's caption
};

} // namespace scada
