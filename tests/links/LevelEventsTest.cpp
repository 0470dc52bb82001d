/*
 * Applies level, time warp, level settings, portal and pre-cache events to a game whose levels are
 * built by hand, and checks what they ask for. LevelGame fills the stack and the standby list and
 * writes its state as one string, so a row also notices changes it did not expect. The game is not
 * updated here: a removed level shows as marked dead but still on the stack, and a new one as a
 * push request. Run makes and applies events in turn, and state lasts between them, which the rows
 * with two events rely on.
 */
#include "links/events/LevelEvents.h"

#include "EventTestSupport.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "engine/gfx/DMAMAN.h"
#include "game/PreCacheManager.h"
#include "game/level/LevelProperties.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"
#include "world/Portal.h"
#include "world/PortalManager.h"

namespace
{
// Remembers how players were let in.
class EntryLevel : public CLevel
{
public:
    // Nothing is passed on to CLevel. The tests see 0 for a plain entry and 1 for one through a
    // portal.
    void             PrepareForPlayerEntry(int throughPortal) override { entries.push_back(throughPortal); }
    std::vector<int> entries;
};

// Levels of the test's own, on the stack or on standby by name; the game
// owns and deletes them.
class LevelGame : public CTestGame
{
public:
    // Setting the name and the loaded state by hand avoids reading a file. Levels are added at the
    // back, so cur.atr, added first, stays at the front of the stack.
    EntryLevel* Add(const char* name, bool standby = false)
    {
        EntryLevel* level  = new EntryLevel;
        level->m_FileName  = name;
        level->m_LoadState = LEVEL_LOADED;
        (standby ? m_StandbyLevels : m_LevelStack).push_back(level);
        return level;
    }
    // The pending stack, the push request, the stack and the standby levels.
    std::string State() const
    {
        std::string s = "pending";
        for (const CPendingLevel& p : m_PendingLevels)
            s += " " + std::string(p.m_FileName.c_str()) + (p.m_AllowsOthersToRender ? "+r" : "") +
                 (p.m_AllowsOthersToUpdate ? "+u" : "");
        const CLevelCreationInfo& r = m_PushRequest;
        if (!r.m_FileName.empty())
        {
            s += " | push " + std::string(r.m_FileName.c_str()) + " ";
            // Letters come out in this fixed order: R and U for the new level itself, r and u for
            // letting the others go on. A run with no *F reads RUL.
            const std::pair<bool, char> flags[] = {{r.m_Rendered, 'R'},
                                                   {r.m_Updated, 'U'},
                                                   {r.m_AllowsOthersToRender, 'r'},
                                                   {r.m_AllowsOthersToUpdate, 'u'},
                                                   {r.m_PortalTarget, 'P'},
                                                   {r.m_SwapWithLevelBelow, 'S'},
                                                   {r.m_MoveToBottom, 'B'},
                                                   {r.m_LoadingScreen, 'L'},
                                                   {r.m_Reload, 'X'}};
            for (auto [on, c] : flags)
                if (on)
                    s += c;
            if (!r.m_SecondName.empty())
                s += " " + std::string(r.m_SecondName.c_str());
        }
        s += " | stack";
        for (CLevel* level : m_LevelStack)
            s += " " + std::string(level->FileName()) + (level->IsDead() ? "(dead)" : "") +
                 (level->IsPendingStandby() ? "(standby)" : "");
        s += " | standby";
        for (CLevel* level : m_StandbyLevels)
            s += " " + std::string(level->FileName());
        return s;
    }
};

class LevelEventsTest : public EventTest
{
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        DMAMAN_ForceTasksFinished(); // deleting a level waits for the graphics
        CRunTimeWarningsDebugMenu::Clear();
        current        = game.Add("cur.atr");
        actor.m_pLevel = current;
    }
    void TearDown() override
    {
        actor.m_pLevel = nullptr;
        EventTest::TearDown();
    }
    // Applies each event in turn with the actor as source and target.
    void Run(const std::vector<std::string>& events, CActor* other = nullptr)
    {
        for (const std::string& keys : events)
        {
            // Four characters of tag, one space, then the keys. A bare tag does not work here,
            // since substr(5) throws on a string of four. The assertion after it ends Run, not the
            // test that called it.
            std::unique_ptr<CLinkEvent> e = Make(keys.substr(0, 4), keys.substr(5));
            ASSERT_NE(e, nullptr) << keys;
            e->Apply(other, &actor, &actor);
        }
    }

    LevelGame   game;
    EntryLevel* current = nullptr;
    CActor      actor;
    ScopedGame  installed{game};
};
} // namespace

TEST_F(LevelEventsTest, LevelChangeServesItsBitsInOrderAgainstTheStackAndThePendingLevels)
{
    // A row sets up pending levels, applies its events in order and compares the whole state. *Do
    // is a set of bits, so 6 is 2 + 4: 4 pushes the current level before 2 pushes the named one,
    // although 4 is the higher bit. The level pushed last is the first to be run.
    struct Case
    {
        std::vector<std::string> pending; // pushed before
        // *F is a set of bits too. 12163 is 1 + 2 + 128 + 256 + 512 + 1024 + 2048 + 8192: 1 and 2
        // add r and u, 128 takes away U and 512 takes away L. The row with *Do = 128 also carries
        // 128 in *F, yet keeps its U, as that bit counts only for a run.
        std::vector<std::string> events;
        // An event with 32768 only notes a name, so its effect shows when a second event asks for
        // <finger>, in small or capital letters.
        const char*              state;
        // Part of a text that must be printed once. An empty string leaves the output unchecked;
        // it does not demand silence.
        const char*              warning;
    } cases[] = {
        // Change with no name: pop, then the last pending level if any.
        {{}, {"_lvl *Do = 1"}, "pending | stack cur.atr(dead) | standby", ""},
        {{"a.atr", "b.atr"}, {"_lvl *Do = 1"}, "pending a.atr | push b.atr RUL | stack cur.atr(dead) | standby", ""},
        {{"b.atr"}, {"_lvl *Do = 1 *F = 512"}, "pending | push b.atr RU | stack cur.atr(dead) | standby", ""},
        // Push current then the name: the name comes back first, then the old level.
        {{}, {"_lvl *Do = 6 *LN = \"$/x.atr\" *F = 3"}, "pending cur.atr+r+u x.atr+r+u | stack cur.atr | standby", ""},
        {{},
         {"_lvl *Do = 6 *LN = \"$/x.atr\"", "_lvl *Do = 1"},
         "pending cur.atr | push x.atr RUL | stack cur.atr(dead) | standby",
         ""},
        {{}, {"_lvl *Do = 2"}, "pending cur.atr | stack cur.atr | standby", ""},
        {{"a.atr"}, {"_lvl *Do = 8"}, "pending | stack cur.atr | standby", ""},
        // Run keeps the stack; only run reads the rendered, updated, swap and bottom bits.
        {{}, {"_lvl *Do = 16 *LN = \"$/x.atr\" *F = 64"}, "pending | push x.atr UL | stack cur.atr | standby", ""},
        {{},
         {"_lvl *Do = 1 *LN = \"$/x.atr\" *F = 64"},
         "pending | push x.atr RUL | stack cur.atr(dead) | standby",
         ""},
        {{},
         {"_lvl *Do = 16 *LN = \"$/x.atr\" *F = 12163 *EN = \"two\""},
         "pending | push x.atr RruPSBX two | stack cur.atr | standby",
         ""},
        {{},
         {"_lvl *Do = 128 *LN = \"$/x.atr\" *F = 11651"},
         "pending | push x.atr RUruPLX | stack cur.atr(dead) | standby",
         ""},
        {{"a.atr"}, {"_lvl *Do = 16"}, "pending | push a.atr RUL | stack cur.atr | standby", ""},
        // The fingered level is the one current when the finger event ran.
        {{},
         {"_lvl *Do = 32768", "_lvl *Do = 16 *LN = \"<finger>\""},
         "pending | push cur.atr RUL | stack cur.atr | standby",
         ""},
        {{},
         {"_lvl *Do = 32768 *LN = \"$/y.atr\"", "_lvl *Do = 2 *LN = \"<FINGER>\""},
         "pending y.atr | stack cur.atr | standby",
         ""},
        {{},
         {"_lvl *Do = 16 *LN = \"<finger>\""},
         "pending | stack cur.atr | standby",
         "Special level name <finger> was specified but there was no fingered level."},
        // Change and prepare in one event: the change happens, the preparing does not.
        {{},
         {"_lvl *Do = 8193 *LN = \"$/x.atr\""},
         "pending | push x.atr RUL | stack cur.atr(dead) | standby",
         "Level event:PREPARE_FOR_PLAYER_ENTRY flag cannot be set with others."},
        {{},
         {"_lvl *Do = 16388"},
         "pending cur.atr | stack cur.atr | standby",
         "Level event:PREPARE_FOR_PLAYER_ENTRY_THROUGH_PORTAL flag cannot be set with others."},
        {{}, {"_lvl *Do = 64"}, "pending | stack cur.atr | standby", "Level: load stand-by with empty name."},
        {{}, {"_lvl *Do = 131072"}, "pending | stack cur.atr | standby", "Level: load stand-by with empty name."},
        {{}, {"_lvl *Do = 1024"}, "pending | stack cur.atr(standby) | standby", ""},
        {{}, {"_lvl *Do = 1024 *LN = \"$/cur.atr\""}, "pending | stack cur.atr(standby) | standby", ""},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.events.back());
        // One game serves all rows, so what an event leaves behind is put back by hand. Two rows
        // share the warning about an empty stand-by name; without this line only the first would
        // print it.
        CRunTimeWarningsDebugMenu::Clear();
        game.m_PendingLevels.clear();
        game.m_PushRequest = CGame::CLevelCreationInfo();
        // Otherwise the row that expects no fingered level would find the one an earlier row
        // noted.
        game.SetFingeredLevelFileName("");
        current->m_Dead = false; // a level never comes back to life by itself
        current->SetPendingStandby(false);
        for (const std::string& p : k.pending)
            game.PushPendingLevel(p.c_str(), false, false);
        PrintCapture printed;
        Run(k.events);
        EXPECT_EQ(game.State(), k.state);
        if (k.warning[0])
        {
            EXPECT_EQ(printed.Count(k.warning), 1) << printed.Text();
        }
    }
}

TEST_F(LevelEventsTest, StandbyLevelsAreUnloadedByNameByMaskOrAll)
{
    // s1.atr is the only level of kind 1. It goes by name first, so the later *Ty = 1 finds
    // nothing to unload and the two of kind 2 stay; an event with neither name nor type then takes
    // them all.
    game.Add("s1.atr", true)->m_Properties.m_LevelKind = 1;
    game.Add("s2.atr", true)->m_Properties.m_LevelKind = 2;
    game.Add("s3.atr", true)->m_Properties.m_LevelKind = 2;
    Run({"_lvl *Do = 512 *LN = \"$/s1.atr\""});
    EXPECT_EQ(game.State(), "pending | stack cur.atr | standby s2.atr s3.atr");
    Run({"_lvl *Do = 512 *Ty = 1"});
    EXPECT_EQ(game.State(), "pending | stack cur.atr | standby s2.atr s3.atr");
    Run({"_lvl *Do = 512"});
    EXPECT_EQ(game.State(), "pending | stack cur.atr | standby");
    EXPECT_EQ(Narrations(),
              (std::vector<std::string>{"Level: unload stand-by s1.atr", "Level: unload stand-by type=1 subtype=0",
                                        "Level: unload all stand-by levels"}));
}

TEST_F(LevelEventsTest, CleanRemovesAndParksLevelsByKindAndAHudLevelIsAChild)
{
    // The kind decides what cleaning does: 0x81 gets a level marked dead and 0x200 gets it marked
    // for standby. Both are still on the stack afterwards, and the current level is left as it is.
    game.Add("gone.atr")->m_Properties.m_LevelKind   = 0x81;
    game.Add("parked.atr")->m_Properties.m_LevelKind = 0x200;
    Run({"_lvl *Do = 65536", "_lvl *Do = 32", "_lvl *Do = 32 *LN = \"$/hud.atr\""});
    EXPECT_EQ(game.State(), "pending | stack cur.atr gone.atr(dead) parked.atr(standby) | standby");
    ASSERT_EQ(current->m_ChildLevels.size(), 1u); // not without a name
    EXPECT_STREQ(current->m_ChildLevels[0]->FileName(), "hud.atr");
    EXPECT_EQ(current->m_ChildLevels[0]->m_LoadState, LEVEL_LOADED);
}

TEST_F(LevelEventsTest, ModifyAppliesItsTableInOrderToTheNamedOrCurrentLevel)
{
    EntryLevel* other = game.Add("other.atr");
    struct Case
    {
        // 65 is 1 + 64 and sets two flags. 5 is 1 + 4, where 4 takes back what 1 has just set,
        // leaving 0. 240 is 16 + 32 + 64 + 128 and ends with the effect of the two higher bits.
        // 24578 is 2 + 8192 + 16384, which gives two status flags and the reload.
        const char* keys;
        CLevel*     level;
        u32         status;
        bool        reload;
    } cases[] = {
        {"*F = 65", current, LEVEL_ALLOWS_OTHERS_TO_RENDER | LEVEL_NOT_RENDERED, false},
        {"*F = 5", current, 0, false}, // the later line wins
        {"*F = 240", current, LEVEL_NOT_RENDERED | LEVEL_NOT_UPDATED, false},
        {"*F = 24578 *LN = \"$/other.atr\"", other, LEVEL_ALLOWS_OTHERS_TO_UPDATE | LEVEL_KEEP_DEPTH_BUFFER, true},
    };
    for (const Case& k : cases)
    {
        // current serves three rows, so its flags start from 0 and the result is what this event
        // alone set.
        k.level->m_Status = 0;
        k.level->SetPendingReload(false);
        Run({std::string("_lvl *Do = 256 ") + k.keys});
        EXPECT_EQ(k.level->m_Status, k.status) << k.keys;
        EXPECT_EQ(k.level->m_PendingReload, k.reload) << k.keys;
    }
    Narrations();
    Run({"_lvl *Do = 256 *LN = \"$/none.atr\" *F = 1"});
    EXPECT_EQ(Narrations(), (std::vector<std::string>{"Level: modify [not found] none.atr"}));
}

TEST_F(LevelEventsTest, PlayerEntryGoesToTheNamedLevelOnlyWhenItIsTheOnlyBit)
{
    EntryLevel* other = game.Add("other.atr");
    // 8192 passes 0 and 16384 passes 1. The last event names a level the game does not have, so
    // neither list grows and only the narration tells of it.
    Run({"_lvl *Do = 8192", "_lvl *Do = 16384 *LN = \"$/other.atr\"", "_lvl *Do = 16384 *LN = \"$/gone.atr\""});
    EXPECT_EQ(current->entries, (std::vector<int>{0}));
    EXPECT_EQ(other->entries, (std::vector<int>{1}));
    EXPECT_EQ(Narrations(),
              (std::vector<std::string>{"Level: prepare for player entry ", "Level: prepare for player entry other.atr",
                                        "Level: prepare for player entry [not found] gone.atr"}));
}

TEST_F(LevelEventsTest, TimeWarpSettingsAndPortals)
{
    Run({"_war *D = 2 *O = 0.5"});
    EXPECT_EQ(current->m_TimeWarp.m_Duration, 2.0f);
    EXPECT_EQ(current->m_TimeWarp.m_CameraFactor, 1.0f);
    EXPECT_EQ(current->m_TimeWarp.m_OtherFactor, 0.5f);

    current->m_PublicSettings = 0x11;
    // 0x11 | 6 is 0x17, and clearing 2 then gives 0x15: setting comes before clearing.
    Run({"_lst *on = 6 *off = 2"});
    EXPECT_EQ(current->m_PublicSettings, 0x15u); // a bit in both ends cleared

    CPortal portal;
    CActor  visitor, far;
    // Were this actor taken in, the size checks below would count it as well.
    portal.HandleFingeredActor(&far); // only an attached portal monitors
    visitor.m_pLevel                = current;
    // 5 is 1 + 4 and 10 is 2 + 8: each event works on two lists, the level's cross-portal actors
    // and the portal's nearby actors.
    std::unique_ptr<CLinkEvent> add = Make("_prt", "*Do = 5"), remove = Make("_prt", "*Do = 10");
    add->Apply(nullptr, &actor, &portal); // no other actor: nothing
    EXPECT_TRUE(current->PortalManager()->m_CrossPortalActors.empty());
    add->Apply(&visitor, &actor, &portal);
    add->Apply(&visitor, &actor, &actor); // not a portal: monitors nothing
    EXPECT_TRUE(current->PortalManager()->IsCrossPortalActor(&visitor));
    // Still 1 after two events with the same visitor, so it is not entered twice.
    EXPECT_EQ(current->PortalManager()->m_CrossPortalActors.size(), 1u);
    ASSERT_EQ(portal.m_NearbyActors.Size(), 1u);
    EXPECT_EQ(portal.m_NearbyActors.Actor(portal.m_NearbyActors.begin()), &visitor);
    remove->Apply(&visitor, &actor, &portal);
    EXPECT_FALSE(current->PortalManager()->IsCrossPortalActor(&visitor));
    EXPECT_EQ(portal.m_NearbyActors.Size(), 0u);
    // The visitor is a local that was never added to the level, so the link set by hand is cut by
    // hand before it is destroyed.
    visitor.m_pLevel = nullptr;
}

TEST_F(LevelEventsTest, PreCacheListsLoadIntoTheLevelsManagerOrTheGames)
{
    // A list of one actor type that is never found: each load warns once.
    PrintCapture printed;
    // A try at loading this list would print a warning, so silence means that actions 2 and 3 did
    // not try.
    Run({"_pcl *A = 2 *list = \"y:\\\\none.pcl\"", "_pcl *A = 3 *list = \"y:\\\\none.pcl\""});
    EXPECT_EQ(printed.Text(), "");
    Run({"_pcl *list = \"y:\\\\none.pcl\""});
    EXPECT_EQ(printed.Count("Could Not Load All Pre-Cache Files."), 1); // through the game's manager
    // From here the level has a manager of its own, and the list name turning up there shows which
    // one was used. printed covers the whole test, hence the total of 2 below; without the Clear
    // the warning would not come again.
    current->CreatePreCacheManager();
    CRunTimeWarningsDebugMenu::Clear();
    Run({"_pcl *A = 7 *list = \"y:\\\\none.pcl\""});
    EXPECT_EQ(printed.Count("Could Not Load All Pre-Cache Files."), 2);
    EXPECT_EQ(current->m_pPreCacheManager->ListNames().size(), 1u); // its own manager tried
    Run({"_pcl *A = 1"});
}

TEST_F(LevelEventsTest, NothingHappensInAParticleLink)
{
    for (const char* tag : {"_lvl *Do = 3 *LN = \"$/x.atr\"", "_war *D = 1", "_lst *on = 1", "_pcl", "_prt *Do = 1"})
    {
        std::string                 keys = tag;
        // Built here and not by Run, because "_pcl" stands alone and has no keys to cut off.
        std::unique_ptr<CLinkEvent> e    = Make(keys.substr(0, 4), keys.size() > 4 ? keys.substr(5) : "");
        ASSERT_NE(e, nullptr);
        // The cast picks the particle overload; with a null pointer, an event that used its
        // particle would fail here.
        e->Apply(static_cast<CParticle*>(nullptr));
    }
    EXPECT_EQ(game.State(), "pending | stack cur.atr | standby");
    EXPECT_EQ(current->m_PublicSettings, 0u);
    EXPECT_FALSE(current->m_TimeWarp.IsActive());
}
