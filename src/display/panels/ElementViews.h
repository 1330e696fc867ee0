#pragma once
// Views of the plant elements several panels share: state texts of circuits and chillers, motorised gates
// (dampers) with their mode, and pumps and fans by their enable, run and alarm flags.
#include "display/panels/PanelRender.h"

#include <span>

namespace scada {

// The status word of a circuit, a chiller, the outer circuit or the plant: what the PLC reports as 0..7, and what
// a panel makes of a word outside that range. Panels decide on the state; its text is only shown.
enum class ConturState {
    NotReady,          // 0 "не готов"
    Ready,             // 1 "готов": counts as enabled
    Starting,          // 2 "пуск"
    Running,           // 3 "работа"
    Stopping,          // 4 "останов"
    EmergencyStopping, // 5 "аварийный останов"
    EmergencyStop,     // 6 "аварийный стоп"
    Pause,             // 7 "пауза"
    Unknown,           // a word the item does not define, shown as "***"
    Blank,             // a word the item does not define, shown as nothing
};
// A circuit's or a chiller's status word: 0..7; `chiller` reads 8 as Unknown; any other word is Blank.
ConturState ConturStateOf(int status, bool chiller);
// The outer circuit's: as a circuit's, without the pause (7 is Blank).
ConturState StationStateOf(int status);
// The plant's: 0..6; any other word, the pause too, is Unknown.
ConturState PlantStateOf(int status);
QString ConturStateText(ConturState state);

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
