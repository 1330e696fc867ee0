#pragma once
// The program's windows on an installed site, started as the program starts them, with the start-up sequence run
// to its end at once instead of at its timer's pace.
#include "app/AppWindows.h"
#include "display/Monitor_Unit.h"
#include "display/shell/Sequencer.h"
#include "monitor/view/TViewTegForm.h"
#include "support/InstalledSite.h"
#include "support/TestSupport.h"
#include "tags/Address_Unit.h"

#include <gtest/gtest.h>

#include <memory>

namespace scada::test {

// Call under ASSERT_NO_FATAL_FAILURE: a start-up that stops short fails the caller.
inline void startProgramWindows(std::unique_ptr<AppWindows> &windows, const QString &siteFolder)
{
    windows = std::make_unique<AppWindows>(siteFolder);
    windows->create();
    TMonitor &m = windows->monitor();
    m.TimerStart.stop();
    for (int i = 0; i < 200 && m.sequencer().startTimerOn; ++i)
        m.TimerStartTimer();
    ASSERT_EQ(m.sequencer().StartStep, Sequencer::kLastStartStep + 1) << "the start-up ran to its end";
    ASSERT_NE(ViewTegForm, nullptr);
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
