// The street punk: its tables in front of the common enemy's, the combos,
// the position it strikes from, surrounding at the opposite melee position
// and its way in and out of cover.
#include "enemies/factions/StreetPunk.h"

#include "FactionRig.h"
#include "actors/DamageInfo.h"

namespace
{
// Fists in slot 1 that reach 2 units.
CStreetPunk* AddPunk(FactionRig& w, const vector3& p = vector3(0.0f, 0.0f, 0.0f), const std::string& more = "")
{
    return w.Add<CStreetPunk>("RNm1 = \"$/fists.atr\"\nWRg1 = 2\nARDi = 1.5\nCVRR = 20\nAtMd = 0\n" + more, p);
}
} // namespace

TEST(StreetPunk, TablesStandInFrontOfTheCommonEnemy)
{
    const struct
    {
        int         id;
        const char* name;
        int         priority;
        u32         flags;
    } rows[] = {
        {112, "AttackSwing", 500, 0x24000000},      {113, "AttackBackhand", 500, 0x24000000},
        {114, "AttackKick", 500, 0x24000000},       {115, "AttackOverhead", 500, 0x24000000},
        {116, "NeckSnapCounter", 1100, 0x21800000},
    };
    const CActorModeInfo* modes = CStreetPunk::m_ModeTable;
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(modes[i].m_Id, rows[i].id);
        EXPECT_STREQ(modes[i].m_Name, rows[i].name);
        EXPECT_EQ(modes[i].m_Priority, rows[i].priority);
        EXPECT_EQ(modes[i].m_Flags, rows[i].flags);
        EXPECT_TRUE(modes[i].m_Setup && modes[i].m_Advance && modes[i].m_Exit);
    }
    EXPECT_EQ(modes[5].m_Id, 0);

    const CActorModeInfo* states = CStreetPunk::m_StateTable;
    EXPECT_EQ(states[0].m_Id, 16);
    EXPECT_STREQ(states[0].m_Name, "Surround");
    EXPECT_EQ(states[0].m_Priority, 0);
    EXPECT_EQ(states[0].m_Flags, 0x40000000u);
    const ModeTaskFunction tasks[] = {
        &CBaseAI::TaskPathfind,    &CTargettingEnemyAI::TaskDetectTargets, &CTargettingEnemyAI::TaskSelectTarget,
        &CBaseAI::TaskVisionCheck, &CAttackingEnemyAI::TaskFireWeapon,     &CBaseEnemyAI::TaskSelectTask};
    ASSERT_NE(states[0].m_Tasks, nullptr);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(states[0].m_Tasks[i], tasks[i]) << i;
    EXPECT_EQ(states[0].m_Tasks[6], nullptr);
    EXPECT_EQ(states[1].m_Id, 0);
    EXPECT_EQ(CStreetPunk::m_ModeHierarchy.m_pParent, &CBadguy::m_ModeHierarchy);
    EXPECT_EQ(CStreetPunk::m_StateHierarchy.m_pParent, &CBadguy::m_StateHierarchy);
    EXPECT_EQ(CStreetPunk::MemberProperties[0].tag, nullptr);

    CStreetPunk punk;
    EXPECT_EQ(punk.m_SurroundRangeSquared, 100.0f);
    EXPECT_EQ(punk.State("surround"), 16);
    EXPECT_STREQ(punk.StateName(15), "Reload");
    EXPECT_TRUE(punk.SetMode("NeckSnapCounter"));
    EXPECT_EQ(FactionRig::Mode(punk), 116);
}

TEST(StreetPunk, ComboTable)
{
    const int cases[][3] = {
        {1, 1, 112}, {1, 2, 113}, {1, 3, 112}, {2, 1, 114}, {2, 2, 112}, {2, 3, 113}, {3, 1, 115},
        {3, 2, 112}, {3, 3, 113}, {0, 1, 112}, {4, 1, 112}, {2, 0, 112}, {2, 4, 112},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CStreetPunk::ComboAttackMode(c[0], c[1]), c[2]) << c[0] << "/" << c[1];
}

// Combo 1 is two blows, 2 and 3 are three; each blow's end passes it on
// while the target stays in front and near.
TEST(StreetPunk, CombosRunTheirBlowsAndFreeTheToken)
{
    const struct
    {
        int combo;
        int blows[3];
    } combos[] = {{1, {112, 113, 0}}, {2, {114, 112, 113}}, {3, {115, 112, 113}}};
    for (const auto& c : combos)
    {
        SCOPED_TRACE(c.combo);
        FactionRig   w;
        CStreetPunk* punk = AddPunk(w);
        punk->SetSightTarget(w.AddTarget(FactionRig::At(1.2f)));
        ASSERT_TRUE(punk->RequestAttackToken(0));
        punk->SetComboAndAttack(c.combo, 1);
        for (int blow : c.blows)
        {
            if (!blow)
                break;
            EXPECT_EQ(FactionRig::Mode(*punk), blow);
            EXPECT_TRUE(punk->m_HoldsAttackToken);
            punk->HandleEndOfAnimation();
        }
        EXPECT_EQ(punk->m_Combo, 0);
        EXPECT_EQ(punk->m_ComboStep, 0);
        EXPECT_FALSE(punk->m_HoldsAttackToken);
        EXPECT_EQ(FactionRig::Mode(*punk), CAttackingEnemyAI::MODE_ATTACK_IDLE);
    }

    // Shoot draws a combo from the seeded generator and plays its first blow.
    FactionRig   w;
    CStreetPunk* punk = AddPunk(w);
    punk->SetSightTarget(w.AddTarget(FactionRig::At(1.2f)));
    x_srand(7);
    const int expected = x_irand(1, 3);
    x_srand(7);
    punk->Shoot();
    EXPECT_EQ(punk->m_Combo, expected);
    EXPECT_EQ(punk->m_ComboStep, 1);
    EXPECT_EQ(FactionRig::Mode(*punk), CStreetPunk::ComboAttackMode(expected, 1));
    // A hit breaks the combo.
    CDamageInfo hit(1.0f, 1);
    punk->DoDamageReaction(hit, 0.0f);
    EXPECT_EQ(punk->m_Combo, 0);
}

// The signed yaw has only an upper bound; the distance is squared against 2.89.
TEST(StreetPunk, PositionToStrike)
{
    FactionRig   w;
    CStreetPunk* punk   = AddPunk(w);
    CActor*      target = w.AddTarget(FactionRig::At(1.0f));
    EXPECT_FALSE(punk->IsInPositionToAttack()); // no target yet
    punk->SetSightTarget(target);
    // Which side a positive yaw lies on is the actor's convention: find it.
    target->SetPosition(FactionRig::At(1.0f, 30.0f));
    const float side = punk->YawToObject(target) > 0.0f ? 1.0f : -1.0f;
    const struct
    {
        float distance;
        float yawDegrees; // signed as YawToObject answers
        bool  inPosition;
    } cases[] = {
        {1.0f, 0.0f, true},   {1.69f, 0.0f, true},  {1.71f, 0.0f, false},  {1.0f, 14.0f, true},   {1.0f, 16.0f, false},
        {1.0f, -16.0f, true}, {1.0f, -90.0f, true}, {1.0f, -170.0f, true}, {1.0f, 170.0f, false},
    };
    for (const auto& c : cases)
    {
        target->SetPosition(FactionRig::At(c.distance, side * c.yawDegrees));
        EXPECT_EQ(punk->IsInPositionToAttack(), c.inPosition) << c.distance << " at " << c.yawDegrees;
    }

    // A blow ending with the target out of position ends the combo.
    target->SetPosition(FactionRig::At(1.0f, side * 20.0f));
    ASSERT_TRUE(punk->RequestAttackToken(0));
    punk->SetComboAndAttack(2, 1);
    punk->HandleEndOfAnimation();
    EXPECT_EQ(punk->m_Combo, 0);
    EXPECT_FALSE(punk->m_HoldsAttackToken);
}

// Two punks on one target take two melee positions one unit from it;
// without a token a punk waits in AttackIdle.
TEST(StreetPunk, SurroundsAtTheOppositeMeleePosition)
{
    FactionRig   w;
    CActor*      target = w.AddTarget(vector3(0.0f, 0.0f, 0.0f));
    CStreetPunk* first  = AddPunk(w, vector3(0.0f, 0.0f, 5.0f), "AtMd = 1\n");
    CStreetPunk* second = AddPunk(w, vector3(0.3f, 0.0f, 6.0f), "AtMd = 1\n");
    for (CStreetPunk* p : {first, second})
    {
        p->SetSightTarget(target);
        p->m_PathComplete = 1;
        ASSERT_TRUE(p->SetState(CStreetPunk::STATE_SURROUND));
    }
    first->AdvanceSurroundState(FactionRig::dt);
    second->AdvanceSurroundState(FactionRig::dt);
    EXPECT_TRUE(first->IsInMovementMode());
    const vector3 a = first->m_DesiredPosition, b = second->m_DesiredPosition;
    EXPECT_NEAR(std::sqrt(a.x * a.x + a.z * a.z), 1.0f, 1e-3f);
    EXPECT_NEAR(std::sqrt(b.x * b.x + b.z * b.z), 1.0f, 1e-3f);
    EXPECT_GT((a - b).Length(), 0.5f); // not the same slot

    // Standing on its spot: AttackIdle and a token (the mediator hands out one).
    for (CStreetPunk* p : {first, second})
    {
        p->SetPosition(p == first ? a : b);
        p->SetRotations(0.0f, p->WorldYawTo(*target), 0.0f);
        p->SetMode(CAttackingEnemyAI::MODE_ATTACK_IDLE);
    }
    for (int frame = 0; frame < 3; ++frame)
    {
        first->AdvanceSurroundState(FactionRig::dt);
        second->AdvanceSurroundState(FactionRig::dt);
        w.mediator->Update(FactionRig::dt);
    }
    EXPECT_EQ(FactionRig::Mode(*first), CAttackingEnemyAI::MODE_ATTACK_IDLE);
    EXPECT_EQ(FactionRig::Mode(*second), CAttackingEnemyAI::MODE_ATTACK_IDLE);
    EXPECT_EQ(first->m_ReadyToStrike + second->m_ReadyToStrike, 1);
    CStreetPunk* waiting = first->m_ReadyToStrike ? second : first;
    EXPECT_FALSE(waiting->ShouldShoot());
    EXPECT_FALSE(waiting->m_HoldsAttackToken);

    // Leaving the spot frees the token.
    CStreetPunk* striker = first->m_ReadyToStrike ? first : second;
    striker->SetPosition(striker->m_Position * 3.0f);
    striker->AdvanceSurroundState(FactionRig::dt);
    EXPECT_FALSE(striker->m_HoldsAttackToken);
    EXPECT_FALSE(striker->m_ReadyToStrike);
}

TEST(StreetPunk, WithoutASlotItHeadsForTheTarget)
{
    FactionRig   w;
    CActor*      target = w.AddTarget(vector3(0.0f, 0.0f, 0.0f));
    CStreetPunk* punk   = AddPunk(w, vector3(0.0f, 0.0f, 5.0f));
    punk->SetSightTarget(target);
    punk->m_PathComplete = 1;
    ASSERT_TRUE(punk->SetState(CStreetPunk::STATE_SURROUND));
    // A level without a mediator answers -1 for every slot.
    w.level.m_pAttackMediator = nullptr;
    punk->AdvanceSurroundState(FactionRig::dt);
    EXPECT_NEAR(punk->m_DesiredPosition.x, 0.0f, 1e-5f);
    EXPECT_NEAR(punk->m_DesiredPosition.z, 0.0f, 1e-5f);
    EXPECT_TRUE(punk->IsInMovementMode());
    w.level.m_pAttackMediator = w.mediator;
}

// At 10 units exactly it still surrounds; beyond, it runs for cover only
// with a new target; in cover a target within 8 units brings it back.
TEST(StreetPunk, SurroundRangeAndCover)
{
    const struct
    {
        const char* name;
        float       distance;
        int         newTarget;
        int         state;
    } cases[] = {
        {"at ten units", 10.0f, 1, CStreetPunk::STATE_SURROUND},
        {"beyond, new target", 10.1f, 1, CCoverUsingEnemyAI::STATE_TAKE_COVER},
        {"beyond, no new target", 10.1f, 0, CStreetPunk::STATE_SURROUND},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FactionRig   w;
        CStreetPunk* punk = AddPunk(w);
        punk->SetSightTarget(w.AddTarget(FactionRig::At(c.distance)));
        punk->m_PathComplete = 1;
        ASSERT_TRUE(punk->SetState(CStreetPunk::STATE_SURROUND));
        punk->m_SearchAgain = u8(c.newTarget);
        punk->AdvanceSurroundState(FactionRig::dt);
        EXPECT_EQ(punk->StateId(), c.state);
    }

    FactionRig   w;
    CStreetPunk* punk   = AddPunk(w);
    CActor*      target = w.AddTarget(FactionRig::At(12.0f));
    punk->SetSightTarget(target);
    ASSERT_TRUE(punk->SetState(CCoverUsingEnemyAI::STATE_TAKE_COVER));
    CAIMarker* cover = w.AddCover(vector3(0.0f, 0.0f, -4.0f), 3);
    punk->SetCoverObject(cover);
    punk->AdvanceTakeCoverState(FactionRig::dt);
    EXPECT_TRUE(punk->IsInMovementMode());
    // At the cover position: the cover idle, and it never pops out.
    punk->SetPosition(cover->CoverPosition(punk));
    punk->AdvanceTakeCoverState(FactionRig::dt);
    EXPECT_EQ(FactionRig::Mode(*punk), punk->GetCoverIdle());
    punk->m_pMode->m_TimeInMode = 100.0f;
    punk->m_TimeToPopout        = 0.0f;
    punk->AdvanceCoverDuckIdle(FactionRig::dt);
    EXPECT_EQ(FactionRig::Mode(*punk), punk->GetCoverIdle());
    EXPECT_FALSE(punk->m_HoldsAttackToken);
    // The target comes within 8 units: straight back to Surround.
    target->SetPosition(punk->m_Position + vector3(0.0f, 0.0f, -7.9f));
    punk->AdvanceTakeCoverState(FactionRig::dt);
    EXPECT_EQ(punk->StateId(), CStreetPunk::STATE_SURROUND);
    // No cover found at all: back to Surround with the new-target flag cleared.
    target->SetPosition(punk->m_Position + vector3(0.0f, 0.0f, -12.0f));
    ASSERT_TRUE(punk->SetState(CCoverUsingEnemyAI::STATE_TAKE_COVER));
    punk->SetCoverObject(nullptr);
    punk->m_SearchAgain  = 1;
    punk->m_SearchResult = CCoverUsingEnemyAI::SEARCH_NONE;
    punk->AdvanceTakeCoverState(FactionRig::dt);
    EXPECT_EQ(punk->StateId(), CStreetPunk::STATE_SURROUND);
    EXPECT_FALSE(punk->m_SearchAgain);
}

TEST(StreetPunk, SelectTaskAndNewTargets)
{
    FactionRig   w;
    CStreetPunk* punk   = AddPunk(w);
    CActor*      target = w.AddTarget(FactionRig::At(4.0f));
    ASSERT_TRUE(punk->SetState(CTargettingEnemyAI::STATE_PATROL));
    punk->SetSightTarget(target);
    punk->SelectTask();
    EXPECT_EQ(punk->StateId(), CStreetPunk::STATE_SURROUND);
    EXPECT_TRUE(punk->m_SearchAgain);
    ASSERT_TRUE(punk->RequestAttackToken(0));
    punk->SetSightTarget(nullptr);
    punk->SelectTask();
    EXPECT_EQ(punk->StateId(), CTargettingEnemyAI::STATE_PATROL);
    EXPECT_FALSE(punk->m_HoldsAttackToken);
    ASSERT_TRUE(punk->SetState(CCoverUsingEnemyAI::STATE_TAKE_COVER));
    punk->SelectTask();
    EXPECT_EQ(punk->StateId(), CTargettingEnemyAI::STATE_PATROL);
}

// Run frame by frame (no animations move it, so it stands at its melee
// position from the start): a punk that sees the player surrounds it, gets
// the token through the mediator and strikes the first blow of a combo.
TEST(StreetPunk, SeesThePlayerSurroundsAndStrikes)
{
    FactionRig   w;
    CPlayer*     player = w.AddPlayer(FactionRig::At(1.0f));
    CStreetPunk* punk   = AddPunk(w, vector3(0.0f, 0.0f, 0.0f),
                                  "AtMd = 1\nSGTR = 15\nMSpd = 3\nTSpd = 360\nAITy = 2\nCTTy = 255\nTBTy = 255\n");
    ASSERT_TRUE(punk->SetState(CTargettingEnemyAI::STATE_PATROL));
    int surround = -1, strike = -1, combo = 0;
    for (int frame = 0; frame < 900 && strike < 0; ++frame)
    {
        w.Step({punk});
        if (surround < 0 && punk->StateId() == CStreetPunk::STATE_SURROUND)
            surround = frame;
        const int mode = FactionRig::Mode(*punk);
        if (mode >= CStreetPunk::MODE_ATTACK_SWING && mode <= CStreetPunk::MODE_ATTACK_OVERHEAD)
        {
            strike = frame;
            combo  = punk->m_Combo;
            EXPECT_EQ(mode, CStreetPunk::ComboAttackMode(combo, 1));
        }
    }
    ASSERT_GE(surround, 0);
    ASSERT_GT(strike, surround);
    EXPECT_GE(combo, 1);
    EXPECT_LE(combo, 3);
    EXPECT_TRUE(punk->m_HoldsAttackToken);
    EXPECT_LE(punk->TargetDistance2D(), 1.7f);
    EXPECT_EQ(punk->SightTarget(), player);
}
