// Damage and death, health, damagers and counters, holding and releasing,
// reset and pick-up: the causes each raises and the limits each keeps.
#include "ActorTestSupport.h"
#include "actors/ActorTimers.h"
#include "actors/DamageInfo.h"
#include "actors/behaviours/ActorHealth.h"
#include "actors/behaviours/ActorRecords.h"
#include "actors/behaviours/Counters.h"
#include "actors/behaviours/DamageBehaviour.h"
#include "collision/AngularPhysics.h"
#include "collision/BasicPhysics.h"
#include "collision/HeldPhysicsBehaviour.h"
#include "debug/DebugSettings.h"

#include <gtest/gtest.h>

namespace
{
// Keeps the data of the counter cause.
class CountingActor : public CActor
{
public:
    void HandleCause(short cause, CActor* other, const void* data) override
    {
        // The data pointer is untyped and is only read as a change for cause 17. It is copied
        // before the base class runs, so the list keeps its own values.
        if (cause == 17)
            m_Changes.push_back(*static_cast<const CCounters::CChange*>(data));
        CActor::HandleCause(cause, other, data);
    }
    std::vector<CCounters::CChange> m_Changes;
};

int HeldPhysicsCount(const CActor& a)
{
    int n = 0;
    // Counts matches instead of stopping at the first, so a second held-physics behaviour added by
    // mistake would show up.
    for (CActorBehaviour* b = a.m_Behaviours[0]; b; b = b->Next())
        n += b->Id() == CActorHeldPhysicsBehaviour::m_Id;
    return n;
}

// Turns narration on for one test and off again when it ends, even if an assertion leaves the test
// early. The capture is a member, so it is already listening when the constructor switches
// narration on.
struct Narration
{
    Narration() { DebugSettings::Narrative.m_Narrate = true; }
    ~Narration() { DebugSettings::Narrative.m_Narrate = false; }
    PrintCapture capture;
};
} // namespace

TEST(ActorDamage, HitsAreFilteredShruggedOffAndLethalOnce)
{
    Narration                narration;
    std::vector<CauseRecord> log;
    CActor                   victim, attacker;
    victim.SetDebugName("victim");
    RecordCauses(victim, log, {19, 21});
    CActorHealth* h = CActorHealth::AddHealthInfo(victim);
    // Setting the maximum on a new health record also fills the health up to it.
    h->SetMaxHealth(30.0f);
    h->m_MinimumDamage = 10.0f;
    // 0x5 has bits 0 and 2 set, so damage of kinds 0 and 2 counts and kind 1 does not.
    h->m_DamageKinds   = 0x5;

    // Three ways to be turned away: 5 is below the minimum of 10, 0 is no damage, and kind 1 is
    // not in the mask. Only the first is narrated.
    CDamageInfo small(5.0f, 0, &attacker, nullptr), zero(0.0f, 0), wrongKind(50.0f, 1);
    victim.HandleDamage(small, 1);
    victim.HandleDamage(zero, 1);
    victim.HandleDamage(wrongKind, 1);
    EXPECT_EQ(h->m_Health, 30.0f);
    EXPECT_EQ(narration.capture.Count("'victim' shrugs off 5.0 damage."), 1);
    EXPECT_EQ(narration.capture.Count("shrugs off"), 1);

    // Kind 32 wraps round to bit 0 of the mask, so it is accepted and 30 - 20 leaves 10.
    CDamageInfo hit(20.0f, 32, &attacker, nullptr);
    victim.HandleDamage(hit, 1);
    EXPECT_EQ(h->m_Health, 10.0f);
    EXPECT_EQ(narration.capture.Count("'victim' lost 20.0 health, now 10.0."), 1);

    CDamageInfo lethal(15.0f, 2, &attacker, nullptr);
    victim.HandleDamage(lethal, 1);
    victim.HandleDamage(lethal, 1);
    EXPECT_EQ(h->m_Health, 0.0f);
    // A hit that gets through raises 19 with the attacker, even on a dead actor. Death raises 21
    // once, without naming anyone, and comes after the hit that caused it.
    const std::vector<CauseRecord> want = {
        {&victim, 19, &attacker}, {&victim, 19, &attacker}, {&victim, 21, nullptr}, {&victim, 19, &attacker}};
    EXPECT_EQ(log, want);
    EXPECT_EQ(narration.capture.Count("'victim' died."), 1);
    EXPECT_EQ(narration.capture.Count("lost"), 2); // a dead actor's hits are not narrated

    // A heal brings a dead actor back, up to its maximum, without a cause.
    log.clear();
    // Negative damage heals: 0 + 50 is cut back to the maximum of 30.
    CDamageInfo heal(-50.0f, 0);
    victim.HandleDamage(heal, 1);
    EXPECT_EQ(h->m_Health, 30.0f);
    EXPECT_TRUE(log.empty());
}

TEST(ActorDamage, ImmunityHiddenAndUndamageableActorsDropHits)
{
    CActor        a;
    CActorHealth* h = CActorHealth::AddHealthInfo(a);
    h->SetMaxHealth(100.0f);
    h->m_DamageDelay = 0.5f;
    CDamageInfo hit(10.0f, 0);
    a.HandleDamage(hit, 0);
    a.HandleDamage(hit, 0); // same frame: immune
    EXPECT_EQ(h->m_Health, 90.0f);
    // The pause of 0.5 still has 0.2 left after this step, so the next hit is dropped. The second
    // step would take it to -0.1, but the timer stops at 0 and the hit after it lands.
    h->Update(a, 0.3f);
    a.HandleDamage(hit, 0);
    h->Update(a, 0.3f);
    EXPECT_EQ(h->m_ImmunityTimer, 0.0f);
    a.HandleDamage(hit, 0);
    EXPECT_EQ(h->m_Health, 80.0f);

    h->m_DamageDelay   = 0.0f;
    // Clearing the timer makes sure that the next hits are refused by the flags and not by
    // leftover immunity.
    h->m_ImmunityTimer = 0.0f;
    a.m_PublicSettings |= CActor::PUBLIC_NOT_DAMAGEABLE;
    a.HandleDamage(hit, 1);
    // A plain assignment drops the previous flag, so hiding is tested on its own.
    a.m_PublicSettings = CActor::PUBLIC_HIDDEN;
    a.HandleDamage(hit, 1);
    EXPECT_EQ(h->m_Health, 80.0f);

    CActor      none; // no health behaviour: nothing happens
    CDamageInfo heal(-5.0f, 0);
    none.HandleDamage(heal, 1);
    EXPECT_EQ(CActorHealth::Health(none), 0.0f);
}

TEST(ActorHealth, SetHealthClampsAndCallsDeathOnce)
{
    std::vector<CauseRecord> log;
    CActor                   a;
    RecordCauses(a, log, {21});
    CActorHealth* h = CActorHealth::AddHealthInfo(a);
    h->SetMaxHealth(100.0f);
    EXPECT_EQ(h->m_Health, 100.0f);
    h->SetHealth(30.0f, 0, 0);
    // Lowering the maximum leaves a health of 30 alone; it is not refilled as on the first call.
    h->SetMaxHealth(50.0f);
    EXPECT_EQ(h->m_Health, 30.0f);
    // The second argument asks for the limit: without it 80 stands above the maximum of 50, and
    // with it the same call gives 50.
    h->SetHealth(80.0f, 0, 0);
    EXPECT_EQ(h->m_Health, 80.0f);
    h->SetHealth(80.0f, 1, 0);
    EXPECT_EQ(h->m_Health, 50.0f);
    // The third argument lets death be announced. Health stops at 0, and the repeated call finds
    // the actor already dead and raises nothing more.
    h->SetHealth(-5.0f, 0, 1);
    h->SetHealth(-5.0f, 0, 1);
    EXPECT_EQ(h->m_Health, 0.0f);
    EXPECT_EQ(log.size(), 1u);

    struct Case
    {
        int  kind;
        bool damaged;
    } cases[]        = {{0, true}, {2, true}, {32, true}, {34, true}, {1, false}, {33, false}};
    h->m_DamageKinds = 0x5;
    // Kinds wrap at 32: 34 is tested as bit 2 and passes, while 33 is tested as bit 1 and fails.
    for (const Case& c : cases)
        EXPECT_EQ(h->IsDamagedByKind(c.kind), c.damaged) << c.kind;
}

TEST(ActorDamage, DamagerHurtsOncePerDelayAndHealsUpToTheMaximum)
{
    CActor damager, target, armoured, other;
    CActorHealth::AddHealthInfo(target)->SetMaxHealth(100.0f);
    CDamageBehaviour* d = CDamageBehaviour::AddDamager(damager);
    EXPECT_TRUE(damager.m_StateFlags & CActor::STATE_HAS_DAMAGER);
    d->m_Damage      = 10.0f;
    d->m_DamageDelay = 0.5f;

    // In contact every frame for a second at 10 frames a second.
    int applied = 0;
    for (int frame = 0; frame < 10; frame++)
    {
        // After a hit this answers no until the pause has run out, so ten frames of 0.1 with a
        // pause of 0.5 leave room for two hits: 100 - 20 = 80.
        if (d->DoesDamageTo(target))
        {
            d->Apply(damager, target, 0.1f);
            applied++;
        }
        // Runs in each frame, hit or not, because the pause only shrinks here.
        d->Update(damager, 0.1f);
    }
    EXPECT_EQ(applied, 2);
    EXPECT_EQ(CActorHealth::Health(target), 80.0f);

    // A target that cannot be damaged does not start the pause.
    CActorHealth::AddHealthInfo(armoured)->SetMaxHealth(10.0f);
    armoured.m_PublicSettings |= CActor::PUBLIC_NOT_DAMAGEABLE;
    d->m_WaitTimer = 0.0f;
    d->Apply(damager, armoured, 0.1f);
    // The timer was zero before the call, so any pause started by the refused hit would be
    // visible.
    EXPECT_EQ(d->m_WaitTimer, 0.0f);
    EXPECT_EQ(CActorHealth::Health(armoured), 10.0f);

    d->m_Damage = -30.0f;
    // Negative damage heals through the same path: 80 + 30 is held at 100.
    d->Apply(damager, target, 0.1f);
    EXPECT_EQ(CActorHealth::Health(target), 100.0f);

    // The type mask picks the actors it damages.
    d->m_WaitTimer    = 0.0f;
    d->m_TypeMask     = 0x40;
    // One shared bit is enough: 0x41 and 0x40 have 0x40 in common.
    other.m_TypeFlags = 0x41;
    EXPECT_TRUE(d->DoesDamageTo(other));
    EXPECT_FALSE(d->DoesDamageTo(target));
}

TEST(ActorCounters, ChangesRaiseTheirCauseAndHeldCountersStay)
{
    CountingActor a;
    // The first use of a counter creates the table, so Find has something to return afterwards.
    CCounters::AddToActorCounter(a, 3, 2);
    CCounters* c = CCounters::Find(a);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_Counters.size(), 8u);
    CCounters::SetActorCounter(a, 3, 2); // same value: still raised
    CCounters::ToggleActorCounter(a, 1);
    CCounters::ToggleActorCounter(a, 1);
    // Each change holds the counter number, the old value and the new value. A toggle goes from 0
    // to 1 and back.
    const std::vector<CCounters::CChange> want = {{3, 0, 2}, {3, 2, 2}, {1, 0, 1}, {1, 1, 0}};
    EXPECT_EQ(a.m_Changes, want);

    // Off holds every counter; on releases them; reset clears them.
    a.m_Changes.clear();
    a.TurnOff();
    // A held counter ignores the new value and raises no cause, so neither the value nor the list
    // changes.
    CCounters::SetActorCounter(a, 1, 5);
    EXPECT_EQ(c->Value(1), 0);
    EXPECT_TRUE(a.m_Changes.empty());
    a.TurnOn();
    CCounters::SetActorCounter(a, 1, 5);
    EXPECT_EQ(c->Value(1), 5);
    a.ResetBehaviours();
    EXPECT_EQ(c->Value(1), 0);
    EXPECT_EQ(c->Value(3), 0);

    // Holding one counter past the end grows the table first.
    CCounters::HoldActorCounter(a, 20);
    // Counters are numbered from 1, so counter 20 is entry 19, and the table grows beyond what was
    // asked for.
    EXPECT_EQ(c->m_Counters.size(), 25u);
    EXPECT_EQ(c->m_Counters[19].held, 1);
    CCounters::ReleaseActorCounter(a, 20);
    EXPECT_EQ(c->m_Counters[19].held, 0);

    // Summarize returns the place where its text ends, and the test writes the terminating zero
    // there itself.
    char text[128];
    c->Resize(2);
    CCounters::SetActorCounter(a, 2, -4);
    *c->Summarize(text, sizeof(text)) = 0;
    EXPECT_STREQ(text, "Counters[ 0 -4]");
}

TEST(ActorCounters, NumbersOutsideTheTableAreRefused)
{
    CountingActor a;
    // Numbering starts at 1, so 0 is refused just like the negative numbers below.
    CCounters::AddToActorCounter(a, 0, 1);
    CCounters::SetActorCounter(a, -3, 1);
    CCounters::HoldActorCounter(a, -1);
    // Numbers beyond any table are refused rather than grown to.
    CCounters::AddToActorCounter(a, 2147483647, 5);
    CCounters::HoldActorCounter(a, 1 << 30);
    CCounters::ReleaseActorCounter(a, 1 << 30);
    EXPECT_TRUE(a.m_Changes.empty());
    // A refused number may or may not leave a table behind; what counts is that it holds no
    // counters.
    EXPECT_TRUE(CCounters::Find(a) == nullptr || CCounters::Find(a)->m_Counters.empty());
    CCounters* c = CCounters::AddCounters(a);
    c->Resize(2);
    // Called on the table itself, Hold does not grow it as HoldActorCounter does: 3 is past the
    // two entries and is ignored.
    c->Hold(3);
    c->Reset(-1);
    c->Release(99);
    EXPECT_EQ(c->m_Counters.size(), 2u);
    EXPECT_EQ(c->m_Counters[0].held + c->m_Counters[1].held, 0);
}

TEST(ActorHold, HoldTimersReleaseAndHeldPhysicsComesAndGoes)
{
    std::vector<CauseRecord> log;
    CActor                   a;
    RecordCauses(a, log, {25, 36});
    a.AddPhysics();
    // Both kinds of motion are given a speed first, so that the zeros after Release prove
    // something.
    a.m_pPhysics->m_Velocity.Set(1, 2, 3);
    a.m_pAngularPhysics                = new CAngularPhysics;
    a.m_pAngularPhysics->m_Velocity[1] = 2.0f;

    // A negative time holds the actor without a timer, so only Release ends it.
    a.Hold(-1.0f);
    a.Hold(-1.0f); // already held: no second cause
    EXPECT_TRUE(a.m_PublicSettings & CActor::PUBLIC_HELD);
    EXPECT_EQ(HeldPhysicsCount(a), 1);
    a.Release();
    EXPECT_EQ(HeldPhysicsCount(a), 0);
    EXPECT_EQ(a.m_pPhysics->m_Velocity, vector3(0, 0, 0));
    EXPECT_EQ(a.m_pAngularPhysics->m_Velocity[1], 0.0f);
    a.Release(); // not held: nothing

    a.Hold(2.0f);
    EXPECT_EQ(HeldPhysicsCount(a), 1);
    EXPECT_TRUE(a.m_PrivateFlags & CActor::PRIVATE_HOLD_TIMER);
    // The hold time runs down in the actor's timers: 1.5 of 2.0 is not enough, and 1.5 + 0.6 = 2.1
    // releases the actor without a call to Release.
    CActorTimers* timers = CActorTimers::AddTimers(a);
    timers->Update(a, 1.5f);
    EXPECT_TRUE(a.m_PublicSettings & CActor::PUBLIC_HELD);
    timers->Update(a, 0.6f);
    EXPECT_FALSE(a.m_PublicSettings & CActor::PUBLIC_HELD);
    EXPECT_FALSE(a.m_PrivateFlags & CActor::PRIVATE_HOLD_TIMER);

    a.Hold(1.0f);
    // Holding for no time at all releases an actor that is already held.
    a.Hold(0.0f);
    // Three pairs of hold and release: by hand, by the timer and by the zero time. The repeated
    // Hold and the idle Release add nothing.
    const std::vector<CauseRecord> want = {{&a, 25, nullptr}, {&a, 36, nullptr}, {&a, 25, nullptr},
                                           {&a, 36, nullptr}, {&a, 25, nullptr}, {&a, 36, nullptr}};
    EXPECT_EQ(log, want);
}

TEST(ActorReset, ReturnsToInitialPlacementStopsMotionAndRaisesItsCause)
{
    std::vector<CauseRecord> log;
    CActor                   a;
    RecordCauses(a, log, {37});
    a.SetPosition(1, 2, 3);
    a.SetRotations(0.1f, 0.2f, 0.3f);
    // The flag has to be set before Setup, which is when the placement at (1, 2, 3) is saved;
    // moves made later do not alter the saved copy.
    a.m_PublicSettings |= CActor::PUBLIC_REMEMBER_INITIAL_VALUES;
    a.Setup();
    a.SetPosition(9, 9, 9);
    a.SetRotations(1, 1, 1);
    a.AddPhysics();
    a.m_pPhysics->m_Velocity.Set(4, 0, 0);
    a.m_Movement.Set(1, 1, 1);
    a.Hide(-1.0f);
    CCounters::SetActorCounter(a, 1, 3);

    // Undoes what was disturbed above, including hiding and the counter, and not just the
    // position.
    a.Reset();
    EXPECT_EQ(a.m_Position, vector3(1, 2, 3));
    EXPECT_EQ(a.m_Rotation.m_Angles, radian3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(a.m_pPhysics->m_Velocity, vector3(0, 0, 0));
    EXPECT_EQ(a.m_Movement, vector3(0, 0, 0));
    EXPECT_FALSE(a.IsHidden());
    EXPECT_EQ(a.m_JustReset, 1);
    EXPECT_EQ(CCounters::Find(a)->Value(1), 0);
    EXPECT_EQ(log, (std::vector<CauseRecord>{{&a, 37, nullptr}}));

    // A second record is not made, and an existing one keeps its placement.
    a.SetPosition(5, 5, 5);
    // The actor now stands at (5, 5, 5), so getting (1, 2, 3) shows that the first record was
    // returned untouched.
    EXPECT_EQ(CActorInitialValues::AddInitialValues(a)->m_SavedPosition, vector3(1, 2, 3));
}

TEST(ActorPickUp, HandshakeRaisesBothCausesWithoutTestingFlags)
{
    std::vector<CauseRecord> log;
    CActor                   picker, item;
    RecordCauses(picker, log, {29, 32, 33});
    RecordCauses(item, log, {29, 32, 33});
    // Neither actor has its type flags yet and the pick-up still goes through, so a caller that
    // cares must ask CanPickUp first.
    picker.PickUp(item);
    item.HandleNotBeingPickedUp(picker);
    // The item hears of it first, with the picker as the other actor, then the picker with the
    // item. Calling it off tells only the item.
    const std::vector<CauseRecord> want = {{&item, 32, &picker}, {&picker, 33, &item}, {&item, 29, &picker}};
    EXPECT_EQ(log, want);

    EXPECT_FALSE(picker.CanPickUp(item));
    picker.m_TypeFlags = CActor::TYPE_CAN_PICK_UP;
    item.m_TypeFlags   = CActor::TYPE_CAN_BE_PICKED_UP;
    EXPECT_TRUE(picker.CanPickUp(item));
    EXPECT_TRUE(item.CanBePickedUp(picker));
    // The test has a direction: the picker is not marked as something that can be picked up, nor
    // the item as something that picks up.
    EXPECT_FALSE(picker.CanBePickedUp(item));
}
