#pragma once
// The self-timed panels of the page "Инженерные системы": the two electricity meters, the fire alarm system and
// the water supply. Each is bound once to its channel list and refreshes itself on its own timer; a click opens
// its tag list at once.
#include "display/panels/SystemsViews.h"
#include "display/panels/RefreshPanel.h"
#include "display/panels/TagListOpener.h"

#include <QTimer>
#include <QWidget>

class QCheckBox;

namespace scada {

class Label;
class Odometer;
class ShapeOutline;

class SelfTimedPanel : public QWidget {
    Q_OBJECT
public:
    // Binds the panel to its channels and starts its timer; false for an empty list (SetArrasTyps).
    bool SetArrasTyps(std::span<const TChenRec> list);
    // The panel's own refresh tick; nothing before the panel is bound.
    virtual void TimerSynTimer() = 0;
    // A click on the panel or one of its elements: the tag list opens next to the panel now.
    void Key_ListClick(QObject *sender);
    // The popup the panel's list opens in; nothing opens without one.
    void setTagList(TagListOpener *popup) { tagList_ = popup; }

    scada::Label *Label_Caption = nullptr;
    scada::ShapeOutline *ShapeFon = nullptr;
    TFrameChenLists Lists;
    QTimer TimerSyn;

protected:
    SelfTimedPanel(int periodMs, bool sorted, bool enabledBeforeBinding, QWidget *parent);
    // The caption label, the outline and the click binding of every instrument; after the controls are made.
    void finish(const QString &caption, int width, int height);
    void mousePressEvent(QMouseEvent *event) override;
    // The three state labels of the fire and water panels ("в норме", "Внимание!", "Авария!"), in one place, and
    // their writing together with the outline.
    void makeStateLabels(const QRect &geo);
    void applyState(const SystemState &s);

public:
    scada::Label *Lab_OK = nullptr, *Lab_Dang = nullptr, *Lab_Err = nullptr;

private:
    bool sorted_;
    TagListOpener *tagList_ = nullptr;
};

// An electricity meter of type M230: three voltages, three currents, active power and the energy counter.
class TFrCT_M230 : public SelfTimedPanel {
    Q_OBJECT
public:
    static constexpr int kWidth = 372, kHeight = 214;
    static constexpr int kPeriodMs = 3000;

    explicit TFrCT_M230(const QString &caption, QWidget *parent = nullptr);
    void TimerSynTimer() override;
    void Apply(const MeterView &v);

    std::array<scada::Label *, 3> iGet_U, iGet_I; // iGet_U_L1 .. iGet_U_L3, iGet_I_L1 .. iGet_I_L3
    scada::Label *iGet_S_S;
    scada::Odometer *CT_P_kWh;
    QCheckBox *CheckBoxKff;
};

// The fire alarm system; its fire flag also drives the main window's fire lamp (it is the refresh cycle's
// FireSource).
class TFrSysFire : public SelfTimedPanel, public FireSource {
    Q_OBJECT
public:
    static constexpr int kWidth = 300, kHeight = 214;
    static constexpr int kPeriodMs = 1000;

    explicit TFrSysFire(QWidget *parent = nullptr);
    void TimerSynTimer() override;
    void Apply(const FireView &v);
    // The fire flag of the last refresh.
    bool Fire() const override { return fire_; }

    scada::Label *iFire, *iRun;

private:
    bool fire_ = false;
};

// Water supply and drainage: the inlet pressure and the supplied and drained volumes.
class TFrSysH2O : public SelfTimedPanel {
    Q_OBJECT
public:
    static constexpr int kWidth = 330, kHeight = 214;
    static constexpr int kPeriodMs = 1000;

    explicit TFrSysH2O(QWidget *parent = nullptr);
    void TimerSynTimer() override;
    void Apply(const WaterView &v);

    scada::Label *iPin;
    scada::Odometer *CT_Vol_Sup, *CT_Vol_Drain;
};

} // namespace scada
