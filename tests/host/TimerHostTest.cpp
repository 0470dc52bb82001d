#include "host/gslib.h"
#include "host/host.h"
#include "host/kernel.h"
#include "host/machine/intc.h"
#include "host/timer.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace
{
class HostTimer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HOST_Config().fixedStep = true;
        HOST_ResetInterrupts();
        HOST_TimerReset();
    }
    void TearDown() override
    {
        HOST_ResetInterrupts();
        HOST_ResetConfig();
        HOST_TimerReset();
    }
};

int s_TimerCalls = 0;

int CountingTimerHandler(int cause)
{
    EXPECT_EQ(cause, INTC_TIM0);
    ++s_TimerCalls;
    T0_SetMode(T0_GetMode());
    return 1;
}
} // namespace

TEST_F(HostTimer, CounterFollowsTheSelectedClock)
{
    EXPECT_EQ(T0_GetCount(), 0u);
    HOST_TimerAdvanceTicks(100);
    EXPECT_EQ(T0_GetCount(), 0u) << "stopped";

    T0_SetMode(T_MODE_CLKS_BUS16 | T_MODE_CUE);
    HOST_TimerAdvanceTicks(100);
    EXPECT_EQ(T0_GetCount(), 100u);

    T0_SetMode(T_MODE_CLKS_BUS256 | T_MODE_CUE);
    HOST_TimerAdvanceTicks(32);
    EXPECT_EQ(T0_GetCount(), 102u);

    T0_SetMode(0);
    HOST_TimerAdvanceTicks(1000);
    EXPECT_EQ(T0_GetCount(), 102u) << "held while stopped";

    T0_SetCount(0xFFFF);
    T0_SetMode(T_MODE_CLKS_BUS16 | T_MODE_CUE);
    EXPECT_EQ(T0_GetMode() & T_MODE_OVFF, 0u);
    HOST_TimerAdvanceTicks(3);
    EXPECT_EQ(T0_GetCount(), 2u);
    EXPECT_NE(T0_GetMode() & T_MODE_OVFF, 0u);
    T0_SetMode(T_MODE_CLKS_BUS16 | T_MODE_CUE | T_MODE_OVFF);
    EXPECT_EQ(T0_GetMode() & T_MODE_OVFF, 0u) << "writing the flag clears it";
}

// Without a handler to take them, many overflows leave one flag, as on the
// console; with one, each overflow gets its own interrupt.
TEST_F(HostTimer, OverflowInterrupts)
{
    T0_SetMode(T_MODE_CLKS_BUS16 | T_MODE_CUE | T_MODE_OVFE);
    HOST_TimerAdvanceTicks(5 * 0x10000);
    EXPECT_NE(T0_GetMode() & T_MODE_OVFF, 0u);
    T0_SetMode(T_MODE_CLKS_BUS16 | T_MODE_CUE | T_MODE_OVFE | T_MODE_OVFF);
    EXPECT_EQ(T0_GetMode() & T_MODE_OVFF, 0u);

    s_TimerCalls = 0;
    int handle   = AddIntcHandler(INTC_TIM0, CountingTimerHandler, 0);
    ASSERT_GT(handle, 0);
    EnableIntc(INTC_TIM0);
    HOST_TimerAdvanceTicks(3 * 0x10000);
    EXPECT_EQ(s_TimerCalls, 0) << "taken only at a service point";
    HOST_ServiceInterrupts();
    EXPECT_EQ(s_TimerCalls, 3);

    // Disabled interrupts hold them back until enabled again.
    DI();
    HOST_TimerAdvanceTicks(2 * 0x10000);
    HOST_ServiceInterrupts();
    EXPECT_EQ(s_TimerCalls, 3);
    EI();
    EXPECT_EQ(s_TimerCalls, 5);

    RemoveIntcHandler(INTC_TIM0, handle);
    HOST_TimerAdvanceTicks(0x10000);
    HOST_ServiceInterrupts();
    EXPECT_EQ(s_TimerCalls, 5);
}

TEST_F(HostTimer, FixedStepAdvancesOneFramePerCall)
{
    EXPECT_EQ(HOST_TimerBusCycles(), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(HOST_TimerBusCycles(), 0u);
    HOST_TimerAdvanceFrame();
    HOST_TimerAdvanceFrame();
    EXPECT_EQ(HOST_TimerBusCycles(), 2u * HOST_BUS_CLOCK_HZ / 60);
    EXPECT_EQ(HOST_TIMER_FRAME_BUS16, 153600u);
}

// Free-running time follows the monotonic clock at the bus rate, and switching
// modes never moves it backwards.
TEST_F(HostTimer, FreeRunningFollowsTheMonotonicClock)
{
    using Clock             = std::chrono::steady_clock;
    HOST_Config().fixedStep = false;
    HOST_TimerAdvanceTicks(1000);

    auto outerStart = Clock::now();
    u64  start      = HOST_TimerBusCycles();
    auto innerStart = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto innerEnd = Clock::now();
    u64  end      = HOST_TimerBusCycles();
    auto outerEnd = Clock::now();

    double seconds = double(end - start) / HOST_BUS_CLOCK_HZ;
    EXPECT_GE(seconds, std::chrono::duration<double>(innerEnd - innerStart).count() - 1e-6);
    EXPECT_LE(seconds, std::chrono::duration<double>(outerEnd - outerStart).count() + 1e-6);

    HOST_Config().fixedStep = true;
    u64 fixed               = HOST_TimerBusCycles();
    EXPECT_GE(fixed, end);
    HOST_TimerAdvanceFrame();
    EXPECT_EQ(HOST_TimerBusCycles(), fixed + HOST_BUS_CLOCK_HZ / 60);
    HOST_Config().fixedStep = false;
    EXPECT_GE(HOST_TimerBusCycles(), fixed + HOST_BUS_CLOCK_HZ / 60);
}

namespace
{
int s_CompareCalls = 0;
int CompareHandler(int cause)
{
    EXPECT_EQ(cause, INTC_TIM1);
    ++s_CompareCalls;
    T1_SetMode(T1_GetMode() | T_MODE_EQUF);
    return 1;
}
} // namespace

TEST_F(HostTimer, Timer1ClearsOnCompareAndQueuesItsInterrupts)
{
    s_CompareCalls = 0;
    T1_SetCount(0);
    T1_SetComp(9600);
    T1_SetMode(T_MODE_EQUF | T_MODE_CMPE | T_MODE_CUE | T_MODE_ZRET); // bus clock
    HOST_TimerAdvanceTicks(10);                                       // 160 bus cycles
    EXPECT_EQ(T1_GetCount(), 160u);
    HOST_TimerAdvanceTicks(600); // past the compare value: cleared and counting again
    EXPECT_EQ(T1_GetCount(), 160u);
    EXPECT_NE(T1_GetMode() & T_MODE_EQUF, 0u);
    T1_SetMode(T1_GetMode()); // acknowledged: no interrupt was deliverable, so one flag
    EXPECT_EQ(T1_GetMode() & T_MODE_EQUF, 0u);

    ASSERT_GE(AddIntcHandler(INTC_TIM1, CompareHandler, 0), 0);
    EnableIntc(INTC_TIM1);
    HOST_TimerAdvanceFrame(); // 2,457,600 bus cycles: one interrupt per 9,600
    EXPECT_EQ(s_CompareCalls, 256);
    DisableIntc(INTC_TIM1);
    HOST_TimerAdvanceFrame();
    EXPECT_EQ(s_CompareCalls, 256);
    EXPECT_NE(T1_GetMode() & T_MODE_EQUF, 0u); // raised, not taken
}

// A fixed-step blank wait moves the clock to the next blank once per blank;
// with the clock started over (a console restarted in the same process) the
// first wait moves it to the first blank again, as in a fresh process.
TEST_F(HostTimer, BlankWaitsStartOverWithTheClock)
{
    constexpr u64 kBlank = HOST_TIMER_BUS16_HZ / 60;
    for (int run = 0; run < 2; ++run)
    {
        HOST_TimerReset();
        for (u64 blank = 1; blank <= 3; ++blank)
        {
            sceGsSyncV(0);
            EXPECT_EQ(HOST_TimerBusCycles() / 16, blank * kBlank) << "run " << run;
        }
    }
}
