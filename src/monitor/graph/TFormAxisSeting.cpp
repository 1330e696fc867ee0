/*
 * Edits how one Y axis and the channel at the same index look, in a modal dialog: title font,
 * colour, line width and point size. The free functions read an `AxisLook` out of a `PlotModel`,
 * write it back, and choose which axis a double click edits. `editAxis` calls `setLook`, which
 * fills the controls and clears `accepted_`. It then runs the dialog and returns `look()` only
 * when `SpButt_OKClick` set `accepted_` again. Every colour change passes through `setFontColor`,
 * which keeps `font_`, the colour box, the two sample shapes and the title field in step. The spin
 * boxes move the sample shapes inside `Shape_Fon` through `lineSampleRect` and `pointSampleRect`.
 */
#include "monitor/graph/TFormAxisSeting.h"

#include "platform/Diagnostics.h"
#include "platform/ExceptionLine.h"
#include "platform/ModalRunner.h"
#include "platform/Prompts.h"
#include "platform/widgets/Named.h"
#include "platform/widgets/ShapeOutline.h"
#include "tags/ListEvents.h"
#include "tags/ListView.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace scada {

TFormAxisSeting *FormAxisSeting = nullptr;

namespace {

// Left margin and width of the sample strip. `Shape_Fon` is made at least 120 + 2·8 = 136 pixels
// wide and 2·`kSampleCentreY` = 64 high, so both samples fit around the centre line at y = 32.
constexpr int kSampleLeft = 8;
constexpr int kSampleWidth = 120;
// Used both as a colour-box entry and as the fallback ink in `showTitleFont`.
const QColor kSilver(192, 192, 192);

// The colours the colour box offers, as a colour box of the system lists them.
const QList<std::pair<QString, QColor>> &boxColors()
{
    // Built once on first call. Each item carries its `QColor` as item data, which `setFontColor`
    // finds with `findData`. A colour from the colour dialog that is not in this list leaves the
    // box on its previous entry.
    static const QList<std::pair<QString, QColor>> colors{
        {QStringLiteral("Черный"), Qt::black},        {QStringLiteral("Белый"), Qt::white},
        {QStringLiteral("Красный"), Qt::red},          {QStringLiteral("Зеленый"), Qt::green},
        {QStringLiteral("Синий"), Qt::blue},           {QStringLiteral("Желтый"), Qt::yellow},
        {QStringLiteral("Голубой"), Qt::cyan},         {QStringLiteral("Фуксия"), Qt::magenta},
        {QStringLiteral("Серебристый"), kSilver},      {QStringLiteral("Серый"), QColor(128, 128, 128)},
        {QStringLiteral("Бордовый"), QColor(128, 0, 0)}, {QStringLiteral("Оливковый"), QColor(128, 128, 0)},
        {QStringLiteral("Темно-зеленый"), QColor(0, 128, 0)}, {QStringLiteral("Темно-синий"), QColor(0, 0, 128)},
        {QStringLiteral("Пурпурный"), QColor(128, 0, 128)}, {QStringLiteral("Сине-зеленый"), QColor(0, 128, 128)}};
    return colors;
}

} // namespace

// An axis index out of range yields the defaults: empty title, default font, width 1, point size
// 3. Line width and point size come from the channel of the same index, and keep their defaults
// when the plot has fewer channels than axes.
AxisLook AxisLookOf(const PlotModel &plot, int axis)
{
    AxisLook l;
    if (axis < 0 || axis >= plot.yAxisCount())
        return l;
    l.title = plot.yAxis(axis).title;
    l.titleFont = plot.yAxis(axis).titleFont;
    if (axis < plot.channelCount()) {
        l.lineWidth = plot.channel(axis).lineWidth();
        l.pointSize = plot.channel(axis).markerSize();
    }
    return l;
}

// Writes a copy of the axis back through `setYAxis` inside one `beginUpdate`/`endUpdate` pair.
// `look.title` is never written. The title colour also becomes the axis label colour and, when a
// channel exists at this index, the channel colour.
void ApplyAxisLook(PlotModel &plot, int axis, const AxisLook &look)
{
    if (axis < 0 || axis >= plot.yAxisCount())
        return;
    plot.beginUpdate();
    PlotYAxis a = plot.yAxis(axis);
    a.titleFont = look.titleFont;
    a.labelsFont.color = look.titleFont.color;
    plot.setYAxis(axis, a);
    if (axis < plot.channelCount()) {
        PlotChannel &ch = plot.channel(axis);
        ch.setColor(look.titleFont.color);
        ch.setLineWidth(look.lineWidth);
        ch.setMarkerSize(look.pointSize);
    }
    plot.endUpdate();
}

// The search stops at the first ticked row even when that row has no axis. Example: clicked = 2 is
// hidden, row 0 is unticked, row 1 is ticked → 1 if the plot has at least two Y axes, otherwise
// -1. A visible clicked axis wins without looking at the rows.
int AxisForDoubleClick(const PlotModel &plot, int clicked, const ListModel &rows)
{
    if (clicked >= 0 && clicked < plot.yAxisCount() && plot.yAxis(clicked).visible)
        return clicked;
    for (int i = 0; i < rows.count(); ++i)
        if (rows.item(i).Checked)
            return i < plot.yAxisCount() ? i : -1;
    return -1;
}

TFormAxisSeting::TFormAxisSeting(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormAxisSeting"));
    setWindowTitle(QStringLiteral("Настройка графика "));
    auto *grid = new QGridLayout(this);
    Edit_NameGrapf = makeNamed<QLineEdit>("Edit_NameGrapf");
    Edit_NameGrapf->setReadOnly(true);
    ColorBox = makeNamed<QComboBox>("ColorBox");
    for (const auto &[name, color] : boxColors())
        ColorBox->addItem(name, color);
    SpinEdit_Lin = makeNamed<QSpinBox>("SpinEdit_Lin");
    // Widths 1–5 give line samples 2–6 pixels high.
    SpinEdit_Lin->setRange(1, 5);
    SpinEdit_Point = makeNamed<QSpinBox>("SpinEdit_Point");
    // Sizes 1–20 give point samples of side 4–42. Centred on y = 32, the largest reaches from 11
    // to 53, inside the 64-pixel strip.
    SpinEdit_Point->setRange(1, 20);
    const auto sample = [](const char *name) {
        auto *s = makeNamed<ShapeOutline>(name);
        s->setMinimumSize(kSampleWidth + 2 * kSampleLeft, 2 * kSampleCentreY);
        return s;
    };
    Shape_Fon = sample("Shape_Fon");
    // Both samples are children of `Shape_Fon`, so their geometry is relative to the background
    // strip and they paint over it.
    Shape_Lin = new ShapeOutline(Shape_Fon);
    Shape_Lin->setObjectName(QStringLiteral("Shape_Lin"));
    Shape_Point = new ShapeOutline(Shape_Fon);
    Shape_Point->setObjectName(QStringLiteral("Shape_Point"));
    const auto button = [this](const char *name, const QString &caption) {
        auto *b = makeNamed<QPushButton>(name, caption, this);
        // This connection is made before each button's own handler, and Qt calls slots in
        // connection order, so the last action is recorded first.
        connect(b, &QPushButton::clicked, this, guarded(b, [b] { SetLastAction(b); }));
        return b;
    };
    SpeedButton1 = button("SpeedButton1", QStringLiteral("f "));
    SpeedButton4 = button("SpeedButton4", QStringLiteral("Цвет..."));
    SpeedButton5 = button("SpeedButton5", QStringLiteral("..."));
    SpButt_OK = button("SpButt_OK", QStringLiteral("Применить"));
    SpBut_DelGr = button("SpBut_DelGr", QStringLiteral("Закрыть"));
    SpeedButton2 = button("SpeedButton2", QString());
    SpeedButton3 = button("SpeedButton3", QString());
    SpeedButton5->setFixedWidth(32);
    SpeedButton2->hide();
    SpeedButton3->hide();
    grid->addWidget(new QLabel(QStringLiteral("Название оси:")), 0, 0);
    grid->addWidget(Edit_NameGrapf, 0, 1, 1, 2);
    grid->addWidget(SpeedButton1, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Цвет:")), 1, 0);
    auto *colour = new QHBoxLayout;
    colour->addWidget(ColorBox, 1);
    colour->addWidget(SpeedButton5);
    grid->addLayout(colour, 1, 1, 1, 2);
    grid->addWidget(SpeedButton4, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Толщина линии:")), 2, 0);
    grid->addWidget(SpinEdit_Lin, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Размер точки:")), 3, 0);
    grid->addWidget(SpinEdit_Point, 3, 1);
    grid->addWidget(Shape_Fon, 2, 2, 2, 2);
    grid->addWidget(SpButt_OK, 4, 2);
    grid->addWidget(SpBut_DelGr, 4, 3);

    connect(SpeedButton1, &QPushButton::clicked, this,
            guarded(SpeedButton1, this, &TFormAxisSeting::SpeedButton1Click));
    connect(SpeedButton4, &QPushButton::clicked, this,
            guarded(SpeedButton4, this, &TFormAxisSeting::SpeedButton4Click));
    // The "..." key opens the same colour dialog as "Цвет...".
    connect(SpeedButton5, &QPushButton::clicked, this,
            guarded(SpeedButton5, this, &TFormAxisSeting::SpeedButton4Click));
    // `activated` fires only on a user choice, so `setFontColor` calling `setCurrentIndex` does
    // not loop back into this handler.
    connect(ColorBox, &QComboBox::activated, this, guarded(ColorBox, this, &TFormAxisSeting::ColorBoxChange));
    connect(SpinEdit_Lin, &QSpinBox::valueChanged, this,
            guarded(SpinEdit_Lin, this, &TFormAxisSeting::SpinEdit_LinChange));
    connect(SpinEdit_Point, &QSpinBox::valueChanged, this,
            guarded(SpinEdit_Point, this, &TFormAxisSeting::SpinEdit_PointChange));
    connect(SpButt_OK, &QPushButton::clicked, this, guarded(SpButt_OK, this, &TFormAxisSeting::SpButt_OKClick));
    // These keys reject without touching `accepted_`, so `editAxis` returns no look.
    for (QPushButton *b : {SpBut_DelGr, SpeedButton2, SpeedButton3})
        connect(b, &QPushButton::clicked, this, &QDialog::reject);
}

// Example: width 3 → h = 4, rect (8, 30, width, 4), centred on y = 32. `SpinEdit_LinChange` passes
// width 60.
QRect TFormAxisSeting::lineSampleRect(int lineWidth, int width)
{
    const int h = lineWidth + 1;
    return QRect(kSampleLeft, kSampleCentreY - h / 2, width, h);
}

QRect TFormAxisSeting::pointSampleRect(int pointSize, int left)
{
    // Example: size 3 → side 8, top 32 − 4 = 28. `SpinEdit_PointChange` passes left 8 + 60 + 16 =
    // 84, just right of the line sample.
    const int side = 2 * pointSize + 2;
    return QRect(left, kSampleCentreY - side / 2, side, side);
}

void TFormAxisSeting::setLook(const AxisLook &look, const QColor &background)
{
    // Cleared on every fill, so an acceptance from an earlier run never carries over.
    accepted_ = false;
    // Must be set before `setFontColor`, whose `showTitleFont` compares the ink with it.
    background_ = background;
    font_ = look.titleFont;
    Edit_NameGrapf->setText(look.title);
    Shape_Fon->setBrushColor(background);
    Shape_Fon->setPenColor(background);
    SpinEdit_Lin->setValue(look.lineWidth);
    SpinEdit_Point->setValue(look.pointSize);
    setFontColor(font_.color);
    // Called directly because `setValue` emits nothing when the value is unchanged, and the
    // samples would keep their old geometry.
    SpinEdit_LinChange();
    SpinEdit_PointChange();
}

AxisLook TFormAxisSeting::look() const
{
    AxisLook l;
    l.title = Edit_NameGrapf->text();
    l.titleFont = font_;
    l.lineWidth = SpinEdit_Lin->value();
    l.pointSize = SpinEdit_Point->value();
    return l;
}

std::optional<AxisLook> TFormAxisSeting::editAxis(const AxisLook &look, const QColor &background, const QPoint &at)
{
    move(at);
    setLook(look, background);
    RunModal(*this);
    if (!accepted())
        return std::nullopt;
    // Reached only after the modal run ends. The title comes from the read-only field, so it is
    // the one passed in.
    return this->look();
}

void TFormAxisSeting::showTitleFont()
{
    QFont f = Edit_NameGrapf->font();
    // Clamped to 1 because a non-positive point size is not a valid `QFont` size.
    f.setPointSize(std::max(1, font_.size));
    f.setBold(font_.bold);
    f.setItalic(font_.italic);
    Edit_NameGrapf->setFont(f);
    // A title drawn in the background's own colour would be invisible in the field.
    const QColor ink = font_.color == background_ ? kSilver : font_.color;
    Edit_NameGrapf->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: %2; }")
                                      .arg(ink.name(), background_.name()));
}

void TFormAxisSeting::setFontColor(const QColor &c)
{
    font_.color = c;
    // `findData` gives -1 for a colour outside the list, and the box then stays where it was.
    const int at = ColorBox->findData(c);
    if (at >= 0)
        ColorBox->setCurrentIndex(at);
    for (ShapeOutline *s : {Shape_Lin, Shape_Point}) {
        s->setBrushColor(c);
        s->setPenColor(c);
    }
    showTitleFont();
}

void TFormAxisSeting::SpeedButton1Click()
{
    QFont start = Edit_NameGrapf->font();
    if (auto f = Prompts::instance().font(start, QStringLiteral("Шрифт названия оси"))) {
        // `pointSize()` is -1 for a font sized in pixels; the old size is then kept. The family is
        // never taken over, only size, bold and italic. Calling `setFontColor` redraws the title
        // with them.
        font_.size = f->pointSize() > 0 ? f->pointSize() : font_.size;
        font_.bold = f->bold();
        font_.italic = f->italic();
        setFontColor(font_.color);
    }
}

void TFormAxisSeting::ColorBoxChange() { setFontColor(ColorBox->currentData().value<QColor>()); }

void TFormAxisSeting::SpeedButton4Click()
{
    if (auto c = Prompts::instance().color(font_.color, QStringLiteral("Цвет")))
        setFontColor(*c);
}

void TFormAxisSeting::SpinEdit_LinChange()
{
    Shape_Lin->setGeometry(lineSampleRect(SpinEdit_Lin->value(), kSampleWidth / 2));
}

void TFormAxisSeting::SpinEdit_PointChange()
{
    Shape_Point->setGeometry(pointSampleRect(SpinEdit_Point->value(), kSampleLeft + kSampleWidth / 2 + 16));
}

void TFormAxisSeting::SpButt_OKClick()
{
    // Set before `accept()` ends the modal run, so `editAxis` sees it.
    accepted_ = true;
    accept();
}

} // namespace scada
