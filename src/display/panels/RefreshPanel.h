#pragma once
// What the refresh cycle needs of the panels, without knowing their widgets or their record types: each
// record-driven panel is bound to its plant-item record when it is made (the tables do not change after loading);
// the fire panel tells whether there is a fire.
#include "display/panels/PanelRender.h"

#include <span>

namespace scada {

class IRefreshPanel {
public:
    virtual ~IRefreshPanel() = default;
    // Panels with fan animations take the main window's "Анимация" state before each refresh.
    virtual bool HasAnimation() const { return false; }
    virtual void SetAnimation(bool) {}
    virtual void SetCaption(const QString &caption) = 0;
    // Opens the tag list when the operator asked for it since the last tick.
    virtual void SetArrayDat(std::span<const TChenRec> list) = 0;
    // Renders every element from the record's channels read from `img` (the tick's one copy of the images) and
    // fills the trend point.
    virtual void SetSynxroDat(const ImageSource &img) = 0;
    // The trend point, for panels that feed a trend; nullptr otherwise.
    virtual const PlotSample *PlotPoint() const { return nullptr; }
};

// The fire panel as the refresh cycle reads it: the main window's fire lamp follows it.
class FireSource {
public:
    virtual ~FireSource() = default;
    virtual bool Fire() const = 0;
};

} // namespace scada
