// A game level going away stops every controller's rumble.
#include "engine/input/E_Input.h"
#include "engine/input/InputManager.h"
#include "game/GameControllers.h"
#include "rules/CorvaneLevel.h"
#include "support/PadFrames.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <optional>

namespace
{
class CorvaneLevelRumble : public PadFrames
{
protected:
    void SetUp() override
    {
        PadFrames::SetUp();
        m_Game = new CTestGame;
        m_Installed.emplace(*m_Game);
        for (int port = 0; port < 2; ++port)
            HOST_PadPlug(port, HOST_PAD_DUALSHOCK2);
        for (int i = 0; i < 60 && !CInputManager::m_joystick[1].m_connected; ++i)
            Frame();
        ASSERT_TRUE(CInputManager::m_joystick[1].m_connected);
        Frames(10);
    }
    void TearDown() override
    {
        m_Installed.reset();
        delete m_Game;
        PadFrames::TearDown();
    }

    CTestGame*                m_Game = nullptr;
    std::optional<ScopedGame> m_Installed;
};
} // namespace

TEST_F(CorvaneLevelRumble, DestroyingTheLevelStopsEveryRumble)
{
    CCorvaneLevel* level = new CCorvaneLevel;
    for (int i = 0; i < 2; ++i)
        INPUT_RumblePlay(i, 0.8f, 10.0f);
    ASSERT_GT(INPUT_GetRumbleIntensity(0), 0.0f);
    ASSERT_GT(INPUT_GetRumbleIntensity(1), 0.0f);
    delete level;
    EXPECT_EQ(INPUT_GetRumbleIntensity(0), 0.0f);
    EXPECT_EQ(INPUT_GetRumbleIntensity(1), 0.0f);
}
