/*
 * Keeps the alarm journal with rows_ oldest first and active_ mapping each active caption to the
 * storage index of its row. SynListErrors first resets the rows whose captions left the tick's
 * lines, then appends rows for new lines, both stamped with one formatted time. DeleteInactive
 * drops the reset rows and rebuilds active_, because the storage indices shift.
 */
#include "display/report/AlarmList.h"

#include "platform/Format.h"

namespace scada {

void AlarmListCore::SynListErrors(const QStringList &lines, const QDateTime &now)
{
    const QSet<QString> set(lines.begin(), lines.end());
    const QStringList fresh = NewLines(lines);
    // With no active rows and no new lines there is nothing to reset or insert, so the time is not
    // even formatted.
    if (active_.isEmpty() && fresh.isEmpty())
        return;
    const QString time = formatMonthDateTime(now);
    ResetMissing(set, time);
    InsertActive(fresh, time);
}

std::vector<int> AlarmListCore::ResetMissing(const QSet<QString> &lines, const QString &timeText)
{
    std::vector<int> shown;
    for (auto it = active_.begin(); it != active_.end();) {
        if (lines.contains(it.key())) {
            ++it;
            continue;
        }
        AlarmRow &r = rows_[it.value()];
        r.Reset = timeText;
        r.Icon = kIconReset;
        // Converts to shown order: storage 1 of 5 rows is shown as 3.
        shown.push_back(int(rows_.size() - 1 - it.value()));
        it = active_.erase(it);
    }
    return shown;
}

QStringList AlarmListCore::NewLines(const QStringList &lines) const
{
    QStringList out;
    QSet<QString> seen;
    for (const QString &l : lines)
        if (!active_.contains(l) && !seen.contains(l)) {
            seen.insert(l);
            out.append(l);
        }
    return out;
}

void AlarmListCore::InsertActive(const QStringList &newLines, const QString &timeText)
{
    for (const QString &l : newLines) {
        // Skips lines that are already active, so a stale newLines list cannot make a second
        // active row.
        if (active_.contains(l))
            continue;
        // The new row's storage index is the current size, so it is the last stored and is shown
        // at 0.
        active_.insert(l, rows_.size());
        rows_.push_back(AlarmRow{l, timeText, QString(), kIconActive});
    }
}

int AlarmListCore::DeleteInactive()
{
    const size_t before = rows_.size();
    std::erase_if(rows_, [](const AlarmRow &r) { return r.Icon != kIconActive; });
    if (rows_.size() != before)
        rebuildActive();
    return int(before - rows_.size());
}

void AlarmListCore::rebuildActive()
{
    active_.clear();
    for (size_t i = 0; i < rows_.size(); ++i)
        active_.insert(rows_[i].Caption, i);
}

} // namespace scada
