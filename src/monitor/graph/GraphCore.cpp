/*
 * Turns channel-list rows into trend channels and samples them onto a PlotModel. FillChenPlot
 * parses a row's seven sub-items into a TChenPlot, ChenPlotKindOf classifies its type text, and
 * ChenPlotToVal converts a raw image word according to that kind. GraphCore::CreateGraph clears
 * the plot and chens_, then builds either from a graph folder (buildSaved) or from the rows
 * (buildNew). It then sizes reported_ to match chens_, and tick walks both by the same index at
 * each timer period. ApplyTicks later copies the rows' ticks onto axis and channel visibility,
 * pairing row i with Y axis i.
 */
#include "monitor/graph/GraphCore.h"

#include "monitor/graph/GraphFiles.h"
#include "platform/Diagnostics.h"
#include "platform/Errors.h"
#include "platform/FileRead.h"
#include "platform/Format.h"
#include "platform/OleDate.h"
#include "platform/plot/PlotFiles.h"
#include "platform/plot/PlotModel.h"
#include "tags/ChenKinds.h"
#include "tags/ChenRec.h"
#include "tags/ListEvents.h"
#include "tags/StationTable.h"
#include "tags/TextTools.h"

#include <QDir>

namespace scada {

namespace {

// These bound the station and word numbers ChenPlotAddressFault accepts; its fault texts spell out
// the same ranges 0..4 and 0..1999, so the constants and texts must change together.
constexpr int kStations = 5;
constexpr int kImageWords = 2000;

// Colours given to new channels in turn.
const QColor kNewChannelColors[] = {QColor(0xFF, 0x00, 0x00), QColor(0x00, 0xFF, 0x00), QColor(0xFF, 0xFF, 0x00),
                                    QColor(0x00, 0xC0, 0xFF), QColor(0xFF, 0x00, 0xFF), QColor(0x00, 0xFF, 0xFF),
                                    QColor(0xFF, 0x80, 0x00), QColor(0xC0, 0xC0, 0xC0), QColor(0x80, 0x80, 0xFF),
                                    QColor(0xFF, 0x80, 0x80), QColor(0x80, 0xFF, 0x80), QColor(0xFF, 0xFF, 0x80)};

// Builds the station.word[.bit] text used in fault messages, with the bit zero-padded to two
// digits: Plc 2, Wrd 15, Bit 3 gives "2.15.03", and Bit -1 (a word channel) gives "2.15".
QString addressText(const TChenPlot &c)
{
    QString t = QStringLiteral("%1.%2").arg(c.Plc).arg(c.Wrd);
    if (c.Bit >= 0)
        t += QStringLiteral(".%1").arg(c.Bit, 2, 10, QLatin1Char('0'));
    return t;
}

} // namespace

// Only the trimmed text before the first " (" is compared. The alarm and bit-kind tests run before
// the value form, so a type matching both is classed Alarm or Discrete. Plain falls out of the
// switch to Signed.
ChenPlotKind ChenPlotKindOf(const QString &typ)
{
    const qsizetype cut = typ.indexOf(QLatin1String(" ("));
    const QString t = (cut >= 0 ? typ.left(cut) : typ).trimmed();
    if (TableAlarmKind(t))
        return ChenPlotKind::Alarm;
    if (TrendBitKind(t))
        return ChenPlotKind::Discrete;
    switch (ValueFormOf(t)) {
    case ChenValueForm::Word:
    case ChenValueForm::Direct: return ChenPlotKind::Word;
    case ChenValueForm::Hex: return ChenPlotKind::Hex;
    case ChenValueForm::PercentOf4000: return ChenPlotKind::PercentOf4000;
    case ChenValueForm::PercentOfFFFF: return ChenPlotKind::PercentOfFFFF;
    case ChenValueForm::Plain: break;
    }
    return ChenPlotKind::Signed;
}

// Sub-items in order: 0 address, 1 type, 2 unit, 3 min, 4 max, 5 offset, 6 coefficient, with 0 or
// 1 passed to IntOr as the fallback. `index` is the plot channel tick writes into; `position` only
// numbers the name "NameGR<position>". An unparsable address still returns true with AddrOK false,
// so the channel is kept but tick skips it. On the false return only AddrOK is touched, and
// callers still push `out`.
bool FillChenPlot(const ListRow &row, int index, int position, TChenPlot &out)
{
    if (row.SubItems.size() != 7) {
        out.AddrOK = false;
        return false;
    }
    const QStringList &s = row.SubItems;
    out.Index = index;
    int a = -1, b = -1, c = -1;
    out.AddrOK = StrToAddr(s[0], a, b, c);
    out.Plc = a;
    out.Wrd = b;
    out.Bit = c;
    out.Typ = s[1];
    out.Unit = s[2];
    out.Min = IntOr(s[3], 0);
    out.Max = IntOr(s[4], 1);
    out.Offset = IntOr(s[5], 0);
    out.Coef = IntOr(s[6], 1);
    out.Name = QStringLiteral("NameGR%1").arg(position);
    return true;
}

// Checks run in order station, word, then bit, and the first failure is the message: Plc 5 with
// Wrd 3000 reports only the station. A word kind with Bit -1 passes.
QString ChenPlotAddressFault(const TChenPlot &c)
{
    if (c.Plc < 0 || c.Plc >= kStations)
        return QStringLiteral("станция %1 вне 0..4").arg(c.Plc);
    if (c.Wrd < 0 || c.Wrd >= kImageWords)
        return QStringLiteral("слово %1 вне 0..1999").arg(c.Wrd);
    const ChenPlotKind k = ChenPlotKindOf(c.Typ);
    if ((k == ChenPlotKind::Alarm || k == ChenPlotKind::Discrete) && c.Bit < 0)
        return QStringLiteral("дискретный канал без номера бита");
    return {};
}

// Bits 16..0xFFFF pass the range check and read the word, but return false because a 16-bit word
// has no such bit.
bool ChenPlotBit(const TChenPlot &c)
{
    if (c.Bit < 0 || c.Bit > 0xFFFF)
        throw RangeError();
    const uint16_t word = ImageWord(c.Plc, c.Wrd); // throws for an address outside the image
    return c.Bit < 16 && (word >> c.Bit) & 1;
}

// A Coef below 1 is taken as 1, so the division never divides by zero or flips the sign. On/off
// kinds ignore `raw` and read the bit from the live image, which may throw through ChenPlotBit.
// They give 0 or 1 times coef plus offset: coef 10, offset 5, bit set gives 15. Word and Hex
// return raw unscaled. The percent kinds divide by 40 (4000 gives 100) or by 655.35 (65535 gives
// 100) and round only the text. Signed reads raw as int16, then adds offset and divides: 0xFFFE
// with coef 10 gives -0.2.
long double ChenPlotToVal(uint16_t raw, const TChenPlot &c, QString &valueText, QString &unitText)
{
    unitText = UnitText(c.Unit);
    const int coef = std::max(1, c.Coef);
    const auto bitValue = [&](const char16_t *onText) {
        unitText.clear();
        const bool on = ChenPlotBit(c);
        valueText = on ? QString::fromUtf16(onText) : QStringLiteral("нет");
        return static_cast<long double>(on ? 1 : 0) * coef + c.Offset;
    };
    switch (ChenPlotKindOf(c.Typ)) {
    case ChenPlotKind::Alarm: return bitValue(u"Авария");
    case ChenPlotKind::Discrete: return bitValue(u"Да");
    case ChenPlotKind::Word:
        valueText = QString::number(raw);
        return raw;
    case ChenPlotKind::Hex:
        valueText = QStringLiteral("%1").arg(raw, 4, 16, QLatin1Char('0')).toUpper();
        return raw;
    case ChenPlotKind::PercentOf4000: {
        const long double v = raw / 40.0L;
        valueText = QString::number(roundHalfEven(v));
        return v;
    }
    case ChenPlotKind::PercentOfFFFF: {
        const long double v = raw / 655.35L;
        valueText = QString::number(roundHalfEven(v));
        return v;
    }
    case ChenPlotKind::Signed: break;
    }
    const long double v = static_cast<long double>(static_cast<int16_t>(raw) + c.Offset) / coef;
    valueText = formatGeneral(v);
    return v;
}

// All on/off channels share the unit "0/1", so their axes fall into one scale group whatever unit
// their rows name.
QString ChenPlotScaleUnit(const TChenPlot &c)
{
    const ChenPlotKind k = ChenPlotKindOf(c.Typ);
    if (k == ChenPlotKind::Alarm || k == ChenPlotKind::Discrete)
        return QStringLiteral("0/1");
    return UnitText(c.Unit.trimmed());
}

// Row i is matched to plot channel i and that channel's own Y axis. Rows beyond the channel count,
// rows FillChenPlot rejects and axis numbers out of range are left unchanged.
void ApplyChannelUnits(PlotModel &plot, const ListModel &rows)
{
    plot.beginUpdate();
    for (int i = 0; i < rows.count() && i < plot.channelCount(); ++i) {
        TChenPlot c;
        const int axis = plot.channel(i).yAxis();
        if (!FillChenPlot(rows.item(i), i, i, c) || axis >= plot.yAxisCount())
            continue;
        PlotYAxis a = plot.yAxis(axis);
        a.unit = ChenPlotScaleUnit(c);
        plot.setYAxis(axis, a);
    }
    plot.endUpdate();
}

// ---- the window's plot ------------------------------------------------------------------------------------

GraphCore::GraphCore(PlotModel &plot) : plot_(plot) {}

// A 36-character caption becomes its first 34 characters plus "..", so a cut title is 36
// characters long. A 35-character caption is kept whole.
QString GraphCore::ShortTitle(const QString &caption)
{
    return caption.size() > kMaxChannelTitle ? caption.left(kMaxChannelTitle - 1) + QStringLiteral("..") : caption;
}

// An empty list, or more than kMaxGraphChannels rows, returns Nothing before the plot is touched.
// Otherwise channels, axes and chens_ are cleared first, so a FormatError build keeps only the
// channels made before the bad row. reported_ is reset to one false per channel, so each fault is
// reported once per build. Master input is set on axis 0 only, and X tracking is turned on for
// every outcome but Nothing.
GraphCore::Build GraphCore::CreateGraph(ListModel &rows, const QString &folder, bool markers, bool master,
                                        QStringList *errors)
{
    SetCurrent("GraphForm", "CreateGraph");
    if (rows.count() == 0 || rows.count() > kMaxGraphChannels)
        return Build::Nothing;
    plot_.beginUpdate();
    plot_.clearChannels();
    plot_.setYAxisCount(0);
    chens_.clear();
    const QString cfg = QDir(folder).filePath(QString::fromLatin1(graphfile::kConfig));
    const bool saved = PathTaken(cfg);
    const Build b = saved ? buildSaved(rows, folder, markers, errors) : buildNew(rows, markers);
    reported_.assign(chens_.size(), false);
    if (plot_.yAxisCount() > 0) {
        PlotYAxis a = plot_.yAxis(0);
        a.masterInput = master;
        plot_.setYAxis(0, a);
    }
    PlotXAxis x = plot_.xAxis();
    x.tracking = true;
    plot_.setXAxis(x);
    plot_.endUpdate();
    return b;
}

// After a failed load, the partial channels, axes and annotations are cleared, so buildNew starts
// from an empty plot. A loaded plot must have one channel per row; otherwise CountMismatch returns
// with chens_ empty and tick shows grey. Each row's tick is overwritten from its channel's
// visibility, and `markers` is used only on the new-build path.
GraphCore::Build GraphCore::buildSaved(ListModel &rows, const QString &folder, bool markers, QStringList *errors)
{
    // Properties that could not be read (kept aside by now) leave the graph as new as a missing file does.
    if (!ReloadGraphFolder(plot_, folder, nullptr, errors)) {
        plot_.clearChannels();
        plot_.setYAxisCount(0);
        plot_.clearAnnotations();
        return buildNew(rows, markers);
    }
    if (plot_.channelCount() != rows.count())
        return Build::CountMismatch;
    for (int i = 0; i < rows.count(); ++i) {
        PlotChannel &ch = plot_.channel(i);
        // A file may ask for any ring; a live channel keeps at most its cap.
        ch.setRingBufferSize(std::clamp(ch.ringBufferSize(), 1, kGraphRingSize));
        ListRow row = rows.item(i);
        row.Checked = ch.visible();
        rows.setItem(i, row);
        TChenPlot c;
        if (!FillChenPlot(row, i, i, c)) {
            chens_.push_back(c);
            return Build::FormatError;
        }
        chens_.push_back(c);
    }
    ApplyChannelUnits(plot_, rows);
    // The channel count is the number of Y axes: a tick samples only while every channel has its axis.
    if (plot_.yAxisCount() < int(chens_.size()))
        chens_.resize(size_t(plot_.yAxisCount()));
    return Build::Built;
}

// Each row gets its own Y axis, titled by its caption, and a channel on that axis. Colours are
// taken from kNewChannelColors in turn and wrap after twelve, so the thirteenth row takes red
// again. The axis title and labels take the channel's colour, so each scale can be matched to its
// curve.
GraphCore::Build GraphCore::buildNew(ListModel &rows, bool markers)
{
    for (int i = 0; i < rows.count(); ++i) {
        const ListRow &row = rows.item(i);
        const QColor color = kNewChannelColors[size_t(i) % std::size(kNewChannelColors)];
        const int axis = plot_.addYAxis(row.Caption);
        const int index = plot_.addChannel(ShortTitle(row.Caption), color, axis);
        PlotChannel &ch = plot_.channel(index);
        ch.clear();
        ch.setRingBufferSize(kGraphRingSize);
        TChenPlot c;
        if (!FillChenPlot(row, index, i, c)) {
            chens_.push_back(c);
            return Build::FormatError;
        }
        chens_.push_back(c);
        ch.setName(c.Name);
        ch.setVisible(row.Checked);
        ch.setMarkersVisible(markers);
        PlotYAxis a = plot_.yAxis(axis);
        a.titleMargin = 0;
        a.titleFont = PlotFont{color, 8, false, false};
        a.labelsMargin = 0;
        a.labelsMinLength = 4;
        a.labelsFont.color = color;
        a.unit = ChenPlotScaleUnit(c);
        plot_.setYAxis(axis, a);
    }
    return Build::Built;
}

// Grey means no channels and White means the axis count differs from chens_; in both cases nothing
// is sampled and the lamp does not blink. Otherwise the red lamp toggles each tick. Samples are
// stamped with the OLE date of `now`. Channels with AddrOK false or an index outside the plot are
// skipped without a report.
GraphCore::Tick GraphCore::tick(const QDateTime &now)
{
    Tick t;
    if (chens_.empty()) {
        t.lamp = Lamp::Grey;
        return t;
    }
    if (plot_.yAxisCount() != int(chens_.size())) {
        t.lamp = Lamp::White;
        return t;
    }
    lampVisible_ = !lampVisible_;
    t.lamp = Lamp::Red;
    t.lampVisible = lampVisible_;
    const double x = toOleDate(now);
    plot_.beginUpdate();
    for (size_t i = 0; i < chens_.size(); ++i) {
        const TChenPlot &c = chens_[i];
        if (!c.AddrOK || c.Index < 0 || c.Index >= plot_.channelCount())
            continue;
        if (const QString fault = ChenPlotAddressFault(c); !fault.isEmpty()) {
            // Skipped at every tick, said once: the other channels go on.
            if (!reported_[i]) {
                reported_[i] = true;
                t.faults << QStringLiteral("%1 (%2): %3, канал не опрашивается")
                                .arg(plot_.channel(c.Index).title(), addressText(c), fault);
            }
            continue;
        }
        // A station that does not answer keeps its last words in its image, not the plant's: a gap, not a value.
        if (!DemoMode && PLCNet[size_t(c.Plc)].LinkOK == 0) {
            AppendGap(plot_.channel(c.Index), x);
            continue;
        }
        QString value, unit;
        // The address was bounds-checked by ChenPlotAddressFault above, and sampleInterval_ is
        // passed so AppendSample can judge a pause since the last point.
        AppendSample(plot_.channel(c.Index), x, double(ChenPlotToVal(ImageWord(c.Plc, c.Wrd), c, value, unit)),
                     sampleInterval_);
    }
    plot_.endUpdate();
    return t;
}

// Nothing happens unless there is one axis per row and at least one row is ticked, so unticking
// every row leaves the previous visibility in place. Master input goes only to the first ticked
// row's axis, and only when `master` is set.
void GraphCore::ApplyTicks(const ListModel &rows, bool master)
{
    if (rows.count() == 0 || plot_.yAxisCount() != rows.count())
        return;
    int firstChecked = -1;
    for (int i = 0; i < rows.count() && firstChecked < 0; ++i)
        if (rows.item(i).Checked)
            firstChecked = i;
    if (firstChecked < 0)
        return;
    plot_.beginUpdate();
    for (int i = 0; i < rows.count(); ++i) {
        const bool on = rows.item(i).Checked;
        PlotYAxis a = plot_.yAxis(i);
        a.visible = on;
        a.masterInput = i == firstChecked && master;
        plot_.setYAxis(i, a);
        if (i < plot_.channelCount())
            plot_.channel(i).setVisible(on);
    }
    plot_.endUpdate();
}

} // namespace scada
