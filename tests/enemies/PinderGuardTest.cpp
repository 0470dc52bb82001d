// The Pinder guard: its tables, joining a group by the controller's hey,
// the shared damage, the charge and its aimed shot, the way back to cover
// and covering fire only at the controller's word.
#include "enemies/factions/PinderGuard.h"

#include "FactionRig.h"
#include "actors/DamageInfo.h"
#include "ai/AIWeapon.h"
#include "ai/BikiniGroupController.h"
#include "rules/ActorAs.h"

namespace
{
struct GuardGroup
{
    explicit GuardGroup(int n = 3)
    {
        w.level.AddActor(controller, nullptr);
        for (int i = 0; i < n; ++i)
        {
            CPinderGuard* g = w.Add<CPinderGuard>("RNm1 = \"$/shotgun.atr\"\nWRg1 = 20\nAtMd = 0\n",
                                                  vector3(float(i) * 3.0f, 0.0f, 0.0f));
            g->HandleHey(*controller, nullptr, nullptr, 0.0f);
            guards.push_back(g);
        }
    }
    FactionRig                 w;
    CBikiniGroupController*    controller = new CBikiniGroupController;
    std::vector<CPinderGuard*> guards;
};
} // namespace

TEST(PinderGuard, TablesStandInFrontOfTheCommonEnemy)
{
    const struct
    {
        int         id;
        const char* name;
        int         priority;
        u32         flags;
    } rows[] = {
        {112, "CounterDeath", 1100, 0x01800000},   {113, "CoverWallReload", 700, 0x00400000},
        {114, "CoverDuckReload", 700, 0x00400000}, {115, "Jump", 700, 0x60000000},
        {117, "AimedAttack", 500, 0x04080000},     {116, "PreAim", 500, 0x00080000},
        {118, "PostAim", 500, 0x00080000},
    };
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(CPinderGuard::m_ModeTable[i].m_Id, rows[i].id);
        EXPECT_STREQ(CPinderGuard::m_ModeTable[i].m_Name, rows[i].name);
        EXPECT_EQ(CPinderGuard::m_ModeTable[i].m_Priority, rows[i].priority);
        EXPECT_EQ(CPinderGuard::m_ModeTable[i].m_Flags, rows[i].flags);
    }
    EXPECT_EQ(CPinderGuard::m_ModeTable[7].m_Id, 0);
    const CActorModeInfo* states = CPinderGuard::m_StateTable;
    EXPECT_EQ(states[0].m_Id, 16);
    EXPECT_STREQ(states[0].m_Name, "ChargeAt");
    EXPECT_EQ(states[0].m_Flags, 0x60000000u);
    EXPECT_EQ(states[0].m_Tasks[0], &CBaseAI::TaskPathfind);
    EXPECT_EQ(states[0].m_Tasks[1], &CBaseAI::TaskVisionCheck);
    EXPECT_EQ(states[0].m_Tasks[2], &CBaseEnemyAI::TaskSelectTask);
    EXPECT_EQ(states[0].m_Tasks[3], nullptr);
    EXPECT_EQ(states[1].m_Id, 17);
    EXPECT_STREQ(states[1].m_Name, "ReturnToCover");
    EXPECT_EQ(states[1].m_Flags, 0x40000000u);
    EXPECT_EQ(states[1].m_Tasks[0], &CCoverUsingEnemyAI::TaskFindCover);
    EXPECT_EQ(states[1].m_Tasks[1], &CBaseAI::TaskPathfind);
    EXPECT_EQ(states[1].m_Tasks[2], &CBaseEnemyAI::TaskSelectTask);
    EXPECT_EQ(states[1].m_Tasks[3], nullptr);
    EXPECT_EQ(states[2].m_Id, 0);
    EXPECT_EQ(CPinderGuard::m_ModeHierarchy.m_pParent, &CBadguy::m_ModeHierarchy);
    EXPECT_EQ(CPinderGuard::m_StateHierarchy.m_pParent, &CBadguy::m_StateHierarchy);

    GuardGroup g(2);
    EXPECT_EQ(g.guards[0]->m_HeadTracking, 1);
    EXPECT_EQ(g.guards[0]->m_ChargeStopDistance, 25.0f);
    EXPECT_EQ(g.guards[0]->GroupController(), g.controller);
    EXPECT_EQ(g.controller->m_Members.size(), 2u);
    EXPECT_EQ(CPinderGuard::Front(), g.guards[1]); // the newest first
    EXPECT_EQ(g.guards[1]->NextListed(), g.guards[0]);
    const int reloads[][2] = {{52, 114}, {57, 113}, {62, 113}, {46, 81}};
    for (const auto& r : reloads)
    {
        ASSERT_TRUE(g.guards[0]->SetMode(r[0]));
        EXPECT_EQ(g.guards[0]->GetReloadMode(), r[1]) << r[0];
    }
}

// A group of three at 100: the damage of one is everyone's; none is taken
// below 5 by it; a beaten guard dies from its next full hit; a dead one
// stays dead.
TEST(PinderGuard, SharesDamageWithoutFallingBelowFive)
{
    const struct
    {
        float start[3];
        float hit; // on the first guard
        float after[3];
        int   beaten[3];
    } cases[] = {
        {{100.0f, 100.0f, 100.0f}, 20.0f, {80.0f, 80.0f, 80.0f}, {0, 0, 0}},
        {{20.0f, 100.0f, 100.0f}, 17.0f, {5.0f, 85.0f, 85.0f}, {1, 0, 0}},
        {{100.0f, 8.0f, 100.0f}, 10.0f, {90.0f, 5.0f, 90.0f}, {0, 1, 0}},
        {{4.0f, 100.0f, 100.0f}, 10.0f, {4.0f, 100.0f, 100.0f}, {1, 0, 0}}, // no healing share
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.hit);
        GuardGroup g;
        for (int i = 0; i < 3; ++i)
            g.guards[size_t(i)]->SetHealth(c.start[i]);
        CDamageInfo hit(c.hit, 0);
        g.guards[0]->HandleDamage(hit, 1);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_FLOAT_EQ(g.guards[size_t(i)]->Health(), c.after[i]) << i;
            EXPECT_EQ(g.guards[size_t(i)]->m_Beaten, c.beaten[i]) << i;
        }
    }

    GuardGroup g;
    g.guards[0]->SetHealth(20.0f);
    CDamageInfo first(17.0f, 0);
    g.guards[0]->HandleDamage(first, 1);
    ASSERT_FLOAT_EQ(g.guards[0]->Health(), 5.0f);
    // The others' shares never kill it.
    CDamageInfo other(50.0f, 0);
    g.guards[1]->HandleDamage(other, 1);
    EXPECT_FLOAT_EQ(g.guards[0]->Health(), 5.0f);
    EXPECT_FALSE(g.guards[0]->IsDead());
    // Its own next hit is taken in full and kills it; the others take no share.
    const float before = g.guards[2]->Health();
    CDamageInfo last(5.0f, 0);
    g.guards[0]->HandleDamage(last, 1);
    EXPECT_TRUE(g.guards[0]->IsDead());
    EXPECT_FLOAT_EQ(g.guards[2]->Health(), before);
    // Shared damage handed to the dead guard changes nothing.
    CDamageInfo after(10.0f, 0);
    g.guards[1]->HandleDamage(after, 1);
    EXPECT_TRUE(g.guards[0]->IsDead());
    EXPECT_LE(g.guards[0]->Health(), 0.0f);
}

// The charge: the controller's refusal, running in, the aimed shot in
// range, PostAim sending it back to cover and the end of the charge there.
TEST(PinderGuard, ChargesAndReturnsToCover)
{
    GuardGroup    g;
    CPlayer*      player = g.w.AddPlayer(vector3(0.0f, 0.0f, -12.0f));
    CPinderGuard* a      = g.guards[0];
    CPinderGuard* b      = g.guards[1];
    for (CPinderGuard* guard : g.guards)
        guard->SetSightTarget(player);
    ASSERT_TRUE(a->SetState(16));
    EXPECT_EQ(g.controller->m_Charger.get(), a);
    // A second charger is refused and patrols.
    ASSERT_TRUE(b->SetState(16));
    EXPECT_EQ(b->StateId(), 5);

    // Far: it runs at the target; near and seen: in range.
    a->AdvanceChargeAtState(FactionRig::dt);
    EXPECT_EQ(a->m_ChargeInRange, 0);
    EXPECT_TRUE(a->IsInMovementMode());
    a->SetPosition(vector3(0.0f, 0.0f, -8.0f));
    a->m_TargetVisible = 0;
    a->AdvanceChargeAtState(FactionRig::dt);
    EXPECT_EQ(a->m_ChargeInRange, 0); // not seen
    a->m_TargetVisible = 1;
    a->AdvanceChargeAtState(FactionRig::dt);
    EXPECT_EQ(a->m_ChargeInRange, 1);
    a->AdvanceChargeAtState(FactionRig::dt);
    EXPECT_EQ(FactionRig::Mode(*a), 116);
    a->HandleEndOfAnimation();
    EXPECT_EQ(FactionRig::Mode(*a), 117);
    // An automatic weapon's burst ends the aimed attack by its advance; the
    // end of the animation leaves it be.
    CAIWeapon* gun = ActorAs<CAIWeapon>(a->m_ModeRightWeapon.get());
    ASSERT_NE(gun, nullptr);
    gun->m_AutoFire = 1;
    a->HandleEndOfAnimation();
    EXPECT_EQ(FactionRig::Mode(*a), 117);
    // A single shot ends with its animation, or the charge would never end.
    gun->m_AutoFire = 0;
    a->HandleEndOfAnimation();
    EXPECT_EQ(FactionRig::Mode(*a), 118);
    EXPECT_FALSE(a->m_HoldsAttackToken);
    a->HandleEndOfAnimation();
    EXPECT_EQ(a->StateId(), 17);
    EXPECT_EQ(a->CoverObject(), nullptr);

    // Back at a marker: TakeCover, and the charge is over.
    CAIMarker* spot = g.w.AddCover(vector3(0.0f, 0.0f, -4.0f), 3);
    a->SetCoverObject(spot);
    a->AdvanceReturnToCoverState(FactionRig::dt);
    EXPECT_EQ(a->StateId(), 17);
    a->SetPosition(vector3(0.0f, 0.0f, -5.9f));
    a->AdvanceReturnToCoverState(FactionRig::dt);
    EXPECT_EQ(a->StateId(), 13);
    EXPECT_EQ(g.controller->m_Charger.get(), nullptr);

    // Without a target the charge ends in Patrol.
    ASSERT_TRUE(b->SetState(16));
    EXPECT_EQ(b->StateId(), 16);
    b->SetSightTarget(nullptr);
    b->AdvanceChargeAtState(FactionRig::dt);
    EXPECT_EQ(b->StateId(), 5);
}

// A guard without a group never pops out; with one, only when the
// controller calls for covering fire.
TEST(PinderGuard, CoveringFireOnlyAtTheControllersWord)
{
    for (int grouped : {0, 1})
    {
        SCOPED_TRACE(grouped);
        GuardGroup    g(grouped ? 2 : 0);
        CPlayer*      player = g.w.AddPlayer(vector3(0.0f, 0.0f, -12.0f));
        CPinderGuard* shooter =
            grouped ? g.guards[0] : g.w.Add<CPinderGuard>("RNm1 = \"$/shotgun.atr\"\nWRg1 = 20\nAtMd = 0\n");
        shooter->SetPosition(vector3(0.0f, 0.0f, 0.0f));
        shooter->SetSightTarget(player);
        CAIMarker* spot = g.w.AddCover(vector3(0.0f, 0.0f, -0.6f), 3);
        shooter->SetCoverObject(spot);
        ASSERT_EQ(spot->CoverStatus(player), CAIMarker::COVER_GOOD);
        ASSERT_TRUE(shooter->SetMode(52));
        shooter->m_TimeToPopout        = 0.0f; // after the idle's set-up draws it
        shooter->m_pMode->m_TimeInMode = 1.0f;
        if (grouped)
        {
            // The other guard charges well off the line of fire.
            g.guards[1]->SetPosition(vector3(8.0f, 0.0f, -6.0f));
            g.guards[1]->SetSightTarget(player);
            ASSERT_TRUE(g.guards[1]->SetState(16));
            ASSERT_TRUE(g.controller->ShouldProvideCoverFire(*shooter));
        }
        shooter->m_PoppedOut = 1;
        shooter->AdvanceCoverDuckIdle(FactionRig::dt);
        EXPECT_EQ(FactionRig::Mode(*shooter), grouped ? 53 : 52);
        // Popping out marks the guard as shooting from cover, and that alone.
        EXPECT_EQ(shooter->m_ShootingFromCover, grouped);
        EXPECT_EQ(shooter->m_PoppedOut, 1 - grouped);
        if (grouped)
        {
            // The cover cycle plays the shot from the duck-up.
            shooter->HandleEndOfAnimation();
            EXPECT_EQ(FactionRig::Mode(*shooter), 54);
        }
    }
}
