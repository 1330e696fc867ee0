#include "monitor/archive/ArcPage.h"

#include "monitor/channel/ItemChen.h"
#include "platform/Diagnostics.h"
#include "platform/Prompts.h"
#include "platform/Format.h"
#include "tags/ArcTools.h"
#include "tags/ListEvents.h"

namespace scada {

ArcPage::ArcPage(ArcLink &link, QObject *parent) : QObject(parent), client(link)
{
    ListViewChenARC.setColumns(ListViewChenARCColumns());
    ListViewChenARC.setCheckable(true);
    connect(&client, &ArcClient::changed, this, &ArcPage::changed);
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

void ArcPage::setStations(const QStringList &stations)
{
    ComBoxPLC_Dat_ARC = stations;
    ComBoxPLC_Dat_ARCIndex = stations.isEmpty() ? -1 : 0;
    client.station = std::max(ComBoxPLC_Dat_ARCIndex, 0);
    client.stationText = stations.value(client.station);
    emit changed();
}

void ArcPage::raiseIntervalAndShow()
{
    client.period.raiseIntervalToMinute();
    But_ChARC_Esc = true;
    client.ui.Progress_Info_Chen = 1;
    client.ui.Progress_Info_ARC = 0;
    client.ui.Progress_Info_Blok = 0;
    client.ui.Panel_Progress = true;
    client.ui.But_Info_ARC = false;
    Label_Info_ARC = QStringLiteral("Состояние архива данных для ") + client.stationText;
}

void ArcPage::But_ChARCClick(const ListModel &ListViewChenal)
{
    SetCurrent("ViewTeg", "But_ChARCClick");
    int checked = 0;
    for (const ListRow &r : ListViewChenal.items())
        checked += r.Checked ? 1 : 0;
    if (checked == 0) {
        Prompts::instance().message(PromptKind::Warning, QStringLiteral(" Список не содержит отмеченных каналов  "), {},
                                    Ok | Cancel);
        client.ArcChenList.clear();
        Lab_CountChen = QStringLiteral("0");
        ListViewChenARC.clear();
        emit changed();
        return;
    }
    if (checked > ArcClient::kMaxChannels) {
        Prompts::instance().message(PromptKind::Warning, QStringLiteral(" Список должен содержать не более 50 каналов  "),
                                    {}, Ok | Cancel);
        return;
    }
    ListViewChenARC.clear();
    client.ArcChenList.clear();
    for (int i = 0; i < ListViewChenal.count(); ++i) {
        const ListRow &r = ListViewChenal.item(i);
        if (!r.Checked)
            continue;
        MOVChenGr(ListViewChenARC, ListViewChenal, i);
        TChenRec c = NilChen;
        ListItemToChenRec(r, c);
        client.ArcChenList.push_back(c);
    }
    Lab_CountChen = QString::number(client.ArcChenCount());
    PanelARC = true;
    But_ChARC = false;
    LabelChCount = true;
    SpButtOpenGraph = false;
    channelPanelHeight = kChosenPanelHeight;
    client.ui.Progress_Info_ChenMax = client.ArcChenCount();
    client.ui.Progress_Info_BlokMax = client.plan.blockCount;
    raiseIntervalAndShow();
    Label_Arc_1 = QStringLiteral("Для выбора другой группы каналов - нажмите \"Отмена\".");
    client.ui.PanelPeriod = true;
    client.ui.EditErrARC = QStringLiteral(">");
    client.startLengthJob();
}

void ArcPage::But_ChARC_EscClick(int inspectorHeight)
{
    SetCurrent("ViewTeg", "But_ChARC_EscClick");
    client.ArcChenList.clear();
    ListViewChenARC.clear();
    Lab_CountChen = QStringLiteral("0");
    client.ui.PanelPeriod = false;
    client.ui.PanelDAT = false;
    client.ui.Label_StartArc = QStringLiteral("Отсутствует");
    client.ui.Label_EndArc = QStringLiteral(">");
    client.period.first = client.period.last = 0;
    PanelARC = false;
    But_ChARC = true;
    But_ChARC_Esc = false;
    SpButtOpenGraph = true;
    channelPanelHeight = inspectorHeight - kPanelHeightMargin;
    Label_Arc_1 = QStringLiteral("Укажите канал или группу каналов в списке.");
    emit changed();
}

void ArcPage::_ComboBoxARCChange(int item)
{
    SetCurrent("ViewTeg", "_ComboBoxARCChange");
    ComboBoxARC = item == 1 ? 1 : 0;
    client.request.route = ComboBoxARC == 1 ? ArcRoute::Remote : ArcRoute::Local;
    if (PanelARC)
        But_Info_ARCClick();
    else
        emit changed();
}

void ArcPage::ComBoxPLC_Dat_ARCChange(int index, const ListModel &ListViewChenal)
{
    if (index < 0 || index >= ComBoxPLC_Dat_ARC.size())
        return;
    ComBoxPLC_Dat_ARCIndex = index;
    client.station = index;
    client.stationText = ComBoxPLC_Dat_ARC[index];
    But_ChARCClick(ListViewChenal);
}

void ArcPage::But_Info_ARCClick()
{
    SetCurrent("ViewTeg", "But_Info_ARCClick");
    client.restartWait();
    raiseIntervalAndShow();
    client.ui.SpButtARCLoad = false;
    client.ui.EditErrARC = QStringLiteral(">");
    client.startSizeJob();
}

void ArcPage::presetClick(int preset)
{
    SetCurrent("ViewTeg", "SpBut_DeyClick");
    if (client.period.applyPreset(preset))
        IndicacionLongARC();
}

void ArcPage::spinClick(ArcPeriod::Field field, ArcPeriod::Unit unit, bool up)
{
    SetCurrent("ViewTeg", "SpinButtClick");
    client.period.spin(field, unit, up);
    IndicacionLongARC();
}

void ArcPage::CalendarStartClick(const QDate &date, int timeOfDay)
{
    SetCurrent("ViewTeg", "CalendarStartClick");
    client.period.calendarStart(ArcSeconds(QDateTime(date, QTime(0, 0))), timeOfDay);
    IndicacionLongARC();
}

void ArcPage::CalendarEndClick(const QDate &date, int timeOfDay)
{
    SetCurrent("ViewTeg", "CalendarEndClick");
    client.period.calendarEnd(ArcSeconds(QDateTime(date, QTime(0, 0))), timeOfDay);
    IndicacionLongARC();
}

void ArcPage::IndicacionLongARC()
{
    SetLastProc("IndicacionValueChange");
    client.IndicacionParARC();
    emit changed();
}

std::optional<ArcTableData> ArcPage::tableOutput(const QString &projectName) const
{
    SetCurrent("ViewTeg", "Key_ARC_TabClick");
    if (client.ArcIntervalSec() < 1)
        return std::nullopt;
    ArcTableData d;
    d.table = client.table;
    d.channels = client.ArcChenList;
    d.points = client.table->asked();
    const int n = client.ArcChenCount();
    d.LabelCaptionForm = ComboBoxARCItems().value(ComboBoxARC) + QStringLiteral(" ( ") + projectName +
                         QStringLiteral(" ) ") + QStringLiteral(" c ") +
                         formatMonthDateTime(ArcSecondsToTime(client.table->origin())) + QStringLiteral(", интервал: ") +
                         QString::number(client.ArcIntervalSec()) + QStringLiteral(" сек.");
    d.LabelParForm = QStringLiteral("Каналов : ") + QString::number(n) + QStringLiteral(", точек : ") +
                     QString::number(d.points) + QStringLiteral(", всего точек: ") +
                     QString::number(static_cast<qint64>(d.points) * n);
    return d;
}

std::optional<ArcPlotData> ArcPage::plotOutput(const QString &projectName)
{
    SetCurrent("ViewTeg", "Key_ARC_PlotClick");
    client.ui.LabErrARC.clear();
    const auto d = tableOutput(projectName);
    if (!d || d->points < 1)
        return std::nullopt;
    return BuildArcPlot(*d, ComboBoxARCItems().value(ComboBoxARC), projectName, client.ArcIntervalSec());
}

void ArcPage::plotFormatError()
{
    Prompts::instance().error(QStringLiteral(" Ошибка в формате данных !"));
    client.ui.LabErrARC = QStringLiteral("Ошибка в формате данных");
    emit changed();
}

} // namespace scada
