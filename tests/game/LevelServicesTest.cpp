// The services a running level offers: damage in a radius, rumble through
// the pads, cause broadcasts, players, focus, run-time names, sounds and the
// kill of a level with its linked levels.
#include "GameFixture.h"
#include "actors/DamageInfo.h"
#include "actors/behaviours/ActorHealth.h"
#include "actors/behaviours/ActorJoystick.h"
#include "actors/behaviours/ActorSounds.h"
#include "actors/engine/Deity.h"
#include "actors/engine/ScreenFlash.h"
#include "actors/engine/ScreenShake.h"
#include "audio/Sounds.h"
#include "game/GameControllers.h"
#include "game/Histories.h"
#include "particles/Particle.h"
#include "support/PadFrames.h"
#include "support/PlacedParticle.h"
#include "support/ScopedGlobals.h"

#include <optional>
#include <sstream>

namespace
{
// Shared by every victim in whatever level it stands, so the order of the lines is the order of
// the calls. SetUp empties it and Log() drains it; an expectation therefore covers what happened
// since the last drain.
std::vector<std::string> s_Log;

// Records the damage and the causes it receives.
class CVictim : public CActor
{
public:
    explicit CVictim(const char* name, vector3 at = vector3(0, 0, 0))
    {
        SetDebugName(name);
        m_Position = at;
    }
    // A line reads like "src 0 by enemy p k2 1": name, amount, source actor or "-", "p" when a
    // particle is given, kind, raise. The base handler is not called, so a hit changes nothing in
    // the victim and the cases of a test can run one after another on the same actors.
    void HandleDamage(CDamageInfo& info, int raise) override
    {
        std::ostringstream s;
        s << m_DebugName.c_str() << " " << info.m_Amount << " by "
          << (info.m_pSourceActor ? info.m_pSourceActor->m_DebugName.c_str() : "-")
          << (info.m_pSourceParticle ? " p" : "") << " k" << info.m_Kind << " " << raise;
        s_Log.push_back(s.str());
    }
    // The payload arrives untyped, so its layout has to follow from the cause: it is read for the
    // causes tested here and ignored for others such as 50 and 99. Reading a wrong layout would
    // run past the caller's data.
    void HandleCause(short cause, CActor* other, const void* data) override
    {
        std::ostringstream s;
        s << m_DebugName.c_str() << " c" << cause;
        if (data && (cause == CAUSE_LEVEL || cause == CAUSE_FOCUS))
            s << " " << *static_cast<const int*>(data);
        if (data && cause == 18)
            s << " kind " << static_cast<const s32*>(data)[0] << " mask " << static_cast<const u32*>(data)[1];
        if (data && cause == CAUSE_HISTORY_ITEM)
        {
            // Three 32-bit words. The id is printed in hex because it packs two numbers: 10002 is
            // item 2 of the history numbered 1. The stream stays in hex until std::dec, and the
            // cast to s32 makes a value of -1 print as -1 instead of 4294967295.
            const u32* d = static_cast<const u32*>(data);
            s << std::hex << " " << d[0] << std::dec << " " << (s32)d[1] << " " << d[2];
        }
        if (other)
            s << " by " << other->m_DebugName.c_str();
        // Logged before the base handler runs, so lines set off by the base's own reaction would
        // come after this one.
        s_Log.push_back(s.str());
        CActor::HandleCause(cause, other, data);
    }
};

// Spawns a child under the first actor that hears cause 99.
class CSpawner : public CVictim
{
public:
    using CVictim::CVictim;
    void HandleCause(short cause, CActor* other, const void* data) override
    {
        CVictim::HandleCause(cause, other, data);
        // The empty check keeps a second cause 99 from adding another child. The new actor goes in
        // below this one while the level is still walking its actors, which is the situation the
        // broadcast test wants.
        if (cause == 99 && m_Children.empty())
            m_pLevel->AddActor(new CVictim("late"), this);
    }
};

// m_Level is not in the game's stack by itself; a test that needs the game to reach it lists it
// there and takes it out again.
class LevelServices : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        s_Log.clear();
    }
    CVictim* Add(const char* name, vector3 at = vector3(0, 0, 0), CActor* parent = nullptr)
    {
        CVictim* v = new CVictim(name, at);
        m_Level.AddActor(v, parent);
        return v;
    }
    // Type flag 0x8 is what makes the level count the actor as a player. Flag and health are both
    // set before SpawnActor, so they are in place when the level takes the actor in.
    CVictim* AddPlayer(const char* name, vector3 at, float health)
    {
        CVictim* p     = new CVictim(name, at);
        p->m_TypeFlags = 0x8;
        // A health of 0 attaches no health info at all, and the level then treats the player as
        // dead.
        if (health > 0.0f)
            CActorHealth::AddHealthInfo(*p)->m_Health = health;
        m_Level.SpawnActor(p, nullptr);
        return p;
    }
    // Swapping with an empty vector returns the lines and clears the log in one step. Some tests
    // call it just to drop what the setup logged.
    std::vector<std::string> Log()
    {
        std::vector<std::string> log;
        log.swap(s_Log);
        return log;
    }
    CLevel m_Level;
};
using Lines = std::vector<std::string>;
} // namespace

// The expected amount is edge + (centre - edge) x (1 - d²/r²). With radius 4 and distance 2 the
// factor is 1 - 4/16 = 0.75, so 10 to 0 gives 7.5 and 0 to 8 gives 8 x 0.25 = 2. An actor exactly
// on the radius is still hit, even when the amount is 0; at5 lies outside and appears in no log.
TEST_F(LevelServices, AreaDamageFallsOffWithTheSquaredDistance)
{
    CVictim* source = Add("src");
    Add("at0");
    Add("at2", vector3(2, 0, 0));
    Add("at4", vector3(0, 0, -4));
    Add("at5", vector3(5, 0, 0));
    struct Case
    {
        float centre, edge;
        Lines log;
    } cases[] = {
        {10, 0, {"at0 10 by src k3 1", "at2 7.5 by src k3 1", "at4 0 by src k3 1"}},
        {10, 10, {"at0 10 by src k3 1", "at2 10 by src k3 1", "at4 10 by src k3 1"}},
        {0, 8, {"at0 0 by src k3 1", "at2 2 by src k3 1", "at4 8 by src k3 1"}},
    };
    for (const Case& c : cases)
    {
        // The pair 1, 0 after the mask selects the others and leaves out the source, which is why
        // src is in none of the expected logs although it stands at the centre.
        EXPECT_TRUE(m_Level.DamageActorsWithinRadiusOfActor(source, 4, c.centre, c.edge, 0, 1, 0, -1, 3, nullptr));
        EXPECT_EQ(Log(), c.log) << c.centre << ">" << c.edge;
    }
    // Nobody within the radius: false.
    EXPECT_FALSE(m_Level.DamageActorsWithinRadiusOfActor(source, 4, 1, 1, 0, 0, 0, -1, 0, nullptr));
    source->m_Position = vector3(100, 0, 0);
    EXPECT_FALSE(m_Level.DamageActorsWithinRadiusOfActor(source, 4, 1, 1, 0, 1, 0, -1, 0, nullptr));
    EXPECT_TRUE(Log().empty());
    // The source is not an actor of this level. The search goes over the level's own actors, so
    // even with self set to 1 there is nobody to hit.
    CLevel empty;
    EXPECT_FALSE(empty.DamageActorsWithinRadiusOfActor(source, 4, 1, 1, 0, 1, 1, -1, 0, nullptr));
    EXPECT_FALSE(empty.DamageActors(source, 1, 0, 1, 1, 0, nullptr));
}

// Each actor here differs from a plain victim in one respect, and all stand well inside the radius
// of 5, so an absence from the log comes from that one property and not from distance.
TEST_F(LevelServices, AreaDamageSkipsByFlagsMaskAndKinship)
{
    CVictim* source = Add("src");
    CVictim* parent = Add("parent", vector3(1, 0, 0));
    Add("child", vector3(1, 0, 0), parent);
    CVictim* hidden = Add("hidden");
    hidden->m_PublicSettings |= CActor::PUBLIC_HIDDEN;
    CVictim* armour = Add("armour");
    armour->m_PublicSettings |= CActor::PUBLIC_NOT_DAMAGEABLE;
    CVictim* enemy     = Add("enemy");
    // Two bits, of which the mask 0x10 used below shares one: 0x30 & 0x10 is not zero, and one
    // common bit is enough. A mask of 0 filters nobody.
    enemy->m_TypeFlags = 0x30;
    CVictim* excluded  = Add("excluded");

    // Children and hidden actors are out of the radius forms' reach.
    m_Level.DamageActorsWithinRadiusOfActor(source, 5, 1, 1, 0, 1, 1, -1, 0, excluded);
    EXPECT_EQ(Log(), (Lines{"src 1 by src k0 1", "parent 1 by src k0 1", "enemy 1 by src k0 1"}));
    // A mask shares a bit with the type flags; the source alone with self only.
    m_Level.DamageActorsWithinRadiusOfActor(source, 5, 1, 1, 0x10, 1, 0, -1, 0, nullptr);
    EXPECT_EQ(Log(), Lines{"enemy 1 by src k0 1"});
    m_Level.DamageActorsWithinRadiusOfActor(source, 5, 1, 1, 0, 0, 1, -1, 0, nullptr);
    EXPECT_EQ(Log(), Lines{"src 1 by src k0 1"});
    // The level-wide form reaches hidden actors, at any distance.
    enemy->m_Position = vector3(1000, 0, 0);
    // The arguments are amount 2, mask 0, others yes, self no, kind 5. The armour and the child
    // stay out of this form too; what it adds is the hidden actor and the enemy 1000 units away.
    EXPECT_TRUE(m_Level.DamageActors(source, 2, 0, 1, 0, 5, excluded));
    EXPECT_EQ(Log(), (Lines{"parent 2 by src k5 1", "hidden 2 by src k5 1", "enemy 2 by src k5 1"}));

    // A particle's radius has no self/others choice; its root actor is the source.
    PlacedParticle particle;
    // The particle sits on the parent, so parent is hit with the full centre amount 4, while src
    // at distance 1 is exactly on the radius and gets the edge amount 0.
    particle.m_Position   = vector3(1, 0, 0);
    // The enemy is named as the source of the damage although it is far outside the radius and is
    // not hit itself.
    particle.m_pRootActor = enemy;
    EXPECT_TRUE(m_Level.DamageActorsWithinRadiusOfParticle(&particle, 1, 4, 0, 0, 0, 0, 2, excluded));
    EXPECT_EQ(Log(), (Lines{"src 0 by enemy p k2 1", "parent 4 by enemy p k2 1"}));
}

// Depth first means that c, the grandchild, comes before a's second child d, and the whole tree
// under a comes before e.
TEST_F(LevelServices, BroadcastWalksEveryActorDepthFirst)
{
    CVictim* a = Add("a");
    CVictim* b = Add("b", vector3(0, 0, 0), a);
    Add("c", vector3(0, 0, 0), b);
    Add("d", vector3(0, 0, 0), a);
    CSpawner* e = new CSpawner("e");
    m_Level.AddActor(e, nullptr);
    Add("f");
    // Drops whatever adding the actors logged, so the expectation below holds the broadcast alone.
    Log();
    m_Level.TriggerLinks(99, a, nullptr);
    // The child that e spawns during its call is visited too.
    EXPECT_EQ(Log(), (Lines{"a c99 by a", "b c99 by a", "c c99 by a", "d c99 by a", "e c99 by a", "late c99 by a",
                            "f c99 by a"}));

    // The walk starts at the first actor and counts seven: a to f and the late child. Once at the
    // end the iterator stays there, and another step still yields null instead of running off the
    // list.
    CLevel::CDeepIterator end(m_Level);
    int                   n = 0;
    for (; end.Actor(); ++end)
        ++n;
    EXPECT_EQ(n, 7);
    EXPECT_EQ((++end).Actor(), nullptr);
}

TEST_F(LevelServices, HistoryEventsGoToEveryItem)
{
    Add("a");
    Log();
    m_Level.TriggerAllHistoryEvents(); // no histories: nothing
    EXPECT_TRUE(Log().empty());

    m_Game->m_pHistories = new CHistories;
    // The arguments are the number of items, the file and the history's number. The number forms
    // the upper 16 bits of the ids sent out: 1 gives 10001 and 10002, 2 gives 20001.
    CHistory* one        = new CHistory(2, "One.hst", 1);
    CHistory* two        = new CHistory(1, "Two.hst", 2);
    // Items are counted from 1, so this is the last item of the first history and shows up as
    // "10002 5".
    one->Item(2).m_Value = 5;
    two->Item(1).m_Value = -1;
    m_Game->m_pHistories->Insert(one);
    m_Game->m_pHistories->Insert(two);
    m_Level.TriggerAllHistoryEvents();
    // The third word is 1 in this broadcast, while a single change sends 0, so a receiver can tell
    // the two apart.
    EXPECT_EQ(Log(), (Lines{"a c7 10001 0 1", "a c7 10002 5 1", "a c7 20001 -1 1"}));
}

TEST_F(LevelServices, GameCausesReachTheLiveLevels)
{
    m_Game->m_pHistories = new CHistories;
    m_Game->m_pHistories->Insert(new CHistory(2, "One.hst", 1));
    Add("a");
    CLevel menu, dead;
    menu.m_Properties.m_LevelKind = LEVEL_KIND_MENU;
    menu.AddActor(new CVictim("menu"), nullptr);
    dead.AddActor(new CVictim("dead"), nullptr);
    dead.SetDead(true);
    Log();
    // The dead level is in the stack but none of the calls below reaches it.
    m_Game->m_LevelStack    = {&m_Level, &dead};
    m_Game->m_StandbyLevels = {&menu};
    // A change reaches live stack and standby levels with a third word 0;
    // menus on standby are left out.
    m_Game->SetHistoryItem(0x10001, 3, false, false, true, nullptr);
    // Naming a level narrows the message to it: the menu hears this one although it is on standby,
    // and a does not. The item starts at 0, so adding 2 reports 2.
    m_Game->AddToHistoryItem(0x10002, 2, true, &menu);
    m_Game->TriggerLinks(50, nullptr, nullptr, true);
    m_Game->HandleChangeInConnectedControllers(0x1, 0x3);
    // Both lists hold addresses of levels that live on the test's stack or in the fixture. The
    // game deletes the levels in its lists when it goes, so they have to be emptied before that.
    m_Game->m_LevelStack.clear();
    m_Game->m_StandbyLevels.clear();
    EXPECT_EQ(Log(), (Lines{"a c7 10001 3 0", "menu c7 10002 2 0", "a c50", "a c18 kind 0 mask 1"}));
}

TEST_F(LevelServices, PlayersDeityAndFocus)
{
    EXPECT_EQ(m_Level.FindPlayerN(1), nullptr);
    // Without players the average is the zero vector, not a division by a count of 0.
    EXPECT_EQ(m_Level.AveragePlayerPosition(true), vector3(0, 0, 0));
    CVictim* first  = AddPlayer("p1", vector3(2, 0, 0), 10);
    CVictim* second = AddPlayer("p2", vector3(4, 0, 6), 0); // no health: dead
    EXPECT_EQ(m_Level.PlayerCount(), 2);
    // FindPlayerN counts from 1 and Player from 0: FindPlayerN(1) is the first player and
    // Player(1) the second.
    EXPECT_EQ(m_Level.FindPlayerN(0), nullptr);
    EXPECT_EQ(m_Level.FindPlayerN(1), first);
    EXPECT_EQ(m_Level.Player(1), second);
    EXPECT_EQ(m_Level.Player(2), nullptr);
    // With false the dead player is left out, so the average is p1's own position. With true it is
    // ((2+4)/2, 0, (0+6)/2) = (3, 0, 3).
    EXPECT_EQ(m_Level.AveragePlayerPosition(false), vector3(2, 0, 0));
    EXPECT_EQ(m_Level.AveragePlayerPosition(true), vector3(3, 0, 3));

    // Deities register themselves; the newest wins and its removal clears it.
    CDeity* deities[2] = {new CDeity, new CDeity};
    for (CDeity* d : deities)
        m_Level.AddActor(d, nullptr);
    EXPECT_EQ(m_Level.m_pDeity, deities[1]);
    EXPECT_TRUE(PrintedSomething("There is more than one deity."));
    m_Level.RemoveActor(deities[1]);
    // The older deity is still in the level, yet the pointer does not fall back to it.
    EXPECT_EQ(m_Level.m_pDeity, nullptr);
    // RemoveActor gives the actor back to the caller, who then has to delete it.
    delete deities[1];
    m_Level.RemoveActor(first);
    EXPECT_EQ(m_Level.PlayerCount(), 1);
    delete first;

    CVictim* god = Add("god");

    Log();
    m_Level.SetFocus(god, 1);
    m_Level.SetFocus(god, 1);
    // Setting the same actor again is not skipped: it is told that it loses the focus (0) and then
    // that it gains it (1).
    EXPECT_EQ(Log(), (Lines{"god c24 1", "god c24 0", "god c24 1"}));
    // With a last argument of 0 the slot changes without telling anyone. That it did change shows
    // in the next call, where p2 is told of its loss.
    m_Level.SetFocus(3, second, 0);
    EXPECT_TRUE(Log().empty());
    m_Level.SetFocus(3, god, 1);
    EXPECT_EQ(Log(), (Lines{"p2 c24 0", "god c24 1"}));
    EXPECT_EQ(m_Level.PreviousFocusActor(3), second);
    m_Level.SetFingeredActor(5, god);
    // Slot 5 already holds this actor, so slot 6 does not get it and stays null.
    m_Level.SetFingeredActor(6, god);
    EXPECT_EQ(m_Level.FingeredActor(5), god);
    EXPECT_EQ(m_Level.FingeredActor(6), nullptr);
    // Focus and fingered slots forget an actor that is destroyed.
    m_Level.RemoveActor(god);
    delete god;
    // Checked after the delete: the slots have to read null, not the old address.
    EXPECT_EQ(m_Level.FocusActor(3), nullptr);
    EXPECT_EQ(m_Level.FingeredActor(5), nullptr);
}

TEST_F(LevelServices, RunTimeNames)
{
    const char*           names[] = {"Door", "lamp", "DOOR", "", "door"};
    std::vector<CVictim*> actors;
    for (const char* n : names)
    {
        CVictim* v       = new CVictim(n[0] ? n : "anon");
        // Set before AddActor, so that the level sees the name when the actor joins.
        v->m_RunTimeName = n;
        m_Level.AddActor(v, nullptr);
        actors.push_back(v);
    }
    // The search ignores case and returns the first match in the order of adding.
    EXPECT_EQ(m_Level.FindActor("dOOr"), actors[0]);
    EXPECT_EQ(m_Level.FindActor("nobody"), nullptr);
    // The fourth actor does have an empty name, but an empty name finds nobody here.
    EXPECT_EQ(m_Level.FindActor(""), nullptr);

    std::vector<CActor*> doors, all;
    for (auto it = m_Level.IteratorByRunTimeName("door"); !it.AtEnd(); it = it.Next("door"))
        doors.push_back(it.Actor());
    // For the iterator an empty name means any name: it visits each actor that has one and passes
    // over the unnamed actor.
    for (auto it = m_Level.IteratorByRunTimeName(""); !it.AtEnd(); it = it.Next(""))
        all.push_back(it.Actor());
    EXPECT_EQ(doors, (std::vector<CActor*>{actors[0], actors[2], actors[4]}));
    EXPECT_EQ(all, (std::vector<CActor*>{actors[0], actors[1], actors[2], actors[4]}));
    m_Level.RemoveActor(actors[0]);
    delete actors[0];
    EXPECT_EQ(m_Level.FindActor("door"), actors[2]);

    // Growth beyond the first 50 is reported, once per growth.
    for (int i = 0; i < 60; ++i)
    {
        CVictim* v       = new CVictim("many");
        v->m_RunTimeName = "many";
        m_Level.AddActor(v, nullptr);
    }
    EXPECT_TRUE(PrintedSomething("This level has many actors with run-time names."));
}

TEST_F(LevelServices, SoundsAreSuppressedAndFreedWithTheActors)
{
    CVictim* a = Add("a");
    // A child, not a top actor, so the test shows that suppressing and freeing go down the tree.
    CVictim* b = Add("b", vector3(0, 0, 0), a);
    CActorSounds::AddSounds(*b);
    m_Level.SuppressSounds(true);
    CActorSounds* sounds =
        static_cast<CActorSounds*>(b->FindBehaviour(CActorBehaviour::KIND_UPDATED, CActorSounds::m_Id));
    ASSERT_TRUE(sounds);
    EXPECT_EQ(sounds->m_Sounds.m_Suppression, CSounds::SUPPRESS_ALL);
    EXPECT_EQ(m_Level.m_pSounds->m_Suppression, CSounds::SUPPRESS_ALL);
    m_Level.SuppressSounds(false);
    EXPECT_FALSE(sounds->m_Sounds.IsSoundSuppressed());
    m_Level.StopAndFreeAllSounds();
    // Freeing takes the whole behaviour off the actor, so the pointer fetched above is not used
    // past that call.
    EXPECT_EQ(b->FindBehaviour(CActorBehaviour::KIND_UPDATED, CActorSounds::m_Id), nullptr);
}

TEST_F(LevelServices, KillingALevelTakesItsLinkedLevelsAlong)
{
    CLevel* a           = Push("a");
    CLevel* b           = Push("b");
    CLevel* c           = Push("c");
    // No level has the id 12345; such an id is passed over and the kill still reaches b.
    a->m_LinkedLevelIds = {b->HashedId(), 12345};
    b->m_LinkedLevelIds = {a->HashedId()}; // a cycle ends at the dead level
    CVictim* inA        = new CVictim("inA");
    a->AddActor(inA, nullptr);
    Log();
    a->SetDead(true);
    EXPECT_TRUE(a->IsDead());
    EXPECT_TRUE(b->IsDead());
    EXPECT_FALSE(c->IsDead());
    // The actor hears of the kill once (c27 with 2048), although b's link leads back to a.
    EXPECT_EQ(Log(), Lines{"inA c27 2048"});
    a->SetDead(true); // a second kill does nothing
    a->SetDead(false);
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(a->IsDead());

    // A kind that moves to standby keeps the level alive.
    c->m_Properties.m_LevelKind = 0x200;
    c->SetDead(true);
    EXPECT_FALSE(c->IsDead());
    EXPECT_TRUE(c->IsPendingStandby());
}

TEST_F(LevelServices, ScreenShakeAndFlashJoinTheLevelWhereAsked)
{
    // The float arguments all have different values, so two that were swapped on the way to the
    // actor would show.
    m_Level.ActivateScreenShake(2.0f, CScreenShake::SINE, 3, 1.0f, 0.5f, 8.0f, vector3(1, 2, 3), 4.0f, 0.1f, 0.2f, 1);
    CScreenShake* shake = dynamic_cast<CScreenShake*>(m_Level.m_TopActors.last());
    ASSERT_TRUE(shake);
    EXPECT_EQ(shake->m_Position, vector3(1, 2, 3));
    EXPECT_EQ(shake->m_Duration, 2.0f);
    EXPECT_EQ(shake->m_Directions, 3u);
    EXPECT_EQ(shake->m_EdgeMagnitude, 0.5f);
    EXPECT_EQ(shake->m_Radius, 8.0f);
    EXPECT_EQ(shake->m_Frequency, 4.0f);
    EXPECT_EQ(shake->m_LookAtOnly, 1u);
    // The shake has begun by the time the call returns; no level update is needed first.
    EXPECT_TRUE(shake->m_PrivateFlags & CActor::PRIVATE_BEGUN);

    CScreenFlash* flash = m_Level.ActivateScreenFlash(1, 0.5f, 0, 1, 2, 0, 1, 10, vector3(4, 0, 0), nullptr);
    ASSERT_EQ(m_Level.m_TopActors.last(), flash);
    EXPECT_EQ(flash->m_Position, vector3(4, 0, 0));
    EXPECT_EQ(flash->m_State, CScreenFlash::HOLDING); // no fade-in
}

TEST_F(LevelServices, WasJustLoadedOnce)
{
    CLevel level;
    // A level that was not loaded at all reports true too. The first call uses the report up.
    EXPECT_TRUE(level.WasJustLoaded());
    EXPECT_FALSE(level.WasJustLoaded());
    CLevel abandoned;
    abandoned.m_LoadState = LEVEL_LOAD_ABANDONED;
    // A false answer given because of the load state does not use the report up: once the state is
    // LEVEL_LOADED the next call returns true.
    EXPECT_FALSE(abandoned.WasJustLoaded());
    abandoned.m_LoadState = LEVEL_LOADED;
    EXPECT_TRUE(abandoned.WasJustLoaded());
}

// ---- Rumble through the pads ----------------------------------------------------------

namespace
{
// Rumble is checked at the far end, in the strength the input code holds for a pad, so two pads
// are plugged into the host and the input has to find them first.
class LevelRumble : public PadFrames
{
protected:
    void SetUp() override
    {
        PadFrames::SetUp();
        m_Game = new CRecordingGame;
        m_Installed.emplace(*m_Game);
        for (int port = 0; port < 2; ++port)
            HOST_PadPlug(port, HOST_PAD_DUALSHOCK2);
        // Finding a pad takes several frames. The loop waits for the second one, plugged in last,
        // and gives up after 60 frames so that a failure ends in the assertion below and not in a
        // hang.
        for (int i = 0; i < 60 && !CInputManager::m_joystick[1].m_connected; ++i)
            Frame();
        ASSERT_TRUE(CInputManager::m_joystick[1].m_connected);
        Frames(10);
    }
    void TearDown() override
    {
        // A global switch: left on, it would silence the rumble in later tests. The level goes
        // before the game, and the game is uninstalled after both are deleted, so their
        // destructors still run with it installed.
        DebugSettings::SubsystemControl.m_SuppressRumbles = false;
        delete m_Level;
        delete m_Game;
        m_Installed.reset();
        PadFrames::TearDown();
    }
    CActor* Player(int controller, vector3 at)
    {
        CActor* p      = new CActor;
        p->m_TypeFlags = 0x8;
        p->m_Position  = at;
        // Joystick numbers on an actor count from 1, controllers here from 0; -1 leaves the player
        // without one.
        if (controller >= 0)
            CActorJoystick::SetJoystickNumber(*p, controller + 1);
        m_Level->SpawnActor(p, nullptr);
        return p;
    }
    void StopAll()
    {
        for (int i = 0; i < 2; ++i)
            INPUT_RumbleStop(i);
    }
    float Strength(int controller) { return INPUT_GetRumbleIntensity(controller); }

    CRecordingGame*           m_Game = nullptr;
    std::optional<ScopedGame> m_Installed;
    CLevel*                   m_Level = new CLevel;
};
} // namespace

// The factor falls with the squared distance as damage does: edge + (1 - edge) x (1 - d²/r²). At
// distance 2 of 4 with edge 0.5 it is 1 - 0.5 x 0.25 = 0.875, and 0.8 x 0.875 x 0.5 gives 0.35.
TEST_F(LevelRumble, StrengthFallsToTheEdgeFactor)
{
    Player(0, vector3(0, 0, 0));
    CActor* far = Player(1, vector3(0, 4, 0));
    Player(-1, vector3(0, 0, 0)); // no controller: skipped
    m_Game->m_pControllers->m_rumbleIntensity = 0.5f;
    // Leaves room for a strength that is rounded to a byte.
    const float tolerance                     = 1.0f / 255.0f;
    struct Case
    {
        float distance, edge;
        float expected[2]; // 0.8 x factor x intensity
    } cases[] = {
        {4, 0.5f, {0.4f, 0.2f}}, {2, 0.5f, {0.4f, 0.35f}},
        {4, 1.0f, {0.4f, 0.4f}}, {4, 0.0f, {0.4f, 0.0f}}, // on the radius: no rumble
        {5, 1.0f, {0.4f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        // A strength from the case before would otherwise still be there for a player out of
        // reach, where 0 is expected.
        StopAll();
        far->m_Position = vector3(0, c.distance, 0);
        m_Level->ActivateRumble(0.8f, 1.0f, 4.0f, c.edge, vector3(0, 0, 0));
        for (int i = 0; i < 2; ++i)
            EXPECT_NEAR(Strength(i), c.expected[i], tolerance) << c.distance << " " << c.edge << " controller " << i;
    }

    // A radius of 0 reaches everyone; disabled controllers and the debug
    // switch stop it.
    StopAll();
    m_Game->m_pControllers->m_rumbleDisabledMask = 0x2;
    // Position 100 units away and edge factor 0 would both give nothing under the falloff; with
    // radius 0 neither counts, and controller 0 gets the full 0.8 x 0.5. Mask 0x2 is bit 1, so
    // controller 1 stays still.
    m_Level->ActivateRumble(0.8f, 1.0f, 0.0f, 0.0f, vector3(100, 0, 0));
    EXPECT_NEAR(Strength(0), 0.4f, tolerance);
    EXPECT_EQ(Strength(1), 0.0f);
    StopAll();
    DebugSettings::SubsystemControl.m_SuppressRumbles = true;
    m_Level->ActivateRumble(0.8f, 1.0f, 0.0f, 1.0f, m_Level->Player(0));
    EXPECT_EQ(Strength(0), 0.0f);
}
