#pragma once
// The setpoint list's units indicator without its window: "P" while setpoints are shown in pressures, "T" in
// temperatures, hidden with no mode. A change of mode closes the list so that it is refilled in the new units.
#include <QString>

namespace scada {

struct PtIndicator {
    QString Label = QStringLiteral("*");                    // Label_P_T
    QString Hint = QStringLiteral("уставки в давлениях");   // Label_P_T_Hint
    bool Visible = true;                                    // Panel_P_T
};

// The view mode step of the list's timer for SetpointViewMode `mode` (1 pressures, 2 temperatures, 0 or below
// none, anything else left alone). True when the list is to be closed.
bool ViewModeStep(int mode, PtIndicator &indicator);

} // namespace scada
