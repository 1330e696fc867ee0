#pragma once
// The program's windows on an installed site, started as the program starts them, with the start-up sequence run
// to its end at once instead of at its timer's pace.
#include "app/AppWindows.h"
#include "display/Monitor_Unit.h"
#include "display/shell/Sequencer.h"
#include "monitor/view/TViewTegForm.h"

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

} // namespace scada::test
