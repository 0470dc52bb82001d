// The level's attack mediator: tokens go to the nearest requester one update
// after it asks, the maximum per target, the sweep of dead holders on one
// frame in fifteen, forgetting targets, melee slots by yaw sector, and its
// fixed limits.
#include "actors/behaviours/ActorHealth.h"
#include "ai/AIAttackMediator.h"
#include "ai/BaseEnemyAI.h"
#include "enemies/common/Badguy.h"
#include "game/level/Level.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
struct MediatorWorld
{
    MediatorWorld() { game.m_FrameTime = 1.0f / 60.0f; }

    template <class T = CBaseEnemyAI> T* Add(const vector3& p)
    {
        T* actor = new T;
        level.AddActor(actor, nullptr);
        actor->SetPosition(p);
        CActorHealth::AddHealthInfo(*actor)->m_MaxHealth = 10.0f;
        CActorHealth::Find(*actor)->SetHealth(10.0f, 1, 0);
        return actor;
    }
    static void Kill(CActor& actor) { CActorHealth::Find(actor)->SetHealth(0.0f, 1, 0); }
    // One mediator update on the next frame.
    void Step(float dt = 1.0f / 60.0f)
    {
        ++game.m_FrameCount;
        mediator.Update(dt);
    }
    // Frames until the next one on the mediator's sweep slot has run.
    void StepThroughSweep()
    {
        do
            Step();
        while (game.m_FrameCount % CAIAttackMediator::INFREQUENT_SLOTS != mediator.m_InfrequentSlot);
    }
    // An attacker at yaw (degrees) from the target, 2 units out.
    template <class T = CBaseEnemyAI> T* AtYaw(const CActor& target, float degrees)
    {
        const float a = degrees * X_PI / 180.0f;
        return Add<T>(target.m_Position + vector3(-2.0f * x_sin(a), 0.0f, -2.0f * x_cos(a)));
    }

    CTestGame         game;
    ScopedGame        installed{game};
    CLevel            level;
    CAIAttackMediator mediator;
};

TEST(AttackMediator, TheNearerOfTwoRequestersGetsTheTokenOnItsNextRequest)
{
    MediatorWorld w;
    CActor*       target = w.Add(vector3(0, 0, 0));
    CActor*       far    = w.Add(vector3(6, 0, 0));
    CActor*       near   = w.Add(vector3(3, 0, 0));

    EXPECT_FALSE(w.mediator.RequestAttack(far, target, 0));
    EXPECT_FALSE(w.mediator.RequestAttack(near, target, 0));
    EXPECT_EQ(w.mediator.NumAttackingTarget(target), 0);
    w.Step();

    EXPECT_FALSE(w.mediator.RequestAttack(far, target, 0));
    EXPECT_TRUE(w.mediator.RequestAttack(near, target, 0));
    EXPECT_EQ(w.mediator.NumAttackingTarget(target), 1);
    // Asking again while chosen keeps the token; the farther one is refused.
    EXPECT_TRUE(w.mediator.RequestAttack(near, target, 0));
    EXPECT_FALSE(w.mediator.RequestAttack(far, target, 0));
    EXPECT_EQ(w.mediator.NumAttackingTarget(target), 1);

    // Released, the token is free but only for the chosen attacker.
    w.mediator.ReleaseAttack(near);
    EXPECT_EQ(w.mediator.NumAttackingTarget(target), 0);
    EXPECT_EQ(w.mediator.NumAttackingTarget(nullptr), 0);
}

TEST(AttackMediator, ARaisedMaximumStillGrantsOnlyTheChosenAttacker)
{
    MediatorWorld w;
    w.mediator.m_MaxSimultaneousAttacks = 2;
    CActor* target                      = w.Add(vector3(0, 0, 0));
    CActor* first                       = w.Add(vector3(2, 0, 0));
    CActor* second                      = w.Add(vector3(5, 0, 0));

    w.mediator.RequestAttack(first, target, 0);
    w.Step();
    ASSERT_TRUE(w.mediator.RequestAttack(first, target, 0));

    // The second is the only requester of the next pass, so it is chosen
    // while the first still holds its token.
    EXPECT_FALSE(w.mediator.RequestAttack(second, target, 0));
    w.Step();
    EXPECT_TRUE(w.mediator.RequestAttack(second, target, 0));
    EXPECT_EQ(w.mediator.NumAttackingTarget(target), 2);
    // The first is no longer the chosen one: its next request loses the token.
    EXPECT_FALSE(w.mediator.RequestAttack(first, target, 0));
    EXPECT_EQ(w.mediator.NumAttackingTarget(target), 1);
}

TEST(AttackMediator, ADeadAttackersTokenStopsCountingAtOnceAndGoesAtTheSweep)
{
    MediatorWorld w;
    CActor*       target   = w.Add(vector3(0, 0, 0));
    CActor*       attacker = w.Add(vector3(2, 0, 0));
    w.mediator.RequestAttack(attacker, target, 0);
    w.Step();
    ASSERT_TRUE(w.mediator.RequestAttack(attacker, target, 0));

    MediatorWorld::Kill(*attacker);
    EXPECT_EQ(w.mediator.NumAttackingTarget(target), 0);
    EXPECT_EQ(w.mediator.m_AttackCount, 1);
    w.StepThroughSweep();
    EXPECT_EQ(w.mediator.m_AttackCount, 0);
}

TEST(AttackMediator, ATargetNobodyAsksAboutForTenSecondsIsForgotten)
{
    MediatorWorld w;
    CActor*       target   = w.Add(vector3(0, 0, 0));
    CActor*       attacker = w.AtYaw(*target, 0.0f);
    w.mediator.RequestAttack(attacker, target, 0);
    ASSERT_EQ(w.mediator.RequestMeleePosition(attacker, target), 0);
    w.Step(0.5f);
    ASSERT_NE(w.mediator.TrackedTarget(target), nullptr);
    EXPECT_EQ(w.mediator.TrackedTarget(target)->m_pChosenAttacker, attacker);

    w.Step(9.4f);
    ASSERT_NE(w.mediator.TrackedTarget(target), nullptr);
    w.Step(0.2f);
    EXPECT_EQ(w.mediator.TrackedTarget(target), nullptr);
    // Its chosen attacker went with it: asking starts over.
    EXPECT_FALSE(w.mediator.RequestAttack(attacker, target, 0));
}

TEST(AttackMediator, MeleeSlotsFollowTheYawSectorAndTheTryingOrder)
{
    MediatorWorld w;
    CActor*       target = w.Add(vector3(0, 0, 0));
    const struct
    {
        float degrees;
        int   slot;
    } cases[] = {{0.0f, 0}, {30.0f, 1}, {-20.0f, 0}, {-30.0f, 7}, {180.0f, 4}, {100.0f, 2}};
    for (const auto& c : cases)
    {
        CActor* attacker = w.AtYaw(*target, c.degrees);
        EXPECT_EQ(w.mediator.RequestMeleePosition(attacker, target), c.slot) << c.degrees;
        // Asking again moves nothing: its own slot is left first.
        EXPECT_EQ(w.mediator.RequestMeleePosition(attacker, target), c.slot) << c.degrees;
        w.mediator.TrackedTarget(target)->m_MeleeSlots[c.slot] = nullptr;
    }

    // With slots 0 and 1 held, slot 7 (p-1) comes before slot 2 (p+1 of 1).
    CBadguy* north = w.AtYaw<CBadguy>(*target, 0.0f);
    CBadguy* east  = w.AtYaw<CBadguy>(*target, 45.0f);
    ASSERT_EQ(w.mediator.RequestMeleePosition(north, target), 0);
    ASSERT_EQ(w.mediator.RequestMeleePosition(east, target), 1);
    EXPECT_EQ(w.mediator.RequestMeleePosition(w.AtYaw(*target, 0.0f), target), 7);
    EXPECT_EQ(w.mediator.NumMeleePositionsFilled(target), 2); // only bad guys fill
}

TEST(AttackMediator, ADeadHolderBlocksOnlyTheOppositeRequestUntilTheSweep)
{
    MediatorWorld w;
    CActor*       target = w.Add(vector3(0, 0, 0));
    CBadguy*      holder = w.AtYaw<CBadguy>(*target, 0.0f);
    ASSERT_EQ(w.mediator.RequestMeleePosition(holder, target), 0);
    EXPECT_EQ(w.mediator.NumMeleePositionsFilled(target), 1);
    MediatorWorld::Kill(*holder);
    EXPECT_EQ(w.mediator.NumMeleePositionsFilled(target), 0);

    EXPECT_EQ(w.mediator.RequestOppositeMeleePosition(w.AtYaw(*target, 0.0f), target), 1);
    CBadguy* taker = w.AtYaw<CBadguy>(*target, 0.0f);
    EXPECT_EQ(w.mediator.RequestMeleePosition(taker, target), 0);

    // After the sweep a dead holder no longer blocks anyone.
    CBadguy* other = w.AtYaw<CBadguy>(*target, 180.0f);
    ASSERT_EQ(w.mediator.RequestMeleePosition(other, target), 4);
    MediatorWorld::Kill(*other);
    EXPECT_EQ(w.mediator.RequestOppositeMeleePosition(w.AtYaw(*target, 180.0f), target), 5);
    w.StepThroughSweep();
    EXPECT_EQ(w.mediator.TrackedTarget(target)->m_MeleeSlots[4].get(), nullptr);
    EXPECT_EQ(w.mediator.NumMeleePositionsFilled(nullptr), 0);
}

TEST(AttackMediator, FullListsFailQuietly)
{
    MediatorWorld        w;
    CActor*              attacker = w.Add(vector3(50, 0, 0));
    std::vector<CActor*> targets;
    for (int i = 0; i <= CAIAttackMediator::MAX_TRACKED_TARGETS; ++i)
        targets.push_back(w.Add(vector3(float(i), 0, 0)));
    for (int i = 0; i < CAIAttackMediator::MAX_TRACKED_TARGETS; ++i)
        w.mediator.RequestAttack(attacker, targets[size_t(i)], 0);
    CActor* eleventh = targets.back();
    EXPECT_FALSE(w.mediator.RequestAttack(attacker, eleventh, 0));
    EXPECT_EQ(w.mediator.RequestMeleePosition(attacker, eleventh), -1);
    EXPECT_EQ(w.mediator.m_TrackedTargetCount, CAIAttackMediator::MAX_TRACKED_TARGETS);
    EXPECT_EQ(w.mediator.m_RequestCount, CAIAttackMediator::MAX_TRACKED_TARGETS);

    for (int i = 0; i <= CAIAttackMediator::MAX_ATTACKS; ++i)
        w.mediator.AddAttack(attacker, targets[0]);
    EXPECT_EQ(w.mediator.m_AttackCount, CAIAttackMediator::MAX_ATTACKS);
    for (int i = 0; i <= CAIAttackMediator::MAX_REQUESTS; ++i)
        w.mediator.AddRequest(attacker, targets[0], i);
    EXPECT_EQ(w.mediator.m_RequestCount, CAIAttackMediator::MAX_REQUESTS);
    w.Step();
    EXPECT_EQ(w.mediator.m_RequestCount, 0);
}
} // namespace
