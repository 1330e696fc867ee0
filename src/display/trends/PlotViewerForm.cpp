/*
 * Builds the plot viewer window and the plot operations behind it. The constructor creates the
 * plot with the trends' twelve untitled channels in the dark scheme, then the key panel and the
 * context menu. It also connects the plot's focus, click and print signals to the handlers.
 * showCopy stores the station for the printed heading, copies the live trend into the viewer's own
 * model through plotviewer::PlotCopy and brings the window forward, so later changes to the live
 * trend do not reach the copy. The schemes and the read-out are free functions that work on a
 * PlotModel alone.
 */
#include "display/trends/PlotViewerForm.h"

#include "platform/ExceptionLine.h"
#include "display/trends/OperatorTrends.h"
#include "platform/Diagnostics.h"
#include "platform/Format.h"
#include "platform/OleDate.h"
#include "platform/Prompts.h"
#include "platform/plot/PlotWidget.h"
#include "platform/widgets/Named.h"
#include "platform/widgets/ShapeOutline.h"
#include "platform/WindowGeometry.h"
#include "tags/StationTable.h"

#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace scada {

// Starts null; nothing in this file assigns it.
TPlotViewerForm *PlotViewerForm = nullptr;

namespace plotviewer {

void PlotCopy(PlotModel &to, const PlotModel &from)
{
    // All changes to the target are made inside one beginUpdate/endUpdate pair, as every model
    // change in this file is.
    to.beginUpdate();
    to.setTitle(from.title());
    // Each target channel is first hidden, taken out of the legend and emptied, so a channel the
    // source lacks keeps no earlier copy's trace; when the source has no channels this is skipped
    // and only the title is taken.
    if (from.channelCount() > 0) {
        for (int i = 0; i < to.channelCount(); ++i) {
            PlotChannel &ch = to.channel(i);
            ch.setVisibleInLegend(false);
            ch.setVisible(false);
            ch.clear();
        }
    }
    // Only channels both models have are copied: with twelve in each, all twelve; a source of
    // eight would leave target channels 8 to 11 hidden and empty.
    for (int i = 0; i < from.channelCount() && i < to.channelCount(); ++i) {
        const PlotChannel &src = from.channel(i);
        PlotChannel &ch = to.channel(i);
        ch.setTitle(src.title());
        ch.setVisibleInLegend(src.visibleInLegend());
        ch.setVisible(src.visible());
        ch.setColor(src.color());
        ch.setLineWidth(src.lineWidth());
        ch.setLineStyle(src.lineStyle());
        // The ring must hold the whole copy: the source may keep more points than the default.
        ch.setRingBufferSize(std::max(ch.ringBufferSize(), src.count()));
        // An empty source channel copies nothing, and the cleared target channel stays empty.
        if (src.count() > 0)
            ch.copyPointsFrom(src);
    }
    to.endUpdate();
}

// Only an analog channel (0 to 5) that the plot has, with an existing point index, gives a
// read-out; digital channels and bad indexes give the bare prompt ">". The point's x is an OLE
// date converted for the time, so a value of 12.5 reads "12.5 (<time>)".
QString PointReadout(const PlotModel &plot, int channel, int index)
{
    if (channel < 0 || channel >= kMainTrendAnalog || channel >= plot.channelCount())
        return QStringLiteral(">");
    const PlotChannel &ch = plot.channel(channel);
    if (index < 0 || index >= ch.count())
        return QStringLiteral(">");
    return formatGeneral(ch.y(index)) + QStringLiteral(" (") + formatPointTime(fromOleDate(ch.x(index)))
           + QStringLiteral(")");
}

namespace {
// Applies one scheme in a single update: `ink` goes on the legend font, the X axis labels and
// scale, the titles of the first two Y axes and the plot title. Only Y axis 0 also gets its labels
// and scale recoloured. The gradient flag also picks the base colour: black under the gradient,
// white without it.
void setScheme(PlotModel &plot, const QColor &ink, bool gradient, const QColor &legendBackground)
{
    plot.beginUpdate();
    PlotLegend legend = plot.legend();
    legend.font.color = ink;
    legend.backgroundColor = legendBackground;
    plot.setLegend(legend);
    PlotXAxis x = plot.xAxis();
    x.labelsFont.color = ink;
    x.scaleColor = ink;
    plot.setXAxis(x);
    for (int i = 0; i < plot.yAxisCount() && i < 2; ++i) {
        PlotYAxis y = plot.yAxis(i);
        y.titleFont.color = ink;
        if (i == 0) {
            y.labelsFont.color = ink;
            y.scaleColor = ink;
        }
        plot.setYAxis(i, y);
    }
    PlotFont title = plot.titleFont();
    title.color = ink;
    plot.setTitleFont(title);
    PlotBackground bg = plot.background();
    bg.gradient = gradient;
    bg.color = gradient ? QColor(Qt::black) : QColor(Qt::white);
    plot.setBackground(bg);
    plot.endUpdate();
}
} // namespace

// White names on the light legend could not be read: on the dark screen the legend lets the background through.
void SetDarkPlot(PlotModel &plot) { setScheme(plot, Qt::white, true, Qt::transparent); }
void SetLightPlot(PlotModel &plot, const QColor &legendBackground)
{
    setScheme(plot, Qt::black, false, legendBackground);
}

} // namespace plotviewer

TPlotViewerForm::TPlotViewerForm(QWidget *parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    SetCurrent("PlotViewerForm", "FormCreate");
    setObjectName(QStringLiteral("PlotViewerForm"));
    setWindowTitle(QStringLiteral("PlotViewer"));
    resize(kDesignWidth, kDesignHeight);
    setMinimumSize(959, 500);
    // Centred from the design size set just above; without a primary screen the window keeps its
    // default position.
    if (const QScreen *s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());

    XYPlot = makeNamed<PlotWidget>("XYPlot");
    SetupTrendChannels(XYPlot->model(), nullptr);
    // Read from the window's palette before any scheme is applied; the light scheme uses it for
    // the legend.
    legendFace_ = palette().color(QPalette::Button);
    // Dark is the starting scheme, matching the DarkPlot action that buildMenu creates checked.
    plotviewer::SetDarkPlot(XYPlot->model());
    buildPanel();
    // buildMenu must come after XYPlot exists, since it attaches the context menu to the plot.
    buildMenu();
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    root->addWidget(Panel1);
    // The plot takes all the height the panel leaves (stretch 1).
    root->addWidget(XYPlot, 1);

    connect(XYPlot, &PlotWidget::channelFocused, this,
            guarded(XYPlot, this, &TPlotViewerForm::XYPlotGotFocusChannel));
    connect(XYPlot, &PlotWidget::dataPointClicked, this,
            guarded(XYPlot, this, &TPlotViewerForm::XYPlotClickDataPoint));
    // The plot's own print request runs the same print as the Печать key.
    connect(XYPlot, &PlotWidget::printRequested, this, guarded(XYPlot, [this] { SpBut_PrintClick(); }));
    printer_.setDocName(QStringLiteral("График"));
    printer_.setPageOrientation(QPageLayout::Landscape);
    // The heading is built at print time, so it carries the station stored by the latest showCopy.
    XYPlot->setPrintHeading([this] { return PlotPrintHeading{.station = station_}; });
}

TPlotViewerForm::~TPlotViewerForm() = default;

void TPlotViewerForm::buildPanel()
{
    Panel1 = makeNamed<QWidget>("Panel1");
    // The keys on one row, the point and channel read-outs on the next: together they are wider than the window.
    auto *rows = new QVBoxLayout(Panel1);
    rows->setContentsMargins(2, 2, 2, 2);
    auto *row = new QHBoxLayout;
    auto *readouts = new QHBoxLayout;
    rows->addLayout(row);
    rows->addLayout(readouts);
    // Each key never takes focus, records itself with SetLastAction, then runs `click` when one is
    // given. Print and the preview key pass nullptr and get a second connection to
    // SpBut_PrintClick, whose bool result does not fit the void member type. Qt runs the two
    // connections in the order made, so SetLastAction still comes first.
    const auto button = [this, row](const char *name, const QString &caption, void (TPlotViewerForm::*click)()) {
        auto *b = makeNamed<QPushButton>(name, caption);
        b->setFocusPolicy(Qt::NoFocus);
        row->addWidget(b);
        connect(b, &QPushButton::clicked, this, guarded(b, [this, b, click] {
                    SetLastAction(b);
                    if (click)
                        (this->*click)();
                }));
        return b;
    };
    SpBut_Print = button("SpBut_Print", QStringLiteral("Печать"), nullptr);
    connect(SpBut_Print, &QPushButton::clicked, this, guarded(SpBut_Print, [this] { SpBut_PrintClick(); }));
    SpBut_PrintSetup = button("SpBut_PrintSetup", QStringLiteral("Настройка принтера"),
                              &TPlotViewerForm::SpBut_PrintSetupClick);
    SpBut_PrintPrieView = button("SpBut_PrintPrieView", QStringLiteral("Просмотр"), nullptr);
    connect(SpBut_PrintPrieView, &QPushButton::clicked, this,
            guarded(SpBut_PrintPrieView, [this] { SpBut_PrintClick(); }));
    // The preview key stays hidden; if shown, it would print just as Печать does.
    SpBut_PrintPrieView->hide();
    SpeedButton1 = button("SpeedButton1", QStringLiteral("Светлый экран"), &TPlotViewerForm::SpeedButton1Click);
    SpeedButton7 = button("SpeedButton7", QStringLiteral("Темный экран"), &TPlotViewerForm::SpeedButton7Click);
    SpBut_HintCh = button("SpBut_HintCh", QStringLiteral("Названия каналов"), &TPlotViewerForm::SpBut_HintChClick);
    SpBut_MarkerCh = button("SpBut_MarkerCh", QStringLiteral("Точки"), &TPlotViewerForm::SpBut_MarkerChClick);
    Label_X_Point = makeNamed<QLabel>("Label_X_Point", QStringLiteral(">"));
    Label_X_Point->setMinimumWidth(260);
    ShapeChenColor = makeNamed<ShapeOutline>("ShapeChenColor");
    ShapeChenColor->setFixedSize(24, 16);
    LabelChenTitle = makeNamed<QLabel>("LabelChenTitle");
    LabelChenTitle->setMinimumWidth(200);
    readouts->addWidget(Label_X_Point);
    readouts->addWidget(ShapeChenColor);
    readouts->addWidget(LabelChenTitle, 1);
    // The stretch pushes the hidden Add keys and Закрыть to the right end of the row.
    row->addStretch();
    Button1 = button("Button1", QStringLiteral("Add"), nullptr);
    Button2 = button("Button2", QStringLiteral("Add"), nullptr);
    // Button1 and Button2 have no action and stay hidden.
    Button1->hide();
    Button2->hide();
    SpBut_DelGr = button("SpBut_DelGr", QStringLiteral("Закрыть"), nullptr);
    // Закрыть first passes through the helper's connection (SetLastAction), then closes the
    // window.
    connect(SpBut_DelGr, &QPushButton::clicked, this, &QWidget::close);
}

void TPlotViewerForm::buildMenu()
{
    PopupMenuPlot = new QMenu(this);
    PopupMenuPlot->setObjectName(QStringLiteral("PopupMenuPlot"));
    QAction *header = PopupMenuPlot->addAction(QStringLiteral("Настройка отображения"));
    // A disabled first item serves as the menu's heading.
    header->setEnabled(false);
    PopupMenuPlot->addSeparator();
    DarkPlot = PopupMenuPlot->addAction(QStringLiteral("Темный экран"));
    DarkPlot->setObjectName(QStringLiteral("DarkPlot"));
    LightPlot = PopupMenuPlot->addAction(QStringLiteral("Светлый экран"));
    LightPlot->setObjectName(QStringLiteral("LightPlot"));
    // The two actions are not grouped, so each click handler sets both ticks itself.
    for (QAction *a : {DarkPlot, LightPlot})
        a->setCheckable(true);
    DarkPlot->setChecked(true);
    connect(DarkPlot, &QAction::triggered, this, guarded(DarkPlot, [this] { DarkPlotClick(); }));
    connect(LightPlot, &QAction::triggered, this, guarded(LightPlot, [this] { LightPlotClick(); }));
    XYPlot->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu opens at the click point, mapped from plot to screen coordinates.
    connect(XYPlot, &QWidget::customContextMenuRequested, this, guarded(XYPlot, [this](const QPoint &pos) {
                PopupMenuPlot->popup(XYPlot->mapToGlobal(pos));
            }));
}

void TPlotViewerForm::PlotCopy(const PlotModel &source)
{
    SetCurrent("PlotViewerForm", "PlotCopy");
    plotviewer::PlotCopy(XYPlot->model(), source);
    XYPlot->resume();
}

void TPlotViewerForm::showCopy(const PlotModel &trend, const QString &station)
{
    // Stored before the copy, so any print after it names this trend's station.
    station_ = station;
    PlotCopy(trend);
    BringToFront(this);
}

void TPlotViewerForm::XYPlotGotFocusChannel(int channel)
{
    const PlotModel &m = XYPlot->model();
    // An index the model does not have leaves the selection and the read-outs as they were.
    if (channel < 0 || channel >= m.channelCount())
        return;
    selected_ = channel;
    ShapeChenColor->setBrushColor(m.channel(channel).color());
    // Only analog channels show a title; for a digital one the title and the point read-out are
    // cleared, since PointReadout gives nothing for it.
    if (channel < kMainTrendAnalog) {
        LabelChenTitle->setText(m.channel(channel).title());
    } else {
        LabelChenTitle->clear();
        Label_X_Point->setText(QStringLiteral(">"));
    }
}

void TPlotViewerForm::XYPlotClickDataPoint(int channel, int index)
{
    Label_X_Point->setText(plotviewer::PointReadout(XYPlot->model(), channel, index));
}

void TPlotViewerForm::SpBut_HintChClick()
{
    PlotModel &m = XYPlot->model();
    // A model without channels leaves the switch unflipped; otherwise each click toggles the
    // titles of every Y axis.
    if (m.channelCount() == 0)
        return;
    hints_ = !hints_;
    m.beginUpdate();
    for (int i = 0; i < m.yAxisCount(); ++i) {
        PlotYAxis a = m.yAxis(i);
        a.titleVisible = hints_;
        m.setYAxis(i, a);
    }
    m.endUpdate();
}

void TPlotViewerForm::SpBut_MarkerChClick()
{
    PlotModel &m = XYPlot->model();
    // The same switch pattern, for point markers on every channel.
    if (m.channelCount() == 0)
        return;
    markers_ = !markers_;
    m.beginUpdate();
    for (int i = 0; i < m.channelCount(); ++i)
        m.channel(i).setMarkersVisible(markers_);
    m.endUpdate();
}

void TPlotViewerForm::DarkPlotClick()
{
    plotviewer::SetDarkPlot(XYPlot->model());
    // Both ticks are set here to keep exactly one of them checked.
    DarkPlot->setChecked(true);
    LightPlot->setChecked(false);
}

void TPlotViewerForm::LightPlotClick()
{
    plotviewer::SetLightPlot(XYPlot->model(), legendFace_);
    LightPlot->setChecked(true);
    DarkPlot->setChecked(false);
}

void TPlotViewerForm::SpeedButton7Click() { plotviewer::SetDarkPlot(XYPlot->model()); }

void TPlotViewerForm::SpeedButton1Click() { plotviewer::SetLightPlot(XYPlot->model(), legendFace_); }

void TPlotViewerForm::SpBut_PrintSetupClick() { Prompts::instance().printerSetup(printer_); }

bool TPlotViewerForm::SpBut_PrintClick()
{
    // The copied trend's title heads the page; the document name and margin are the form's
    // constants.
    return XYPlot->printOrOfferPdf(printer_, QStringLiteral("График"), XYPlot->model().title(), kPrintMarginInches);
}

} // namespace scada
