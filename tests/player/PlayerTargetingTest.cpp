// The player's aim in the arena: the camera probe and its fall-back, auto-aim
// on enemies in its cone, the locked system and the special attack's pick.
#include "TargetingRig.h"
#include "collision/octree/CollisionOctree.h"

#include <gtest/gtest.h>

namespace
{
typedef CPlayerController PC;

CActor* Primary(const CPlayer& p)
{
    CActor *primary = nullptr, *secondary = nullptr;
    p.GetCurrentTargets(primary, secondary);
    return primary;
}
} // namespace

// Of two enemies in the cone the one furthest to the negative side wins,
// confirmed by the second probe; the probe's face flag is put back.
TEST(PlayerTargeting, AutoAimTakesTheMostNegativeYawInTheCone)
{
    TargetingRig w;
    ASSERT_EQ(w.problems, "");
    ASSERT_NE(w.Camera(), nullptr);
    CBaseEnemyAI* a = w.Enemy(-1.0f, 12.0f, 0.08f);
    CBaseEnemyAI* b = w.Enemy(0.5f, 12.0f, 0.08f);
    // Which one the camera sees on its negative side decides.
    CBaseEnemyAI* negative = w.Camera()->YawTo(a->m_Position) < w.Camera()->YawTo(b->m_Position) ? a : b;
    CollisionOctree::SetNonCollidingFaceFlags(0x1);
    PC& c               = w.player->PlayerController();
    c.m_TargetingProbes = 0;
    c.UpdateTargeting(ArenaWorld::dt);
    EXPECT_EQ(CollisionOctree::NonCollidingFaceFlags(), 0x1);
    CollisionOctree::SetNonCollidingFaceFlags(0);
    EXPECT_EQ(Primary(*w.player), negative);
    EXPECT_NEAR((c.TargetPosition() - negative->m_Position).Length(), 0.08f, 0.02f);
    EXPECT_NEAR(c.TargetVector().Length(), 1.0f, 1e-4f);
    EXPECT_EQ(c.m_TargetingProbes, 2);
}

// Just beyond 2.5 degrees to either side: no target.
TEST(PlayerTargeting, EnemiesOutsideTheConeOrUnconfirmedAreNotTargets)
{
    const struct
    {
        float degrees, distance;
    } cases[] = {{2.6f, 12.0f}, {-2.6f, 12.0f}};
    for (const auto& k : cases)
    {
        TargetingRig w;
        ASSERT_EQ(w.problems, "");
        w.Enemy(k.degrees, k.distance);
        w.player->PlayerController().UpdateTargeting(ArenaWorld::dt);
        EXPECT_EQ(Primary(*w.player), nullptr) << k.degrees << " " << k.distance;
    }
}

// A hit nearer than sqrt(1.5) to the player is no target: the aim falls back
// far along the view.
TEST(PlayerTargeting, AHitBesideThePlayerFallsBackAlongTheView)
{
    TargetingRig w;
    ASSERT_EQ(w.problems, "");
    // A wall of an enemy just in front of the player, in the camera's line.
    CBaseEnemyAI* e = w.Enemy(0.0f, (w.player->m_Position - w.Eye()).Length() - 0.2f, 0.5f);
    e->m_Flags |= 8;
    PC& c = w.player->PlayerController();
    c.UpdateTargeting(ArenaWorld::dt);
    EXPECT_EQ(Primary(*w.player), nullptr);
    EXPECT_GT((c.TargetPosition() - w.Eye()).Length(), 1.0e9f);
    EXPECT_NEAR((c.TargetVector() - w.View()).Length(), 0.0f, 1e-4f);
}

TEST(PlayerTargeting, LockedToThePlayerAimsAlongItsFacing)
{
    TargetingRig w;
    ASSERT_EQ(w.problems, "");
    PC& c = w.player->PlayerController();
    c.SetTargetingSystemType(2);
    w.player->SetRotations(0.0f, 0.5f, 0.0f);
    c.UpdateTargeting(ArenaWorld::dt);
    EXPECT_NEAR((c.TargetVector() - w.player->ForwardInWorld()).Length(), 0.0f, 1e-5f);
    const float cyo = w.player->CurrentProperties().Get(CPlayerProperties::CYO);
    EXPECT_NEAR(c.TargetingMatrix().GetTranslation().y, w.player->m_Position.y + cyo, 1e-5f);
    EXPECT_NEAR(x_ModAngle2(c.TargetingYaw() - 0.5f), 0.0f, 1e-5f);
}

// Each re-pick toggles between the two current targets.
TEST(PlayerTargeting, TheSpecialAttacksPickTogglesBetweenTheTwoTargets)
{
    TargetingRig w;
    ASSERT_EQ(w.problems, "");
    CBaseEnemyAI* a = w.Enemy(-20.0f, 10.0f);
    CBaseEnemyAI* b = w.Enemy(20.0f, 10.0f);
    PC&           c = w.player->PlayerController();
    c.SetTargetingSystemType(5);
    w.player->SetCurrentTargets(a, b);
    const CCamera* camera = w.Camera();
    c.UpdateTargetingSystemSpecialAttack(camera, ArenaWorld::dt);
    EXPECT_EQ(c.SpecialAttackTarget(), a);
    c.UpdateTargetingSystemSpecialAttack(camera, ArenaWorld::dt); // no request: no re-pick
    EXPECT_EQ(c.SpecialAttackTarget(), a);
    c.m_SpecialAttackPickRequest = 1;
    c.UpdateTargetingSystemSpecialAttack(camera, ArenaWorld::dt);
    EXPECT_EQ(c.SpecialAttackTarget(), b);
    const float cdyo = w.player->CurrentProperties().Get(CPlayerProperties::CDYO);
    EXPECT_NEAR(c.TargetingMatrix().GetTranslation().y, w.player->m_Position.y + cdyo, 1e-5f);
}

// The reset puts the camera at "CIP" and the crosshair at (0, max(minimum pitch, 0)).
TEST(PlayerTargeting, ResetSetsTheCameraPitchAndTheCrosshair)
{
    TargetingRig w;
    ASSERT_EQ(w.problems, "");
    PC& c = w.player->PlayerController();
    c.SetShootingGalleryExtents(-0.2f, 0.2f, 0.1f, 0.3f);
    c.ResetTargetingValues();
    EXPECT_FLOAT_EQ(c.m_ShootingGalleryCrosshairYaw, 0.0f);
    EXPECT_FLOAT_EQ(c.m_ShootingGalleryCrosshairPitch, 0.1f);
    EXPECT_EQ(c.m_ShootingGalleryReset, 1);
    EXPECT_FLOAT_EQ(w.player->CorvaneCameraBehavior()->Pitch(),
                    w.player->CurrentProperties().Get(CPlayerProperties::CIP));
}

// Strafing past a target within 5 degrees turns the aim toward it, by at
// most 10 degrees a second; AI type 3 is never followed.
TEST(PlayerTargeting, AimFollowTurnsTowardAStrafedTarget)
{
    for (const int aiType : {0, 3})
    {
        TargetingRig w;
        ASSERT_EQ(w.problems, "");
        CBaseEnemyAI* e = w.Enemy(1.0f, 10.0f, 0.5f);
        e->m_Flags |= 8; // a target where the aim rests
        e->m_AIType                     = aiType;
        PC& c                           = w.player->PlayerController();
        c.m_PreviousTargetPositionValid = 1;
        c.m_LeftStickX                  = 0.5f;
        c.m_RightStickX                 = 0.0f;
        const float before              = c.TargetingYaw();
        c.UpdateTargeting(0.05f);
        ASSERT_EQ(Primary(*w.player), e);
        const float turned = std::fabs(x_ModAngle2(c.TargetingYaw() - before));
        // e = 1 degree: f = 0.8, limit 10 x 0.8 x 0.05 = 0.4 degrees a frame.
        EXPECT_NEAR(turned, aiType == 3 ? 0.0f : 0.4f * X_DEG_TO_RAD, 2e-4f) << aiType;
    }
}
