/*
 * Builds the views of the meter, fire and water panels from flat channel lists, finding channels
 * by name rather than by record offset. TFrameChenLists::Bind copies a list once and, for the
 * meter, also sorts the channels by kind. ComputeMeter then searches the alarm and other lists.
 * ComputeFire and ComputeWater walk a whole list, pick out their named channels and fold every
 * warning and alarm channel into a SystemState.
 */
#include "display/panels/SystemsViews.h"

#include "platform/Format.h"
#include "tags/StationTable.h"

#include <optional>

namespace scada {

namespace {

QString noDecimals(double v) { return formatFixed(v, 15, 0); }

SystemState systemState(bool enabled, bool running, bool warning, bool alarm)
{
    SystemState s;
    // Exactly one label is on: Err while there is an alarm, Dang for a warning without an alarm,
    // otherwise OK.
    s.Lab_OK = !warning && !alarm;
    s.Lab_Dang = warning && !alarm;
    s.Lab_Err = alarm;
    s.ShapeFon = ShapeStyleOf(enabled, running, warning, alarm, alarm);
    return s;
}

// Names are compared after trimming white space, unlike FindChenByName, which needs an exact
// match.
bool nameIs(const TChenRec &c, QStringView name) { return QStringView(c.Name).trimmed() == name; }

} // namespace

bool TFrameChenLists::Bind(std::span<const TChenRec> list, bool sorted)
{
    // The reset comes after this check, so an empty list keeps the previous binding.
    if (list.empty())
        return false;
    *this = {};
    for (const TChenRec &c : list) {
        ArrChen.push_back(c);
        if (!sorted)
            continue;
        // Kinds are tested in this order, so a channel that is both an alarm and a warning goes
        // only to ArrErr.
        if (TypeErrChen(c))
            ArrErr.push_back(c);
        else if (TypeDangChen(c))
            ArrDang.push_back(c);
        else if (TypeComChen(c) || TypeSetChen(c))
            ArrComSet.push_back(c);
        else
            ArrOther.push_back(c);
    }
    return true;
}

const TChenRec *FindChenByName(const std::vector<TChenRec> &list, const QString &name)
{
    for (const TChenRec &c : list)
        if (c.Name == name)
            return &c;
    return nullptr;
}

MeterView ComputeMeter(const TFrameChenLists &l, const ImageSource &img, bool kff)
{
    MeterView v;
    // Stops at the first alarm channel that is on. With no alarm channels, alarm stays false.
    for (const TChenRec &c : l.ArrErr)
        if ((v.alarm = FlagEnabled(c, img)))
            break;
    const auto word = [&](const char *name) -> std::optional<double> {
        if (const TChenRec *c = FindChenByName(l.ArrOther, QString::fromLatin1(name)))
            return double(PLC_Rd(*c, img));
        return std::nullopt;
    };
    const char *const u[] = {"Get_U_L1", "Get_U_L2", "Get_U_L3"};
    for (size_t k = 0; k < 3; ++k)
        if (const auto w = word(u[k]))
            v.U[k] = noDecimals(*w);
    // ki stays 1 unless kff is set, Get_Ki exists and reads above 1. Example: Ki 40 and Get_I_L1
    // reading 250 give 250 × 40 × 0.01 = 100.
    double ki = 1;
    if (const TChenRec *c = FindChenByName(l.ArrOther, QStringLiteral("Get_Ki")); c && kff && PLCtoInt(*c, img) > 1)
        ki = PLCtoInt(*c, img);
    const char *const i[] = {"Get_I_L1", "Get_I_L2", "Get_I_L3"};
    for (size_t k = 0; k < 3; ++k)
        if (const auto w = word(i[k]))
            v.I[k] = noDecimals(*w * ki * 0.01);
    if (const auto w = word("Get_P_S"))
        v.S = noDecimals(*w * ki * 0.01);
    // Energy takes ki but not the 0.01 factor. The text and unit ChenToVal fills are discarded.
    if (const TChenRec *c = FindChenByName(l.ArrOther, QStringLiteral("Get_A_kWh"))) {
        QString text, unit;
        v.kWh = ki * double(ChenToVal(*c, img, text, unit));
    }
    // The meter outline is always enabled and never running.
    v.ShapeFon = ShapeStyleOf(true, false, false, v.alarm, v.alarm);
    return v;
}

FireView ComputeFire(const std::vector<TChenRec> &chen, const ImageSource &img)
{
    FireView v;
    // Without a Flg_On or Com_En channel the system counts as enabled.
    bool enabled = true, running = false, warning = false, alarm = false;
    for (const TChenRec &c : chen) {
        // Flg_On only sets enabled. The continue keeps it out of the warning and alarm tally.
        if (nameIs(c, u"Flg_On")) {
            enabled = FlagEnabled(c, img);
            continue;
        }
        // Err_Fire falls through to the kind test, but Flg_Run skips it through its continue.
        if (nameIs(c, u"Err_Fire")) { // the alarm rule below still applies to it
            v.iFire = DiscreteViewOf(c, img);
            v.fire = v.iFire.state;
        } else if (nameIs(c, u"Flg_Run")) {
            v.iRun = DiscreteViewOf(c, img);
            running = v.iRun.state;
            continue;
        }
        if (TypeDangChen(c))
            warning = warning || FlagEnabled(c, img);
        else if (TypeErrChen(c))
            alarm = alarm || FlagEnabled(c, img);
    }
    v.state = systemState(enabled, running, warning, alarm);
    return v;
}

WaterView ComputeWater(const std::vector<TChenRec> &chen, const ImageSource &img)
{
    WaterView v;
    bool enabled = true, running = false, warning = false, alarm = false;
    for (const TChenRec &c : chen) {
        QString text, unit;
        // This is one else-if chain, so a named channel is never also counted as a warning or an
        // alarm.
        if (nameIs(c, u"Com_En")) {
            enabled = FlagEnabled(c, img);
        } else if (nameIs(c, u"Flg_Run")) {
            running = FlagEnabled(c, img);
        } else if (nameIs(c, u"Get_Pin")) {
            v.iPin = AnalogViewOf(c, img);
            // When the unit is "бар" and the text ends with it, the unit is cut off and only the
            // text before it is kept.
            if (v.iPin.valid && c.Unit == u"бар" && v.iPin.text.endsWith(c.Unit))
                v.iPin.text.chop(c.Unit.size());
        } else if (nameIs(c, u"Get_Vol_Sup")) {
            v.CT_Vol_Sup = double(ChenToVal(c, img, text, unit));
        } else if (nameIs(c, u"Get_Vol_Drain")) {
            v.CT_Vol_Drain = double(ChenToVal(c, img, text, unit));
        } else if (TypeDangChen(c)) {
            warning = warning || FlagEnabled(c, img);
        } else if (TypeErrChen(c)) {
            alarm = alarm || FlagEnabled(c, img);
        }
    }
    v.state = systemState(enabled, running, warning, alarm);
    return v;
}

} // namespace scada
