/*
 * Paints the monitor's icons at run time instead of loading images. Each icon number maps to a
 * Glyph (fill colour, short label, circle or rounded square), which paint draws onto a transparent
 * pixmap. Three function-local caches keep each painted result per number, so a number is painted
 * once per table. ProjectTreeIcon builds on ProjectIcon32's cache. Negative numbers give an empty
 * icon or pixmap.
 */
#include "monitor/view/MonitorIcons.h"

#include <QHash>
#include <QPainter>

namespace scada {

namespace {

// The look of one icon: a fill colour, a centred label (empty for none), and a circle when round
// is set, otherwise a rounded square.
struct Glyph {
    QColor color;
    QString text;
    bool round = true;
};

QPixmap paint(const Glyph &g, int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(g.color.darker(160), 1));
    p.setBrush(g.color);
    // A one-pixel inset keeps the outline inside the pixmap; at size 16 the shape is 14 x 14,
    // starting at (1,1).
    const QRectF r(1, 1, size - 2, size - 2);
    if (g.round)
        p.drawEllipse(r);
    else
        p.drawRoundedRect(r, size / 6.0, size / 6.0);
    if (!g.text.isEmpty()) {
        QFont f = p.font();
        f.setBold(true);
        // Labels of three or more characters get a smaller font. At 32 pixels that is 9 px instead
        // of 14 px; at 16 pixels it is 4 px instead of 7 px.
        f.setPixelSize(g.text.size() > 2 ? size * 3 / 10 : size * 9 / 20);
        p.setFont(f);
        // The text contrasts with the fill: black on light fills (lightness above 150), white on
        // dark ones.
        p.setPen(g.color.lightness() > 150 ? Qt::black : Qt::white);
        p.drawText(r, Qt::AlignCenter, g.text);
    }
    return pm;
}

Glyph stationGlyph(int i)
{
    switch (i) {
    case 0: return {QColor(40, 90, 200), QStringLiteral("N")};
    case 1: return {QColor(150, 150, 150), QStringLiteral("P"), false};
    case 2: return {QColor(0, 170, 0), QStringLiteral("P"), false};
    case 3: return {QColor(170, 30, 30), QStringLiteral("×"), false};
    case 5: return {QColor(240, 200, 0), QStringLiteral("!"), false};
    // Any other number, 4 included, gets a square labelled with the number.
    default: return {QColor(120, 120, 160), QString::number(i), false};
    }
}

Glyph projectGlyph(int i)
{
    // Parameters (130..155 even-odd pairs with setpoints) by unit; flags, commands and temperatures.
    static const QHash<int, Glyph> known = {
        {59, {QColor(0, 150, 0), QStringLiteral("F")}},      {143, {QColor(40, 90, 220), QStringLiteral("C")}},
        {140, {QColor(230, 120, 0), QStringLiteral("°")}},   {141, {QColor(250, 170, 60), QStringLiteral("°")}},
        {130, {QColor(90, 90, 200), QStringLiteral("с")}},   {133, {QColor(140, 140, 240), QStringLiteral("с")}},
        {131, {QColor(90, 90, 200), QStringLiteral("м")}},   {134, {QColor(140, 140, 240), QStringLiteral("м")}},
        {132, {QColor(90, 90, 200), QStringLiteral("ч")}},   {135, {QColor(140, 140, 240), QStringLiteral("ч")}},
        {137, {QColor(0, 140, 140), QStringLiteral("%")}},   {138, {QColor(60, 200, 200), QStringLiteral("%")}},
        {144, {QColor(0, 110, 170), QStringLiteral("bar")}}, {145, {QColor(60, 160, 220), QStringLiteral("bar")}},
        {146, {QColor(170, 120, 0), QStringLiteral("A")}},   {147, {QColor(220, 170, 40), QStringLiteral("A")}},
        {148, {QColor(170, 120, 0), QStringLiteral("V")}},   {149, {QColor(220, 170, 40), QStringLiteral("V")}},
        {150, {QColor(120, 60, 160), QStringLiteral("Hz")}}, {151, {QColor(170, 110, 210), QStringLiteral("Hz")}},
        {152, {QColor(120, 60, 160), QStringLiteral("VA")}}, {154, {QColor(170, 60, 60), QStringLiteral("W")}},
        {155, {QColor(220, 110, 110), QStringLiteral("W")}},
        // Alarms: an active alarm (and an alarm channel), an ended one.
        {56, {QColor(210, 30, 30), QStringLiteral("!")}},    {84, {QColor(150, 150, 150), QStringLiteral("!")}},
    };
    if (const auto it = known.constFind(i); it != known.constEnd())
        return *it;
    // A negative number gives a transparent glyph with no label. Any other unlisted number gets a
    // hue that advances 37 degrees per number: 10 gives hue 10, and 12 gives 444 % 360 = 84.
    if (i < 0)
        return {QColor(Qt::transparent), QString()};
    // Branches and other numbers: a square whose colour follows the number.
    return {QColor::fromHsv((i * 37) % 360, 90, 200), QString::number(i), false};
}

} // namespace

QIcon StationTreeIcon(int index)
{
    // The contains-then-insert fills each number once; later calls return the stored icon,
    // including the empty icon stored for a negative number.
    static QHash<int, QIcon> cache;
    if (!cache.contains(index))
        cache.insert(index, index < 0 ? QIcon() : QIcon(paint(stationGlyph(index), 16)));
    return cache.value(index);
}

QPixmap ProjectIcon32(int index)
{
    static QHash<int, QPixmap> cache;
    // The project table is painted at 32 pixels; the station tree uses 16.
    if (!cache.contains(index))
        cache.insert(index, index < 0 ? QPixmap() : paint(projectGlyph(index), 32));
    return cache.value(index);
}

QIcon ProjectTreeIcon(int index)
{
    static QHash<int, QIcon> cache;
    // Wraps the cached 32 x 32 pixmap, so both project functions share one painting per number.
    if (!cache.contains(index))
        cache.insert(index, index < 0 ? QIcon() : QIcon(ProjectIcon32(index)));
    return cache.value(index);
}

} // namespace scada
