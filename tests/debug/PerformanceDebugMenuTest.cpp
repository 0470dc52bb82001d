// The performance menu and its selection over a test game whose level lists
// three performance groups (files that do not exist load as empty groups).
#include "devtools/menus/PerformanceDebugMenu.h"

#include "devtools/DebugDemon.h"
#include "engine/gfx/DMAMAN.h"
#include "game/GameSettings.h"
#include "game/cinema/Performance.h"
#include "game/cinema/PerformanceGroup.h"
#include "game/cinema/PerformanceGroups.h"
#include "game/level/Level.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"
#include "ui/TextValuePairWidget.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{
// The text a row shows as its value: the value half of a label and value pair, or a plain row's
// own text. A missing row or value gives an empty string, so a comparison fails instead of
// crashing.
std::string ValueText(const CWidget* row)
{
    if (const auto* pair = dynamic_cast<const CTextValuePairWidget*>(row))
        return pair->m_pValue ? pair->m_pValue->m_Text.c_str() : "";
    return row ? row->m_Text.c_str() : "";
}

// A game with one level that lists the groups walk, run and jump. The selection and the host
// controller number are globals that outlive a test, so the constructor resets them. Open puts the
// menu in a level of its own on top, and Press works its rows.
class PerformanceMenu : public ::testing::Test
{
protected:
    PerformanceMenu()
    {
        DMAMAN_ForceTasksFinished();
        m_Game.m_pSettings                = &m_Settings;
        m_Level                           = m_Game.PushLevel((CLevel*)nullptr, false, true);
        m_Level->m_Properties.m_FirstName = "Game";
        m_Level->m_Properties.m_LevelKind = 1;
        CPerformanceGroups* groups        = new CPerformanceGroups;
        // The three lists run in parallel: one index gives a group's name, its file and its loaded
        // data. Null means not loaded yet.
        for (const char* name : {"walk", "run", "jump"})
        {
            groups->m_Names.push_back(new x_std::string(name));
            groups->m_FileNames.push_back(new x_std::string((std::string("nowhere/") + name + ".prf").c_str()));
            groups->m_Groups.push_back(nullptr);
        }
        m_Level->m_pPerformanceGroups         = groups;
        g_SelectedPerformanceInfo             = CSelectedPerformanceInfo();
        CPerformanceDebugMenu::m_HostJoystick = 0;
    }
    ~PerformanceMenu() override
    {
        g_SelectedPerformanceInfo = CSelectedPerformanceInfo();
        // m_Settings is declared after m_Game and so is destroyed before it; the game must not
        // keep the pointer until then.
        m_Game.m_pSettings        = nullptr;
    }

    // Pushes a "Debug" level over the game level and spawns the menu there. The update with no
    // time passing lets the menu settle before a test reads its rows. After popping that level,
    // call Open again for a new menu.
    CPerformanceDebugMenu* Open()
    {
        CPerformanceDebugMenu* menu     = new CPerformanceDebugMenu(CJoystick());
        CLevel*                level    = m_Game.PushLevel((CLevel*)nullptr, true, false);
        level->m_Properties.m_FirstName = "Debug";
        level->SpawnActor(menu, nullptr);
        menu->Update(0.0f);
        return menu;
    }
    // Works one row: a positive direction is right, a negative one left, and 0 accepts. A null row
    // fails the test but returns only from here, not from the caller.
    static void Press(CPerformanceDebugMenu& menu, CWidget* row, int direction)
    {
        ASSERT_NE(row, nullptr);
        // The handlers act on the focused row, so the focus has to move first.
        menu.ChangeFocus(row);
        if (direction > 0)
            menu.HandleRight();
        else if (direction < 0)
            menu.HandleLeft();
        else
            menu.HandleAccept();
        // Brings the rows' texts up to date. With a step of 0, message times do not run down.
        menu.Update(0.0f);
    }

    CTestGame     m_Game;
    // Declared after m_Game, which it installs, so it is undone before the game is destroyed.
    ScopedGame    m_Installed{m_Game};
    CGameSettings m_Settings;
    CLevel*       m_Level = nullptr;
};

TEST_F(PerformanceMenu, GroupEntrySteppingAndTheUnsavedRefusal)
{
    CPerformanceDebugMenu* menu = Open();
    // Opening the menu selected the game level by itself, not the "Debug" level the menu lives in.
    EXPECT_EQ(g_SelectedPerformanceInfo.Level(), m_Level);
    EXPECT_EQ(ValueText(menu->m_pGroupEntry), "< Group: none >");
    EXPECT_TRUE(menu->m_pGroupContainer->IsHidden());
    // Stepping starts from no group, -1, and passes through it again between the last group and
    // the first.
    const int order[] = {0, 1, 2, -1, 0};
    for (int expected : order)
    {
        Press(*menu, menu->m_pGroupEntry, +1);
        EXPECT_EQ(g_SelectedPerformanceInfo.m_GroupIndex, expected);
    }
    // The size is 0 because the group's file does not exist.
    EXPECT_EQ(ValueText(menu->m_pGroupEntry), "< Group: walk [0 bytes] >");
    EXPECT_FALSE(menu->m_pGroupContainer->IsHidden());
    Press(*menu, menu->m_pGroupEntry, -1);
    EXPECT_EQ(g_SelectedPerformanceInfo.m_GroupIndex, -1);
    // Only the selected group stays loaded.
    Press(*menu, menu->m_pGroupEntry, -1);
    EXPECT_EQ(g_SelectedPerformanceInfo.m_GroupIndex, 2);
    // Group 0 was loaded while it was selected and is unloaded once the selection has moved on.
    EXPECT_EQ(m_Level->m_pPerformanceGroups->Group(0), nullptr);

    // With unsaved changes right, left and accept are all refused: the index stays at 2 and no
    // other level comes on top.
    g_SelectedPerformanceInfo.m_UnsavedChanges = 1;
    Press(*menu, menu->m_pGroupEntry, +1);
    Press(*menu, menu->m_pGroupEntry, -1);
    Press(*menu, menu->m_pGroupEntry, 0);
    EXPECT_EQ(g_SelectedPerformanceInfo.m_GroupIndex, 2);
    EXPECT_EQ(menu->m_Message, "***** Current group has unsaved changes.");
    EXPECT_EQ(m_Game.TopLevel()->m_Properties.m_FirstName, "Debug");
}

TEST_F(PerformanceMenu, KindsWrapAndMessages)
{
    CPerformanceDebugMenu* menu = Open();
    Press(*menu, menu->m_pGroupEntry, +1);
    CPerformanceGroup* group = g_SelectedPerformanceInfo.Group();
    ASSERT_NE(group, nullptr);
    group->Add(new CPerformance("Runner"));
    group->Add(new CPerformance("Walker"));
    // Left from no performance goes to the last one, so index 1 of the two.
    Press(*menu, menu->m_pPerformanceEntry, -1);
    EXPECT_EQ(g_SelectedPerformanceInfo.m_PerformanceIndex, 1);
    CPerformance* p = g_SelectedPerformanceInfo.Performance();
    EXPECT_FALSE(menu->m_pPerformanceContainer->IsHidden());

    struct Case
    {
        CWidget*    row;
        s32*        kind;
        int         from;
        int         direction;
        int         to;
        const char* text;
    };
    // EndWith wraps over 0 to 3 and AbortWith over 0 to 4. BeginWith differs: from 0 it steps to
    // 1, and after that it alternates between 1 and 2 without coming back to 0.
    const Case cases[] = {
        {menu->m_pEndWithEntry, &p->m_EndWith, 3, +1, 0, "Continue in last mode"},
        {menu->m_pEndWithEntry, &p->m_EndWith, 0, -1, 3, "Remove"},
        {menu->m_pAbortWithEntry, &p->m_AbortWith, 0, -1, 4, "Remove"},
        {menu->m_pAbortWithEntry, &p->m_AbortWith, 4, +1, 0, "keep trying (never abort)"},
        {menu->m_pBeginWithEntry, &p->m_BeginWith, 0, +1, 1, "Moving to start"},
        {menu->m_pBeginWithEntry, &p->m_BeginWith, 2, +1, 1, "Moving to start"},
        {menu->m_pBeginWithEntry, &p->m_BeginWith, 1, -1, 2, "Moving in mode: "},
    };
    for (const Case& c : cases)
    {
        *c.kind = c.from;
        Press(*menu, c.row, c.direction);
        EXPECT_EQ(*c.kind, c.to) << c.text;
        EXPECT_EQ(ValueText(c.row), c.text);
    }

    // Nothing is being played back, so cropping is refused with a message that has its full three
    // seconds left.
    Press(*menu, menu->m_pCropEntry, 0);
    EXPECT_EQ(menu->m_Message, "Can only crop while playing back performance");
    EXPECT_FLOAT_EQ(menu->m_MessageTime, 3.0f);
    Press(*menu, menu->m_pRecordEntry, 0);
    EXPECT_EQ(menu->m_Message, "No actor yet possessed with controller #1");
    Press(*menu, menu->m_pRecordEntry, +1);
    EXPECT_EQ(ValueText(menu->m_pRecordEntry), "After button press");
    // The recording start kind is static, so it is put back for the tests that follow.
    CPerformanceDebugMenu::m_StartRecordingKind = CPerformanceDebugMenu::START_IMMEDIATELY;

    // The host controller stays within 1 to 8.
    for (int i = 0; i < 10; ++i)
        Press(*menu, menu->m_pPossessEntry, +1);
    // The number counts from 0 and the text from 1, so 7 is shown as #8. Ten presses are more than
    // the seven needed, which shows that stepping stops at the end and does not wrap.
    EXPECT_EQ(CPerformanceDebugMenu::m_HostJoystick, 7);
    EXPECT_EQ(ValueText(menu->m_pPossessEntry), "Possess with controller #8");
    for (int i = 0; i < 10; ++i)
        Press(*menu, menu->m_pPossessEntry, -1);
    EXPECT_EQ(CPerformanceDebugMenu::m_HostJoystick, 0);
}

TEST_F(PerformanceMenu, ConfirmedDeleteAndCancellingChanges)
{
    CPerformanceDebugMenu* menu = Open();
    Press(*menu, menu->m_pGroupEntry, +1);
    g_SelectedPerformanceInfo.Group()->Add(new CPerformance("Runner"));
    Press(*menu, menu->m_pPerformanceEntry, +1);
    ASSERT_NE(g_SelectedPerformanceInfo.Performance(), nullptr);
    // Called directly, as if the question had already been answered. It removes the performance,
    // clears the selection and marks the group as changed.
    menu->HandleConfirmedDelete();
    EXPECT_EQ(g_SelectedPerformanceInfo.Group()->Count(), 0);
    EXPECT_EQ(g_SelectedPerformanceInfo.m_PerformanceIndex, -1);
    EXPECT_EQ(g_SelectedPerformanceInfo.m_UnsavedChanges, 1);
    EXPECT_EQ(menu->m_Message, "Deleted");

    // Cancelling drops the changes with the group; with none it says so.
    g_SelectedPerformanceInfo.m_UnsavedChanges = 0;
    // With the flag cleared above, cancelling finds nothing to drop. It still deselects the group
    // and unloads it.
    menu->ChangeFocus(menu->m_pGroupContainer->FindChildById(CPerformanceDebugMenu::ID_CANCEL_CHANGES));
    menu->HandleAccept();
    EXPECT_EQ(menu->m_Message, "There were no changes");
    EXPECT_EQ(g_SelectedPerformanceInfo.m_GroupIndex, -1);
    EXPECT_EQ(m_Level->m_pPerformanceGroups->Group(0), nullptr);
}

// With a last possessed actor's name the menu offers to possess as its
// proxy; the entry switches the demon's flag, and goes while a demon of the
// controller holds a host. The possess entry starts a demon with the menu's
// configuration in the game level.
TEST_F(PerformanceMenu, PossessAsProxyEntryAndThePossessingDemon)
{
    // ScopedGlobal looks after the flag only; the name is a character array, so the whole of it is
    // copied here and put back at the end.
    char saved[sizeof(CDebugDemon::m_NameOfLastNonProxyPossessedActor)];
    std::memcpy(saved, CDebugDemon::m_NameOfLastNonProxyPossessedActor, sizeof(saved));
    ScopedGlobal<int> proxy(CDebugDemon::m_PossessAsProxy, 0);
    CDebugDemon::m_NameOfLastNonProxyPossessedActor[0] = 0;
    CPerformanceDebugMenu* menu                        = Open();
    EXPECT_EQ(menu->m_pProxyEntry, nullptr);
    // The first menu has to go completely before the next Open, because the proxy row depends on
    // the name present when a menu is opened.
    menu->End();
    m_Game.PopLevel();
    m_Game.RemoveDeadLevels();

    std::strcpy(CDebugDemon::m_NameOfLastNonProxyPossessedActor, "Runner");
    menu = Open();
    ASSERT_NE(menu->m_pProxyEntry, nullptr);
    // ValueText gives only the value half, so the label is reached through the pair itself.
    const auto* pair = dynamic_cast<const CTextValuePairWidget*>(menu->m_pProxyEntry);
    ASSERT_NE(pair, nullptr);
    EXPECT_STREQ(pair->m_pLabel->m_Text.c_str(), "Possess as proxy for 'Runner'");
    Press(*menu, menu->m_pProxyEntry, +1);
    EXPECT_EQ(CDebugDemon::m_PossessAsProxy, 1);
    EXPECT_EQ(ValueText(menu->m_pProxyEntry), "Yes");

    Press(*menu, menu->m_pPossessEntry, 0);
    ASSERT_NE(m_Level->m_pDebugDemons, nullptr);
    // The demon is in the game level, not in the menu's, so the pointer stays good when the menu's
    // level is popped below.
    CDebugDemon* demon = m_Level->m_pDebugDemons->Demon(0);
    ASSERT_NE(demon, nullptr);
    EXPECT_EQ(demon->m_HostJoystick.Number(), CPlatformJoystick::JOYSTICK_0);
    EXPECT_EQ(demon->m_Configuration.m_Flags, 0x2Fu);
    EXPECT_EQ(demon->m_Configuration.m_TipTextLines, CDebugDemon::m_DefaultTipTextLines);
    m_Game.PopLevel();
    m_Game.RemoveDeadLevels();

    // A demon holding a host on that controller: no possess, no proxy.
    CActor* host = new CActor;
    m_Level->SpawnActor(host, nullptr);
    demon->Possess(host, "Runner");
    menu = Open();
    EXPECT_EQ(menu->m_pPossessEntry, nullptr);
    EXPECT_EQ(menu->m_pProxyEntry, nullptr);
    // In place of the two missing rows there is now one to release the host.
    EXPECT_NE(menu->m_pFirstReleaseEntry, nullptr);
    demon->End();
    std::memcpy(CDebugDemon::m_NameOfLastNonProxyPossessedActor, saved, sizeof(saved));
}

// The selection keeps a plain level pointer across menus: once that level
// is gone the selection no longer names it.
TEST_F(PerformanceMenu, TheSelectionForgetsALevelThatGoes)
{
    CLevel* other = m_Game.PushLevel((CLevel*)nullptr, false, true);
    // The level is selected and then removed. Both the pointer and the group index must go back to
    // nothing, since an index means nothing without its level.
    g_SelectedPerformanceInfo.SelectLevel(other);
    g_SelectedPerformanceInfo.m_GroupIndex = 1;
    m_Game.PopLevel();
    m_Game.RemoveDeadLevels();
    EXPECT_EQ(g_SelectedPerformanceInfo.Level(), nullptr);
    EXPECT_EQ(g_SelectedPerformanceInfo.m_GroupIndex, -1);
    // Another level going leaves the selection alone.
    g_SelectedPerformanceInfo.SelectLevel(m_Level);
    CLevel* third = m_Game.PushLevel((CLevel*)nullptr, false, true);
    m_Game.RemoveLevel(third);
    m_Game.RemoveDeadLevels();
    EXPECT_EQ(g_SelectedPerformanceInfo.Level(), m_Level);
}

TEST_F(PerformanceMenu, SelectionNeighbours)
{
    CSelectedPerformanceInfo& s = g_SelectedPerformanceInfo;
    EXPECT_EQ(s.NextGroup(), -1); // no level
    s.SelectLevel(m_Level);
    // From no group, next gives the first and previous the last.
    EXPECT_EQ(s.NextGroup(), 0);
    EXPECT_EQ(s.PreviousGroup(), 2);
    EXPECT_EQ(s.NextPerformance(), -1);
    UseGroup(m_Level, 1);
    EXPECT_EQ(s.m_GroupIndex, 1);
    EXPECT_EQ(s.NextGroup(), 2);
    EXPECT_EQ(s.PreviousGroup(), 0);
    s.Group()->Add(new CPerformance("a"));
    // The group has one performance, so index 1 is out of range and selects none.
    s.SelectPerformance(1);
    EXPECT_EQ(s.m_PerformanceIndex, -1);
    s.SelectPerformance(0);
    EXPECT_EQ(s.m_PerformanceIndex, 0);
    // With a single performance selected, a step either way leads to none, not back to itself.
    EXPECT_EQ(s.NextPerformance(), -1);
    EXPECT_EQ(s.PreviousPerformance(), -1);
    EXPECT_STREQ(s.GroupName(), "run");
    x_std::string message;
    // A performance that cannot start is reported by the return value, with the reason left in
    // message.
    EXPECT_FALSE(PlayPerformance(message));
    EXPECT_STREQ(message.c_str(), "Could not start 'a'");
}
} // namespace
