// The soak test over a test game's level list: its countdown, its level
// orders, its queue and its simulated controller input.
#include "devtools/AutomatedTest.h"

#include "base/x_random.h"
#include "debug/DebugMessages.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "devtools/menus/AutomatedTestDebugMenu.h"
#include "engine/gfx/DMAMAN.h"
#include "engine/input/InputManager.h"
#include "game/level/Level.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"
#include "ui/TextValuePairWidget.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace CPlatformJoystick;

namespace
{
// The settings, the input manager's state and the warning count are static and outlive any one
// test. Both the constructor and the destructor reset them, so no test inherits values from an
// earlier one or leaves its own behind.
class AutomatedTest : public ::testing::Test
{
protected:
    AutomatedTest()
    {
        CAutomatedTest::ResetSettings();
        CInputManager::Reset();
        CRunTimeWarningsDebugMenu::Clear();
    }
    ~AutomatedTest() override
    {
        CAutomatedTest::ResetSettings();
        CInputManager::Reset();
        CRunTimeWarningsDebugMenu::Clear();
    }

    // Replaces the whole list, so a test may call it again to shrink or empty it. A count of 3
    // gives Level0.lvl to Level2.lvl, and 0 leaves nothing listed.
    void ListLevels(int count)
    {
        m_Game.m_PrelistedLevels.clear();
        for (int i = 0; i < count; ++i)
            m_Game.m_PrelistedLevels.push_back(("Level" + std::to_string(i) + ".lvl").c_str());
    }

    // Runs the test for some seconds in steps, noting each new bottom-left
    // message text in the order it first appears.
    void Run(float seconds, float step = 0.05f)
    {
        // The loop runs while t is below the limit, so the time really simulated can exceed the
        // request by up to one step.
        for (float t = 0.0f; t < seconds; t += step)
        {
            m_Test.Update(step);
            m_Game.m_pDebugMessages->Update(step);
            for (const CDebugMessage* m : m_Game.m_pDebugMessages->Messages(CDebugMessages::PLACE_BOTTOM_LEFT))
                if (std::find(m_Seen.begin(), m_Seen.end(), m->Text()) == m_Seen.end())
                    m_Seen.push_back(m->Text());
        }
    }

    CTestGame                m_Game;
    // Members are built in this order, so g_Game already points at m_Game when m_Test is
    // constructed. They are destroyed in reverse, m_Test first, so keep the three in this order.
    ScopedGlobal<CGame*>     m_Global{g_Game, &m_Game};
    CAutomatedTest           m_Test;
    std::vector<std::string> m_Seen;
};

TEST_F(AutomatedTest, CountdownMessagesThenTheLoad)
{
    ListLevels(3);
    CAutomatedTest::m_IsOn = 1;
    // Stops just short of the default interval of 60 seconds, when every countdown message is out
    // but no load has happened.
    Run(59.9f);
    EXPECT_TRUE(m_Test.m_LoadLog.empty());
    // The lists are compared whole, so a missing, reordered or additional text fails, for example
    // a message for 60 seconds.
    const std::vector<std::string> expected = {"3 levels are candidates",   "Next level in 50 seconds.",
                                               "Next level in 40 seconds.", "Next level in 30 seconds.",
                                               "Next level in 20 seconds.", "Next level in 10 seconds.",
                                               "Next level in 5 seconds.",  "About to change to  Level0.lvl"};
    EXPECT_EQ(m_Seen, expected);
    // Carries the total to about 60.1 seconds, just past the moment of the load.
    Run(0.2f);
    ASSERT_EQ(m_Test.m_LoadLog, std::vector<int>{0});
    EXPECT_EQ(m_Seen.back(), "load: Level0.lvl");
    EXPECT_TRUE(m_Game.HasPendingLevelChange());
    // The load restarts the countdown at the full interval. The tolerance covers the part of the
    // 0.2 seconds that ran after it.
    EXPECT_NEAR(m_Test.m_Countdown, 60.0f, 0.2f);
}

TEST_F(AutomatedTest, LevelOrders)
{
    struct Case
    {
        CAutomatedTest::LevelSelectionType order;
        std::vector<int>                   loads;
    };
    // Seven loads over three levels go round the list twice and start a third time, so the wrap is
    // checked in both directions.
    const Case cases[] = {
        {CAutomatedTest::SEQUENTIAL, {0, 1, 2, 0, 1, 2, 0}},
        {CAutomatedTest::REVERSE, {2, 1, 0, 2, 1, 0, 2}},
    };
    ListLevels(3);
    for (const Case& c : cases)
    {
        // A new object for each order starts with an empty load log and no position in the list,
        // while the settings below are static and shared.
        CAutomatedTest test;
        CAutomatedTest::m_LevelSelection    = c.order;
        CAutomatedTest::m_LevelLoadInterval = 0; // one change a second
        CAutomatedTest::m_IsOn              = 1;
        // 450 frames are 7.5 seconds. At one change a second that makes seven loads, and the spare
        // half second keeps rounding in the summed frame times from adding or losing one.
        for (int frame = 0; frame < 60 * 7 + 30; ++frame)
            test.Update(1.0f / 60.0f);
        EXPECT_EQ(test.m_LoadLog, c.loads) << c.order;
    }
    // Shuffled: every run of three is all three levels.
    CAutomatedTest shuffled;
    // Only the order changes here. The interval of 0 and the switch set in the loop above are
    // static and still apply.
    CAutomatedTest::m_LevelSelection = CAutomatedTest::NON_REPEATING_RANDOM;
    for (int frame = 0; frame < 60 * 9 + 30; ++frame)
        shuffled.Update(1.0f / 60.0f);
    // Must stop the test on failure, because the blocks below index nine entries without checking
    // the size.
    ASSERT_EQ(shuffled.m_LoadLog.size(), 9u);
    for (int block = 0; block < 3; ++block)
    {
        // Block 1, for example, covers entries 3 to 5. Sorting the copy accepts any order within a
        // block but fails if a level repeats or is left out.
        std::vector<int> run(shuffled.m_LoadLog.begin() + block * 3, shuffled.m_LoadLog.begin() + block * 3 + 3);
        std::sort(run.begin(), run.end());
        EXPECT_EQ(run, (std::vector<int>{0, 1, 2}));
    }
}

TEST_F(AutomatedTest, QueueEditingAndItsText)
{
    ListLevels(6);
    x_std::string text;
    m_Test.GetTestList(text);
    EXPECT_STREQ(text.c_str(), "<empty>");
    // The selected index counts from 1 and the queue from 0: selecting 5 shows as 5 in the text
    // but is queued as 4.
    CAutomatedTest::m_SelectedLevelIndex = 5;
    m_Test.AddSelectedLevelToTestList();
    m_Test.AddSelectedLevelToTestList();
    m_Test.GetTestList(text);
    // Equal entries are folded into one number with a count, so two additions of level 5 read as
    // one item.
    EXPECT_STREQ(text.c_str(), " 5[x2]");
    CAutomatedTest::m_SelectedLevelIndex = 2;
    m_Test.AddSelectedLevelToTestList();
    m_Test.GetTestList(text);
    // Level 2 was added last but stands first. The removal below takes it away, which leaves the
    // two entries for level 5.
    EXPECT_STREQ(text.c_str(), " 2 5[x2]");
    m_Test.RemoveFirstLevelFromTestList();
    // The queued entries are the next levels loaded.
    m_Test.PickNextLevel();
    EXPECT_EQ(m_Test.m_NextLevel, 4);
    // Overwrites the first result, so the next check can pass only if the second pick sets the
    // value again.
    m_Test.m_NextLevel = -1;
    m_Test.PickNextLevel();
    EXPECT_EQ(m_Test.m_NextLevel, 4);
    m_Test.ClearTestList();
    // Removing from an empty queue is allowed and must leave it empty.
    m_Test.RemoveFirstLevelFromTestList();
    EXPECT_TRUE(m_Test.m_LevelQueue.empty());

    // A long queue stops near 100 characters.
    for (int i = 0; i < 150; ++i)
    {
        // The numbers run from 100000 down to 99851 and are all different, so none fold into a
        // count. Unlimited, the text would be 901 characters: one entry of seven and 149 of six,
        // each with its leading space.
        CAutomatedTest::m_SelectedLevelIndex = 100000 - i;
        m_Test.AddSelectedLevelToTestList();
    }
    m_Test.GetTestList(text);
    EXPECT_GE(text.size(), 100);
    // The limit is not exact: the text may pass 100 characters, but by fewer than ten.
    EXPECT_LT(text.size(), 110);
}

TEST_F(AutomatedTest, UnlistedQueueEntriesAreSkippedWithAWarning)
{
    ListLevels(3);
    CAutomatedTest::m_SelectedLevelIndex = 2;
    m_Test.AddSelectedLevelToTestList();
    // Selected level 9 is index 8, past the three listed levels. It must cost one warning, and the
    // load must go to index 1, the entry for level 2.
    CAutomatedTest::m_SelectedLevelIndex = 9;
    m_Test.AddSelectedLevelToTestList();
    // Changes level at once, without the countdown and without the test being switched on.
    m_Test.ChangeToNextLevel();
    EXPECT_EQ(m_Test.m_LoadLog, std::vector<int>{1});
    EXPECT_EQ(CRunTimeWarningsDebugMenu::m_numberOfWarnings, 1);

    // With nothing listed no level is drawn, and the test turns itself off.
    ListLevels(0);
    CAutomatedTest empty;
    CAutomatedTest::m_LevelSelection = CAutomatedTest::TRUE_RANDOM;
    CAutomatedTest::m_IsOn           = 1;
    x_srand(5);
    empty.Update(0.1f);
    EXPECT_EQ(CAutomatedTest::m_IsOn, 0);
    EXPECT_EQ(empty.m_Running, 0);
    // Checks that the generator is left alone. The first number after seed 5 is noted, the seed is
    // set again, and the change is requested. The next number matches only if the change drew
    // none, even in the random order.
    x_srand(5);
    const int unused = x_rand();
    x_srand(5);
    empty.ChangeToNextLevel();
    EXPECT_EQ(x_rand(), unused);
    EXPECT_TRUE(empty.m_LoadLog.empty());
}

TEST_F(AutomatedTest, NoCandidateTurnsTheTestOff)
{
    ListLevels(3);
    // Of the three names only Level1.lvl contains this text, so the new queue is index 1 alone.
    // With eleven or more levels listed, Level10.lvl would contain it too.
    CAutomatedTest::m_LevelLoadIdentifier = "Level1";
    m_Test.MakeNewLevelList();
    EXPECT_EQ(m_Test.m_LevelQueue, std::vector<int>{1});
    // The queue still holds index 1 from the check above. It is emptied so that the update below
    // has no queued level to fall back on.
    m_Test.ClearTestList();
    CAutomatedTest::m_LevelLoadIdentifier = "Nowhere";
    CAutomatedTest::m_IsOn                = 1;
    Run(0.1f);
    EXPECT_EQ(CAutomatedTest::m_IsOn, 0);
    EXPECT_EQ(m_Seen, std::vector<std::string>{"Turning off automated test - no levels have 'Nowhere'"});
}

TEST_F(AutomatedTest, HistoryKeepsTheLastTen)
{
    ListLevels(4);
    // In sequential order over four levels, load n has index (n - 1) % 4: the fourth load is 3 and
    // the thirteenth is 12 % 4 = 0.
    for (int i = 0; i < 13; ++i)
        m_Test.ChangeToNextLevel();
    ASSERT_EQ(m_Test.m_History.size(), 10u);
    EXPECT_EQ(m_Test.m_History.front(), 3); // the fourth load
    EXPECT_EQ(m_Test.m_History.back(), 0);  // the thirteenth
    // The total keeps counting past the ten entries that the history holds, and the line numbers
    // below depend on it.
    EXPECT_EQ(m_Test.m_LevelsLoaded, 13);
    // The shown history numbers its lines from the oldest kept load.
    m_Test.ChangeToNextLevel();
    // With 13 loads made and 10 kept, the oldest kept load is number 13 - 10 + 1 = 4, which was
    // Level3.lvl.
    bool numbered = false;
    for (const CDebugMessage* m : m_Game.m_pDebugMessages->Messages(CDebugMessages::PLACE_BOTTOM_LEFT))
        numbered = numbered || std::string(m->Text()) == "   4. Level3.lvl";
    EXPECT_TRUE(numbered);
}

TEST_F(AutomatedTest, SimulatedInput)
{
    CInputManager::m_joystick[0].m_connected          = 1;
    CInputManager::m_joystick[0].m_pAnalogButtonTable = CInputManager::m_analogButtonLookupTable1;
    CAutomatedTest::m_SimulateInput                   = 1;
    // The buttons expected to be simulated under the reset settings. The menu has nine button
    // rows, but only these six take part by default.
    const u32 simulated =
        BUTTON_CROSS | BUTTON_SQUARE | BUTTON_LSTICK_LEFT | BUTTON_LSTICK_RIGHT | BUTTON_LSTICK_UP | BUTTON_LSTICK_DOWN;
    m_Test.Update(1.0f / 60.0f);
    ASSERT_EQ(CInputManager::m_pUpdateCallback, &CAutomatedTest::FakeControllerInputCallback);
    int frame = 1;
    // The first update above already counts as frame 1. The cap of 400 frames, about 6.7 seconds,
    // ends the loop if no press ever comes.
    while (!m_Test.m_FakeJustDown && frame < 400)
    {
        m_Test.Update(1.0f / 60.0f);
        ++frame;
    }
    // Every simulated button goes down on one frame once the 5 s have passed.
    EXPECT_NEAR(frame / 60.0f, 5.0f, 2.5f / 60.0f);
    EXPECT_EQ(m_Test.m_FakeJustDown, simulated);

    // Merged into controller 0 right after the input update.
    CInputManager::m_joystick[0].m_buttonsDown = 0;
    CInputManager::m_joystick[0].m_buttonsUp   = ALL_BUTTONS;
    // The fake state is set by hand from here, so the merge is checked without depending on the
    // randomly timed presses.
    m_Test.m_FakeDown                          = BUTTON_CROSS | BUTTON_LSTICK_UP;
    m_Test.m_FakeUp                            = BUTTON_SQUARE;
    m_Test.m_FakeJustDown                      = BUTTON_CROSS;
    m_Test.m_FakeJustUp                        = 0;
    // The callback is static and takes no object, yet the checks below show it working on m_Test,
    // whose update installed it.
    CAutomatedTest::FakeControllerInputCallback();
    const CInputManager::CDeviceState& pad = CInputManager::m_joystick[0];
    EXPECT_EQ(pad.m_buttonsDown, (u32)(BUTTON_CROSS | BUTTON_LSTICK_UP));
    // A button may not be both down and up, so merging a press also clears its bit in the up mask.
    EXPECT_EQ(pad.m_buttonsUp, (u32)ALL_BUTTONS & ~(u32)(BUTTON_CROSS | BUTTON_LSTICK_UP));
    EXPECT_EQ(pad.m_buttonsJustDown, (u32)BUTTON_CROSS);
    // A simulated stick direction has to reach the axis as well as the button bits. Up is the
    // negative end.
    EXPECT_EQ(pad.m_axis[AXIS_LEFT_Y], -1.0f);
    EXPECT_EQ(CInputManager::JoystickButtonValue(JOYSTICK_0, BUTTON_CROSS), 1.0f);

    // A real press suspends the simulation for 5 s.
    CInputManager::m_joystick[0].m_buttonsDown = BUTTON_CIRCLE;
    CInputManager::m_joystick[0].m_buttonsUp   = ALL_BUTTONS & ~(u32)BUTTON_CIRCLE;
    CAutomatedTest::FakeControllerInputCallback();
    EXPECT_EQ(pad.m_buttonsDown, (u32)BUTTON_CIRCLE);
    EXPECT_FLOAT_EQ(m_Test.m_FakeInputDelay, 5.0f);
    // The callback only sets the delay and skips the merge. The fake buttons are released in the
    // next update.
    m_Test.Update(1.0f / 60.0f);
    EXPECT_EQ(m_Test.m_FakeDown | m_Test.m_FakeJustDown, 0u);

    // Switched off, the callback goes.
    CAutomatedTest::m_SimulateInput = 0;
    // Changing the setting has no effect by itself. The update notices it and removes the
    // callback.
    m_Test.Update(1.0f / 60.0f);
    EXPECT_EQ(CInputManager::m_pUpdateCallback, nullptr);
}

TEST_F(AutomatedTest, PressAndWaitTimesFollowTheKind)
{
    struct Case
    {
        int   kind;
        float holdLow, holdHigh, waitLow, waitHigh;
    };
    // Times are in seconds. Kind 1 holds for 1/60 to 1/12, which is one to five frames at 60 a
    // second, and kind 0 must give exactly zero for both times.
    const Case cases[] = {
        {1, 1 / 60.0f, 1 / 12.0f, 1 / 600.0f, 1 / 12.0f},
        {6, 0.25f, 1.0f, 1.0f, 2.0f},
        {8, 0.25f, 1.0f, 25.0f, 33.0f},
        {11, 1.0f, 3.0f, 8.0f, 12.0f},
        {0, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        CAutomatedTest::m_ButtonSimulations[CAutomatedTest::BUTTON_B] = c.kind;
        // The times are drawn at random, so each kind is sampled 50 times against its limits.
        for (int i = 0; i < 50; ++i)
        {
            const float hold = m_Test.HoldTime(CAutomatedTest::BUTTON_B);
            const float wait = m_Test.WaitTime(CAutomatedTest::BUTTON_B);
            EXPECT_GE(hold, c.holdLow) << c.kind;
            EXPECT_LE(hold, c.holdHigh) << c.kind;
            EXPECT_GE(wait, c.waitLow) << c.kind;
            EXPECT_LE(wait, c.waitHigh) << c.kind;
        }
    }
}

// Drawn settings over 0 to 40 listed levels, with queue edits that may name
// levels past the list: every level the test asks for is listed.
TEST_F(AutomatedTest, EveryRequestedLevelIsListed)
{
    // The fixed seed makes every run draw the same rounds, so a round number printed on failure
    // can be reproduced.
    x_srand(1234);
    for (int round = 0; round < 60; ++round)
    {
        const int count = x_irand(0, 40);
        ListLevels(count);
        CAutomatedTest test;
        CAutomatedTest::m_LevelSelection               = (CAutomatedTest::LevelSelectionType)x_irand(0, 3);
        CAutomatedTest::m_LevelLoadInterval            = x_irand(0, 3);
        CAutomatedTest::m_VariationInLevelLoadInterval = x_irand(0, 100);
        for (int edits = x_irand(0, 5); edits > 0; --edits)
        {
            // At most 40 levels are listed, so any selection from 41 to 60 is always past the
            // list, and lower ones are too when the list is shorter.
            CAutomatedTest::m_SelectedLevelIndex = x_irand(1, 60);
            test.AddSelectedLevelToTestList();
        }
        CAutomatedTest::m_IsOn = 1;
        // 600 frames of 1/30 second are 20 seconds, long enough for at least one load whenever a
        // level is listed.
        for (int frame = 0; frame < 600; ++frame)
        {
            test.Update(1.0f / 30.0f);
            if (m_Game.HasPendingLevelChange())
            {
                // The request must name a file. Emptying the name then stands in for the game
                // taking the request, so a later one is noticed and checked on its own.
                ASSERT_FALSE(m_Game.m_PushRequest.m_FileName.empty());
                m_Game.m_PushRequest.m_FileName.clear();
            }
        }
        for (int index : test.m_LoadLog)
        {
            ASSERT_GE(index, 0) << round;
            ASSERT_LT(index, count) << round;
        }
        if (count == 0)
            EXPECT_TRUE(test.m_LoadLog.empty());
        else
            EXPECT_FALSE(test.m_LoadLog.empty()) << round;
        // The settings are static and would outlive this round's test object, so they are put back
        // before the next round.
        CAutomatedTest::ResetSettings();
    }
}

// The menu edits the game's own test: the queue row follows the queue and
// the three actions change it.
TEST_F(AutomatedTest, MenuRowsAndQueueActions)
{
    DMAMAN_ForceTasksFinished();
    ListLevels(6);
    CAutomatedTestDebugMenu* menu  = new CAutomatedTestDebugMenu(CJoystick());
    CLevel*                  level = m_Game.PushLevel((CLevel*)nullptr, true, false);
    level->SpawnActor(menu, nullptr);
    // A step of zero seconds fills in the row texts without letting time pass.
    menu->Update(0.0f);
    std::vector<std::string> labels;
    // The children are read in sibling order, so the comparison checks the order of the rows as
    // well as their texts.
    for (const CWidget* c = menu->FirstChild(); c; c = CWidget::NextSibling(c))
    {
        // A text and value pair keeps its title in a separate label widget. Other rows, and pairs
        // without a label, are read from their own text.
        const auto* pair = dynamic_cast<const CTextValuePairWidget*>(c);
        labels.push_back(pair && pair->m_pLabel ? pair->m_pLabel->m_Text.c_str() : c->m_Text.c_str());
    }
    const std::vector<std::string> expected = {"Automated test",
                                               "On",
                                               "Level selection",
                                               "New level every",
                                               " with variation +-",
                                               "--Tests: <empty>",
                                               "    Selected level",
                                               "    Remove first from test list",
                                               "    Add selected level to test list",
                                               "    Clear test list",
                                               "Test bot",
                                               "Fake input",
                                               "   A",
                                               "   B",
                                               "   X",
                                               "   Y",
                                               "   Stick 1 left",
                                               "   Stick 1 right",
                                               "   Stick 1 up",
                                               "   Stick 1 down",
                                               "   Start"};
    EXPECT_EQ(labels, expected);

    // The menu's actions go to the test owned by the game, not to the fixture's m_Test, so the
    // queue is checked on this one.
    CAutomatedTest& test                 = *m_Game.m_pAutomatedTest;
    CAutomatedTest::m_SelectedLevelIndex = 5;
    // Accept acts on the focused row, so the focus has to move before each action.
    menu->ChangeFocus(menu->FindChildById(CAutomatedTestDebugMenu::ID_ADD_SELECTED));
    EXPECT_EQ(menu->HandleAccept(), 1);
    EXPECT_EQ(menu->HandleAccept(), 1);
    // The queue row is rebuilt in the update, so it is run again before the text is read.
    menu->Update(0.0f);
    EXPECT_STREQ(menu->m_pTestList->m_Text.c_str(), "--Tests:  5[x2]");
    menu->ChangeFocus(menu->FindChildById(CAutomatedTestDebugMenu::ID_REMOVE_FIRST));
    menu->HandleAccept();
    // Level 5 was added twice, and removing the first entry takes only one of the two.
    EXPECT_EQ(test.m_LevelQueue, std::vector<int>{4});
    menu->ChangeFocus(menu->FindChildById(CAutomatedTestDebugMenu::ID_CLEAR));
    menu->HandleAccept();
    EXPECT_TRUE(test.m_LevelQueue.empty());
}
} // namespace
