/*
 * Converts between QColor and the system's BBGGRR numbers: red is the low byte, blue the third
 * byte.
 */
#include "platform/widgets/BgrColor.h"

namespace scada {

QColor colorFromBgr(uint32_t bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

uint32_t bgrFromColor(const QColor &color)
{
    const QColor c = color.toRgb();
    return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
}

} // namespace scada
