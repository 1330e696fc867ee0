#include "display/report/ReportCore.h"

#include "display/report/AlarmList.h"
#include "display/render/Render.h"
#include "platform/Format.h"
#include "tags/ListView.h"

namespace scada {

namespace {

const QString kTab = QStringLiteral("\t");

} // namespace

const QStringList &ReportCore::Entries()
{
    static const QStringList e{
        QStringLiteral("Аварии"),       QStringLiteral("Журнал"),       QStringLiteral("Насосная станция"),
        QStringLiteral("Контур №1"),    QStringLiteral("Контур №2"),    QStringLiteral("Контур №3"),
        QStringLiteral("Контур №4"),    QStringLiteral("Драйкулер №1"), QStringLiteral("Драйкулер №2"),
        QStringLiteral("Драйкулер №3"), QStringLiteral("Драйкулер №4"), QStringLiteral("Теплообменник №1"),
        QStringLiteral("Теплообменник №2")};
    return e;
}

const QStringList &ReportCore::Presets()
{
    static const QStringList p{QStringLiteral("Только аварии"), QStringLiteral("Аварии + журнал"),
                               QStringLiteral("Полный отчет"), QStringLiteral("Контуры №1..4")};
    return p;
}

bool ReportCore::Checked(int entry) const { return entry >= 0 && entry < EntryCount && checked_[size_t(entry)]; }

void ReportCore::SetChecked(int entry, bool on)
{
    if (entry >= 0 && entry < EntryCount)
        checked_[size_t(entry)] = on;
}

bool ReportCore::ReportListChek(const QString &caption) const
{
    const qsizetype i = Entries().indexOf(caption);
    return i >= 0 && checked_[size_t(i)];
}

void ReportCore::ReportListSelectSelect(int preset)
{
    checked_.fill(false);
    switch (preset) {
    case PresetOnlyAlarms:
        checked_[EntryAlarms] = true;
        break;
    case PresetAlarmsJournal:
        checked_[EntryAlarms] = checked_[EntryJournal] = true;
        break;
    case PresetFull:
        checked_.fill(true);
        break;
    case PresetCircuits:
        for (const char16_t *c : {u"Контур №1", u"Контур №2", u"Контур №3", u"Контур №4"})
            checked_[size_t(Entries().indexOf(QString::fromUtf16(c)))] = true;
        break;
    default:
        break;
    }
}

void ReportCore::ReportOut(const QDateTime &now, const QString &operatorName, const Sources &sources)
{
    mess_.clear();
    setStyle(14, ReportColor::Green);
    add(kTab + QStringLiteral(" дата : ") + formatDateTime(now));
    add(kTab + QStringLiteral("Оператор: ") + operatorName);
    add(QStringLiteral(" "));
    if (Checked(EntryAlarms) && sources.alarms)
        addAlarms(*sources.alarms);
    if (Checked(EntryJournal))
        addJournal(sources.journal);
}

void ReportCore::addAlarms(const AlarmListCore &alarms)
{
    add(QStringLiteral(" "));
    setStyle(14, ReportColor::Maroon);
    add(QStringLiteral("Аварии: "));
    if (alarms.count() == 0) {
        add(kTab + QStringLiteral("Аварий нет. "));
    } else {
        add(QStringLiteral("Активация\t\t\tСброс\t\t\tКанал"));
        for (int i = 0; i < alarms.count(); ++i) {
            const AlarmRow &r = alarms.row(i);
            add(r.Activated + kTab + r.Reset + kTab + kTab + r.Caption + kTab);
        }
    }
    add(QStringLiteral(" "));
}

void ReportCore::addJournal(const ListModel *journal)
{
    add(QStringLiteral(" "));
    setStyle(14, ReportColor::Maroon);
    add(QStringLiteral("Журнал оператора: "));
    if (!journal || journal->isEmpty()) {
        add(kTab + QStringLiteral("Журнал оператора пуст. "));
    } else {
        add(QStringLiteral("Дата\t\tВремя\t     Значение:\t\tСобытие:"));
        for (const ListRow &r : journal->items())
            add(r.SubItems.value(0) + kTab + r.SubItems.value(2) + kTab + kTab + r.SubItems.value(4) + kTab);
    }
    add(QStringLiteral(" "));
}

void ReportCore::ReportDraw(const QString &caption, std::span<const TChenRec> list, const ImageSource &img)
{
    QStringList work; // ReportMemoMessage
    for (const TChenRec &c : list)
        ReportChannel(c, img, work);
    setStyle(16, ReportColor::Navy);
    add(caption);
    ReportWriteMemo(work, ReportColor::Black);
    add(QStringLiteral(" "));
}

void ReportCore::ReportChannel(const TChenRec &c, const ImageSource &img, QStringList &work)
{
    if (TypeComChen(c)) {
        if (!c.Name.contains(QLatin1String("Com_Rst_")))
            frReportBool(work, FlagEnabled(c, img), c.Description, QStringLiteral("ВКЛ."), QStringLiteral("откл."));
    } else if (TypeSetChen(c) || TypePrmChen(c)) {
        QString text, unit;
        ChenToString(c, img, text, unit);
        work.append(QStringLiteral(" ") + c.Description + QStringLiteral(" ") + kTab + QStringLiteral(": ") + text
                    + unit);
    }
}

QString ReportCore::LeaderRow(const QString &line)
{
    if (line.isEmpty() || line == QLatin1String(" "))
        return line;
    const qsizetype tab = line.indexOf(QLatin1Char('\t'));
    const QString name = tab < 0 ? line : line.left(tab);
    const QString value = tab < 0 ? QString() : line.mid(tab + 1);
    QString row = (QStringLiteral("    ") + name).left(kLeaderColumns);
    row.reserve(kLeaderColumns + value.size());
    for (qsizetype col = row.size() + 1; col <= kLeaderColumns; ++col)
        row.append(col % 3 == 0 ? QLatin1Char('.') : QLatin1Char(' '));
    return row + value;
}

void ReportCore::ReportWriteMemo(const QStringList &work, uint32_t rgb)
{
    style_.Rgb = rgb;
    for (const QString &l : work)
        add(LeaderRow(l));
}

void SynListEvents(const ListModel &source, ListModel &copy)
{
    if (source.count() == copy.count())
        return;
    std::vector<ListRow> rows;
    rows.reserve(size_t(source.count()));
    for (const ListRow &r : source.items()) {
        ListRow c;
        c.Caption = r.Caption;
        c.ImageIndex = r.ImageIndex;
        c.SubItems = r.SubItems.mid(0, 5);
        rows.push_back(std::move(c));
    }
    copy.setRows(std::move(rows));
}

} // namespace scada
