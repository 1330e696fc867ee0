// "Перенос уставок" on the road of one command: a setpoint checked in the monitor's channel list is carried to the
// setpoint of the same name in another branch through the setpoint editor (preset from the list's channel), and the
// write goes over a real UDP link to plcsim.
#include "display/editors/MonitorEditors.h"
#include "display/editors/MovFlag_Form.h"
#include "display/editors/MovPar_Form.h"
#include "editors_support.h"
#include "plcsim_exchange.h"
#include "monitor/lists/ChenListCore.h"
#include "monitor/project/ProjectGlobals.h"
#include "monitor/project/ViewTegCore.h"
#include "platform/Codec1251.h"
#include "platform/ModalRunner.h"
#include "platform/Prompts.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace scada;
using namespace scada::test;

namespace {

// An editor fixture with the flag and setpoint editors attached, and PLC 0 enabled at net address
// 1 and node 1, which the plcsim commands below address as slave 1.
class TransferRoad : public EditorFixture {
protected:
    static constexpr int kWait = PlcSimExchange::kWait;

    void SetUp() override
    {
        EditorFixture::SetUp();
        editors.attachFlagEditor(&flag);
        editors.attachSetpointEditor(&par);
        PLCNet[0].Enabled = true;
        PLCNet[0].NetAddr = 1;
        PLCNet[0].Node = 1;
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        exchange.stop();
        EditorFixture::TearDown();
    }
    void write(const QString &name, const QStringList &lines)
    {
        // Writes project files in CP1251 with CRLF line ends.
        writeFile(dir.filePath(name), toCp1251(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    }
    // One [Item_n] section of the setpoint T_SET at the given word, with Mul=10, so a word value
    // of 150 stands for 15,0.
    static QStringList setpoint(int item, int word)
    {
        return {QStringLiteral("[Item_%1]").arg(item), QStringLiteral("Name=T_SET"), QStringLiteral("Hint=Уставка T"),
                QStringLiteral("ChenOK=1"), QStringLiteral("TypeCh=Уставка"), QStringLiteral("Format=Int"),
                QStringLiteral("Mul=10"), QStringLiteral("Ins=0"), QStringLiteral("CompMin=50"),
                QStringLiteral("CompMax=400"), QStringLiteral("AdrDampPLC=%1").arg(word), QStringLiteral("PLCN=0")};
    }
    void loadProject()
    {
        // Two branches each hold a T channel. In the project file, items 1 and 3 are the branch
        // headings and items 2 and 4 are the setpoints at words 300 and 301.
        write(QStringLiteral("P.tre"), {QStringLiteral("Установка"), QStringLiteral("\tКонтур №1"), QStringLiteral("\t\tT"),
                                       QStringLiteral("\tКонтур №2"), QStringLiteral("\t\tT")});
        QStringList pro{QStringLiteral("[RootPro]"), QStringLiteral("Name=PLC_1"), QStringLiteral("ItemsCount=4"),
                        QStringLiteral("[Item_1]"), QStringLiteral("ChenOK=0"), QStringLiteral("[Item_3]"),
                        QStringLiteral("ChenOK=0")};
        pro << setpoint(2, 300) << setpoint(4, 301);
        write(QStringLiteral("P.pro"), pro);
        ASSERT_EQ(core.LoadProject(dir.filePath(QStringLiteral("P.pro"))).status, ProjectLoadStatus::Loaded);
    }
    void startExchange() { exchange.start(300, 150); } // 15,0 degrees

    QTemporaryDir dir;
    ScriptedPromptsScope prompts;
    ViewTegCore core;
    ChenListCore chen{core};
    TMovFlag_Form flag;
    TMovPar_Form par;
    MonitorEditors editors;
    PlcSimExchange exchange;
    PlcSimProcess &sim = exchange.sim;
};

} // namespace

TEST_F(TransferRoad, TheListsSetpointReachesTheBranchsChannelInThePlc)
{
    ASSERT_NO_FATAL_FAILURE(loadProject());
    ASSERT_NO_FATAL_FAILURE(startExchange());
    chen.attachEditors(&editors);
    chen.addChannel(2); // the setpoint of "Контур №1", word 300
    chen.checkAll();
    // Answers the single confirmation question with Yes. The assertion below checks that exactly
    // one was shown.
    prompts->answer(Yes);
    // The operator confirms the value the editor was preset with.
    ModalRunnerScope runner([this](QDialog &d) {
        par.BitBtnOKClick();
        return d.result();
    });
    // Index 3 is the heading item of "Контур №2", so the setpoint goes to word 301.
    chen.transferSetpoints(3, true); // the branch "Контур №2"
    ASSERT_EQ(prompts->shown().size(), 1u);
    EXPECT_TRUE(par.ResultOK());
    // Polls plcsim for up to kWait until word 301 holds the value carried from word 300.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.command(QStringLiteral("get 1 301")) == QStringLiteral("value 150"); }, kWait));
    // The write leaves one event in the list, carrying the operator's name.
    ASSERT_EQ(ListEvents.Count, 1);
    EXPECT_EQ(ListEvents.Items[0].Operator, QStringLiteral("Иванов"));
}
