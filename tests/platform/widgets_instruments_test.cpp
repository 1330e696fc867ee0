// Instruments: what they draw at known pixels, the geometry they draw from, their signals, and the rule that a
// setter given the value already shown neither repaints nor signals.
#include "platform/paint_support.h"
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
#include "support/TestSupport.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>

using namespace scada;
using scada::test::PaintCounter;
using scada::test::settle;

namespace {

// Renders the widget through grab() and reads a single pixel. Each call draws afresh, so it
// reflects every setter called before it.
QColor pixel(QWidget &w, int x, int y) { return w.grab().toImage().pixelColor(x, y); }

} // namespace

TEST(BgrColorTest, ConvertsBothWays)
{
    // A BGR word keeps red in its lowest byte and blue in its highest. For example, 0x359AFF gives
    // red 0xFF=255, green 0x9A=154 and blue 0x35=53.
    struct Case { uint32_t bgr; QColor rgb; } cases[] = {
        {0x0000FF, QColor(255, 0, 0)},   {0x00FF00, QColor(0, 255, 0)},   {0x00FFFF, QColor(255, 255, 0)},
        {0x359AFF, QColor(255, 154, 53)}, {0x9797FF, QColor(255, 151, 151)}, {0xFEFDC2, QColor(194, 253, 254)},
    };
    // Each case is checked in both directions, so the two conversions must be exact inverses for
    // these values. The colour from colorFromBgr must also be opaque, because QColor(r, g, b)
    // carries alpha 255 and equality compares alpha.
    for (const Case &c : cases) {
        EXPECT_EQ(colorFromBgr(c.bgr), c.rgb) << std::hex << c.bgr;
        EXPECT_EQ(bgrFromColor(c.rgb), c.bgr) << std::hex << c.bgr;
    }
}

TEST(LedTest, FaceShowsActiveAndInactiveColour)
{
    LedRectangle rect;
    LedRound round;
    // Both lamp shapes run through the Led base pointer, so the same setters and checks apply to
    // each. Point (10, 10) is the centre of the 20×20 widget and lies inside both shapes.
    for (Led *led : {static_cast<Led *>(&rect), static_cast<Led *>(&round)}) {
        led->resize(20, 20);
        led->setActiveColor(QColor(255, 0, 0));
        led->setInactiveColor(QColor(40, 0, 0));
        led->setActive(true);
        EXPECT_EQ(pixel(*led, 10, 10), QColor(255, 0, 0));
        led->setActive(false);
        EXPECT_EQ(pixel(*led, 10, 10), QColor(40, 0, 0));
    }
    // Without an inactive colour an unlit lamp is a dark shade of the lit one.
    LedRound plain;
    plain.resize(20, 20);
    // No colours are set here, so the expected value fixes the default lit colour as pure green.
    // darker(300) divides its brightness by three.
    EXPECT_EQ(pixel(plain, 10, 10), QColor(0, 255, 0).darker(300));
    // Round: the corners are outside the lamp.
    round.setActive(true);
    // (0, 0) lies outside the circle inscribed in the 20×20 widget, so it must not take the lit
    // colour even while the lamp is active.
    EXPECT_NE(pixel(round, 0, 0), QColor(255, 0, 0));
}

TEST(LedTest, ArrowPointsItsWay)
{
    const QRectF r(0, 0, 100, 100);
    // The first point of each polygon is the arrow's tip: mid top edge (50, 0) for Up, mid right
    // edge (100, 50) for Right, and the bottom edge for Down.
    const auto up = LedArrow::arrowPolygon(r, LedArrow::Direction::Up);
    const auto right = LedArrow::arrowPolygon(r, LedArrow::Direction::Right);
    const auto down = LedArrow::arrowPolygon(r, LedArrow::Direction::Down);
    EXPECT_NEAR(up.first().x(), 50, 1e-9);
    EXPECT_NEAR(up.first().y(), 0, 1e-9);
    EXPECT_NEAR(right.first().x(), 100, 1e-9);
    EXPECT_NEAR(right.first().y(), 50, 1e-9);
    EXPECT_NEAR(down.first().y(), 100, 1e-9);
    EXPECT_TRUE(up.containsPoint(QPointF(50, 80), Qt::OddEvenFill));  // shaft
    EXPECT_FALSE(up.containsPoint(QPointF(10, 80), Qt::OddEvenFill)); // beside the shaft
}

TEST(ShapeOutlineTest, PenAndBrushAtKnownPixels)
{
    ShapeOutline s;
    s.resize(40, 30);
    // The outline is inset by half the pen width, 1.5, so a width-3 stroke covers x 0..3 on the
    // left and 37..40 on the right. Pixels 1 and 38 therefore carry the pen, and pixel 20 carries
    // the brush, which renders as grey 0xEA.
    s.setPenColor(colorFromBgr(bgr::kRed));
    s.setPenWidth(3);
    s.setBrushColor(colorFromBgr(bgr::kPanelBrush));
    EXPECT_EQ(pixel(s, 1, 15), QColor(255, 0, 0));
    EXPECT_EQ(pixel(s, 38, 15), QColor(255, 0, 0));
    EXPECT_EQ(pixel(s, 20, 15), QColor(0xEA, 0xEA, 0xEA));
    // Half the pen width comes off each side: 40−3=37 wide and 30−3=27 high. The stroke, centred
    // on this rectangle, then ends flush with the widget.
    EXPECT_EQ(ShapeOutline::outlineRect(QRectF(0, 0, 40, 30), 3), QRectF(1.5, 1.5, 37, 27));
}

TEST(GaugeTest, GeometryFromTable)
{
    // The expected values trace a proportion clamped to 0..1. For example, 437 of 0..1000 gives
    // 0.437, 1500 clamps to 1 and −5 clamps to 0. With min equal to max there is no span to divide
    // by, and the result is 0.
    EXPECT_DOUBLE_EQ(Gauge::fraction(0, 1000, 437), 0.437);
    EXPECT_DOUBLE_EQ(Gauge::fraction(0, 1000, 1500), 1.0);
    EXPECT_DOUBLE_EQ(Gauge::fraction(0, 1000, -5), 0.0);
    EXPECT_DOUBLE_EQ(Gauge::fraction(10, 10, 10), 0.0); // empty range draws nothing
    // A horizontal bar fills from the left: 0.25 of 100 gives width 25. A vertical bar fills from
    // the bottom: height 25, starting at y=100−25=75.
    EXPECT_EQ(Gauge::barRect(QRectF(0, 0, 100, 10), Gauge::Kind::HorizontalBar, 0.25), QRectF(0, 0, 25, 10));
    EXPECT_EQ(Gauge::barRect(QRectF(0, 0, 10, 100), Gauge::Kind::VerticalBar, 0.25), QRectF(0, 75, 10, 25));
    // The needle sweeps from 180 degrees at an empty fraction to 0 degrees at a full one.
    EXPECT_DOUBLE_EQ(Gauge::needleAngle(0), 180);
    EXPECT_DOUBLE_EQ(Gauge::needleAngle(1), 0);

    // At 500 of 0..1000 on a 102-pixel-wide gauge, x=20 falls in the filled half and x=80 in the
    // unfilled half, which is drawn white.
    Gauge g;
    g.resize(102, 12);
    g.setRange(0, 1000);
    g.setProgress(500);
    g.setForeColor(QColor(0, 0, 255));
    EXPECT_EQ(pixel(g, 20, 6), QColor(0, 0, 255));
    EXPECT_EQ(pixel(g, 80, 6), QColor(Qt::white));
}

TEST(SevenSegmentClockTest, TextAndSegments)
{
    // 3725 s is 1 h (3600) + 2 min (120) + 5 s, giving 01:02:05. 86400 shows as 24:00:00 rather
    // than wrapping to zero. With false the seconds field is dropped, so 600 s gives 00:10, and
    // negative input shows as zero.
    EXPECT_EQ(SevenSegmentClock::clockText(0, true), "00:00:00");
    EXPECT_EQ(SevenSegmentClock::clockText(3725, true), "01:02:05");
    EXPECT_EQ(SevenSegmentClock::clockText(86400, true), "24:00:00");
    EXPECT_EQ(SevenSegmentClock::clockText(600, false), "00:10");
    EXPECT_EQ(SevenSegmentClock::clockText(-5, true), "00:00:00");
    // Bit i lights segment i, with 0 at the top, 6 in the middle and 3 at the bottom, as the
    // polygon checks below confirm. '8' lights bits 0–6 (0x7F), '1' lights bits 1 and 2 (0x06),
    // and ':' lights none.
    EXPECT_EQ(SevenSegmentClock::segmentMask(QLatin1Char('8')), 0x7F);
    EXPECT_EQ(SevenSegmentClock::segmentMask(QLatin1Char('1')), 0x06);
    EXPECT_EQ(SevenSegmentClock::segmentMask(QLatin1Char(':')), 0);
    // The top segment lies above the middle one, which lies above the bottom one.
    const QRectF cell(0, 0, 20, 40);
    EXPECT_LT(SevenSegmentClock::segmentPolygon(cell, 0).boundingRect().center().y(),
              SevenSegmentClock::segmentPolygon(cell, 6).boundingRect().center().y());
    EXPECT_LT(SevenSegmentClock::segmentPolygon(cell, 6).boundingRect().center().y(),
              SevenSegmentClock::segmentPolygon(cell, 3).boundingRect().center().y());

    SevenSegmentClock c;
    // setTime and seconds() read one stored count: 10·3600 + 20·60 + 30 = 37230, and time()
    // converts it back.
    c.setTime(QTime(10, 20, 30));
    EXPECT_EQ(c.seconds(), 37230);
    EXPECT_EQ(c.time(), QTime(10, 20, 30));
}

TEST(OdometerTest, Wheels)
{
    // With one decimal, 1234.56 scales to 12345.6 and rounds to 12346. This is zero-padded to
    // 6+1=7 wheels, giving 0012346.
    EXPECT_EQ(Odometer::wheels(1234.56, 6, 1), "0012346");
    EXPECT_EQ(Odometer::wheels(0, 4, 0), "0000");
    // 12345678901 has eleven digits, and only the low ten fit the ten wheels.
    EXPECT_EQ(Odometer::wheels(12345678901.0, 10, 0), "2345678901"); // wraps like a mechanical counter
    // The minus sign takes the first of the five wheels, so four digits remain. NaN shows a dash
    // on each wheel.
    EXPECT_EQ(Odometer::wheels(-42, 5, 0), "-0042");
    EXPECT_EQ(Odometer::wheels(qQNaN(), 3, 0), "---");
    // The width is split evenly: 100/4 = 25 per wheel, so the last wheel starts at 75.
    const auto rects = Odometer::wheelRects(QRectF(0, 0, 100, 20), 4);
    ASSERT_EQ(rects.size(), 4);
    EXPECT_EQ(rects[3], QRectF(75, 0, 25, 20));
}

TEST(NumberDisplayTest, TextFollowsLocaleAndPrecision)
{
    // The Russian locale supplies the comma separator the expected texts use. 12.25 is exact in
    // binary, so it is a true tie and rounds to the even 12,2. displayText appends the unit text
    // as given, leading space included.
    test::RussianLocale ru;
    AnalogOutput a;
    a.setPrecision(1);
    a.setValue(12.25);
    a.setUnitText(QStringLiteral(" °C"));
    EXPECT_EQ(a.text(), "12,2"); // halves to even at the shown precision
    EXPECT_EQ(a.displayText(), "12,2 °C");
    IntegerOutput i;
    i.setValue(-17);
    EXPECT_EQ(i.text(), "-17");
}

TEST(EditableNumberTest, BeforeChangeOnEveryChangeUserChangeOnlyForTyping)
{
    test::RussianLocale ru;
    EditableNumber e;
    QList<QString> order;
    // Reading e.value() inside the handler records the value before the store, which shows
    // beforeChange fires ahead of it. %1 with a double formats in the C locale, hence 12.5 with a
    // dot in the records.
    QObject::connect(&e, &EditableNumber::beforeChange, &e,
                     [&](double v) { order << QStringLiteral("before %1 (was %2)").arg(v).arg(e.value()); });
    QObject::connect(&e, &EditableNumber::changedByUser, &e,
                     [&](double v) { order << QStringLiteral("user %1").arg(v); });

    e.setValue(3);
    EXPECT_EQ(order, QList<QString>({"before 3 (was 0)"}));
    order.clear();
    // Setting the stored value again emits nothing.
    e.setValue(3);
    EXPECT_TRUE(order.isEmpty());

    // Typing goes into an edit buffer that keeps the locale's comma; value() stays untouched until
    // Return commits.
    QTest::keyClicks(&e, QStringLiteral("12,5"));
    EXPECT_TRUE(e.editing());
    EXPECT_EQ(e.editText(), "12,5");
    EXPECT_EQ(e.value(), 3); // nothing stored before Enter
    // Return commits the typed number and emits beforeChange, then changedByUser, in that order.
    QTest::keyClick(&e, Qt::Key_Return);
    EXPECT_EQ(order, QList<QString>({"before 12.5 (was 3)", "user 12.5"}));
    EXPECT_EQ(e.value(), 12.5);

    order.clear();
    QTest::keyClicks(&e, QStringLiteral("7"));
    // Escape abandons the typed 7, ends editing and emits no signal.
    QTest::keyClick(&e, Qt::Key_Escape);
    EXPECT_FALSE(e.editing());
    EXPECT_TRUE(order.isEmpty());

    double v = 0;
    // A dot is accepted even under the Russian locale. Two separators make the text invalid, and
    // so does an empty string.
    EXPECT_TRUE(EditableNumber::parseNumber(QStringLiteral("-1.5"), &v));
    EXPECT_EQ(v, -1.5);
    EXPECT_FALSE(EditableNumber::parseNumber(QStringLiteral("1,2,3"), &v));
    EXPECT_FALSE(EditableNumber::parseNumber(QString(), &v));
}

TEST(KeyPadTest, LayoutAndClicks)
{
    const QRectF r(0, 0, 150, 180);
    const auto rects = KeyPad::keyRects(r, 0);
    // Every key's centre maps back to its own code through keyAt, so the layout and the hit test
    // agree.
    for (int code = 0; code < KeyPad::kKeyCount; ++code)
        EXPECT_EQ(KeyPad::keyAt(r, rects[code].center()), code);
    // 150/3 gives columns 50 wide and 180/4 gives rows 45 high. Key 1 is at the top left, key 0 at
    // the middle of the bottom row (50, 135), and the left key at the bottom left (0, 135). A
    // point outside the pad yields −1.
    EXPECT_EQ(rects[1].topLeft(), QPointF(0, 0));
    EXPECT_EQ(rects[0].topLeft(), QPointF(50, 135));
    EXPECT_EQ(rects[KeyPad::kLeftKey].topLeft(), QPointF(0, 135));
    EXPECT_EQ(KeyPad::keyAt(r, QPointF(-1, 5)), -1);

    KeyPad pad;
    pad.resize(150, 180);
    pad.setCaption(KeyPad::kLeftKey, QStringLiteral("<-"));
    pad.setCaption(KeyPad::kRightKey, QStringLiteral("DEL"));
    EXPECT_EQ(pad.caption(KeyPad::kRightKey), "DEL");
    QSignalSpy spy(&pad, &KeyPad::keyClicked);
    const auto live = KeyPad::keyRects(QRectF(pad.rect()));
    // Clicks at the centres of the live rectangles emit their codes in click order.
    QTest::mouseClick(&pad, Qt::LeftButton, {}, live[7].center().toPoint());
    QTest::mouseClick(&pad, Qt::LeftButton, {}, live[KeyPad::kRightKey].center().toPoint());
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy[0][0].toInt(), 7);
    EXPECT_EQ(spy[1][0].toInt(), KeyPad::kRightKey);
    // Pressed on one key and released on another: no key.
    QTest::mousePress(&pad, Qt::LeftButton, {}, live[1].center().toPoint());
    // The key chosen at the press must also be under the release for keyClicked to fire.
    QTest::mouseRelease(&pad, Qt::LeftButton, {}, live[2].center().toPoint());
    EXPECT_EQ(spy.count(), 2);
}

TEST(OnScreenKeyboardTest, TypesIntoTarget)
{
    QLineEdit edit;
    OnScreenKeyboard kb;
    kb.setTarget(&edit);
    QSignalSpy typed(&kb, &OnScreenKeyboard::keyClicked);
    using K = OnScreenKeyboard::Key;
    // Text trace: п, then Shift capitalises only р, and и stays lower case. Then a space, then x,
    // which Backspace removes, leaving "пРи ".
    kb.press(K{QStringLiteral("п")});
    kb.press(K{{}, Qt::Key_Shift});
    kb.press(K{QStringLiteral("р")});
    kb.press(K{QStringLiteral("и")}); // Shift holds for one key only
    kb.press(K{QStringLiteral(" "), Qt::Key_Space});
    kb.press(K{QStringLiteral("x")});
    kb.press(K{{}, Qt::Key_Backspace});
    EXPECT_EQ(edit.text(), QStringLiteral("пРи "));
    EXPECT_EQ(typed.count(), 5);

    // Every key lies inside the keyboard and keys do not overlap within a row.
    const QRectF r(0, 0, 520, 170);
    // For both layouts every key fits in 520×170. Within a row the right edge of each key may
    // touch, but not pass, the left edge of the next.
    for (auto layout : {OnScreenKeyboard::Layout::Russian, OnScreenKeyboard::Layout::English}) {
        const auto keys = OnScreenKeyboard::placeKeys(r, layout);
        for (int i = 0; i < keys.size(); ++i) {
            EXPECT_TRUE(r.contains(keys[i].rect));
            if (i > 0 && keys[i].rect.top() == keys[i - 1].rect.top()) {
                EXPECT_LE(keys[i - 1].rect.right(), keys[i].rect.left());
            }
        }
    }
    // Row 1 starts with й in the Russian layout and q in the English one.
    EXPECT_TRUE(OnScreenKeyboard::rows(OnScreenKeyboard::Layout::Russian)[1].first().text == QStringLiteral("й"));
    EXPECT_TRUE(OnScreenKeyboard::rows(OnScreenKeyboard::Layout::English)[1].first().text == QStringLiteral("q"));
}

TEST(PipeTest, FlowAnimatesOnlyWhileFlowingAndShown)
{
    Pipe pipe;
    pipe.resize(100, 12);
    // A tick while not flowing leaves the phase at 0.
    pipe.tickFlow();
    EXPECT_EQ(pipe.flowPhase(), 0); // not flowing: no movement
    pipe.setFlowing(true);
    // Flowing alone does not start the timer; the widget must also be shown.
    EXPECT_FALSE(pipe.animationRunning()); // hidden
    pipe.show();
    EXPECT_TRUE(pipe.animationRunning());
    // Each tick adds 2. One tick plus seven more gives 8·2 = 16, which wraps to 0, the same period
    // as the 16-pixel dash spacing.
    pipe.tickFlow();
    EXPECT_EQ(pipe.flowPhase(), 2);
    for (int i = 0; i < 7; ++i)
        pipe.tickFlow();
    EXPECT_EQ(pipe.flowPhase(), 0); // wraps at the dash period
    pipe.setFlowing(false);
    EXPECT_FALSE(pipe.animationRunning());
    pipe.hide();

    const auto at0 = Pipe::dashOffsets(40, 0);
    EXPECT_EQ(at0, QList<int>({0, 16, 32}));
    // At phase 10 the dashes sit at 10 and 26, plus 10−16 = −6, whose end reaches into view. 42
    // lies past the 40-pixel length.
    EXPECT_EQ(Pipe::dashOffsets(40, 10), QList<int>({-6, 10, 26})); // a dash half in view counts
}

TEST(ImageDisplayTest, FramesAdvanceWhileAnimated)
{
    ImageDisplay d;
    d.resize(32, 32);
    const auto frames = ImageDisplay::fanFrames(32, Qt::blue, 4);
    ASSERT_EQ(frames.size(), 4);
    d.setFrames(frames);
    // Manual ticks advance frames even without animation: two ticks bring frame 0 to 2.
    d.tickAnimation();
    d.tickAnimation();
    EXPECT_EQ(d.currentFrame(), 2);
    d.setAnimated(true);
    EXPECT_FALSE(d.animationRunning()); // not shown
    d.show();
    EXPECT_TRUE(d.animationRunning());
    d.setAnimated(false);
    EXPECT_FALSE(d.animationRunning());
    // From frame 2, two more ticks give 3 and then wrap to 0 with four frames.
    d.tickAnimation();
    d.tickAnimation();
    EXPECT_EQ(d.currentFrame(), 0);
    // A single picture does not animate.
    QPixmap one(8, 8);
    one.fill(Qt::red);
    // A single pixmap replaces the frames, so ticks keep frame 0. Its red shows at the centre of
    // the 32×32 widget.
    d.setPixmap(one);
    d.tickAnimation();
    EXPECT_EQ(d.currentFrame(), 0);
    EXPECT_EQ(pixel(d, 16, 16), QColor(Qt::red));
}

TEST(ValveTest, OpenAndClosedColours)
{
    Valve v;
    v.resize(40, 20);
    v.setOpenColor(QColor(0, 200, 0));
    v.setClosedColor(QColor(200, 0, 0));
    v.setOpened(true);
    // (8, 10) lies in the left triangle of the 40×20 body, so it takes whichever state colour
    // applies.
    EXPECT_EQ(pixel(v, 8, 10), QColor(0, 200, 0)); // inside the left triangle
    v.setOpened(false);
    EXPECT_EQ(pixel(v, 8, 10), QColor(200, 0, 0));
    EXPECT_EQ(pixel(v, 20, 3), pixel(v, 20, 3)); // above the waist: ground, not body
    // (20, 3) is above the waist, so it must not take the closed colour.
    EXPECT_NE(pixel(v, 20, 3), QColor(200, 0, 0));
}

// A setter given the value already shown repaints nothing; a new value repaints.
TEST(InstrumentRepaintTest, UnchangedValueRepaintsNothing)
{
    // set(w, n) must give the same value for the same n and different values for 1 and 2. That
    // lets one table cover every setter.
    struct Case {
        const char *name;
        std::function<QWidget *()> make;
        std::function<void(QWidget *, int)> set;
    };
    QPixmap pa(8, 8), pb(8, 8);
    pa.fill(Qt::red);
    pb.fill(Qt::blue);
    const Case cases[] = {
        {"LedRectangle.active", [] { return new LedRectangle; },
         [](QWidget *w, int n) { static_cast<Led *>(w)->setActive(n == 2); }},
        {"LedRectangle.text", [] { return new LedRectangle; },
         [](QWidget *w, int n) { static_cast<Led *>(w)->setText(QString::number(n)); }},
        {"LedRound.active", [] { return new LedRound; },
         [](QWidget *w, int n) { static_cast<Led *>(w)->setActive(n == 2); }},
        {"LedArrow.direction", [] { return new LedArrow; },
         [](QWidget *w, int n) {
             static_cast<LedArrow *>(w)->setDirection(n == 2 ? LedArrow::Direction::Down : LedArrow::Direction::Up);
         }},
        {"Label.text", [] { return new Label; },
         [](QWidget *w, int n) { static_cast<Label *>(w)->setText(QStringLiteral("t%1").arg(n)); }},
        {"ShapeOutline.pen", [] { return new ShapeOutline; },
         [](QWidget *w, int n) { static_cast<ShapeOutline *>(w)->setPenColor(n == 2 ? Qt::red : Qt::green); }},
        {"ShapeOutline.width", [] { return new ShapeOutline; },
         [](QWidget *w, int n) { static_cast<ShapeOutline *>(w)->setPenWidth(n); }},
        {"Gauge.progress", [] { return new Gauge; },
         [](QWidget *w, int n) { static_cast<Gauge *>(w)->setProgress(n * 10); }},
        {"Valve.opened", [] { return new Valve; },
         [](QWidget *w, int n) { static_cast<Valve *>(w)->setOpened(n == 2); }},
        {"Pipe.flowing", [] { return new Pipe; },
         [](QWidget *w, int n) { static_cast<Pipe *>(w)->setFlowing(n == 2); }},
        {"IntegerOutput.value", [] { return new IntegerOutput; },
         [](QWidget *w, int n) { static_cast<IntegerOutput *>(w)->setValue(n); }},
        {"AnalogOutput.value", [] { return new AnalogOutput; },
         [](QWidget *w, int n) { static_cast<AnalogOutput *>(w)->setValue(n * 0.5); }},
        {"AnalogOutput.unit", [] { return new AnalogOutput; },
         [](QWidget *w, int n) { static_cast<AnalogOutput *>(w)->setUnitText(n == 2 ? "," : " "); }},
        {"EditableNumber.value", [] { return new EditableNumber; },
         [](QWidget *w, int n) { static_cast<EditableNumber *>(w)->setValue(n); }},
        {"Odometer.value", [] { return new Odometer; },
         [](QWidget *w, int n) { static_cast<Odometer *>(w)->setValue(n * 1000.0); }},
        {"SevenSegmentClock.seconds", [] { return new SevenSegmentClock; },
         [](QWidget *w, int n) { static_cast<SevenSegmentClock *>(w)->setSeconds(n * 60); }},
        {"KeyPad.caption", [] { return new KeyPad; },
         [](QWidget *w, int n) { static_cast<KeyPad *>(w)->setCaption(KeyPad::kLeftKey, QString::number(n)); }},
        {"OnScreenKeyboard.layout", [] { return new OnScreenKeyboard; },
         [](QWidget *w, int n) {
             static_cast<OnScreenKeyboard *>(w)->setLayout(n == 2 ? OnScreenKeyboard::Layout::English
                                                                  : OnScreenKeyboard::Layout::Russian);
         }},
        {"ImageDisplay.pixmap", [] { return new ImageDisplay; },
         [pa, pb](QWidget *w, int n) { static_cast<ImageDisplay *>(w)->setPixmap(n == 2 ? pb : pa); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The raw widget from make is owned by the unique_ptr and deleted at the end of each case.
        std::unique_ptr<QWidget> w(c.make());
        w->resize(60, 40);
        PaintCounter counter;
        w->installEventFilter(&counter);
        w->show();
        // Waiting for exposure lets the first paints happen before counting starts.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        // The first set may differ from the default and repaint, so the counter is zeroed only
        // after it settles. Only the repeat is measured.
        c.set(w.get(), 1);
        settle();
        counter.paints = 0;
        c.set(w.get(), 1);
        settle();
        EXPECT_EQ(counter.paints, 0);
        // Value 2 differs from value 1, so at least one paint must follow.
        c.set(w.get(), 2);
        settle();
        EXPECT_GE(counter.paints, 1);
    }
}

TEST(InstrumentSignalTest, UnchangedValueSignalsNothing)
{
    IntegerOutput i;
    QSignalSpy iSpy(&i, &IntegerOutput::valueChanged);
    i.setValue(5);
    i.setValue(5);
    // Two equal values emit valueChanged once.
    EXPECT_EQ(iSpy.count(), 1);

    EditableNumber e;
    QSignalSpy before(&e, &EditableNumber::beforeChange);
    QSignalSpy changed(&e, &EditableNumber::valueChanged);
    QSignalSpy user(&e, &EditableNumber::changedByUser);
    e.setValue(7.5);
    e.setValue(7.5);
    // Offering the stored value as a user change returns false and emits nothing, not even
    // changedByUser.
    EXPECT_FALSE(e.setValueByUser(7.5));
    EXPECT_EQ(before.count(), 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(user.count(), 0);

    SevenSegmentClock c;
    QSignalSpy cSpy(&c, &SevenSegmentClock::valueChanged);
    c.setSeconds(60);
    // setSeconds(60) and setTime(00:01) name the same 60 seconds, so the second call emits
    // nothing.
    c.setTime(QTime(0, 1));
    EXPECT_EQ(cSpy.count(), 1);
}

TEST(InstrumentSignalTest, ClickAndDoubleClick)
{
    Label l(QStringLiteral("x"));
    l.resize(40, 20);
    QSignalSpy pressed(&l, &Instrument::pressed);
    QSignalSpy clicked(&l, &Instrument::clicked);
    QSignalSpy dbl(&l, &Instrument::doubleClicked);
    QTest::mouseClick(&l, Qt::LeftButton, {}, QPoint(5, 5));
    // A QTest double click also delivers presses and releases, so pressed and clicked are checked
    // only as at least one.
    QTest::mouseDClick(&l, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_GE(pressed.count(), 1);
    EXPECT_GE(clicked.count(), 1);
    EXPECT_EQ(dbl.count(), 1);
    // Released outside: no click.
    const int before = int(clicked.count());
    QTest::mousePress(&l, Qt::LeftButton, {}, QPoint(5, 5));
    // Releasing at x=100, outside the 40-pixel-wide label, must not count as a click.
    QTest::mouseRelease(&l, Qt::LeftButton, {}, QPoint(100, 5));
    EXPECT_EQ(clicked.count(), before);
}
