// The Pinder militia: its tables, the charge check, the charge without
// tokens, its end after 8 s or a throw, the throw on the second attack and
// the task selection's differences.
#include "enemies/factions/PinderMilitia.h"

#include "FactionRig.h"

namespace
{
CPinderMilitia* AddPinderMilitia(FactionRig& w, const std::string& more = "")
{
    return w.Add<CPinderMilitia>("RNm1 = \"$/fists.atr\"\nWRg1 = 2\nRNm2 = \"$/fists.atr\"\nWRg2 = 2\n" + more);
}
} // namespace

TEST(PinderMilitia, TablesStandInFrontOfTheCommonEnemy)
{
    const struct
    {
        int         id;
        const char* name;
        int         priority;
        u32         flags;
    } rows[] = {{112, "CounterAttack", 500, 0x04000000},
                {113, "Counter", 1100, 0x01800000},
                {114, "Throw", 500, 0x04800000},
                {115, "Charge", 100, 0x40000000}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(CPinderMilitia::m_ModeTable[i].m_Id, rows[i].id);
        EXPECT_STREQ(CPinderMilitia::m_ModeTable[i].m_Name, rows[i].name);
        EXPECT_EQ(CPinderMilitia::m_ModeTable[i].m_Priority, rows[i].priority);
        EXPECT_EQ(CPinderMilitia::m_ModeTable[i].m_Flags, rows[i].flags);
    }
    EXPECT_EQ(CPinderMilitia::m_ModeTable[4].m_Id, 0);
    const CActorModeInfo& charge = CPinderMilitia::m_StateTable[0];
    EXPECT_EQ(charge.m_Id, 16);
    EXPECT_STREQ(charge.m_Name, "ChargeAt");
    EXPECT_EQ(charge.m_Flags, 0x40000000u);
    const ModeTaskFunction tasks[] = {&CBaseAI::TaskPathfind, &CAttackingEnemyAI::TaskSelectWeapon,
                                      &CAttackingEnemyAI::TaskFireWeapon, &CBaseEnemyAI::TaskSelectTask};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(charge.m_Tasks[i], tasks[i]) << i;
    EXPECT_EQ(charge.m_Tasks[4], nullptr);
    EXPECT_EQ(CPinderMilitia::m_StateTable[1].m_Id, 0);
    EXPECT_EQ(CPinderMilitia::m_ModeHierarchy.m_pParent, &CBadguy::m_ModeHierarchy);
    EXPECT_EQ(CPinderMilitia::m_StateHierarchy.m_pParent, &CBadguy::m_StateHierarchy);

    CPinderMilitia m;
    EXPECT_EQ(m.m_ChargeChance, 50);
    EXPECT_EQ(m.m_ChargeRadius, 7.0f);
    EXPECT_EQ(m.m_CounterOffset.z, -1.25f);
    FactionRig      w;
    CPinderMilitia* read = AddPinderMilitia(w, "ChCh = 90\nChRd = 3.5\n");
    EXPECT_EQ(read->m_ChargeChance, 90);
    EXPECT_EQ(read->m_ChargeRadius, 3.5f);
}

// ChCh 100 always charges when the target first comes within ChRd, 0
// never; one check per 10 s.
TEST(PinderMilitia, ChargeCheck)
{
    const struct
    {
        int   chance;
        float distance;
        int   state;
        int   pending;
    } cases[] = {{100, 6.0f, 16, 1}, {0, 6.0f, 9, 1}, {100, 8.0f, 9, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.chance);
        FactionRig      w;
        CPinderMilitia* m = AddPinderMilitia(w, "ChCh = " + std::to_string(c.chance) + "\n");
        m->SetSightTarget(w.AddTarget(FactionRig::At(c.distance)));
        ASSERT_TRUE(m->SetState(9));
        m->AdvanceAttackState(FactionRig::dt);
        // Without a charge the attack goes on (it may pause on arrival).
        EXPECT_EQ(m->StateId() == 16, c.state == 16);
        EXPECT_EQ(m->m_ChargeCheckPending, c.pending);
    }

    FactionRig      w;
    CPinderMilitia* m = AddPinderMilitia(w, "ChCh = 0\n");
    m->SetSightTarget(w.AddTarget(FactionRig::At(6.0f)));
    ASSERT_TRUE(m->SetState(9));
    m->AdvanceAttackState(FactionRig::dt);
    ASSERT_EQ(m->m_ChargeCheckPending, 1);
    m->m_ChargeChance = 100; // a later check would charge, but none comes within 10 s
    for (int i = 0; i < 590; ++i)
        m->AdvanceAttackState(FactionRig::dt);
    EXPECT_NE(m->StateId(), 16);
    for (int i = 0; i < 20 && m->StateId() != 16; ++i)
        m->AdvanceAttackState(FactionRig::dt);
    EXPECT_EQ(m->StateId(), 16);
}

// The charge switches tokens off and back on; it ends after 8 s; at its
// melee position it strikes at once; the throw on attack slot 2 ends it.
TEST(PinderMilitia, ChargesWithoutTokens)
{
    FactionRig      w;
    CPinderMilitia* m      = AddPinderMilitia(w);
    CPlayer*        player = w.AddPlayer(FactionRig::At(5.0f));
    m->SetSightTarget(player);
    m->m_PathComplete = 1;
    ASSERT_EQ(m->m_UseMediator, 1);
    ASSERT_TRUE(m->SetState(16));
    EXPECT_EQ(m->m_UseMediator, 0);
    m->AdvanceChargeAtState(FactionRig::dt);
    EXPECT_EQ(m->m_ReadyToStrike, 0);
    EXPECT_FALSE(m->ShouldShoot());
    ASSERT_GE(m->m_MeleePosition, 0);
    m->SetPosition(m->TargetMeleePosition(m->m_MeleePosition, 0.75f));
    m->AdvanceChargeAtState(FactionRig::dt);
    EXPECT_EQ(m->m_ReadyToStrike, 1);
    EXPECT_EQ(FactionRig::Mode(*m), 46);
    m->m_StateTime = 8.1f;
    m->AdvanceChargeAtState(FactionRig::dt);
    EXPECT_EQ(m->StateId(), 9);
    EXPECT_EQ(m->m_UseMediator, 1);

    // The throw: the player is thrown, and the end of it leaves the charge.
    ASSERT_TRUE(m->SetState(16));
    m->SelectCurrentAttack(2);
    m->Shoot();
    EXPECT_EQ(FactionRig::Mode(*m), 114);
    EXPECT_EQ(player->m_pMode->m_CurrentId, CPlayer::MODE_THROWN_PINDERMILITIA);
    m->HandleEndOfAnimation();
    EXPECT_EQ(m->StateId(), 9);
    EXPECT_EQ(FactionRig::Mode(*m), 46);

    // No route: back to Attack.
    ASSERT_TRUE(m->SetState(16));
    m->m_PathComplete = 0;
    m->AdvanceChargeAtState(FactionRig::dt);
    EXPECT_EQ(m->StateId(), 9);
}

// Never to cover from Attack, nothing in TakeCover; a new target means Hunt.
TEST(PinderMilitia, TaskSelection)
{
    FactionRig      w;
    CPinderMilitia* m = AddPinderMilitia(w);
    CActor*         t = w.AddTarget(FactionRig::At(6.0f));
    m->SetSightTarget(t);
    ASSERT_TRUE(m->SetState(5));
    m->SelectTask();
    EXPECT_EQ(m->StateId(), 11);
    EXPECT_EQ(m->m_SearchAgain, 0);
    ASSERT_TRUE(m->SetState(9));
    m->m_SearchAgain  = 1;
    m->m_SearchResult = 2;
    m->SelectTask();
    EXPECT_EQ(m->StateId(), 9);
    ASSERT_TRUE(m->SetState(13));
    m->SetSightTarget(nullptr);
    m->SelectTask();
    EXPECT_EQ(m->StateId(), 13);
}
