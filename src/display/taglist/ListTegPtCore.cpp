/*
 * Applies one timer step of the setpoint view mode to the units indicator. It returns true only
 * when the indicator really changed, so the caller closes the list just once per change of mode.
 */
#include "display/taglist/ListTegPtCore.h"

namespace scada {

bool ViewModeStep(int mode, PtIndicator &ind)
{
    // With no mode, the indicator is hidden only once. Resetting the label to "*" makes a later
    // mode 1 or 2 count as a change again.
    if (mode <= 0) {
        if (!ind.Visible)
            return false;
        ind.Label = QStringLiteral("*");
        ind.Visible = false;
        return true;
    }
    const auto show = [&ind](const char16_t *label, const char16_t *hint) {
        // An equal label means the mode has not changed, so nothing is updated and the list stays
        // open.
        if (ind.Label == QStringView(label))
            return false;
        ind.Label = QString::fromUtf16(label);
        ind.Hint = QString::fromUtf16(hint);
        ind.Visible = true;
        return true;
    };
    if (mode == 1)
        return show(u"P", u"уставки в давлениях");
    if (mode == 2)
        return show(u"T", u"уставки в температурах");
    return false;
}

} // namespace scada
