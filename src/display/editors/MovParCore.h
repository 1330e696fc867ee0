#pragma once
// The setpoint editor without its window: a new value for one analog channel, entered on a keypad or by steps
// with auto-repeat, written as a write-word command line for the PLC or, in service mode, into the local image.
#include "display/editors/EditorCommon.h"
#include "tags/ChenRec.h"

#include <QList>
#include <QPair>
#include <QString>
#include <cstdint>
#include <optional>

namespace scada {

// What the setpoint editor's window shows, named after its controls.
struct MovParView {
    TChenRec Chen;                  // the channel being changed (its property part)
    QString Caption;                // the window title and LabCaption
    bool PanelEnabled = false;      // PanelEdit: the channel's kind may be changed (or service mode is on)
    bool KeypadVisible = true;      // the keypad, Del and the step keys
    EditorAccess Access;
    bool CanEdit = false;
    bool OkEnabled = false;         // BitBtnOK enabled (with CanEdit and PanelEnabled): the value is in range
    bool ServiceModeBox = false;
    int DisplayPrecision = 0;       // StartVal_Display, IntMin, IntMax, Mul
    double Factor = 1;              // Mul: one unit of the word
    double IntMin = 0, IntMax = 0, StartVal = 0;
    // ParVal_Display: the value, its decimals, the unit text ("," while a decimal comma is pending) and the text the
    // value reads as (a zero keeps its sign there).
    double Value = 0;
    int Precision = 0;
    QString UnitText;
    QString ValueText;
    bool FineEnabled = false;       // SpBut_Plus01, SpBut_Min01
    int GaugeMin = 0, GaugeMax = 0, GaugePos = 0;
    uint32_t IntMinBgr = 0xFEFDC2, IntMaxBgr = 0xFEFDC2, ValueBgr = 0xFFFFFF;
    int IntOutWord = 0;             // the word the value is written as
    QString Edit_F;                 // the command line OK sends
    QString LabHint;
    DeviceAddress Adr;
    QList<QPair<QString, QString>> Properties;

    bool operator==(const MovParView &) const = default;
};

class MovParCore {
public:
    enum class Outcome { Closed, Sent, ServiceWritten, QueueFull };
    enum class Step { Plus1 = 0, Min1 = 1, PlusFine = 2, MinFine = 3 };
    // While a step key is held, each tick of the repeat timer: nothing at first, then one step a tick, then ten.
    enum class Repeat {
        Idle,   // no step key held
        Delay,  // held for less than kRepeatDelayTicks ticks: the press made its one step
        Single, // one step a tick, kSingleRepeats times
        Fast,   // ten steps a tick until released
    };
    static constexpr int kRepeatMs = 200;   // TimerDown
    static constexpr int kMaxPrecision = 6; // digits after the comma the keypad accepts
    static constexpr int kRepeatDelayTicks = 6;
    static constexpr int kSingleRepeats = 20;

    MovParCore();

    // The channel the next showing changes (a copy: the caller's record is never written).
    void setChannel(const TChenRec &chen) { view_.Chen = chen; }
    // The next showing starts from the value another channel holds (taken once, by that showing).
    void presetFrom(const TChenRec &source);
    // A new showing: the access checks, the limits by the channel's scale, the value the PLC holds now.
    void open();
    // A key of the keypad: 0..9 a digit, 10 the sign, 11 the decimal comma.
    void pressKey(int key);
    // Del: the pending comma, else the last decimal, else the last digit.
    void deleteLast();
    // A step key pressed (one step now, more while held) and released.
    void startStep(Step s);
    void stopStep() { held_.reset(); }
    // A tick of the repeat timer.
    void repeatTick();
    // A click on a limit or on the start value takes it.
    void pickMin();
    void pickMax();
    void pickStart();
    // A click on the value field continues the entry; a double click starts it anew with the next digit.
    void continueEntry() { firstKey_ = false; }
    void restartEntry() { firstKey_ = true; }
    // The value as typed into the field by the user.
    void setValue(double v);
    void setPrecision(int p);
    // The value was typed into the field: the gauge spans the channel's raw limits.
    void typedIntoField();
    // OK: the value, held within the limits, goes to the PLC (or, in service mode, into the local image).
    Outcome confirm();
    void cancel();
    // The service-mode box: it switches the program's service mode, not only this editor's.
    void setServiceMode(bool on);

    const MovParView &view() const { return view_; }
    double Value() const { return view_.Value; }
    int Precision() const { return view_.Precision; }
    const QString &ValueText() const { return view_.ValueText; }
    // The 16-bit word a value is written as (rounded halves to even, 65535 at most, negatives two's complement).
    uint16_t WordFor(double v) const;

    // The last OK changed the channel.
    bool resultOk() const { return resultOk_; }
    // The next digit replaces the value.
    bool firstKey() const { return firstKey_; }
    // The value the PLC held when this showing opened, as the journal gives it ("" once written).
    const QString &previousText() const { return prevText_; }
    bool presetPending() const { return presetPending_; }
    Repeat repeat() const { return repeat_; }
    int repeatTicks() const { return repeatTicks_; }
    int repeatCount() const { return repeatCount_; }

private:
    void beforeChange(double v);
    void gaugeRange();
    void step(Step s);
    void setFromText(const QString &text, int precision);
    void retext();
    double fineStep() const;

    MovParView view_;
    TChenRec source_;
    bool presetPending_ = false;
    bool resultOk_ = false;
    bool firstKey_ = true;
    QString prevText_;
    QString cmdPrefix_;
    double fineStepOfScale_ = 1;
    std::optional<Step> held_;
    Repeat repeat_ = Repeat::Idle;
    int repeatTicks_ = 0;
    int repeatCount_ = 0;
};

} // namespace scada
