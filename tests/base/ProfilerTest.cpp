/*
 * Checks a counter that keeps the extremes of per-frame totals, and a profiler that prints a table
 * of nested timed sections. The profiler test steps the clock by hand, so printed times are exact,
 * and routes the output into a string to compare whole reports as text. The capture and the
 * profiler are global state, so the test takes both down at its end.
 */
#include "base/debug/RealTimeProfiler.h"
#include "base/debug/RenderCounter.h"
#include "base/x_printf.h"
#include "support/FixedTime.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
class Profiling : public FixedTime
{
protected:
    static void Wait(u64 ticks) { HOST_TimerAdvanceTicks(ticks); }
};

std::string s_ProfilerPrinted;
void        CaptureProfiler(const char* text) { s_ProfilerPrinted += text; }
} // namespace

TEST_F(Profiling, RenderCounterKeepsExtremesOfUsedFrames)
{
    CRenderCounter c;
    c.Clear(); // unused: nothing changes
    EXPECT_EQ(c.m_Frames, 0);
    c.Add(7);
    c.Clear();
    EXPECT_EQ(c.m_Min, 7);
    EXPECT_EQ(c.m_Max, 7);
    // 3 + 1 make one frame of 4, the new minimum. The second Clear in a row ends a frame with no
    // use, which is not counted and does not pull the minimum to 0.
    c.Add(3);
    c.Add(1);
    c.Clear();
    c.Clear();
    c.Add(9);
    c.Clear();
    EXPECT_EQ(c.m_Frames, 3);
    EXPECT_EQ(c.m_Min, 4);
    EXPECT_EQ(c.m_Max, 9);
    EXPECT_EQ(c.m_Last, 9);
    EXPECT_EQ(c.m_Current, 0);
    EXPECT_EQ(c.m_Used, 0);
}

TEST_F(Profiling, ProfilerPrintsItsTableOrTheUnbalancedWarning)
{
    CRealTimeProfiler::Install();
    ASSERT_NE(g_RealTimeProfiler, nullptr);
    s_ProfilerPrinted.clear();
    x_SetPrintCapture(CaptureProfiler);

    g_RealTimeProfiler->Start("Outer", 12);
    g_RealTimeProfiler->Start(nullptr, 3);
    Wait(92160); // 1/100 s
    g_RealTimeProfiler->Stop();
    g_RealTimeProfiler->PrintResults();
    EXPECT_EQ(s_ProfilerPrinted,
              "*** Unbalanced profiling start/stops.  1 still waiting to terminate.  All profiling data are bogus.\n");

    s_ProfilerPrinted.clear();
    // Closes Outer. No ticks pass after the inner Stop, so both rows show 92160 ticks; 0.01 s of a
    // 1/60 s frame is 60 percent.
    g_RealTimeProfiler->Stop();
    g_RealTimeProfiler->PrintResults();
    EXPECT_EQ(s_ProfilerPrinted, "Seconds   Frame%      Ticks  Location\n"
                                 "0.01000   60.000      92160   (NULL)(3)\n"
                                 "0.01000   60.000      92160   Outer(12)\n");

    s_ProfilerPrinted.clear();
    g_RealTimeProfiler->Clear();
    g_RealTimeProfiler->PrintResults();
    EXPECT_EQ(s_ProfilerPrinted, "");
    x_SetPrintCapture(nullptr);
    CRealTimeProfiler::Remove();
    EXPECT_EQ(g_RealTimeProfiler, nullptr);
}
