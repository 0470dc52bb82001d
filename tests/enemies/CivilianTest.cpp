// The civilian: its tables and keys, its run pace drawn once, the fidget
// cycle standing and seated, and the trip back to idle.
#include "enemies/common/Civilian.h"

#include "actors/ActorMode.h"
#include "actors/behaviours/ActorHealth.h"
#include "base/x_random.h"
#include "data/PlainTextFileParser.h"
#include "game/level/Level.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Runs civilians through property reading, set-up and hand-stepped frames to check their tables,
// run speed, fidget cycle and trip. Add reads the keys, gives health, then calls Setup and Begin;
// Frame advances the timers and the fidget state, while the tests themselves report the end of an
// animation. The fidget tests make the shortest and longest delay equal, so that a random wait
// becomes a fixed one. The outcome is read as the current mode id, with 0 for no mode.
struct CivilianWorld
{
    static bool Read(CActor& a, const std::string& line)
    {
        CPlainTextFileParser parser;
        parser.Load(line.data(), int(line.size()));
        // False both when the text holds no tag and when the civilian does not know the key.
        return parser.GetNext() && a.ParseProperty(parser);
    }
    CCivilian* Add(const std::vector<std::string>& keys = {})
    {
        auto* c = new CCivilian;
        level.AddActor(c, nullptr);
        // The keys must be in before Setup, which draws the run speed from RsMn and RsMx.
        for (const std::string& k : keys)
            EXPECT_TRUE(Read(*c, "*" + k)) << k;
        CActorHealth* h = CActorHealth::AddHealthInfo(*c);
        h->SetMaxHealth(10.0f);
        h->SetHealth(10.0f, 0, 0);
        c->Setup();
        c->Begin();
        return c;
    }
    static int Mode(const CActor& a) { return a.m_pMode ? a.m_pMode->m_CurrentId : 0; }
    // One frame: the timers, then the state's advance.
    static void Frame(CCivilian& c, float dt)
    {
        // Timers go first, so that one running out in this frame is seen by the advance of the
        // same frame.
        c.UpdateAITimers(dt);
        c.AdvanceFidgetState(dt);
    }

    CTestGame  game;
    ScopedGame installed{game};
    CLevel     level;
};
} // namespace

TEST(Civilian, TablesChainOnTheHostageAIAndKeysReadTheirMembers)
{
    CCivilian             c;
    const CActorModeInfo* m = c.ModeTable();
    struct
    {
        int         id;
        const char* name;
        int         priority;
        u32         flags;
    } modes[] = {{46, "Fidget", 300, 0x20000000}, {47, "SeatedFidget", 300, 0x20000000}, {48, "Trip", 400, 0x20800000}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(m[i].m_Id, modes[i].id);
        EXPECT_STREQ(m[i].m_Name, modes[i].name);
        EXPECT_EQ(m[i].m_Priority, modes[i].priority);
        EXPECT_EQ(m[i].m_Flags, modes[i].flags);
        EXPECT_TRUE(m[i].m_Setup && m[i].m_Advance && m[i].m_Exit);
    }
    // An id of 0 ends the table, so there are exactly three rows.
    EXPECT_EQ(m[3].m_Id, 0);
    EXPECT_EQ(m[0].m_Setup, m[2].m_Setup) << "Fidget and Trip: the idle behaviour";
    EXPECT_EQ(c.ModeHierarchy()->m_pParent, &CHostageAI::m_ModeHierarchy);
    EXPECT_STREQ(c.StateInfo(5)->m_Name, "Fidget");
    EXPECT_EQ(c.StateInfo(5)->m_Flags, 0x20000000u);
    // State 4 has its row in the hostage AI's table, which shows that the lookup goes on to the
    // parent.
    EXPECT_STREQ(c.StateInfo(4)->m_Name, "Hostage");
    EXPECT_EQ(c.StateCount(), 5);

    EXPECT_EQ(c.m_FidgetMinTime, 3.0f);
    EXPECT_EQ(c.m_FidgetMaxTime, 6.0f);
    EXPECT_EQ(c.m_FidgetTime, 1.0f);
    // The sum alone would also accept 0.5 and 1.5; the run speed test settles it, since a civilian
    // without keys draws exactly 1.0.
    EXPECT_EQ(c.m_RunSpeedMax + c.m_RunSpeedMin, 2.0f);
    for (const char* line : {"*FMnT = 2", "*FMxT = 4", "*FTim = 0.5", "*RsMx = 1.2", "*RsMn = 0.8", "*BFDl = 3"})
        EXPECT_TRUE(CivilianWorld::Read(c, line)) << line;
    EXPECT_EQ(c.m_FidgetMinTime, 2.0f);
    EXPECT_EQ(c.m_FidgetMaxTime, 4.0f);
    EXPECT_EQ(c.m_FidgetTime, 0.5f);
    EXPECT_EQ(c.m_RunSpeedMax, 1.2f);
    EXPECT_EQ(c.m_RunSpeedMin, 0.8f);
    EXPECT_EQ(c.m_BreakFreeDelay, 3.0f) << "the hostage AI's keys after its own";
}

// Drawn once at set-up, within the range; two civilians usually differ.
TEST(Civilian, RunSpeedIsDrawnOnceInSetup)
{
    CivilianWorld w;
    // A fixed seed makes both draws repeatable, so the check that they differ cannot fail by
    // chance.
    x_srand(7);
    CCivilian* a = w.Add({"RsMn = 0.8", "RsMx = 1.2"});
    CCivilian* b = w.Add({"RsMn = 0.8", "RsMx = 1.2"});
    for (CCivilian* c : {a, b})
    {
        EXPECT_GE(c->m_RunSpeed, 0.8f);
        EXPECT_LE(c->m_RunSpeed, 1.2f);
    }
    EXPECT_NE(a->m_RunSpeed, b->m_RunSpeed);
    const float drawn = a->m_RunSpeed;
    // Neither moving nor beginning again may draw a new pace.
    a->MoveToDestination(0.1f);
    a->Begin();
    EXPECT_EQ(a->m_RunSpeed, drawn);
    CCivilian* fixed = w.Add();
    EXPECT_EQ(fixed->m_RunSpeed, 1.0f);
}

// With FMnT = FMxT = 2 and FTim = 0.5 a standing civilian fidgets every 2 s;
// a fidget lasts until both its animation ended and 0.5 s passed.
TEST(Civilian, StandingFidgetCycle)
{
    CivilianWorld w;
    CCivilian*    c = w.Add({"FMnT = 2", "FMxT = 2", "FTim = 0.5"});
    c->SetMode(CBaseEnemyAI::MODE_IDLE);
    ASSERT_TRUE(c->SetState(CCivilian::STATE_FIDGET));
    const float dt     = 0.1f;
    int         frames = 0;
    // The tolerance of 0.15 s accepts 19 to 21 frames of 0.1 s; the cap of 100 ends the loop if
    // the fidget never starts.
    while (w.Mode(*c) != CCivilian::MODE_FIDGET && frames < 100)
    {
        CivilianWorld::Frame(*c, dt);
        ++frames;
    }
    EXPECT_NEAR(frames * dt, 2.0f, 0.15f);
    EXPECT_EQ(c->m_Fidgeting, 1);
    // The animation ends early: still fidgeting until the 0.5 s are up.
    c->HandleEndOfAnimation();
    EXPECT_EQ(c->m_FidgetDone, 1);
    // Just 0.1 s of the 0.5 has passed, so the reported end is dropped rather than remembered, and
    // a later one will be needed.
    CivilianWorld::Frame(*c, dt);
    EXPECT_EQ(w.Mode(*c), CCivilian::MODE_FIDGET);
    EXPECT_EQ(c->m_FidgetDone, 0) << "cleared until both have happened";
    // Five more frames bring the fidget to about 0.6 s, past its minimum time.
    for (int i = 0; i < 5; ++i)
        CivilianWorld::Frame(*c, dt);
    EXPECT_EQ(w.Mode(*c), CCivilian::MODE_FIDGET) << "time up, but the animation has not ended since";
    c->HandleEndOfAnimation();
    CivilianWorld::Frame(*c, dt);
    EXPECT_EQ(w.Mode(*c), CBaseEnemyAI::MODE_IDLE);
    EXPECT_EQ(c->m_Fidgeting, 0);
    // The wait starts over at its full 2 s on the return to idle, with nothing yet taken off.
    EXPECT_NEAR(c->m_FidgetTimer.TimeLeft(), 2.0f, 1e-5f);
}

// A seated civilian fidgets seated and returns to its seat, never to Idle.
TEST(Civilian, SeatedFidgetReturnsToSit)
{
    CivilianWorld w;
    CCivilian*    c    = w.Add({"FMnT = 1", "FMxT = 1", "FTim = 0.2"});
    CActor*       seat = new CActor;
    w.level.AddActor(seat, nullptr);
    // The seat is given before the state is set, so that the fidget state finds a seated civilian
    // from the start.
    c->SetSittingObject(seat, -1);
    ASSERT_TRUE(c->SetState(CCivilian::STATE_FIDGET));
    std::vector<int> seen;
    // Six seconds leave room for several rounds of a 1 s wait and a fidget of at least 0.2 s.
    for (int i = 0; i < 60; ++i)
    {
        CivilianWorld::Frame(*c, 0.1f);
        // An end reported too early is forgotten, so it is offered again every fourth frame
        // instead of once.
        if (w.Mode(*c) == CCivilian::MODE_SEATED_FIDGET && i % 4 == 3)
            c->HandleEndOfAnimation();
        // Only changes of mode are recorded, so a count of two means two separate visits and not
        // two frames of one.
        if (seen.empty() || seen.back() != w.Mode(*c))
            seen.push_back(w.Mode(*c));
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), int(CBaseEnemyAI::MODE_IDLE)), 0);
    EXPECT_GE(std::count(seen.begin(), seen.end(), int(CCivilian::MODE_SEATED_FIDGET)), 2) << "fidgets again";
    EXPECT_GE(std::count(seen.begin(), seen.end(), int(CBaseEnemyAI::MODE_SIT)), 2);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), int(CCivilian::MODE_FIDGET)), 0);
}

TEST(Civilian, TripEndsInIdle)
{
    CivilianWorld w;
    CCivilian*    c = w.Add();
    c->SetMode(CCivilian::MODE_TRIP);
    // Nothing is advanced between the two calls, so the return to idle comes from this handler
    // alone.
    c->HandleEndOfAnimation();
    EXPECT_EQ(w.Mode(*c), CBaseEnemyAI::MODE_IDLE);
}
