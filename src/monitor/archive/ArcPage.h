#pragma once
// The page "Архив" of the real-time monitor as a core: the channel choice from the user channel list, the route
// and station, the search, the period presets and editing, and the table and plot outputs of a load. GUI-free:
// the page's widgets show view() and forward the operator's actions; its timer calls tick() while the client's
// timer is on.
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
    // The archive client that runs the page's jobs, as the page and tests read it.
    const ArcClient &client() const { return client_; }
    // The client's timer: on and off (timerSwitched), its interval, and the tick the page's timer calls.
    void tick() { client_.tick(); }
    int timerIntervalMs() const { return client_.timerIntervalMs(); }
    void stopTimer() { client_.stopTimer(); }
    // The period the load reads, as a calendar and the clocks set it.
    void setPeriod(qint64 start, qint64 end, int interval) { client_.setPeriod(start, end, interval); }
    // SpButtARCLoad: the load of the chosen channels over the period; false when it cannot start.
    bool startLoadJob() { return client_.startLoadJob(); }
    // ArcAbortCikle: the job running stops.
    void stop() { client_.stop(); }
    // The block size of the remote route's requests, a step up or down (Button8, Button9).
    void blockSizeUp() { client_.blockSizeUp(); }
    void blockSizeDown() { client_.blockSizeDown(); }
    // The chosen channels, with the columns of the archive channel list; the page's list view shows it.
    const ListModel &channelList() const { return ListViewChenARC_; }
    QAbstractItemModel *channelListModel() { return &ListViewChenARC_; }
    static QStringList ListViewChenARCColumns();
    // The route box `ComboBoxARC` and its items.
    static QStringList ComboBoxARCItems();

    // Fills the station box as the window is set up: item texts in station order.
    void setStations(const QStringList &stations);

    // The checked channels of the user list (`ListViewChenal`) chosen for the archive, at most
    // ArcClient::kMaxChannels; none checked empties the choice. Both after a message where the list does not fit.
    void chooseChannels(const ListModel &ListViewChenal);
    // The choice dropped; the channel panel takes the inspector's height again.
    void dropChannels(int inspectorHeight);
    // The route box's item: 0 this workstation's archive, 1 another station's over the PLC link. A chosen set of
    // channels is searched again on the new route.
    void setRoute(int item);
    // Another station: its archive searched for the user list's checked channels.
    void setStation(int index, const ListModel &ListViewChenal);
    // The archive's extent for the chosen channels (`But_Info_ARC`, "Поиск").
    void searchArchive();
    // One of the period presets SpBut_OneDey .. SpBut_90Dey, one of the clocks' spin keys, a calendar's date.
    void applyPreset(int preset);
    void spin(ArcPeriod::Field field, ArcPeriod::Unit unit, bool up);
    void setStartDate(const QDate &date, int timeOfDay);
    void setEndDate(const QDate &date, int timeOfDay);
    // The data-exchange panel `Panel_DopARC` shown or hidden.
    void showExchange();
    void hideExchange();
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
