// widget-gallery [--screenshot FILE.png]
// Shows every instrument and a plot with a day of demo data. With --screenshot it saves the window's picture
// once it is painted and quits (run it under xvfb-run for a screen of 1920x1080).
#include "platform/OleDate.h"
#include "platform/plot/PlotWidget.h"
#include "platform/widgets/BgrColor.h"
#include "platform/widgets/Gauge.h"
#include "platform/widgets/ImageDisplay.h"
#include "platform/widgets/KeyPad.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Leds.h"
#include "platform/widgets/NumberDisplays.h"
#include "platform/widgets/OnScreenKeyboard.h"
#include "platform/widgets/Pipe.h"
#include "platform/widgets/SevenSegmentClock.h"
#include "platform/widgets/ShapeOutline.h"
#include "platform/widgets/Valve.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

using namespace scada;

namespace {

// Wraps a widget in a parentless box with a 16-pixel caption below it; the box and its children
// are only owned once the caller adds the box to a layout. Forcing a fixed size on the widget lets
// each instrument show at a chosen size, whatever its own size hint.
QWidget *captioned(QWidget *w, const QString &caption, QSize size)
{
    auto *box = new QWidget;
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(2, 2, 2, 2);
    w->setFixedSize(size);
    v->addWidget(w, 0, Qt::AlignHCenter);
    auto *l = new Label(caption);
    l->setAlignment(Qt::AlignCenter);
    l->setFixedHeight(16);
    v->addWidget(l);
    return box;
}

// Lays the items out left to right in a titled frame; the trailing stretch takes the spare width,
// so items stay packed to the left instead of spreading across a wide window.
QGroupBox *group(const QString &title, const QList<QWidget *> &items)
{
    auto *g = new QGroupBox(title);
    auto *h = new QHBoxLayout(g);
    for (QWidget *w : items)
        h->addWidget(w);
    h->addStretch();
    return g;
}

// Pairs each lamp kind in an active and an inactive state, and sets a different active colour on
// some, so one row shows both looks.
QGroupBox *lamps()
{
    auto *r1 = new LedRectangle;
    r1->setActive(true);
    r1->setActiveColor(colorFromBgr(bgr::kRed));
    r1->setText(QStringLiteral("ПОЖАР"));
    auto *r2 = new LedRectangle;
    auto *o1 = new LedRound;
    o1->setActive(true);
    o1->setText(QStringLiteral("1"));
    auto *o2 = new LedRound;
    o2->setActiveColor(colorFromBgr(bgr::kYellow));
    auto *a1 = new LedArrow;
    a1->setActive(true);
    auto *a2 = new LedArrow;
    a2->setDirection(LedArrow::Direction::Down);
    a2->setActive(true);
    a2->setActiveColor(colorFromBgr(bgr::kRed));
    auto *a3 = new LedArrow;
    a3->setDirection(LedArrow::Direction::Right);
    return group(QStringLiteral("Лампы"),
                 {captioned(r1, QStringLiteral("LedRectangle on"), {80, 30}),
                  captioned(r2, QStringLiteral("LedRectangle off"), {80, 30}),
                  captioned(o1, QStringLiteral("LedRound on"), {30, 30}),
                  captioned(o2, QStringLiteral("LedRound off"), {30, 30}),
                  captioned(a1, QStringLiteral("LedArrow up"), {30, 30}),
                  captioned(a2, QStringLiteral("down"), {30, 30}),
                  captioned(a3, QStringLiteral("right off"), {30, 30})});
}

QGroupBox *outlines()
{
    QList<QWidget *> items;
    // Each entry gives one outline's pen colour, pen width and caption; adding a state here adds
    // one more captioned outline to the row.
    struct Look {
        uint32_t pen;
        int width;
        const char *name;
    } looks[] = {{bgr::kBlack, 1, "enabled"}, {bgr::kGreen, 2, "running"}, {bgr::kYellow, 3, "warning"},
                 {bgr::kRed, 3, "alarm"}};
    for (const Look &l : looks) {
        auto *s = new ShapeOutline;
        s->setPenColor(colorFromBgr(l.pen));
        s->setPenWidth(l.width);
        // The names are plain ASCII literals, so fromLatin1 turns them into captions unchanged.
        items << captioned(s, QString::fromLatin1(l.name), {90, 50});
    }
    auto *label = new Label(QStringLiteral("Контур №1: работа"));
    label->setTextColor(Qt::darkBlue);
    label->setBackgroundColor(colorFromBgr(bgr::kPanelBrush));
    items << captioned(label, QStringLiteral("Label"), {150, 24});
    return group(QStringLiteral("Контуры и надпись"), items);
}

QGroupBox *flow()
{
    auto *h = new Gauge;
    h->setRange(0, 1000);
    // 437 on the 0..1000 range is 43.7 %, the figure in this gauge's caption.
    h->setProgress(437);
    h->setShowText(true);
    auto *v = new Gauge;
    v->setKind(Gauge::Kind::VerticalBar);
    v->setRange(0, 1000);
    v->setProgress(650);
    v->setForeColor(QColor(0, 120, 215));
    auto *n = new Gauge;
    n->setKind(Gauge::Kind::Needle);
    n->setProgress(70);
    auto *open = new Valve;
    open->setOpened(true);
    auto *closed = new Valve;
    closed->setOrientation(Qt::Vertical);
    auto *pipe = new Pipe;
    pipe->setFlowing(true);
    auto *vpipe = new Pipe;
    vpipe->setOrientation(Qt::Vertical);
    vpipe->setFlowing(true);
    vpipe->setReversed(true);
    auto *fan = new ImageDisplay;
    // The fan frames are built at 48 pixels, the same size the widget is fixed to below.
    fan->setFrames(ImageDisplay::fanFrames(48, QColor(0, 120, 215)));
    fan->setAnimated(true);
    return group(QStringLiteral("Датчики и потоки"),
                 {captioned(h, QStringLiteral("Gauge 43.7%"), {120, 18}),
                  captioned(v, QStringLiteral("Gauge vertical"), {18, 60}),
                  captioned(n, QStringLiteral("Gauge needle"), {80, 45}),
                  captioned(open, QStringLiteral("Valve open"), {40, 24}),
                  captioned(closed, QStringLiteral("Valve closed"), {24, 40}),
                  captioned(pipe, QStringLiteral("Pipe flowing"), {140, 12}),
                  captioned(vpipe, QStringLiteral("Pipe up"), {12, 60}),
                  captioned(fan, QStringLiteral("ImageDisplay fan"), {48, 48})});
}

QGroupBox *numbers()
{
    auto *i = new IntegerOutput;
    i->setValue(1440);
    auto *a = new AnalogOutput;
    a->setPrecision(1);
    a->setValue(12.5);
    a->setUnitText(QStringLiteral(" °C"));
    auto *e = new EditableNumber;
    e->setPrecision(2);
    e->setValue(-1.5);
    e->setBackgroundColor(colorFromBgr(bgr::kYellow));
    auto *o = new Odometer;
    o->setValue(123456.7);
    auto *c = new SevenSegmentClock;
    c->setTime(QTime(10, 20, 30));
    auto *c2 = new SevenSegmentClock;
    // 600 seconds is ten minutes past zero hours; with seconds hidden this clock shows the h:mm
    // form named in its caption.
    c2->setSeconds(600);
    c2->setShowSeconds(false);
    c2->setSegmentColor(Qt::red);
    return group(QStringLiteral("Числа и часы"),
                 {captioned(i, QStringLiteral("IntegerOutput"), {80, 24}),
                  captioned(a, QStringLiteral("AnalogOutput"), {90, 24}),
                  captioned(e, QStringLiteral("EditableNumber (out of range)"), {90, 24}),
                  captioned(o, QStringLiteral("Odometer 10 digits"), {160, 24}),
                  captioned(c, QStringLiteral("SevenSegmentClock"), {130, 36}),
                  captioned(c2, QStringLiteral("h:mm"), {80, 36})});
}

QGroupBox *keys()
{
    auto *login = new KeyPad;
    login->setCaption(KeyPad::kLeftKey, QStringLiteral("<-"));
    login->setCaption(KeyPad::kRightKey, QStringLiteral("DEL"));
    auto *setpoint = new KeyPad;
    setpoint->setCaption(KeyPad::kLeftKey, QStringLiteral("±"));
    setpoint->setCaption(KeyPad::kRightKey, QStringLiteral(","));
    auto *ru = new OnScreenKeyboard;
    auto *en = new OnScreenKeyboard;
    en->setLayout(OnScreenKeyboard::Layout::English);
    auto *edit = new QLineEdit(QStringLiteral("Контур_"));
    // Both keyboards type into the same line edit, so either layout can be tried against one
    // visible field.
    ru->setTarget(edit);
    en->setTarget(edit);
    return group(QStringLiteral("Клавиатуры"),
                 {captioned(login, QStringLiteral("KeyPad (login)"), {130, 150}),
                  captioned(setpoint, QStringLiteral("KeyPad (setpoint)"), {130, 150}),
                  captioned(ru, QStringLiteral("OnScreenKeyboard RU"), {420, 150}),
                  captioned(en, QStringLiteral("OnScreenKeyboard EN"), {380, 150}),
                  captioned(edit, QStringLiteral("target"), {140, 24})});
}

PlotWidget *plot()
{
    auto *w = new PlotWidget;
    PlotModel &m = w->model();
    // Every model change up to endUpdate at the end of this function sits inside this begin/end
    // pair, including all the data points.
    m.beginUpdate();
    m.setTitle(QStringLiteral("Контур №1"));
    // Axes, background and X axis are read as copies, edited, and written back with the matching
    // setter; editing the copy alone changes nothing in the model.
    PlotYAxis y0 = m.yAxis(0);
    y0.title = QStringLiteral("Параметры");
    m.setYAxis(0, y0);
    PlotYAxis y1;
    y1.title = QStringLiteral("Режимы");
    y1.visible = false;
    // Axis 1 is hidden and fixed at 0..100 rather than scaled to its data, and it holds the step
    // channels, which run from 40 to 98.
    y1.autoScale = false;
    y1.min = 0;
    y1.span = 100;
    // addYAxis must run first so that index 1 exists when setYAxis(1, ...) is called.
    m.addYAxis();
    m.setYAxis(1, y1);
    PlotXAxis x = m.xAxis();
    x.labelFormat = QStringLiteral("d MMM h:mm");
    m.setXAxis(x);
    PlotBackground bg = m.background();
    bg.gradient = true;
    m.setBackground(bg);
    const QColor colors[] = {Qt::red, Qt::green, Qt::cyan, Qt::yellow, Qt::magenta, QColor(255, 128, 0)};
    // OLE dates count in days, so one day is 1.0 and each sample step below is 1/8640 of a day.
    const double t0 = toOleDate(QDateTime(QDate(2026, 12, 11), QTime(12, 0)));
    const int points = 8640; // a day at one point every 10 s
    // Channels 0..5 are smooth analog traces named P1_1..P1_6; channels 6..11 are step traces
    // named P2_1..P2_6, since c - 5 gives 1 for c = 6. The last argument to addChannel is 0 for
    // the first group and 1 for the second, the indices of the two Y axes set up above, and
    // colours repeat every six channels.
    for (int c = 0; c < 12; ++c) {
        const bool analog = c < 6;
        PlotChannel &ch = m.channel(m.addChannel(analog ? QStringLiteral("P1_%1").arg(c + 1)
                                                        : QStringLiteral("P2_%1").arg(c - 5),
                                                 colors[c % 6], analog ? 0 : 1));
        // Only the analog channels get an entry in the legend.
        ch.setVisibleInLegend(analog);
        for (int i = 0; i < points; ++i) {
            // i / 8640.0 of a day is i × 10 s, so i = 8639 ends 10 s short of a full day after t0.
            const double t = t0 + i / 8640.0;
            // Analog channel c sits near 10 + 3c with a slow ±2 wave and ±0.3 ripple, so c = 0
            // spans about 7.7..12.3 and c = 5 about 22.7..27.3. Step channel c starts at 90 − 10(c
            // − 6) and adds 8 on every other block of 400 + 90c points, so c = 6 switches between
            // 90 and 98 every 940 points (about 2.6 h).
            const double y = analog ? 10 + 3 * c + 2 * std::sin(i / 300.0 + c) + 0.3 * std::sin(i * 1.7)
                                    : 90 - 10 * (c - 6) + ((i / (400 + 90 * c)) % 2 ? 8 : 0);
            ch.addXY(t, y);
        }
    }
    PlotAnnotation a;
    a.kind = PlotAnnotation::Kind::Marker;
    // Adding 0.5 day puts the marker twelve hours after t0, in the middle of the data.
    a.x = t0 + 0.5;
    a.y = 20;
    a.text = QStringLiteral("Пуск насоса");
    m.addAnnotation(a);
    m.endUpdate();
    return w;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QString shot;
    const QStringList args = app.arguments();
    // A --screenshot flag with no following argument leaves the path empty, and the program then
    // runs as a normal window.
    const qsizetype at = args.indexOf(QStringLiteral("--screenshot"));
    if (at >= 0 && at + 1 < args.size())
        shot = args[at + 1];

    // The window lives on main's stack for the whole event loop, which is what lets the timer
    // lambda below capture it by reference.
    QWidget window;
    window.setWindowTitle(QStringLiteral("Widget gallery"));
    auto *grid = new QVBoxLayout(&window);
    auto *row1 = new QHBoxLayout;
    row1->addWidget(lamps());
    row1->addWidget(outlines());
    grid->addLayout(row1);
    auto *row2 = new QHBoxLayout;
    row2->addWidget(flow());
    row2->addWidget(numbers());
    grid->addLayout(row2);
    grid->addWidget(keys());
    PlotWidget *p = plot();
    p->setMinimumHeight(420);
    // The stretch factor of 1 gives the plot all spare height, while the three instrument rows
    // keep their natural height.
    grid->addWidget(p, 1);
    window.resize(1900, 1040);
    window.show();

    if (!shot.isEmpty()) {
        // The 500 ms delay runs after show, so the picture is taken once the window is painted.
        // Using the window as the timer's context means the lambda never runs after the window is
        // gone.
        QTimer::singleShot(500, &window, [&] {
            const bool ok = window.grab().save(shot, "PNG");
            // The exit code is 1 when the PNG could not be written, so a script can tell a failed
            // capture from a good one.
            QCoreApplication::exit(ok ? 0 : 1);
        });
    }
    return app.exec();
}
