#pragma once
// The program's windows on an installed site, started as the program starts them, with the start-up sequence run
// to its end at once instead of at its timer's pace.
#include "app/AppWindows.h"
#include "display/Monitor_Unit.h"
#include "display/shell/Sequencer.h"
#include "monitor/journal/EventJournal.h"
#include "monitor/view/EventsPage.h"
#include "monitor/view/TViewTegForm.h"
#include "support/InstalledSite.h"
#include "support/TestSupport.h"
#include "tags/Address_Unit.h"
#include "tags/ArcTools.h"
#include "tags/StationTable.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <algorithm>
#include <memory>
#include <vector>

namespace scada::test {

// Call under ASSERT_NO_FATAL_FAILURE: a start-up that stops short fails the caller.
inline void startProgramWindows(std::unique_ptr<AppWindows> &windows, const QString &siteFolder)
{
    windows = std::make_unique<AppWindows>(siteFolder);
    windows->create();
    TMonitor &m = windows->monitor();
    m.TimerStart.stop();
    for (int i = 0; i < 200 && m.sequencer().view().startTimerOn; ++i)
        m.TimerStartTimer();
    ASSERT_EQ(m.sequencer().view().StartStep, Sequencer::kLastStartStep + 1) << "the start-up ran to its end";
    ASSERT_NE(ViewTegForm, nullptr);
}

// The monitor's event journal shows `count` events of project channel `node`, one a second from `first`, decoded
// from records written into its station's event area as the PLC writes them (a discrete channel switched on). False
// when the channel's code leads to another channel (one earlier in the project at the same address).
inline bool showChannelEvents(const ViewTegCore &core, EventJournal &events, int node, int count,
                              const QDateTime &first)
{
    const TItemRec *r = core.project().record(node);
    const int p = core.dumpIndex();
    if (!r || p < 0 || p >= MaxPLC)
        return false;
    const int word = GetAddrStWrd(r->AdrDampPLC), bit = std::max(0, GetAddrStBit(r->AdrDampPLC));
    QString state;
    uint16_t code = static_cast<uint16_t>((1 << 14) | (word << 4) | bit); // switched on
    if (Tree_Find(core.project().node(0), code, state) != core.project().node(node))
        code = static_cast<uint16_t>(word << 4); // a word channel
    if (Tree_Find(core.project().node(0), code, state) != core.project().node(node))
        return false;
    const auto bcd = [](int v) { return static_cast<uint16_t>(((v / 10) << 4) | (v % 10)); };
    std::vector<uint16_t> area(static_cast<size_t>(ArcEventHeaderWords + ArcEventRecordWords * count));
    area[ArcEventCountWord] = static_cast<uint16_t>(count);
    area[ArcEventSignatureWord] = ArcEventSignature;
    for (int i = 0; i < count; ++i) {
        const QDateTime t = first.addSecs(i);
        const QDate d = t.date();
        const QTime h = t.time();
        uint16_t *rec = area.data() + ArcEventHeaderWords + ArcEventRecordWords * i;
        rec[0] = static_cast<uint16_t>(bcd(d.year() - 2000) << 8 | bcd(d.month()));
        rec[1] = static_cast<uint16_t>(bcd(d.day()) << 8 | bcd(h.hour()));
        rec[2] = static_cast<uint16_t>(bcd(h.minute()) << 8 | bcd(h.second()));
        rec[3] = code;
    }
    WriteImageWords(p, PLCNet[static_cast<size_t>(p)].StartAddr, static_cast<int>(area.size()), area.data());
    events.refresh();
    for (int ticks = 0; events.timerOn() && ticks < 100000; ++ticks)
        events.tickEvents();
    return !events.timerOn();
}

// The program's windows on a freshly installed site whose ports are its own, started as the program starts them;
// prepareSite() may change the site's files before.
class InstalledProgramWindows : public GlobalsFixture {
protected:
    void SetUp() override
    {
        GlobalsFixture::SetUp();
        ASSERT_TRUE(site.ok()) << site.error().toStdString();
        ASSERT_TRUE(LoadTagTables(nullptr));
        site.useFreePorts();
        ASSERT_NO_FATAL_FAILURE(prepareSite());
        ASSERT_NO_FATAL_FAILURE(startProgramWindows(windows, site.folder()));
    }
    void TearDown() override
    {
        windows.reset();
        GlobalsFixture::TearDown();
    }
    virtual void prepareSite() {}

    InstalledSite site;
    std::unique_ptr<AppWindows> windows;
};

} // namespace scada::test
