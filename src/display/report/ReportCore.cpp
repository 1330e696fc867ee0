/*
 * Turns the entry checks and their sources into a ReportDocument, a list of styled lines with
 * their own tab stops. ReportOut clears the document and writes the header, then the alarm table
 * and operator journal when checked. Each ReportDraw call appends one item section of
 * dotted-leader rows. setStyle sets the style that add() stamps on later lines, so the order of
 * calls decides colours and sizes. ExpandTabs and LeaderDots turn those stops and leaders into
 * plain columns.
 */
#include "display/report/ReportCore.h"

#include "display/report/AlarmList.h"
#include "display/render/Render.h"
#include "platform/Format.h"
#include "tags/ListView.h"

namespace scada {

namespace {

const QString kTab = QStringLiteral("\t");
constexpr int kTabEvery = 8;   // columns between the stops of a line without its own
constexpr int kColumnGap = 2;  // blanks between two columns of a table
constexpr int kJournalHeadingText = 5; // "Событие:", the cell over the action
constexpr int kJournalRowText = 3;     // the action: date and time, value, an empty cell, the action

// Returns 0 for an empty list.
int widest(const QStringList &texts)
{
    qsizetype w = 0;
    for (const QString &t : texts)
        w = std::max(w, t.size());
    return int(w);
}

} // namespace

QString ExpandTabs(const QString &text, const std::vector<int> &tabs)
{
    // Lines without TABs are returned unchanged.
    if (!text.contains(QLatin1Char('\t')))
        return text;
    QString out;
    out.reserve(text.size() + 32);
    for (QChar ch : text) {
        if (ch != QLatin1Char('\t')) {
            out.append(ch);
            continue;
        }
        // The TAB's column is the output length so far, so earlier expansions count.
        const int column = int(out.size());
        // The stops must be ascending; upper_bound takes the first stop strictly past the column.
        // Example with stops {12, 25}: a TAB at column 5 pads 7 blanks, one at 12 goes to 25, and
        // one at 30 goes to 32.
        const auto stop = std::upper_bound(tabs.begin(), tabs.end(), column);
        const int to = stop != tabs.end() ? *stop : (column / kTabEvery + 1) * kTabEvery;
        // `to` always exceeds `column`, so every TAB yields at least one blank.
        out.append(QString(to - column, QLatin1Char(' ')));
    }
    return out;
}

const QStringList &ReportCore::Entries()
{
    // The order matches the Entry enum (Аварии 0, Журнал 1), and the 13 captions match EntryCount.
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
    // The order matches the Preset enum values.
    static const QStringList p{QStringLiteral("Только аварии"), QStringLiteral("Аварии + журнал"),
                               QStringLiteral("Полный отчет"), QStringLiteral("Контуры №1..4")};
    return p;
}

// Indexes outside 0 to 12 read as unchecked.
bool ReportCore::Checked(int entry) const { return entry >= 0 && entry < EntryCount && checked_[size_t(entry)]; }

void ReportCore::SetChecked(int entry, bool on)
{
    if (entry >= 0 && entry < EntryCount)
        checked_[size_t(entry)] = on;
}

bool ReportCore::ReportListChek(const QString &caption) const
{
    // Only an exact caption match counts; an unknown caption gives -1 and false.
    const qsizetype i = Entries().indexOf(caption);
    return i >= 0 && checked_[size_t(i)];
}

void ReportCore::ReportListSelectSelect(int preset)
{
    // Every entry is cleared first, so a preset replaces the earlier selection rather than adding
    // to it.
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
        // The four captions are Entries() indices 3 to 6.
        for (const char16_t *c : {u"Контур №1", u"Контур №2", u"Контур №3", u"Контур №4"})
            checked_[size_t(Entries().indexOf(QString::fromUtf16(c)))] = true;
        break;
    // An unknown preset leaves every entry unchecked.
    default:
        break;
    }
}

void ReportCore::ReportOut(const QDateTime &now, const QString &operatorName, const Sources &sources)
{
    // Everything from the last build, including ReportDraw sections, is dropped here.
    mess_.clear();
    setStyle(14, ReportColor::Green);
    add(kTab + QStringLiteral(" дата : ") + formatDateTime(now));
    add(kTab + QStringLiteral("Оператор: ") + operatorName);
    add(QStringLiteral(" "));
    // The alarms need both the check and a source. The journal is written even with a null source
    // and shows its empty note.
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
        // The alarm's channel first, where the pane shows it without scrolling; its two times after it, each
        // column as wide as its widest text.
        const QString channel = QStringLiteral("Канал"), activated = QStringLiteral("Активация");
        // The headings count in the widths. Example: the longest caption is 14 characters and the
        // longest time 19, so the stops are {16, 37}.
        QStringList captions{channel}, times{activated};
        for (int i = 0; i < alarms.count(); ++i) {
            captions << alarms.row(i).Caption;
            times << alarms.row(i).Activated;
        }
        const int first = widest(captions) + kColumnGap;
        const std::vector<int> tabs{first, first + widest(times) + kColumnGap};
        add(channel + kTab + activated + kTab + QStringLiteral("Сброс"), tabs);
        for (int i = 0; i < alarms.count(); ++i) {
            const AlarmRow &r = alarms.row(i);
            add(r.Caption + kTab + r.Activated + kTab + r.Reset, tabs);
        }
    }
    add(QStringLiteral(" "));
}

// The journal's rows are "date time", TAB, value, two TABs, action; its heading "Дата", two TABs, "Время", TAB,
// five blanks and "Значение:", two TABs, "Событие:". The stops put "Время" over the time, "Значение:" over the
// value and "Событие:" over the action.
ReportCore::JournalColumns ReportCore::journalColumns(const ListModel &journal)
{
    const QString valueHeading = QStringLiteral("Значение:");
    QStringList stamps, values{valueHeading};
    for (const ListRow &r : journal.items()) {
        stamps << r.SubItems.value(0);
        values << r.SubItems.value(2);
    }
    // The time follows the date after its separator ("15.01.2024 11:59:00", "15.01.2024_11:59:00").
    const QString stamp = stamps.value(0);
    // Each indexOf gives -1 when the character is absent, so max picks whichever separator exists.
    // Only the first row's stamp is examined.
    const qsizetype separator = std::max(stamp.indexOf(QLatin1Char(' ')), stamp.indexOf(QLatin1Char('_')));
    // With no separator, or an empty journal, the time column defaults to 11.
    const int time = separator > 0 ? int(separator) + 1 : kTabEvery + 3;
    const int timeHeading = QStringLiteral("Время").size(), valueIndent = 5;
    // Example, "15.01.2024 11:59:00" with "Значение:" as the widest value: time 11, value 19+5+2 =
    // 26, afterValue 26+9+2 = 37, action 39. The heading stops are then {10, 11, 21, 37, 39}.
    const int value = std::max(widest(stamps), time + timeHeading) + valueIndent + kColumnGap;
    const int afterValue = value + widest(values) + kColumnGap;
    const int action = afterValue + kColumnGap;
    JournalColumns c;
    c.rows = {value, afterValue, action};
    // "Дата" tabs to time-1 and then to time. The heading's value stop sits five columns early so
    // that its five blanks land "Значение:" at the value column.
    c.heading = {time - 1, time, value - valueIndent, afterValue, action};
    return c;
}

void ReportCore::addJournal(const ListModel *journal)
{
    add(QStringLiteral(" "));
    setStyle(14, ReportColor::Maroon);
    add(QStringLiteral("Журнал оператора: "));
    // A null source and an empty journal both give the "empty" note.
    if (!journal || journal->isEmpty()) {
        add(kTab + QStringLiteral("Журнал оператора пуст. "));
    } else {
        const JournalColumns c = journalColumns(*journal);
        // On narrow paper the action, the text of the row, wraps; date, time and value stay whole.
        add(QStringLiteral("Дата\t\tВремя\t     Значение:\t\tСобытие:"), c.heading, kJournalHeadingText);
        for (const ListRow &r : journal->items())
            add(r.SubItems.value(0) + kTab + r.SubItems.value(2) + kTab + kTab + r.SubItems.value(4) + kTab, c.rows,
                kJournalRowText);
    }
    add(QStringLiteral(" "));
}

void ReportCore::ReportDraw(const QString &caption, std::span<const TChenRec> list, const ImageSource &img)
{
    // Work lines are gathered first so the caption line comes before the channels.
    QStringList work; // ReportMemoMessage
    for (const TChenRec &c : list)
        ReportChannel(c, img, work);
    // ReportWriteMemo changes only the colour, so the rows keep this size of 16 and bold.
    setStyle(16, ReportColor::Navy);
    add(caption);
    ReportWriteMemo(work, ReportColor::Black);
    add(QStringLiteral(" "));
}

void ReportCore::ReportChannel(const TChenRec &c, const ImageSource &img, QStringList &work)
{
    // Command channels become on/off rows, except those whose name contains "Com_Rst_". Setpoint
    // and parameter channels get their value text, and channels of any other type add nothing.
    if (TypeComChen(c)) {
        if (!c.Name.contains(QLatin1String("Com_Rst_")))
            frReportBool(work, FlagEnabled(c, img), c.Description, QStringLiteral("ВКЛ."), QStringLiteral("откл."));
    } else if (TypeSetChen(c) || TypePrmChen(c)) {
        QString text, unit;
        work.append(QStringLiteral(" ") + c.Description + QStringLiteral(" ") + kTab + QStringLiteral(": ")
                    + ChenToString(c, img, text, unit));
    }
}

QString LeaderDots(int from, int to)
{
    QString dots;
    // Columns run from from+1 to `to`, a dot where the column is divisible by 3. Example: 10 to 15
    // gives " .  ." (five characters); the result is empty when from is not below `to`.
    for (int col = from + 1; col <= to; ++col)
        dots.append(col % 3 == 0 ? QLatin1Char('.') : QLatin1Char(' '));
    return dots;
}

ReportLine ReportCore::leaderLine(const QString &line, const ReportStyle &style)
{
    // Blank lines pass through without dots.
    if (line.isEmpty() || line == QLatin1String(" "))
        return ReportLine{line, style};
    const qsizetype tab = line.indexOf(QLatin1Char('\t'));
    const QString name = tab < 0 ? line : line.left(tab);
    const QString value = tab < 0 ? QString() : line.mid(tab + 1);
    // The name is indented by four and cut at 70 characters; dots fill up to column 70 and the
    // value follows. Example: " Давление " becomes a 14-character head, 56 dot columns, then ":
    // 3.2".
    const QString head = (QStringLiteral("    ") + name).left(kLeaderColumns);
    ReportLine row{head + LeaderDots(int(head.size()), kLeaderColumns) + value, style};
    row.LeaderFrom = int(head.size());
    row.LeaderTo = kLeaderColumns;
    return row;
}

// Uses the default style, since only the text is returned.
QString ReportCore::LeaderRow(const QString &line) { return leaderLine(line, {}).Text; }

void ReportCore::ReportWriteMemo(const QStringList &work, uint32_t rgb)
{
    // Only the colour changes; the size and boldness stay as set by the last setStyle.
    style_.Rgb = rgb;
    for (const QString &l : work)
        mess_.push_back(leaderLine(l, style_));
}

void SynListEvents(const ListModel &source, ListModel &copy)
{
    // Only the row counts are compared, so a source whose rows change without changing their count
    // is not copied.
    if (source.count() == copy.count())
        return;
    std::vector<ListRow> rows;
    rows.reserve(size_t(source.count()));
    for (const ListRow &r : source.items()) {
        ListRow c;
        c.Caption = r.Caption;
        c.ImageIndex = r.ImageIndex;
        // The copy takes sub-items 0 to 4, or fewer when the source row has fewer.
        c.SubItems = r.SubItems.mid(0, 5);
        rows.push_back(std::move(c));
    }
    copy.setRows(std::move(rows));
}

} // namespace scada
