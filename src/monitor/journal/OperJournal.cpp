#include "monitor/journal/OperJournal.h"

#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/Diagnostics.h"
#include "platform/Paths.h"
#include "monitor/project/TickGuard.h"
#include "tags/ArcTools.h"
#include "tags/StationTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace scada {

namespace {

constexpr int kDateTimeSub = 0;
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
    ListViewOperator.setColumns(Columns());
    ListViewBuff.setColumns(Columns());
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

void OperJournal::setJournal(std::vector<ListRow> rows)
{
    numberRows(rows);
    keys_.clear();
    for (const ListRow &r : rows)
        ++keys_[key(r.SubItems.value(kDateTimeSub), r.SubItems.value(kMessageSub))];
    ListViewOperator.setRows(std::move(rows));
}

int OperJournal::ADDListOper(const TListAction &a)
{
    const QString stamp = a.Date + QLatin1Char('_') + a.Time;
    const QString k = key(stamp, a.Message);
    if (keys_.contains(k))
        return -1;
    ListRow row;
    row.Caption = QStringLiteral("0");
    row.ImageIndex = a.Code;
    row.SubItems = {stamp, a.Category, a.Value, a.Operator, a.Message};
    ++keys_[k];
    ListViewOperator.insert(0, std::move(row));
    return 0;
}

bool OperJournal::AddAllDelListOper()
{
    SetLastProc("AddAllDelListOper");
    const int n = std::clamp(ListEvents.Count, 0, static_cast<int>(ListEvents.Items.size()));
    if (n == 0)
        return false;
    // The new rows go on top in one piece, newest first: one copy of the journal, not one per action.
    std::vector<ListRow> added;
    for (int i = 0; i < n; ++i) {
        const TListAction &a = ListEvents.Items[static_cast<size_t>(i)];
        const QString stamp = a.Date + QLatin1Char('_') + a.Time;
        const QString k = key(stamp, a.Message);
        if (keys_.contains(k))
            continue;
        ++keys_[k];
        ListRow row;
        row.ImageIndex = a.Code;
        row.SubItems = {stamp, a.Category, a.Value, a.Operator, a.Message};
        added.push_back(std::move(row));
    }
    ClrListAction();
    if (!added.empty()) {
        // Captions are numbered when the rows are shown, saved or copied, not here: a drain costs the new rows.
        std::reverse(added.begin(), added.end());
        ListViewOperator.insertRows(0, std::move(added));
    }
    return true;
}

std::vector<ListRow> OperJournal::numberedRows() const
{
    std::vector<ListRow> rows = ListViewOperator.items();
    numberRows(rows);
    return rows;
}

bool OperJournal::writeList(const std::vector<ListRow> &rows, const QString &fileName)
{
    QString error;
    QByteArray bytes;
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QDir().mkpath(folder))
        error = QStringLiteral("папка не создана");
    else if (EncodeLVF(rows, bytes, &error) && writeFileAtomic(fileName, bytes, &error))
        return true;
    emit faultRaised(QStringLiteral("EFCreateError"),
                     QStringLiteral("Файл журнала: ") + fileName + QStringLiteral(" не записан: ") + error);
    return false;
}

bool OperJournal::ListOperControl(int max, int keep)
{
    SetLastProc("ListOperControl");
    const std::vector<ListRow> &rows = ListViewOperator.items();
    if (static_cast<int>(rows.size()) <= max || keep > max || keep < 0)
        return false;
    std::vector<ListRow> cut(rows.begin() + keep, rows.end());
    numberRows(cut);
    ListViewBuff.setRows(std::move(cut));
    QString day, time;
    TimePointToFileNameArc(day, time, Clock::instance().now());
    // Two cuts within one second must not share a file: the second would replace the first's rows.
    const QString path =
        FreeFileName(findPath(PathARC, QStringLiteral("List")) + QLatin1Char('/') + day + time + QStringLiteral(".lst"));
    const QString name = QFileInfo(path).fileName();
    // The overflow file first: when it cannot be written the rows stay in the journal for the next tick.
    if (!writeList(ListViewBuff.items(), path))
        return false;
    std::vector<ListRow> kept(rows.begin(), rows.begin() + keep);
    ListRow note;
    note.ImageIndex = kNoteIcon;
    note.SubItems = {QString(), QStringLiteral("Ststem"), QString(), QString(),
                     QStringLiteral("Запись сокращена. И сохранена в файле ") + name};
    kept.push_back(std::move(note));
    setJournal(std::move(kept));
    if (!save())
        OperListChanged = true; // the next tick tries again
    return true;
}

void OperJournal::tickSyn()
{
    if (AddAllDelListOper())
        OperListChanged = true;
}

void OperJournal::TimerDiskTimer()
{
    TickGuard guard(TimerDiskTag);
    if (!guard.entered())
        return;
    SetCurrent("ViewTeg", "TimerDiskTimer");
    ListOperControl(kMaxRows, kKeepRows);
    if (OperListChanged && save())
        OperListChanged = false;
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
    // Actions drained before the load (the one-second tick runs from the window's creation) stay on top.
    std::vector<ListRow> rows = ListViewOperator.items();
    for (const ListRow &r : loaded.items()) {
        if (!keys_.contains(key(r.SubItems.value(kDateTimeSub), r.SubItems.value(kMessageSub))))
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

bool OperJournal::save() { return writeList(numberedRows(), fileName_); }

void OperJournal::clear()
{
    keys_.clear();
    ListViewOperator.clear();
}

bool OperJournal::saveOnStop()
{
    tickSyn();
    if (!OperListChanged)
        return true;
    if (!loadTried_)
        load();
    if (!save())
        return false;
    OperListChanged = false;
    return true;
}

} // namespace scada
