#pragma once
// The operator-action list.
#include <QString>
#include <array>
#include <cstdint>

namespace scada {

struct TListAction {
    int32_t Code = 0;
    QString Category;
    QString Date;
    QString Time;
    QString Operator;
    QString Message;
    QString Value;
};

struct TListEvents {
    int32_t Index = -1;
    int32_t Count = 0;
    std::array<TListAction, 101> Items;
};

extern TListEvents ListEvents;

void ClrListAction();
void AddListAction(int code, const QString &category, const QString &message, const QString &value);

} // namespace scada
