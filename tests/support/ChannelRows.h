#pragma once
// Channel rows as the monitor's lists hold them: a row of the user channel list, with the channel's record behind
// it, and a row of a graph's channel list, as the graph page copies one from the user list.
#include "tags/ListView.h"

#include <QString>

namespace scada::test {

// What a row of the user channel list says of its channel, besides its caption and address.
struct UserChannel {
    QString value = QStringLiteral("-"); // the live value column
    // The record's kind, format, unit, limits, offset and coefficient (TypeCh, Format, ValType, CompMin, CompMax,
    // Ins, Mul).
    QString kind = QStringLiteral("Word");
    QString format = QStringLiteral("Word");
    QString unit = QStringLiteral("-");
    QString min = QStringLiteral("-");
    QString max = QStringLiteral("-");
    QString offset = QStringLiteral("-");
    QString coef = QStringLiteral("-");
    int word = 0; // the record's word of station 0
    QString name{};
    int image = 0;
    bool checked = true;
};

// A row of the user channel list as the monitor adds one: the caption (also the record's hint), the live value and
// the address. An empty address is the record's own, "PLC[ 0 ].word".
ListRow userChannelRow(const QString &caption, const QString &address, const UserChannel &c = {});

// What a row of a graph's channel list says of its channel, besides its caption and address.
struct GraphChannel {
    QString kind = QStringLiteral("Аналоговый");
    QString unit = QStringLiteral("°C");
    QString min = QStringLiteral("0");
    QString max = QStringLiteral("100");
    QString offset = QStringLiteral("0");
    QString coef = QStringLiteral("1");
    bool checked = true;
};

// A row of a graph's channel list: the caption, then the address, kind, unit, minimum, maximum, offset and
// coefficient.
ListRow graphChannelRow(const QString &caption, const QString &address, const GraphChannel &c = {});

} // namespace scada::test
