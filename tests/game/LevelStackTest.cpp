// The game object's level stack: requests served at the next update, the
// update from the top while levels allow it, the render from the lowest
// visible level up, removals, moves and frame times.
#include "GameFixture.h"

#include <algorithm>

using Strings = std::vector<std::string>;

namespace
{
// Keeps the order of the remaining events. A test uses it when one kind of event is beside its
// point, so that it need not list them.
Strings Without(const Strings& events, const std::string& prefix)
{
    Strings out;
    for (const std::string& e : events)
        if (e.compare(0, prefix.size(), prefix) != 0)
            out.push_back(e);
    return out;
}
} // namespace

TEST_F(GameTest, PushRequestsAreServedAtTheNextUpdateAndTheLastOneWins)
{
    m_Game->PushLevelSoon("$/Levels/A.atr", false, false);
    EXPECT_TRUE(m_Game->HasPendingLevelChange());
    EXPECT_TRUE(m_Game->m_LevelStack.empty());

    m_Game->Update(0.02f);
    // One update serves the request and then updates the new level with the full frame: load,
    // announce, update, in that order.
    EXPECT_EQ(Events(), (Strings{"load a.atr", "new a.atr 1", "update a.atr 0.0200"}));
    ASSERT_EQ(m_Game->m_LevelStack.size(), 1u);
    // Names are kept in one form, without the "$/" root, in lower case and with backslashes, and
    // the searches by name depend on it.
    EXPECT_STREQ(m_Game->TopLevel()->FileName(), "levels\\a.atr");
    EXPECT_FALSE(m_Game->HasPendingLevelChange());

    // The name overload replaces a pending request silently, the request
    // overload says so.
    Printed().clear();
    m_Game->PushLevelSoon("$/Levels/B.atr", true, true);
    m_Game->PushLevelSoon("$/Levels/C.atr", true, true);
    EXPECT_FALSE(PrintedSomething("override"));
    CGame::CLevelCreationInfo d;
    d.m_FileName = "$/Levels/D.atr";
    m_Game->PushLevelSoon(d);
    // The new request is quoted as it was written and the pending one in the stored form, because
    // the pending name has already been converted.
    EXPECT_TRUE(PrintedSomething("Request to load level $/Levels/D.atr will override pending request levels\\c.atr"));

    // A pushed level is updated in the frame it arrives, above the others,
    // and keeps the levels below from updating unless it allows it.
    Events().clear();
    m_Game->Update(0.01f);
    // B and C appear nowhere: a replaced request is dropped without being loaded. Level a, now
    // below d, gets no update.
    EXPECT_EQ(Events(), (Strings{"load d.atr", "new d.atr 0", "update d.atr 0.0100"}));
    EXPECT_EQ(m_Game->LevelIndex(m_Game->TopLevel()), 1);
}

TEST_F(GameTest, LevelsUpdateFromTheTopWhileEveryLevelAboveAllowsIt)
{
    // In m_Status bit 2 allows the levels below to update and 0x80 stops the level's own update.
    // The two are independent: 0x80 | 2 on top skips c and lets b and a run, while 0x80 alone
    // stops all three.
    struct Case
    {
        u32     bottom, middle, top;
        Strings updated;
    } cases[] = {
        {2, 2, 2, {"c.atr", "b.atr", "a.atr"}},
        {2, 0, 2, {"c.atr", "b.atr"}},
        // A level that is not updated still decides for the levels below.
        {2, 2, 0x80 | 2, {"b.atr", "a.atr"}},
        {2, 2, 0x80, {}},
        {2, 0x80 | 2, 2, {"c.atr", "a.atr"}},
    };
    for (const Case& c : cases)
    {
        CLevel* a          = Push("$/a.atr");
        CLevel* b          = Push("$/b.atr");
        CLevel* cc         = Push("$/c.atr");
        a->m_Status        = c.bottom;
        b->m_Status        = c.middle;
        cc->m_Status       = c.top;
        // A value that no update here would leave, so the 0 checked below proves that a skipped
        // level had its frame time reset.
        a->m_RealFrameTime = 1.0f;
        Events().clear();
        m_Game->Update(0.01f);
        Strings updated;
        for (const std::string& e : Events())
            updated.push_back(e.substr(7, 5));
        EXPECT_EQ(updated, c.updated) << c.bottom << " " << c.middle << " " << c.top;
        if (std::find(c.updated.begin(), c.updated.end(), "a.atr") == c.updated.end())
        {
            EXPECT_EQ(a->m_RealFrameTime, 0.0f); // DoNotUpdate
        }
        // Popping marks the levels and the update takes them away; without it the next case would
        // push onto the old stack.
        m_Game->PopLevels();
        m_Game->Update(0.0f);
        EXPECT_TRUE(m_Game->m_LevelStack.empty());
    }

    // A level waiting to go to standby is not updated.
    Push("$/a.atr")->SetPendingStandby(true);
    Events().clear();
    m_Game->Update(0.01f);
    EXPECT_TRUE(Events().empty());
}

TEST_F(GameTest, RenderingStartsAtTheLowestVisibleLevelAndClearsDepthBetweenLevels)
{
    // Bit 1 allows the levels below to be drawn, 0x40 leaves the level itself undrawn and 0x4000
    // drops the depth clear before it. The lowest level drawn is found from the top: in 1, 0, 1
    // the search stops at b, so a is not drawn. No clear comes before the first level.
    struct Case
    {
        u32     bottom, middle, top;
        Strings drawn;
    } cases[] = {
        {1, 1, 1, {"render a.atr", "clear", "render b.atr", "clear", "render c.atr"}},
        {1, 0, 1, {"render b.atr", "clear", "render c.atr"}},
        {1, 1, 0, {"render c.atr"}},
        {1, 1, 1 | 0x4000, {"render a.atr", "clear", "render b.atr", "render c.atr"}},
        // A level that is not rendered is still visited.
        {1, 1 | 0x40, 1, {"render a.atr", "clear", "clear", "render c.atr"}},
    };
    // Rendering does not change the stack, so the same three levels serve all cases.
    CLevel* a = Push("$/a.atr");
    CLevel* b = Push("$/b.atr");
    CLevel* c = Push("$/c.atr");
    for (const Case& k : cases)
    {
        a->m_Status = k.bottom;
        b->m_Status = k.middle;
        c->m_Status = k.top;
        Events().clear();
        m_Game->Render();
        EXPECT_EQ(Events(), k.drawn) << k.bottom << " " << k.middle << " " << k.top;
        EXPECT_EQ(m_Game->m_pRenderingLevel, nullptr);
    }
}

TEST_F(GameTest, RemovalsWaitForTheNextUpdateAndComeBeforeAnyLevelUpdates)
{
    CLevel* a = Push("$/a.atr");
    CLevel* b = Push("$/b.atr");
    Push("$/c.atr");
    m_Game->PopLevel();
    m_Game->RemoveLevel(nullptr);
    // The popped level is still in the stack, and removing null changes nothing.
    EXPECT_EQ(m_Game->m_LevelStack.size(), 3u);
    Events().clear();
    m_Game->Update(0.01f);
    EXPECT_EQ(Events(), (Strings{"delete c.atr", "update b.atr 0.0100", "update a.atr 0.0100"}));

    m_Game->RemoveLevelsExcept(a);
    // The level is dead at once but stays in the stack until the next update.
    EXPECT_TRUE(b->IsDead());
    EXPECT_EQ(m_Game->FindLevelByFileName("B.ATR"), nullptr); // dead levels are skipped
    // The search by id still returns the dead level, unlike the search by name.
    EXPECT_EQ(m_Game->FindLevel(CLevel::HashedId("b.atr")), b);
    Events().clear();
    m_Game->Update(0.01f);
    EXPECT_EQ(Without(Events(), "update"), (Strings{"delete b.atr"}));

    // An empty level goes at the next update, an abandoned one stays.
    m_Game->PushLevel(nullptr, true, true);
    CLevel* abandoned      = m_Game->PushLevel(nullptr, true, true);
    abandoned->m_LoadState = LEVEL_LOAD_ABANDONED;
    Events().clear();
    m_Game->Update(0.01f);
    EXPECT_EQ(Without(Events(), "update"), (Strings{"delete empty"}));
    EXPECT_EQ(m_Game->m_LevelStack, (std::vector<CLevel*>{a, abandoned}));
}

TEST_F(GameTest, PushingALevelThatIsLoadedMovesItInsteadOfLoadingItAgain)
{
    CLevel* a = Push("$/a.atr");
    CLevel* b = Push("$/b.atr");
    // Serves as a mark: a real push would apply the request's flags and overwrite it.
    a->SetAllowsOthersToRender(false);
    Events().clear();

    CGame::CLevelCreationInfo again;
    // Written in another case than the first push, to show that the level is recognised by its
    // stored name.
    again.m_FileName = "$/A.ATR";
    EXPECT_EQ(m_Game->PushLevel(again), a);
    EXPECT_EQ(m_Game->m_LevelStack, (std::vector<CLevel*>{b, a}));
    EXPECT_FALSE(a->m_PendingReload);
    EXPECT_FALSE(a->m_Status & LEVEL_ALLOWS_OTHERS_TO_RENDER); // not pushed again
    // The reload is noted as pending; the push itself loads nothing, as the check of the events
    // confirms.
    again.m_Reload = true;
    m_Game->PushLevel(again);
    EXPECT_TRUE(a->m_PendingReload);
    EXPECT_EQ(Without(Events(), "new"), Strings{});

    // A standby level comes back without loading.
    CLevel* s = m_Game->CreateLevel("s.atr");
    s->Load("s.atr");
    m_Game->m_StandbyLevels.push_back(s);
    Events().clear();
    CGame::CLevelCreationInfo back;
    back.m_FileName = "s.atr";
    EXPECT_EQ(m_Game->PushLevel(back), s);
    EXPECT_TRUE(m_Game->m_StandbyLevels.empty());
    EXPECT_TRUE(s->m_WasJustMovedOffStandby);
    EXPECT_EQ(m_Game->TopLevel(), s);
    // The level is announced as new, but there is no "load" before it.
    EXPECT_EQ(Events(), Strings{"new s.atr 0"});

    // Swapped with the level below, or moved to the bottom.
    CGame::CLevelCreationInfo swap;
    swap.m_FileName           = "$/d.atr";
    swap.m_SwapWithLevelBelow = true;
    // The stack is b, a, s, so d would arrive at index 3. The swap puts it at 2 and s back on top.
    CLevel* d                 = m_Game->PushLevel(swap);
    EXPECT_EQ(m_Game->LevelIndex(d), 2);
    EXPECT_EQ(m_Game->TopLevel(), s);
    CGame::CLevelCreationInfo bottom;
    bottom.m_FileName     = "$/e.atr";
    bottom.m_MoveToBottom = true;
    bottom.m_Rendered     = false;
    CLevel* e             = m_Game->PushLevel(bottom);
    EXPECT_EQ(m_Game->LevelIndex(e), 0);
    EXPECT_EQ(e->m_Status & LEVEL_NOT_RENDERED, (u32)LEVEL_NOT_RENDERED);
}

TEST_F(GameTest, TopmostLevelIsNeverFoundUnderALevelThatBlocksIt)
{
    CLevel* a                   = Push("$/a.atr");
    // b lets the levels below render but not update, so the two flags of the search give different
    // answers for a.
    CLevel* b                   = Push("$/b.atr", true, false);
    CLevel* c                   = Push("$/c.atr");
    a->m_Properties.m_LevelKind = LEVEL_KIND_GAME;
    b->m_Properties.m_LevelKind = LEVEL_KIND_MENU;
    c->m_Properties.m_LevelKind = LEVEL_KIND_MENU;
    EXPECT_EQ(m_Game->TopmostLevel(LEVEL_KIND_GAME, false, false), a);
    // The second argument asks for a level that is being updated. Both menus lie above a, and b
    // stops the updates below it, so a does not count.
    EXPECT_EQ(m_Game->TopmostLevel(LEVEL_KIND_GAME, true, false), nullptr);
    EXPECT_EQ(m_Game->TopmostLevel(LEVEL_KIND_GAME, false, true), a);
    EXPECT_EQ(m_Game->TopmostLevel(LEVEL_KIND_MENU, true, false), c);
    c->SetDead(true);
    // The dead level is skipped and the search goes on to the next menu.
    EXPECT_EQ(m_Game->TopmostLevel(LEVEL_KIND_MENU, true, false), b);
    b->SetUpdated(false);
    EXPECT_EQ(m_Game->TopmostLevel(LEVEL_KIND_MENU, true, false), nullptr);
}

TEST_F(GameTest, FrameTimesComeFromTheTimerAndAreZeroAfterAPushAndCapped)
{
    const float frame = 1.0f / 60.0f;
    m_Game->m_PrelistedLevels.push_back("levels\\a.atr");
    HOST_TimerAdvanceFrame();
    m_Game->DoUpdate();
    // The first update has no earlier reading to measure from, so its time is 0.
    EXPECT_EQ(m_Game->m_FrameTime, 0.0f);
    EXPECT_EQ(m_Game->m_LevelStack.size(), 0u);
    EXPECT_TRUE(m_Game->HasPendingLevelChange()); // the one prelisted level

    HOST_TimerAdvanceFrame();
    m_Game->DoUpdate();
    // The request is served inside this update, after the time was measured.
    EXPECT_NEAR(m_Game->m_FrameTime, frame, 1e-5);
    ASSERT_EQ(m_Game->m_LevelStack.size(), 1u);

    // The push reset the clock: the frame after it has no time.
    HOST_TimerAdvanceFrame();
    m_Game->DoUpdate();
    EXPECT_EQ(m_Game->m_FrameTime, 0.0f);
    // Thirty frames are half a second; the cap leaves 0.1.
    for (int i = 0; i < 30; ++i)
        HOST_TimerAdvanceFrame();
    m_Game->DoUpdate();
    EXPECT_NEAR(m_Game->m_FrameTime, 0.1f, 1e-6);

    // At half speed a level of kind 0 still runs in real time.
    DebugSettings::Time.m_TimeScale           = 0.5f;
    Push("$/g.atr")->m_Properties.m_LevelKind = LEVEL_KIND_GAME;
    // Uses up the frame without time that follows the push, so that the next one is measured in
    // full.
    m_Game->DoUpdate();
    HOST_TimerAdvanceFrame();
    Events().clear();
    m_Game->DoUpdate();
    EXPECT_NEAR(m_Game->m_FrameTime, frame / 2, 1e-5);
    // g gets the scaled frame, 1/120 s, and a, whose kind was not set, the real 1/60 s.
    EXPECT_EQ(Events(), (Strings{"update g.atr 0.0083", "update a.atr 0.0167"}));
    // The sum of the three frames that had time after the push: capped, full and halved. The
    // frames of 0 add nothing, and the scaled time is what counts.
    EXPECT_NEAR(m_Game->m_GameTime, 0.1f + frame + frame / 2, 1e-5);
}

TEST_F(GameTest, AnEmptyStackIsRefilledFromTheGameFileLevels)
{
    m_Game->DoUpdate();
    EXPECT_TRUE(PrintedSomething("Game.txt did not list any levels."));
    EXPECT_FALSE(m_Game->HasPendingLevelChange());

    m_Game->m_PrelistedLevels = {"a.atr", "b.atr"};
    m_Game->DoUpdate(); // two or more: the debug front end's choice
    EXPECT_FALSE(m_Game->HasPendingLevelChange());
}

TEST_F(GameTest, TheGameDeletesItsStackAndStandbyLevels)
{
    Push("$/a.atr");
    Push("$/b.atr");
    CLevel* s = m_Game->CreateLevel("s.atr");
    m_Game->m_StandbyLevels.push_back(s);
    Events().clear();
    delete m_Game;
    // The fixture still holds this pointer, so it is cleared after the delete.
    m_Game = nullptr;
    // The stack goes from the top down, then the levels on standby.
    EXPECT_EQ(Events(), (Strings{"delete b.atr", "delete a.atr", "delete s.atr"}));
}
