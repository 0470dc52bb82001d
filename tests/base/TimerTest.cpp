#include "host/timer.h"

#include "base/x_time.h"
#include "host/host.h"
#include "host/kernel.h"
#include "host/machine/intc.h"
#include "support/FixedTime.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{
constexpr u64 kSecond = 9216000;
constexpr u64 kFrame  = kSecond / 60;
constexpr u64 kWrap   = 0x10000;

using Timer = FixedTime;
} // namespace

TEST_F(Timer, CountsTicksPerSecondAndSeconds)
{
    EXPECT_EQ(g_sTimerTicksPerSecond, 9216000);
    u64 bits;
    std::memcpy(&bits, &g_sOneOverTimerTicksPerSecond, sizeof bits);
    EXPECT_EQ(bits, 0x3E7D208A5A912E32ull);

    EXPECT_EQ(x_GetTimerTicks(), 0u);
    for (int i = 0; i < 60; ++i)
    {
        HOST_TimerAdvanceFrame();
        ASSERT_EQ(x_GetTimerTicks(), (i + 1) * kFrame);
    }
    EXPECT_NEAR(x_GetTime(), 1.0, 0.2e-6);
}

// A frame spans more than two counter wraps; every one of them is counted.
TEST_F(Timer, FramesWithoutReadingsLoseNoOverflow)
{
    for (int i = 0; i < 10; ++i)
    {
        HOST_TimerAdvanceFrame();
    }
    EXPECT_EQ(x_GetTimerTicks(), 10 * kFrame);
}

// Readings straddling an overflow, with its interrupt taken before the second
// reading or still pending (cause masked) while it is taken. The first case
// is the very first overflow, before any interrupt has recorded its span.
TEST_F(Timer, ReadingsAcrossAnOverflow)
{
    for (u64 prior : {u64(0), kFrame, kFrame + 3 * kWrap})
    {
        for (bool pending : {false, true})
        {
            SCOPED_TRACE(testing::Message() << prior << " ticks before, pending " << pending);
            TearDown();
            SetUp();
            HOST_TimerAdvanceTicks(prior);
            HOST_ServiceInterrupts();
            u64 target = (prior / kWrap + 1) * kWrap - 0x10;
            HOST_TimerAdvanceTicks(target - prior);
            u64 before = x_GetTimerTicks();
            ASSERT_EQ(before, target);

            if (pending)
            {
                DisableIntc(INTC_TIM0);
            }
            HOST_TimerAdvanceTicks(0x30);
            EXPECT_EQ(x_GetTimerTicks(), before + 0x30);
            EXPECT_EQ(x_GetTimerTicks(), before + 0x30);
            if (pending)
            {
                EXPECT_NE(T0_GetMode() & T_MODE_OVFF, 0u) << "the interrupt has not run";
                EnableIntc(INTC_TIM0);
                EXPECT_EQ(T0_GetMode() & T_MODE_OVFF, 0u);
            }
            HOST_TimerAdvanceTicks(0x20);
            EXPECT_EQ(x_GetTimerTicks(), before + 0x50);
        }
    }
}

// Placing the hardware counter itself just below the wrap.
TEST_F(Timer, CounterSetNearTheWrap)
{
    T0_SetCount(0xFFFE);
    u64 before = x_GetTimerTicks();
    EXPECT_EQ(before, 0xFFFEu);
    HOST_TimerAdvanceTicks(5);
    EXPECT_EQ(x_GetTimerTicks(), before + 5);
}

// A restart through the boot loop: the counter runs on while stopped, and the
// overflow it raised meanwhile must not be counted into the new run.
TEST_F(Timer, RestartStartsFromZero)
{
    HOST_TimerAdvanceFrame();
    x_KillTime();
    HOST_TimerAdvanceTicks(kSecond);
    HOST_TimerAdvanceFrame();
    x_InitTime();
    EXPECT_EQ(x_GetTimerTicks(), 0u);
    HOST_TimerAdvanceFrame();
    EXPECT_EQ(x_GetTimerTicks(), kFrame);
}
