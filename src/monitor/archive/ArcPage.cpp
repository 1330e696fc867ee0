/*
 * Implements the archive page core. The page keeps its own part of the view in view_ and forwards
 * each operator action to the ArcClient, which owns the period, the jobs and the timer. view()
 * merges the two parts. Most actions first mark themselves with SetCurrent, then set view_ flags
 * and call the client. They then emit changed() themselves, or leave it to the client's changed
 * signal, which the constructor relays. A channel choice sets PanelARC, and setRoute reads it to
 * decide whether to search again. tableOutput and plotOutput read the client's loaded table and
 * build their captions from the route, the station's project and the interval.
 */
#include "monitor/archive/ArcPage.h"

#include "monitor/channel/ItemChen.h"
#include "platform/Diagnostics.h"
#include "platform/Prompts.h"
#include "platform/Format.h"
#include "tags/ArcTools.h"
#include "tags/ListEvents.h"
#include "tags/StationTable.h"

namespace scada {

ArcPage::ArcPage(ArcLink &link, QObject *parent) : QObject(parent), client_(link)
{
    ListViewChenARC_.setColumns(ListViewChenARCColumns());
    ListViewChenARC_.setCheckable(true);
    // Every change the client reports is re-emitted as the page's changed, so the widgets refresh
    // from view() whichever side changed.
    connect(&client_, &ArcClient::changed, this, &ArcPage::changed);
}

ArcPage::View ArcPage::view() const
{
    // view_ holds only the page's fields; the client's part is read fresh at each call, so the
    // returned View is a whole snapshot that View::operator== can compare.
    View v = view_;
    v.client = client_.view();
    return v;
}

QStringList ArcPage::ListViewChenARCColumns()
{
    return {QStringLiteral("Канал"), QStringLiteral("Адрес"), QStringLiteral("Тип"), QStringLiteral("Размерность"),
            QStringLiteral("Мин."),  QStringLiteral("Макс."), QStringLiteral("Смещение"), QStringLiteral("Коэфф.")};
}

QStringList ArcPage::ComboBoxARCItems()
{
    return {QStringLiteral("Локальный (на диске)"), QStringLiteral("Удаленный (на сервере)")};
}

void ArcPage::chooseStation(int index)
{
    view_.ComBoxPLC_Dat_ARCIndex = index;
    // An index of -1 (empty station box) still puts the client on station 0, and the caption text
    // then comes out empty because value() of an empty list gives a default QString.
    const int station = std::max(index, 0);
    client_.setStation(station);
    stationText_ = view_.ComBoxPLC_Dat_ARC.value(station);
}

void ArcPage::setStations(const QStringList &stations)
{
    view_.ComBoxPLC_Dat_ARC = stations;
    // Each refill resets the choice to the first station, or to -1 when no station is configured.
    chooseStation(stations.isEmpty() ? -1 : 0);
    emit changed();
}

// The page's part of a search: its cancel key and the caption naming the station.
void ArcPage::showSearch()
{
    view_.But_ChARC_Esc = true;
    // stationText_ is set in chooseStation, so the caption names whatever station was chosen last.
    view_.Label_Info_ARC = QStringLiteral("Состояние архива данных для ") + stationText_;
}

void ArcPage::chooseChannels(const ListModel &ListViewChenal)
{
    SetCurrent("ViewTeg", "But_ChARCClick");
    // The checked rows are counted first so that both rejections below happen before the current
    // choice is touched.
    int checked = 0;
    for (const ListRow &r : ListViewChenal.items())
        checked += r.Checked ? 1 : 0;
    // With no row checked the choice is emptied after the warning: the client gets no channels and
    // the list and count are cleared, but the panel flags stay as they were.
    if (checked == 0) {
        Prompts::instance().message(PromptKind::Warning, QStringLiteral(" Список не содержит отмеченных каналов  "), {},
                                    Ok | Cancel);
        client_.setChannels({});
        view_.Lab_CountChen = QStringLiteral("0");
        ListViewChenARC_.clear();
        emit changed();
        return;
    }
    // Too many rows: only the warning. The previous choice, list and panels stay as they were, and
    // changed is not emitted here.
    if (checked > ArcClient::kMaxChannels) {
        Prompts::instance().message(PromptKind::Warning, QStringLiteral(" Список должен содержать не более 50 каналов  "),
                                    {}, Ok | Cancel);
        return;
    }
    ListViewChenARC_.clear();
    std::vector<TChenRec> channels;
    // Walks by index because MOVChenGr takes the row's position in the source list. Each record
    // starts as NilChen, so fields ListItemToChenRec leaves alone keep NilChen's values.
    for (int i = 0; i < ListViewChenal.count(); ++i) {
        const ListRow &r = ListViewChenal.item(i);
        if (!r.Checked)
            continue;
        MOVChenGr(ListViewChenARC_, ListViewChenal, i);
        TChenRec c = NilChen;
        ListItemToChenRec(r, c);
        channels.push_back(c);
    }
    // Switches to the chosen state. The archive panel shows, the choose key is disabled, the count
    // label shows, the graph key hides and the channel panel shrinks to kChosenPanelHeight.
    view_.Lab_CountChen = QString::number(channels.size());
    view_.PanelARC = true;
    view_.But_ChARC = false;
    view_.LabelChCount = true;
    view_.SpButtOpenGraph = false;
    view_.channelPanelHeight = kChosenPanelHeight;
    showSearch();
    view_.Label_Arc_1 = QStringLiteral("Для выбора другой группы каналов - нажмите \"Отмена\".");
    // The client is told last, so if it emits changed here, listeners already see the page in the
    // chosen state.
    client_.chooseChannels(std::move(channels));
}

void ArcPage::dropChannels(int inspectorHeight)
{
    SetCurrent("ViewTeg", "But_ChARC_EscClick");
    client_.dropChannels();
    ListViewChenARC_.clear();
    view_.Lab_CountChen = QStringLiteral("0");
    view_.PanelARC = false;
    view_.But_ChARC = true;
    view_.But_ChARC_Esc = false;
    view_.SpButtOpenGraph = true;
    // The panel returns to the inspector's height less kPanelHeightMargin; an inspector of 600
    // gives 600 - 155 = 445.
    view_.channelPanelHeight = inspectorHeight - kPanelHeightMargin;
    view_.Label_Arc_1 = QStringLiteral("Укажите канал или группу каналов в списке.");
    emit changed();
}

void ArcPage::setRoute(int item)
{
    SetCurrent("ViewTeg", "_ComboBoxARCChange");
    // Any item other than 1 means the local route, so out-of-range items fall back to 0.
    view_.ComboBoxARC = item == 1 ? 1 : 0;
    client_.setRoute(view_.ComboBoxARC == 1 ? ArcRoute::Remote : ArcRoute::Local);
    // With channels chosen, the new route is searched at once. searchArchive itself does not emit
    // changed, so that refresh comes from the client.
    if (view_.PanelARC)
        searchArchive();
    else
        emit changed();
}

void ArcPage::setStation(int index, const ListModel &ListViewChenal)
{
    // Out-of-range indexes, including -1 from an emptied box, are ignored entirely.
    if (index < 0 || index >= view_.ComBoxPLC_Dat_ARC.size())
        return;
    chooseStation(index);
    // The user list's checked channels are applied again after the station, so the client receives
    // the station before the channels.
    chooseChannels(ListViewChenal);
}

void ArcPage::searchArchive()
{
    SetCurrent("ViewTeg", "But_Info_ARCClick");
    showSearch();
    client_.searchSize();
}

void ArcPage::applyPreset(int preset)
{
    SetCurrent("ViewTeg", "SpBut_DeyClick");
    // The bar and plan are refreshed only when the client reports that the preset changed
    // something.
    if (client_.applyPreset(preset))
        IndicacionLongARC();
}

void ArcPage::spin(ArcPeriod::Field field, ArcPeriod::Unit unit, bool up)
{
    SetCurrent("ViewTeg", "SpinButtClick");
    client_.spin(field, unit, up);
    // Refreshes after every spin, without checking whether clamping left the period unchanged.
    IndicacionLongARC();
}

void ArcPage::setStartDate(const QDate &date, int timeOfDay)
{
    SetCurrent("ViewTeg", "CalendarStartClick");
    // The calendar's date becomes the archive seconds of its midnight; the clock's time of day
    // goes to the client separately.
    client_.calendarStart(ArcSeconds(QDateTime(date, QTime(0, 0))), timeOfDay);
    IndicacionLongARC();
}

void ArcPage::setEndDate(const QDate &date, int timeOfDay)
{
    SetCurrent("ViewTeg", "CalendarEndClick");
    client_.calendarEnd(ArcSeconds(QDateTime(date, QTime(0, 0))), timeOfDay);
    IndicacionLongARC();
}

void ArcPage::showExchange()
{
    view_.Panel_DopARC = true;
    emit changed();
}

void ArcPage::hideExchange()
{
    view_.Panel_DopARC = false;
    emit changed();
}

void ArcPage::IndicacionLongARC()
{
    SetLastProc("IndicacionValueChange");
    client_.IndicacionParARC();
    emit changed();
}

QString ArcPage::stationProject() const
{
    // Uses the box's index, not the client's station: -1 maps to station 0, and an index at or
    // beyond MaxPLC gives an empty project name.
    const int station = std::max(view_.ComBoxPLC_Dat_ARCIndex, 0);
    return station < MaxPLC ? PLCNet[static_cast<size_t>(station)].Project : QString();
}

std::optional<ArcTableData> ArcPage::tableOutput() const
{
    SetCurrent("ViewTeg", "Key_ARC_TabClick");
    // An interval below one second means no table is built at all.
    if (client_.ArcIntervalSec() < 1)
        return std::nullopt;
    ArcTableData d;
    d.table = client_.table();
    d.channels = client_.channels();
    d.points = d.table->asked();
    const int n = client_.ArcChenCount();
    d.LabelCaptionForm = ComboBoxARCItems().value(view_.ComboBoxARC) + QStringLiteral(" ( ") + stationProject() +
                         QStringLiteral(" ) ") + QStringLiteral(" c ") +
                         formatMonthDateTime(ArcSecondsToTime(d.table->origin())) + QStringLiteral(", интервал: ") +
                         QString::number(client_.ArcIntervalSec()) + QStringLiteral(" сек.");
    // The total is computed in 64 bits as points per channel times the channel count; 10 channels
    // of 8,640 points give 86,400.
    d.LabelParForm = QStringLiteral("Каналов : ") + QString::number(n) + QStringLiteral(", точек : ") +
                     QString::number(d.points) + QStringLiteral(", всего точек: ") +
                     QString::number(static_cast<qint64>(d.points) * n);
    return d;
}

std::optional<ArcPlotData> ArcPage::plotOutput()
{
    SetCurrent("ViewTeg", "Key_ARC_PlotClick");
    // Any earlier output error is cleared before a new plot is attempted.
    client_.clearOutputError();
    const auto d = tableOutput();
    // No table (interval below 1) or a table without points gives no plot.
    if (!d || d->points < 1)
        return std::nullopt;
    ArcPlotData plot =
        BuildArcPlot(*d, ComboBoxARCItems().value(view_.ComboBoxARC), stationProject(), client_.ArcIntervalSec());
    const int station = client_.station();
    // A valid client station is named by StationNames from a one-bit mask (station 3 gives mask
    // 8); otherwise the chosen station's caption text is used.
    plot.station = validStation(station) ? StationNames(1u << station) : stationText_;
    return plot;
}

void ArcPage::plotFormatError()
{
    Prompts::instance().error(QStringLiteral(" Ошибка в формате данных !"));
    client_.showFormatError();
    emit changed();
}

} // namespace scada
