// The archive page binds its controls to the archive cores.
#include "archive_support.h"

#include "platform/widgets/Leds.h"
#include "platform/widgets/NumberDisplays.h"
#include "plc/archive/ArchivePage.h"
#include "plc/archive/DataArchive.h"
#include "plc/archive/EventArchive.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

using namespace scada;

namespace {

using scada::ArchivePage;
using scada::DataArchive;
using scada::EventArchive;
using scada::IntegerOutput;
using scada::Led;
using scada::test::ArchiveFixture;

// Builds each page over the fixture's own data and event archives, so a test can drive an archive
// directly and then read what the page shows.
class ArchivePageTest : public ArchiveFixture {
protected:
    DataArchive data;
    EventArchive events;

    // Finds a page child by its object name; a missing one records a failure that names it and
    // still returns null.
    template <typename T>
    T *control(ArchivePage &page, const char *name)
    {
        T *w = page.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    qint64 out(ArchivePage &page, const char *name) { return control<IntegerOutput>(page, name)->value(); }
};

TEST_F(ArchivePageTest, DataDisplayFollowsTheChosenStation)
{
    addStation(0, QStringLiteral("N1"), 0);
    addStation(1, QStringLiteral("N2"), 1000);
    data.applySettings({500, false, 24, false});
    data.resetBlocks();
    ArchivePage page(data, events);
    EXPECT_EQ(control<QSpinBox>(page, "SpinEdit_TimeDatSave_ARC")->value(), 100);
    control<QComboBox>(page, "ComBoxPLC_Dat_ARC")->setCurrentIndex(1);
    // Picking the second entry switches the display to station N2. With start address 1000, its
    // dump ends at word 1009, since the archive takes StartAddr + 10 words a snapshot.
    EXPECT_EQ(out(page, "IntOut_DumpEnd"), 1009);
    EXPECT_EQ(control<QLineEdit>(page, "Edit_ARC_Dat")->text(), PLCNet[1].ArcName);

    // These are thirty-three ready snapshots 100 s apart. The first 32 fill and write one block
    // and the 33rd starts the next, so the record number and buffer index both read 1 and the bar
    // spans slots 0 to 31.
    for (int k = 0; k < 33; ++k) {
        PLCNet[1].DataReady = true;
        data.tickArchive();
        clock.advanceMs(100'000);
    }
    EXPECT_EQ(out(page, "IntOut_Nom_ARC_Rec"), 1);
    EXPECT_EQ(out(page, "IntOut_Buff_ARC_Indx"), 1);
    EXPECT_EQ(control<QProgressBar>(page, "ProgBar_ARC")->maximum(), 31);
    EXPECT_EQ(control<QLabel>(page, "Lab_Block")->text(), QStringLiteral("32"));
    const QString shown = control<QLineEdit>(page, "Edit_ARC_Dat")->text();
    EXPECT_TRUE(shown.endsWith(QStringLiteral(".IOM")) && QFileInfo::exists(shown)) << shown.toStdString();
}

TEST_F(ArchivePageTest, TimerButtonsAndLamps)
{
    addStation(0, QStringLiteral("N1"), 0);
    ArchivePage page(data, events);
    // The timer button, the save check box and the lamp all follow the same data timer state, so
    // unchecking the box stops the timer again.
    control<QPushButton>(page, "But_TimerARC")->click();
    EXPECT_TRUE(data.timerOn());
    EXPECT_TRUE(control<Led>(page, "Led_Dat_ARC")->active());
    EXPECT_TRUE(control<QCheckBox>(page, "CheckBox_DatSave_ARC")->isChecked());
    control<QCheckBox>(page, "CheckBox_DatSave_ARC")->click();
    EXPECT_FALSE(data.timerOn());
    control<QCheckBox>(page, "CheckBox_EvSave_ARC")->click();
    EXPECT_TRUE(events.timerOn());
    EXPECT_TRUE(control<Led>(page, "Led_Ev_ARC")->active());
    // The event save period is given in hours, so 12 becomes 12 × 3,600,000 ms on the timer.
    control<QSpinBox>(page, "SpinEdit_TimeEvSave_ARC")->setValue(12);
    EXPECT_EQ(events.timer().interval(), 12 * 3'600'000);
}

TEST_F(ArchivePageTest, WriteNowButtonStoresTheAreasAndShowsTheIndex)
{
    addStation(0, QStringLiteral("N1"), 1500, 2000);
    SetImageWord(0, 1500, 321);
    ArchivePage page(data, events);
    auto *key = control<QPushButton>(page, "Key_WriteEv");
    EXPECT_EQ(key->text(), QStringLiteral("Записать текущий список"));
    // The file is named after the fake clock's day and holds the 48-byte prefix plus 1000 bytes.
    // The index shown, 321, is the word stored at the station's start address 1500.
    key->click();
    const QString path = PLCNet[0].ArcName + QStringLiteral("/EVENTLOG/240307.IOM");
    EXPECT_EQ(QFileInfo(path).size(), 48 + 1000);
    EXPECT_EQ(control<QLineEdit>(page, "Edit_ARC_Ev")->text(), path);
    EXPECT_EQ(out(page, "IntOut_EvIndx"), 321);
}

} // namespace
