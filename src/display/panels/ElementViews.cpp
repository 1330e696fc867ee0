/*
 * Shared helpers that turn raw status words and flags into the states, texts and picture numbers
 * the panels show: circuit, station and plant states, gate status and a gate block, and a check of
 * several flags in one record.
 */
#include "display/panels/ElementViews.h"

#include "tags/Address_Unit.h"
#include "tags/StationTable.h"

namespace scada {

ConturState ConturStateOf(int status, bool chiller)
{
    // A status from 0 through Pause keeps its own number as the state.
    if (status >= 0 && status <= int(ConturState::Pause))
        return ConturState(status);
    // Only a chiller treats status 8 as Unknown; every other out-of-range value is Blank.
    return chiller && status == 8 ? ConturState::Unknown : ConturState::Blank;
}

ConturState StationStateOf(int status)
{
    const ConturState s = ConturStateOf(status, false);
    return s == ConturState::Pause ? ConturState::Blank : s;
}

ConturState PlantStateOf(int status)
{
    // Unlike ConturStateOf, Pause itself and every value outside the range map to Unknown, never
    // to Blank.
    return status >= 0 && status < int(ConturState::Pause) ? ConturState(status) : ConturState::Unknown;
}

QString ConturStateText(ConturState state)
{
    static const char16_t *const kText[] = {u"не готов", u"готов", u"пуск", u"работа",
                                            u"останов", u"аварийный останов", u"аварийный стоп", u"пауза", u"***"};
    // The texts are indexed by the state's number, so their order must follow ConturState; Blank
    // returns an empty string.
    return state == ConturState::Blank ? QString() : QString::fromUtf16(kText[int(state)]);
}

// Maps a gate status to its text and picture: 1 closed, 2 open, 0 while moving; 0 and undefined
// words show closed.
DamperView DamperStatusView(int status)
{
    switch (status) {
    case 0: return {QStringLiteral("***"), 1};
    case 1: return {QStringLiteral("Закр."), 1};
    case 2: return {QStringLiteral("Откр."), 2};
    case 3: return {QStringLiteral("Закрытие"), 0};
    case 4: return {QStringLiteral("Открытие"), 0};
    default: return {QString(), 1};
    }
}

DamperBlockView DamperBlockOf(std::span<const TChenRec> block, const ImageSource &img, bool showsPosition)
{
    DamperBlockView v;
    const DamperView d = DamperStatusView(PLCtoInt(block[TDamper::Get_Status], img));
    v.mode = d.text;
    v.control = FlagEnabled(block[TDamper::Flg_Man_Mode], img) ? QStringLiteral("Руч.Упр.") : QStringLiteral("Авто.");
    v.alarm = FlagEnabled(block[TDamper::Flg_Err_Pos], img) || FlagEnabled(block[TDamper::Flg_Err_Auma], img);
    // An alarm always shows picture 3; without one the picture is the status picture when
    // `showsPosition`, otherwise 0.
    v.state = v.alarm ? 3 : showsPosition ? d.state : 0;
    return v;
}

bool AnyOn(std::span<const TChenRec> rec, const ImageSource &img, std::initializer_list<int> positions)
{
    for (int p : positions) {
        // Each position is checked against the span before it is read; the scan stops at the first
        // flag that is on, so later positions are then not checked.
        if (p < 0 || size_t(p) >= rec.size())
            ThrowTagIndexError(p, int(rec.size()));
        if (FlagEnabled(rec[size_t(p)], img))
            return true;
    }
    return false;
}

} // namespace scada
