// The debug front end's tool menus: level select and histories with their
// scrolling rows, statistics, profile and its speed tests, the controller
// readout, the actor browser and the memory figures.
#include "actors/Actor.h"
#include "actors/engine/MemoryBar.h"
#include "base/x_memory.h"
#include "debug/DebugSettings.h"
#include "devtools/LevelSelectDebugMenu.h"
#include "devtools/menus/ActorDebugMenu.h"
#include "devtools/menus/ControllerTestDebugMenu.h"
#include "devtools/menus/HistoriesDebugMenu.h"
#include "devtools/menus/HistoryItemsDebugMenu.h"
#include "devtools/menus/MemoryDebugMenu.h"
#include "devtools/menus/ProfileDebugMenu.h"
#include "devtools/menus/StatisticsDebugMenu.h"
#include "engine/gfx/DMAMAN.h"
#include "engine/input/InputManager.h"
#include "game/GameControllers.h"
#include "game/GameSettings.h"
#include "game/Histories.h"
#include "game/level/Level.h"
#include "host/host.h"
#include "lib/TempDir.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"
#include "ui/TextValuePairWidget.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Pair rows keep their visible text in a label widget, so they are tried first; other widgets
// carry it themselves. A null widget or a missing label gives an empty string.
std::string ToolLabel(const CWidget* w)
{
    if (!w)
        return "";
    if (const auto* pair = dynamic_cast<const CTextValuePairWidget*>(w))
        return pair->m_pLabel ? pair->m_pLabel->m_Text.c_str() : "";
    return w->m_Text.c_str();
}

std::string ToolValue(const CTextValuePairWidget* w) { return w && w->m_pValue ? w->m_pValue->m_Text.c_str() : ""; }

// Lists direct children only, in sibling order. The title comes first, and a submenu container
// appears as one entry, without its rows.
std::vector<std::string> ToolLabels(const CWidget& menu)
{
    std::vector<std::string> labels;
    for (const CWidget* c = menu.FirstChild(); c; c = CWidget::NextSibling(c))
        labels.push_back(ToolLabel(c));
    return labels;
}

// Returns the first direct child with this label, or null. Where a title and a row share a text,
// as "Statistics" does, it finds the title.
CWidget* ToolRow(const CWidget& menu, const std::string& label)
{
    for (CWidget* c = menu.FirstChild(); c; c = CWidget::NextSibling(c))
        if (ToolLabel(c) == label)
            return c;
    return nullptr;
}

class ToolMenus : public ::testing::Test
{
protected:
    // Gives each test a game with one level named "Game" at the bottom of the stack, and a
    // temporary folder as both host root and output folder, so files are read and written there.
    ToolMenus()
    {
        DMAMAN_ForceTasksFinished();
        HOST_Config().hostRoot                                                    = m_Dir.Path();
        HOST_Config().outDir                                                      = m_Dir.Path();
        m_Game.m_pSettings                                                        = &m_Settings;
        m_Game.PushLevel((CLevel*)nullptr, false, true)->m_Properties.m_FirstName = "Game";
        // The joystick table is static, so button states left by an earlier test would otherwise
        // reach the menus.
        for (auto& j : CInputManager::m_joystick)
        {
            j.m_connected   = 0;
            j.m_buttonsDown = j.m_buttonsUp = j.m_buttonsJustDown = j.m_buttonsJustUp = 0;
        }
    }
    ~ToolMenus() override
    {
        // m_Settings is declared after m_Game and is therefore destroyed before it. Clearing the
        // pointer here keeps the game from holding the address of a dead object during its own
        // destruction.
        m_Game.m_pSettings                     = nullptr;
        // The last selection is static too and decides where the next level select opens; -1
        // stands for no selection.
        CLevelSelectDebugMenu::m_LastSelection = -1;
        for (auto& j : CInputManager::m_joystick)
        {
            j.m_connected   = 0;
            j.m_buttonsDown = 0;
            for (float& a : j.m_analogButton)
                a = 0.0f;
        }
        HOST_ResetConfig();
    }

    // Puts the menu in a new level named "Menu" on top of the stack. The update with no elapsed
    // time lets the menu settle before a test reads it. Callers keep a plain pointer and do not
    // delete the menu.
    template <class M> M* Open(M* menu)
    {
        CLevel* level                   = m_Game.PushLevel((CLevel*)nullptr, true, false);
        level->m_Properties.m_FirstName = "Menu";
        level->SpawnActor(menu, nullptr);
        menu->Update(0.0f);
        return menu;
    }
    // Replaces the level list with names numbered from l01 on. A count of 0 leaves it empty.
    void Prelist(int count)
    {
        m_Game.m_PrelistedLevels.clear();
        for (int i = 1; i <= count; ++i)
        {
            char name[32];
            std::snprintf(name, sizeof name, "data\\levels\\l%02d.atr", i);
            m_Game.m_PrelistedLevels.push_back(name);
        }
    }

    // Declaration order matters: m_Installed refers to m_Game, so it has to be created after the
    // game and destroyed before it, and the folder outlives both.
    TempDir       m_Dir;
    CTestGame     m_Game;
    ScopedGame    m_Installed{m_Game};
    CGameSettings m_Settings;
};

// ---- Level select --------------------------------------------------------------

// Which entry each row shows, and the focus, after each step over 40
// levels in 15 rows.
TEST_F(ToolMenus, LevelSelectScrollsWrapsAndPagesAsATable)
{
    Prelist(40);
    CLevelSelectDebugMenu* menu = Open(new CLevelSelectDebugMenu(CJoystick()));
    ASSERT_EQ(menu->m_RowCount, 15);
    // Index 1, because the title is entry 0. The row shows a number padded to three places and the
    // file name without its folder.
    EXPECT_EQ(ToolLabels(*menu)[1], "  1. l01.atr");
    // LEFT and RIGHT call the same handlers as the two page steps, but with no shoulder button
    // held.
    enum Step
    {
        UP,
        DOWN,
        PAGE_LEFT,
        PAGE_RIGHT,
        LEFT,
        RIGHT,
    };
    // Entries and rows both count from 0, and the focused entry is their sum: first 25 with row 14
    // is entry 39, shown as level 40. Paging moves by the 15 rows and puts the focus on row 0.
    // From 20 it reaches 35, from 30 it would reach 45, which is past the list and refused, and
    // from 10 back it stops at 0.
    struct Case
    {
        const char* label;
        int         startFirst, startRow;
        Step        step;
        int         first, row;
    } cases[] = {
        {"down inside the rows moves the focus", 0, 0, DOWN, 0, 1},
        {"down on row 15 scrolls one entry", 0, 14, DOWN, 1, 14},
        {"down on level 40 wraps to row 1", 25, 14, DOWN, 0, 0},
        {"up on row 1 at the top shows 26-40, 40 focused", 0, 0, UP, 25, 14},
        {"up on row 1 below the top scrolls back", 5, 0, UP, 4, 0},
        {"up on another row moves the focus", 5, 3, UP, 5, 2},
        {"R1 + Right from 20 pages to 35", 20, 4, PAGE_RIGHT, 35, 0},
        {"R1 + Right from 30 does nothing", 30, 4, PAGE_RIGHT, 30, 4},
        {"L1 + Left pages back", 20, 4, PAGE_LEFT, 5, 0},
        {"L1 + Left stops at the first", 10, 4, PAGE_LEFT, 0, 0},
        {"Right alone does nothing", 20, 4, RIGHT, 20, 4},
        {"Left alone does nothing", 20, 4, LEFT, 20, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Sets both the scroll position and the focus, so each case starts fresh from its own
        // numbers and not from the result of the one before.
        menu->RefreshList(c.startFirst);
        menu->FocusRow(c.startRow);
        unsigned held = 0;
        switch (c.step)
        {
        case UP:
            menu->HandleUp();
            break;
        case DOWN:
            menu->HandleDown();
            break;
        case PAGE_LEFT:
            held = CPlatformJoystick::BUTTON_L1;
            break;
        case PAGE_RIGHT:
            held = CPlatformJoystick::BUTTON_R1;
            break;
        default:
            break;
        }
        // The menu reads the shoulder buttons from the first controller while handling Left or
        // Right, so they are set just before the call and released after it.
        CInputManager::m_joystick[0].m_buttonsDown = held;
        if (c.step == PAGE_LEFT || c.step == LEFT)
        {
            // Left is reported as handled even when nothing moves, as in the case without L1.
            EXPECT_EQ(menu->HandleLeft(), 1);
        }
        if (c.step == PAGE_RIGHT || c.step == RIGHT)
        {
            EXPECT_EQ(menu->HandleRight(), 1);
        }
        CInputManager::m_joystick[0].m_buttonsDown = 0;
        EXPECT_EQ(menu->m_FirstShown, c.first);
        EXPECT_EQ(menu->FocusedRow(), c.row);
        // Row widgets have ids from 1, so id 1 is the top row. Comparing its text shows that the
        // rows were redrawn and not only the index changed.
        EXPECT_EQ(menu->FindChildById(1)->m_Text, menu->EntryText(c.first));
    }
    // Past the end the rows are empty.
    menu->RefreshList(30);
    // Starting at entry 30, row 10 holds entry 39, the fortieth. Row 11 would hold entry 40, which
    // does not exist.
    EXPECT_EQ(menu->FindChildById(10)->m_Text, " 40. l40.atr");
    EXPECT_EQ(menu->FindChildById(11)->m_Text, "");
}

// A game file of two levels starts the debug front end, whose level select
// cannot be cancelled; accepting loads the chosen level and the next select
// menu shows it first.
TEST_F(ToolMenus, SelectLevelOverATwoLevelGameFileLoadsTheChosenLevel)
{
    FILE* f = std::fopen((m_Dir / "Game.txt").c_str(), "wb");
    ASSERT_TRUE(f);
    // The names are written with capitals, forward slashes and a "$" prefix. The checks below
    // expect lower case, and the load request uses backslashes without the prefix.
    std::fputs("*Level = \"$/Data/Levels/A.atr\"\n*Level = \"$/Data/Levels/B.atr\"\n", f);
    std::fclose(f);
    m_Game.m_PrelistedLevels.clear();
    ASSERT_TRUE(m_Game.Load("Game.txt"));
    ASSERT_EQ(m_Game.PrelistedLevelCount(), 2);
    // A local object, so the game's pointer to it is cleared again before the test ends.
    CGameControllers controllers;
    m_Game.m_pControllers = &controllers;
    m_Game.LoadDebugFrontEndLevel();
    CLevelSelectDebugMenu* menu = nullptr;
    // The front end builds its own menu, so the test has to search the actors of the top level for
    // it.
    for (CLevel::CDeepIterator it(*m_Game.TopLevel()); it.Actor(); ++it)
        if (auto* m = dynamic_cast<CLevelSelectDebugMenu*>(it.Actor()))
            menu = m;
    ASSERT_NE(menu, nullptr);
    menu->Update(0.0f);
    // Bit 0 is set and no other, so just the first controller is marked as used.
    EXPECT_EQ(controllers.m_usedMask, 1u);
    EXPECT_EQ(menu->FindChildById(1)->m_Text, "  1. a.atr");
    EXPECT_EQ(menu->FindChildById(2)->m_Text, "  2. b.atr");
    EXPECT_EQ(menu->FindChildById(3)->m_Text, "");
    // Uncancellable.
    menu->HandleCancel();
    EXPECT_FALSE(menu->HasEnded());
    // Down past the last entry wraps; the empty third row is never reached.
    menu->HandleDown();
    EXPECT_EQ(menu->FocusedRow(), 1);
    menu->HandleDown();
    EXPECT_EQ(menu->FocusedRow(), 0);
    // Moves from the first row back to the second, so the accept below chooses B.
    menu->HandleDown();
    // Remembered before accepting, to check afterwards that this same level was told to go.
    CLevel* front = m_Game.TopLevel();
    // Accepting does not load at once. It stores the selection, marks the front end level dead and
    // leaves a push request for the game to carry out.
    EXPECT_EQ(menu->HandleAccept(), 1);
    // The selection counts from 0, so 1 is the second level.
    EXPECT_EQ(CLevelSelectDebugMenu::m_LastSelection, 1);
    EXPECT_TRUE(front->IsDead());
    EXPECT_TRUE(m_Game.HasPendingLevelChange());
    EXPECT_EQ(m_Game.m_PushRequest.m_FileName, "data\\levels\\b.atr");
    EXPECT_FALSE(m_Game.m_PushRequest.m_AllowsOthersToRender);
    m_Game.m_pControllers = nullptr;

    CLevelSelectDebugMenu* again = Open(new CLevelSelectDebugMenu(CJoystick()));
    // The remembered entry is scrolled to the top row and focused there, although that leaves just
    // one entry showing.
    EXPECT_EQ(again->m_FirstShown, 1);
    EXPECT_EQ(again->FocusedRow(), 0);
    EXPECT_EQ(again->FindChildById(1)->m_Text, "  2. b.atr");
}

TEST_F(ToolMenus, EmptyListsAndStaleSelectionsDoNothing)
{
    Prelist(0);
    // With an empty list, index 7 points at nothing and must not be used as a scroll position.
    CLevelSelectDebugMenu::m_LastSelection = 7;
    CLevelSelectDebugMenu* levels          = Open(new CLevelSelectDebugMenu(CJoystick()));
    EXPECT_EQ(levels->m_FirstShown, 0) << "a last selection beyond the list is ignored";
    EXPECT_EQ(levels->FocusedRow(), 0);
    // Both shoulder buttons are held so that Left and Right take their paging paths on the empty
    // list as well.
    CInputManager::m_joystick[0].m_buttonsDown = CPlatformJoystick::BUTTON_R1 | CPlatformJoystick::BUTTON_L1;
    levels->HandleUp();
    levels->HandleDown();
    levels->HandleLeft();
    levels->HandleRight();
    CInputManager::m_joystick[0].m_buttonsDown = 0;
    EXPECT_EQ(levels->FocusedRow(), 0);
    // Accept still reports itself handled, but it requests no level, keeps the menu open and
    // leaves the old selection of 7 as it was.
    EXPECT_EQ(levels->HandleAccept(), 1);
    EXPECT_FALSE(m_Game.HasPendingLevelChange());
    EXPECT_FALSE(levels->HasEnded());
    EXPECT_EQ(CLevelSelectDebugMenu::m_LastSelection, 7);

    CHistories histories;
    histories.Insert(new CHistory(0, "Data\\Histories\\Empty.his", 1));
    m_Game.m_pHistories         = &histories;
    CHistoriesDebugMenu* list   = Open(new CHistoriesDebugMenu(CJoystick()));
    // Accepting a valid row opens another menu in a level of its own, so an unchanged stack size
    // shows that nothing was opened.
    const size_t         before = m_Game.m_LevelStack.size();
    list->HandleDown(); // the one history is the last: stays on row 1
    list->FocusRow(3);  // a row past the list
    EXPECT_EQ(list->HandleAccept(), 1);
    EXPECT_EQ(m_Game.m_LevelStack.size(), before);
    // This history has no items, so Left and Right have no value to change but still count as
    // handled.
    CHistoryItemsDebugMenu* items = Open(new CHistoryItemsDebugMenu(0, CJoystick()));
    EXPECT_EQ(items->HandleLeft(), 1);
    EXPECT_EQ(items->HandleRight(), 1);
    // Index 5 is beyond the single history. The menu then shows an empty name and 0 items.
    CHistoryItemsDebugMenu* gone = Open(new CHistoryItemsDebugMenu(5, CJoystick()));
    EXPECT_EQ(ToolLabels(*gone)[0], "History: '' - 0 items.");
    EXPECT_EQ(gone->HandleRight(), 1);
    // The histories are local to the test, so the game must let go of them before they are
    // destroyed.
    m_Game.m_pHistories = nullptr;
}

// ---- Histories -----------------------------------------------------------------

TEST_F(ToolMenus, HistoriesListAndItemsChangeByOneCutToTheirMaximum)
{
    CHistories histories;
    CHistory*  options = new CHistory(3, "Data\\Histories/Options.his", 1);
    // Name 0 is a header, so that item numbers and name positions agree from 1 on: item 1 is
    // "Volume".
    options->m_ItemNames.push_back(new x_std::string("header"));
    options->m_ItemNames.push_back(new x_std::string("Volume"));
    options->m_ItemNames.push_back(new x_std::string("Lives"));
    options->m_ItemNames.push_back(new x_std::string("Score"));
    // Value and maximum are equal, so the first step to the right has no room left.
    options->Item(1).m_Value = 5;
    options->Item(1).m_Max   = 5;
    histories.Insert(new CHistory(1, "data\\histories\\stats.his", 2));
    histories.Insert(options);
    m_Game.m_pHistories = &histories;

    CHistoriesDebugMenu* list = Open(new CHistoriesDebugMenu(CJoystick()));
    EXPECT_EQ(ToolLabels(*list)[0], "History Information");
    EXPECT_EQ(list->m_RowCount, 15);
    // The shown name is what follows the folder, with its separator kept: a backslash here and a
    // slash in the next row. The folder is recognised in either spelling of its capitals.
    EXPECT_EQ(list->FindChildById(1)->m_Text, " 1. \\stats.his (1 items).");
    EXPECT_EQ(list->FindChildById(2)->m_Text, " 2. /Options.his (3 items).");
    list->HandleDown();
    EXPECT_EQ(list->HandleAccept(), 1);
    EXPECT_TRUE(list->HasEnded());
    // Accepting put the items menu in a new top level, where it is the first actor.
    CHistoryItemsDebugMenu* items = dynamic_cast<CHistoryItemsDebugMenu*>(m_Game.TopLevel()->m_TopActors.first());
    ASSERT_NE(items, nullptr);
    // Histories are indexed from 0, so the second row gives 1.
    EXPECT_EQ(items->m_HistoryIndex, 1);
    EXPECT_EQ(ToolLabels(*items)[0], "History: '/Options.his' - 3 items.");
    EXPECT_EQ(items->m_RowCount, 20);
    EXPECT_EQ(items->FindChildById(1)->m_Text, "  1. <  5> Volume.");
    // Right at the maximum keeps it; Left goes below 0 without limit.
    items->HandleRight();
    EXPECT_EQ(options->Item(1).m_Value, 5);
    // Rows count from 0 and items from 1, so row 1 edits item 2, "Lives". Its value starts at 0
    // and one step left makes it -1.
    items->FocusRow(1);
    items->HandleLeft();
    EXPECT_EQ(options->Item(2).m_Value, -1);
    EXPECT_EQ(items->FindChildById(2)->m_Text, "  2. < -1> Lives.");
    items->FocusRow(2);
    // The largest 32-bit integer: adding 1 would overflow, so the value has to stay even though
    // the test sets no maximum for this item.
    options->Item(3).m_Value = 2147483647;
    items->HandleRight();
    EXPECT_EQ(options->Item(3).m_Value, 2147483647);
    items->HandleAccept();
    EXPECT_TRUE(items->HasEnded());
    m_Game.m_pHistories = nullptr;
}

// ---- Statistics ----------------------------------------------------------------

TEST_F(ToolMenus, StatisticsRowsEditThePerformanceSwitches)
{
    // The rows write straight into the shared settings, so a copy is kept and put back at the end.
    DebugSettings::CPerformanceSettings saved    = DebugSettings::Performance;
    CStatisticsDebugMenu*               menu     = Open(new CStatisticsDebugMenu(CJoystick()));
    // The text "Statistics" stands here twice: first as the title, then as the first row.
    const std::vector<std::string>      expected = {
             "Statistics",
             "Statistics",
             "Statistics output to",
             "Print actor costs",
             "Print all actor tri counts",
             "Print all actor sta-mesh tri counts",
             "Print all actor dyn-mesh tri counts",
             "Print rendered actor tri counts",
             "Print rendered actor sta-mesh tri cnt.",
             "Print rendered actor dyn-mesh tri cnt.",
             "Print loaded material info.",
             "Print rendered material info.",
             "Print loaded octree collision sizes.",
    };
    EXPECT_EQ(ToolLabels(*menu), expected);
    // Starts after the title, so that every row below it is checked for accepting the focus.
    for (const CWidget* c = CWidget::NextSibling(menu->FirstChild()); c; c = CWidget::NextSibling(c))
        EXPECT_TRUE(c->Focusable()) << ToolLabel(c);
    // After opening, the focus is on the first widget that can take it.
    EXPECT_EQ(menu->FinalFocus(), menu->FindFocusAfter(nullptr, 0));
    menu->ChangeFocus(ToolRow(*menu, "Print actor costs"));
    // Each step right moves one choice on, from "None" through "In a few frames" to "In a second".
    menu->HandleRight();
    menu->HandleRight();
    EXPECT_EQ(DebugSettings::Performance.m_PrintActorCosts,
              (s32)DebugSettings::CPerformanceSettings::PRINT_ACTOR_COSTS_IN_A_SECOND);
    menu->ChangeFocus(ToolRow(*menu, "Print loaded octree collision sizes."));
    // On a switch row a single step right turns the setting on.
    menu->HandleRight();
    EXPECT_TRUE(DebugSettings::Performance.m_PrintOctreeSizes);
    menu->HandleCancel();
    EXPECT_TRUE(menu->HasEnded());
    DebugSettings::Performance = saved;
}

// ---- Profile ------------------------------------------------------------------

class ProfileMenu : public ToolMenus
{
protected:
    ProfileMenu()
    {
        // The iteration counts are static. They are cut to 1000 to keep the speed tests short, and
        // the destructor puts the large values back.
        CProfileDebugMenu::m_MathTestIterations  = 1000;
        CProfileDebugMenu::m_ActorTestIterations = 1000;
    }
    ~ProfileMenu() override
    {
        CProfileDebugMenu::m_MathTestIterations  = 1000000;
        CProfileDebugMenu::m_ActorTestIterations = 20000000;
        DebugSettings::Performance               = m_SavedPerformance;
        DebugSettings::Miscellaneous             = m_SavedMiscellaneous;
        DebugSettings::ActorCostProfile          = m_SavedActorCosts;
    }
    // These copies are made before the constructor body and the test run, so they hold the
    // settings as they were before the menu could change them.
    DebugSettings::CPerformanceSettings      m_SavedPerformance   = DebugSettings::Performance;
    DebugSettings::CMiscellaneousSettings    m_SavedMiscellaneous = DebugSettings::Miscellaneous;
    DebugSettings::CActorCostProfileSettings m_SavedActorCosts    = DebugSettings::ActorCostProfile;
};

TEST_F(ProfileMenu, RowsAndTheSuppressSubmenu)
{
    CProfileDebugMenu*             menu     = Open(new CProfileDebugMenu(CJoystick()));
    // The empty labels after the three entries ending in dots are their submenu containers,
    // present from the start. The two speed entries have none, as their submenus are made when
    // first opened.
    const std::vector<std::string> expected = {
        "Profile",
        "Update details",
        "Render details",
        "Init. details",
        "Detailed info",
        "Support systems",
        "Collision counts",
        "Counters",
        "Rendering",
        "Math function speeds",
        "Actor function speeds",
        "Suppress updates...",
        "",
        "Actor costs...",
        "",
        "Material costs...",
        "",
        "List actor update times: min",
        "List actor update times: max",
        "Show resource paging info",
        "Count frames",
    };
    EXPECT_EQ(ToolLabels(*menu), expected);
    // Opening the menu leaves the mask alone; it changes only when the suppress submenu is opened
    // below.
    EXPECT_EQ(m_SavedMiscellaneous.m_OtherTypesMask, DebugSettings::Miscellaneous.m_OtherTypesMask);
    menu->ChangeFocus(menu->m_pSuppressEntry);
    menu->HandleAccept();
    EXPECT_FALSE(menu->m_pSuppressSubmenu->IsHidden());
    EXPECT_EQ(DebugSettings::Miscellaneous.m_OtherTypesMask, 0xFFFE9804u);
    const std::vector<std::string> types = {"World",  "Player",   "Enemy",  "Friend", "Boss",
                                            "Region", "Platform", "Pickup", "Light",  "Portal",
                                            "Water",  "Ghost",    "Solid",  "Others", "Typeless"};
    EXPECT_EQ(ToolLabels(*menu->m_pSuppressSubmenu), types);
    // "Enemy" toggles its bit of the suppress mask.
    CWidget* enemy = ToolRow(*menu->m_pSuppressSubmenu, "Enemy");
    menu->ChangeFocus(enemy);
    enemy->HandleLeft();
    // The bit does not follow from the row's position: "Enemy" is the third row, but its mask is
    // 0x20, bit 5.
    EXPECT_EQ(DebugSettings::Miscellaneous.m_SuppressUpdateTypes, 0x20u);
    DebugSettings::Miscellaneous.m_SuppressUpdateTypes = 0;
}

TEST_F(ProfileMenu, CostLimitsAndTheActorCostSubmenuBuiltOnce)
{
    CProfileDebugMenu* menu = Open(new CProfileDebugMenu(CJoystick()));
    menu->ChangeFocus(menu->m_pActorCostsEntry);
    // Starting at 30, a step of more than 2 passes the limit of 32. Holding R1 makes the step
    // large enough, and the count returns to 0 instead of stopping at 32.
    DebugSettings::ActorCostProfile.m_Show     = 30;
    CInputManager::m_joystick[0].m_buttonsDown = CPlatformJoystick::BUTTON_R1;
    menu->HandleRight();
    CInputManager::m_joystick[0].m_buttonsDown = 0;
    EXPECT_EQ(DebugSettings::ActorCostProfile.m_Show, 0) << "past 32 the count starts over";
    menu->HandleAccept();
    ASSERT_FALSE(menu->m_pActorCostsSubmenu->IsHidden());
    // The pointer is kept to compare it with the row found after closing and reopening.
    CWidget* skip = ToolRow(*menu->m_pActorCostsSubmenu, "Actors to skip");
    ASSERT_NE(skip, nullptr);
    EXPECT_EQ(ToolLabels(*menu->m_pActorCostsSubmenu),
              (std::vector<std::string>{"Actors to skip", "Blink actors <not working>", "Freeze", "Reset"}));
    // From 1, a step must be more than 99 to pass 100, which the step with R2 held is.
    DebugSettings::ActorCostProfile.m_Skip     = 1;
    CInputManager::m_joystick[0].m_buttonsDown = CPlatformJoystick::BUTTON_R2;
    menu->ChangeFocus(skip);
    menu->HandleRight();
    CInputManager::m_joystick[0].m_buttonsDown = 0;
    EXPECT_EQ(DebugSettings::ActorCostProfile.m_Skip, 0) << "past 100 the count starts over";
    // Accepting the entry again closes it; the rows stay the same ones.
    menu->ChangeFocus(menu->m_pActorCostsEntry);
    menu->HandleAccept();
    EXPECT_TRUE(menu->m_pActorCostsSubmenu->IsHidden());
    menu->HandleAccept();
    // Compares widget addresses and not labels, so a submenu rebuilt with the same texts would
    // fail.
    EXPECT_EQ(ToolRow(*menu->m_pActorCostsSubmenu, "Actors to skip"), skip);
}

TEST_F(ProfileMenu, SpeedTestsRunOnceAtTheFirstOpening)
{
    CProfileDebugMenu* menu = Open(new CProfileDebugMenu(CJoystick()));
    // Accepting each entry runs its measurements and creates its submenu, which is why the
    // pointers are checked only after this loop.
    for (CWidget* entry : {menu->m_pMathSpeedsEntry, menu->m_pActorSpeedsEntry})
    {
        menu->ChangeFocus(entry);
        menu->HandleAccept();
    }
    ASSERT_NE(menu->m_pMathSpeedsSubmenu, nullptr);
    ASSERT_NE(menu->m_pActorSpeedsSubmenu, nullptr);
    const std::vector<std::string> maths = ToolLabels(*menu->m_pMathSpeedsSubmenu);
    // A blank row and then one row for each of the five measurements.
    ASSERT_EQ(maths.size(), 6u);
    EXPECT_EQ(maths[0], " ");
    const char* const mathPrefixes[] = {
        "x_sqrt: ", "x_sin: ", "x_cos: ", "Vector distance check 1: ", "Vector distance check 2: "};
    for (int i = 0; i < 5; ++i)
    {
        // rfind with position 0 looks only at the start of the string, so a result of 0 means that
        // the row begins with the prefix. The times differ from run to run, so only the fixed text
        // can be compared.
        EXPECT_EQ(maths[(size_t)i + 1].rfind(mathPrefixes[i], 0), 0u) << maths[(size_t)i + 1];
        EXPECT_NE(maths[(size_t)i + 1].find(" us or "), std::string::npos);
    }
    const std::vector<std::string> actors = ToolLabels(*menu->m_pActorSpeedsSubmenu);
    // Again a blank row first, followed by four measurements.
    ASSERT_EQ(actors.size(), 5u);
    EXPECT_EQ(actors[4].rfind("v3 GetLocalPosition() [trans.]: ", 0), 0u) << actors[4];
    // Closing and reopening shows the same rows without running again.
    menu->ChangeFocus(menu->m_pMathSpeedsEntry);
    menu->HandleAccept();
    EXPECT_TRUE(menu->m_pMathSpeedsSubmenu->IsHidden());
    // With no iterations, a second run would produce other figures, so equal labels below show
    // that the old rows were kept. The fixture's destructor restores the count.
    CProfileDebugMenu::m_MathTestIterations = 0;
    menu->HandleAccept();
    EXPECT_FALSE(menu->m_pMathSpeedsSubmenu->IsHidden());
    EXPECT_EQ(ToolLabels(*menu->m_pMathSpeedsSubmenu), maths);
    menu->HandleSelect();
    EXPECT_TRUE(menu->HasEnded());
}

TEST(ProfileSpeedRows, ATimeOfZeroShowsOneCallPerSecond)
{
    CWidget  container(0, nullptr);
    // An elapsed time of 0 cannot be divided by to get a rate, so the row falls back to 1 per
    // second despite the million calls.
    CWidget* zero = CProfileDebugMenu::AddSpeedRow(container, "x_sqrt: %5.3f us or %i/s", 0, 1000000);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->m_Text, "x_sqrt: 0.000 us or 1/s");
}

// ---- Controller test ---------------------------------------------------------

TEST_F(ToolMenus, ControllerTestListsConnectedControllersAndClosesOnATwoSecondTriangle)
{
    CControllerTestDebugMenu*                    menu = Open(new CControllerTestDebugMenu(CJoystick()));
    std::vector<CControllerTestDebugMenu::CLine> lines;
    menu->Lines(lines);
    // With no controller connected, the legend is the only line.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].m_Text, "Tri:cancel (hold down 2 sec)");
    EXPECT_EQ(lines[0].m_Y, CWidget::DebugButtonLegendY());

    // The second entry of the table, which the listing shows under the number 1.
    CInputManager::CDeviceState& pad = CInputManager::m_joystick[1];
    pad.m_connected                  = 1;
    // The same bit is set as held and as just pressed, so it appears after both D and P in the
    // first line.
    pad.m_buttonsDown                = 0x1000;
    pad.m_buttonsJustDown            = 0x1000;
    pad.m_axis[2]                    = -0.5f;
    // Square pressed lightly: its pressure shows before its bit is set.
    pad.m_analogButton[2] = 0.25f;
    lines.clear();
    menu->Lines(lines);
    // The legend, the button masks, the axes and two buttons. A button is listed if its bit is set
    // or its pressure is above zero, which is why Cross appears with a pressure of 0 and Square
    // with a bit of 0.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1].m_Text, "1: D:001000 U:000000 P:001000 R:000000");
    EXPECT_EQ(lines[1].m_Y, 55.0f);
    EXPECT_EQ(lines[2].m_Text, "   Axis 0:0.000 1:0.000 2:-0.500 3:0.000");
    EXPECT_EQ(lines[3].m_Text, "     Cross        (001000) 1 0.000");
    EXPECT_EQ(lines[4].m_Text, "     Square       (002000) 0 0.250");
    // Lines are 20 apart: the first is at 55, and the fourth at 55 + 3 * 20 = 115.
    EXPECT_EQ(lines[4].m_Y, 115.0f);

    // Triangle on the menu's own controller: released early starts over.
    CInputManager::m_joystick[0].m_buttonsDown = CPlatformJoystick::BUTTON_TRIANGLE;
    // 1.5 seconds are short of the two needed, and the next update without the button drops the
    // time back to 0.
    menu->Update(1.5f);
    CInputManager::m_joystick[0].m_buttonsDown = 0;
    menu->Update(0.1f);
    EXPECT_EQ(menu->m_HoldTime, 0.0f);
    CInputManager::m_joystick[0].m_buttonsDown = CPlatformJoystick::BUTTON_TRIANGLE;
    menu->Update(1.0f);
    EXPECT_FALSE(menu->HasEnded());
    // 1.0 + 1.0 reaches exactly 2, which is enough to close the menu. Had the earlier 1.5 seconds
    // been kept, the update before this one would have closed it.
    menu->Update(1.0f);
    EXPECT_TRUE(menu->HasEnded());
}

// ---- Actor browser ---------------------------------------------------------------

TEST_F(ToolMenus, ActorBrowserStepsLevelsAndActors)
{
    // The level made by the fixture, below the one that Open pushes for the menu.
    CLevel* game  = m_Game.m_LevelStack[0];
    CActor* first = new CActor;
    CActor* last  = new CActor;
    first->SetPosition(1.0f, 2.0f, 3.0f);
    first->m_InstanceId = 17;
    game->SpawnActor(first, nullptr);
    game->SpawnActor(last, nullptr);

    CActorDebugMenu* menu = Open(new CActorDebugMenu(CJoystick()));
    EXPECT_EQ(ToolLabels(*menu),
              (std::vector<std::string>{"Actors", "Level", "By", "Type", "Actor", "Id", "Pos", "Address"}));
    // The browser starts on the game's level and not on the level that holds the menu itself.
    EXPECT_EQ(menu->m_Level, game);
    EXPECT_EQ(menu->m_Actor, first);
    // The 2 in brackets agrees with the two actors spawned above.
    EXPECT_EQ(ToolValue(menu->m_LevelRow), "Game [2]");
    EXPECT_EQ(ToolValue(menu->m_IdRow), "17");
    EXPECT_EQ(ToolValue(menu->m_PositionRow), "[  1.000,  2.000,  3.000]");
    EXPECT_EQ(ToolValue(menu->m_TypeRow), " [-666]");

    // The focused row decides what Left and Right step through, here the actors and further down
    // the levels.
    menu->ChangeFocus(menu->m_ActorRow);
    menu->HandleRight();
    EXPECT_EQ(menu->m_Actor, last);
    menu->HandleRight();
    EXPECT_EQ(menu->m_Actor, last) << "the last actor stays";
    menu->HandleLeft();
    EXPECT_EQ(menu->m_Actor, first);

    // The top of the stack keeps its level; the next level up is the menu's.
    menu->ChangeFocus(menu->m_LevelRow);
    menu->HandleRight();
    EXPECT_EQ(menu->m_Level, m_Game.TopLevel());
    menu->HandleRight();
    EXPECT_EQ(menu->m_Level, m_Game.TopLevel());
    menu->HandleLeft();
    EXPECT_EQ(menu->m_Level, game);
    menu->Update(0.0f);
    // Changing the level drops the chosen actor, and the next update takes the first one of the
    // level again.
    EXPECT_EQ(menu->m_Actor, first);

    // The shown actor destroyed: "<none>" and the message, then the first.
    menu->ChangeFocus(menu->m_ActorRow);
    // Selects the last actor, so that the one about to be removed is the one shown.
    menu->HandleRight();
    last->End();
    // From here on the menu still holds a pointer to a removed actor. It has to notice this by
    // looking through the level's actors, without reading through the pointer.
    game->RemoveEndingActors();
    // Recovery takes two updates: this one clears the selection and shows the message for 3
    // seconds, and the next one selects the first actor.
    menu->Update(0.0f);
    EXPECT_EQ(menu->m_Message, "Previous object was deleted");
    EXPECT_EQ(menu->m_MessageTime, 3.0f);
    EXPECT_EQ(ToolValue(menu->m_ActorRow), "<none>");
    menu->Update(0.0f);
    EXPECT_EQ(menu->m_Actor, first);

    // "By" Name selects nothing.
    menu->m_ListKind = CActorDebugMenu::LIST_BY_NAME;
    // Cleared by hand, so an actor chosen under this list kind could only come from the update.
    menu->m_Actor    = nullptr;
    menu->Update(0.0f);
    EXPECT_EQ(ToolValue(menu->m_ActorRow), "<none>");
    EXPECT_EQ(ToolValue(menu->m_TypeRow), "<none>");
    EXPECT_EQ(ToolValue(menu->m_AddressRow), "");

    // The shown level popped from the stack: the menu falls back to the top.
    menu->m_ListKind = CActorDebugMenu::LIST_BY_ORDER;
    // The stack is now the game's level, the menu's level and this one, so two steps right from
    // the game's level reach it.
    CLevel* extra    = m_Game.PushLevel((CLevel*)nullptr, true, true);
    menu->ChangeFocus(menu->m_LevelRow);
    menu->HandleRight();
    menu->HandleRight();
    ASSERT_EQ(menu->m_Level, extra);
    m_Game.PopLevel();
    // The popped level leaves the stack during the game's update. The index of -1 confirms that it
    // is gone before the menu runs with its old pointer.
    m_Game.Update(0.0f);
    ASSERT_EQ(m_Game.LevelIndex(extra), -1);
    menu->Update(0.0f);
    EXPECT_EQ(menu->m_Level, m_Game.TopLevel());
}

// ---- Memory menu --------------------------------------------------------------------

TEST_F(ToolMenus, MemoryMenuFiguresSubmenusAndHeapDump)
{
    CMemoryDebugMenu*        menu   = Open(new CMemoryDebugMenu(CJoystick()));
    std::vector<std::string> labels = ToolLabels(*menu);
    ASSERT_EQ(labels.size(), 13u);
    EXPECT_EQ(labels[0], "Memory");
    EXPECT_EQ(labels[1].rfind("Total Memory Used: ", 0), 0u);
    // The amount used varies, so only the fixed text around it is compared.
    EXPECT_NE(labels[1].find(" M (32.0 M available) ("), std::string::npos);
    EXPECT_EQ(labels[2], "Code Memory: " + std::to_string(HOST_CodeSize()) + " bytes");
    EXPECT_EQ(labels[3], "Stack Size: 65536 bytes");
    EXPECT_EQ(labels[4], "Mem Start: 1048576 bytes");
    EXPECT_EQ(labels[7], "Dump heap");
    EXPECT_EQ(labels[8], std::to_string(sizeof(CActor)) + " bytes/Actor");
    // Rows that merely show a figure do not take the focus, unlike those that open a submenu or
    // start the dump.
    EXPECT_FALSE(ToolRow(*menu, labels[9])->Focusable());

    menu->ChangeFocus(menu->m_pCollisionOctrees);
    menu->HandleAccept();
    ASSERT_NE(menu->m_pCollisionSubmenu, nullptr);
    EXPECT_FALSE(menu->m_pCollisionSubmenu->IsHidden());
    EXPECT_EQ(ToolLabels(*menu->m_pCollisionSubmenu).size(), 6u);
    // A second accept hides the submenu without deleting it, so the pointer can still be followed.
    menu->HandleAccept();
    EXPECT_TRUE(menu->m_pCollisionSubmenu->IsHidden());

    menu->ChangeFocus(menu->m_pResourceMemory);
    menu->HandleAccept();
    ASSERT_NE(menu->m_pResourceSubmenu, nullptr);
    // Found by id, because the container itself has no label to search for.
    CWidget* texture = menu->m_pResourceSubmenu->FindChildById(CMemoryDebugMenu::ID_TEXTURE);
    ASSERT_NE(texture, nullptr);
    // No textures are loaded, so the count in each group is 0.
    EXPECT_EQ(ToolLabels(*texture),
              (std::vector<std::string>{" ", "Actors 0", "Level 0", "Precache 0", "Particles 0"}));
    ASSERT_NE(menu->m_pResourceSubmenu->FindChildById(CMemoryDebugMenu::ID_MESH), nullptr);

    // Removes a dump left from before, so that the file found below must come from this accept.
    // Removing a missing file is not an error.
    std::filesystem::remove(m_Dir / "HeapDump.txt");
    menu->ChangeFocus(menu->m_pDumpHeap);
    menu->HandleAccept();
    EXPECT_TRUE(std::filesystem::exists(m_Dir / "HeapDump.txt"));
    EXPECT_EQ(menu->m_Message, "Heap dumped.");
    EXPECT_EQ(menu->m_MessageTime, 2.0f);
    // The message has 2 seconds: after 1.5 there is 0.5 left, and the next half second brings it
    // to 0, which counts as expired.
    menu->Update(1.5f);
    EXPECT_GT(menu->m_MessageTime, 0.0f);
    menu->Update(0.5f);
    EXPECT_LE(menu->m_MessageTime, 0.0f);
    menu->HandleCancel();
    EXPECT_TRUE(menu->HasEnded());
}
} // namespace
