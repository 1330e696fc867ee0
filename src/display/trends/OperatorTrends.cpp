/*
 * Describes each main trend (title, per-channel captions, whether it is kept on disk) and drives
 * their plot models. SetupTrendChannels builds the channels on an analog and a digital Y axis.
 * PlotDraw and PlotGap append samples or breaks to the visible channels. PlotsINI loads the kept
 * trends from "<name>.dat" files in one folder, and PlotsSave writes them back. PlotsINI must run
 * first, since it sets the folder and SaveEnabled_ that PlotsSave and fileOf read.
 */
#include "display/trends/OperatorTrends.h"

#include "platform/OleDate.h"
#include "platform/plot/PlotFiles.h"
#include "platform/plot/PlotModel.h"

#include <QDir>
#include <QFileInfo>

namespace scada {

namespace {

// The digital traces stand on baselines 40..90 and rise by 8 (DigitPointBool): a fixed range keeps them apart.
constexpr double kDigitalAxisMin = 0;
// The digital axis is fixed at 0 to 100 and not auto-scaled.
constexpr double kDigitalAxisSpan = 100;

// The colours are indexed by channel number, analog channels first and digital ones after them.
const QColor kChannelColors[kMainTrendChannels] = {
    QColor(0xFF, 0x40, 0x40), QColor(0x40, 0xC0, 0xFF), QColor(0xFF, 0xD0, 0x30), QColor(0x60, 0xFF, 0x60),
    QColor(0xFF, 0x80, 0xFF), QColor(0xFF, 0xA0, 0x40), QColor(0x00, 0xFF, 0x00), QColor(0xFF, 0xFF, 0x00),
    QColor(0x00, 0xFF, 0xFF), QColor(0xFF, 0x00, 0x00), QColor(0xC0, 0xC0, 0xC0), QColor(0x80, 0x80, 0xFF)};

} // namespace

const std::array<MainTrendLayout, kMainTrendCount> &MainTrendLayouts()
{
    using T = RefreshTrend;
    // Built once, on the first call.
    static const std::array<MainTrendLayout, kMainTrendCount> layouts = [] {
        // The four circuit layouts differ only in trend, name and title, and all are kept on disk.
        const auto circuit = [](T t, const char *name, const char16_t *title) {
            // A null caption marks an unused channel, which SetupTrendChannels hides.
            return MainTrendLayout{t, name, title, true,
                                 {u"Т воды на входе конденсатора", u"Т воды на выходе испарителя", nullptr, nullptr,
                                  nullptr, nullptr, nullptr, u"Работа контура", nullptr, u"Авария контура", nullptr,
                                  nullptr}};
        };
        // The order must follow RefreshTrend, since MainTrendLayoutOf indexes by the trend's
        // value. at() throws std::out_of_range for any value past the array.
        return std::array<MainTrendLayout, kMainTrendCount>{
            MainTrendLayout{T::Plot_ALL, "Plot_ALL", u"Потребитель", false,
                          {u"Т наружного воздуха", u"Т наружного воздуха (средняя)", nullptr, nullptr, nullptr, nullptr,
                           nullptr, u"Работа установки", nullptr, u"Авария установки", nullptr, nullptr}},
            MainTrendLayout{T::Plot_ByPass, "Plot_ByPass", u"Байпас", false,
                          {u"Т воды Ta", u"Т воды Tb", u"Т воды Tc", u"Т воды Td", u"Т воды Te", nullptr, nullptr,
                           nullptr, nullptr, u"Авария датчиков", nullptr, nullptr}},
            circuit(T::Plot_Contur_K1, "Plot_Contur_K1", u"Контур №1"),
            circuit(T::Plot_Contur_K2, "Plot_Contur_K2", u"Контур №2"),
            circuit(T::Plot_Contur_K3, "Plot_Contur_K3", u"Контур №3"),
            circuit(T::Plot_Contur_K4, "Plot_Contur_K4", u"Контур №4"),
            MainTrendLayout{T::Plot_Contur_K5, "Plot_Contur_K5", u"Контур №5 (чиллер Smardt)", true,
                          {u"Т воды байпаса (Te)", u"Т воды на выходе чиллера", nullptr, nullptr, nullptr, nullptr,
                           nullptr, u"Работа чиллера", nullptr, u"Авария чиллера", nullptr, nullptr}},
        };
    }();
    return layouts;
}

const MainTrendLayout &MainTrendLayoutOf(RefreshTrend trend) { return MainTrendLayouts().at(size_t(trend)); }

void SetupTrendChannels(PlotModel &plot, const MainTrendLayout *layout)
{
    // Every change is bracketed by beginUpdate and endUpdate.
    plot.beginUpdate();
    plot.clearChannels();
    plot.setYAxisCount(2);
    PlotYAxis analog;
    analog.title = QStringLiteral("Параметры");
    plot.setYAxis(0, analog);
    PlotYAxis digital;
    digital.title = QStringLiteral("Режимы");
    digital.visible = false;
    digital.autoScale = false;
    digital.min = kDigitalAxisMin;
    digital.span = kDigitalAxisSpan;
    plot.setYAxis(1, digital);
    PlotXAxis x = plot.xAxis();
    x.labelFormat = QStringLiteral("d MMM h:mm");
    plot.setXAxis(x);
    PlotBackground bg = plot.background();
    bg.gradient = true;
    plot.setBackground(bg);
    // Channels below kMainTrendAnalog go to axis 0 as P1_1, P1_2 and so on. The rest go to the
    // hidden axis 1, numbered afresh, so channel kMainTrendAnalog is P2_1.
    for (int k = 0; k < kMainTrendChannels; ++k) {
        const bool analogChannel = k < kMainTrendAnalog;
        const char16_t *title = layout ? layout->channels[size_t(k)] : nullptr;
        PlotChannel &ch = plot.channel(plot.addChannel(title ? QString::fromUtf16(title) : QString(),
                                                       kChannelColors[k], analogChannel ? 0 : 1));
        ch.setName(analogChannel ? QStringLiteral("P1_%1").arg(k + 1)
                                 : QStringLiteral("P2_%1").arg(k - kMainTrendAnalog + 1));
        // Without a layout every channel shows; with one, only the captioned channels are shown
        // and listed in the legend.
        const bool used = !layout || title;
        ch.setVisible(used);
        ch.setVisibleInLegend(used);
        if (!analogChannel)
            ch.setLineWidth(2);
    }
    if (layout)
        plot.setTitle(QString::fromUtf16(layout->title));
    plot.endUpdate();
}

OperatorTrends::OperatorTrends(const std::array<PlotModel *, kMainTrendCount> &plots) : plots_(plots) {}

QString OperatorTrends::FolderWarning(const QString &folder)
{
    return QStringLiteral(" Папка : ") + folder + QStringLiteral(" - Не может быть создана! ") + QStringLiteral("\n\r")
           + QStringLiteral(" Сохранение графиков не возможно !");
}

QString OperatorTrends::fileOf(RefreshTrend trend) const
{
    return PlotFolder_ + QString::fromLatin1(MainTrendLayoutOf(trend).name) + QStringLiteral(".dat");
}

bool OperatorTrends::PlotsINI(const QString &folder, int ringSize, QStringList *loadErrors)
{
    PlotFolder_ = folder;
    // The trailing slash lets fileOf join the folder and the name directly.
    if (!PlotFolder_.endsWith(QLatin1Char('/')))
        PlotFolder_ += QLatin1Char('/');
    // Saving is enabled when the folder exists or can be made; loading is still tried either way.
    SaveEnabled_ = QFileInfo(PlotFolder_).isDir() || QDir().mkpath(PlotFolder_);
    for (const MainTrendLayout &s : MainTrendLayouts()) {
        // Only trends marked kept are loaded; the consumer and bypass trends are not.
        if (!s.kept)
            continue;
        QString error;
        QStringList notes;
        // When InicialPlot fails with a message, that message heads the trend's notes. All notes
        // are collected whether or not the load succeeded.
        if (InicialPlot(plot(s.trend), QString::fromLatin1(s.name), ringSize, PlotFolder_, &error, &notes) < 0
            && !error.isEmpty())
            notes.prepend(error);
        if (loadErrors)
            loadErrors->append(notes);
    }
    return SaveEnabled_;
}

void OperatorTrends::PlotDraw(RefreshTrend trend, const QDateTime &time, const PlotSample &point, int intervalSec)
{
    // The None trend is rejected before plot() is reached.
    if (trend == RefreshTrend::None)
        return;
    PlotModel &m = plot(trend);
    // A plot without channels has not been set up, so nothing is drawn.
    if (m.channelCount() == 0)
        return;
    // The x axis holds OLE dates.
    const double x = toOleDate(time);
    m.beginUpdate();
    for (int k = 0; k < m.channelCount() && k < kMainTrendChannels; ++k) {
        PlotChannel &ch = m.channel(k);
        if (ch.visible())
            AppendSample(ch, x, point[size_t(k < kMainTrendAnalog ? k : 10 + k - kMainTrendAnalog)], intervalSec);
    }
    m.endUpdate();
}

void OperatorTrends::PlotGap(RefreshTrend trend, const QDateTime &time)
{
    if (trend == RefreshTrend::None)
        return;
    PlotModel &m = plot(trend);
    const double x = toOleDate(time);
    m.beginUpdate();
    // The loop bound already covers a plot without channels.
    for (int k = 0; k < m.channelCount() && k < kMainTrendChannels; ++k)
        if (m.channel(k).visible())
            AppendGap(m.channel(k), x);
    m.endUpdate();
}

bool OperatorTrends::PlotsSave(QStringList *errors) const
{
    // Without the folder nothing can be saved; the set-up has said so once.
    if (!SaveEnabled_)
        return false;
    bool ok = true;
    for (const MainTrendLayout &s : MainTrendLayouts()) {
        if (!s.kept)
            continue;
        QString error;
        // Saving goes on after a failure, so each kept trend is tried; the result is false if any
        // one of them failed.
        if (!saveTrendData(plot(s.trend), fileOf(s.trend), &error)) {
            ok = false;
            if (errors)
                errors->append(error);
        }
    }
    return ok;
}

} // namespace scada
