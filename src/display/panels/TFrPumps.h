#pragma once
// The two evaporator water pumps of the fifth circuit: pictures, the converters' set values while running, run
// hours.
#include "display/panels/Circuit5Views.h"
#include "display/panels/PanelBase.h"

#include <array>

namespace scada {

class Gauge;
class ImageDisplay;
class Label;
class ShapeOutline;

class TFrPumps : public RecordPanel {
    Q_OBJECT
public:
    static constexpr int kWidth = 180, kHeight = 170;

    TFrPumps(const TPumps_Ev &record, QWidget *parent = nullptr);

    void SetSynxroDat(const ImageSource &img) override;
    void Apply(const PumpsEvView &v);

    std::array<scada::ImageDisplay *, 2> ImagePump;
    std::array<scada::Gauge *, 2> iGet_Power;
    std::array<scada::Label *, 2> iGet_CTrun;
    scada::ShapeOutline *ShapeFon;
    std::array<int, 2> PumpCache{};

private:
    const TPumps_Ev &rec_;
};

} // namespace scada
