#pragma once
// What a trend window does, apart from the window: its channels (`TChenPlot`) built from the channel list, the
// conversion of a raw image word into a trend value, the plot built new or from a graph folder, and the sampling
// tick. GUI-free: the plot is a PlotModel, the channel list a ListModel.
#include "tags/ListView.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

namespace scada {

class PlotModel;

// One trend channel.
struct TChenPlot {
    int32_t Index = 0;
    int32_t Plc = -1;
    QString Name;
    int32_t Wrd = -1;
    int32_t Bit = -1;
    QString Typ;
    QString Unit;
    int32_t Max = 1;
    int32_t Min = 0;
    int32_t Offset = 0;
    int32_t Coef = 1;
    bool AddrOK = false;
};

enum class ChenPlotKind { Alarm, Discrete, Word, Hex, PercentOf4000, PercentOfFFFF, Signed };
// The kind named by a type text; only the text before " (" counts ("Bit (Флаг)" is a discrete kind).
ChenPlotKind ChenPlotKindOf(const QString &typ);

// Fills `out` from a channel row (caption and the seven sub-items address, type, unit, minimum, maximum, offset,
// coefficient). False, with AddrOK cleared, for a row without exactly seven sub-items.
bool FillChenPlot(const ListRow &row, int index, int position, TChenPlot &out);

// Why the channel cannot be sampled (station outside 0..4, word outside 0..1999, a discrete kind without a bit);
// empty when it can.
QString ChenPlotAddressFault(const TChenPlot &c);

// The channel's bit in the live image. A bit of 16 and above counts as not set; an address outside the image
// raises scada::RangeError.
bool ChenPlotBit(const TChenPlot &c);
// A raw image word as the channel's trend value, with its text and unit text.
long double ChenPlotToVal(uint16_t raw, const TChenPlot &c, QString &valueText, QString &unitText);

// The unit under which a channel's Y axis shares its scale with the axes of the same unit: the channel's unit, one
// of its own for the on/off kinds (their values are levels, not measures); empty, the axis alone, for a channel
// without a unit ("-").
QString ChenPlotScaleUnit(const TChenPlot &c);
// Gives the Y axis of each channel the scale unit of its row (rows in channel order), so that a plot loaded from
// files shares its scales as a new one does.
void ApplyChannelUnits(PlotModel &plot, const ListModel &rows);

// Channel titles longer than this are cut to 34 characters and "..".
inline constexpr int kMaxChannelTitle = 35;
inline constexpr int kMaxGraphChannels = 100;
// Points a live trend channel keeps at most.
inline constexpr int kGraphRingSize = 1'000'000;

class GraphCore {
public:
    explicit GraphCore(PlotModel &plot);

    enum class Build {
        Nothing,       // no row, or more than 100
        Built,
        FormatError,   // a row without seven sub-items: " Ошибка в формате данных !"
        CountMismatch, // the saved plot has another number of channels than the list has rows
    };
    // CreateGraph: the plot built from the rows, from the graph folder's files when "Plot.cfg" is there and loads
    // (the rows' ticks then follow the channels' visibility). *errors gets the files that could not be loaded and
    // the values that kept their defaults.
    Build CreateGraph(ListModel &rows, const QString &folder, bool markers, bool master, QStringList *errors = nullptr);

    // The sampling lamp after a tick.
    enum class Lamp { Grey, White, Red };
    struct Tick {
        Lamp lamp = Lamp::Grey;
        bool lampVisible = true;
        QStringList faults; // channels found unusable in this tick, each reported once
    };
    // Timer_PlotTimer: one point per channel that can be sampled, stamped `now`; after a time without samples
    // (sampling stopped, the plot loaded from its files) each channel shows a gap first.
    Tick tick(const QDateTime &now);
    // The sampling period the ticks come at, in seconds.
    void setSampleInterval(int seconds) { sampleInterval_ = seconds; }

    // SpBut_ReChekClick: visibility and master input of the axes from the rows' ticks.
    void ApplyTicks(const ListModel &rows, bool master);

    int channelCount() const { return int(chens_.size()); }
    const TChenPlot &chen(int i) const { return chens_.at(size_t(i)); }
    PlotModel &plot() { return plot_; }

    static QString FormatErrorText() { return QStringLiteral(" Ошибка в формате данных !"); }
    static QString ShortTitle(const QString &caption);

private:
    Build buildSaved(ListModel &rows, const QString &folder, bool markers, QStringList *errors);
    Build buildNew(ListModel &rows, bool markers);

    PlotModel &plot_;
    std::vector<TChenPlot> chens_;
    std::vector<bool> reported_;
    bool lampVisible_ = false;
    int sampleInterval_ = 3;
};

} // namespace scada
