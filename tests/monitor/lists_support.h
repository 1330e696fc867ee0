/*
 * Writes a nine-item channel project and its node tree into a temporary folder and loads it into a
 * monitor core. It then hands the channel-list core a set of editors that only record their calls,
 * so tests can check which editor a list action opened and with which records. `item` builds one
 * channel section with default keys. `addresses` reads the list back as name@address strings. The
 * base fixture's setup must run before the project is loaded, and the editors are attached only
 * after a successful load.
 */
#pragma once
// The channel list's tests: a small project in a temporary folder loaded into a monitor core, and editors that
// record what they were opened with.
#include "monitor/lists/ChannelEditors.h"
#include "monitor/lists/ChenListCore.h"
#include "monitor/project/ViewTegCore.h"
#include "monitor_support.h"
#include "platform/Prompts.h"

#include <vector>

namespace scada::test {

// Each editor call appends one `Call`. `flag` is true only for `editFlag`. `preset` tells whether
// a second record came with a setpoint edit, and `src` holds a copy of it or an empty record.
struct RecordingEditors : ChannelEditors {
    struct Call {
        bool flag;
        TChenRec chen;
        bool preset;
        TChenRec src;
    };
    std::vector<Call> calls;
    void editFlag(const TChenRec &c) override { calls.push_back({true, c, false, {}}); }
    void editSetpoint(const TChenRec &c, const TChenRec *p) override
    {
        // The pointed-to record is copied, so the recorded call does not depend on the pointer
        // after `editSetpoint` returns.
        calls.push_back({false, c, p != nullptr, p ? *p : TChenRec{}});
    }
};

// Nodes (absolute index): 0 "Установка", 1 "Контур №1", 2 SP1 (setpoint, word 100), 3 FL (flag 407.03),
// 4 T1 (parameter, CompMax 250, Mul 10), 5 "Контур №2", 6 SP1 (setpoint, word 200), 7 SP2 (setpoint, word 201),
// 8 BAD (flag "407.3": bit 30), 9 "BR 2" (not a channel).
class ListsFixture : public MonitorFixture {
protected:
    void SetUp() override
    {
        MonitorFixture::SetUp();
        // ASSERT inside SetUp ends the test here if the project does not load, so no test runs on
        // a half-built list.
        ASSERT_EQ(core.LoadProject(projectFile()).status, ProjectLoadStatus::Loaded);
        chen.attachEditors(&editors);
    }
    static QStringList item(int i, const QString &name, const QString &kind, const QString &addr,
                            const QStringList &more = {})
    {
        // The first of two equal keys counts: `more` goes before the defaults.
        QStringList l = QStringList{QStringLiteral("[Item_%1]").arg(i)} + more;
        // These defaults come after `more`, so a key passed in `more` (CompMax=250 for T1) is the
        // one that counts.
        l << QStringList{QStringLiteral("Name=") + name,
                      QStringLiteral("Hint=Описание ") + name, QStringLiteral("ChenOK=1"),
                      QStringLiteral("TypeCh=") + kind, QStringLiteral("AdrDampPLC=") + addr,
                      QStringLiteral("Format=Int"), QStringLiteral("Mul=-"), QStringLiteral("Ins=-"),
                      QStringLiteral("CompMax=-"), QStringLiteral("CompMin=-"), QStringLiteral("ImagIndex=9")};
        return l;
    }
    QString projectFile()
    {
        // ItemsCount=9 matches the nine sections Item_1 to Item_9 written below.
        QStringList pro{QStringLiteral("[RootPro]"), QStringLiteral("Name=PLC_1"), QStringLiteral("IPRO=7"),
                        QStringLiteral("ItemsCount=9")};
        // Items 1, 5 and 9 have ChenOK=0 and carry only a name; the others go through `item` as
        // channels. Item 7's kind is written in lower case.
        pro << QStringList{QStringLiteral("[Item_1]"), QStringLiteral("ChenOK=0"), QStringLiteral("Name=K1")}
            << item(2, QStringLiteral("SP1"), QStringLiteral("Уставка"), QStringLiteral("100"))
            << item(3, QStringLiteral("FL"), QStringLiteral("Флаг"), QStringLiteral("407.03"))
            << item(4, QStringLiteral("T1"), QStringLiteral("Параметр"), QStringLiteral("300"),
                    {QStringLiteral("CompMax=250"), QStringLiteral("Mul=10")})
            << QStringList{QStringLiteral("[Item_5]"), QStringLiteral("ChenOK=0"), QStringLiteral("Name=K2")}
            << item(6, QStringLiteral("SP1"), QStringLiteral("Уставка"), QStringLiteral("200"))
            << item(7, QStringLiteral("SP2"), QStringLiteral("уставка"), QStringLiteral("201"))
            << item(8, QStringLiteral("BAD"), QStringLiteral("Флаг"), QStringLiteral("407.3"))
            << QStringList{QStringLiteral("[Item_9]"), QStringLiteral("ChenOK=0"), QStringLiteral("Name=B2")};
        // Tabs give each node's depth: no tab for the root, one for a circuit, two for a channel
        // under it.
        const QStringList tre{QStringLiteral("Установка"), QStringLiteral("\tКонтур №1"), QStringLiteral("\t\tSP1 node"),
                              QStringLiteral("\t\tFL node"),  QStringLiteral("\t\tT1 node"),  QStringLiteral("\tКонтур №2"),
                              QStringLiteral("\t\tSP1 node"), QStringLiteral("\t\tSP2 node"), QStringLiteral("\t\tBAD node"),
                              QStringLiteral("\tBR 2")};
        write(QStringLiteral("P.tre"), tre);
        // The tree file is written before the project file, and the project's path is what
        // `LoadProject` receives.
        return write(QStringLiteral("P.pro"), pro);
    }
    QStringList addresses() const
    {
        QStringList a;
        // A row without data still adds an empty string, so the positions in the result match the
        // rows of the list.
        for (const ListRow &r : chen.list().items())
            a << (r.Data ? r.Data->Name + QLatin1Char('@') + r.Data->AdrDampPLC : QString());
        return a;
    }

    ScriptedPromptsScope prompts;
    ViewTegCore core;
    // Members are built in declaration order, so `core` already exists when `chen` is bound to it.
    ChenListCore chen{core};
    RecordingEditors editors;
};

} // namespace scada::test
