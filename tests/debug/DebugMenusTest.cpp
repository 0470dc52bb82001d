// The debug front end's menus, driven through their handlers over a test
// game's level stack.
#include "actors/behaviours/ActorJoystick.h"
#include "ai/BaseAI.h"
#include "assembly/CorvaneGame.h"
#include "debug/DebugSettings.h"
#include "devtools/AspectRatioVariableWidget.h"
#include "devtools/DebugSelectMenu.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "devtools/menus/CameraMenu.h"
#include "devtools/menus/CommonDebugMenu.h"
#include "devtools/menus/DebugControllerOptionMenu.h"
#include "devtools/menus/MainAIMenu.h"
#include "devtools/menus/MainDebugMenu.h"
#include "devtools/menus/ParticleDebugMenu.h"
#include "devtools/menus/RenderDebugMenu.h"
#include "devtools/menus/RunTimeWarningsMenu.h"
#include "devtools/menus/SuppressDebugMenu.h"
#include "devtools/menus/TimeDebugMenu.h"
#include "engine/gfx/DMAMAN.h"
#include "engine/gfx/PS2_FrameBuff.h"
#include "game/GameSettings.h"
#include "game/level/Level.h"
#include "player/CorvaneCameraBehavior.h"
#include "rules/CorvaneOptions.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"
#include "ui/TextValuePairWidget.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// A row's label: the text of a plain row, the label of a label-value row.
std::string Label(const CWidget* w)
{
    if (!w)
        return "";
    // The pair type has to be tried first: its visible label sits in a child widget, so the
    // widget's own m_Text would not give the name the tests look for.
    if (const auto* pair = dynamic_cast<const CTextValuePairWidget*>(w))
        return pair->m_pLabel ? pair->m_pLabel->m_Text.c_str() : "";
    return w->m_Text.c_str();
}

// Takes every direct child in sibling order, hidden ones included. A test that wants only what is
// on screen has to filter with IsHidden itself.
std::vector<std::string> Labels(const CWidget& menu)
{
    std::vector<std::string> labels;
    for (const CWidget* c = menu.FirstChild(); c; c = CWidget::NextSibling(c))
        labels.push_back(Label(c));
    return labels;
}

// Returns the first child whose label matches exactly, or nullptr. With two rows of the same label
// the later one can't be reached this way.
CWidget* Row(const CWidget& menu, const std::string& label)
{
    for (CWidget* c = menu.FirstChild(); c; c = CWidget::NextSibling(c))
        if (Label(c) == label)
            return c;
    return nullptr;
}

// Gives each test a fresh game with one level, "Game", at the bottom of the stack. Open puts every
// menu on a further level above it, so the first menu opened is on m_LevelStack[1].
class DebugMenus : public ::testing::Test
{
protected:
    DebugMenus()
    {
        DMAMAN_ForceTasksFinished();
        m_Game.m_pSettings                                                        = &m_Settings;
        m_Game.PushLevel((CLevel*)nullptr, false, true)->m_Properties.m_FirstName = "Game";
    }
    ~DebugMenus() override
    {
        // m_Settings is declared after m_Game and so is destroyed before it. Clearing the pointer
        // here keeps the game from holding the address of a dead object while it is torn down.
        m_Game.m_pSettings                  = nullptr;
        // The choice is static and outlives the menus. Left set, it would decide which row the
        // next test's root menu focuses.
        CCommonSelectMenu::m_PreviousChoice = 0;
    }

    // Spawns the menu into a level of its own above the game, and lays it
    // out as its first frame does.
    template <class M> M* Open(M* menu)
    {
        CLevel* level                   = m_Game.PushLevel((CLevel*)nullptr, true, false);
        level->m_Properties.m_FirstName = "Menu";
        level->SpawnActor(menu, nullptr);
        // A step of zero seconds lays out the rows without using up any time, so tests that
        // measure m_Age or message times start from a known point.
        menu->Update(0.0f);
        return menu;
    }
    void Focus(CWidget& menu, const std::string& label)
    {
        CWidget* row = Row(menu, label);
        // A failed ASSERT in a helper returns only from the helper. The test goes on with the old
        // focus, so the label is printed to tell which row was not found.
        ASSERT_NE(row, nullptr) << label;
        menu.ChangeFocus(row);
    }

    // The order of these members matters: m_Installed refers to m_Game, so the game has to be
    // built first and destroyed last.
    CTestGame     m_Game;
    ScopedGame    m_Installed{m_Game};
    CGameSettings m_Settings;
};
} // namespace

TEST_F(DebugMenus, TheRootListsTheGameMenusThenTheSixteenDefaultsAndTheVersionLast)
{
    CDebugSelectMenu*              root     = Open(new CDebugSelectMenu(CJoystick()));
    const auto                     labels   = Labels(*root);
    const std::vector<std::string> expected = {
        "Debug",      "AI Settings",  "Corvane Options", "Camera",         "Time",     "Render",     "Select level",
        "Warnings",   "Performances", "Particles",       "Controller",     "Actors",   "Memory",     "Profile",
        "Actor tool", "Histories",    "Demons",          "Automated test", "Suppress", "Statistics",
    };
    // The three rows beyond the expected ones are the title in front and two at the end. Of those
    // two, only the last has its text checked.
    ASSERT_EQ(labels.size(), expected.size() + 3);
    EXPECT_EQ(labels[0], std::string("Select (") + m_Game.Version() + ") Design");
    EXPECT_EQ(std::vector<std::string>(labels.begin() + 1, labels.end() - 2), expected);
    EXPECT_EQ(labels.back(), "Version 136i, Jun 30 2004");
    // Ids run from 2 after the title; nothing chosen yet focuses the first.
    EXPECT_EQ(Row(*root, "Debug")->m_Identifier, 2u);
    // Twenty entries numbered from 2 end at 2 + 19 = 21. An entry added or removed before this one
    // shifts its id.
    EXPECT_EQ(Row(*root, "Statistics")->m_Identifier, 21u);
    EXPECT_EQ(root->FinalFocus(), Row(*root, "Debug"));
    // Select is never repeated while held.
    ASSERT_NE(root->m_pAutoRepeat, nullptr);
    // Of the low 24 bits only bit 8 is clear, which leaves that one button out of the auto-repeat.
    EXPECT_EQ(root->m_pAutoRepeat->m_Mask, 0xFFFEFFu);
}

TEST_F(DebugMenus, ChoosingAMenuReplacesTheSelectLevelAndTheNextRootFocusesIt)
{
    CDebugSelectMenu* root = Open(new CDebugSelectMenu(CJoystick(CPlatformJoystick::JOYSTICK_1)));
    CLevel*           menu = m_Game.TopLevel();
    Focus(*root, "Camera");
    EXPECT_EQ(root->HandleAccept(), 1);
    // The stored choice is the row's identifier, not its index: Debug is 2, AI Settings 3, Corvane
    // Options 4 and Camera 5.
    EXPECT_EQ(CCommonSelectMenu::m_PreviousChoice, 5u);
    // The old level is only marked dead at this point, which is why it can still be read after the
    // accept has put another level on top.
    EXPECT_TRUE(menu->IsDead());
    CLevel* debug = m_Game.TopLevel();
    ASSERT_NE(debug, menu);
    EXPECT_EQ(debug->m_Properties.m_FirstName, "Debug");
    // Both flags are masked and just one may remain: the levels beneath still draw behind the
    // debug menu, but their updates stop.
    EXPECT_EQ(debug->m_Status & (LEVEL_ALLOWS_OTHERS_TO_RENDER | LEVEL_ALLOWS_OTHERS_TO_UPDATE),
              (u32)LEVEL_ALLOWS_OTHERS_TO_RENDER);
    ASSERT_EQ(debug->m_TopActors.size(), 1u);
    CActor* camera = debug->m_TopActors.first();
    EXPECT_NE(dynamic_cast<CCameraMenu*>(camera), nullptr);
    // The chosen menu reads the select menu's controller.
    EXPECT_EQ(CActorJoystick::ControllerNumber(*camera), 2);

    // A second root menu shares nothing with the first but the static choice, so its focus on
    // Camera can only come from there.
    CDebugSelectMenu* again = Open(new CDebugSelectMenu(CJoystick()));
    EXPECT_EQ(again->FinalFocus(), Row(*again, "Camera"));
}

TEST_F(DebugMenus, AMenuNotBuiltYetLeavesTheSelectMenuWhereItIs)
{
    CDebugSelectMenu* root  = Open(new CDebugSelectMenu(CJoystick()));
    CLevel*           level = m_Game.TopLevel();
    // The factory stands for a menu that can't be made. Accept has to test its result before it
    // pushes a level or ends the select menu, or the user would be left with an empty screen.
    root->AddSubmenu("Nothing yet", []() -> CWidget* { return nullptr; });
    Focus(*root, "Nothing yet");
    root->HandleAccept();
    EXPECT_EQ(m_Game.TopLevel(), level);
    EXPECT_FALSE(level->IsDead());
    EXPECT_FALSE(root->HasEnded());
}

TEST_F(DebugMenus, TheSelectMenuIgnoresLeftAndRightAndSelectOrCancelEndsIt)
{
    // Select and cancel each get a menu of their own, since the first of them to be handled ends
    // the menu it was sent to.
    for (bool select : {false, true})
    {
        CDebugSelectMenu* root  = Open(new CDebugSelectMenu(CJoystick()));
        CWidget*          focus = root->FinalFocus();
        EXPECT_EQ(root->HandleLeft(), 0);
        EXPECT_EQ(root->HandleRight(), 0);
        EXPECT_EQ(root->FinalFocus(), focus);
        EXPECT_EQ(select ? root->HandleSelect() : root->HandleCancel(), 1);
        EXPECT_TRUE(root->HasEnded());
    }
}

TEST_F(DebugMenus, AnOpeningEntryShowsAndHidesItsSubmenuBuiltOnceAndLeftFlipsItsSwitch)
{
    ScopedGlobal<bool> draw(DebugSettings::CollisionRendering.m_Draw, false);
    CMainDebugMenu*    menu   = Open(static_cast<CMainDebugMenu*>(CMainDebugMenu::Make()));
    CWidget*           opener = Row(*menu, "Draw collision...");
    ASSERT_NE(opener, nullptr);
    // The submenu is a child of the same menu, placed directly after its opener, and not a child
    // of the opener. It stays in the sibling list while shut and is merely hidden.
    CWidget* submenu = CWidget::NextSibling(opener);
    ASSERT_EQ(submenu, menu->m_pCollisionSubmenu);
    EXPECT_TRUE(submenu->IsHidden());
    // Nothing is built until the first opening, so a submenu that is never opened stays without
    // rows.
    EXPECT_EQ(submenu->FirstChild(), nullptr);

    menu->ChangeFocus(opener);
    menu->HandleAccept();
    EXPECT_FALSE(submenu->IsHidden());
    // The address of the first row is kept so that the second opening can be compared with it: the
    // same pointer and still 12 rows mean the rows were neither rebuilt nor added twice.
    const CWidget* first = submenu->FirstChild();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Labels(*submenu).size(), 12u);
    EXPECT_EQ(Label(first), "All");
    menu->HandleAccept();
    EXPECT_TRUE(submenu->IsHidden());
    menu->HandleAccept();
    EXPECT_EQ(submenu->FirstChild(), first);
    EXPECT_EQ(Labels(*submenu).size(), 12u);
    // Three accepts have opened, shut and reopened the submenu by now, and none of them touched
    // the switch. Only the left press further down does that, and it in turn leaves the submenu
    // shut.
    EXPECT_FALSE(DebugSettings::CollisionRendering.m_Draw);

    menu->HandleAccept(); // shut again
    menu->HandleLeft();
    EXPECT_TRUE(DebugSettings::CollisionRendering.m_Draw);
    EXPECT_TRUE(submenu->IsHidden());
}

TEST_F(DebugMenus, TheCommonMenuHasItsTwentyEntriesInOrder)
{
    CMainDebugMenu*          menu = Open(static_cast<CMainDebugMenu*>(CMainDebugMenu::Make()));
    std::vector<std::string> rows;
    // Labels can't be used here because it also returns the hidden submenus, which stand between
    // the openers and the rows that follow them.
    for (const CWidget* c = menu->FirstChild(); c; c = CWidget::NextSibling(c))
        if (!c->IsHidden()) // the shut submenus
            rows.push_back(Label(c));
    const std::vector<std::string> expected = {
        std::string("Debug (") + m_Game.Version() + ")",
        "Fps detail",
        "Draw collision...",
        "Actor summary...",
        "Markers...",
        "Narrative...",
        "Print game",
        "Allow screen-shots...",
        "Quick reload (Use dpad-left)",
        "Warnings",
        "Text color",
        "Grids...",
        "Actor deferred update...",
        "Sound event information",
        "Audio info",
        "TreeFileManager debug level",
        "Language",
        "Tester level",
        "Show file loads",
        "Supress low memory warnings",
    };
    // The comparison covers text and order alike, and the twenty rows include the title. The focus
    // check after it shows that the title is passed over and the first row below it is taken.
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(menu->FinalFocus(), Row(*menu, "Fps detail"));
}

TEST_F(DebugMenus, TextColorRunsThroughTheTableAndBackIgnoringAlpha)
{
    // The starting colour is the last one in the table, so the first accept has to wrap round to
    // (200, 150, 150) and the eighth comes back to where it began.
    ScopedGlobal<color> saved(DebugSettings::Miscellaneous.m_TextColor, color(150, 220, 170, 255));
    CMainDebugMenu*     menu = Open(static_cast<CMainDebugMenu*>(CMainDebugMenu::Make()));
    Focus(*menu, "Text color");
    const int expected[8][3] = {{200, 150, 150}, {150, 200, 150}, {150, 150, 200}, {255, 255, 255},
                                {200, 200, 150}, {150, 150, 150}, {100, 100, 100}, {150, 220, 170}};
    for (const auto& e : expected)
    {
        menu->HandleAccept();
        const color c = DebugSettings::Miscellaneous.m_TextColor;
        EXPECT_EQ((int)c.r, e[0]);
        EXPECT_EQ((int)c.g, e[1]);
        EXPECT_EQ((int)c.b, e[2]);
        // The open menu takes over the new colour at once. Green alone is compared here, as a
        // sample of the whole colour.
        EXPECT_EQ((int)menu->m_TextColor.g, e[1]);
    }
    EXPECT_EQ((int)DebugSettings::Miscellaneous.m_TextColor.a, 255);
    // Another alpha still matches its table entry.
    DebugSettings::Miscellaneous.m_TextColor = color(150, 200, 150, 7);
    // Called directly, without a menu. (150, 200, 150) is the second entry, so the next is (150,
    // 150, 200). Blue going from 150 to 200 shows that the entry was found although alpha is 7 and
    // not 255.
    CCommonDebugMenu::ChangeTextColor();
    EXPECT_EQ((int)DebugSettings::Miscellaneous.m_TextColor.b, 200);
}

TEST_F(DebugMenus, PrintGameShowsPrintedForTwoSecondsOfRealTime)
{
    // Half speed is what tells real time from game time; at a scale of 1 both would give the same
    // numbers.
    ScopedGlobal<float> scale(DebugSettings::Time.m_TimeScale, 0.5f);
    CMainDebugMenu*     menu = Open(static_cast<CMainDebugMenu*>(CMainDebugMenu::Make()));
    Focus(*menu, "Print game");
    EXPECT_EQ(menu->HandleAccept(), 1);
    EXPECT_EQ(menu->m_MessageText, "Printed");
    EXPECT_FLOAT_EQ(menu->m_MessageTime, 2.0f);
    const float age = menu->m_Age;
    // The menu divides the step by the time scale: 0.25 / 0.5 = 0.5 seconds of real time. The
    // message falls from 2.0 to 1.5 and the menu's own age grows by the same 0.5.
    menu->Update(0.25f);
    EXPECT_FLOAT_EQ(menu->m_MessageTime, 1.5f);
    EXPECT_FLOAT_EQ(menu->m_Age - age, 0.5f);
}

TEST_F(DebugMenus, TheRenderMenuFollowsTheFrameLockAndSetsItWhenStepped)
{
    // The setting starts at 1 so that the 0 found after opening must have been taken from the
    // unlocked frame rate and can't be a leftover.
    ScopedGlobal<s32>   desired(DebugSettings::Rendering.m_DesiredFrameRate, 1);
    // The frame lock is reached through functions, not through a variable, so the old value is
    // kept by hand and set again at the end of the test.
    const FrameLockType was = ENG_GetFrameLock();
    ENG_SetFrameLock(FRAMELOCK_UNLOCKED);
    CRenderDebugMenu* menu = Open(static_cast<CRenderDebugMenu*>(CRenderDebugMenu::Make()));
    EXPECT_EQ(DebugSettings::Rendering.m_DesiredFrameRate, 0);
    // Opening runs an update too. The lock must come out of it unchanged, which means the menu
    // reads the lock before it would ever write its own setting to it.
    EXPECT_EQ(ENG_GetFrameLock(), FRAMELOCK_UNLOCKED);
    // The aspect entry is the editor that re-aims every level's cameras.
    EXPECT_NE(dynamic_cast<CAspectRatioVariableWidget*>(Row(*menu, "Aspect Ratio")), nullptr);

    ENG_SetFrameLock(FRAMELOCK_TWO);
    menu          = Open(static_cast<CRenderDebugMenu*>(CRenderDebugMenu::Make()));
    CWidget* rate = Row(*menu, "Desired Frame Rate");
    ASSERT_NE(rate, nullptr);
    // The value's text is brought up to date by the row's own update, so the row gets one before
    // the text is read.
    rate->Update(0.0f);
    EXPECT_EQ(std::string(static_cast<CTextValuePairWidget*>(rate)->m_pValue->m_Text.c_str()), "30 fps");
    menu->ChangeFocus(rate);
    menu->HandleRight();
    menu->Update(0.0f);
    EXPECT_EQ(ENG_GetFrameLock(), FRAMELOCK_THREE);

    // The modifier has no limits.
    ScopedGlobal<f32> mip(DebugSettings::Rendering.m_MipMapModifier, 99.995f);
    Focus(*menu, "Mip Map Modifier");
    menu->HandleRight();
    EXPECT_GT(DebugSettings::Rendering.m_MipMapModifier, 100.0f);
    DebugSettings::Rendering.m_MipMapModifier = -99.995f;
    menu->HandleLeft();
    EXPECT_LT(DebugSettings::Rendering.m_MipMapModifier, -100.0f);
    ENG_SetFrameLock(was);
}

TEST_F(DebugMenus, TheTimeMenuShowsTheScalingLabelOnlyWhenGivenAndKeepsItsFrameTime)
{
    ScopedGlobal<float> scale(DebugSettings::Time.m_TimeScale, 0.5f);
    CTimeDebugMenu*     plain = Open(static_cast<CTimeDebugMenu*>(CTimeDebugMenu::Make()));
    // Hidden children and rows without text count as well, so the blank last label belongs to the
    // expected list.
    EXPECT_EQ(Labels(*plain), (std::vector<std::string>{"Time", "Time scale", "Show clock", "Single-step...", ""}));
    const float age = plain->m_Age;
    plain->Update(0.25f);
    // Unlike the common menu, this one adds the plain 0.25 to its age although the scale is 0.5;
    // it does not divide by the scale.
    EXPECT_FLOAT_EQ(plain->m_Age - age, 0.25f);

    // The text has to be set before Make, since the label row is added while the menu is built.
    // The menu already open does not gain one.
    m_Settings.m_TimeMenuText = "Pad time scaling";
    CTimeDebugMenu* labelled  = Open(static_cast<CTimeDebugMenu*>(CTimeDebugMenu::Make()));
    EXPECT_EQ(Labels(*labelled)[1], "Pad time scaling");
    Focus(*labelled, "Single-step...");
    labelled->HandleAccept();
    // The submenu's rows are read after the accept because opening it is what fills it.
    EXPECT_EQ(Labels(*labelled->m_pSingleStepSubmenu), (std::vector<std::string>{"Full-speed cameras", "Fps"}));

    CSuppressDebugMenu* suppress = Open(static_cast<CSuppressDebugMenu*>(CSuppressDebugMenu::Make()));
    EXPECT_EQ(Labels(*suppress),
              (std::vector<std::string>{"Suppress", "Suppress particles", "Suppress sound", "Suppress rumbles"}));
    ScopedGlobal<bool> sound(DebugSettings::SubsystemControl.m_SuppressSound, false);
    Focus(*suppress, "Suppress sound");
    // One press to the right flips a switch, just as left does for the collision entry, so the
    // direction makes no difference to a value with two states.
    suppress->HandleRight();
    EXPECT_TRUE(DebugSettings::SubsystemControl.m_SuppressSound);
    EXPECT_EQ(suppress->HandleSelect(), 1);
    EXPECT_TRUE(suppress->HasEnded());
}

TEST_F(DebugMenus, TheParticleMenuChoosesAmongTheStackedLevels)
{
    CParticleDebugMenu* menu = Open(static_cast<CParticleDebugMenu*>(CParticleDebugMenu::Make()));
    // Index 0 is the fixture's "Game" level, and index 1 is the level that Open pushed for this
    // very menu.
    CLevel*             game = m_Game.m_LevelStack[0];
    CLevel*             top  = m_Game.m_LevelStack[1];
    // Made with no level chosen, it takes the bottom one.
    EXPECT_EQ(menu->m_pLevel, game);
    Focus(*menu, "Level");
    EXPECT_EQ(menu->HandleRight(), 1);
    EXPECT_EQ(menu->m_pLevel, top);
    // A second press at the upper end stays on the top level, and below, the second of the two
    // left presses stays on the bottom one: the choice stops at both ends and does not wrap.
    menu->HandleRight();
    EXPECT_EQ(menu->m_pLevel, top);
    menu->HandleLeft();
    menu->HandleLeft();
    EXPECT_EQ(menu->m_pLevel, game);

    // A chosen level that leaves the stack gives way to the top one.
    CLevel* gone = new CLevel;
    m_Game.m_LevelStack.push_back(gone);
    // Two presses are needed from the bottom: game to top, then top to gone.
    menu->HandleRight();
    menu->HandleRight();
    EXPECT_EQ(menu->m_pLevel, gone);
    m_Game.m_LevelStack.pop_back();
    delete gone;
    // The menu still holds the address of the deleted level here. Its update may only compare that
    // address with the levels in the stack; reading through it would touch freed memory.
    menu->Update(0.0f);
    EXPECT_EQ(menu->m_pLevel, top);
    // "Menu" is the name Open gave the level, so the entry's text has followed the new choice too.
    EXPECT_EQ(std::string(menu->m_pLevelEntry->m_pValue->m_Text.c_str()), "Menu");
}

TEST_F(DebugMenus, TheAIMenuEditsItsSevenSwitches)
{
    CMainAIMenu* menu = Open(static_cast<CMainAIMenu*>(CMainAIMenu::Make()));
    EXPECT_EQ(Labels(*menu), (std::vector<std::string>{"AI", "Braindead", "Ignore Player", "Invincible Player",
                                                       "Draw Detection Circles", "Draw Nav Links",
                                                       "Draw Alert Triangles", "Draw AI Markers"}));
    ScopedGlobal<int> brainDead(CBaseAI::m_BrainDead, 0);
    EXPECT_EQ(menu->FinalFocus(), Row(*menu, "Braindead"));
    // Only the focused switch is stepped, and the game's own variable changes at once from 0 to 1.
    // There is no copy to apply later, as the options menu has.
    menu->HandleRight();
    EXPECT_EQ(CBaseAI::m_BrainDead, 1);
    EXPECT_EQ(menu->HandleSelect(), 1);
    EXPECT_TRUE(menu->HasEnded());
}

TEST_F(DebugMenus, TheCameraMenuOpensUnfocusedAndItsModeWraps)
{
    // 20 is the highest mode and -1 the lowest, so one press to the right from 20 has to land on
    // -1.
    ScopedGlobal<int> mode(CCorvaneCameraBehavior::s_eGFCameraMode, 20);
    CCameraMenu*      menu = Open(static_cast<CCameraMenu*>(CCameraMenu::Make()));
    EXPECT_EQ(menu->FinalFocus(), nullptr);
    // With nothing focused, the first press down picks the first entry. Until then there is no row
    // for left or right to act on.
    menu->HandleDown();
    ASSERT_EQ(menu->FinalFocus(), Row(*menu, "Gun-Fu Camera Mode"));
    menu->HandleRight();
    EXPECT_EQ(CCorvaneCameraBehavior::s_eGFCameraMode, -1);
}

TEST_F(DebugMenus, TheOptionsMenuAppliesItsCopiesOnCancelAsOnAccept)
{
    CCorvaneGame                corvane;
    ScopedGlobal<CCorvaneGame*> installed(g_CorvaneGame, &corvane);
    CCorvaneOptions             options;
    corvane.m_pOptions = &options;
    for (bool cancel : {false, true})
    {
        // Both values are set again before each menu is made, because the menu takes its copies
        // while it is built and the round before has changed m_AllWeapons.
        corvane.m_AllWeapons         = 0;
        corvane.m_ShowPlayerPosition = 1;
        auto* menu = Open(static_cast<CDebugControllerOptionMenu*>(CDebugControllerOptionMenu::Make()));
        // No player 0: look-spring reads off.
        EXPECT_EQ(menu->m_LookSpring, 0);
        Focus(*menu, "All Weapons");
        menu->HandleRight();
        Focus(*menu, "Show Player Position");
        // The step turns the menu's copy from 1 to 0. If it were written back, the game would read
        // 0 after the menu ends; the 1 checked below shows that it is not.
        menu->HandleRight();
        EXPECT_EQ(corvane.m_AllWeapons, 0); // only the copy until the menu ends
        EXPECT_EQ(cancel ? menu->HandleCancel() : menu->HandleAccept(), 1);
        EXPECT_TRUE(menu->HasEnded());
        EXPECT_EQ(corvane.m_AllWeapons, 1);
        EXPECT_EQ(corvane.m_ShowPlayerPosition, 1); // never written back
    }
    // options is declared after corvane and so is destroyed first. The pointer is cleared so that
    // the game's destructor does not meet a dead object.
    corvane.m_pOptions = nullptr;
}

namespace
{
// The warnings are kept in static storage shared by all tests, so they are cleared before and
// after each one. A leftover would shift every slot number and could make a new warning count as a
// duplicate.
class WarningsMenu : public DebugMenus
{
protected:
    WarningsMenu() { CRunTimeWarningsDebugMenu::Clear(); }
    ~WarningsMenu() override { CRunTimeWarningsDebugMenu::Clear(); }

    typedef CRunTimeWarningsDebugMenu::CMenu Menu;
    Menu*                                    OpenWith(int warnings)
    {
        // Each text carries its own number, both because a repeated text would not be stored and
        // so that slot i starts out holding "warning i".
        for (int i = 0; i < warnings; ++i)
            CRunTimeWarningsDebugMenu::Printf("warning %d", i);
        return Open(static_cast<Menu*>(CRunTimeWarningsDebugMenu::Make()));
    }
    // Line reads what the menu shows, after paging and sideways scrolling, while Slot reads what
    // is stored. The two agree only while the page starts at 0 and the line is not scrolled.
    static std::string Line(const Menu& m, int k) { return m.m_pLines[k]->m_Text.c_str(); }
    static std::string Slot(int i) { return CRunTimeWarningsDebugMenu::m_warnings[i]; }
};
} // namespace

TEST_F(WarningsMenu, AcceptWithTenWarningsLeavesNoneAndThirtyEmptyLines)
{
    Menu* menu = OpenWith(10);
    EXPECT_EQ(Line(*menu, 9), "warning 9");
    // An unused "More" marker holds a single space, not an empty string.
    EXPECT_EQ(menu->m_pMoreBelow->m_Text, " ");
    EXPECT_EQ(menu->HandleAccept(), 1);
    EXPECT_EQ(CRunTimeWarningsDebugMenu::m_numberOfWarnings, 0);
    for (int k = 0; k < Menu::LINES; ++k)
        EXPECT_EQ(Line(*menu, k), "") << k;
}

TEST_F(WarningsMenu, AcceptOnAPageAmongFiftyMovesTheLaterWarningsUp)
{
    Menu* menu = OpenWith(50);
    EXPECT_EQ(menu->m_pMoreAbove->m_Text, " ");
    EXPECT_EQ(menu->m_pMoreBelow->m_Text, "More");
    // Down to the bottom line and five further scroll the page by five.
    for (int i = 0; i < 34; ++i)
        menu->HandleDown();
    EXPECT_EQ(menu->m_FirstShown, 5);
    EXPECT_EQ(menu->m_Selected, 34);
    EXPECT_EQ(menu->FinalFocus(), menu->m_pLines[29]);
    EXPECT_EQ(menu->m_pMoreAbove->m_Text, "More");
    // Accept drops the whole page shown, warnings 5 to 34, and not just the selected one. 50 - 30
    // = 20 remain: 0 to 4 stay put, 35 moves to slot 5 and 49 to slot 19.
    menu->HandleAccept();
    EXPECT_EQ(CRunTimeWarningsDebugMenu::m_numberOfWarnings, 20);
    EXPECT_EQ(Slot(4), "warning 4");
    EXPECT_EQ(Slot(5), "warning 35");
    EXPECT_EQ(Slot(19), "warning 49");
    // The page and the selection both return to the start, since the old selection of 34 would lie
    // beyond the 20 warnings left.
    EXPECT_EQ(menu->m_FirstShown, 0);
    EXPECT_EQ(menu->m_Selected, 0);
    EXPECT_EQ(Line(*menu, 5), "warning 35");
    EXPECT_EQ(Line(*menu, 20), "");
}

TEST_F(WarningsMenu, DownStopsOnTheLastAndUpStopsOnTheFirst)
{
    Menu* menu = OpenWith(3);
    for (int i = 0; i < 5; ++i)
        menu->HandleDown();
    // The limit is the number of warnings, not the 30 lines: with three stored, five presses stop
    // at index 2.
    EXPECT_EQ(menu->m_Selected, 2);
    EXPECT_EQ(menu->FinalFocus(), menu->m_pLines[2]);
    for (int i = 0; i < 5; ++i)
        menu->HandleUp();
    EXPECT_EQ(menu->m_Selected, 0);
    EXPECT_EQ(menu->m_FirstShown, 0);
}

TEST_F(WarningsMenu, RightScrollsTheSelectedLineToOneShortOfItsLength)
{
    CRunTimeWarningsDebugMenu::Printf("x");
    CRunTimeWarningsDebugMenu::Printf("0123456789");
    Menu* menu = Open(static_cast<Menu*>(CRunTimeWarningsDebugMenu::Make()));
    menu->HandleRight();
    // "x" has one character, so its highest offset is 1 - 1 = 0 and the press changes nothing.
    EXPECT_EQ(menu->m_HorizontalOffset, 0);
    menu->HandleDown();
    for (int i = 0; i < 12; ++i)
        menu->HandleRight();
    EXPECT_EQ(menu->m_HorizontalOffset, 9);
    EXPECT_EQ(Line(*menu, 1), "9");
    EXPECT_EQ(Line(*menu, 0), "x");
    menu->HandleLeft();
    EXPECT_EQ(Line(*menu, 1), "89");
    for (int i = 0; i < 12; ++i)
        menu->HandleLeft();
    EXPECT_EQ(menu->m_HorizontalOffset, 0);
}

// A warning already kept, in any case, is not kept again; one that only
// begins or ends like it is.
TEST_F(WarningsMenu, AWarningIsKeptOnceWhateverItsCase)
{
    for (const char* text : {"Path Far", "PATH FAR", "path far", "Path Fa", "Path Far!", "Path Far", "path fa"})
        CRunTimeWarningsDebugMenu::Printf("%s", text);
    // Of the seven texts, "PATH FAR", "path far" and the second "Path Far" repeat the first, and
    // "path fa" repeats "Path Fa". The spelling that came first is the one that stays.
    ASSERT_EQ(CRunTimeWarningsDebugMenu::m_numberOfWarnings, 3);
    EXPECT_EQ(Slot(0), "Path Far");
    EXPECT_EQ(Slot(1), "Path Fa");
    EXPECT_EQ(Slot(2), "Path Far!");
}

TEST_F(WarningsMenu, AWarningStoredWhileOpenShowsFromTheNextUpdate)
{
    Menu* menu = OpenWith(1);
    CRunTimeWarningsDebugMenu::Printf("late");
    // Storing a warning does not touch an open menu; its lines are filled again by Update, which
    // then leaves m_newString at 0.
    EXPECT_EQ(Line(*menu, 1), "");
    menu->Update(0.0f);
    EXPECT_EQ(Line(*menu, 1), "late");
    EXPECT_EQ(CRunTimeWarningsDebugMenu::m_newString, 0);
}
