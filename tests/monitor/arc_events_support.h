#pragma once
// Event days written by the program's own event-log writer, and a small project tree to decode them against.
#include "plc/archive_support.h"

#include "monitor/archive/ArcEvents.h"
#include "plc/archive/EventArchive.h"
#include "tags/ArcTools.h"
#include "tags/StationTable.h"

#include <vector>

namespace scada::test {

class ArcEventsFixture : public ArchiveFixture {
protected:
    static constexpr int kStartAddr = 1000;
    static constexpr int kCount = 1100; // a 100-word event area: header and 18 record slots

    void SetUp() override
    {
        ArchiveFixture::SetUp();
        addStation(0, QStringLiteral("N1"), kStartAddr, kCount);
        buildProject();
    }

    struct Event {
        int y, mo, d, h, mi, s;
        uint16_t code;
        int16_t value = 0;
    };

    static uint16_t bcd(int v) { return static_cast<uint16_t>(((v / 10) << 4) | (v % 10)); }
    // The channel code: kind in bits 14-15, state bit 13, word in bits 4-12, bit in 0-3.
    static uint16_t code(int kind, int word, int bit = 0, bool on = false)
    {
        return static_cast<uint16_t>((kind << 14) | (on ? 0x2000 : 0) | (word << 4) | bit);
    }

    // The station's event area holds these records; signature and count as given (defaults: valid).
    void setArea(const std::vector<Event> &events, int count = -1, uint16_t signature = ArcEventSignature)
    {
        std::vector<uint16_t> area(kCount - kStartAddr);
        area[3] = static_cast<uint16_t>(count < 0 ? events.size() : count);
        area[8] = signature;
        for (size_t i = 0; i < events.size(); ++i) {
            const Event &e = events[i];
            uint16_t *r = area.data() + ArcEventHeaderWords + ArcEventRecordWords * i;
            r[0] = static_cast<uint16_t>(bcd(e.y - 2000) << 8 | (e.mo > 12 ? e.mo : bcd(e.mo)));
            r[1] = static_cast<uint16_t>(bcd(e.d) << 8 | bcd(e.h));
            r[2] = static_cast<uint16_t>(bcd(e.mi) << 8 | bcd(e.s));
            r[3] = e.code;
            r[4] = static_cast<uint16_t>(e.value);
        }
        WriteImageWords(0, kStartAddr, static_cast<int>(area.size()), area.data());
    }

    // "Записать текущий список" on the given day.
    void writeDay(const QDate &day)
    {
        clock.setNow(QDateTime(day, QTime(23, 0)));
        ASSERT_EQ(events.writeNow(), 1);
    }

    TreeNode *addChannel(const QString &name, const QString &hint, const QString &kind, const QString &address,
                         const QString &ins = QStringLiteral("0"), const QString &mul = QStringLiteral("1"),
                         const QString &unit = {})
    {
        auto r = std::make_shared<TItemRec>();
        r->Name = name;
        r->Hint = hint;
        r->TypeCh = kind;
        r->AdrDampPLC = address;
        r->ChenOK = true;
        r->Ins = ins;
        r->Mul = mul;
        r->ValType = unit;
        return projectRoot->addChild(name, r);
    }

    void buildProject()
    {
        projectRoot = project.addRoot(QStringLiteral("Проект"), std::make_shared<TItemRec>());
        addChannel(QStringLiteral("Com_Pump1"), QStringLiteral("Пуск насоса 1"), QStringLiteral("Команда"),
                   QStringLiteral("20.03"));
        addChannel(QStringLiteral("Flg_Err_P1"), QStringLiteral("Авария насоса 1"), QStringLiteral("Авария"),
                   QStringLiteral("21.00"));
        addChannel(QStringLiteral("Flg_Run_P1"), QStringLiteral("Работа насоса 1"), QStringLiteral("Флаг"),
                   QStringLiteral("22.05"));
        addChannel(QStringLiteral("Par_T1"), QStringLiteral("Уставка T1"), QStringLiteral("Word"),
                   QStringLiteral("30.00"), QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("°C"));
        addChannel(QStringLiteral("Par_T2"), QStringLiteral("Уставка T2"), QStringLiteral("Word"),
                   QStringLiteral("31.00"), QStringLiteral("5"), QStringLiteral("0"), QStringLiteral("%"));
    }

    // The events of one ordinary day.
    static std::vector<Event> dayEvents(int d)
    {
        return {
            {2024, 3, d, 10, 15, 30, code(1, 20, 3)},        // command on
            {2024, 3, d, 10, 16, 0, code(1, 21, 0)},         // alarm on
            {2024, 3, d, 10, 17, 0, code(0, 30), -125},      // setpoint -12.5
            {2024, 3, d, 10, 18, 0, 0},                      // empty record
            {2024, 3, d, 10, 19, 0, code(0, 99)},            // no such channel
            {2024, 0x13, d, 10, 20, 0, code(2, 22, 5)},      // month 0x13: shown as 01
            {2024, 3, d, 10, 21, 0, code(0, 31), 7},         // Mul 0 counts as 1: 7 + 5
        };
    }

    EventArchive events;
    TreeModel project;
    TreeNode *projectRoot = nullptr;
};

} // namespace scada::test
