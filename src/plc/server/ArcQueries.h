#pragma once
// Archive extent and reply limits of the interpreter's archive commands.
#include <QDateTime>
#include <QString>
#include <optional>

namespace scada {

// The most points an ARCCH or ARCCHDW reply holds: the archive clients accept no more.
inline constexpr int kMaxArcPoints = 65535;

enum class ArcEdge { First, End };

// `ArcFindEdge`: the time of a station's first archived snapshot (the oldest block's header time) or of its last
// one (the newest block's name); nothing when the station folder holds no block.
std::optional<QDateTime> ArcFindEdge(const QString &stationFolder, ArcEdge edge);

} // namespace scada
