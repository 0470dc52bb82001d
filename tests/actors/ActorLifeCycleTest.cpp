/*
 * Takes actors through setup, begin, update, hiding and end, and checks the causes they raise, the
 * flags they carry and where they end up. RecordCauses attaches recording links to an actor, and
 * the log then shows which actor raised what, in order. Setup comes before Begin and Begin before
 * Update; an update without them still runs but prints a warning. Small behaviours added to an
 * actor log its update order or disturb its movement, and WatchedActor notes what its handlers are
 * told. During an update the start position is kept in static data of CActor, which HoldBack
 * reads.
 */
#include "ActorTestSupport.h"
#include "actors/ActorTimers.h"
#include "collision/BasicPhysics.h"
#include "collision/FloatingPhysics.h"
#include "world/ActorRegions.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
constexpr float kHalfPi = X_PI / 2.0f;

// The causes every test records.
const std::initializer_list<short> kCauses = {8, 13, 38, 43, 44};

// Logs its name on update; for the update-order tests.
class NameOnUpdate : public CActorBehaviour
{
public:
    static const char  m_IdPlaceholder;
    // The id is the address of the placeholder, which is unique to the class; the placeholder's
    // own value plays no part.
    static const void* m_Id;
    // The log is held by reference, so it must outlive the actor that carries the behaviour. The
    // tests declare it before the actor for that reason.
    NameOnUpdate(std::string& log, const char* name, signed char priority = 0)
        : CActorBehaviour(KIND_UPDATED, m_Id, priority), m_Log(log), m_Name(name)
    {
    }
    void Update(CActor&, float) override { m_Log += m_Name; }

private:
    std::string& m_Log;
    const char*  m_Name;
};
const char  NameOnUpdate::m_IdPlaceholder = 0;
const void* NameOnUpdate::m_Id            = &NameOnUpdate::m_IdPlaceholder;

// Records the data of cause 8 and the crush handlers.
class WatchedActor : public CActor
{
public:
    // Cause 8 carries a pointer to an int, which is read here while the call lasts. The base
    // handler still runs afterwards, so links on the actor keep firing.
    void HandleCause(short cause, CActor* other, const void* data) override
    {
        if (cause == 8)
            m_UpdateStatus.push_back(*static_cast<const int*>(data));
        CActor::HandleCause(cause, other, data);
    }
    // Neither crush handler calls its base, so a crush in these tests is only noted and has no
    // further effect on the actors.
    void HandleBeingCrushed(CActor* crusher) override { m_CrushedBy.push_back(crusher); }
    void HandleCrushingOther(CActor& victim) override { m_Crushed.push_back(&victim); }

    std::vector<int>     m_UpdateStatus;
    std::vector<CActor*> m_CrushedBy;
    std::vector<CActor*> m_Crushed;
};
} // namespace

TEST(ActorLifeCycle, SetupAndBeginRaiseTheirCausesOnceParentsFirst)
{
    std::vector<CauseRecord> log;
    CActor                   parent;
    CActor*                  child = new CActor;
    parent.AddChild(child);
    RecordCauses(parent, log, kCauses);
    RecordCauses(*child, log, kCauses);

    parent.Setup();
    parent.Begin();
    // The second round must add nothing: the log holds four records and not eight.
    parent.Setup();
    parent.Begin();

    // Setup covers the whole family before Begin starts, so both 43s come before the first 38.
    // Within each pass the parent precedes its child.
    const std::vector<CauseRecord> want = {
        {&parent, 43, nullptr}, {child, 43, nullptr}, {&parent, 38, nullptr}, {child, 38, nullptr}};
    EXPECT_EQ(log, want);
    for (const CActor* a : {static_cast<const CActor*>(&parent), static_cast<const CActor*>(child)})
    {
        EXPECT_TRUE(a->m_PrivateFlags & CActor::PRIVATE_SET_UP);
        EXPECT_TRUE(a->m_PrivateFlags & CActor::PRIVATE_BEGUN);
        EXPECT_FALSE(a->m_PublicSettings & CActor::PUBLIC_OFF);
    }
}

TEST(ActorLifeCycle, AnActorPlacedOffIsTurnedOffBySetup)
{
    std::vector<CauseRecord> log;
    CActor                   a;
    RecordCauses(a, log, kCauses);
    // The flag has to be set before Setup, which reads it to choose between raising 43 and 44.
    // Begin raises 38 either way.
    a.m_PublicSettings |= CActor::PUBLIC_OFF;
    a.Setup();
    a.Begin();
    const std::vector<CauseRecord> want = {{&a, 44, nullptr}, {&a, 38, nullptr}};
    EXPECT_EQ(log, want);
    EXPECT_TRUE(a.m_PublicSettings & CActor::PUBLIC_OFF);

    // Turning on again raises 43 once; turning on while on raises nothing.
    log.clear();
    a.TurnOn();
    a.TurnOn();
    a.TurnOff();
    const std::vector<CauseRecord> switched = {{&a, 43, nullptr}, {&a, 44, nullptr}};
    EXPECT_EQ(log, switched);
}

TEST(ActorLifeCycle, SetupNotesUpdateStatusLinksAndTurnsRotationIntoOrientation)
{
    std::vector<CauseRecord> log;
    CActor                   a;
    // The link on cause 8 must be in place before Setup, which looks for one and remembers the
    // answer in a private flag. The plain actor below has no such link and stays unflagged.
    RecordCauses(a, log, {8});
    a.m_PublicSettings |= CActor::PUBLIC_ROTATION_IS_ORIENTATION;
    a.SetRotations(0, kHalfPi, 0);
    a.Setup();
    EXPECT_TRUE(a.m_PrivateFlags & CActor::PRIVATE_WANTS_UPDATE_STATUS);
    // The angles move over to the orientation and the rotation is cleared, so the quarter turn is
    // applied once and not twice. Forward is negative z when unturned, and a quarter turn about y
    // brings it to negative x.
    EXPECT_EQ(a.m_Rotation.m_Angles, ZeroRotations);
    EXPECT_EQ(a.m_Orientation, radian3(0, kHalfPi, 0));
    EXPECT_NEAR(a.ForwardInWorld().x, -1.0f, 1e-3f);
    // Every set-up actor has its mover.
    EXPECT_NE(a.m_Behaviours[0], nullptr);

    CActor plain;
    plain.Setup();
    EXPECT_FALSE(plain.m_PrivateFlags & CActor::PRIVATE_WANTS_UPDATE_STATUS);
}

TEST(ActorLifeCycle, BuoyantActorsTakePartInRegions)
{
    CActor a;
    a.m_pFloatingPhysics              = new CFloatingPhysics;
    // This value is what makes the physics count as buoyant; Setup then sets the region flag and
    // adds the behaviour that keeps the list of regions.
    a.m_pFloatingPhysics->m_Values[5] = 1.0f;
    a.Setup();
    EXPECT_TRUE(a.m_PublicSettings & CActor::PUBLIC_IN_REGIONS);
    auto* regions = static_cast<CActorRegions*>(a.FindBehaviour(CActorBehaviour::KIND_UPDATED, CActorRegions::m_Id));
    ASSERT_NE(regions, nullptr);
    CActor region;
    regions->m_Regions.push_back(&region);
    // Crossing a portal forgets the regions noted so far, even with no portal details passed.
    a.HandlePortalCrossed(nullptr, nullptr);
    EXPECT_TRUE(regions->m_Regions.empty());

    CActor never;
    never.m_pFloatingPhysics              = new CFloatingPhysics;
    never.m_pFloatingPhysics->m_Values[0] = 1.0f;
    // The private flag overrides the physics, and it is set before Setup because that is where the
    // decision is made.
    never.m_PrivateFlags |= CActor::PRIVATE_NEVER_IN_REGIONS;
    never.Setup();
    EXPECT_FALSE(never.m_PublicSettings & CActor::PUBLIC_IN_REGIONS);
}

TEST(ActorLifeCycle, UpdateWithoutSetupOrBeginWarnsOnceThenUpdates)
{
    PrintCapture capture;
    std::string  log;
    CActor       a;
    a.SetDebugName("Crate01");
    a.AddBehaviour(new NameOnUpdate(log, "b"));
    // Two updates give two letters in the log but one warning of each sort, so the warnings
    // neither block the update nor repeat each frame.
    a.Update(0.1f);
    a.Update(0.1f);
    EXPECT_EQ(capture.Count("Never setup: 'Crate01'"), 1);
    EXPECT_EQ(capture.Count("Begin() never called for: 'Crate01'"), 1);
    EXPECT_EQ(log, "bb");
}

// Behaviours run first, then the children that are neither hidden nor
// never-updating, in order; the mover applies the requested movement.
TEST(ActorLifeCycle, UpdateRunsBehavioursThenChildren)
{
    std::string log;
    CActor      parent;
    CActor*     kids[3] = {new CActor, new CActor, new CActor};
    const char* names[] = {"1", "2", "3"};
    for (int i = 0; i < 3; i++)
    {
        parent.AddChild(kids[i]);
        kids[i]->AddBehaviour(new NameOnUpdate(log, names[i]));
    }
    parent.AddBehaviour(new NameOnUpdate(log, "P"));
    parent.Setup();
    parent.Begin();
    // The flag is looked at during each update, so setting it after Begin still takes the second
    // child out.
    kids[1]->m_PublicSettings |= CActor::PUBLIC_NEVER_UPDATES;

    // The movement is a distance for this frame and not a speed: with a step of 0.1 the actor
    // still moves the full 2. It is cleared once applied, or the next update would move the actor
    // again.
    parent.m_Movement.Set(0, 0, 2);
    parent.Update(0.1f);
    EXPECT_EQ(log, "P13");
    EXPECT_EQ(parent.m_Position, vector3(0, 0, 2));
    EXPECT_EQ(parent.m_Movement, vector3(0, 0, 0));
    // This global marks an update in progress and must be back at zero afterwards, even though
    // child updates were nested inside.
    EXPECT_EQ(IsDoingBaseUpdate, 0);

    log.clear();
    kids[2]->Hide(-1);
    parent.Update(0.1f);
    EXPECT_EQ(log, "P1");
    parent.Hide(-1);
    log.clear();
    // Called directly, the child pass itself checks whether the parent is hidden; the first child
    // is visible and would otherwise log a 1.
    parent.UpdateChildren(0.1f);
    EXPECT_EQ(log, "");
}

TEST(ActorLifeCycle, UpdateRollsThePerFrameBytes)
{
    CActor a;
    a.Setup();
    a.Begin();
    a.HandleNudge(1, 0.0f);
    // All bits are set so that the roll shows: the full byte moves to the previous status, while
    // 16 | 32, or 48, is what the current one holds after the update.
    a.m_CollisionStatus = 0xFF;
    a.m_JustReset       = 1;
    a.Update(0.1f);
    EXPECT_EQ(a.m_NudgedLastFrame, 1);
    EXPECT_EQ(a.m_NudgedThisFrame, 0);
    EXPECT_EQ(a.m_JustReset, 0);
    EXPECT_EQ(a.m_PreviousCollisionStatus, 0xFF);
    EXPECT_EQ(a.m_CollisionStatus, 16 | 32);
}

TEST(ActorLifeCycle, HideTimerShowsTheActorAgain)
{
    CActor a;
    // The argument is a time in seconds, with two special values: -1 hides for good and 0 shows
    // the actor again.
    a.Hide(-1);
    EXPECT_TRUE(a.IsHidden());
    a.Hide(0);
    EXPECT_FALSE(a.IsHidden());
    EXPECT_EQ(a.m_ParticlesSuppressed, 0);

    a.Hide(2);
    EXPECT_TRUE(a.IsHidden());
    EXPECT_TRUE(a.m_PrivateFlags & CActor::PRIVATE_HIDE_TIMER);
    // Of the 2 seconds, 1.5 leaves 0.5 and the actor stays hidden; the next 0.5 brings the timer
    // to exactly zero, which already counts as run out.
    a.UpdateHideTimer(1.5f);
    EXPECT_TRUE(a.IsHidden());
    a.UpdateHideTimer(0.5f);
    EXPECT_FALSE(a.IsHidden());
    EXPECT_FALSE(a.m_PrivateFlags & CActor::PRIVATE_HIDE_TIMER);
    auto* timers = static_cast<CActorTimers*>(a.FindBehaviour(CActorBehaviour::KIND_UPDATED, CActorTimers::m_Id));
    ASSERT_NE(timers, nullptr);
    EXPECT_EQ(timers->m_HideTime, 0.0f);

    // Hiding again changes nothing; hiding for good stops the timer.
    a.Hide(3);
    // The actor is already hidden, so this call returns without touching the running timer, which
    // keeps its 3 seconds.
    a.SetActive(0);
    EXPECT_TRUE(a.m_PrivateFlags & CActor::PRIVATE_HIDE_TIMER);
    EXPECT_EQ(timers->m_HideTime, 3.0f);
    // The actor is shown first so that hiding for good is a real change; the timer is then set to
    // -1 and its flag dropped.
    a.Hide(0);
    a.Hide(-1);
    EXPECT_EQ(timers->m_HideTime, -1.0f);
    EXPECT_FALSE(a.m_PrivateFlags & CActor::PRIVATE_HIDE_TIMER);
    EXPECT_EQ(a.m_ParticlesSuppressed, 1);
}

TEST(ActorLifeCycle, UpdateAndRenderStatusChanges)
{
    WatchedActor a;
    a.HandleChangeInUpdateStatus(0);
    a.HandleChangeInUpdateStatus(1);
    // Status 0 is passed on as 2 and status 1 as 1, so the data of the cause is never zero in
    // these calls.
    EXPECT_EQ(a.m_UpdateStatus, (std::vector<int>{2, 1}));

    a.HandleChangeInRenderStatus(1);
    EXPECT_EQ(a.m_ParticlesSuppressed, 0);
    a.HandleChangeInRenderStatus(0);
    EXPECT_EQ(a.m_ParticlesSuppressed, 1);
    // With this flag, losing render status clears the suppression that the previous call left at
    // 1.
    a.m_PrivateFlags |= CActor::PRIVATE_KEEP_PARTICLES_VISIBLE;
    a.HandleChangeInRenderStatus(0);
    EXPECT_EQ(a.m_ParticlesSuppressed, 0);
}

// Something holds the shoved actor back to a fraction of the push; the
// push-out check decides whether it is pushed on and crushed.
class HoldBack : public CActorBehaviour
{
public:
    static const char  m_IdPlaceholder;
    static const void* m_Id;
    // The behaviour must run after the mover has applied the shove and before the push-out check
    // measures how far the actor got.
    explicit HoldBack(float kept) : CActorBehaviour(KIND_UPDATED, m_Id, 100), m_Kept(kept) {}
    void Update(CActor& actor, float) override
    {
        // The start position belongs to the actor being updated at the moment. Starting at 0 and
        // moved to 1, an actor that keeps 0.5 is put back to 0.5.
        const vector3& start = CActor::m_CurrentUpdateInfo.m_StartPosition;
        actor.SetPosition(start + (actor.m_Position - start) * m_Kept);
    }
    float m_Kept;
};
const char  HoldBack::m_IdPlaceholder = 0;
const void* HoldBack::m_Id            = &HoldBack::m_IdPlaceholder;

// A shove that its move could not spend: left pending for the mover, which
// applies at most 1 of it.
static void LeaveShove(CActor& victim, CActor& pusher)
{
    // The physics must be added first, as the mass is set through the pointer it provides.
    victim.AddPhysics();
    victim.m_pPhysics->SetMass(1.0f);
    // A shove of 2 is over the limit, so the mover applies exactly 1. The fraction kept can then
    // be read directly as the victim's x.
    victim.m_Shove  = vector3(2, 0, 0);
    victim.m_Pusher = &pusher;
    victim.m_PrivateFlags |= CActor::PRIVATE_SHOVE_PENDING;
}

TEST(ActorLifeCycle, PushOutCheck)
{
    // What counts is the part held back. Losing 0.05 or less lets the victim go, losing 0.1 gets
    // it pushed on, and losing 0.5 or more also crushes it.
    struct Case
    {
        float kept;
        bool  pushedOn;
        bool  crushed;
    } cases[] = {
        {1.0f, false, false}, {0.95f, false, false}, {0.9f, true, false}, {0.5f, true, true}, {0.0f, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kept);
        WatchedActor pusher, victim;
        // Both sides have to agree: the pusher must be allowed to push and the victim must ask for
        // the check.
        pusher.m_PublicSettings |= CActor::PUBLIC_MAY_PUSH;
        victim.m_PublicSettings |= CActor::PUBLIC_PUSH_OUT_CHECK;
        victim.Setup();
        victim.Begin();
        victim.AddBehaviour(new HoldBack(c.kept));

        LeaveShove(victim, pusher);
        victim.Update(0.1f);
        // A victim that got far enough forgets its pusher and its pending shove, and the others
        // keep both for the next frame.
        EXPECT_EQ(victim.m_Pusher.get(), c.pushedOn ? &pusher : nullptr);
        EXPECT_EQ(bool(victim.m_PrivateFlags & CActor::PRIVATE_SHOVE_PENDING), c.pushedOn);
        // Pushed on at once by 0.95 of what it was held back.
        EXPECT_NEAR(victim.m_Position.x, c.kept + (c.pushedOn ? 0.95f * (1.0f - c.kept) : 0.0f), 1e-5f);
        // A crush is reported once to each side, to the victim with its pusher and to the pusher
        // with its victim.
        EXPECT_EQ(victim.m_CrushedBy.size(), c.crushed ? 1u : 0u);
        EXPECT_EQ(pusher.m_Crushed.size(), c.crushed ? 1u : 0u);
    }
}

TEST(ActorLifeCycle, PushOutCheckLetsGoOfAPusherThatMayNotPush)
{
    WatchedActor pusher, victim;
    victim.m_PublicSettings |= CActor::PUBLIC_PUSH_OUT_CHECK;
    victim.Setup();
    victim.Begin();
    // Holding everything back would crush the victim if the pusher carried the flag, so the empty
    // list shows that the flag is tested first.
    victim.AddBehaviour(new HoldBack(0.0f));
    LeaveShove(victim, pusher);
    victim.Update(0.1f);
    EXPECT_EQ(victim.m_Pusher.get(), nullptr);
    EXPECT_TRUE(victim.m_CrushedBy.empty());
}

TEST(ActorLifeCycle, BeginNotesNonUniformScaleOfCollidingActors)
{
    // The wording depends on how far the axes differ: 0.02, 0.1 and 0.3 give three grades, and
    // 0.005 is tolerated. Size alone does not matter, as the even scale of 2 shows.
    struct Case
    {
        vector3     scale;
        const char* note;
    } cases[] = {
        {{1, 1.1f, 1}, "'Box' is worryingly non-uniformly scaled[   1.00,   1.10,   1.00] at ["},
        {{1, 1.3f, 1}, "'Box' is BADLY non-uniformly scaled"},
        {{1, 1.02f, 1}, "'Box' is mildy non-uniformly scaled"},
        {{1, 1.005f, 1}, nullptr},
        {{2, 2, 2}, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scale.y);
        PrintCapture capture;
        CActor       a;
        a.SetDebugName("Box");
        a.SetPosition(3, 0, 0);
        // A mask and a shape together make Begin turn collisions on, and the scale is only judged
        // for such an actor. All of this has to be set before Begin.
        a.m_SolidMask = 1;
        a.SetCollision(1.0f, 1);
        a.SetScale(c.scale);
        a.Setup();
        a.Begin();
        EXPECT_TRUE(a.m_PublicSettings & CActor::PUBLIC_COLLIDES);
        if (c.note)
        {
            EXPECT_EQ(capture.Count(c.note), 1) << capture.Text();
        }
        else
        {
            // The word is common to all three notes, so its absence means that none was printed.
            EXPECT_EQ(capture.Count("scaled"), 0) << capture.Text();
        }
    }

    // Without a collision mask nobody minds.
    PrintCapture capture;
    CActor       loose;
    loose.SetCollision(1.0f, 1);
    // The spread here is larger than in any case above, so the silence comes from the absent mask.
    loose.SetScale(1, 3, 1);
    loose.Begin();
    EXPECT_EQ(capture.Count("scaled"), 0);
    EXPECT_FALSE(loose.m_PublicSettings & CActor::PUBLIC_COLLIDES);
}

TEST(ActorLifeCycle, BeginSwitchesCollisionsOffWithoutAShape)
{
    CActor a;
    // The flag is set by hand without any shape, and Begin corrects it instead of trusting it.
    a.m_PublicSettings |= CActor::PUBLIC_COLLIDES;
    a.Begin();
    EXPECT_FALSE(a.m_PublicSettings & CActor::PUBLIC_COLLIDES);
}

TEST(ActorLifeCycle, EndHidesOnce)
{
    CActor a;
    a.End();
    EXPECT_TRUE(a.IsHidden());
    EXPECT_TRUE(a.HasEnded());
    // Showing the actor between the calls reveals whether the second End does anything: it would
    // be hidden again if End were not limited to its first call.
    a.SetActive(1);
    a.End();
    EXPECT_FALSE(a.IsHidden());
}
