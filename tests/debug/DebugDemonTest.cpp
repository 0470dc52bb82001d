// The debug demon over a test game's level: flying, possession and the host
// controls, driven through controller 0's record; and the "Demons" menu.
#include "devtools/DebugDemon.h"

#include "actors/ActorMode.h"
#include "actors/ActorProfiling.h"
#include "actors/ActorTypeInfo.h"
#include "data/PlainTextFileParser.h"
#include "debug/DebugEventTimers.h"
#include "debug/DebugMessages.h"
#include "debug/DebugSettings.h"
#include "devtools/menus/DemonDebugMenu.h"
#include "engine/gfx/DMAMAN.h"
#include "engine/input/InputManager.h"
#include "game/GameSettings.h"
#include "game/level/Level.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
const float kDt = 0.1f;

class DebugDemonTest : public ::testing::Test
{
protected:
    DebugDemonTest()
    {
        DMAMAN_ForceTasksFinished();
        m_Settings.m_DebugDemonSteering   = 1;
        m_Settings.m_DebugDemonTurning    = 1;
        m_Game.m_pSettings                = &m_Settings;
        m_Level                           = m_Game.PushLevel((CLevel*)nullptr, false, true);
        m_Level->m_Properties.m_FirstName = "Game";
        m_Level->m_Properties.m_LevelKind = LEVEL_KIND_GAME;
        m_Camera                          = new CCamera;
        m_Level->SpawnActor(m_Camera, nullptr);
        m_Level->AddCamera(m_Camera);
        Pad(0);
        m_Previous = 0;
    }
    ~DebugDemonTest() override
    {
        Pad(0);
        CInputManager::m_joystick[0].m_connected = 0;
        m_Game.m_pSettings                       = nullptr;
        ActorProfiling::TargetActor              = nullptr;
    }

    // Controller 0 this frame: the buttons down (just-pressed against the
    // previous frame) and the four axes.
    void Pad(u32 down, float a0 = 0.0f, float a1 = 0.0f, float a2 = 0.0f, float a3 = 0.0f)
    {
        CInputManager::CDeviceState& pad = CInputManager::m_joystick[0];
        pad.m_connected                  = 1;
        pad.m_buttonsDown                = down;
        pad.m_buttonsUp                  = ~down & 0xFFFFFF;
        pad.m_buttonsJustDown            = down & ~m_Previous;
        // Pressure buttons read fully pressed while down.
        const struct
        {
            u32 mask;
            int slot;
        } analog[] = {{0x1000, 0}, {0x800, 1}, {0x2000, 2}, {0x400, 3}, {0x20, 4}, {0x80, 5}, {0x10, 6}, {0x40, 7}};
        for (const auto& a : analog)
            pad.m_analogButton[a.slot] = (down & a.mask) ? 1.0f : 0.0f;
        pad.m_axis[0] = a0;
        pad.m_axis[1] = a1;
        pad.m_axis[2] = a2;
        pad.m_axis[3] = a3;
        m_Previous    = down;
    }
    // One frame: the pad, then the demon's update.
    void Frame(CDebugDemon& demon, u32 down, float a0 = 0.0f, float a1 = 0.0f, float a2 = 0.0f, float a3 = 0.0f)
    {
        Pad(down, a0, a1, a2, a3);
        demon.Update(kDt);
    }

    CDebugDemon* Spawn(CDebugDemon* demon)
    {
        if (!m_Level->m_pDebugDemons)
            m_Level->m_pDebugDemons = new CDebugDemons;
        m_Level->m_pDebugDemons->AddDemon(demon);
        m_Level->SpawnActor(demon, nullptr);
        return demon;
    }
    CDebugDemon* Spawn(const CDebugDemon::CConfiguration& c = {}, CJoystick host = CJoystick())
    {
        return Spawn(new CDebugDemon(CJoystick(), host, c));
    }
    CActor* Actor(const vector3& at, const char* name = "")
    {
        CActor* a = new CActor;
        a->SetRunTimeName(name);
        a->SetDebugName(name);
        a->SetPosition(at);
        m_Level->SpawnActor(a, nullptr);
        return a;
    }
    std::vector<std::string> Texts(CDebugMessages::PlaceType place) const
    {
        std::vector<std::string> texts;
        for (const CDebugMessage* m : m_Game.m_pDebugMessages->Messages(place))
            texts.push_back(m->Text());
        return texts;
    }
    bool Shows(CDebugMessages::PlaceType place, const std::string& text) const
    {
        for (const std::string& t : Texts(place))
            if (t == text)
                return true;
        return false;
    }
    int Demons() const { return m_Level->m_pDebugDemons ? m_Level->m_pDebugDemons->DemonCount() : 0; }

    CTestGame     m_Game;
    ScopedGame    m_Installed{m_Game};
    CGameSettings m_Settings;
    CLevel*       m_Level    = nullptr;
    CCamera*      m_Camera   = nullptr;
    u32           m_Previous = 0;
};
} // namespace

TEST(DebugDemonValues, TheStickDeadZoneAndItsRescaling)
{
    const struct
    {
        float in, out;
    } cases[] = {{0.04f, 0.0f}, {-0.049f, 0.0f}, {0.05f, 0.0f}, {1.0f, 1.0f}, {-1.0f, -1.0f}, {-0.5f, -0.45f / 0.95f}};
    for (const auto& c : cases)
        EXPECT_NEAR(AdjustedJoystickValue(c.in), c.out, 1e-6f) << c.in;
    const CDebugDemon::CConfiguration d;
    EXPECT_EQ(d.m_TextButton, 0x2u);
    EXPECT_EQ(d.m_PossessButton, 0x4u);
    EXPECT_EQ(d.m_CancelButton, 0x1u);
    EXPECT_EQ(d.m_ForwardButton, 0x400u);
    EXPECT_EQ(d.m_BackwardButton, 0x1000u);
    EXPECT_EQ(d.m_LeftButton, 0x2000u);
    EXPECT_EQ(d.m_RightButton, 0x800u);
    ASSERT_NE(d.m_TipTextLines, nullptr);
    EXPECT_STREQ(d.m_TipTextLines[0], "D-pad: down=possess up=cancel right=text on/off");
    EXPECT_EQ(d.m_TipTextLines[1], nullptr);
}

// The demon's rows: a row needing nothing is active every frame and carries
// its pressure or value axis; a required axis and a released mask gate a row.
TEST_F(DebugDemonTest, HandlerRowsCarryPressureAndAxisValuesAndHonourReleasedMasksAndAxes)
{
    CDebugDemon                   demon(CJoystick(), CJoystick(), {});
    typedef CDebugDemon::CHandler H;
    static const H::CAction       rows[] = {
              {0, 0, H::NO_AXIS, 0x40, H::NO_AXIS, nullptr, nullptr, nullptr, nullptr, nullptr, &CDebugDemon::m_RaiseValue,
               0},
              {0, 0, H::NO_AXIS, 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr, &CDebugDemon::m_Steering0, 0},
              {0, 0x10, 2, 0, 2, nullptr, nullptr, nullptr, nullptr, &CDebugDemon::m_CamerasTaken, &CDebugDemon::m_Steering1,
               0},
    };
    H handler(false);
    handler.SetActions(rows, 3);
    Pad(0x40, 0.0f, -0.5f, 0.25f);
    handler.Update(kDt, &demon);
    EXPECT_EQ(handler.Status(0).m_Active, 1);
    EXPECT_EQ(demon.m_RaiseValue, 1.0f);
    EXPECT_EQ(demon.m_Steering0, -0.5f);
    EXPECT_EQ(demon.m_CamerasTaken, 1);
    EXPECT_EQ(demon.m_Steering1, 0.25f);
    // L1 held blocks the released-mask row; a zero axis blocks it too.
    Pad(0x10, 0.0f, 0.0f, 0.25f);
    handler.Update(kDt, &demon);
    EXPECT_EQ(demon.m_CamerasTaken, 0);
    EXPECT_EQ(demon.m_Steering1, 0.0f);
    EXPECT_EQ(handler.Status(0).m_Active, 1);
    EXPECT_EQ(demon.m_RaiseValue, 0.0f);
    Pad(0, 0.0f, 0.0f, 0.0f);
    handler.Update(kDt, &demon);
    EXPECT_EQ(handler.Status(2).m_Active, 0);
}

TEST_F(DebugDemonTest, SeekingTakesTheCamerasAndEndGivesThemBackOnceAndLeavesTheList)
{
    CDebugDemon* demon = Spawn();
    EXPECT_EQ(Demons(), 1);
    EXPECT_TRUE(m_Camera->IsHidden());
    EXPECT_EQ(m_Level->CameraCount(), 2);
    EXPECT_EQ(demon->m_CamerasTaken, 1);
    demon->ReleaseCameraAndPlayer();
    EXPECT_FALSE(m_Camera->IsHidden());
    m_Camera->SetActive(0); // a second give-back must not touch it
    demon->End();
    EXPECT_TRUE(m_Camera->IsHidden());
    EXPECT_EQ(m_Level->CameraCount(), 1);
    EXPECT_EQ(Demons(), 0);
}

// Scheme 2 flies on stick 1 (pushed up reads negative) and the face buttons;
// the cancel button ends the demon.
TEST_F(DebugDemonTest, SticksAndButtonsFlyTheDemonAtItsSpeedAndCancelEndsIt)
{
    CDebugDemon* demon = Spawn();
    demon->SetPosition(0.0f, 0.0f, 0.0f);
    demon->SetRotations(0.0f, 0.0f, 0.0f);
    Frame(*demon, 0, 0.0f, -1.0f);
    EXPECT_NEAR(demon->m_Position.z, -2.0f, 1e-4f); // 20 m/s forward
    Frame(*demon, 0x800);                           // Circle: right at 10 m/s
    EXPECT_NEAR(demon->m_Position.x, 1.0f, 1e-4f);
    Frame(*demon, 0x40); // R1 up at 10 m/s
    EXPECT_NEAR(demon->m_Position.y, 1.0f, 1e-4f);
    Frame(*demon, 0);
    Frame(*demon, 0x2); // the text toggles
    EXPECT_EQ(demon->m_ShowText, 0);
    Frame(*demon, 0);
    Frame(*demon, 0x1);
    EXPECT_TRUE(demon->HasEnded());
    EXPECT_EQ(Demons(), 0);
}

TEST_F(DebugDemonTest, LOneTapsStepOrToggleTheSpeed)
{
    CDebugDemon* demon = Spawn();
    // A tap while moving steps the selected speed 2 -> 3 -> 4 -> 0.
    for (int expected : {3, 4, 0})
    {
        Frame(*demon, 0x410);
        Frame(*demon, 0);
        EXPECT_EQ(demon->m_SelectedSpeedIndex, expected);
        EXPECT_EQ(demon->m_SpeedIndex, expected);
    }
    // A tap without moving toggles between speed 1.0 and the selected one.
    demon->m_SelectedSpeedIndex = 2;
    Frame(*demon, 0x10);
    Frame(*demon, 0);
    EXPECT_EQ(demon->m_SpeedIndex, 2);
    EXPECT_EQ(demon->SpeedFactor(), 9.0f);
    Frame(*demon, 0x10);
    Frame(*demon, 0);
    EXPECT_EQ(demon->m_SpeedIndex, 0);
    // A long moving hold keeps the selected speed.
    for (int i = 0; i < 3; ++i)
        Frame(*demon, 0x410);
    Frame(*demon, 0);
    EXPECT_EQ(demon->m_SelectedSpeedIndex, 2);
    EXPECT_EQ(demon->m_SpeedIndex, 2);
}

TEST_F(DebugDemonTest, ThePossessionTargetIsTheNearestInTheConeFirstOfEquals)
{
    CDebugDemon* demon = Spawn();
    demon->SetPosition(0.0f, 0.0f, 0.0f);
    demon->SetRotations(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(demon->PossessionTarget(), nullptr);
    Actor(vector3(3.0f, 0.0f, -10.0f));                 // about 17 degrees off: outside
    CActor* far = Actor(vector3(0.0f, 0.0f, -1000.0f)); // no distance limit
    EXPECT_EQ(demon->PossessionTarget(), far);
    CActor* first = Actor(vector3(0.5f, 0.0f, -5.0f));
    Actor(vector3(-0.5f, 0.0f, -5.0f));
    EXPECT_EQ(demon->PossessionTarget(), first);
    Frame(*demon, 0x4);
    EXPECT_EQ(demon->Host(), first);
}

TEST_F(DebugDemonTest, PossessingSavesTheHostSettingsAndReleasingRestoresThem)
{
    CDebugDemon* demon = Spawn({}, CJoystick(CPlatformJoystick::JOYSTICK_1));
    CActor*      host  = Actor(vector3(0.0f, 0.0f, -5.0f), "Runner");
    host->AddPublicSetting(0x40);
    demon->Possess(host, nullptr);
    EXPECT_TRUE(Shows(CDebugMessages::PLACE_TOP_LEFT, "Possessed: Runner"));
    EXPECT_STREQ(CDebugDemon::m_NameOfLastNonProxyPossessedActor, "Runner");
    EXPECT_EQ(host->m_PublicSettings & 0x40, 0u);
    EXPECT_NE(host->m_PublicSettings & CActor::PUBLIC_NEVER_UPDATES, 0u);
    EXPECT_EQ(demon->m_AnimationIndex, -1);
    EXPECT_EQ(demon->m_SteeringJoystickHandler.m_Count, 7);
    // The two controllers differ: the cameras went back at possession.
    EXPECT_EQ(demon->m_CamerasTaken, 0);
    EXPECT_FALSE(m_Camera->IsHidden());

    demon->ReleaseHost();
    EXPECT_EQ(demon->Host(), nullptr);
    EXPECT_NE(host->m_PublicSettings & 0x40, 0u);
    EXPECT_EQ(host->m_PublicSettings & CActor::PUBLIC_NEVER_UPDATES, 0u);
    EXPECT_EQ(demon->m_SteeringJoystickHandler.m_Count, 4);

    CDebugDemon::m_PossessAsProxy = 1;
    demon->SetPosition(0.0f, 0.0f, 0.0f);
    demon->SetRotations(0.0f, 0.0f, 0.0f);
    CActor* other = Actor(vector3(0.0f, 0.0f, -2.0f), "Double");
    demon->PossessTarget();
    EXPECT_EQ(demon->Host(), other);
    EXPECT_EQ(demon->m_ProxyName, "Runner");
    EXPECT_TRUE(Shows(CDebugMessages::PLACE_TOP_LEFT, "as proxy for: Runner"));
    EXPECT_EQ(CDebugDemon::m_PossessAsProxy, 0);
}

// Mode 1 drives the host relative to the camera from stick 1; L2 with
// D-pad left steps the mode; R1+R2 under L2 enters first person (mode 4)
// and leaves it back to the mode before.
TEST_F(DebugDemonTest, TheHostIsDrivenInItsControlModeAndFirstPersonRestoresTheMode)
{
    CDebugDemon* demon = Spawn();
    CActor*      host  = Actor(vector3(0.0f, 0.0f, 0.0f), "Host");
    demon->Possess(host, nullptr);
    EXPECT_EQ(demon->m_ControlMode, 0);
    Frame(*demon, 0x20);
    Frame(*demon, 0x28);
    EXPECT_EQ(demon->m_ControlMode, 1);
    EXPECT_EQ(host->m_Position, vector3(0.0f, 0.0f, 0.0f)); // L2 held: no driving

    Frame(*demon, 0x20);
    Frame(*demon, 0x20 | 0x40);
    Frame(*demon, 0x20 | 0xC0);
    EXPECT_EQ(demon->m_FirstPerson, 1);
    EXPECT_EQ(demon->m_ControlMode, 4);
    EXPECT_EQ(demon->m_CameraDistance, 0.0f);
    Frame(*demon, 0x20 | 0x40);
    Frame(*demon, 0x20 | 0xC0);
    EXPECT_EQ(demon->m_FirstPerson, 0);
    EXPECT_EQ(demon->m_ControlMode, 1);
    EXPECT_EQ(demon->m_CameraDistance, 10.0f);

    // Fix2D: stick 1 pushed up walks the host along its own flat forward.
    demon->m_ControlMode = 4;
    const vector3 start  = host->m_Position;
    Frame(*demon, 0, 0.0f, -1.0f);
    EXPECT_NEAR(host->m_Position.z - start.z, -1.0f, 1e-4f);
    EXPECT_EQ(std::string(CDebugDemon::ControlModeText(3)), "Fix3D: 3d-forward + <yaw> -- pitch + <sidestep>");
    EXPECT_EQ(std::string(CDebugDemon::ControlModeText(7)), "?");
}

TEST_F(DebugDemonTest, AHostDestroyedWhilePossessedEndsThePossession)
{
    CDebugDemon* demon = Spawn();
    CActor*      host  = Actor(vector3(0.0f, 0.0f, -5.0f), "Gone");
    demon->Possess(host, nullptr);
    m_Level->RemoveActor(host);
    m_Level->DeleteActor(host);
    Frame(*demon, 0, 0.5f, -1.0f, 0.5f, 0.5f);
    EXPECT_EQ(demon->Host(), nullptr);
    EXPECT_EQ(demon->m_SteeringJoystickHandler.m_Count, 4);
    demon->End();
    EXPECT_EQ(Demons(), 0);
}

TEST_F(DebugDemonTest, TipLinesShowWhileSeekingUnlessTheConfigurationHasNone)
{
    CDebugDemon* demon = Spawn();
    Frame(*demon, 0);
    EXPECT_TRUE(Shows(CDebugMessages::PLACE_TOP_LEFT, "D-pad: down=possess up=cancel right=text on/off"));
    demon->End();
    m_Game.m_pDebugMessages->Update(1.0f);

    CDebugDemon::CConfiguration none;
    none.m_TipTextLines = nullptr;
    CDebugDemon* quiet  = Spawn(none);
    Frame(*quiet, 0);
    EXPECT_TRUE(Texts(CDebugMessages::PLACE_TOP_LEFT).empty());
}

namespace
{
// A host that notes the modes it is set to.
class CModeHost : public CActor
{
public:
    int SetMode(int id, int) override
    {
        modes.push_back(id);
        return 1;
    }
    std::vector<int> modes;
};
} // namespace

// Of the bindings that match, the one with the largest mask wins (the first
// of equals); the buttons bound on the host controller do not steer.
TEST_F(DebugDemonTest, ModeButtonsPickTheLargestMatchingMaskAndKeepTheirButtonsFromSteering)
{
    CDebugDemon* demon = Spawn();
    CModeHost*   host  = new CModeHost;
    host->SetPosition(0.0f, 0.0f, 0.0f);
    m_Level->SpawnActor(host, nullptr);
    demon->Possess(host, nullptr);
    demon->m_ModeButtons = {{0, 11, 0x400, 0}, {0, 12, 0x400, 0x10}, {0, 13, 0x800, 0x10}, {0, 14, 0x400, 0x10}};
    const vector3 start  = host->m_Position;
    Frame(*demon, 0x10);
    Frame(*demon, 0x410); // Triangle pressed with L1 held
    ASSERT_EQ(host->modes.size(), 1u);
    EXPECT_EQ(host->modes[0], 12);
    Frame(*demon, 0);
    Frame(*demon, 0x400); // Triangle alone: only the first binding matches
    ASSERT_EQ(host->modes.size(), 2u);
    EXPECT_EQ(host->modes[1], 11);
    // Held on, Triangle (a bound button) does not drive the host forward.
    Frame(*demon, 0x400);
    EXPECT_EQ(host->m_Position, start);
}

// The host's type binds buttons to its modes ("m_pc" 0 is the host's own
// controller): possessing takes the bindings, and pressing one switches the
// host's mode, the larger mask winning when both match.
TEST_F(DebugDemonTest, ModeButtonsComeFromTheHostsTypeAndSwitchItsMode)
{
    const char           text[] = R"(*Actor = "$/Types/Walker.atr"
{
    *Actor_Code = "Object"
    *UserModes[4] = { "Stand", "Walk", "Run", "Other" }
    *Modes[4] = {
        *MODE = "Stand" { *PROP = { *m_f = 0 } }
        *MODE = "Walk" { *PROP = { *m_pc = 0 *m_pb = 2 } }
        *MODE = "Run" { *PROP = { *m_pc = 0 *m_pb = 2 *m_ps = 10 } }
        *MODE = "Other" { *PROP = { *m_pc = 2 *m_pb = 2 } }
    }
})";
    CPlainTextFileParser parser;
    parser.Load(text, int(sizeof(text) - 1));
    CActorTypeInfo* type = CActorTypeInfo::Load(parser);
    ASSERT_NE(type, nullptr);
    CDebugDemon* demon = Spawn();
    CActor*      host  = new CActor;
    host->SetActorTypeInfo(type);
    m_Level->SpawnActor(host, nullptr); // binds the type's modes to ids 1-4
    demon->Possess(host, nullptr);
    ASSERT_EQ(demon->m_ModeButtons.size(), 3u);
    const CDebugDemon::CModeButtons& run = demon->m_ModeButtons[1];
    EXPECT_EQ(run.joystick, 0);
    EXPECT_EQ(run.mode, 3);
    EXPECT_EQ(run.press, 0x2u);
    EXPECT_EQ(run.hold, 0x40u);
    EXPECT_EQ(demon->m_ModeButtons[2].joystick, 1);

    auto mode = [&] { return host->m_pMode ? host->m_pMode->m_CurrentId : 0; };
    Frame(*demon, 0x2); // D-pad right: Walk (Other is on controller 2)
    EXPECT_EQ(mode(), 2);
    Frame(*demon, 0x40);
    Frame(*demon, 0x42); // with R1 held both match: Run's larger mask wins
    EXPECT_EQ(mode(), 3);
    EXPECT_STREQ(host->ModeName(), "Run");
    demon->End();
    // The type goes before the level: the host lets go of its rows first.
    host->SetMode(0);
    host->SetActorTypeInfo(nullptr);
    delete type;
}

TEST_F(DebugDemonTest, AnimationChordsStepTheIndexAndPreviousStopsBelowZero)
{
    CDebugDemon* demon = Spawn();
    demon->Possess(Actor(vector3(0.0f, 0.0f, -5.0f), "Host"), nullptr);
    Frame(*demon, 0x20);
    Frame(*demon, 0x24); // L2 + D-pad down at -1: nothing
    EXPECT_EQ(demon->m_AnimationIndex, -1);
    EXPECT_TRUE(Texts(CDebugMessages::PLACE_TOP_RIGHT).empty());
    Frame(*demon, 0x20);
    Frame(*demon, 0x21); // next: the host has no animations, so back to 0
    EXPECT_EQ(demon->m_AnimationIndex, 0);
    Frame(*demon, 0x20);
    Frame(*demon, 0x24);
    EXPECT_EQ(demon->m_AnimationIndex, -1);
    EXPECT_TRUE(Shows(CDebugMessages::PLACE_TOP_RIGHT, "Animation #-1"));
}

// ---- The demon menu ------------------------------------------------------------------

namespace
{
class DemonMenuTest : public DebugDemonTest
{
protected:
    void Select(int id)
    {
        CDemonDebugMenu* menu = new CDemonDebugMenu(CJoystick());
        CLevel*          top  = m_Game.PushLevel((CLevel*)nullptr, true, false);
        top->SpawnActor(menu, nullptr);
        menu->SelectDemon(id);
        EXPECT_TRUE(menu->HasEnded());
    }
    CDebugDemon* First() const { return m_Level->m_pDebugDemons ? m_Level->m_pDebugDemons->Demon(0) : nullptr; }

    ScopedGlobal<bool> m_Step{DebugSettings::SingleStep.m_Enabled, false};
    ScopedGlobal<bool> m_Capture{DebugSettings::ScreenCapture.m_Allow, true};
    ScopedGlobal<bool> m_Hide{DebugSettings::ScreenCapture.m_HideDebugText, false};
};
} // namespace

TEST_F(DemonMenuTest, SelectingAKindStartsItAgainStopsItAndAnotherSwapsRestoringTheScreenShotSettings)
{
    Select(CDemonDebugMenu::ID_SCREEN_SHOT);
    ASSERT_EQ(Demons(), 1);
    EXPECT_TRUE(DebugSettings::SingleStep.m_Enabled);
    EXPECT_TRUE(Shows(CDebugMessages::PLACE_BOTTOM_LEFT, "Single stepping is now ON."));
    Select(CDemonDebugMenu::ID_SCREEN_SHOT);
    EXPECT_EQ(Demons(), 0);
    EXPECT_FALSE(DebugSettings::SingleStep.m_Enabled);
    EXPECT_TRUE(DebugSettings::ScreenCapture.m_Allow); // it was on before
    EXPECT_TRUE(Shows(CDebugMessages::PLACE_BOTTOM_LEFT, "Single stepping is now OFF."));

    Select(CDemonDebugMenu::ID_SCREEN_SHOT);
    Select(CDemonDebugMenu::ID_RAY_CAST);
    ASSERT_EQ(Demons(), 1);
    EXPECT_NE(dynamic_cast<CRayCastDemon*>(First()), nullptr);
    EXPECT_FALSE(DebugSettings::SingleStep.m_Enabled);
    EXPECT_EQ(m_Level->m_pDebugDemons->WidgetIdOfLastCreatedDemon(), 2u);
}

TEST_F(DemonMenuTest, AnotherToolsDemonFirstInTheListEndsWithoutTouchingTheScreenShotSettings)
{
    Select(CDemonDebugMenu::ID_SCREEN_SHOT);
    CDebugDemon* tool = new CDebugDemon(CJoystick(), CJoystick(), {});
    m_Level->m_pDebugDemons->m_Demons.insert(m_Level->m_pDebugDemons->m_Demons.begin(), tool);
    m_Level->SpawnActor(tool, nullptr);
    Select(CDemonDebugMenu::ID_SCREEN_SHOT);
    EXPECT_TRUE(tool->HasEnded());
    EXPECT_TRUE(DebugSettings::SingleStep.m_Enabled); // the screen-shot demon still runs
    ASSERT_EQ(Demons(), 1);
}

TEST_F(DemonMenuTest, RayCastSizesHaveFloorsAndCarryOverToTheNextDemon)
{
    ScopedGlobal<float> radius(CRayCastDemon::m_Radius, 0.1f), length(CRayCastDemon::m_Length, 5.0f);
    Select(CDemonDebugMenu::ID_RAY_CAST);
    CDebugDemon* demon = First();
    ASSERT_NE(demon, nullptr);
    for (int i = 0; i < 20; ++i)
        Frame(*demon, 0x8 | 0x4);
    EXPECT_EQ(CRayCastDemon::m_Radius, 0.0f);
    EXPECT_EQ(CRayCastDemon::m_Length, 1.0f);
    Frame(*demon, 0x2 | 0x1);
    EXPECT_NEAR(CRayCastDemon::m_Radius, 0.02f, 1e-6f);
    EXPECT_NEAR(CRayCastDemon::m_Length, 1.5f, 1e-6f);
    EXPECT_TRUE(Shows(CDebugMessages::PLACE_BOTTOM_LEFT, "Radius:  0.02"));
    Select(CDemonDebugMenu::ID_RAY_CAST);
    EXPECT_EQ(Demons(), 0);
    Select(CDemonDebugMenu::ID_RAY_CAST);
    EXPECT_NEAR(CRayCastDemon::m_Length, 1.5f, 1e-6f);
}

TEST_F(DemonMenuTest, TheSelectorHandsItsTargetOverInTheRenderPassAndTheDestroyerEndsItsTarget)
{
    CActor* target = Actor(vector3(0.0f, 0.0f, -5.0f), "Crate");
    Select(CDemonDebugMenu::ID_ACTOR_SELECTOR);
    CDebugDemon* selector = First();
    ASSERT_NE(selector, nullptr);
    selector->SetPosition(0.0f, 0.0f, 0.0f);
    selector->SetRotations(0.0f, 0.0f, 0.0f);
    Frame(*selector, 0x4);
    EXPECT_EQ(selector->Host(), nullptr); // D-pad down selects, never possesses
    EXPECT_EQ(ActorProfiling::TargetActor, nullptr);
    selector->Render();
    EXPECT_EQ(ActorProfiling::TargetActor, target);
    // From now on only the selected actor's work is timed.
    CEventTimer& timer = DebugEventTimers::ActorSoundsTimer;
    const s32    count = timer.m_Count;
    {
        ActorProfiling::CTiming other(*selector, timer);
    }
    EXPECT_EQ(timer.m_Count, count);
    {
        ActorProfiling::CTiming selected(*target, timer);
    }
    EXPECT_EQ(timer.m_Count, count + 1);

    Select(CDemonDebugMenu::ID_ACTOR_DESTROYER);
    CDebugDemon* destroyer = First();
    ASSERT_NE(destroyer, nullptr);
    EXPECT_EQ(Demons(), 1);
    destroyer->SetPosition(0.0f, 0.0f, 0.0f);
    destroyer->SetRotations(0.0f, 0.0f, 0.0f);
    Frame(*destroyer, 0);
    Frame(*destroyer, 0x4);
    EXPECT_TRUE(target->HasEnded());
    Frame(*destroyer, 0);
    Frame(*destroyer, 0x400); // Triangle cancels the destroyer
    EXPECT_TRUE(destroyer->HasEnded());
    EXPECT_EQ(Demons(), 0);
}
