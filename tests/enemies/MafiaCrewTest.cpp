// The armoured crew member: its tables in front of the common enemy's, the
// aim before each shot, volleys of three, the armour break's taunt and
// strafes, the turn at walls and the weak-point reaction.
#include "enemies/factions/MafiaCrew.h"

#include "FactionRig.h"
#include "actors/DamageInfo.h"
#include "collision/Collision.h"
#include "collision/movement/CollisionResponse.h"

namespace
{
// This ends in a newline so that a test can append the aim tags directly.
const char* const MafiaTags = "RNm1 = \"$/shotgun.atr\"\nARDi = 10\nCVRR = 10\nAtMd = 0\n";
}

TEST(MafiaCrew, TablesPropertiesAndDefaults)
{
    // The row names its table, so one loop can check both modes and states; the index is the place
    // within that table.
    struct MafiaRow
    {
        const CActorModeInfo* table;
        int                   index;
        int                   id;
        const char*           name;
        int                   priority;
        u32                   flags;
    };
    const MafiaRow rows[] = {
        {CMafiaCrew::m_ModeTable, 0, 112, "Aim", 0, 0},
        {CMafiaCrew::m_ModeTable, 1, 113, "Taunt", 0, 0},
        {CMafiaCrew::m_ModeTable, 2, 114, "StrafeAttackLeft", 0, 0},
        {CMafiaCrew::m_ModeTable, 3, 115, "StrafeAttackRight", 0, 0},
        {CMafiaCrew::m_ModeTable, 4, 116, "ReactionWeakpoint", 901, 0},
        {CMafiaCrew::m_StateTable, 0, 16, "AimState", 0, 0x40000000},
        {CMafiaCrew::m_StateTable, 1, 17, "ArmorBreakState", 0, 0x40000000},
    };
    for (const MafiaRow& r : rows)
    {
        const CActorModeInfo& row = r.table[r.index];
        EXPECT_EQ(row.m_Id, r.id);
        EXPECT_STREQ(row.m_Name, r.name);
        EXPECT_EQ(row.m_Priority, r.priority);
        EXPECT_EQ(row.m_Flags, r.flags);
        EXPECT_TRUE(row.m_Setup && row.m_Advance && row.m_Exit);
        // Unlike the law militia's states, these have no task list, not even the two state rows.
        EXPECT_EQ(row.m_Tasks, nullptr);
    }
    EXPECT_EQ(CMafiaCrew::m_ModeTable[5].m_Id, 0);
    EXPECT_EQ(CMafiaCrew::m_StateTable[2].m_Id, 0);
    EXPECT_EQ(CMafiaCrew::m_ModeHierarchy.m_pParent, &CBadguy::m_ModeHierarchy);
    EXPECT_EQ(CMafiaCrew::m_StateHierarchy.m_pParent, &CBadguy::m_StateHierarchy);

    EXPECT_STREQ(CMafiaCrew::MemberProperties[0].tag, "ADMn");
    EXPECT_EQ(CMafiaCrew::MemberProperties[0].type, CProperty::TYPE_FLOAT);
    EXPECT_STREQ(CMafiaCrew::MemberProperties[1].tag, "ADMx");
    EXPECT_EQ(CMafiaCrew::MemberProperties[1].type, CProperty::TYPE_FLOAT);
    EXPECT_EQ(CMafiaCrew::MemberProperties[2].tag, nullptr);

    FactionRig  w;
    CMafiaCrew* m = w.Add<CMafiaCrew>(MafiaTags);
    // Both ends of the aim delay default to the same 2 seconds, so without the tags there is no
    // spread in the aiming time.
    EXPECT_EQ(m->m_AimDelayMin, 2.0f);
    EXPECT_EQ(m->m_AimDelayMax, 2.0f);
    EXPECT_EQ(m->m_ShotsLeft, 3);
    // Begun into Patrol; names reach the states below its own.
    EXPECT_EQ(m->StateId(), CBadguy::STATE_PATROL);
    EXPECT_STREQ(m->StateName(17), "ArmorBreakState");
    // State 15 is not in the crew member's own table, which ends after 17, so this name is found
    // through the parent link.
    EXPECT_STREQ(m->StateName(15), "Reload");
    // The two values differ from the defaults and from each other, so swapped fields would be
    // noticed.
    FactionRig::Read(*m, "ADMn = 0.5\nADMx = 1.5\n");
    EXPECT_EQ(m->m_AimDelayMin, 0.5f);
    EXPECT_EQ(m->m_AimDelayMax, 1.5f);
}

// Equal ends aim exactly that long; three shot animations, then a reload and
// the count starts again.
TEST(MafiaCrew, AimsThenFiresVolleysOfThree)
{
    FactionRig  w;
    CMafiaCrew* m = w.Add<CMafiaCrew>(std::string(MafiaTags) + "ADMn = 0.25\nADMx = 0.25\n");
    m->SetSightTarget(w.AddTarget(FactionRig::At(8.0f)));
    ASSERT_TRUE(m->SetState(CMafiaCrew::STATE_AIM));
    EXPECT_EQ(m->m_AimTimeLeft, 0.25f);
    EXPECT_EQ(FactionRig::Mode(*m), CMafiaCrew::MODE_AIM);
    // Taking 0.25 from 0.25 leaves exactly zero, and that still counts as aiming. The attack
    // begins when the time drops below zero, here with the extra 0.001.
    m->AdvanceAimState(0.25f);
    EXPECT_EQ(m->StateId(), CMafiaCrew::STATE_AIM);
    m->AdvanceAimState(0.001f);
    EXPECT_EQ(m->StateId(), CAttackingEnemyAI::STATE_ATTACK);

    // The list mixes the standing shot with the one from cover, since both have to count towards
    // the same volley.
    const int shots[] = {CBadguy::MODE_ATTACK, CBadguy::MODE_COVER_DUCK_SHOOT, CBadguy::MODE_ATTACK};
    for (int i = 0; i < 3; ++i)
    {
        m->SetMode(shots[i]);
        // The shot is counted when its animation ends, not when it starts. The count goes from 3
        // to 2 to 1, with a return to aiming after each; the third end sets it back to 3 and
        // starts the reload.
        m->HandleEndOfAnimation();
        if (i < 2)
        {
            EXPECT_EQ(m->StateId(), CMafiaCrew::STATE_AIM) << i;
            EXPECT_EQ(m->m_ShotsLeft, 2 - i);
        }
    }
    EXPECT_EQ(m->m_ShotsLeft, 3);
    EXPECT_EQ(m->StateId(), CBadguy::STATE_RELOAD);
}

TEST(MafiaCrew, ArmourBreakTauntsThenStrafesIntoCover)
{
    FactionRig  w;
    CMafiaCrew* m = w.Add<CMafiaCrew>(MafiaTags);
    m->SetMode(CBadguy::MODE_ATTACK_IDLE);
    // The state changes at once, but the taunt is just marked as pending, so the running attack
    // idle is not cut short.
    m->HandleArmorDestroyed();
    EXPECT_EQ(m->StateId(), CMafiaCrew::STATE_ARMOR_BREAK);
    EXPECT_EQ(m->m_ArmorBreakPending, 1);
    // The taunt waits for the end of the current animation.
    m->HandleEndOfAnimation();
    EXPECT_EQ(FactionRig::Mode(*m), CMafiaCrew::MODE_TAUNT);
    EXPECT_EQ(m->m_ArmorBreakPending, 0);
    EXPECT_EQ(m->m_StrafeTimeLeft, 3.0f);

    // While taunting: no reaction, and a weak-point hit waits.
    m->m_ReactionDamage = 1000.0f;
    CDamageInfo info(50.0f, 3);
    m->DoDamageReaction(info, 0.5f);
    EXPECT_EQ(FactionRig::Mode(*m), CMafiaCrew::MODE_TAUNT);
    // The hit is kept as a pending mark. The end of the taunt leads into a strafe first, and the
    // mark outlasts it.
    m->HandleWeakpointHit();
    m->HandleEndOfAnimation();
    const int strafe = FactionRig::Mode(*m);
    // Either side is accepted, as the test does not fix which one is chosen.
    EXPECT_TRUE(strafe == CMafiaCrew::MODE_STRAFE_ATTACK_LEFT || strafe == CMafiaCrew::MODE_STRAFE_ATTACK_RIGHT);
    EXPECT_EQ(m->m_WeakpointPending, 1);

    // Left and right strafes run down the same 3 seconds, so the test spends 179 steps in one and
    // finishes in the other. The last call overshoots, yet the time left is exactly zero because
    // it is not allowed to go negative.
    for (int i = 0; i < 179; ++i)
        m->AdvanceStrafeLMode(FactionRig::dt);
    EXPECT_EQ(m->StateId(), CMafiaCrew::STATE_ARMOR_BREAK);
    m->AdvanceStrafeRMode(2.0f * FactionRig::dt);
    EXPECT_EQ(m->m_StrafeTimeLeft, 0.0f);
    EXPECT_EQ(m->StateId(), CBadguy::STATE_TAKE_COVER);

    // Once out of the taunt the weak-point reaction plays, then the attack idle.
    m->SetMode(CBadguy::MODE_IDLE);
    m->HandleEndOfAnimation();
    EXPECT_EQ(FactionRig::Mode(*m), CMafiaCrew::MODE_REACTION_WEAKPOINT);
    EXPECT_EQ(m->m_WeakpointPending, 0);
    m->HandleEndOfAnimation();
    EXPECT_EQ(FactionRig::Mode(*m), CBadguy::MODE_ATTACK_IDLE);
}

// Each case: the state, the strafe, the other actor's kind bits and the
// normal's up part; the strafe afterwards.
TEST(MafiaCrew, StrafeTurnsBackAtSteepWalls)
{
    struct Case
    {
        bool  armourBreak;
        int   strafe;
        // Bits 0x2, 0x4 and 0x100 turn the strafe round, while 0x8 does not.
        s32   kinds;
        // This is the cosine of the surface's tilt: 0 is a vertical wall and 0.5 a slope of 60
        // degrees, and both turn it. At 0.707, about 45 degrees, the surface no longer counts as
        // steep, so the limit itself is excluded.
        float up;
        int   after;
    };
    const int  L       = CMafiaCrew::MODE_STRAFE_ATTACK_LEFT;
    const int  R       = CMafiaCrew::MODE_STRAFE_ATTACK_RIGHT;
    const Case cases[] = {
        {true, L, 0x2, 0.0f, R},   {true, R, 0x4, 0.0f, L}, {true, L, 0x100, 0.5f, R}, {true, L, 0x8, 0.0f, L},
        {true, L, 0x2, 0.707f, L}, {true, R, 0x2, 0.9f, R}, {false, L, 0x2, 0.0f, L},
    };
    for (const Case& c : cases)
    {
        FactionRig  w;
        CMafiaCrew* m = w.Add<CMafiaCrew>(MafiaTags);
        // Without the armour break the crew member stays out of that state, and the last row shows
        // that the same wall then has no effect.
        if (c.armourBreak)
            m->HandleArmorDestroyed();
        m->m_ArmorBreakPending = 0;
        m->SetMode(c.strafe);
        CActor* wall      = w.AddTarget(FactionRig::At(1.0f));
        wall->m_TypeFlags = c.kinds;
        CCollision face;
        // The z part fills the normal up to unit length: an up part of 0.5 gives the root of 0.75,
        // about 0.866.
        face.m_Contact.m_Normal = vector3(0.0f, c.up, std::sqrt(1.0f - c.up * c.up));
        CCollisionResponse response;
        m->HandleCollisionToActor(*wall, face, response);
        EXPECT_EQ(FactionRig::Mode(*m), c.after) << c.kinds << " " << c.up;
    }
}

TEST(MafiaCrew, ThreatsLeadToCoverAndAnEmptyGunToAReload)
{
    FactionRig  w;
    CMafiaCrew* m = w.Add<CMafiaCrew>(MafiaTags);
    m->HandleBeingShotAt(*w.AddTarget(FactionRig::At(5.0f)));
    EXPECT_EQ(m->StateId(), CBadguy::STATE_TAKE_COVER);

    CAIWeapon* weapon = m->PrimaryWeapon();
    ASSERT_NE(weapon, nullptr);
    // An empty clip does not interrupt aiming. The same update leads to a reload once the state is
    // taking cover, so the two halves differ in nothing but the state.
    weapon->m_ClipCount = 0;
    ASSERT_TRUE(m->SetState(CMafiaCrew::STATE_AIM));
    m->DoInfrequentUpdate(FactionRig::dt);
    EXPECT_EQ(m->StateId(), CMafiaCrew::STATE_AIM);
    ASSERT_TRUE(m->SetState(CBadguy::STATE_TAKE_COVER));
    m->DoInfrequentUpdate(FactionRig::dt);
    EXPECT_EQ(m->StateId(), CBadguy::STATE_RELOAD);

    // Dead, the armour's loss changes nothing.
    CMafiaCrew* dead = w.Add<CMafiaCrew>(MafiaTags);
    CActorHealth::Find(*dead)->SetHealth(0.0f, 1, 0);
    ASSERT_TRUE(dead->IsDead());
    // The state is remembered instead of named, since the point is that it stays the same,
    // whatever it is.
    const int before = dead->StateId();
    dead->HandleArmorDestroyed();
    EXPECT_EQ(dead->StateId(), before);
}
