#pragma once
// Views of the plant elements several panels share: state texts of circuits and chillers, motorised gates
// (dampers) with their mode, and pumps and fans by their enable, run and alarm flags.
#include "display/panels/PanelRender.h"

#include <span>

namespace scada {

// Texts of a circuit or chiller status word (0 "не готов" .. 7 "пауза"); `chiller` adds 8 "***".
QString ConturStateText(int status, bool chiller);
// The same without "пауза" (the outer circuit and the plant know no pause).
QString StationStateText(int status);

// A gate's status word as its mode label and picture state.
struct DamperView {
    QString text;
    int state = 1;
};
DamperView DamperStatusView(int status);

// One gate block of four channels (status, manual mode, position alarm, drive alarm) as a panel shows it.
struct DamperBlockView {
    QString mode;      // the status text ("Закр.", "Откр." ...)
    QString control;   // "Руч.Упр." or "Авто."
    int state = 1;     // picture state
    bool alarm = false;
    bool operator==(const DamperBlockView &) const = default;
};
// `block` starts at the gate's status channel. With `showsPosition` off the picture shows only the alarm (state 3)
// or nothing (state 0), whatever the position.
DamperBlockView DamperBlockOf(std::span<const TChenRec> block, const ImageSource &img, bool showsPosition = true);

// Whether any of the channels at these positions of `rec` is on.
bool AnyOn(std::span<const TChenRec> rec, const ImageSource &img, std::initializer_list<int> positions);

} // namespace scada
