/*
 * Applies one event at a time to recording actors and compares what reached them with a table or a
 * few direct checks. Make builds the event from its key text, and Apply takes a particle, a source
 * and a target, in that order. Calls, causes and mode changes are read back from the actor, while
 * narrations and printed warnings are collected separately. Reading the narrations also empties
 * them, so each check covers just what was said since the previous one.
 */
#include "links/events/ActorLifeEvents.h"

#include "EventTestSupport.h"
#include "actors/ActorTimers.h"
#include "debug/DebugSettings.h"
#include "particles/Particle.h"
#include "support/PlacedParticle.h"
#include "world/Portal.h"

namespace
{
// The entry with id 0 and no name ends the table.
const CActorModeInfo kWalkerModes[] = {
    {1, "Walk", nullptr, nullptr, nullptr, 0, 0, nullptr},
    {2, "Run", nullptr, nullptr, nullptr, 0, 0, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeInfo kDoorModes[] = {
    {1, "Open", nullptr, nullptr, nullptr, 0, 0, nullptr},
    {2, "Broken", nullptr, nullptr, nullptr, 0, 0, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
// Shares only "Open" with the door's modes, and in another case, so a latch can follow a door into
// "open" but has no counterpart for "Broken".
const CActorModeInfo kLatchModes[] = {
    {1, "open", nullptr, nullptr, nullptr, 0, 0, nullptr},
    {2, "Shut", nullptr, nullptr, nullptr, 0, 0, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
} // namespace

TEST_F(EventTest, TimerActionsFromTheCurrentValue)
{
    struct Case
    {
        const char* keys;
        float       current;
        // Value right after the event, before the timer is updated.
        float       stored;
        const char* narration; // "" none
    };
    // A stored time counts down and fires at the update that ends it.
    const Case cases[] = {
        {"*A = 0 *T = 0", 0.0f, 0.0001f, "Timer set->   0.00"}, // fires at the next update
        {"*T = 2.5", 7.0f, 2.5f, "Timer set->   2.50"},
        {"*A = 1 *T = 5", 3.0f, 0.0f, "Timer reset->   0.00"},
        {"*A = 2 *T = 1.5", 2.0f, 3.5f, "Timer add->   3.50"},
        {"*A = 3 *T = 2", 0.0f, 0.0001f, "Timer sub.->   0.00"},
        {"*A = 3 *T = 1", 3.0f, 2.0f, "Timer sub.->   2.00"},
        {"*A = 4 *T = 5", 3.0f, 5.0f, "Timer at least->   5.00"},
        {"*A = 4 *T = 1", 3.0f, 3.0f, "Timer at least->   3.00"},
        {"*A = 5 *T = 5", 0.0f, 0.0f, "Timer at most->   0.00"},
        {"*A = 5 *T = 1", 3.0f, 1.0f, "Timer at most->   1.00"},
        {"*A = 6 *T = 1", 3.0f, 3.0f, ""},
        {"*A = -1 *T = 1", 3.0f, 3.0f, ""},
    };
    for (bool compiled : {false, true})
        for (const Case& k : cases)
        {
            RecordingActor target;
            CActorTimers*  timers = CActorTimers::AddTimers(target);
            timers->SetTimer(k.current);
            Make("_tim", k.keys, compiled)->Apply(nullptr, &target, &target);
            EXPECT_FLOAT_EQ(timers->m_Timer, k.stored) << k.keys;
            timers->Update(target, 1.0f / 60.0f);
            const bool fired = !target.causes.empty() && target.causes.back().cause == 13;
            // One frame is about 0.0167 s, so of the stored values only 0.0001 runs out in it. A
            // timer at 0 is stopped, not expired.
            EXPECT_EQ(fired, k.stored > 0.0f && k.stored < 1.0f / 60.0f) << k.keys;
            std::vector<std::string> said = Narrations();
            EXPECT_EQ(said, k.narration[0] ? std::vector<std::string>{k.narration} : std::vector<std::string>{})
                << k.keys;
        }
}

TEST_F(EventTest, ResetEndsPendingAndRechargingOrResetsTheActor)
{
    // Bit 1 empties the recharging list and bit 2 drops the pending events. With neither bit the
    // actor itself is reset, and both lists survive.
    for (int flags : {0, 1, 2, 3})
    {
        RecordingActor target;
        CActorLinks*   links = CActorLinks::AddActorLinks(target);
        // The recharge of 5 and the delay of 1 put the link on the recharging list and its event
        // on the pending list as soon as the collision arrives.
        std::string    text  = "*Link = \"L\" { *Cause = \"c_c\" { *c_r = 5 } *Event = \"_rec\" { *e_d = 1 } }";
        plain                = text;
        CPlainTextFileParser p;
        p.Load(plain.data(), int(plain.size()));
        p.GetNext();
        ASSERT_TRUE(links->m_Links.ParseAndAddLinks(p, CLink::CONTEXT_ACTOR_INSTANCE));
        target.HandleCause(CAUSE_COLLISION, nullptr, nullptr);
        ASSERT_NE(links->m_Recharging.m_pHead, nullptr);
        ASSERT_FALSE(links->m_PendingEvents.IsEmpty());

        Make("_rst", "*f = " + std::to_string(flags))->Apply(nullptr, &target, &target);
        EXPECT_EQ(target.resets, flags == 0 ? 1 : 0);
        EXPECT_EQ(links->m_Recharging.m_pHead == nullptr, (flags & 1) != 0) << flags;
        // Two seconds pass the event's delay of 1, so a pending event that was kept is applied
        // now.
        links->Update(target, 2.0f);
        EXPECT_EQ(g_World.applied.size(), (flags & 2) ? 0u : 1u) << flags;
        EXPECT_EQ(Narrations(), std::vector<std::string>{"Reset"});
        // The list of applied events is global, so it has to be emptied before the next round
        // counts it.
        g_World.applied.clear();
    }
}

TEST_F(EventTest, RemoveEndsTheTargetButRefusesPortalsAndKillsParticles)
{
    RecordingActor target;
    Make("_rem", "")->Apply(nullptr, nullptr, &target);
    EXPECT_EQ(target.ended, 1);

    CPortal portal;
    portal.SetDebugName("door");
    PrintCapture printed;
    Make("_rem", "")->Apply(nullptr, nullptr, &portal);
    EXPECT_EQ(printed.Count("You must not remove a portal from a level: 'door'"), 1);
    // The portal is refused with a warning, yet the event still narrates, hence two entries.
    EXPECT_EQ(Narrations(), (std::vector<std::string>{"Remove", "Remove"}));

    // A particle dies either way; the debug switch decides only whether that is narrated.
    for (bool narrate : {false, true})
    {
        DebugSettings::Narrative.m_Particles = narrate;
        PlacedParticle particle;
        Make("_rem", "")->Apply(&particle);
        EXPECT_FALSE(particle.IsAlive());
        EXPECT_EQ(Narrations(), narrate ? std::vector<std::string>{"Remove (particle)"} : std::vector<std::string>{});
    }
    // The switch is global and would otherwise carry over into other tests.
    DebugSettings::Narrative.m_Particles = false;
}

TEST_F(EventTest, IntroduceAndTriggerNameTellTheTarget)
{
    RecordingActor source, target;
    source.SetDebugName("src");
    Make("_int", "")->Apply(nullptr, &source, &target);
    ASSERT_EQ(target.messages.size(), 1u);
    EXPECT_EQ(target.messages[0], (std::pair<const CActor*, int>{&source, 2}));
    EXPECT_TRUE(target.nullData);
    EXPECT_EQ(Narrations(), std::vector<std::string>{"Introduce from 'src'"});

    // Without a name the cause still arrives from the source, with an empty text.
    for (const char* keys : {"*Name = \"door open\"", ""})
    {
        target.causes.clear();
        Make("_nam", keys)->Apply(nullptr, &source, &target);
        ASSERT_EQ(target.causes.size(), 1u) << keys;
        EXPECT_EQ(target.causes[0].cause, 6);
        EXPECT_EQ(target.causes[0].other, &source);
        EXPECT_EQ(target.causes[0].text, keys[0] ? "door open" : "");
    }
}

TEST_F(EventTest, ChangeModeCases)
{
    struct Case
    {
        const char*              keys;
        const char*              current;   // "" no mode
        std::vector<std::string> setModes;  // SetMode calls
        const char*              after;     // the mode afterwards
        int                      replays;   // the mode change replays too
        const char*              narration; // "" none
        std::vector<std::string> missing;   // modes warned about
    };
    // A failed "*Old" filter stops the change, but modes the actor lacks are still warned about,
    // the new one before the old. "Fly" with no filter is tried, fails, and is narrated all the
    // same. With no keys the current mode is replayed without a SetMode call, and an actor with no
    // mode gets nothing.
    const Case cases[] = {
        {"*New = \"Run\"", "Walk", {"Run"}, "Run", 1, "Change mode: Run", {}},
        {"*New = \"walk\"", "Walk", {"walk"}, "Walk", 0, "", {}}, // the same mode is still set
        {"*New = \"Fly\"", "Walk", {"Fly"}, "Walk", 0, "Change mode: Fly", {"Fly"}},
        {"*Old = \"WALK\" *New = \"Run\"", "Walk", {"Run"}, "Run", 1, "Change mode: Run", {}},
        {"*Old = \"Run\" *New = \"Walk\"", "Walk", {}, "Walk", 0, "", {}},
        {"*Old = \"Idle\" *New = \"Fly\"", "Walk", {}, "Walk", 0, "", {"Fly", "Idle"}},
        {"", "Walk", {}, "Walk", 1, "Change mode: ", {}},
        {"", "", {}, "", 0, "", {}},
    };
    for (const Case& k : cases)
    {
        RecordingActor actor(kWalkerModes);
        actor.SetDebugName("hero");
        if (k.current[0])
            actor.SetMode(k.current);
        // Setting up the starting mode was recorded as well, so both records are cleared before
        // the event runs.
        actor.setModes.clear();
        actor.replays = 0;
        PrintCapture printed;
        Make("_mod", k.keys)->Apply(nullptr, nullptr, &actor);
        EXPECT_EQ(actor.setModes, k.setModes) << k.keys;
        EXPECT_STREQ(actor.ModeName(), k.after) << k.keys;
        EXPECT_EQ(actor.replays, k.replays) << k.keys;
        EXPECT_EQ(Narrations(), k.narration[0] ? std::vector<std::string>{k.narration} : std::vector<std::string>{})
            << k.keys;
        std::string warnings;
        for (const std::string& m : k.missing)
            warnings += "Change mode: Actor ''hero'' does not have mode '" + m + "'\n";
        // Comparing the whole text also catches extra warnings and a wrong order.
        EXPECT_EQ(printed.Text(), warnings) << k.keys;
    }
}

TEST_F(EventTest, ChangeModeOnPlayerZero)
{
    RecordingActor target(kWalkerModes), player(kWalkerModes);
    target.m_pLevel  = &level;
    recorder.players = {&player};
    // "*SpTa = 2" sends the change to the first player instead of the target handed to Apply.
    Make("_mod", "*SpTa = 2 *New = \"Run\"")->Apply(nullptr, nullptr, &target);
    EXPECT_STREQ(player.ModeName(), "Run");
    EXPECT_STREQ(target.ModeName(), "");
    target.m_pLevel = nullptr;
}

TEST_F(EventTest, ChildFollowsItsDriversModeWithWarningsBudgetedPerRun)
{
    // The budgets are static and shared by all events of this class, so they are set here to make
    // the counts below independent of earlier use.
    for (int& n : CLinkEventToChangeMode::NumberOfTimesToGiveWarning)
        n = 2;
    RecordingActor driver(kDoorModes), child(kLatchModes), orphan(kLatchModes);
    child.SetDebugName("child");
    orphan.SetDebugName("orphan");
    child.SetDrivingMachinePart(&driver);
    driver.SetMode("Open");
    // The child takes its driver's mode by name, and "Open" finds the latch's "open".
    Make("_mod", "*UseP = 1")->Apply(nullptr, nullptr, &child);
    EXPECT_STREQ(child.ModeName(), "open");
    EXPECT_EQ(Narrations(), std::vector<std::string>{"Change mode"});

    driver.SetMode("Broken");
    // The latch has no "Broken", so the default mode is used instead.
    Make("_mod", "*UseP = 1 *DefM = \"Shut\"")->Apply(nullptr, nullptr, &child);
    EXPECT_STREQ(child.ModeName(), "Shut");

    // Three events share each warning's budget of two.
    PrintCapture                printed;
    // Each event fails on the child in its own way: no mode to use, a default it lacks, and a
    // default it has but cannot enter because its current mode is locked below.
    std::unique_ptr<CLinkEvent> events[] = {Make("_mod", "*UseP = 1"), Make("_mod", "*UseP = 1 *DefM = \"Gone\""),
                                            Make("_mod", "*UseP = 1 *DefM = \"Open\"")};
    child.m_pMode->m_Lock                = 1;
    for (int round = 0; round < 3; round++)
        for (auto& e : events)
        {
            e->Apply(nullptr, nullptr, &orphan);
            e->Apply(nullptr, nullptr, &child);
        }
    // The orphan receives nine events, yet only the first two print.
    EXPECT_EQ(printed.Count("This child does NOT appear to have a parent (for actor ''orphan'')."), 2);
    EXPECT_EQ(printed.Count("Could not set the child's mode to 'Gone' (for actor ''child'')."), 1);
    // "Gone" and "Open" draw on the same budget: round one prints each once and uses it up, so
    // later rounds add neither.
    EXPECT_EQ(printed.Count("Could not set the child's mode to 'Open' (for actor ''child'')."), 1);
    EXPECT_EQ(printed.Count("Could not find a valid parent or child mode to change to (for actor ''child'')."), 2);
    child.SetDrivingMachinePart(nullptr);
}

TEST_F(EventTest, ChangeMeshUnlessTheModeIsLocked)
{
    RecordingActor target(kWalkerModes);
    // An actor without a mode has no lock to check, so this change goes through.
    Make("_msh", "*Fi = \"crate.geo\"")->Apply(nullptr, nullptr, &target);
    target.SetMode("Walk");
    target.m_pMode->m_Lock = 1;
    Make("_msh", "*Fi = \"barrel.geo\"")->Apply(nullptr, nullptr, &target);
    // The locked mode kept the second mesh from reaching the actor; only the narration tells of
    // the attempt.
    EXPECT_EQ(target.geometries, std::vector<std::string>{"crate.geo/1"});
    EXPECT_EQ(Narrations(), (std::vector<std::string>{"Change mesh to crate.geo",
                                                      "Mesh change to barrel.geo ignored, target mode locked."}));
}
