#pragma once
// The PLC manager's archive extent display: a 100 ms state machine that asks the interpreter for a station's
// archive extent (ARCLENG, named as the first client of the server's list) and shows its first and last
// snapshot. GUI-free; the PLC manager shows its view and lets `Timer_Info_ARC` call tickInfoArc().
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace scada {

class Translator;

// What the window shows of the display.
struct ArcExtentView {
    QString Label_Info_ARC;
    QString Label_StartArc;
    QString Label_EndArc;
    QByteArray Edit_Info_ARC;
    bool But_Info_ARC = true; // enabled
    bool Progress_Info_ARC_visible = false;
    int Progress_Info_ARC = 0;
    // `Plot_Time` channel 0: points at height 0, drawn afresh at each answer.
    QList<QDateTime> plotPoints;

    bool operator==(const ArcExtentView &) const = default;
};

class ArcExtentDisplay {
public:
    static constexpr int kTickMs = 100;
    static constexpr int kMaxWaits = 10; // ticks without an answer before the display gives up
    static constexpr int kLastStep = 10;

    explicit ArcExtentDisplay(Translator &translator) : translator_(translator) {}

    // `But_Info_ARC`: asks for the extent of `station` (the index chosen in `ComBoxPLC_Dat_ARC`; stationText its
    // text).
    void askExtent(int station, const QString &stationText);
    // `Timer_Info_ARCTimer`.
    void tickInfoArc();

    bool timerOn() const { return timerOn_; }
    int step() const { return step_; }
    const ArcExtentView &view() const { return view_; }

private:
    void readExtent();
    void finish();

    Translator &translator_;
    ArcExtentView view_;
    bool timerOn_ = false;
    int step_ = 0;
    int waits_ = 0;
    int station_ = 0;
};

} // namespace scada
