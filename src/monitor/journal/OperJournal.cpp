#include "monitor/journal/OperJournal.h"

#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/Diagnostics.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/SaveReport.h"
#include "monitor/journal/EventJournal.h"
#include "monitor/journal/JournalSort.h"
#include "monitor/project/TickGuard.h"
#include "tags/ArcTools.h"
#include "tags/StationTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace scada {

namespace {

constexpr int kDateTimeSub = 0;
constexpr int kValueSub = 2;
constexpr int kMessageSub = 4;

// Captions show the rows' positions.
void numberRows(std::vector<ListRow> &rows)
{
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].Caption = QString::number(i);
}

} // namespace

OperJournal::OperJournal(const QString &fileName, QObject *parent) : QObject(parent), fileName_(fileName)
{
    ListViewOperator_.setColumns(Columns());
}

QStringList OperJournal::Columns()
{
    return {QStringLiteral(" "),        QStringLiteral("Дата Время"), QStringLiteral("Тип"),
            QStringLiteral("Значение"), QStringLiteral("Оператор"),   QStringLiteral("Действие оператора")};
}

QString OperJournal::key(const QString &dateTime, const QString &message)
{
    return dateTime + QChar(0x1F) + message;
}

ListRow OperJournal::actionRow(const TListAction &a, const QString &stamp)
{
    ListRow row;
    row.ImageIndex = a.Code;
    row.SubItems = {stamp, a.Category, a.Value, a.Operator, a.Message};
    return row;
}

QString OperJournal::rowKey(const ListRow &r)
{
    return key(r.SubItems.value(kDateTimeSub), r.SubItems.value(kMessageSub));
}

void OperJournal::setJournal(std::vector<ListRow> rows)
{
    numberRows(rows);
    latest_.clear();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) // oldest first: the newest value stays
        latest_.insert(rowKey(*it), it->SubItems.value(kValueSub));
    ListViewOperator_.setRows(std::move(rows));
}

// A real repeat says again what the journal already says last for that message in that second. An action that
// goes back to an earlier value of the same second (1, 2, 1) is a change of its own and keeps its row.
bool OperJournal::repeats(const QString &k, const QString &value) const
{
    const auto it = latest_.constFind(k);
    return it != latest_.cend() && *it == value;
}

int OperJournal::ADDListOper(const TListAction &a)
{
    const QString stamp = a.Date + QLatin1Char('_') + a.Time;
    const QString k = key(stamp, a.Message);
    if (repeats(k, a.Value))
        return -1;
    latest_.insert(k, a.Value);
    ListRow row = actionRow(a, stamp);
    row.Caption = QStringLiteral("0");
    ListViewOperator_.insert(0, std::move(row));
    return 0;
}

bool OperJournal::AddAllDelListOper()
{
    SetLastProc("AddAllDelListOper");
    const int n = std::clamp(ListEvents.Count, 0, static_cast<int>(ListEvents.Items.size()));
    const int64_t lost = ListEvents.Lost;
    if (n == 0 && lost == 0)
        return false;
    // The new rows go on top in one piece, newest first: one copy of the journal, not one per action.
    std::vector<ListRow> added;
    added.reserve(static_cast<size_t>(n) + 1);
    for (int i = 0; i < n; ++i) {
        const TListAction &a = ListEvents.Items[static_cast<size_t>(i)];
        const QString stamp = a.Date + QLatin1Char('_') + a.Time;
        const QString k = key(stamp, a.Message);
        if (repeats(k, a.Value))
            continue;
        latest_.insert(k, a.Value);
        added.push_back(actionRow(a, stamp));
    }
    ClrListAction();
    if (lost > 0)
        added.push_back(lostNote(lost));
    if (!added.empty()) {
        // Captions are numbered when the rows are shown, saved or copied, not here: a drain costs the new rows.
        std::reverse(added.begin(), added.end());
        ListViewOperator_.insertRows(0, std::move(added));
    }
    return true;
}

// The actions refused while the list was full were the newest: the note stands above the rows drained with it.
ListRow OperJournal::lostNote(int64_t lost)
{
    const QDateTime now = Clock::instance().now();
    const QString text = QStringLiteral("Очередь действий оператора переполнена: %1 %2 в журнал")
                             .arg(CountText(lost, u"действие", u"действия", u"действий"),
                                  RussianPlural(lost, u"не записано", u"не записаны", u"не записано"));
    emit faultRaised(QStringLiteral("EListError"), text);
    ListRow note;
    note.ImageIndex = kNoteIcon;
    note.SubItems = {formatShortDate(now.date()) + QLatin1Char('_') + formatLongTime(now.time()),
                     QStringLiteral("Система"), QString::number(lost), QString(), text};
    return note;
}

std::vector<ListRow> OperJournal::numberedRows() const
{
    std::vector<ListRow> rows = ListViewOperator_.items();
    numberRows(rows);
    return rows;
}

bool OperJournal::writeList(const std::vector<ListRow> &rows, const QString &fileName, Target target)
{
    QString error;
    QByteArray bytes;
    const QString folder = QFileInfo(fileName).absolutePath();
    bool ok = false;
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("папка %1 не создана").arg(folder);
        ReportSaveFailure(fileName, error);
    } else if (!EncodeLVF(rows, bytes, &error)) {
        ReportSaveFailure(fileName, error);
    } else {
        ok = writeFileAtomic(fileName, bytes, &error);
    }
    noteWrite(target, ok, fileName, error);
    return ok;
}

// A place that cannot be written is said once, not at every retry (the journal file is tried every second while it
// fails); the main window shows it until a write there succeeds again.
void OperJournal::noteWrite(Target target, bool ok, const QString &fileName, const QString &error)
{
    bool &failing = target == Target::Journal ? journalFailing_ : overflowFailing_;
    const QString writer = target == Target::Journal ? QStringLiteral("LstOp") : QStringLiteral("List");
    const QString text = (target == Target::Journal ? QStringLiteral("Файл журнала: ")
                                                    : QStringLiteral("Файл сокращения журнала: "))
                         + fileName + QStringLiteral(" не записан: ") + error;
    SaveAreas::instance().setFailing(SaveArea::Journal, writer, !ok, text);
    if (!ok && !failing)
        emit faultRaised(QStringLiteral("EFCreateError"),
                         text + (target == Target::Journal ? QStringLiteral(" - строки хранятся в памяти до записи")
                                                           : QStringLiteral(" - строки остаются в журнале")));
    failing = !ok;
}

bool OperJournal::ListOperControl(int max, int keep)
{
    SetLastProc("ListOperControl");
    const std::vector<ListRow> &rows = ListViewOperator_.items();
    if (static_cast<int>(rows.size()) <= max || keep > max || keep < 0)
        return false;
    std::vector<ListRow> cut(rows.begin() + keep, rows.end());
    QString day, time;
    TimePointToFileNameArc(day, time, Clock::instance().now());
    const QString base = findPath(PathARC, QStringLiteral("List")) + QLatin1Char('/') + day + time + QStringLiteral(".lst");
    // The overflow files first: when one cannot be written the rows stay in the journal for the next tick, and the
    // files of this cut already written go, so that the next cut does not leave their rows twice. A file holds at
    // most kLvfMaxCount rows: a larger cut (a burst of remote actions) fills several, the newest rows in the first.
    QStringList written;
    for (size_t from = 0; from < cut.size(); from += kLvfMaxCount) {
        std::vector<ListRow> part(cut.begin() + static_cast<std::ptrdiff_t>(from),
                                  cut.begin() + static_cast<std::ptrdiff_t>(std::min(cut.size(), from + kLvfMaxCount)));
        numberRows(part);
        // Two cuts within one second must not share a file: the second would replace the first's rows.
        const QString path = FreeFileName(base);
        if (!writeList(part, path, Target::Overflow)) {
            for (const QString &f : written)
                QFile::remove(f);
            return false;
        }
        written << path;
    }
    QStringList names;
    for (const QString &f : written)
        names << QFileInfo(f).fileName();
    std::vector<ListRow> kept(rows.begin(), rows.begin() + keep);
    ListRow note;
    note.ImageIndex = kNoteIcon;
    note.SubItems = {QString(), QStringLiteral("Ststem"), QString(), QString(),
                     (names.size() == 1 ? QStringLiteral("Запись сокращена. И сохранена в файле ")
                                        : QStringLiteral("Запись сокращена. И сохранена в файлах "))
                         + names.join(QStringLiteral(", "))};
    kept.push_back(std::move(note));
    setJournal(std::move(kept));
    waitingLost_ = 0;
    waitingNote_ = false;
    OperListChanged_ = !save(); // when it failed, the next tick tries again
    return true;
}

// The oldest rows beyond kMaxWaitingRows go; one note row at the journal's end counts them all, said once.
void OperJournal::capWaitingRows()
{
    int n = ListViewOperator_.count();
    if (n <= kMaxWaitingRows)
        return;
    const QString lostText = QStringLiteral("Журнал не записывается: старых строк не сохранено - ");
    if (waitingNote_ && ListViewOperator_.item(n - 1).SubItems.value(kMessageSub).startsWith(lostText))
        ListViewOperator_.truncate(--n);
    const int keep = kMaxWaitingRows - 1;
    for (int i = keep; i < n; ++i)
        latest_.remove(rowKey(ListViewOperator_.item(i)));
    waitingLost_ += n - keep;
    ListViewOperator_.truncate(keep);
    const QString text = lostText + QString::number(waitingLost_);
    if (!waitingNote_)
        emit faultRaised(QStringLiteral("EListError"), text);
    const QDateTime now = Clock::instance().now();
    ListRow note;
    note.ImageIndex = kNoteIcon;
    note.SubItems = {formatShortDate(now.date()) + QLatin1Char('_') + formatLongTime(now.time()),
                     QStringLiteral("Система"), QString::number(waitingLost_), QString(), text};
    ListViewOperator_.add(std::move(note));
    waitingNote_ = true;
}

void OperJournal::tickSyn()
{
    if (AddAllDelListOper())
        OperListChanged_ = true;
    // A journal longer than its file can hold is cut at once, not at the next ten-second tick: after a burst of
    // remote actions it would keep growing. While the overflow folder cannot be written the cut waits for the
    // ten-second tick, and the journal file keeps its newest rows meanwhile.
    if (ListViewOperator_.count() > kLvfMaxCount && !overflowFailing_)
        ListOperControl(kMaxRows, kKeepRows);
    capWaitingRows();
    // A journaled action is on disk within about a second: the tick that brought it saves the journal, and a save
    // that failed is tried again at every tick. Not before the journal file was read, which the save would replace.
    if (OperListChanged_ && loadTried_)
        OperListChanged_ = !save();
}

void OperJournal::tickDisk()
{
    TickGuard guard(TimerDiskTag_);
    if (!guard.entered())
        return;
    SetCurrent("ViewTeg", "TimerDiskTimer");
    ListOperControl(kMaxRows, kKeepRows);
    if (OperListChanged_ && save())
        OperListChanged_ = false;
}

LvfStatus OperJournal::load()
{
    SetLastProc("LoadOperJournal");
    loadTried_ = true;
    ListModel loaded;
    const LvfStatus st = LoadListViewLVF(loaded, fileName_);
    if (st == LvfStatus::BadSignature || st == LvfStatus::Damaged || st == LvfStatus::Unreadable)
        keepUnreadFile(st);
    if (st != LvfStatus::Loaded && st != LvfStatus::Damaged)
        return st;
    // Actions drained before the load (the one-second tick runs from the window's creation) stay on top; a row of
    // the file that is already there (the same file read again) is not added twice.
    std::vector<ListRow> rows = ListViewOperator_.items();
    QSet<QString> shown;
    for (const ListRow &r : rows)
        shown.insert(rowKey(r) + QChar(0x1F) + r.SubItems.value(kValueSub));
    for (const ListRow &r : loaded.items()) {
        if (!shown.contains(rowKey(r) + QChar(0x1F) + r.SubItems.value(kValueSub)))
            rows.push_back(r);
    }
    setJournal(std::move(rows));
    return st;
}

// The next save replaces the journal file: what of it could not be read is kept beside it first. A damaged file is
// copied; one that cannot be read at all is moved, and when even that fails the save refuses to replace it.
void OperJournal::keepUnreadFile(LvfStatus st)
{
    QString error, text = QStringLiteral("Файл журнала: ") + fileName_;
    if (st == LvfStatus::Unreadable) {
        const QString moved = MoveUnreadableAside(fileName_, &error);
        text += moved.isEmpty()
                    ? QStringLiteral(" не читается и не перенесен (%1): журнал в него не записывается").arg(error)
                    : QStringLiteral(" не читается, перенесен: ") + moved;
    } else {
        const QString copy = KeepDamagedCopy(fileName_, nullptr, &error);
        text += st == LvfStatus::Damaged ? QStringLiteral(" поврежден") : QStringLiteral(" не является журналом");
        text += copy.isEmpty() ? QStringLiteral(", копия не записана (%1)").arg(error) : QStringLiteral(", копия: ") + copy;
    }
    emit faultRaised(QStringLiteral("EReadError"), text);
}

bool OperJournal::save()
{
    // The rows the file cannot hold are older ones that wait in the journal for their overflow file.
    const std::vector<ListRow> &all = ListViewOperator_.items();
    std::vector<ListRow> rows(all.begin(), all.begin() + std::min<std::ptrdiff_t>(all.size(), kLvfMaxCount));
    numberRows(rows);
    return writeList(rows, fileName_, Target::Journal);
}

void OperJournal::clear()
{
    latest_.clear();
    ListViewOperator_.clear();
}

void OperJournal::sortByColumn(int column)
{
    SetCurrent("ViewTeg", "ListViewEventsColumnClick");
    EvSort.click(column);
    SortJournalList(ListViewOperator_, EvSort.column, EvSort.dir);
    NumberCaptions(ListViewOperator_);
}

bool OperJournal::saveOnStop()
{
    tickSyn();
    // The rows the journal file cannot hold have their last chance in an overflow file; those that still find no
    // place are said, and the stop counts as one that could not save everything.
    if (ListViewOperator_.count() > kLvfMaxCount)
        ListOperControl(kMaxRows, kKeepRows);
    bool whole = true;
    if (const int over = ListViewOperator_.count() - kLvfMaxCount; over > 0) {
        ReportSaveFailure(findPath(PathARC, QStringLiteral("List")) + QStringLiteral("/"),
                          QStringLiteral("%1 журнала %2")
                              .arg(CountText(over, u"строка", u"строки", u"строк"),
                                   RussianPlural(over, u"не записана", u"не записаны", u"не записаны")));
        whole = false;
    }
    if (!OperListChanged_)
        return whole;
    if (!loadTried_)
        load();
    if (!save())
        return false;
    OperListChanged_ = false;
    return whole;
}

} // namespace scada
