// The Pinder crew: its tables, the sideways break-out at a paired marker,
// strafing to the pair while shooting and running once the magazine is dry.
#include "enemies/factions/PinderCrew.h"

#include "FactionRig.h"

namespace
{
CPinderCrew* AddPinderCrew(FactionRig& w, const vector3& p = vector3(0.0f, 0.0f, 0.0f))
{
    return w.Add<CPinderCrew>("RNm1 = \"$/shotgun.atr\"\nWRg1 = 20\nAtMd = 0\n", p);
}
} // namespace

TEST(PinderCrew, TablesStandInFrontOfTheCommonEnemy)
{
    const struct
    {
        int         id;
        const char* name;
        int         priority;
        u32         flags;
    } rows[] = {
        {112, "CounterDeath", 1100, 0x01800000},    {117, "CoverWallReload", 700, 0x00400000},
        {118, "CoverDuckReload", 700, 0x00400000},  {115, "StrafeOutLeft", 500, 0x00400000},
        {116, "StrafeOutRight", 500, 0x00400000},   {113, "StrafeShootLeft", 500, 0x02000000},
        {114, "StrafeShootRight", 500, 0x02000000},
    };
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(CPinderCrew::m_ModeTable[i].m_Id, rows[i].id);
        EXPECT_STREQ(CPinderCrew::m_ModeTable[i].m_Name, rows[i].name);
        EXPECT_EQ(CPinderCrew::m_ModeTable[i].m_Priority, rows[i].priority);
        EXPECT_EQ(CPinderCrew::m_ModeTable[i].m_Flags, rows[i].flags);
    }
    EXPECT_EQ(CPinderCrew::m_ModeTable[7].m_Id, 0);
    const CActorModeInfo& state = CPinderCrew::m_StateTable[0];
    EXPECT_EQ(state.m_Id, 16);
    EXPECT_STREQ(state.m_Name, "StrafeToCover");
    EXPECT_EQ(state.m_Flags, 0x40000000u);
    EXPECT_EQ(state.m_Tasks[0], &CBaseAI::TaskPathfind);
    EXPECT_EQ(state.m_Tasks[1], &CBaseEnemyAI::TaskSelectTask);
    EXPECT_EQ(state.m_Tasks[2], nullptr);
    EXPECT_EQ(CPinderCrew::m_StateTable[1].m_Id, 0);
    EXPECT_EQ(CPinderCrew::m_ModeHierarchy.m_pParent, &CBadguy::m_ModeHierarchy);
    EXPECT_EQ(CPinderCrew::m_StateHierarchy.m_pParent, &CBadguy::m_StateHierarchy);
    EXPECT_EQ(CPinderCrew::MemberProperties[0].tag, nullptr);

    CPinderCrew crew;
    EXPECT_EQ(crew.m_CurrentAttack, 1);
    EXPECT_EQ(crew.State("StrafeToCover"), 16);
    const int reloads[][2] = {{52, 118}, {57, 117}, {62, 117}, {1, 81}, {46, 81}};
    for (const auto& r : reloads)
    {
        ASSERT_TRUE(crew.SetMode(r[0]));
        EXPECT_EQ(crew.GetReloadMode(), r[1]) << r[0];
    }
}

// At a paired marker the crew strafes out on the marker's side; elsewhere
// it steps out as any cover enemy.
TEST(PinderCrew, BreaksOutSidewaysAtAPairedMarker)
{
    FactionRig   w;
    CPinderCrew* crew = AddPinderCrew(w);
    crew->SetSightTarget(w.AddTarget(FactionRig::At(10.0f)));
    CAIMarker* lone = w.AddCover(vector3(0.0f, 0.0f, 0.5f), 0, CAIMarker::COVER_WALL_EDGE);
    crew->SetCoverObject(lone);
    const int plain = crew->SelectWallCoverOutMode(crew->SightTarget());
    EXPECT_NE(plain, 115);
    EXPECT_NE(plain, 116);
    for (int side : {0, 1})
    {
        CAIMarker* from = w.AddCover(vector3(0.0f, 0.0f, 0.5f), side, CAIMarker::COVER_WALL_EDGE);
        CAIMarker* to   = w.AddCover(vector3(6.0f, 0.0f, 0.5f), 0, CAIMarker::COVER_WALL_EDGE);
        from->SetPair(to);
        crew->SetCoverObject(from);
        EXPECT_EQ(crew->SelectWallCoverOutMode(crew->SightTarget()), side ? 116 : 115);
    }
}

// Out of the break-out the crew strafe-shoots to the pair; dry, it runs;
// at the pair it takes cover; without a marker it patrols.
TEST(PinderCrew, StrafesToThePairedMarker)
{
    FactionRig   w;
    CPinderCrew* crew = AddPinderCrew(w);
    crew->SetSightTarget(w.AddTarget(FactionRig::At(10.0f)));
    CAIMarker* from = w.AddCover(vector3(0.0f, 0.0f, 0.5f), 1, CAIMarker::COVER_WALL_EDGE);
    CAIMarker* to   = w.AddCover(vector3(6.0f, 0.0f, 0.5f), 0, CAIMarker::COVER_WALL_EDGE);
    from->SetPair(to);
    crew->SetCoverObject(from);
    ASSERT_TRUE(crew->SetMode(116));
    crew->HandleEndOfAnimation();
    EXPECT_EQ(FactionRig::Mode(*crew), 114);
    EXPECT_EQ(crew->StateId(), 16);
    EXPECT_EQ(crew->CoverObject(), to);
    EXPECT_EQ(crew->m_StrafeTarget, to);
    EXPECT_EQ(crew->m_StrafeFireDone, 0);
    EXPECT_NEAR((crew->m_DesiredPosition - to->m_Position).Length(), 0.0f, 1e-3f);

    // The target ahead and the pair to the side: a strafe-shoot mode.
    crew->AdvanceStrafeToCoverState(FactionRig::dt);
    const int strafing = FactionRig::Mode(*crew);
    EXPECT_TRUE(strafing == 113 || strafing == 114) << strafing;
    EXPECT_EQ(crew->m_StrafeFireDone, 0);

    // The magazine runs dry: from the next update on it just runs.
    CAIWeapon* gun = crew->PrimaryWeapon();
    ASSERT_NE(gun, nullptr);
    gun->m_UsesClip  = 1;
    gun->m_ClipCount = 0;
    crew->AdvanceStrafeToCoverState(FactionRig::dt);
    EXPECT_EQ(crew->m_StrafeFireDone, 1);
    crew->AdvanceStrafeToCoverState(FactionRig::dt);
    EXPECT_NE(FactionRig::Mode(*crew), 113);
    EXPECT_NE(FactionRig::Mode(*crew), 114);

    crew->SetPosition(to->m_Position + vector3(1.4f, 0.0f, 0.0f));
    crew->AdvanceStrafeToCoverState(FactionRig::dt);
    EXPECT_EQ(crew->StateId(), 13);

    ASSERT_TRUE(crew->SetState(16));
    crew->SetCoverObject(nullptr);
    crew->AdvanceStrafeToCoverState(FactionRig::dt);
    EXPECT_EQ(crew->StateId(), 5);
}

// The strafe-shoot movement: its own strafe modes, the common back-pedal.
TEST(PinderCrew, StrafeShootMovement)
{
    const struct
    {
        float targetDegrees; // off the way to the destination
        int   mode;          // 0: plain movement
    } cases[]    = {{10.0f, 0}, {90.0f, 114}, {-90.0f, 113}, {170.0f, 70}};
    int sides[2] = {0, 0};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.targetDegrees);
        FactionRig   w;
        CPinderCrew* crew = AddPinderCrew(w);
        crew->SetSightTarget(w.AddTarget(FactionRig::At(8.0f, c.targetDegrees)));
        crew->SetDesiredPosition(FactionRig::At(6.0f));
        crew->m_DestinationPosition = FactionRig::At(6.0f);
        crew->StrafeShootMoveToDestination(FactionRig::dt);
        const int mode = FactionRig::Mode(*crew);
        if (c.mode == 0)
            EXPECT_TRUE(mode != 113 && mode != 114 && mode != 70) << mode;
        else if (c.mode == 70)
            EXPECT_EQ(mode, 70);
        else
        {
            EXPECT_TRUE(mode == 113 || mode == 114) << mode; // the side follows the actor's yaw sign
            sides[c.targetDegrees > 0.0f] = mode;
        }
    }
    EXPECT_NE(sides[0], sides[1]);
}
