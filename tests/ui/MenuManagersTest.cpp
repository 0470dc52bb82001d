// The menu managers filling a menu level's named widgets from histories,
// texts and the game, and the countdown clock driven by name causes.
#include "actors/engine/Deity.h"
#include "data/CauseTypes.h"
#include "data/PlainTextFileParser.h"
#include "data/text/TextGroups.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "game/Histories.h"
#include "game/level/Level.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"
#include "ui/ConceptArtMenuManager.h"
#include "ui/CountdownWidget.h"
#include "ui/ExtrasMenuManager.h"
#include "ui/MapMenuManager.h"
#include "ui/MenuBarManager.h"
#include "ui/StatsMenuManager.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Each test builds its data first, then the widgets, then the manager, because several managers
// fill the page while being spawned and the tests check the result without an Update.
class MenuPages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The warning list is static, so entries left by an earlier test would otherwise add to
        // the counts that Warnings returns.
        CRunTimeWarningsDebugMenu::Clear();
        m_Game.m_pHistories = &m_Histories;
    }
    void TearDown() override
    {
        // Members are destroyed in reverse order, so m_Level and m_Histories go before m_Game.
        // Emptying the stack and the history pointer here keeps m_Game from holding dangling
        // pointers during its own destruction. The two hooks are static and would otherwise carry
        // over into the next test.
        m_Game.m_LevelStack.clear();
        m_Game.m_pHistories              = nullptr;
        CMapMenuManager::m_pSceneOfDeity = nullptr;
        CStatsMenuManager::m_pGameTime   = nullptr;
    }

    CHistory* History(const char* name, int items)
    {
        // The list size plus one gives the first history number 1, the second 2, and so on, which
        // stays unique as long as histories are only added.
        CHistory* h = new CHistory(items, name, (short)(m_Histories.m_List.size() + 1));
        m_Histories.Insert(h);
        return h;
    }
    // Adds messages numbered from 1, each reading as the prefix plus its own number, so an
    // expected string such as "T15" tells which message the manager picked.
    CTextGroup* Group(const char* name, int messages, const char* prefix)
    {
        CTextGroup* g = m_Game.m_pTextGroups->AddGroup(name);
        for (int i = 1; i <= messages; ++i)
            g->m_Messages.Add((prefix + std::to_string(i)).c_str(), 0);
        return g;
    }
    // The name is set before spawning, so the widget can already be found by name once it is in
    // the level.
    CWidget* Widget(const char* name)
    {
        CWidget* w       = new CWidget(0, nullptr);
        w->m_RunTimeName = name;
        m_Level.SpawnActor(w, nullptr);
        return w;
    }
    // Call this after the widgets and histories a test needs. The spawn alone is enough to fill
    // the map and extras pages.
    template <class M> M* Manager()
    {
        M* m = new M;
        m_Level.SpawnActor(m, nullptr);
        return m;
    }
    // Counts the recorded warnings containing the given part. Callers include the quotes around a
    // widget name, so that "menu" does not also match "focusmenu", nor "art" match "art7".
    static int Warnings(const char* part)
    {
        int n = 0;
        for (int i = 0; i < CRunTimeWarningsDebugMenu::m_numberOfWarnings; ++i)
            n += std::string(CRunTimeWarningsDebugMenu::m_warnings[i]).find(part) != std::string::npos;
        return n;
    }
    // A null text is returned as an empty string, since building a std::string from a null pointer
    // is undefined.
    static std::string Shown(const CWidget* w)
    {
        const char* t = w->FinalText();
        return t ? t : "";
    }

    // The order matters: m_Installed is built from m_Game, and m_Level, declared last, is
    // destroyed while the histories and the game still exist.
    CTestGame  m_Game;
    ScopedGame m_Installed{m_Game};
    CHistories m_Histories;
    CLevel     m_Level;
};

// Stands in for the game's scene lookup and ignores the actor. Act 1, scene 1 must match the A1S1
// history and the Act1_Scene1 texts that the objectives test creates.
bool MenuTestScene(const CActor&, int& act, int& scene, x_std::string& map)
{
    act   = 1;
    scene = 1;
    map   = "$/map.tga";
    return true;
}

// Three different values, so that swapped hours, minutes or seconds would change the shown text.
bool MenuTestTime(int& h, int& m, int& s)
{
    h = 1;
    m = 2;
    s = 3;
    return true;
}
} // namespace

TEST_F(MenuPages, TheMenuBarFocusesTheSelectedTitleAndListsTheOthersAfterIt)
{
    Group("$\\Data\\Text\\frontend.txm", 17, "T");
    CHistory* bar   = History("$\\Data\\History\\MenuBar.hst", 3);
    CWidget*  focus = Widget("FocusMenu");
    CWidget*  menu  = Widget("menu");
    auto*     m     = Manager<CMenuBarManager>();
    EXPECT_EQ(m->m_UpdateOrder, 127);
    // The titles are messages 13 to 17, and the selection counts from 1: item 3 gives 12 + 3 = 15.
    // The others follow in order and wrap from 17 to 13. Selections outside 1 to 5, here 0 and 6,
    // fall back to the first title.
    const struct
    {
        int         item;
        const char* focused;
        const char* others;
    } cases[] = {{3, "T15", "T16 T17 T13 T14"},
                 {5, "T17", "T13 T14 T15 T16"},
                 {0, "T13", "T14 T15 T16 T17"},
                 {6, "T13", "T14 T15 T16 T17"}};
    for (const auto& c : cases)
    {
        bar->Item(3).SetValue(c.item);
        m->Update(0.0f);
        EXPECT_EQ(Shown(focus), c.focused) << c.item;
        EXPECT_EQ(Shown(menu), c.others) << c.item;
        EXPECT_TRUE(focus->m_Finalized);
    }
}

TEST_F(MenuPages, TheObjectivesShowTheirTextsAndStatePicturesAndHideTheUnset)
{
    Group("$\\Data\\Text\\Act1_Scene1.txm", 45, "O");
    CHistory* scene = History("$\\Data\\History\\A1S1.hst", 45);
    CLevel    game;
    game.m_Properties.m_LevelKind = LEVEL_KIND_GAME;
    CDeity deity;
    game.m_pDeity                    = &deity;
    // The level being played lies under the menu's level; it carries the game kind and a deity,
    // while the widgets live in m_Level.
    m_Game.m_LevelStack              = {&game, &m_Level};
    CMapMenuManager::m_pSceneOfDeity = &MenuTestScene;
    // Items 30 to 37 belong to p0 to p7 and items 38 to 45 to s0 to s7. A state of 1 shows the
    // box, 2 success and 3 failure; 0 hides both the text and its picture. Item 38 is therefore
    // s0, which gets text O38 and the fail picture.
    scene->Item(30).SetValue(1);
    scene->Item(31).SetValue(2);
    scene->Item(38).SetValue(3);

    CWidget*              map = Widget("map");
    std::vector<CWidget*> p, pb, s, sb;
    for (int i = 0; i < 8; ++i)
    {
        p.push_back(Widget(("p" + std::to_string(i)).c_str()));
        pb.push_back(Widget(("pb" + std::to_string(i)).c_str()));
        s.push_back(Widget(("s" + std::to_string(i)).c_str()));
        sb.push_back(Widget(("sb" + std::to_string(i)).c_str()));
    }
    Manager<CMapMenuManager>();
    EXPECT_EQ(map->m_SpriteName, x_std::string("$/map.tga"));
    EXPECT_EQ(Shown(p[0]), "O30");
    EXPECT_EQ(pb[0]->m_SpriteName, x_std::string(CMapMenuManager::kObjectiveBox));
    EXPECT_EQ(pb[1]->m_SpriteName, x_std::string(CMapMenuManager::kObjectiveSuccess));
    EXPECT_EQ(sb[0]->m_SpriteName, x_std::string(CMapMenuManager::kObjectiveFail));
    EXPECT_EQ(Shown(s[0]), "O38");
    EXPECT_FALSE(p[0]->IsHidden());
    EXPECT_TRUE(p[2]->IsHidden());
    EXPECT_TRUE(pb[2]->IsHidden());
    EXPECT_TRUE(s[7]->IsHidden());

    // Without the scene's history the page stays as it is.
    CLevel other;
    m_Game.m_LevelStack = {&game, &other};
    m_Histories.Clear();
    // Spawned by hand because the Widget helper puts its widgets into m_Level, and this manager
    // works on the other level.
    CWidget* untouched       = new CWidget(0, nullptr);
    untouched->m_RunTimeName = "p0";
    other.SpawnActor(untouched, nullptr);
    auto* again = new CMapMenuManager;
    other.SpawnActor(again, nullptr);
    EXPECT_EQ(Shown(untouched), "");
    EXPECT_FALSE(untouched->IsHidden());
    // These levels are locals, so the stack must let go of them before they are destroyed. The
    // deity is declared after the game level and is destroyed first, hence the cleared pointer.
    m_Game.m_LevelStack.clear();
    game.m_pDeity = nullptr;
}

TEST_F(MenuPages, TheStatsPageShowsThePlayTimeAndTheRank)
{
    CStatsMenuManager::m_pGameTime = &MenuTestTime;
    CWidget* time                  = Widget("time");
    CWidget* rank                  = Widget("rank");
    auto*    m                     = Manager<CStatsMenuManager>();
    // The rank is there right after spawning, while the time is checked only after an Update.
    EXPECT_EQ(Shown(rank), "THUG");
    m->Update(0.0f);
    EXPECT_EQ(Shown(time), "01:02:03");
}

TEST_F(MenuPages, TheExtrasPageShowsUnlockedPicturesAndDescribesTheSelection)
{
    Group("$\\Data\\Text\\conceptart.txm", 10, "art ");
    Group("$\\Data\\Text\\extrasmenu.txm", 48, "menu ");
    CHistory* extras = History("$\\Data\\History\\Extras.hst", 20);
    CHistory* art    = History("$\\Data\\History\\ConceptArt.hst", 10);
    // Item 15 is the number of pictures skipped, item 16 the number of slots and item 20 the
    // selected picture. With 2 skipped, slots 1 to 3 show pictures 3, 4 and 5; only 3 and 5 are
    // unlocked in the art history, so the middle slot shows the locked picture.
    extras->Item(15).SetValue(2);
    extras->Item(16).SetValue(3);
    extras->Item(20).SetValue(3);
    art->Item(3).SetValue(1);
    art->Item(5).SetValue(1);
    std::vector<CWidget*> slots;
    for (int i = 1; i <= 3; ++i)
        slots.push_back(Widget(("art" + std::to_string(i)).c_str()));
    CWidget* desc = Widget("artdesc");
    auto*    m    = Manager<CExtrasMenuManager>();
    EXPECT_EQ(slots[0]->m_SpriteName,
              x_std::string("$/Data/Textures/OnScreenGraphics/FrontEnd/ConceptSm/3Concept.tga"));
    EXPECT_EQ(slots[1]->m_SpriteName, x_std::string(CExtrasMenuManager::kLockedPicture));
    EXPECT_EQ(slots[2]->m_SpriteName,
              x_std::string("$/Data/Textures/OnScreenGraphics/FrontEnd/ConceptSm/5Concept.tga"));
    EXPECT_EQ(Shown(desc), "art 3");

    // A link changing the selection shows in the same frame's update.
    extras->Item(20).SetValue(4);
    m->Update(0.0f);
    EXPECT_EQ(Shown(desc), "menu 48");

    // The causes by name in any case; a locked selection opens nothing.
    m->HandleCause(CAUSE_NAME, nullptr, "ArtSelected");
    EXPECT_TRUE(m_Game.m_PushRequest.m_FileName.empty());
    extras->Item(20).SetValue(5);
    m->HandleCause(CAUSE_NAME, nullptr, "ARTUPDATE");
    EXPECT_EQ(Shown(desc), "art 5");
    m->HandleCause(CAUSE_NAME, nullptr, "artselected");
    EXPECT_EQ(m_Game.m_PushRequest.m_FileName, x_std::string(CExtrasMenuManager::kViewerLevel));
    EXPECT_TRUE(m_Game.m_PushRequest.m_Reload);
    EXPECT_FALSE(m_Game.m_PushRequest.m_LoadingScreen);
    EXPECT_FALSE(m_Game.m_PushRequest.m_AllowsOthersToUpdate);
    EXPECT_FALSE(m_Game.m_PushRequest.m_AllowsOthersToRender);
    // With nothing skipped, slot 1 now stands for picture 1, which is locked.
    extras->Item(15).SetValue(0);
    m->HandleCause(CAUSE_NAME, nullptr, "artpage");
    EXPECT_EQ(slots[0]->m_SpriteName, x_std::string(CExtrasMenuManager::kLockedPicture));

    // The viewer shows the selection large.
    CWidget* large = Widget("art");
    Manager<CConceptArtMenuManager>();
    EXPECT_EQ(large->m_SpriteName, x_std::string("$/Data/Textures/OnScreenGraphics/FrontEnd/ConceptLg/5Concept.tga"));
}

TEST_F(MenuPages, MissingWidgetsAreSkippedAndLongExtrasPagesCutTo25WithOneWarningEach)
{
    CHistory* extras = History("$\\Data\\History\\Extras.hst", 20);
    History("$\\Data\\History\\ConceptArt.hst", 40);
    // Asks for 30 slots, above the limit of 25. Widget 7 is left out, so its entry, at index 6,
    // stays null.
    extras->Item(16).SetValue(30);
    for (int i = 1; i <= 30; ++i)
        if (i != 7)
            Widget(("art" + std::to_string(i)).c_str());
    auto* extrasPage = Manager<CExtrasMenuManager>();
    EXPECT_EQ(extrasPage->m_Slots, 25);
    EXPECT_EQ(extrasPage->m_pPictures[6], nullptr);
    EXPECT_EQ(Warnings("30 slots"), 1);
    EXPECT_EQ(Warnings("\"art7\""), 1);
    EXPECT_EQ(Warnings("\"artdesc\""), 1);
    EXPECT_EQ(Warnings("\"art26\""), 0);
    // Refills the page with the null slot in place, which has to be passed over.
    extrasPage->HandleCause(CAUSE_NAME, nullptr, "artpage");

    // None of the widgets these three managers look for exist, nor do the menu bar's history and
    // texts or the play time hook.
    auto* bar = Manager<CMenuBarManager>();
    bar->Update(0.0f);
    auto* stats = Manager<CStatsMenuManager>();
    stats->Update(0.0f);
    Manager<CConceptArtMenuManager>();
    // The warnings give names in lower case, even for the widget the first test spells FocusMenu.
    for (const char* name : {"\"focusmenu\"", "\"menu\"", "\"time\"", "\"rank\"", "\"art\""})
        EXPECT_EQ(Warnings(name), 1) << name;
}

TEST_F(MenuPages, TheCountdownShowsMinutesSecondsAndSixtiethsAndObeysItsCauses)
{
    // "CST" is the clock's own key; the widget's keys still apply.
    CCountdownWidget*    clock = new CCountdownWidget;
    // The times in this test are exact in binary, so no rounding can shift the sixtieths: 90.5
    // seconds is 1 minute, 30 seconds and 0.5 * 60 = 30 sixtieths.
    const std::string    keys  = "*CST = 90.5 *w_t = \"x\"";
    CPlainTextFileParser parser;
    parser.Load(keys.data(), int(keys.size()));
    while (parser.GetNext())
        EXPECT_TRUE(clock->ParseProperty(parser)) << parser.Name();
    EXPECT_FLOAT_EQ(clock->m_StartTime, 90.5f);
    m_Level.SpawnActor(clock, nullptr);
    clock->Update(0.0f);
    EXPECT_EQ(Shown(clock), "01:30:30"); // not started yet
    clock->Update(1.0f);
    EXPECT_EQ(Shown(clock), "01:30:30");

    // Causes other than the name cause, and other names, do nothing.
    clock->HandleCause(CAUSE_NAME, nullptr, "go");
    clock->HandleCause(CAUSE_TIMER, nullptr, "start");
    clock->Update(1.0f);
    EXPECT_EQ(Shown(clock), "01:30:30");

    clock->HandleCause(CAUSE_NAME, nullptr, "START");
    clock->Update(0.5f);
    EXPECT_EQ(Shown(clock), "01:30:00");
    // Back to 90.5 without stopping, so the next quarter second leaves 90.25, shown as 15
    // sixtieths.
    clock->HandleCause(CAUSE_NAME, nullptr, "reset"); // keeps running from the start time
    clock->Update(0.25f);
    EXPECT_EQ(Shown(clock), "01:30:15");
    clock->HandleCause(CAUSE_NAME, nullptr, "stop");
    clock->Update(5.0f);
    EXPECT_EQ(Shown(clock), "01:30:15");
    clock->HandleCause(CAUSE_NAME, nullptr, "start"); // on from where it stopped
    clock->Update(0.25f);
    EXPECT_EQ(Shown(clock), "01:30:00");

    // It stays at zero and keeps running.
    clock->m_Remaining = 1.0f;
    for (const char* shown : {"00:00:30", "00:00:00", "00:00:00"})
    {
        clock->Update(0.5f);
        EXPECT_EQ(Shown(clock), shown);
    }
    EXPECT_EQ(clock->m_Running, 1);

    // Minutes are not wrapped into hours.
    CCountdownWidget* hour = new CCountdownWidget;
    // Set before spawning, as the parsed start time was. 3600 seconds make 60 minutes, the first
    // value an hours field would have changed.
    hour->m_StartTime      = 3600.0f;
    m_Level.SpawnActor(hour, nullptr);
    hour->Update(0.0f);
    EXPECT_EQ(Shown(hour), "60:00:00");
}
