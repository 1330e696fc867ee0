#include "display/panels/ElementViews.h"

#include "tags/Address_Unit.h"
#include "tags/StationTable.h"

namespace scada {

QString ConturStateText(int status, bool chiller)
{
    static const char16_t *const kText[] = {u"не готов", u"готов", u"пуск", u"работа",
                                            u"останов", u"аварийный останов", u"аварийный стоп", u"пауза"};
    if (status >= 0 && status <= 7)
        return QString::fromUtf16(kText[status]);
    if (chiller && status == 8)
        return QStringLiteral("***");
    return {};
}

QString StationStateText(int status) { return status == 7 ? QString() : ConturStateText(status, false); }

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
    v.state = v.alarm ? 3 : showsPosition ? d.state : 0;
    return v;
}

bool AnyOn(std::span<const TChenRec> rec, const ImageSource &img, std::initializer_list<int> positions)
{
    for (int p : positions) {
        if (p < 0 || size_t(p) >= rec.size())
            ThrowTagIndexError(p, int(rec.size()));
        if (FlagEnabled(rec[size_t(p)], img))
            return true;
    }
    return false;
}

} // namespace scada
