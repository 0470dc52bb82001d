// Frames as the engine runs them with the pads: the input manager at the
// start, the pad scan at the end, then time moves on by one fixed step.
#pragma once

#include "base/x_stdio.h"
#include "base/x_time.h"
#include "engine/input/E_Input.h"
#include "engine/input/InputManager.h"
#include "host/frame.h"
#include "host/host.h"
#include "host/pad.h"
#include "host/timer.h"

#include <gtest/gtest.h>

class PadFrames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HOST_Config().fixedStep = true;
        x_Init();
        HOST_PadReset();
        HOST_FrameReset();
        ASSERT_EQ(INPUT_InitModule(), 1);
        CInputManager::Install();
    }
    void TearDown() override
    {
        CInputManager::Remove();
        INPUT_KillModule();
        HOST_PadClearScript();
        HOST_PadReset();
        x_Kill();
        HOST_Config().fixedStep = false;
    }
    void StartFrame() { CInputManager::Update(); }
    void EndFrame()
    {
        INPUT_CheckDevices();
        HOST_FrameAdvance();
        HOST_TimerAdvanceFrame();
    }
    void Frame()
    {
        StartFrame();
        EndFrame();
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            Frame();
    }
};
