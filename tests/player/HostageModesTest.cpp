// The player's hostage rows over fixed steps: the take, the throw, the
// execution with its empty-clip break-free, the slams and the squirm's
// keeping in step with the hostage's struggle.
#include "InventoryHistories.h"
#include "actors/behaviours/ActorHealth.h"
#include "ai/HostageAI.h"
#include "game/level/Level.h"
#include "player/CorvaneCameraBehavior.h"
#include "player/Player.h"
#include "player/PlayerAnimDB.h"
#include "player/Weapon.h"
#include "render/Geometry.h"
#include "render/Mesh.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
constexpr float kHostageDt = 1.0f / 60.0f;

// A figure whose animation clock the test sets.
class ClockMesh : public CMesh
{
public:
    void  Render(const matrix4*) override {}
    void  Update(float, float*, float*) override {}
    float GetCurrentAnimationDuration() const override { return m_Duration; }
    float GetCurrentAnimationTime() const override { return m_Time; }
    void  SetCurrentAnimationTime(float t) override { m_Time = t; }
    float m_Duration = -1.0f;
    float m_Time     = -1.0f;
};

ClockMesh* GiveClock(CActor& a)
{
    a.m_pGeometry    = new CGeometry(&a, "", nullptr, 0);
    ClockMesh* clock = new ClockMesh;
    a.m_pGeometry->ReplaceMesh(clock);
    return clock;
}

// A weapon that counts its fire presses instead of firing.
class CountingWeapon : public CWeapon
{
public:
    int HandleFirePress() override { return ++m_Presses; }
    int m_Presses = 0;
};

struct HostageRig
{
    HostageRig()
    {
        player              = new CPlayer;
        player->m_TypeFlags = CPlayer::TYPE_PLAYER;
        level.AddActor(player, nullptr);
        behavior = new CCorvaneCameraBehavior;
        level.AddActor(behavior, nullptr);
        player->m_CameraBehavior = behavior;
        player->m_Inventory.Initialize();
        player->SetTurnSpeed(10.0f);
        player->SetState((int)CPlayer::STATE_NORMAL);
        // Ground under the player, so that it does not fall.
        CActor* ground = new CActor;
        level.AddActor(ground, nullptr);
        ground->m_TypeFlags = 6;
        ground->SetPosition(vector3(0.0f, -50.5f, 0.0f));
        ground->SetCollision(50.0f, 1);
        ground->SetCollides(true);
    }
    CHostageAI* Hostage(const vector3& at)
    {
        CHostageAI* h = new CHostageAI;
        level.AddActor(h, nullptr);
        h->m_TypeFlags |= 32;
        h->SetPosition(at);
        CActorHealth::AddHealthInfo(*h)->m_MaxHealth = 10.0f;
        CActorHealth::Find(*h)->SetHealth(10.0f, 1, 0);
        return h;
    }
    // A weapon in hand with that many rounds in its clip.
    CountingWeapon* Hold(int rounds)
    {
        CountingWeapon* weapon = new CountingWeapon;
        level.AddActor(weapon, nullptr);
        weapon->m_ClipItem.SetHistoryItem(u32(histories.inventory->m_Number) << 16 | 2u);
        histories.inventory->Item(2).SetValue(rounds);
        player->m_pCurrentWeapon = weapon;
        return weapon;
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; i++)
            player->Update(kHostageDt);
    }
    int HostageMode(const CHostageAI* h) const { return h->m_pMode ? h->m_pMode->m_CurrentId : 0; }

    CTestGame               game;
    ScopedGame              installed{game};
    InventoryHistories      histories{game};
    CLevel                  level;
    CPlayer*                player   = nullptr;
    CCorvaneCameraBehavior* behavior = nullptr;
};
} // namespace

// The take holds the controller and turns the player toward where the
// hostage stood; its end plays the hostage idle, or returns to Normal when
// the hostage has gone, and lets the controller go again.
TEST(HostageModes, TheTakeTurnsToTheHostageAndEndsInItsIdleOrNormal)
{
    for (bool stays : {true, false})
    {
        HostageRig  r;
        CHostageAI* hostage = r.Hostage(vector3(1.0f, 0.0f, 0.0f)); // to the player's right
        r.player->SetState((int)CPlayer::STATE_HOSTAGE);
        ASSERT_EQ(r.player->CurrentModeId(), CPlayer::MODE_HOSTAGE_TAKE_HOSTAGE);
        EXPECT_EQ(r.player->PlayerController().m_ControllerState, CPlayerController::CONTROLLER_NO_CONTROL);
        ClockMesh* clock  = GiveClock(*r.player);
        clock->m_Duration = 1.0f;
        clock->m_Time     = 0.0f;
        r.Frames(90);
        EXPECT_EQ(r.player->CurrentModeId(), CPlayer::MODE_HOSTAGE_TAKE_HOSTAGE);
        radian3 turned;
        r.player->GetRotations(&turned);
        EXPECT_NEAR(x_ModAngle2(turned.yaw - hostage->m_TakenYaw), 0.0f, 1e-2f) << stays;
        EXPECT_GT(std::fabs(hostage->m_TakenYaw), 0.5f); // a real turn
        EXPECT_EQ(hostage->m_TakeFinished, 0);

        if (!stays)
            r.player->SetCurrentHostage(nullptr);
        clock->m_Time = 1.0f;
        r.Frames(1);
        EXPECT_EQ(hostage->m_TakeFinished, stays ? 1 : 0);
        if (stays)
        {
            EXPECT_EQ(r.player->PlayerController().m_ControllerState, CPlayerController::CONTROLLER_NORMAL);
            EXPECT_EQ(r.player->StateId(), CPlayer::STATE_HOSTAGE);
            EXPECT_EQ(r.player->CurrentModeId(), r.player->PlayerAnimDB().LookUpHostageMode(0, 0));
        }
        else
            EXPECT_EQ(r.player->StateId(), CPlayer::STATE_NORMAL);
    }
}

// A hostage AI is thrown; any other actor held is only let go.
TEST(HostageModes, TheThrowLetsGoOfAnyHostage)
{
    for (bool hostageClass : {true, false})
    {
        HostageRig  r;
        CHostageAI* hostage = r.Hostage(vector3(0.0f, 0.0f, -1.0f));
        r.player->SetState((int)CPlayer::STATE_HOSTAGE);
        CActor* other = new CActor;
        r.level.AddActor(other, nullptr);
        if (!hostageClass)
            r.player->SetCurrentHostage(other);
        r.player->SetMovementType(CPlayer::MOVEMENT_RUNNING);
        r.player->SetMode((int)CPlayer::MODE_HOSTAGE_THROW);
        EXPECT_EQ(r.player->CurrentHostage(), nullptr) << hostageClass;
        EXPECT_EQ(r.player->MovementType(), CPlayer::MOVEMENT_STANDING) << hostageClass;
        EXPECT_EQ(r.HostageMode(hostage),
                  hostageClass ? int(CHostageAI::MODE_HOSTAGE_THROWN) : int(CHostageAI::MODE_HOSTAGE_TAKEN));
        EXPECT_EQ(hostage->m_pTaker.get(), hostageClass ? nullptr : r.player);
    }
}

// The execution waits more than 0.2 s and acts once: a round in the clip
// shoots the hostage and returns to Normal; an empty clip dry-fires and the
// hostage breaks free; without a weapon nothing fires and it breaks free.
TEST(HostageModes, TheExecutionShootsOrTheHostageBreaksFreeOnAnEmptyClip)
{
    const struct
    {
        const char* what;
        int         rounds; // -1: no weapon
        int         presses;
        int         hostageMode;
        int         playerMode;
    } cases[] = {
        {"a round", 3, 1, CHostageAI::MODE_HOSTAGE_EXECUTION, -1},
        {"an empty clip", 0, 1, CHostageAI::MODE_HOSTAGE_BREAK_FREE, CPlayer::MODE_HOSTAGE_BREAKFREE},
        {"no weapon", -1, 0, CHostageAI::MODE_HOSTAGE_BREAK_FREE, CPlayer::MODE_HOSTAGE_BREAKFREE},
    };
    for (const auto& c : cases)
    {
        HostageRig      r;
        CHostageAI*     hostage = r.Hostage(vector3(0.0f, 0.0f, -1.0f));
        CountingWeapon* weapon  = c.rounds >= 0 ? r.Hold(c.rounds) : nullptr;
        r.player->SetState((int)CPlayer::STATE_HOSTAGE);
        r.player->m_pCurrentWeapon = weapon;
        r.player->SetMode((int)CPlayer::MODE_HOSTAGE_EXECUTE);
        r.Frames(11); // 0.183 s
        EXPECT_EQ(r.player->CurrentHostage(), hostage) << c.what;
        if (weapon)
        {
            EXPECT_EQ(weapon->m_Presses, 0) << c.what;
        }
        r.Frames(10);
        EXPECT_EQ(r.player->CurrentHostage(), nullptr) << c.what;
        EXPECT_EQ(r.HostageMode(hostage), c.hostageMode) << c.what;
        if (weapon)
        {
            EXPECT_EQ(weapon->m_Presses, c.presses) << c.what;
        }
        if (c.playerMode >= 0)
            EXPECT_EQ(r.player->CurrentModeId(), c.playerMode) << c.what;
        else
            EXPECT_EQ(r.player->StateId(), CPlayer::STATE_NORMAL) << c.what;
    }
}

// Each slam row tells the hostage its action; the large rows tell nothing.
TEST(HostageModes, SlamRowsSendTheirActionOnlyInTheNormalSizeRows)
{
    const struct
    {
        int row;
        int hostageMode; // 0: left as taken
    } cases[] = {
        {10284, CHostageAI::MODE_HOSTAGE_WALL_SLAM},
        {10285, CHostageAI::MODE_HOSTAGE_SHELF_SLAM},
        {10288, CHostageAI::MODE_HOSTAGE_WALL_SLAM_PULL_BACK},
        {10289, CHostageAI::MODE_HOSTAGE_WALL_SLAM_CHARGE},
        {10290, CHostageAI::MODE_HOSTAGE_WALL_SLAM_RELEASE},
        {10305, 0},
        {10306, 0},
        {10309, 0},
        {10310, 0},
        {10311, 0},
    };
    for (const auto& c : cases)
    {
        HostageRig  r;
        CHostageAI* hostage = r.Hostage(vector3(0.0f, 0.0f, -1.0f));
        r.player->SetState((int)CPlayer::STATE_HOSTAGE);
        r.player->SetMode(c.row);
        EXPECT_EQ(r.HostageMode(hostage), c.hostageMode ? c.hostageMode : int(CHostageAI::MODE_HOSTAGE_TAKEN)) << c.row;
    }
}

// While squirming the player's animation time follows the hostage's
// struggle every frame.
TEST(HostageModes, TheSquirmKeepsInStepWithTheStruggle)
{
    HostageRig  r;
    CHostageAI* hostage = r.Hostage(vector3(0.0f, 0.0f, -1.0f));
    r.player->SetState((int)CPlayer::STATE_HOSTAGE);
    ClockMesh* mine    = GiveClock(*r.player);
    ClockMesh* theirs  = GiveClock(*hostage);
    mine->m_Duration   = 2.0f;
    mine->m_Time       = 1.5f;
    theirs->m_Duration = 2.0f;
    hostage->SetMode((int)CHostageAI::MODE_HOSTAGE_STRUGGLE);
    r.player->SetMode((int)CPlayer::MODE_HOSTAGE_SQUIRM);
    for (float t : {0.5f, 1.25f})
    {
        theirs->m_Time = t;
        r.Frames(1);
        ASSERT_EQ(r.player->CurrentModeId(), CPlayer::MODE_HOSTAGE_SQUIRM);
        EXPECT_FLOAT_EQ(mine->m_Time, hostage->StruggleAnimTime()) << t;
        EXPECT_NE(mine->m_Time, 1.5f);
    }
}
