// A game object (for its frame time) and a level whose actors collide, with
// helpers that give actors shapes, lists and physics.
#pragma once

#include "actors/Actor.h"
#include "collision/BasicPhysics.h"
#include "collision/Collision.h"
#include "collision/CollisionGeometry.h"
#include "collision/movement/CollisionResponse.h"
#include "collision/parts/BoxCollisionPart.h"
#include "collision/parts/SphereCollisionPart.h"
#include "game/Game.h"
#include "game/level/Level.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <gtest/gtest.h>

// Declared first: the level's actors go before the game.
struct PhysicsWorld
{
    explicit PhysicsWorld(float frameTime = 1.0f / 60.0f)
    {
        game.m_FrameTime    = frameTime;
        CActor::m_MoveDepth = CActor::m_TurnDepth = CActor::m_ScaleDepth = 0;
    }
    // A colliding actor of the level at p: lists (its "a_t"), the lists that
    // block it, and one sphere part (radius > 0) or box part (half extents).
    CActor* Add(const vector3& p, u32 lists, u32 solid, float radius, const vector3* half = nullptr)
    {
        CActor* a = new CActor;
        level.AddActor(a, nullptr);
        a->m_TypeFlags          = s32(lists);
        a->m_SolidMask          = solid;
        a->m_pCollisionGeometry = new CCollisionGeometry;
        if (half)
        {
            CBoxCollisionPart* box = new CBoxCollisionPart(*half);
            box->SetRadius();
            a->m_pCollisionGeometry->AddPart(box, *a);
        }
        else
            a->m_pCollisionGeometry->AddSpherePart(radius, *a);
        a->m_pCollisionGeometry->m_SphereIsCurrent = 0;
        a->m_pCollisionGeometry->SetSphere(a);
        a->m_PublicSettings |= CActor::PUBLIC_COLLIDES;
        a->RefreshWorldSphere();
        a->SetPosition(p);
        return a;
    }
    CActor* AddBox(const vector3& p, const vector3& half, u32 lists = 1, u32 solid = 0)
    {
        return Add(p, lists, solid, 0.0f, &half);
    }
    // A movable body of mass m.
    static CBasicPhysics& Body(CActor& a, float mass)
    {
        a.AddPhysics();
        a.m_pPhysics->SetMass(mass);
        return *a.m_pPhysics;
    }

    CTestGame  game;
    CLevel     level;
    ScopedGame installed{game};
};

inline void ExpectNear(const vector3& a, const vector3& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}
