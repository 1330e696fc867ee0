#pragma once
// The alarm journal of the main window: one row per alarm that became active since the program started, with its
// activation and reset times. Each refresh tick reconciles it with the tick's active alarm lines.
//
// Rows are kept oldest first and shown newest first, and the active rows are found through a hash by caption, so
// that a tick costs the active alarms, never the rows times the alarms, however long the program runs.
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

namespace scada {

struct AlarmRow {
    QString Caption;   // the alarm line: item caption, ": ", channel description
    QString Activated; // sub-item 0
    QString Reset;     // sub-item 1, empty while active
    int Icon = 0;      // AlarmListCore::kIconActive or kIconReset
};

class AlarmListCore {
public:
    static constexpr int kIconActive = 32;
    static constexpr int kIconReset = 6;

    // Rows as shown: 0 is the newest.
    int count() const { return int(rows_.size()); }
    const AlarmRow &row(int shown) const { return rows_[storageIndex(shown)]; }
    int activeCount() const { return int(active_.size()); }

    // One tick (SynListErrors): rows whose caption is no longer among the lines are reset at `now`; each line
    // without an active row of its caption gets a new active row at the top. A line given twice makes one row.
    void SynListErrors(const QStringList &lines, const QDateTime &now);

    // The same in its two steps, for a model that announces each change.
    // Resets the active rows missing from `lines`; returns their rows as shown.
    std::vector<int> ResetMissing(const QSet<QString> &lines, const QString &timeText);
    // The lines that will get new rows, in the order they are inserted.
    QStringList NewLines(const QStringList &lines) const;
    // Inserts rows for lines that NewLines returned, each at the top.
    void InsertActive(const QStringList &newLines, const QString &timeText);

    // BtnDelErrosClick: every row that is not active goes. Returns how many went.
    int DeleteInactive();

private:
    size_t storageIndex(int shown) const { return rows_.size() - 1 - size_t(shown); }
    void rebuildActive();

    std::vector<AlarmRow> rows_;      // oldest first
    QHash<QString, size_t> active_;   // caption -> storage index of its active row
};

} // namespace scada
