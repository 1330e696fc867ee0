#pragma once
// How an event of a PLC's event area reads: the live event journal and the event archive viewer show the same event
// alike. The kind comes from the channel's kind, never from its name (the plant's names hold "Flg_" and "Com" in
// ordinary flags, parameters and compressor alarms alike), and the state is always shown, so that an alarm that
// came and one that went read differently.
#include "tags/ItemRec.h"

#include <QString>
#include <cstdint>

namespace scada {

// Icons of the event rows.
inline constexpr int kEvIconDiscrete = 30;
inline constexpr int kEvIconCommand = 19;
inline constexpr int kEvIconAlarm = 32;
inline constexpr int kEvIconSetpoint = 11;

struct EventLook {
    QString kind;  // "Авария", "Команда", "Уставка", or empty for any other channel
    QString value; // the state ("ВКЛ.", "Откл."), a command's " -> ( ВКЛ. )", a value's " -> ( 12,5°C )"
    int icon = kEvIconDiscrete;

    bool operator==(const EventLook &) const = default;
};

// The look of an event of the channel `r`: `state` is what the channel lookup gave ("ВКЛ.", "Откл.", or "-" for a
// word channel's value event), `valueWord` the record's value word.
EventLook EventLookOf(const TItemRec &r, const QString &state, uint16_t valueWord);

// The value text of a setpoint event: its word, signed, through the channel's scale (0 or none counts as 1) and
// offset, with the channel's unit: " -> ( 12.5°C )".
QString SetpointEventValue(const TItemRec &r, uint16_t valueWord);

} // namespace scada
