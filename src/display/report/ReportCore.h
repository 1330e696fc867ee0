#pragma once
// The message report without its window: the content list and its presets, the header, the alarm rows, the
// operator journal and the sections of the checked plant items with their dotted-leader rows, as a list of styled
// lines that the report page shows, the RTF writer saves and the print form prints.
#include "tags/ChenRec.h"
#include "tags/StationTable.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <array>
#include <span>
#include <vector>

namespace scada {

class AlarmListCore;
class ListModel;

// Colours as red-green-blue numbers (0xRRGGBB).
namespace ReportColor {
inline constexpr uint32_t Black = 0x000000;
inline constexpr uint32_t Green = 0x008000;
inline constexpr uint32_t Maroon = 0x800000;
inline constexpr uint32_t Navy = 0x000080;
} // namespace ReportColor

struct ReportStyle {
    int Size = 14; // points
    bool Bold = true;
    uint32_t Rgb = ReportColor::Green;
    bool operator==(const ReportStyle &) const = default;
};

struct ReportLine {
    QString Text;
    ReportStyle Style;
    // The columns (in characters of the report's fixed-pitch font) where the line's TABs stop; past the last one,
    // and in a line without any, every eighth column. A table's heading and rows carry stops that line up their
    // columns, on the screen, on paper and in the saved file alike.
    std::vector<int> Tabs{};
    // Paper narrower than a table's row wraps the row: this cell (counted from 0 between the TABs) wraps in its
    // column, the others (times, values) stay whole.
    int WrapCell = 0;
    // A dotted-leader row: the columns where its dots begin and where its value follows them (both 0 in any other
    // line). Paper narrower than the row shortens the dots, so that the value stays on the name's line.
    int LeaderFrom = 0, LeaderTo = 0;
    bool operator==(const ReportLine &) const = default;
};

// A line with its TABs expanded to blanks up to its stops (every eighth column without them).
QString ExpandTabs(const QString &text, const std::vector<int> &tabs = {});
// The dots of a leader row from after column `from` up to column `to` (columns counted from 1): a dot in every
// third column, blanks between.
QString LeaderDots(int from, int to);

using ReportDocument = std::vector<ReportLine>;

class ReportCore {
public:
    // ReportList: which plant items get a section; "Аварии" and "Журнал" add the alarm rows and the journal.
    enum Entry { EntryAlarms = 0, EntryJournal = 1, EntryCount = 13 };
    static const QStringList &Entries();
    // ReportListSelect.
    enum Preset { PresetOnlyAlarms, PresetAlarmsJournal, PresetFull, PresetCircuits };
    static const QStringList &Presets();

    // Width of a dotted-leader row before its value.
    static constexpr int kLeaderColumns = 70;

    bool Checked(int entry) const;
    void SetChecked(int entry, bool on);
    // ReportListChek without the rebuild flag: whether the entry of exactly that caption is checked.
    bool ReportListChek(const QString &caption) const;
    // ReportListSelectSelect: the preset's entries checked, every other one unchecked.
    void ReportListSelectSelect(int preset);

    // Where the optional parts come from; either may be missing.
    struct Sources {
        const AlarmListCore *alarms = nullptr; // the alarm journal, rows as shown
        const ListModel *journal = nullptr;    // the operator journal copy
    };
    // ReportOut: the report emptied and its header written, with the alarm rows when "Аварии" is checked and
    // the operator journal when "Журнал" is. The sections follow from ReportDraw.
    void ReportOut(const QDateTime &now, const QString &operatorName, const Sources &sources);
    // One item section: its caption and the leader rows of its command, setpoint and parameter channels, with
    // their values read from `img` (the refresh tick's copy of the images).
    void ReportDraw(const QString &caption, std::span<const TChenRec> list, const ImageSource &img = LiveImage());

    // The work lines of one channel.
    static void ReportChannel(const TChenRec &c, const ImageSource &img, QStringList &work);
    // One work line as its dotted-leader row.
    static QString LeaderRow(const QString &line);
    // The work lines as leader rows in the given colour.
    void ReportWriteMemo(const QStringList &work, uint32_t rgb);

    const ReportDocument &Mess() const { return mess_; }

private:
    static ReportLine leaderLine(const QString &line, const ReportStyle &style);
    void add(const QString &text, std::vector<int> tabs = {}, int wrapCell = 0)
    {
        mess_.push_back(ReportLine{text, style_, std::move(tabs), wrapCell});
    }
    void setStyle(int size, uint32_t rgb) { style_ = ReportStyle{size, true, rgb}; }
    void addAlarms(const AlarmListCore &alarms);
    void addJournal(const ListModel *journal);
    struct JournalColumns {
        std::vector<int> heading, rows;
    };
    static JournalColumns journalColumns(const ListModel &journal);

    ReportDocument mess_;
    ReportStyle style_;
    std::array<bool, EntryCount> checked_{};
};

// SynListEvents: the copy follows the source whenever their row counts differ (caption, icon, sub-items 0 to 4).
void SynListEvents(const ListModel &source, ListModel &copy);

} // namespace scada
