#pragma once
// The system stores colours as 24-bit numbers in the order blue, green, red (hexadecimal BBGGRR).
#include <QColor>
#include <cstdint>

namespace scada {

QColor colorFromBgr(uint32_t bgr);
uint32_t bgrFromColor(const QColor &color);

// The colours the panels use by name.
namespace bgr {
inline constexpr uint32_t kGreen = 0x00FF00;
inline constexpr uint32_t kYellow = 0x00FFFF;
inline constexpr uint32_t kRed = 0x0000FF;
inline constexpr uint32_t kOrange = 0x359AFF;
inline constexpr uint32_t kPanelBrush = 0xEAEAEA;
inline constexpr uint32_t kDisabledBrush = 0xC0C0C0;
inline constexpr uint32_t kDisabledPen = 0x808080;
inline constexpr uint32_t kBlack = 0x000000;
inline constexpr uint32_t kWhite = 0xFFFFFF;
} // namespace bgr

} // namespace scada
