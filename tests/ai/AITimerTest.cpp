// AI timers: count-down and count-up, run, stop and finish, and their ticking
// by the AI that registered them.
#include "ai/AITimer.h"

#include "ai/BaseAI.h"

#include <gtest/gtest.h>

namespace
{
TEST(AITimer, ANewCountDownReadsFinishedWithTimeZero)
{
    CAITimer timer;
    EXPECT_EQ(timer.m_Type, CAITimer::COUNT_DOWN);
    EXPECT_EQ(timer.m_State, CAITimer::FINISHED);
    EXPECT_EQ(timer.TimeLeft(), 0.0f);
    timer.Update(1.0f);
    EXPECT_EQ(timer.m_State, CAITimer::FINISHED);
    EXPECT_EQ(timer.TimeLeft(), 0.0f);
}

TEST(AITimer, CountsDownInStepsAndFinishesAtZero)
{
    CAITimer timer;
    timer.SetTimer(1.0f);
    EXPECT_EQ(timer.m_State, CAITimer::RUNNING);
    const struct
    {
        float left;
        int   state;
    } steps[] = {
        {0.6f, CAITimer::RUNNING}, {0.2f, CAITimer::RUNNING}, {0.0f, CAITimer::FINISHED}, {0.0f, CAITimer::FINISHED}};
    for (const auto& s : steps)
    {
        // Three steps of 0.4 from 1.0 would leave -0.2; the time is held at 0 and the state
        // becomes FINISHED in that same update. The fourth step changes nothing more.
        timer.Update(0.4f);
        EXPECT_NEAR(timer.TimeLeft(), s.left, 1e-6f);
        EXPECT_EQ(timer.m_State, s.state) << s.left;
    }
    EXPECT_EQ(timer.TimeLeft(), 0.0f); // the overshoot is dropped

    // Set to 0 it runs until the next update.
    timer.SetTimer(0.0f);
    EXPECT_EQ(timer.m_State, CAITimer::RUNNING);
    // Even a step of length 0 finishes it, so the finish is decided in Update and not in SetTimer.
    timer.Update(0.0f);
    EXPECT_EQ(timer.m_State, CAITimer::FINISHED);
}

TEST(AITimer, StoppedTimersKeepTheirTimeAndStartGoesOn)
{
    CAITimer timer;
    timer.SetTimer(1.0f);
    // Quarters are exact in binary floating point, so these times can be compared with EXPECT_EQ.
    timer.Update(0.25f);
    timer.TurnOff();
    timer.Update(0.25f);
    EXPECT_EQ(timer.m_State, CAITimer::STOPPED);
    EXPECT_EQ(timer.TimeLeft(), 0.75f);
    timer.Start();
    timer.Update(0.25f);
    EXPECT_EQ(timer.TimeLeft(), 0.5f);
    timer.Reset();
    EXPECT_EQ(timer.m_State, CAITimer::STOPPED);
    EXPECT_EQ(timer.TimeLeft(), 0.0f);
}

TEST(AITimer, ACountUpTimerIsStoppedAtZeroAndCountsWithoutLimitOnceStarted)
{
    CAITimer timer;
    timer.SetTimer(3.0f);
    // Changing the type drops the 3 seconds set before and leaves the timer stopped, so counting
    // up needs a call to Start.
    timer.SetType(CAITimer::COUNT_UP);
    EXPECT_EQ(timer.m_State, CAITimer::STOPPED);
    EXPECT_EQ(timer.TimeElapsed(), 0.0f);
    timer.Update(1.0f);
    EXPECT_EQ(timer.TimeElapsed(), 0.0f);
    timer.Start();
    for (int i = 0; i < 100; ++i)
        timer.Update(1.0f);
    EXPECT_EQ(timer.TimeElapsed(), 100.0f);
    EXPECT_EQ(timer.m_State, CAITimer::RUNNING);
    // Back to counting down: finished again.
    timer.SetType(CAITimer::COUNT_DOWN);
    EXPECT_EQ(timer.m_State, CAITimer::FINISHED);
    EXPECT_EQ(timer.TimeLeft(), 0.0f);
}

TEST(AITimer, RandomTimesLieBetweenTheBounds)
{
    CAITimer timer;
    for (int i = 0; i < 200; ++i)
    {
        // A return value of 1 comes with a running timer; the exact time is left to chance, so
        // just the bounds are checked.
        EXPECT_EQ(timer.SetTimerRandom(2.0f, 5.0f), 1);
        EXPECT_EQ(timer.m_State, CAITimer::RUNNING);
        EXPECT_GE(timer.TimeLeft(), 2.0f);
        EXPECT_LE(timer.TimeLeft(), 5.0f);
    }
}

TEST(AITimer, TheAITicksItsTimersInTheirOrderAndNeverOwnsThem)
{
    auto     ai = std::make_unique<CBaseAI>();
    CAITimer down, up;
    up.SetType(CAITimer::COUNT_UP);
    up.Start();
    down.SetTimer(1.0f);
    ai->AddAITimer(&down);
    // A null timer must do no harm between two real ones, as the updates below go through what was
    // registered.
    ai->AddAITimer(nullptr);
    ai->AddAITimer(&up);
    ai->UpdateAITimers(0.25f);
    EXPECT_EQ(down.TimeLeft(), 0.75f);
    EXPECT_EQ(up.TimeElapsed(), 0.25f);
    // A dead AI ticks them all the same.
    ai->Update(0.25f);
    EXPECT_EQ(down.TimeLeft(), 0.5f);
    EXPECT_EQ(up.TimeElapsed(), 0.5f);
    // The timers belong to this test and the AI just refers to them: once it is gone, down still
    // has its 0.5 and runs out when ticked by hand.
    ai.reset();
    down.Update(0.5f);
    EXPECT_EQ(down.m_State, CAITimer::FINISHED);
}
} // namespace
