// The base timer over a fixed-step host clock that moves only when the test
// says, with the interrupt controller fresh around each test.
#pragma once

#include "base/x_time.h"
#include "host/host.h"
#include "host/machine/intc.h"
#include "host/timer.h"

#include <gtest/gtest.h>

class FixedTime : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HOST_Config().fixedStep = true;
        HOST_ResetInterrupts();
        HOST_TimerReset();
        x_InitTime();
    }
    void TearDown() override
    {
        x_KillTime();
        HOST_ResetInterrupts();
        HOST_ResetConfig();
        HOST_TimerReset();
    }
};
