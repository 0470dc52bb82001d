// The special attack's regions, pairs and restricted pairs, its pairs
// played one after another over fixed steps, and the quick shot's turn on
// the nearest visible enemy.
#include "InventoryHistories.h"
#include "actors/behaviours/ActorHealth.h"
#include "ai/BaseEnemyAI.h"
#include "cameras/Camera.h"
#include "game/level/Level.h"
#include "player/CorvaneCameraBehavior.h"
#include "player/Player.h"
#include "player/SpecialAttackMachine.h"
#include "player/Weapon.h"
#include "render/Geometry.h"
#include "render/Mesh.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <cmath>
#include <gtest/gtest.h>
#include <set>

namespace
{
constexpr float kAttackDt      = 1.0f / 60.0f;
constexpr float kAttackDegrees = 0.017453292f;

class AttackClock : public CMesh
{
public:
    void  Render(const matrix4*) override {}
    void  Update(float, float*, float*) override {}
    float GetCurrentAnimationDuration() const override { return m_Duration; }
    float GetCurrentAnimationTime() const override { return m_Time; }
    float m_Duration = 1.0f;
    float m_Time     = 0.0f;
};

struct AttackRig
{
    AttackRig()
    {
        player              = new CPlayer;
        player->m_TypeFlags = CPlayer::TYPE_PLAYER;
        level.AddActor(player, nullptr);
        behavior = new CCorvaneCameraBehavior;
        level.AddActor(behavior, nullptr);
        player->m_CameraBehavior = behavior;
        player->m_Inventory.Initialize();
        player->SetState((int)CPlayer::STATE_NORMAL);
    }
    // An enemy at that yaw from the player (a yaw y faces (-sin y, 0, -cos y)).
    CBaseEnemyAI* Enemy(float degrees, float distance = 5.0f)
    {
        CBaseEnemyAI* e = new CBaseEnemyAI;
        level.AddActor(e, nullptr);
        const float y = degrees * kAttackDegrees;
        e->SetPosition(vector3(-std::sin(y) * distance, 1.0f, -std::cos(y) * distance));
        e->m_TypeFlags = 1;
        e->SetCollision(0.5f, 1);
        e->SetCollides(true);
        CActorHealth::AddHealthInfo(*e)->m_MaxHealth = 10.0f;
        CActorHealth::Find(*e)->SetHealth(10.0f, 1, 0);
        return e;
    }
    CSpecialAttackMachine& Machine() { return player->StateHandler().SpecialAttackMachine(); }
    void                   Frames(int n)
    {
        for (int i = 0; i < n; i++)
            player->Update(kAttackDt);
    }

    CTestGame               game;
    ScopedGame              installed{game};
    InventoryHistories      histories{game};
    CLevel                  level;
    CPlayer*                player   = nullptr;
    CCorvaneCameraBehavior* behavior = nullptr;
};
} // namespace

// Boundaries belong to the region that starts there.
TEST(SpecialAttack, AnglesFallInTheirRegions)
{
    CSpecialAttackMachine m;
    const struct
    {
        float degrees;
        int   region, oldRegion;
    } cases[] = {
        {0.0f, 0, 0},   {14.9f, 0, 0},  {15.0f, 11, 0}, {22.5f, 11, 7}, {45.0f, 10, 7}, {67.5f, 10, 6}, {90.0f, 9, 6},
        {180.0f, 6, 4}, {270.0f, 3, 2}, {337.5f, 1, 0}, {344.9f, 1, 0}, {345.0f, 0, 0}, {359.9f, 0, 0},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(m.AngleToRegion(c.degrees * kAttackDegrees), c.region) << c.degrees;
        EXPECT_EQ(m.AngleToOldRegion(c.degrees * kAttackDegrees), c.oldRegion) << c.degrees;
    }
    EXPECT_EQ(m.AngleToRegion(0.2617994f), 11);
    EXPECT_EQ(m.AngleToRegion(6.0213857f), 0);
}

// One id per unordered pair, each region's own mode on the diagonal, -1 off
// the twelve; 48 of the 78 are restricted.
TEST(SpecialAttack, PairIdsCoverEveryUnorderedPairOnce)
{
    std::set<int> ids;
    int           restricted = 0;
    for (signed char a = 0; a < 12; a++)
        for (signed char b = a; b < 12; b++)
        {
            const int id = CSpecialAttackMachine::GetSpecificAttackMode(a, b);
            ids.insert(id);
            EXPECT_EQ(CSpecialAttackMachine::GetSpecificAttackMode(b, a), id);
            restricted += CSpecialAttackMachine::IsModeRestricted(id);
        }
    EXPECT_EQ(ids.size(), 78u);
    EXPECT_EQ(*ids.begin(), 20000);
    EXPECT_EQ(*ids.rbegin(), 20077);
    EXPECT_EQ(restricted, 48);
    const int general[] = {20000, 20012, 20023, 20033, 20042, 20050, 20057, 20063, 20068, 20072, 20075, 20077};
    for (signed char r = 0; r < 12; r++)
        EXPECT_EQ(CSpecialAttackMachine::GetGeneralAttackMode(r), general[r]);
    EXPECT_EQ(CSpecialAttackMachine::GetSpecificAttackMode(0, 8), 20008);
    EXPECT_TRUE(CSpecialAttackMachine::IsModeRestricted(20008));
    EXPECT_TRUE(CSpecialAttackMachine::IsModeRestricted(20042));
    EXPECT_FALSE(CSpecialAttackMachine::IsModeRestricted(20001));
    EXPECT_EQ(CSpecialAttackMachine::GetSpecificAttackMode(12, 0), -1);
    EXPECT_EQ(CSpecialAttackMachine::GetGeneralAttackMode(-1), -1);
}

// A free pair keeps both targets; a restricted one attacks one of them with
// its region's own mode; a lone target plays its region's own mode.
TEST(SpecialAttack, PairLookupFallsBackToOneTargetOnARestrictedPair)
{
    const struct
    {
        float a, b;     // degrees; b < 0: one target
        int   mode;     // with both targets kept
        int   onFirst;  // restricted: the first target's own mode
        int   onSecond; // restricted: the second's
    } cases[] = {
        {0.0f, 30.0f, 20011, 0, 0},        // F0 with N30
        {0.0f, 0.0f, 20000, 0, 0},         // both ahead
        {200.0f, 200.0f, 20050, 0, 0},     // both in P150
        {0.0f, 120.0f, 0, 20000, 20068},   // (0, 8): 20008 is restricted
        {240.0f, 240.0f, 0, 20042, 20042}, // (4, 4) itself is restricted
        {90.0f, -1.0f, 20072, 0, 0},       // a lone N90
    };
    for (const auto& c : cases)
    {
        AttackRig r;
        CActor*   t1   = r.Enemy(c.a);
        CActor*   t2   = c.b >= 0.0f ? r.Enemy(c.b) : nullptr;
        CActor*   p1   = t1;
        CActor*   p2   = t2;
        const int mode = r.Machine().LookUpModeForTargetPair(*r.player, p1, p2);
        if (c.mode)
        {
            EXPECT_EQ(mode, c.mode) << c.a << " " << c.b;
            EXPECT_EQ(p1, t1);
            EXPECT_EQ(p2, t2);
            continue;
        }
        // One target for both guns, played with its own region's mode.
        ASSERT_EQ(p1, p2) << c.a << " " << c.b;
        if (p1 == t1)
            EXPECT_EQ(mode, c.onFirst) << c.a << " " << c.b;
        else
        {
            EXPECT_EQ(p1, t2);
            EXPECT_EQ(mode, c.onSecond) << c.a << " " << c.b;
        }
    }
}

// Picked targets are weak: one destroyed before it is shot is skipped.
TEST(SpecialAttack, ATargetDestroyedBeforeItIsShotIsSkipped)
{
    AttackRig r;
    CActor*   gone = r.Enemy(0.0f);
    CActor*   a    = r.Enemy(90.0f);
    CActor*   b    = r.Enemy(270.0f);
    for (CActor* t : {gone, a, b})
        r.Machine().m_Targets.push_back(t);
    r.level.RemoveActor(gone);
    r.level.DeleteActor(gone);
    CActor *first = nullptr, *second = nullptr;
    r.Machine().GetNextTargetPair(first, second);
    EXPECT_EQ(first, a);
    EXPECT_EQ(second, b);
    EXPECT_EQ(r.Machine().ShootAt(a), 1);
    EXPECT_EQ(r.Machine().ShootAt(a), 0);
    r.Machine().GetNextTargetPair(first, second);
    EXPECT_EQ(first, b);
    EXPECT_EQ(second, nullptr);
}

// The attack plays one pair row per pair 0.25 s before the row's end,
// telling the camera once per row change, and ends in Normal once every
// picked target has been shot.
TEST(SpecialAttack, PairsPlayInTurnUntilEveryTargetIsShot)
{
    AttackRig    r;
    AttackClock* clock    = new AttackClock;
    r.player->m_pGeometry = new CGeometry(r.player, "", nullptr, 0);
    r.player->m_pGeometry->ReplaceMesh(clock);
    CActor* ahead = r.Enemy(0.0f);
    CActor* left  = r.Enemy(330.0f); // P30
    CActor* last  = r.Enemy(90.0f);  // N90
    for (CActor* t : {ahead, left, last})
        r.Machine().m_Targets.push_back(t);
    r.player->SetState((int)CPlayer::STATE_SPECIAL_ATTACK);
    EXPECT_EQ(r.player->CurrentModeId(), 20001); // F0 with P30
    EXPECT_TRUE(r.player->ModeHandler().IsInSpecialAttack());
    CActor *primary = nullptr, *secondary = nullptr;
    r.player->GetCurrentTargets(primary, secondary);
    EXPECT_EQ(primary, ahead);
    EXPECT_EQ(secondary, left);
    const int picks = r.behavior->m_GunFuPickCounter;

    // Shot at, the first two leave the list; the row plays on to its last
    // quarter second.
    r.Machine().ShootAt(ahead);
    r.Machine().ShootAt(left);
    clock->m_Time = 0.7f;
    r.Frames(1);
    EXPECT_EQ(r.player->CurrentModeId(), 20001);
    clock->m_Time = 0.75f;
    r.Frames(1);
    EXPECT_EQ(r.player->CurrentModeId(), 20072); // the lone N90
    EXPECT_EQ(r.behavior->m_GunFuPickCounter, (picks + 1) % 4);
    r.player->GetCurrentTargets(primary, secondary);
    EXPECT_EQ(primary, last);
    EXPECT_EQ(secondary, nullptr);

    r.Machine().ShootAt(last);
    r.Frames(2);
    EXPECT_EQ(r.player->StateId(), CPlayer::STATE_NORMAL);
    EXPECT_FALSE(r.player->ModeHandler().IsInSpecialAttack());
    r.player->GetCurrentTargets(primary, secondary);
    EXPECT_EQ(primary, nullptr);
}

// The quick shot turns on the nearest enemy in sight, its row by the
// enemy's direction and the weapon's family; the grenade launcher and the
// melee weapons have none; with nobody in sight only the targets change.
TEST(SpecialAttack, TheQuickShotTurnsOnTheNearestVisibleEnemy)
{
    const struct
    {
        int  weaponType;
        bool inSight;
        int  mode; // from 10000, the player's mode before
        int  inAttack;
    } cases[] = {
        {1, true, 10381 + 2, 1},  // one pistol, P90 region 2
        {2, true, 10365 + 2, 1},  // two pistols
        {13, true, 10389 + 2, 1}, // one machine pistol
        {12, true, 10373 + 2, 1}, // two machine pistols
        {16, true, 10397 + 2, 1}, // shotgun
        {19, true, 10405 + 2, 1}, // rifle
        {22, true, 10000, 0},     {1, false, 10000, 0},
    };
    for (const auto& c : cases)
    {
        AttackRig r;
        CCamera*  camera = new CCamera;
        r.level.AddActor(camera, nullptr);
        camera->SetPosition(vector3(0.0f, 1.0f, 0.0f));
        r.player->m_pCamera = camera;
        CWeapon* weapon     = new CWeapon;
        r.level.AddActor(weapon, nullptr);
        weapon->m_Type             = c.weaponType;
        r.player->m_pCurrentWeapon = weapon;
        // The nearer enemy is hidden behind a wall; the farther one is seen.
        CActor* hidden = r.Enemy(0.0f, 3.0f);
        CActor* wall   = new CActor;
        r.level.AddActor(wall, nullptr);
        wall->m_TypeFlags = 1;
        wall->SetPosition(vector3(0.0f, 1.0f, -1.5f));
        wall->SetCollision(0.6f, 1);
        wall->SetCollides(true);
        CActor* seen = c.inSight ? r.Enemy(270.0f, 6.0f) : nullptr;
        (void)hidden;
        r.player->SetCurrentTargets(wall, wall);
        int mode = 10000;
        r.player->ModeHandler().CalcSnapShotTarget(mode);
        EXPECT_EQ(mode, c.mode) << c.weaponType << " " << c.inSight;
        EXPECT_EQ(r.player->ModeHandler().m_inSpecialAttack, c.inAttack) << c.weaponType;
        CActor *primary = nullptr, *secondary = wall;
        r.player->GetCurrentTargets(primary, secondary);
        EXPECT_EQ(primary, seen);
        EXPECT_EQ(secondary, nullptr);
    }
    EXPECT_EQ(CPlayerModeHandler::SelectRifelQSMode(8, 123), 123);
    EXPECT_EQ(CPlayerModeHandler::SelectRifelQSMode(-1, 123), 123);
    EXPECT_EQ(CPlayerModeHandler::SelectRifelQSMode(7, 123), 10404);
}
