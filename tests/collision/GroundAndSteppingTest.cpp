#include "PhysicsTestSupport.h"
#include "collision/CollisionSubspace.h"
#include "collision/physics/GroundInfo.h"
#include "collision/physics/GroundStepper.h"

namespace
{
CCollision Ground(const CActor* target, float normalY, float fromY)
{
    CCollision c;
    c.Reset(nullptr, nullptr);
    const float h        = x_sqrt(1.0f - normalY * normalY);
    c.m_Contact.m_Normal = vector3(h, normalY, 0);
    c.m_Contact.m_Point  = vector3(0, fromY - 1, 0);
    c.m_Contact.m_Time   = 0.0f;
    c.m_Target           = target;
    c.m_SourceStart      = vector3(0, fromY, 0);
    c.m_Movement         = vector3(0, -1, 0);
    c.m_MaterialType     = 7;
    return c;
}
} // namespace

TEST(GroundInfo, WhatCountsAsGround)
{
    CActor a, floor, rock;
    floor.m_TypeFlags = 1;
    rock.m_TypeFlags  = 2 | 8;
    CGroundInfo* g    = CGroundInfo::AddGroundInfo(a);
    EXPECT_EQ(CGroundInfo::AddGroundInfo(a), g);
    EXPECT_EQ(a.m_StateFlags & CActor::STATE_HAS_GROUND_INFO, CActor::STATE_HAS_GROUND_INFO);
    g->m_MinimumNormalHeight = 0.5f;

    g->Consider(Ground(nullptr, 1.0f, 5.0f));
    g->Consider(Ground(&floor, 0.49f, 5.0f));
    EXPECT_EQ(g->m_HasGround, 0);
    g->Consider(Ground(&floor, 0.5f, 5.0f));
    EXPECT_EQ(g->m_HasGround, 1);
    EXPECT_EQ(g->m_GroundMaterial, 7u);
    EXPECT_EQ(g->m_GroundHeight, 5.0f);

    // Only a contact reached from lower down replaces it; excluded lists never count.
    g->Consider(Ground(&rock, 1.0f, 5.0f));
    EXPECT_EQ(g->m_GroundActor.get(), &floor);
    g->SetGroundTypes(3, 8);
    g->Consider(Ground(&rock, 1.0f, 4.0f));
    EXPECT_EQ(g->m_GroundActor.get(), &floor);
    g->SetGroundTypes(3, 0);
    g->Consider(Ground(&rock, 1.0f, 4.0f));
    EXPECT_EQ(g->m_GroundActor.get(), &rock);

    // A stepper tightens the slope to 60 degrees, also on an existing ground info.
    g->m_Tracking     = 0;
    CGroundStepper* s = CGroundStepper::AddStepper(a);
    EXPECT_EQ(g->m_Tracking, 1);
    EXPECT_FLOAT_EQ(g->m_MinimumNormalHeight, 0.5f);
    EXPECT_EQ(s->m_Stepping, 1);
    EXPECT_FLOAT_EQ(s->m_CosMaxStepSlope, x_cos(1.2217305f));
    EXPECT_TRUE(a.m_PrivateFlags & CActor::PRIVATE_STEPS);

    {
        CActor gone;
        g->Set(Ground(&gone, 1.0f, 3.0f));
    }
    EXPECT_EQ(g->m_GroundActor.get(), nullptr);
    EXPECT_EQ(g->m_HasGround, 1);
}

TEST(Stepping, FailedStepsTurnAwayFromTheObstacle)
{
    CActor     a;
    CCollision c         = Ground(nullptr, 0.0f, 0.0f);
    c.m_Contact.m_Normal = vector3(-1, 0, 0); // a kerb ahead along +x
    const struct
    {
        int     attempt;
        vector3 move, result;
        bool    retry;
    } cases[] = {
        {1, {1, 0, 1}, {-0.05f, 0, 1}, true}, {2, {1, 0, 1}, {-0.1f, 0, 1}, true},
        {3, {1, 0, 1}, {0, 0, 0}, false},     {1, {-1, 0, 0}, {0, 0, 0}, false}, // moving away
        {1, {0, 0.5f, 1}, {0, 0, 1}, true},
    };
    for (const auto& k : cases)
    {
        vector3 m = k.move;
        EXPECT_EQ(a.HandleFailedStep(k.attempt, c, m), k.retry) << k.attempt;
        ExpectNear(m, k.result);
    }
    vector3 m(1, 0, 0);
    c.m_Contact.m_Normal = vector3(0, 1, 0); // no horizontal part
    EXPECT_FALSE(a.HandleFailedStep(1, c, m));
    ExpectNear(m, vector3(0, 0, 0));
}

TEST(Stepping, KerbsLedgesAndTheSlidingLoop)
{
    PhysicsWorld world;
    CActor*      floor = world.AddBox(vector3(0, -0.5f, 0), vector3(20, 0.5f, 20), 1);
    CActor*      kerb  = world.AddBox(vector3(5, -0.1f, 0), vector3(4, 0.4f, 5), 1); // top 0.3, from x = 1
    floor->m_PublicSettings |= CActor::PUBLIC_IMMOVABLE;
    kerb->m_PublicSettings |= CActor::PUBLIC_IMMOVABLE;
    CActor*         walker  = world.Add(vector3(0.3f, 0.5f, 0), 4, 1, 0.5f);
    CGroundStepper* stepper = CGroundStepper::AddStepper(*walker);

    auto step = [&](const vector3& move)
    {
        walker->m_Movement = move;
        CCollisionSubspace subspace;
        walker->MoveWithStepping(subspace);
    };

    // A step-up of 0.4 lifts by 0.392, clears the 0.3 kerb and settles on it.
    stepper->SetStep(0.4f);
    step(vector3(1, 0, 0));
    ExpectNear(walker->m_Position, vector3(1.3f, 0.8f, 0), 1e-3f);
    EXPECT_EQ(CGroundInfo::Find(*walker)->m_GroundActor.get(), kerb);

    // With 0.2 the probe meets the kerb: the move turns 5% away from it.
    walker->SetPosition(0.3f, 0.5f, 0);
    stepper->SetStep(0.2f);
    step(vector3(1, 0, 0));
    ExpectNear(walker->m_Position, vector3(0.25f, 0.5f, 0), 1e-3f);

    // Off a ledge deeper than the step-down: only the horizontal move.
    walker->SetPosition(8.8f, 0.8f, 0);
    step(vector3(1, 0, 0));
    ExpectNear(walker->m_Position, vector3(9.8f, 0.8f, 0), 1e-3f);

    // A slow walk still probes 0.5 ahead, reporting no contact beyond its move.
    walker->SetPosition(0.2f, 0.5f, 0);
    walker->m_CollisionStatus = 0;
    step(vector3(0.01f, 0, 0));
    ExpectNear(walker->m_Position, vector3(0.2f, 0.5f, 0), 1e-3f);
    EXPECT_EQ(walker->m_CollisionStatus & 8, 0);

    // Airborne (two frames without ground) or rising: the sliding loop.
    walker->SetPosition(3.0f, 2.0f, 0);
    CGroundInfo::Find(*walker)->m_FramesWithoutGround = 2;
    step(vector3(0, -1, 0));
    ExpectNear(walker->m_Position, vector3(3.0f, 1.0f, 0), 1e-3f);
}
