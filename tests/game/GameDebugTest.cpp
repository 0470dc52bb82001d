// The game's debug aids: frame stepping and time scaling from controller 1,
// quick reload keeping the players in place, screenshots into the output
// folder, and the level-stack display.
#include "game/GameDebug.h"

#include "GameFixture.h"
#include "actors/ActorInstanceValues.h"
#include "actors/ActorTypeInfo.h"
#include "actors/behaviours/ActorJoystick.h"
#include "actors/engine/TimedDebugMessage.h"
#include "audio/AudioDriver.h"
#include "base/x_stdio.h"
#include "cameras/Camera.h"
#include "data/PlainTextFileParser.h"
#include "debug/DebugMessages.h"
#include "devtools/FakeJoystickInput.h"
#include "devtools/LevelSelectDebugMenu.h"
#include "engine/input/InputManager.h"
#include "game/GameControllers.h"
#include "game/GameSettings.h"
#include "host/gslib.h"
#include "host/outfiles.h"
#include "particles/ParticleContainer.h"
#include "particles/ParticleSystem.h"
#include "ps2render/AlphaManager.h"
#include "support/ScopedGlobals.h"

#include <cstring>
#include <filesystem>

namespace
{
// Controller 1's buttons for the next call.
void Pad(u32 held, u32 just = 0)
{
    // Held and newly pressed buttons are set independently, so Pad(4) is a button that has been
    // down for a while and Pad(4, 4) one pressed this frame. The state stays until the next call,
    // and Pad(0) releases both.
    CInputManager::SetButtonsDown(CPlatformJoystick::JOYSTICK_0, held);
    CInputManager::SetButtonsJustDown(CPlatformJoystick::JOYSTICK_0, just);
}

// Base for the debug tests. The debug settings are globals, so SetUp copies five groups of them
// and TearDown puts them back. A test that changes another group, such as the time scale or the
// actor summary, has to restore it itself.
class GameDebugTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        m_SingleStep    = DebugSettings::SingleStep;
        m_Capture       = DebugSettings::ScreenCapture;
        m_Narrative     = DebugSettings::Narrative;
        m_Fps           = DebugSettings::Fps;
        m_Miscellaneous = DebugSettings::Miscellaneous;
        Pad(0);
    }
    void TearDown() override
    {
        // The pad state lives in the input manager, not in the game, so a button left down here
        // would reach the next test.
        Pad(0);
        DebugSettings::SingleStep    = m_SingleStep;
        DebugSettings::ScreenCapture = m_Capture;
        DebugSettings::Narrative     = m_Narrative;
        DebugSettings::Fps           = m_Fps;
        DebugSettings::Miscellaneous = m_Miscellaneous;
        GameTest::TearDown();
    }
    // The text of the first message in a place that starts with prefix.
    std::string Message(CDebugMessages::PlaceType place, const std::string& prefix) const
    {
        // Yields an empty string when nothing matches, so comparing with "" checks that a message
        // is absent.
        for (const CDebugMessage* m : m_Game->m_pDebugMessages->Messages(place))
            if (std::string(m->Text()).compare(0, prefix.size(), prefix) == 0)
                return m->Text();
        return "";
    }
    // A game level (d_t 1) on the stack.
    CLevel* GameLevel(const char* name)
    {
        // The kind is set after the push, and the events the push recorded are dropped so that a
        // later count starts from zero.
        CLevel* level                   = Push(name);
        level->m_Properties.m_LevelKind = LEVEL_KIND_GAME;
        Events().clear();
        return level;
    }
    int Updates() const
    {
        int n = 0;
        // Seven is the length of "update " with its space, so only events that begin with the
        // whole word are counted. Each comparison adds 0 or 1.
        for (const std::string& e : Events())
            n += e.compare(0, 7, "update ") == 0;
        return n;
    }

    DebugSettings::CSingleStepSettings    m_SingleStep;
    DebugSettings::CScreenCaptureSettings m_Capture;
    DebugSettings::CNarrativeSettings     m_Narrative;
    DebugSettings::CFpsSettings           m_Fps;
    DebugSettings::CMiscellaneousSettings m_Miscellaneous;
};
} // namespace

TEST_F(GameDebugTest, SingleStepHoldsTheGameAndTheDpadStepsRunsAndHolds)
{
    GameLevel("$/Levels/A.atr");
    DebugSettings::SingleStep.m_Enabled = true;
    DebugSettings::SingleStep.m_Fps     = 10.0f;
    // Runs one 0.05 s frame and returns how many level updates it caused. The events are cleared
    // first, so the result is for this frame alone: 0 means held, 1 means the game advanced.
    auto frame                          = [&](u32 held, u32 just)
    {
        Events().clear();
        Pad(held, just);
        m_Game->Update(0.05f);
        return Updates();
    };
    EXPECT_EQ(frame(0, 0), 0); // held at once
    EXPECT_EQ(frame(0, 0), 0);
    EXPECT_EQ(frame(4, 4), 1); // D-pad down: one step
    // Still held but no longer newly pressed: a step needs a fresh press, so keeping the button
    // down does not repeat it.
    EXPECT_EQ(frame(4, 0), 0);
    // D-pad right: 10 frames a second while held (0.05 s frames).
    int stepped = 0;
    // Eight frames of 0.05 s make 0.4 s, and at 10 steps a second that is 4 updates, one in every
    // second frame.
    for (int i = 0; i < 8; ++i)
        stepped += frame(2, 0);
    EXPECT_EQ(stepped, 4);
    // D-pad up toggles running and holding.
    EXPECT_EQ(frame(1, 1), 1);
    // The toggle lasts after the button is released: the game keeps running until the next press
    // of up, which holds it in the same frame.
    EXPECT_EQ(frame(0, 0), 1);
    EXPECT_EQ(frame(1, 1), 0);
    EXPECT_EQ(frame(0, 0), 0);

    // D-pad and a shoulder button together freeze the stepping buttons for
    // 0.3 s after the pair is let go.
    EXPECT_EQ(frame(2 | 0x40, 0), 0);
    EXPECT_EQ(frame(4, 4), 0);
    // These calls bypass Update, and the press stays set for both. One 0.05 s frame has already
    // passed since the pair was let go, so 0.2 s more makes 0.25 s and the press is still ignored.
    // Another 0.1 s passes the 0.3 s limit and the step is allowed.
    Pad(4, 4);
    EXPECT_FALSE(m_Game->DebugManageFrameStepping(0.2f));
    EXPECT_TRUE(m_Game->DebugManageFrameStepping(0.1f));

    // A level of kind 0 on top is never held; switching off runs at once.
    m_Game->TopLevel()->m_Properties.m_LevelKind = 0;
    EXPECT_EQ(frame(0, 0), 1);
    m_Game->TopLevel()->m_Properties.m_LevelKind = LEVEL_KIND_GAME;
    DebugSettings::SingleStep.m_Enabled          = false;
    EXPECT_EQ(frame(0, 0), 1);
}

TEST_F(GameDebugTest, FixedStepFramesAdvanceOnlyWhenStepped)
{
    GameLevel("$/Levels/A.atr");
    // Run before single stepping is switched on, so the frame without time is used up and cannot
    // hide or add an update in the count below.
    m_Game->DoUpdate(); // the first frame after a push has no time
    DebugSettings::SingleStep.m_Enabled = true;
    int updates                         = 0;
    for (int i = 0; i < 4; ++i)
    {
        // DoUpdate is given no frame time, unlike Update, so the host timer has to be moved on
        // before each call.
        HOST_TimerAdvanceFrame();
        Events().clear();
        // Only the third of the four frames carries a press of D-pad down, so exactly one update
        // is expected from the loop.
        Pad(i == 2 ? 4 : 0, i == 2 ? 4 : 0);
        m_Game->DoUpdate();
        updates += Updates();
    }
    EXPECT_EQ(updates, 1);
}

TEST_F(GameDebugTest, TimeScalingStepsCoarselyAndFinelyWithinItsLimits)
{
    GameLevel("$/Levels/A.atr");
    m_Game->m_pSettings                        = new CGameSettings;
    m_Game->m_pSettings->m_TimeScaleButtons[0] = 0x10;        // fine up: L1
    m_Game->m_pSettings->m_TimeScaleButtons[1] = 0x10 | 0x40; // coarse up: L1 + R1
    m_Game->m_pSettings->m_TimeScaleButtons[2] = 0x20;        // fine down: L2
    m_Game->m_pSettings->m_TimeScaleButtons[3] = 0x20 | 0x80; // coarse down: L2 + R2
    // A reference to the global setting, so each read below sees what the game just wrote, and an
    // assignment changes the game's scale directly.
    float& scale                               = DebugSettings::Time.m_TimeScale;
    // Each press is a new action and acts at once.
    auto press = [&](u32 buttons)
    {
        Pad(buttons);
        m_Game->DebugManageTimeScaling(0.01f);
        Pad(0);
        m_Game->DebugManageTimeScaling(0.01f);
        return scale;
    };
    // The coarse step depends on the range: 0.01 below 0.1, 0.1 from there to 1, and 1 above that.
    // The coarse chord also contains the fine button, and must act as coarse only.
    scale = 1.0f;
    EXPECT_NEAR(press(0xA0), 0.9f, 1e-4f);
    // Eight more steps of 0.1 take 0.9 to 0.1. The check after them is exact, so rounding error
    // gathered over the steps must not be left in the scale; otherwise the change to the smaller
    // step could come one press late.
    for (int i = 0; i < 8; ++i)
        press(0xA0);
    EXPECT_EQ(scale, 0.1f);
    EXPECT_NEAR(press(0xA0), 0.09f, 1e-4f);
    // Eight of these presses go from 0.09 to 0.01. The other twelve must leave the scale at that
    // lower limit and never reach zero.
    for (int i = 0; i < 20; ++i)
        press(0xA0);
    EXPECT_NEAR(scale, 0.01f, 1e-5f);
    // Nine steps of 0.01 lead from 0.01 back to 0.1, and the next nine of 0.1 lead to 1. Both ends
    // are compared exactly, as on the way down.
    for (int i = 0; i < 9; ++i)
        press(0x50);
    EXPECT_EQ(scale, 0.1f);
    for (int i = 0; i < 9; ++i)
        press(0x50);
    EXPECT_EQ(scale, 1.0f);
    EXPECT_EQ(press(0x50), 2.0f);
    EXPECT_EQ(press(0x50), 3.0f);
    // The fine step is 0.1 even here, where the coarse step is a whole 1.
    EXPECT_NEAR(press(0x10), 3.1f, 1e-4f); // fine up
    EXPECT_EQ(Message(CDebugMessages::PLACE_BOTTOM_LEFT, "Time scale:"), "Time scale:   3.10");

    // A held combination repeats after 0.3 s, then faster.
    scale = 1.0f;
    // Pressed once and never released during the loop, so every change after the first comes from
    // the repeat.
    Pad(0x10);
    std::vector<int> repeats;
    for (int frame = 0; frame < 100; ++frame)
    {
        // The test records the frames in which the scale changed, not its values. Frame 0 is the
        // press itself, and the gap from the second to the third change must be longer than the
        // gap from the third to the fourth.
        const float before = scale;
        m_Game->DebugManageTimeScaling(0.01f);
        if (scale != before)
            repeats.push_back(frame);
    }
    // Stops the test here if there were too few changes, since the lines below index up to element
    // 3.
    ASSERT_GE(repeats.size(), 4u);
    EXPECT_EQ(repeats[0], 0);
    EXPECT_NEAR(repeats[1], 30, 1); // 0.3 s of 0.01 s frames
    EXPECT_LT(repeats[3] - repeats[2], repeats[2] - repeats[1]);
    // One call with the button up ends the held action, so its repeat does not carry on into a
    // later test. The scale is set back by hand because the fixture does not save it.
    Pad(0);
    m_Game->DebugManageTimeScaling(0.01f);
    scale = 1.0f;
}

TEST_F(GameDebugTest, QuickReloadRestoresTheSavedPlayersThatStillExist)
{
    CLevel* level = GameLevel("$/Levels/A.atr");
    CActor* players[2];
    for (int i = 0; i < 2; ++i)
    {
        players[i]              = new CActor;
        // Flag 8 makes the actor count as a player, both for finding the level and for
        // PlayerCount.
        players[i]->m_TypeFlags = 8;
        // Each player gets its own position, (1, 0, 0) and (2, 0, 0), so the restore below shows
        // which saved entry was used.
        players[i]->SetPosition(float(i + 1), 0.0f, 0.0f);
        players[i]->SetOrientation(radian3(0.0f, float(i), 0.0f));
        level->SpawnActor(players[i], nullptr);
    }
    EXPECT_EQ(m_Game->FindLevelWithPlayers(), 0);
    m_Game->SetPreviousLevelName("$/Levels/A.atr");
    // A restart only marks the level dead and files a push request; the replacement is made later.
    // With quick reload off no player positions are recorded.
    m_Game->RestartLevel("again");
    EXPECT_EQ(m_Game->m_SavedPlayerCount, 0); // quick reload off: nothing saved
    EXPECT_TRUE(level->IsDead());
    EXPECT_EQ(m_Game->m_PushRequest.m_SecondName, "again");
    // Undoes the restart by hand, reviving the level and emptying the request, so that the button
    // press below starts from an untouched level.
    level->SetDead(false);
    m_Game->m_PushRequest = CGame::CLevelCreationInfo();

    // D-pad left on the controller player 0 holds reloads the level.
    DebugSettings::Miscellaneous.m_QuickReload = true;
    // Player 0 is moved to the second controller to show that the reload button is read from the
    // player's own controller and not from a fixed one. Pad only drives the first, so the button
    // is set and cleared directly.
    CActorJoystick::AddJoystick(*players[0])->SetJoystick(CPlatformJoystick::JOYSTICK_1);
    CInputManager::SetButtonsJustDown(CPlatformJoystick::JOYSTICK_1, 8);
    // One update of zero length does the whole reload: it saves both players, drops the old level
    // and puts the new one on the stack. The new level starts without players, so the saved
    // entries wait until they are restored.
    m_Game->Update(0.0f);
    CInputManager::SetButtonsJustDown(CPlatformJoystick::JOYSTICK_1, 0);
    EXPECT_EQ(m_Game->m_SavedPlayerCount, 2);
    CLevel* reloaded = m_Game->TopLevel();
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->PlayerCount(), 0);

    // The reloaded level has one player: only the first is put back.
    CActor* player      = new CActor;
    player->m_TypeFlags = 8;
    reloaded->SpawnActor(player, nullptr);
    // Saved entries are matched to players in order: the first goes to the only player and the
    // second is dropped. The restore uses up the save, leaving the count at zero and the pointer
    // null, so it cannot be applied twice.
    m_Game->RestorePlayerPositionsAndOrientations();
    EXPECT_EQ(player->m_Position, vector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(m_Game->m_SavedPlayerCount, 0);
    EXPECT_EQ(m_Game->m_pSavedPlayerPositions, nullptr);
}

TEST_F(GameDebugTest, ScreenshotsAreNumberedBitmapsInTheOutputFolder)
{
    DebugSettings::ScreenCapture.m_Allow      = true;
    // The setting counts controllers from 1, so 1 is the controller that Pad drives as JOYSTICK_0.
    DebugSettings::ScreenCapture.m_Controller = 1;
    // Only a chord completed by a new press takes a picture.
    Pad(0x4);
    EXPECT_FALSE(m_Game->CheckForScreenShot());
    // The same chord now has one button newly pressed. That is enough: the other may have been
    // down already.
    Pad(0x4 | 0x20, 0x20);
    EXPECT_TRUE(m_Game->CheckForScreenShot());

    // Sets the count of written files to zero, so that the checks below see only the screenshots.
    HOST_ForgetFilesWritten();
    // The chord is still set from above and the pad does not change between the calls, so each of
    // them sees a new press and takes its own picture.
    m_Game->SaveScreenShotIfRequested();
    m_Game->SaveScreenShotIfRequested();
    EXPECT_TRUE(std::filesystem::exists(m_Dir / "Shot0001.bmp"));
    EXPECT_TRUE(std::filesystem::exists(m_Dir / "Shot0002.bmp"));
    EXPECT_EQ(HOST_FilesWritten(), 2);
    // 54 bytes of bitmap headers and three bytes for each pixel: 54 + 860160 = 860214. A row is
    // 1920 bytes, a multiple of four, so the format needs no padding.
    EXPECT_EQ(std::filesystem::file_size(m_Dir / "Shot0001.bmp"), 54u + 640u * 448u * 3u);

    // A failed capture says so and does not use up a number.
    HOST_GsFailStoreImages(1);
    m_Game->SaveScreenShot();
    EXPECT_EQ(Message(CDebugMessages::PLACE_BOTTOM_LEFT, "Screen capture"), "Screen capture failed");
    EXPECT_EQ(HOST_FilesWritten(), 2);
    m_Game->SaveScreenShot();
    EXPECT_TRUE(std::filesystem::exists(m_Dir / "Shot0003.bmp"));

    // A picture that cannot be written says so.
    HOST_Config().outDir = (m_Dir / "missing/folder").c_str();
    m_Game->SaveScreenShot();
    EXPECT_EQ(Message(CDebugMessages::PLACE_BOTTOM_LEFT, "Screen capture"), "Screen capture could not be saved");
}

TEST_F(GameDebugTest, TheNarrativeShowsEachLevelsStatusLine)
{
    // The two flags say whether the level lets others render and lets others update, which the
    // status line shows as ndo and uo here. The name is long enough that the narrative has to cut
    // it.
    CLevel* a = Push("$/Levels/Aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.atr", false, true);
    CLevel* b = Push("$/Levels/B.atr", true, false);
    b->SetRendered(false);
    CActor* p      = new CActor;
    p->m_TypeFlags = 8;
    a->SpawnActor(p, nullptr);
    a->m_StaticMeshTriangles = 12;

    char  text[64];
    // Writes between the two pointers and returns the position of the terminating null, so that
    // the caller can append more text from there.
    char* end = AddLevelStatus(text, text + sizeof(text), *a);
    EXPECT_STREQ(text, "[1p0c,u,d,uo,ndo]");
    EXPECT_EQ(end, text + std::strlen(text));
    // Eight bytes hold seven characters and the null, so the text ends after "[1p0c,u".
    AddLevelStatus(text, text + 8, *a); // cut, never overrun
    EXPECT_STREQ(text, "[1p0c,u");

    EXPECT_STREQ(RightPart("0123456789", 25), "0123456789");
    EXPECT_STREQ(RightPart("0123456789", 4), "6789");

    DebugSettings::Narrative.m_Levels       = true;
    // The threshold is in milliseconds while the frame times are in seconds: 0.01 s is 10 ms and
    // not slow, 0.03 s is 30 ms and slow. That gives 1 of 2 frames, or 50%.
    DebugSettings::Fps.m_SlowFrameThreshold = 20;
    m_Game->CountSlowFrames(0.01f);
    m_Game->CountSlowFrames(0.03f);
    m_Game->UpdateNarrative();
    // The level pushed last is listed first. Names appear in lower case with backslashes and
    // without the leading "$/", and a long one keeps its end, where the file name is.
    EXPECT_EQ(Message(CDebugMessages::PLACE_BOTTOM_LEFT, "-- "),
              "-- [0p0c,u,nd,nuo,do] levels\\b.atr(0 tri)\n"
              "-- [1p0c,u,d,uo,ndo] aaaaaaaaaaaaaaaaaaaaa.atr(12 tri)\n"
              "    1 frames >  20ms out of     2 (50.0%)");
}

namespace
{
// The profiling switches, restored after each test.
class GameProfilingTest : public GameDebugTest
{
protected:
    void SetUp() override
    {
        GameDebugTest::SetUp();
        m_Performance = DebugSettings::Performance;
        m_Deferred    = DebugSettings::ActorDeferredUpdate;
        m_Particles   = DebugSettings::ParticleProfileSettings;
        m_Rendering   = DebugSettings::Rendering;
    }
    void TearDown() override
    {
        // The settings are put back from copies, but the two cost profiles are not saved in SetUp
        // and simply return to their defaults.
        DebugSettings::Performance             = m_Performance;
        DebugSettings::ActorDeferredUpdate     = m_Deferred;
        DebugSettings::ParticleProfileSettings = m_Particles;
        DebugSettings::Rendering               = m_Rendering;
        DebugSettings::ActorCostProfile.Reset();
        DebugSettings::MaterialCostProfile.Reset();
        GameDebugTest::TearDown();
    }
    // Frames of the debug step of `dt` seconds until the setting goes back
    // to none (at most 500); -1 when it never does.
    int FramesUntilCleared(const s32& setting, float dt)
    {
        // The debug step takes no time argument and reads the game's frame time, so it is set
        // here. It stays set afterwards, and later direct calls use the same value.
        m_Game->m_FrameTime = dt;
        // Counting starts at 1, so the result includes the call that cleared the setting and, if
        // the countdown was not yet armed, the call that armed it.
        for (int frame = 1; frame <= 500; ++frame)
        {
            m_Game->ManageDebugAndProfilingInfo();
            if (setting == 0)
                return frame;
        }
        return -1;
    }

    DebugSettings::CPerformanceSettings         m_Performance;
    DebugSettings::CActorDeferredUpdateSettings m_Deferred;
    DebugSettings::CParticleProfileSettings     m_Particles;
    DebugSettings::CRenderSettings              m_Rendering;
};

// Counts the requests for its debug figures.
class CCountingParticleSystem : public CParticleSystem
{
public:
    void DePro_UpdateDebugAndProfileInformation() override { ++m_Gathered; }
    int  m_Gathered = 0;
};

// A scripted input that ends itself after a given number of updates and reports its deletion
// through a counter. The counter belongs to the test and must outlive the script.
class CScriptForFrames : public CFakeJoystickInput
{
public:
    CScriptForFrames(int frames, int* deleted) : CFakeJoystickInput("a"), m_Frames(frames), m_pDeleted(deleted) {}
    ~CScriptForFrames() override { ++*m_pDeleted; }
    void Update(float) override
    {
        // A null cursor is the sign that the script has ended. The count is reduced before the
        // test, so a script made for 1 frame ends in its first update.
        if (--m_Frames <= 0)
            m_Cursor = nullptr;
    }
    int  m_Frames;
    int* m_pDeleted;
};
} // namespace

TEST_F(GameProfilingTest, TriangleCountPrintsWaitForTheirCountdownAndClearTheirSetting)
{
    CLevel* level = GameLevel("$/Levels/A.atr");
    CActor* actor = new CActor;
    level->SpawnActor(actor, nullptr);
    DebugSettings::CPerformanceSettings& p = DebugSettings::Performance;
    // Pairs each print setting with whether its print also clears the actors' drawn mark. Only the
    // three prints of rendered triangles do.
    struct
    {
        s32* setting;
        bool clearsDrawn;
    } prints[] = {
        {&p.m_PrintAllActorTriangles, false},          {&p.m_PrintAllStaticMeshTriangles, false},
        {&p.m_PrintAllDynamicMeshTriangles, false},    {&p.m_PrintRenderedActorTriangles, true},
        {&p.m_PrintRenderedStaticMeshTriangles, true}, {&p.m_PrintRenderedDynamicMeshTriangles, true},
    };
    for (const auto& print : prints)
    {
        SCOPED_TRACE(print.clearsDrawn);
        // Set again for every entry, because a print of rendered triangles before it would have
        // cleared the mark.
        actor->m_PrivateFlags |= CActor::PRIVATE_DRAWN;
        *print.setting = DebugSettings::CPerformanceSettings::PRINT_TRIANGLES_IN_A_FEW_FRAMES;
        // Armed at 0.05 s, then counted down by 0.02 s frames.
        EXPECT_EQ(FramesUntilCleared(*print.setting, 0.02f), 4);
        EXPECT_EQ((actor->m_PrivateFlags & CActor::PRIVATE_DRAWN) == 0, print.clearsDrawn);
        *print.setting = DebugSettings::CPerformanceSettings::PRINT_TRIANGLES_IN_A_SECOND;
        // One call to arm and eight of 0.25 s, so this delay runs for 2 s.
        EXPECT_EQ(FramesUntilCleared(*print.setting, 0.25f), 9);
    }

    // Nothing counts down under a level that runs in real time.
    level->m_Properties.m_LevelKind = 0;
    p.m_PrintAllActorTriangles      = DebugSettings::CPerformanceSettings::PRINT_TRIANGLES_IN_A_FEW_FRAMES;
    // 500 frames of 0.02 s are 10 s, far beyond either delay, so -1 means the countdown is not
    // running at all.
    EXPECT_EQ(FramesUntilCleared(p.m_PrintAllActorTriangles, 0.02f), -1);
}

TEST_F(GameProfilingTest, ActorCostsAreZeroedWhenArmedAndTheRepeatSwitchesDeferral)
{
    CLevel* level = GameLevel("$/Levels/A.atr");
    CActor* actor = new CActor;
    level->SpawnActor(actor, nullptr);
    DebugSettings::CPerformanceSettings& p = DebugSettings::Performance;

    // A cost from before the request must not enter the report, so arming the countdown sets it
    // back to zero.
    actor->m_UpdateCost = 3.0f;
    p.m_PrintActorCosts = DebugSettings::CPerformanceSettings::PRINT_ACTOR_COSTS_IN_A_SECOND;
    m_Game->m_FrameTime = 0.5f;
    m_Game->ManageDebugAndProfilingInfo();
    EXPECT_EQ(actor->m_UpdateCost, 0.0f);
    // The call above has already armed the countdown, so only the four frames of 0.5 s that make
    // up 2 s are counted.
    EXPECT_EQ(FramesUntilCleared(p.m_PrintActorCosts, 0.5f), 4);

    // Repeating: every 4 s the report is taken with the other deferral mode.
    const bool mayDefer = DebugSettings::ActorDeferredUpdate.m_MayDefer;
    p.m_PrintActorCosts = DebugSettings::CPerformanceSettings::PRINT_ACTOR_COSTS_REPEAT;
    std::vector<int> flips;
    bool             current = mayDefer;
    for (int frame = 1; frame <= 20; ++frame)
    {
        m_Game->ManageDebugAndProfilingInfo();
        // Records the frame of each change and then follows it, so a change back is noticed too.
        // With 0.5 s frames, one call arms and eight count down 4 s, which puts the changes at
        // frames 9 and 18.
        if (DebugSettings::ActorDeferredUpdate.m_MayDefer != current)
        {
            flips.push_back(frame);
            current = !current;
        }
    }
    EXPECT_EQ(flips, (std::vector<int>{9, 18}));
    EXPECT_EQ(p.m_PrintActorCosts, DebugSettings::CPerformanceSettings::PRINT_ACTOR_COSTS_REPEAT);
    // Run the countdown out so that no other test finds it armed.
    p.m_PrintActorCosts = DebugSettings::CPerformanceSettings::PRINT_ACTOR_COSTS_IN_A_FEW_FRAMES;
    FramesUntilCleared(p.m_PrintActorCosts, 0.5f);
}

TEST_F(GameProfilingTest, OneShotPagesClearTheirSwitchesAndMaterialPrintsWaitAFrame)
{
    GameLevel("$/Levels/A.atr");
    DebugSettings::CPerformanceSettings& p = DebugSettings::Performance;
    p.m_PrintOctreeSizes                   = true;
    p.m_PrintLoadedMaterials               = true;
    m_Game->ManageDebugAndProfilingInfo();
    // The octree page is done in the same call, while a material print takes one call to get ready
    // and is made in the next.
    EXPECT_FALSE(p.m_PrintOctreeSizes);
    EXPECT_TRUE(p.m_PrintLoadedMaterials);
    // Requested one call later than the loaded materials, so it also finishes one call later: each
    // print waits for its own frame.
    p.m_PrintRenderedMaterials = true;
    m_Game->ManageDebugAndProfilingInfo();
    EXPECT_FALSE(p.m_PrintLoadedMaterials);
    EXPECT_TRUE(p.m_PrintRenderedMaterials);
    m_Game->ManageDebugAndProfilingInfo();
    EXPECT_FALSE(p.m_PrintRenderedMaterials);

    // Reset requests put the cost profiles back to their defaults.
    DebugSettings::ActorCostProfile.m_Show     = 5;
    DebugSettings::ActorCostProfile.m_Reset    = true;
    DebugSettings::MaterialCostProfile.m_Show  = 5;
    DebugSettings::MaterialCostProfile.m_Reset = true;
    m_Game->ManageDebugAndProfilingInfo();
    EXPECT_EQ(DebugSettings::ActorCostProfile.m_Show, 0);
    // The request clears itself, so a single reset does not keep wiping the profile in later
    // frames.
    EXPECT_FALSE(DebugSettings::ActorCostProfile.m_Reset);
    EXPECT_EQ(DebugSettings::MaterialCostProfile.m_Show, 0);
}

TEST_F(GameProfilingTest, TheGameLevelsParticleSystemsTakeTheProfileScale)
{
    CLevel*                  level                     = GameLevel("$/Levels/A.atr");
    CCountingParticleSystem* system                    = new CCountingParticleSystem;
    level->m_pParticles->m_pParticleSystem             = system;
    DebugSettings::ParticleProfileSettings.m_TimeScale = 0.25f;
    m_Game->ManageDebugAndProfilingInfo();
    EXPECT_EQ(system->m_TimeScale, 0.25f);
    EXPECT_EQ(level->m_pParticles->GetPostEffectParticleSystem(), system); // the post effects draw the same
    EXPECT_EQ(system->m_Gathered, 0);                                      // no particle page is on

    // Zero is a real choice for this page and switches it on, so it must not be taken for "off".
    // From now on the system is asked for its figures in each call.
    DebugSettings::ParticleProfileSettings.m_EmitterAllocations = 0;
    m_Game->ManageDebugAndProfilingInfo();
    EXPECT_EQ(system->m_Gathered, 1);

    // A menu level on top: the particles are left alone.
    level->m_Properties.m_LevelKind                    = LEVEL_KIND_MENU;
    DebugSettings::ParticleProfileSettings.m_TimeScale = 2.0f;
    m_Game->ManageDebugAndProfilingInfo();
    // Neither the new scale nor another request for figures has reached the system, although the
    // page is still on.
    EXPECT_EQ(system->m_TimeScale, 0.25f);
    EXPECT_EQ(system->m_Gathered, 1);
}

TEST_F(GameProfilingTest, AlphaStatsShowThisFramesTrianglesAndTheMostEver)
{
    CAlphaManager      alpha;
    // Makes the local manager the installed one for this scope. It is declared after the manager,
    // so it is destroyed first and the global never refers to a dead object.
    ScopedAlphaManager installed(&alpha);
    DebugSettings::Rendering.m_AlphaStats = true;
    // The frame's draws have rewound the queue: the figure is the most drawn.
    alpha.m_PeakTriangles = 300;
    m_Game->UpdateNarrative();
    EXPECT_EQ(Message(CDebugMessages::PLACE_BOTTOM_LEFT, "Alpha:"), "Alpha:  300/1024 (max:300)");
    // The peak is reset once it is shown, so each frame starts its own. The overall maximum is
    // kept elsewhere, which is why 300 is still shown below.
    EXPECT_EQ(alpha.m_PeakTriangles, 0);
    // Nothing drawn this frame: what is queued counts.
    alpha.m_TriangleCount = 100;
    m_Game->UpdateNarrative();
    EXPECT_EQ(Message(CDebugMessages::PLACE_BOTTOM_LEFT, "Alpha:"), "Alpha:  100/1024 (max:300)");
    // The queue's own count is only read: these triangles have not been drawn yet.
    EXPECT_EQ(alpha.m_TriangleCount, 100);
}

TEST_F(GameDebugTest, ScriptedInputsRunEachFrameAndGoWhenTheyEnd)
{
    int deleted = 0;
    // The list takes ownership: the game deletes a script in the same update in which it ends, so
    // the test must not keep a pointer to it.
    m_Game->m_FakeJoystickInputs.push_back(new CScriptForFrames(1, &deleted));
    m_Game->m_FakeJoystickInputs.push_back(new CScriptForFrames(3, &deleted));
    m_Game->UpdateFakeJoystickInputs(0.1f);
    EXPECT_EQ(deleted, 1);
    ASSERT_EQ(m_Game->m_FakeJoystickInputs.size(), 1u);
    m_Game->UpdateFakeJoystickInputs(0.1f);
    m_Game->UpdateFakeJoystickInputs(0.1f);
    EXPECT_EQ(deleted, 2);
    EXPECT_TRUE(m_Game->m_FakeJoystickInputs.empty());
    // The game deletes what is still running when it goes.
    m_Game->m_FakeJoystickInputs.push_back(new CScriptForFrames(5, &deleted));
    delete m_Game;
    // TearDown expects a game, so the deleted one is replaced and the new one is installed in its
    // place.
    m_Game = new CRecordingGame;
    m_Installed.emplace(*m_Game);
    EXPECT_EQ(deleted, 3);
}

TEST_F(GameDebugTest, SeveralListedLevelsAndAnEmptyStackOpenTheDebugFrontEnd)
{
    CLevel* old = GameLevel("$/Levels/A.atr");
    m_Game->LoadDebugFrontEndLevel();
    EXPECT_TRUE(old->IsDead());
    CLevel* front = m_Game->TopLevel();
    ASSERT_NE(front, old);
    EXPECT_EQ(front->m_Properties.m_FirstName, "Front end");
    // With neither flag set, the levels beneath the front end are neither drawn nor updated.
    EXPECT_FALSE(front->m_Status & (LEVEL_ALLOWS_OTHERS_TO_RENDER | LEVEL_ALLOWS_OTHERS_TO_UPDATE));
    ASSERT_EQ(front->CameraCount(), 1);
    EXPECT_EQ(front->Camera(0)->m_pLevel, front);
    // A mask with only bit 0 set: just the first controller is in use, and the menu below listens
    // to the same one.
    EXPECT_EQ(m_Game->m_pControllers->m_usedMask, 1u);
    CLevelSelectDebugMenu* menu = nullptr;
    front->ForEachTopActorDeep(
        [&](CActor* a)
        {
            if (!menu)
                menu = dynamic_cast<CLevelSelectDebugMenu*>(a);
        });
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->m_Joystick.Number(), CPlatformJoystick::JOYSTICK_0);
    EXPECT_EQ(menu->HandleCancel(), 0); // the front end cannot be left

    // The game opens it when its stack runs empty with several levels listed.
    m_Game->PopLevels();
    m_Game->Update(0.0f);
    ASSERT_EQ(m_Game->TopLevel(), nullptr);
    // Listed only once the stack is known to be empty, so the front end found below must have been
    // opened by this DoUpdate.
    m_Game->m_PrelistedLevels = {"$/Levels/A.atr", "$/Levels/B.atr"};
    m_Game->DoUpdate();
    ASSERT_NE(m_Game->TopLevel(), nullptr);
    EXPECT_EQ(m_Game->TopLevel()->m_Properties.m_FirstName, "Front end");
}

TEST_F(GameDebugTest, ActorsShowDebugMessagesThroughTheirLevel)
{
    CActor loose;
    // An actor without a level has nowhere to show a message, so the call must do nothing.
    loose.DisplayDebugMessage("nowhere", 1.0f);
    EXPECT_TRUE(m_Game->m_pDebugMessages->Messages(CDebugMessages::PLACE_TOP_LEFT).empty());
    CLevel* level = GameLevel("$/Levels/A.atr");
    CActor* actor = new CActor;
    level->SpawnActor(actor, nullptr);
    actor->DisplayDebugMessage("door opens", 2.0f);
    // A timed message widget of the level, not a corner message.
    EXPECT_TRUE(m_Game->m_pDebugMessages->Messages(CDebugMessages::PLACE_TOP_LEFT).empty());
    std::vector<std::string> shown;
    level->ForEachActor(
        [&](CActor* a)
        {
            if (const CTimedDebugMessage* m = dynamic_cast<const CTimedDebugMessage*>(a))
                shown.push_back(m->m_Text.c_str());
        });
    EXPECT_EQ(shown, std::vector<std::string>{"door opens"});
}

TEST_F(GameDebugTest, TheMiscellaneousSummaryShowsAnInstanceValue)
{
    // This group of settings is not covered by the fixture. The checks below are EXPECTs, which do
    // not leave the test, so the restore at its end is reached even if one fails.
    const DebugSettings::CActorSummarySettings saved = DebugSettings::ActorSummary;
    DebugSettings::ActorSummary                      = DebugSettings::CActorSummarySettings();
    DebugSettings::ActorSummary.m_Name = DebugSettings::ActorSummary.m_Type = false;
    DebugSettings::ActorSummary.m_ModeAndHealth                             = false;
    DebugSettings::ActorSummary.m_Miscellaneous                             = true;
    CLevel* level                                                           = GameLevel("$/Levels/A.atr");
    CActor* actor                                                           = new CActor;
    actor->m_InstanceId                                                     = 2;
    level->AddActor(actor, nullptr);
    char text[256];
    actor->Summarize(text, sizeof(text), 0);
    // An actor without a stored value gets no "iv:" entry at all, not a zero.
    EXPECT_EQ(std::string(text).find("iv:"), std::string::npos);
    m_Game->m_pActorInstanceValues->SetValue(*actor, 5);
    actor->Summarize(text, sizeof(text), 0);
    EXPECT_NE(std::string(text).find(" iv:5 \n"), std::string::npos) << text;
    DebugSettings::ActorSummary = saved;
}

// "Audio info" puts the driver's summary at the top right, and says so when
// the game runs without a driver.
TEST_F(GameDebugTest, AudioInfoShowsTheDriversSounds)
{
    AudioDriver* const saved   = AudioDriver::DriverPointer;
    AudioDriver::DriverPointer = nullptr;
    m_Game->ManageDebugAndProfilingInfo();
    EXPECT_EQ(Message(CDebugMessages::PLACE_TOP_RIGHT, "Audio"), "");
    DebugSettings::Miscellaneous.m_AudioInfo = true;
    m_Game->ManageDebugAndProfilingInfo();
    EXPECT_EQ(Message(CDebugMessages::PLACE_TOP_RIGHT, "Audio"), "Audio: no driver");

    AudioDriver         driver;
    AudioInstance_Shell quiet, playing;
    // The summary counts a sound as voiced when it has a voice. Only this one is given a number,
    // so the result is 2 sounds and 1 voiced.
    playing.m_Voice      = 3;
    driver.m_ObjectCount = 12;
    driver.Insert_ShellPointer_Into_InstanceShellArray(&quiet);
    driver.Insert_ShellPointer_Into_InstanceShellArray(&playing);
    AudioDriver::DriverPointer = &driver;
    m_Game->ManageDebugAndProfilingInfo();
    EXPECT_EQ(Message(CDebugMessages::PLACE_TOP_RIGHT, "Audio"), "Audio: 12 objects, 2 sounds, 1 voiced");
    // The shells and the driver are locals, so the shells are taken out of the driver's array and
    // the global pointer is put back before they go out of scope.
    driver.Delete_ShellPointer_From_InstanceShellArray(&quiet);
    driver.Delete_ShellPointer_From_InstanceShellArray(&playing);
    AudioDriver::DriverPointer = saved;
}

// The obsolete "turnon" property is refused with a notice at the top left
// that names the end of the actor's type, or says it has none.
TEST_F(GameDebugTest, AnOutOfDateTurnonNamesTheActorsType)
{
    CPlainTextFileParser parser;
    const char           text[] = "*turnon = 1";
    // The length leaves out the terminating null, which is not part of the parsed text.
    parser.Load(text, int(sizeof(text) - 1));
    ASSERT_TRUE(parser.GetNext());
    CActor bare;
    // False means the property was refused. The parser stays on it, so the second actor below is
    // given the same property without another GetNext.
    EXPECT_FALSE(bare.ParseProperty(parser));
    EXPECT_EQ(Message(CDebugMessages::PLACE_TOP_LEFT, ".atr or instance is out of date:"),
              ".atr or instance is out of date: <unknown>");
    CActorTypeInfo type;
    type.m_Name.m_String = "$/Data/Types/AVeryLongFolderName/AndAnotherOne/Crate.atr";
    CActor typed;
    typed.SetActorTypeInfo(&type);
    EXPECT_FALSE(typed.ParseProperty(parser));
    // The name comes in a message of its own, indented by two spaces, and is cut to its last 40
    // characters so that the file name at the end stays visible.
    EXPECT_EQ(Message(CDebugMessages::PLACE_TOP_LEFT, "  "), "  ryLongFolderName/AndAnotherOne/Crate.atr");
    // The type is a local of this test, so the actor's link to it is removed before either is
    // destroyed.
    typed.SetActorTypeInfo(nullptr);
}
