#pragma once
// The seven live trends of the main window's page "Оператор": each takes the trend point of its panel when a
// sampling tick made a point due, and the four circuits and the chiller keep their points in files across
// restarts. GUI-free: the trends are plot models, owned by the window's plot widgets.
#include "display/refresh/RefreshParts.h"
#include "display/render/Render.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>

namespace scada {

class PlotModel;

inline constexpr int kMainTrendCount = 7;
// Every main-window trend has six analog channels and six digital ones.
inline constexpr int kMainTrendAnalog = 6;
inline constexpr int kMainTrendChannels = 12;

struct MainTrendLayout {
    RefreshTrend trend;
    const char *name;        // component name, and the name of its data file
    const char16_t *title;   // the trend's title
    bool kept;               // saved periodically and at shutdown, loaded at start
    // Titles of the twelve channels; a channel without a title is filled by no panel and stays hidden.
    std::array<const char16_t *, kMainTrendChannels> channels;
};

// The trends in the order of RefreshTrend (Plot_ALL first).
const std::array<MainTrendLayout, kMainTrendCount> &MainTrendLayouts();
const MainTrendLayout &MainTrendLayoutOf(RefreshTrend trend);

// Twelve channels: P1_1..P1_6 on the Y axis "Параметры", P2_1..P2_6 on the hidden axis "Режимы" whose fixed
// range holds the digital traces' levels; dark scheme. Titles are those of `layout`, or none for a bare layout.
void SetupTrendChannels(PlotModel &plot, const MainTrendLayout *layout);

// The plot viewer, as the main window's trends reach it.
class TrendViewer {
public:
    virtual ~TrendViewer() = default;
    // A snapshot of the trend, shown (not modal); `station` names the stations of its values for its printed page.
    virtual void showCopy(const PlotModel &trend, const QString &station) = 0;
};

class OperatorTrends {
public:
    // plots: one model per trend, indexed by RefreshTrend.
    explicit OperatorTrends(const std::array<PlotModel *, kMainTrendCount> &plots);

    PlotModel &plot(RefreshTrend trend) const { return *plots_.at(size_t(trend)); }

    // PlotsINI: the folder created when missing (false: saving stays off), then for the kept trends the ring size
    // and the points of their files. `loadErrors` gets one line per file that could not be loaded (that trend
    // starts empty) or did not load whole (kept aside).
    bool PlotsINI(const QString &folder, int ringSize, QStringList *loadErrors = nullptr);
    // The message shown when the folder cannot be created.
    static QString FolderWarning(const QString &folder);

    // One point on every visible channel, stamped `time` (channel k < 6: analog slot k, else digital slot 10 + k - 6),
    // sampled every `intervalSec` seconds: after a longer time without points (the program stopped, trends were
    // off, the channel hidden) the trend shows a gap.
    void PlotDraw(RefreshTrend trend, const QDateTime &time, const PlotSample &point, int intervalSec);
    // A point not taken (a station the trend reads does not answer): every visible channel shows a gap from `time`,
    // a null point there, once however many points are not taken.
    void PlotGap(RefreshTrend trend, const QDateTime &time);

    // Writes every kept trend to its file; false with one line per file that failed (none when the folder is
    // missing: the set-up warned about it).
    bool PlotsSave(QStringList *errors = nullptr) const;

    QString fileOf(RefreshTrend trend) const;

private:
    std::array<PlotModel *, kMainTrendCount> plots_;
    QString PlotFolder_;       // ends with "/"
    bool SaveEnabled_ = false; // the folder exists
};

} // namespace scada
