// The Vexil crew: its tables in front of the common enemy's, the random
// head accessories, taunts, the choice between sweeping and aimed fire, the
// sweep itself and its task selection.
#include "enemies/factions/VexilCrew.h"

#include "FactionRig.h"
#include "actors/DamageInfo.h"
#include "enemies/factions/VexilAccessories.h"

#include <cmath>

namespace
{
CVexilCrew* AddVexilCrew(FactionRig& w, const std::string& more = "", const vector3& p = vector3(0.0f, 0.0f, 0.0f))
{
    return w.Add<CVexilCrew>("RNm1 = \"$/shotgun.atr\"\nWRg1 = 20\nAtMd = 0\nNoAc = 1\n" + more, p);
}

struct VexilRow
{
    int         id;
    const char* name;
    int         priority;
    u32         flags;
};

void ExpectVexilRows(const CActorModeInfo* table, std::initializer_list<VexilRow> rows)
{
    int i = 0;
    for (const VexilRow& r : rows)
    {
        EXPECT_EQ(table[i].m_Id, r.id) << i;
        EXPECT_STREQ(table[i].m_Name, r.name);
        EXPECT_EQ(table[i].m_Priority, r.priority) << r.name;
        EXPECT_EQ(table[i].m_Flags, r.flags) << r.name;
        EXPECT_TRUE(table[i].m_Setup && table[i].m_Advance && table[i].m_Exit) << r.name;
        EXPECT_EQ(table[i].m_Tasks, nullptr) << r.name;
        ++i;
    }
    EXPECT_EQ(table[i].m_Id, 0);
}
} // namespace

TEST(VexilCrew, TablesStandInFrontOfTheCommonEnemy)
{
    ExpectVexilRows(CVexilCrew::m_ModeTable, {{112, "Taunt", 600, 0x20000000},
                                              {113, "Counter", 1100, 0x21800000},
                                              {115, "AimedAttack", 500, 0x04000000},
                                              {114, "PreAim", 500, 0},
                                              {116, "PostAim", 500, 0}});
    EXPECT_EQ(CVexilCrew::m_StateTable[0].m_Id, 0);
    EXPECT_EQ(CVexilCrew::m_ModeHierarchy.m_pParent, &CBadguy::m_ModeHierarchy);
    EXPECT_EQ(CVexilCrew::m_StateHierarchy.m_pParent, &CBadguy::m_StateHierarchy);

    CVexilCrew crew;
    EXPECT_EQ(crew.m_AimedAttackChance, 25);
    EXPECT_EQ(crew.m_CoverHealth, 40);
    EXPECT_EQ(crew.m_CoverOnNewTarget, 0);
    EXPECT_EQ(crew.m_NoAccessories, 0);
    EXPECT_EQ(crew.m_SweepSpeed, 3.0f);
    EXPECT_EQ(crew.m_CurrentAttack, 1);
    EXPECT_EQ(crew.m_CounterOffset.z, -0.88f);
    // Names reach the own rows first and the common enemy's behind them.
    EXPECT_TRUE(crew.SetMode("PostAim"));
    EXPECT_EQ(FactionRig::Mode(crew), 116);
    EXPECT_TRUE(crew.SetMode("Reload"));
    EXPECT_EQ(FactionRig::Mode(crew), 81);
    EXPECT_STREQ(crew.StateName(15), "Reload");

    FactionRig  w;
    CVexilCrew* read = AddVexilCrew(w, "AtCh = 70\nCvHl = 55\nACov = \"true\"\n");
    EXPECT_EQ(read->m_AimedAttackChance, 70);
    EXPECT_EQ(read->m_CoverHealth, 55);
    EXPECT_EQ(read->m_CoverOnNewTarget, 1);
    EXPECT_EQ(read->m_NoAccessories, 1);
}

// Many seeded draws: each of glasses and bandana about half, the cap about
// 3/8, never all three; the slots take the wearer's files and hot point.
TEST(VexilAccessories, DrawsAndDresses)
{
    x_srand(103);
    int       glasses = 0, bandana = 0, cap = 0, capKinds[5] = {};
    const int draws = 4000;
    for (int i = 0; i < draws; ++i)
    {
        const VexilAccessories::CDraw d = VexilAccessories::Draw();
        glasses += d.m_Glasses;
        bandana += d.m_Bandana;
        cap += d.m_Cap != 0;
        ASSERT_GE(d.m_Cap, 0);
        ASSERT_LE(d.m_Cap, 4);
        ++capKinds[d.m_Cap];
        EXPECT_FALSE(d.m_Glasses && d.m_Bandana && d.m_Cap) << i;
    }
    EXPECT_NEAR(glasses / double(draws), 0.5, 0.04);
    EXPECT_NEAR(bandana / double(draws), 0.5, 0.04);
    EXPECT_NEAR(cap / double(draws), 0.375, 0.04);
    for (int k = 1; k <= 4; ++k)
        EXPECT_GT(capKinds[k], draws / 16) << k;

    CVexilCrew crew;
    crew.m_Accessories[1].m_TypeName = "$/kept.atr";
    VexilAccessories::CDraw d;
    d.m_Glasses = true;
    d.m_Cap     = 3;
    VexilAccessories::Dress(crew, VexilAccessories::WEARER_CREW, d);
    EXPECT_EQ(crew.m_Accessories[0].m_TypeName, "$\\Data\\Actors\\Enemy\\VexilCrew\\accessories\\VexilGlasses.atr");
    EXPECT_EQ(crew.m_Accessories[0].m_HotPointName, "HeadAccessory");
    EXPECT_EQ(crew.m_Accessories[1].m_TypeName, "$/kept.atr"); // not drawn: untouched
    EXPECT_EQ(crew.m_Accessories[1].m_HotPointName, "");
    EXPECT_EQ(crew.m_Accessories[2].m_TypeName, "$\\Data\\Actors\\Enemy\\VexilCrew\\accessories\\VexilCap3.atr");
    EXPECT_STREQ(VexilAccessories::BandanaType(VexilAccessories::WEARER_MILITIA),
                 "$\\Data\\Actors\\Enemy\\VexilMilitia\\accessories\\VXMBandana.atr");
    EXPECT_STREQ(VexilAccessories::CapType(VexilAccessories::WEARER_MILITIA, 4),
                 "$\\Data\\Actors\\Enemy\\VexilMilitia\\accessories\\VXMCap4.atr");
    EXPECT_EQ(VexilAccessories::CapType(VexilAccessories::WEARER_CREW, 5), nullptr);

    // NoAc leaves every slot as the properties gave it; without it Begin
    // draws, and a type file that does not load leaves its slot empty.
    FactionRig  w;
    CVexilCrew* bare = AddVexilCrew(w, "AcN2 = \"$/kept.atr\"\n");
    EXPECT_EQ(bare->m_Accessories[0].m_TypeName, "");
    EXPECT_EQ(bare->m_Accessories[1].m_TypeName, "$/kept.atr");
    EXPECT_EQ(bare->m_Accessories[2].m_TypeName, "");
    bool dressed = false;
    for (int i = 0; i < 8 && !dressed; ++i)
    {
        CVexilCrew* worn = w.Add<CVexilCrew>("RNm1 = \"$/shotgun.atr\"\n", vector3(float(i), 0.0f, 0.0f));
        for (const auto& slot : worn->m_Accessories)
        {
            dressed = dressed || !slot.m_TypeName.empty();
            EXPECT_EQ(slot.m_pAccessory, nullptr);
            EXPECT_EQ(slot.m_Active, 0);
        }
    }
    EXPECT_TRUE(dressed);
}

// A hurt player makes a taunt wanted 40 times in 100; it plays only from
// AttackIdle with the pause timer stopped; a hit cancels it.
TEST(VexilCrew, TauntsAfterHurtingThePlayer)
{
    FactionRig  w;
    CVexilCrew* crew   = AddVexilCrew(w);
    CPlayer*    player = w.AddPlayer(FactionRig::At(6.0f));
    CVexilCrew* other  = AddVexilCrew(w, "", vector3(3.0f, 0.0f, 0.0f));
    int         wanted = 0;
    for (int i = 0; i < 2000; ++i)
    {
        crew->m_TauntWanted = 0;
        crew->HandleNotificationOfDamage(*player, CDamageInfo(5.0f, 1));
        wanted += crew->m_TauntWanted;
    }
    EXPECT_NEAR(wanted / 2000.0, 0.4, 0.04);
    crew->m_TauntWanted = 0;
    for (int i = 0; i < 50; ++i)
    {
        crew->HandleNotificationOfDamage(*player, CDamageInfo(0.0f, 1));
        crew->HandleNotificationOfDamage(*other, CDamageInfo(5.0f, 1));
    }
    EXPECT_EQ(crew->m_TauntWanted, 0);

    crew->m_TauntWanted = 1;
    ASSERT_TRUE(crew->SetMode(1));
    crew->DoInfrequentUpdate(FactionRig::dt);
    EXPECT_EQ(FactionRig::Mode(*crew), 1); // not from Idle
    ASSERT_TRUE(crew->SetMode(46));
    crew->DoInfrequentUpdate(FactionRig::dt);
    EXPECT_EQ(FactionRig::Mode(*crew), 112);
    EXPECT_EQ(crew->m_TauntWanted, 0);
    crew->HandleEndOfAnimation();
    EXPECT_NE(FactionRig::Mode(*crew), 112);
    EXPECT_EQ(crew->m_TauntTimer.m_State, CAITimer::RUNNING);
    EXPECT_GE(crew->m_TauntTimer.TimeLeft(), 1.5f);
    EXPECT_LE(crew->m_TauntTimer.TimeLeft(), 3.0f);
    // Within the pause no second taunt.
    crew->m_TauntWanted = 1;
    ASSERT_TRUE(crew->SetMode(46));
    crew->DoInfrequentUpdate(FactionRig::dt);
    EXPECT_EQ(FactionRig::Mode(*crew), 46);
    CDamageInfo hit(1.0f, 1);
    crew->DoDamageReaction(hit, 0.0f);
    EXPECT_EQ(crew->m_TauntWanted, 0);
}

// AtCh 0: sweeping bursts only; 100: PreAim, AimedAttack, PostAim, idle.
TEST(VexilCrew, ChoosesSweepsOrAimedAttacks)
{
    for (int chance : {0, 100})
    {
        SCOPED_TRACE(chance);
        FactionRig  w;
        CVexilCrew* crew = AddVexilCrew(w, "AtCh = " + std::to_string(chance) + "\n");
        crew->SetSightTarget(w.AddTarget(FactionRig::At(6.0f)));
        for (int i = 0; i < 20; ++i)
        {
            ASSERT_TRUE(crew->SetMode(46));
            crew->Shoot();
            EXPECT_EQ(FactionRig::Mode(*crew), chance == 0 ? 47 : 114);
            EXPECT_GE(crew->m_ShotsWanted, 1);
        }
        if (chance == 0)
            continue;
        crew->Shoot(); // already in PreAim: stays
        EXPECT_EQ(FactionRig::Mode(*crew), 114);
        crew->HandleEndOfAnimation();
        EXPECT_EQ(FactionRig::Mode(*crew), 115);
        crew->HandleEndOfAnimation(); // the attack's own end leaves 115
        crew->AdvanceAttackMode(FactionRig::dt);
        ASSERT_TRUE(crew->SetMode(116));
        crew->HandleEndOfAnimation();
        EXPECT_EQ(FactionRig::Mode(*crew), 46);
    }
}

// The sweep point and direction for each kind of target.
TEST(VexilCrew, SweepingFireParameters)
{
    FactionRig  w;
    CVexilCrew* crew = AddVexilCrew(w);
    const auto  near = [](const vector3& a, const vector3& b) { return (a - b).Length() < 1e-3f; };

    // No target: the point stays, the direction is its swapped offset.
    crew->m_SweepPoint = vector3(3.0f, 0.0f, -4.0f);
    crew->SetSweepingFireParameters();
    EXPECT_TRUE(near(crew->m_SweepPoint, vector3(3.0f, 0.0f, -4.0f)));
    EXPECT_TRUE(near(crew->m_SweepDirection, vector3(-0.8f, 0.0f, 0.6f)));

    // A plain actor: its position.
    CActor* crate = w.AddTarget(vector3(0.0f, 0.0f, -5.0f));
    crew->SetSightTarget(crate);
    crew->SetSweepingFireParameters();
    EXPECT_TRUE(near(crew->m_SweepPoint, vector3(0.0f, 0.0f, -5.0f)));
    EXPECT_TRUE(near(crew->m_SweepDirection, vector3(-1.0f, 0.0f, 0.0f)));

    // A standing player straight ahead: the sweep runs across the line of
    // fire and starts one unit to one side of the aim point, either side.
    CPlayer* player = w.AddPlayer(vector3(0.0f, 0.0f, -8.0f));
    crew->SetSightTarget(player);
    const vector3 aim   = crew->PlayerAimAtPosition(*player, CBaseAI::AIM_CHEST);
    bool          sides = false, firstSide = false;
    for (int i = 0; i < 16; ++i)
    {
        crew->SetSweepingFireParameters();
        const vector3 s = crew->m_SweepDirection;
        EXPECT_NEAR(std::fabs(s.x), 1.0f, 1e-3f);
        EXPECT_NEAR(s.z, 0.0f, 1e-3f);
        EXPECT_TRUE(near(crew->m_SweepPoint, aim - s));
        if (i == 0)
            firstSide = s.x > 0.0f;
        else
            sides = sides || (s.x > 0.0f) != firstSide;
    }
    EXPECT_TRUE(sides);
    // Its fire moves 3 units a second along the sweep and crosses the aim.
    const vector3 start = crew->m_SweepPoint;
    for (int i = 0; i < 20; ++i)
        crew->UpdateAutofireAimPosition(1.0f / 60.0f);
    EXPECT_NEAR((crew->m_SweepPoint - start).Length(), 1.0f, 1e-3f);
    EXPECT_TRUE(near(crew->m_SweepPoint, aim));

    // A player running along the sweep keeps the aim point; the sweep follows him.
    for (float vx : {4.0f, -4.0f})
    {
        player->m_realVelocity = vector3(vx, 0.0f, 0.0f);
        crew->SetSweepingFireParameters();
        EXPECT_TRUE(near(crew->m_SweepPoint, crew->PlayerAimAtPosition(*player, CBaseAI::AIM_CHEST)));
        EXPECT_NEAR(crew->m_SweepDirection.x, vx > 0.0f ? 1.0f : -1.0f, 0.01f);
    }
    // Running towards the crew is not along the sweep, nor a slow walk.
    for (const vector3& v : {vector3(0.0f, 0.0f, 4.0f), vector3(0.2f, 0.0f, 0.0f)})
    {
        player->m_realVelocity = v;
        crew->SetSweepingFireParameters();
        const vector3 lead = crew->PlayerAimAtPosition(*player, CBaseAI::AIM_CHEST);
        EXPECT_TRUE(near(crew->m_SweepPoint, lead - crew->m_SweepDirection))
            << crew->m_SweepPoint.x << "," << crew->m_SweepPoint.z << " " << lead.x << "," << lead.z << " "
            << crew->m_SweepDirection.x << "," << crew->m_SweepDirection.z;
    }
    // An AI that is not a player: its chest.
    CVexilCrew* enemy = AddVexilCrew(w, "", vector3(5.0f, 0.0f, 0.0f));
    crew->SetSightTarget(enemy);
    crew->SetSweepingFireParameters();
    EXPECT_TRUE(near(crew->m_SweepPoint, enemy->AimAtPoint(CBaseAI::AIM_CHEST)));

    // In the aimed attack the fire follows the target.
    ASSERT_TRUE(crew->SetMode(115));
    const vector3 before = crew->m_SweepPoint;
    crew->UpdateAutofireAimPosition(1.0f);
    EXPECT_TRUE(near(crew->m_SweepPoint, before));
}

// Attack and AttackPause: patrol without a target, reload when dry in
// AttackIdle, cover below CvHl; a new target means Hunt, or TakeCover with ACov.
TEST(VexilCrew, TaskSelection)
{
    const struct
    {
        bool  target;
        float health;
        int   expectedState;
    } cases[] = {
        {false, 100.0f, 5},
        {true, 100.0f, 9},
        {true, 40.0f, 9},
        {true, 39.0f, 13},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.health);
        FactionRig  w;
        CVexilCrew* crew = AddVexilCrew(w);
        if (c.target)
            crew->SetSightTarget(w.AddTarget(FactionRig::At(6.0f)));
        ASSERT_TRUE(crew->SetState(9));
        crew->SetHealth(c.health);
        crew->SelectTask();
        EXPECT_EQ(crew->StateId(), c.expectedState);
    }

    for (int cover : {0, 1})
    {
        FactionRig  w;
        CVexilCrew* crew = AddVexilCrew(w, cover ? "ACov = \"true\"\n" : "");
        crew->SetSightTarget(w.AddTarget(FactionRig::At(6.0f)));
        ASSERT_TRUE(crew->SetState(5));
        crew->SelectTask();
        EXPECT_EQ(crew->StateId(), cover ? 13 : 11);
        EXPECT_EQ(crew->m_SearchAgain, cover);
    }
}
