// The helicopter boss: its tables, its marker list and searches, its ramped
// motion and turns, the phases by health, the rocket pass, the strafe, and
// the shots that may hurt it.
#include "enemies/bosses/HeloBoss.h"

#include "FactionRig.h"
#include "actors/DamageInfo.h"
#include "enemies/bosses/MinigunThug.h"
#include "particles/Particle.h"
#include "rules/events/ObjectInlineGlobalList.h"

#include <algorithm>
#include <vector>

namespace
{
// A helicopter high above the origin, health 90 so that the thirds are whole.
CHeloBoss* AddHelo(FactionRig& w, const std::string& more = "", const vector3& p = vector3(0.0f, 20.0f, 0.0f))
{
    CHeloBoss* h =
        w.Add<CHeloBoss>("MSpd = 2.0\nTSpd = 240.0\nMDM = 2.0\nStfS = 10.0\nStfD = 30.0\nStnD = 10.0\n" + more, p);
    CActorHealth::Find(*h)->m_MaxHealth = 90.0f;
    CActorHealth::Find(*h)->SetHealth(90.0f, 1, 0);
    return h;
}

CAIMarker* AddHeloMarker(FactionRig& w, const vector3& p, int index, int type = CHeloBoss::MARKER_TYPE)
{
    auto* m = new CAIMarker;
    w.level.AddActor(m, nullptr);
    m->SetPosition(p);
    m->m_MarkerType  = type;
    m->m_MarkerIndex = index;
    return m;
}

// Out of the way of the sight lines.
CMinigunThug* AddSeatedGunner(FactionRig& w, const char* name)
{
    CMinigunThug* g  = w.Add<CMinigunThug>("RNm1 = \"$/fists.atr\"\nRNm2 = \"$/fists.atr\"\nRNm3 = \"$/fists.atr\"\n",
                                          vector3(0.0f, -50.0f, 100.0f));
    g->m_RunTimeName = name;
    return g;
}

void SetHealth(CHeloBoss& h, float health) { CActorHealth::Find(h)->SetHealth(health, 1, 0); }

int StepUntilMode(FactionRig& w, CHeloBoss& h, int mode, int limit)
{
    for (int i = 0; i < limit; ++i)
    {
        if (FactionRig::Mode(h) == mode)
            return i;
        w.Step({&h});
    }
    return FactionRig::Mode(h) == mode ? limit : -1;
}
} // namespace

TEST(HeloBoss, TablesAndPropertiesAsBuilt)
{
    const struct
    {
        int         id;
        const char* name;
        bool        setup, advance;
    } states[] = {{4, "StatGunfire", true, true}, {5, "StatRocket1", true, true}, {6, "Strafe", true, true}};
    for (int i = 0; i < 3; ++i)
    {
        const CActorModeInfo& row = CHeloBoss::m_StateTable[i];
        EXPECT_EQ(row.m_Id, states[i].id);
        EXPECT_STREQ(row.m_Name, states[i].name);
        EXPECT_EQ(row.m_Priority, 0);
        EXPECT_EQ(row.m_Flags, 0u);
        EXPECT_EQ(row.m_Tasks, nullptr);
        EXPECT_EQ(row.m_Exit, nullptr);
        EXPECT_TRUE(row.m_Setup && row.m_Advance);
    }
    EXPECT_EQ(CHeloBoss::m_StateTable[3].m_Id, 0);
    EXPECT_EQ(CHeloBoss::m_StateHierarchy.m_pParent, &CBaseEnemyAI::m_StateHierarchy);

    const struct
    {
        int         id;
        const char* name;
        bool        setup, advance;
    } modes[] = {
        {22, "State1StartMoving", true, true},  {23, "State1Moving", false, true},
        {24, "State1StopMoving", false, true},  {25, "State1Idle", false, true},
        {27, "State1RunAway", true, true},      {29, "State2LeftMoveUp", true, true},
        {30, "State2LeftIdleUp", true, true},   {31, "State2LeftMoveDown", true, false},
        {28, "State2LeftIdleDown", true, true}, {32, "State3MovingToPlayer", false, true},
        {33, "State3Angled", false, true},      {34, "State3MovingAwayFromPlayer", false, true},
        {35, "State3TurnAround", false, true},  {41, "StillIdle", false, false},
    };
    const int n = int(sizeof(modes) / sizeof(modes[0]));
    for (int i = 0; i < n; ++i)
    {
        const CActorModeInfo& row = CHeloBoss::m_ModeTable[i];
        EXPECT_EQ(row.m_Id, modes[i].id) << i;
        EXPECT_STREQ(row.m_Name, modes[i].name);
        EXPECT_EQ(row.m_Priority, 900);
        EXPECT_EQ(row.m_Flags, 0u);
        EXPECT_EQ(row.m_Setup != nullptr, modes[i].setup) << row.m_Name;
        EXPECT_EQ(row.m_Advance != nullptr, modes[i].advance) << row.m_Name;
        EXPECT_EQ(row.m_Exit, nullptr);
    }
    EXPECT_EQ(CHeloBoss::m_ModeTable[n].m_Id, 0);
    EXPECT_EQ(CHeloBoss::m_ModeHierarchy.m_pParent, &CBaseEnemyAI::m_ModeHierarchy);

    const char* keys[] = {"IDly", "LDly", "MMP", "MDM", "StfS", "StfD", "RHT", "DRD", "HA", "StnD", "BMTx", "BMRT"};
    for (int i = 0; i < 12; ++i)
        EXPECT_STREQ(CHeloBoss::MemberProperties[i].tag, keys[i]);
    EXPECT_EQ(CHeloBoss::MemberProperties[12].tag, nullptr);

    // A type that sets none of its numbers starts them at 0.
    FactionRig w;
    CHeloBoss* h = w.Add<CHeloBoss>("IDly = 1.5\nDRD = 0.25\nHA = 0.1\nBMTx = \"bar.tga\"");
    EXPECT_EQ(h->m_IdleDelay, 1.5f);
    EXPECT_EQ(h->m_RocketDelay, 0.25f);
    EXPECT_EQ(h->m_Acceleration, 0.1f);
    EXPECT_STREQ(h->m_BossMeterTexture.c_str(), "bar.tga");
    CHeloBoss plain;
    EXPECT_EQ(plain.m_MinMarkerDistance, 0.0f);
    EXPECT_EQ(plain.m_StrafeSpeed, 0.0f);
    EXPECT_EQ(plain.m_RampSpeed, 0.5f);
    EXPECT_EQ(plain.m_StrafeHeight, 10.0f);
    EXPECT_EQ(plain.m_RocketTimer, 2.0f);
    EXPECT_EQ(plain.m_RocketSide, 0);
    // Begin leaves it still, at its own place, until a state moves it.
    EXPECT_EQ(FactionRig::Mode(*h), CHeloBoss::MODE_STILL_IDLE);
    EXPECT_EQ(h->m_Goal, h->m_Position);
    EXPECT_EQ(CObjectInlineGlobalList<CHeloBoss>::First(&w.level), h);
}

// Each type-8 marker of the level goes in x_rand()'s low 5 bits places on
// from the front, wrapping; other types and other levels stay out.
TEST(HeloBoss, MarkerListShuffledByTheLowFiveBits)
{
    FactionRig              w;
    CHeloBoss*              h = AddHelo(w);
    std::vector<CAIMarker*> placed;
    for (int i = 0; i < 6; ++i)
        placed.push_back(AddHeloMarker(w, vector3(float(i), 0.0f, 0.0f), i % 4));
    AddHeloMarker(w, vector3(9.0f, 0.0f, 0.0f), 0, 9);
    FactionRig other;
    AddHeloMarker(other, vector3(0.0f, 0.0f, 0.0f), 0);

    x_srand(77);
    std::vector<CAIMarker*> expected;
    // The level's list runs newest first.
    for (auto it = placed.rbegin(); it != placed.rend(); ++it)
    {
        const size_t n = size_t(x_rand() & 31);
        expected.insert(expected.begin() + std::ptrdiff_t(expected.empty() ? 0 : n % expected.size()), *it);
    }
    x_srand(77);
    h->UpdateMarkerList();
    EXPECT_EQ(h->m_MarkerList, expected);
}

TEST(HeloBoss, RampMovementAndTravelledFraction)
{
    const vector3 start(0.0f, 0.0f, 0.0f), goal(10.0f, 0.0f, 0.0f);
    const struct
    {
        float accel, ramp, top, at, expect;
    } cases[] = {
        {0.0f, 0.5f, 5.0f, 2.0f, 0.5f},  // HA 0 keeps its pace
        {0.0f, 0.5f, 5.0f, 8.0f, 0.5f},  //  on both halves
        {0.0f, 0.5f, 0.3f, 2.0f, 0.3f},  // the top speed clamps
        {0.0f, 0.5f, 0.05f, 2.0f, 0.1f}, // and the floor of 0.1 wins over it
        {0.5f, 1.0f, 5.0f, 4.9f, 1.5f},  // up before half way
        {0.5f, 1.0f, 5.0f, 5.0f, 0.5f},  // down from half way on
        {0.5f, 0.12f, 5.0f, 9.0f, 0.1f}, // never below 0.1
    };
    for (const auto& c : cases)
    {
        CHeloBoss h;
        h.m_Acceleration = c.accel;
        h.m_RampSpeed    = c.ramp;
        EXPECT_FLOAT_EQ(h.RampMovement(start, goal, vector3(c.at, 0.0f, 0.0f), c.top), c.expect)
            << c.accel << " " << c.at;
    }
    EXPECT_FLOAT_EQ(CHeloBoss::TravelledFraction(start, goal, vector3(7.5f, 0.0f, 0.0f)), 0.75f);
    // A move whose goal is its start has nothing left to travel.
    EXPECT_EQ(CHeloBoss::TravelledFraction(goal, goal, goal), 1.0f);
    CHeloBoss h;
    EXPECT_EQ(h.RampMovement(goal, goal, goal, 5.0f), 0.5f);
}

TEST(HeloBoss, TurnTimesByKindAndNoTurnWithoutTurnSpeed)
{
    CHeloBoss h;
    h.m_TurnSpeed = 4.0f;
    EXPECT_FLOAT_EQ(h.TurnTime(CHeloBoss::TURN_BY_FRAME_OVER_SPEED, 0.5f), 0.125f);
    EXPECT_FLOAT_EQ(h.TurnTime(CHeloBoss::TURN_BY_SPEED, 0.5f), 4.0f);
    EXPECT_FLOAT_EQ(h.TurnTime(CHeloBoss::TURN_BY_FRAME_TIMES_SPEED, 0.5f), 2.0f);
    EXPECT_FLOAT_EQ(h.TurnTime(CHeloBoss::TURN_AT_ONCE, 0.5f), 100.0f);
    h.m_TurnSpeed = 0.0f;
    EXPECT_EQ(h.TurnTime(CHeloBoss::TURN_BY_FRAME_OVER_SPEED, 0.5f), 0.0f);
    h.SetRotations(0.0f, 1.0f, 0.0f);
    h.Turn(1.0f, CHeloBoss::TURN_BY_FRAME_OVER_SPEED, 0.5f);
    radian3 r(0.0f, 0.0f, 0.0f);
    h.GetRotations(&r);
    EXPECT_FLOAT_EQ(r.yaw, 1.0f);

    // The phase 1 move turns one radian a second whatever the turn speed.
    FactionRig w;
    CHeloBoss* m = AddHelo(w, "TSpd = 3.0");
    m->SetRotations(0.0f, 0.0f, 0.0f);
    m->Turn(2.0f, CHeloBoss::TURN_BY_FRAME_OVER_SPEED, 0.5f);
    m->GetRotations(&r);
    EXPECT_NEAR(r.yaw, 0.5f, 1e-4f);
}

// The gunfire goal lies in the scatter box around a gunfire marker in
// sight of the player; while the first three quarters of the way go by the
// gunners fire, then it stops, hovers side-on and, at two thirds of its
// health exactly, stays in phase 1.
TEST(HeloBoss, GunfirePhaseMovesToAMarkerAndHoversSideOn)
{
    FactionRig    w;
    CPlayer*      player = w.AddPlayer(vector3(0.0f, 0.0f, 0.0f));
    CHeloBoss*    h      = AddHelo(w, "ISta = \"StatGunfire\"\nIDly = 100.0");
    CMinigunThug* left   = AddSeatedGunner(w, "thugleft");
    AddHeloMarker(w, vector3(1.0f, 20.0f, 1.0f), 0); // too near
    CAIMarker* far = AddHeloMarker(w, vector3(30.0f, 20.0f, 0.0f), 0);
    AddHeloMarker(w, vector3(-30.0f, 20.0f, 0.0f), 1); // a rocket marker
    h->SetState(CBaseEnemyAI::STATE_DO_NOTHING);
    h->SetState(CHeloBoss::STATE_GUNFIRE);
    EXPECT_EQ(FactionRig::Mode(*h), CHeloBoss::MODE_START_MOVING);
    for (float vector3::*axis : {&vector3::x, &vector3::y, &vector3::z})
        EXPECT_LE(std::fabs(h->m_Goal.*axis - far->m_Position.*axis), 2.0f);
    EXPECT_NEAR(h->m_Direction.Length(), 1.0f, 1e-5f);

    w.Step({h});
    EXPECT_EQ(left->m_FireMode, CMinigunThug::FIRE_MINIGUN);
    ASSERT_GE(StepUntilMode(w, *h, CHeloBoss::MODE_STOP_MOVING, 200), 0);
    EXPECT_GT(CHeloBoss::TravelledFraction(h->m_Start, h->m_Goal, h->m_Position), 0.75f);
    ASSERT_GE(StepUntilMode(w, *h, CHeloBoss::MODE_HOVER, 200), 0);
    EXPECT_LT((h->m_Goal - h->m_Position).Length(), 1.0f);
    for (int i = 0; i < 400; ++i)
        w.Step({h});
    // Side-on: the player a quarter turn off its nose.
    EXPECT_NEAR(std::fabs(h->YawToObject(player)), 1.5707963f, 0.05f);

    SetHealth(*h, 60.0f);
    w.Step({h});
    EXPECT_EQ(FactionRig::Mode(*h), CHeloBoss::MODE_HOVER);
    SetHealth(*h, 59.99f);
    w.Step({h});
    EXPECT_EQ(FactionRig::Mode(*h), CHeloBoss::MODE_RUN_AWAY);
}

// Out of the player's sight the hover waits out the lost-sight delay, then
// looks for a new gunfire goal.
TEST(HeloBoss, HoverLeavesWhenThePlayerStaysOutOfSight)
{
    FactionRig w;
    CHeloBoss* h = AddHelo(w, "IDly = 0.0\nLDly = 0.5");
    AddHeloMarker(w, vector3(30.0f, 20.0f, 0.0f), 0);
    // No player: never in sight.
    h->SetMode(CHeloBoss::MODE_HOVER);
    w.Step({h});
    EXPECT_EQ(FactionRig::Mode(*h), CHeloBoss::MODE_START_MOVING);
    EXPECT_EQ(h->m_LostSightTimer, 0.5f);
    h->SetMode(CHeloBoss::MODE_HOVER);
    for (int i = 0; i * FactionRig::dt < 0.45f; ++i)
        w.Step({h});
    EXPECT_EQ(FactionRig::Mode(*h), CHeloBoss::MODE_HOVER);
    for (int i = 0; i < 10; ++i)
        w.Step({h});
    EXPECT_EQ(FactionRig::Mode(*h), CHeloBoss::MODE_START_MOVING);
}

// The flight goes to the run-away marker at the widest angle from the
// player at double speed, takes no damage on the way and hands over to the
// rockets, with the speed halved again.
TEST(HeloBoss, FlightToTheWidestRunAwayMarkerThenRockets)
{
    FactionRig w;
    w.AddPlayer(vector3(0.0f, 0.0f, -40.0f));
    CHeloBoss* h = AddHelo(w);
    AddHeloMarker(w, vector3(0.0f, 20.0f, -20.0f), 2);                  // toward the player
    CAIMarker* away = AddHeloMarker(w, vector3(0.0f, 20.0f, 15.0f), 2); // away from it
    AddHeloMarker(w, vector3(20.0f, 20.0f, 0.0f), 2);                   // to the side
    CAIMarker* rocket = AddHeloMarker(w, vector3(-20.0f, 25.0f, 0.0f), 1);
    AddHeloMarker(w, vector3(-20.0f, 20.0f, -10.0f), 0);
    h->SetState(CHeloBoss::STATE_GUNFIRE);
    SetHealth(*h, 50.0f);
    w.Step({h});
    ASSERT_EQ(FactionRig::Mode(*h), CHeloBoss::MODE_RUN_AWAY);
    EXPECT_EQ(h->m_Goal, away->m_Position);
    EXPECT_EQ(h->m_MovementSpeed, 4.0f);

    CParticle shot;
    shot.m_GameSpecificData = 1;
    CDamageInfo info(10.0f, 0, nullptr, &shot);
    h->HandleDamage(info, 1);
    EXPECT_EQ(h->Health(), 50.0f);

    int frames = 0;
    while (h->StateId() != CHeloBoss::STATE_ROCKET && frames < 600)
    {
        w.Step({h});
        ++frames;
    }
    ASSERT_EQ(h->StateId(), CHeloBoss::STATE_ROCKET);
    EXPECT_EQ(h->m_MovementSpeed, 2.0f);
    EXPECT_EQ(FactionRig::Mode(*h), CHeloBoss::MODE_MOVE_UP);
    EXPECT_EQ(h->m_Position, rocket->m_Position);
    EXPECT_EQ(h->m_RocketMarker.get(), rocket);
    EXPECT_GE(h->m_HiddenTimer, 0.03f);
    EXPECT_LT(h->m_HiddenTimer, 8.0f);
}

// The left gunner fires first, the right one second, then it sinks 30 units
// below its marker and, once the hidden time has passed, rises again.
TEST(HeloBoss, RocketPassLeftThenRightThenSinks)
{
    FactionRig    w;
    CPlayer*      player = w.AddPlayer(vector3(0.0f, 0.0f, -40.0f));
    CHeloBoss*    h      = AddHelo(w, "DRD = 0.5");
    CMinigunThug* left   = AddSeatedGunner(w, "thugleft");
    CMinigunThug* right  = AddSeatedGunner(w, "thugright");
    CAIMarker*    rocket = AddHeloMarker(w, vector3(-20.0f, 25.0f, 0.0f), 1);
    h->SetState(CHeloBoss::STATE_ROCKET);
    ASSERT_EQ(FactionRig::Mode(*h), CHeloBoss::MODE_MOVE_UP);
    EXPECT_EQ(h->m_RocketSide, CHeloBoss::ROCKET_LEFT);
    h->HandleEndOfAnimation();
    ASSERT_EQ(FactionRig::Mode(*h), CHeloBoss::MODE_IDLE_UP);

    // The rocket timer of 2 s runs first.
    for (int i = 0; i * FactionRig::dt < 1.9f; ++i)
        w.Step({h});
    EXPECT_EQ(left->m_FireMode, CMinigunThug::FIRE_OFF);
    for (int i = 0; i < 30 && left->m_FireMode == CMinigunThug::FIRE_OFF; ++i)
        w.Step({h});
    EXPECT_EQ(left->m_FireMode, CMinigunThug::FIRE_ROCKET_WINDUP);
    EXPECT_EQ(right->m_FireMode, CMinigunThug::FIRE_OFF);
    EXPECT_LE(std::fabs(x_ModAngle2(h->YawToObject(player) - 1.5707963f)), 0.0873f);

    // The left rocket is reported: the right gunner's turn after the delay.
    h->SetRocketFacing(1);
    EXPECT_EQ(h->m_RocketSide, CHeloBoss::ROCKET_RIGHT);
    EXPECT_EQ(h->m_RocketTimer, 0.5f);
    for (int i = 0; i < 200 && right->m_FireMode == CMinigunThug::FIRE_OFF; ++i)
        w.Step({h});
    EXPECT_EQ(right->m_FireMode, CMinigunThug::FIRE_ROCKET_WINDUP);
    h->SetRocketFacing(1);
    EXPECT_EQ(h->m_RocketSide, CHeloBoss::ROCKET_DONE);
    for (int i = 0; i < 40 && FactionRig::Mode(*h) == CHeloBoss::MODE_IDLE_UP; ++i)
        w.Step({h});
    EXPECT_EQ(FactionRig::Mode(*h), CHeloBoss::MODE_MOVE_DOWN);
    EXPECT_EQ(left->m_FireMode, CMinigunThug::FIRE_OFF);
    EXPECT_EQ(right->m_FireMode, CMinigunThug::FIRE_OFF);

    h->HandleEndOfAnimation();
    ASSERT_EQ(FactionRig::Mode(*h), CHeloBoss::MODE_IDLE_DOWN);
    EXPECT_EQ(h->m_Position, rocket->m_Position - vector3(0.0f, 30.0f, 0.0f));
    h->m_HiddenTimer = 0.0f;
    w.Step({h});
    EXPECT_EQ(FactionRig::Mode(*h), CHeloBoss::MODE_MOVE_UP);
    EXPECT_EQ(h->m_Position, rocket->m_Position);

    // Exactly a third stays; below it, the strafe.
    h->SetMode(CHeloBoss::MODE_IDLE_DOWN);
    h->m_HiddenTimer = 5.0f;
    SetHealth(*h, 30.0f);
    w.Step({h});
    EXPECT_EQ(h->StateId(), CHeloBoss::STATE_ROCKET);
    SetHealth(*h, 29.9f);
    w.Step({h});
    EXPECT_EQ(h->StateId(), CHeloBoss::STATE_STRAFE);
}

TEST(HeloBoss, StrafeStartAngleAndPassTurn)
{
    const struct
    {
        u32 draw;
        int degrees;
    } draws[] = {{0u, 0}, {0x00010000u, 1}, {0x00000001u, 65536 % 360}, {0x7fffffffu, int(0x0fff7fffu % 360u)}};
    for (const auto& d : draws)
        EXPECT_EQ(CHeloBoss::StrafeDegrees(int(d.draw)), d.degrees) << d.draw;

    const vector3 v = CHeloBoss::TurnAboutY(vector3(0.0f, 0.0f, -1.0f), 0.5235988f);
    EXPECT_NEAR(v.x, -0.5f, 1e-5f);
    EXPECT_NEAR(v.z, -0.8660254f, 1e-5f);

    // The run starts at the strafe distance around the player, the strafe
    // height above it, facing it; the gunners are silenced.
    FactionRig    w;
    CPlayer*      player = w.AddPlayer(vector3(5.0f, 0.0f, 5.0f));
    CHeloBoss*    h      = AddHelo(w);
    CMinigunThug* left   = AddSeatedGunner(w, "thugleft");
    CMinigunThug* right  = AddSeatedGunner(w, "thugright");
    left->SetFireMode(CMinigunThug::FIRE_MINIGUN);
    h->SetState(CHeloBoss::STATE_STRAFE);
    EXPECT_EQ(FactionRig::Mode(*h), CHeloBoss::MODE_TO_PLAYER);
    const vector3 off = h->m_Position - player->m_Position;
    EXPECT_NEAR(off.y, 10.0f, 1e-4f);
    EXPECT_NEAR(std::sqrt(off.x * off.x + off.z * off.z), 30.0f, 1e-3f);
    EXPECT_NEAR(h->YawToObject(player), 0.0f, 1e-3f);
    EXPECT_EQ(left->m_FireMode, CMinigunThug::FIRE_OFF);

    // It closes to the stand-off distance, then the angled pass: left gunner
    // gunfire, the other bursts.
    ASSERT_GE(StepUntilMode(w, *h, CHeloBoss::MODE_ANGLED, 300), 0);
    EXPECT_EQ(left->m_FireMode, CMinigunThug::FIRE_MINIGUN);
    EXPECT_EQ(right->m_FireMode, CMinigunThug::FIRE_BURSTS);
    const vector3 horizontal = h->m_Position - player->m_Position;
    EXPECT_NEAR(std::sqrt(horizontal.x * horizontal.x + horizontal.z * horizontal.z), 10.0f, 0.5f);
}

// Past the player the angled pass picks a strafe marker and flies off,
// turns around and starts the next run with the side drawn again.
TEST(HeloBoss, StrafeCycleAndNoStrafeMarker)
{
    FactionRig w;
    w.AddPlayer(vector3(0.0f, 0.0f, 0.0f));
    CHeloBoss* h = AddHelo(w);
    for (int i = 0; i < 4; ++i)
        AddHeloMarker(
            w, vector3(60.0f * std::sin(1.5707963f * float(i)), 0.0f, 60.0f * std::cos(1.5707963f * float(i))), 3);
    h->SetState(CHeloBoss::STATE_STRAFE);
    ASSERT_GE(StepUntilMode(w, *h, CHeloBoss::MODE_ANGLED, 300), 0);
    for (int i = 0; i < 10; ++i)
        w.Step({h});
    ASSERT_EQ(FactionRig::Mode(*h), CHeloBoss::MODE_ANGLED);
    ASSERT_NE(h->m_StrafeSide, 0);
    // Side 1 keeps the player 45 degrees to its left, side 2 to its right.
    EXPECT_NEAR(h->YawToObject(w.level.Player(0)), h->m_StrafeSide == 1 ? 0.7853982f : -0.7853982f, 0.01f);
    ASSERT_GE(StepUntilMode(w, *h, CHeloBoss::MODE_AWAY_FROM_PLAYER, 300), 0);
    ASSERT_GE(StepUntilMode(w, *h, CHeloBoss::MODE_TURN_AROUND, 600), 0);
    ASSERT_GE(StepUntilMode(w, *h, CHeloBoss::MODE_TO_PLAYER, 600), 0);
    EXPECT_EQ(h->m_StrafeSide, 0);
    EXPECT_EQ(h->m_Start, h->m_Position);

    // Without a strafe marker the pass ends in Idle.
    FactionRig bare;
    bare.AddPlayer(vector3(0.0f, 0.0f, 0.0f));
    CHeloBoss* b     = AddHelo(bare);
    b->m_RunTimeName = "HeloWithoutStrafeMarkers"; // a warning is counted once per text
    const int before = bare.game.WarningCount();
    b->SetState(CHeloBoss::STATE_STRAFE);
    ASSERT_GE(StepUntilMode(bare, *b, CBaseEnemyAI::MODE_IDLE, 600), 0);
    EXPECT_EQ(bare.game.WarningCount(), before + 1);
}

TEST(HeloBoss, OnlyThePlayersParticlesHurt)
{
    FactionRig w;
    CHeloBoss* h = AddHelo(w);
    CParticle  enemyShot, playerShot;
    enemyShot.m_GameSpecificData  = 2;
    playerShot.m_GameSpecificData = 3;
    const struct
    {
        CParticle* particle;
        float      health;
    } hits[] = {{nullptr, 90.0f}, {&enemyShot, 90.0f}, {&playerShot, 80.0f}};
    for (const auto& hit : hits)
    {
        CDamageInfo info(10.0f, 0, w.level.Player(0), hit.particle);
        h->HandleDamage(info, 1);
        EXPECT_FLOAT_EQ(h->Health(), hit.health);
    }
}

// A level short of markers: the helicopter stays where and as it is, with
// one warning for each kind missing.
TEST(HeloBoss, MissingMarkersKeepItInPlace)
{
    FactionRig w;
    w.AddPlayer(vector3(0.0f, 0.0f, -40.0f));
    CHeloBoss* h        = AddHelo(w);
    h->m_RunTimeName    = "HeloWithoutMarkers"; // a warning is counted once per text
    const vector3 where = h->m_Position;
    const int     start = w.game.WarningCount();
    h->SetState(CHeloBoss::STATE_GUNFIRE);
    for (int i = 0; i < 5; ++i)
        w.Step({h});
    EXPECT_EQ(FactionRig::Mode(*h), CHeloBoss::MODE_START_MOVING);
    EXPECT_EQ(h->m_Position, where);
    EXPECT_EQ(w.game.WarningCount(), start + 1);

    // Without a gunfire goal it never moves, so the flight is set by hand.
    h->SetMode(CHeloBoss::MODE_RUN_AWAY);
    for (int i = 0; i < 5; ++i)
        w.Step({h});
    EXPECT_EQ(FactionRig::Mode(*h), CHeloBoss::MODE_RUN_AWAY);
    EXPECT_EQ(h->m_Position, where);
    EXPECT_EQ(h->m_MovementSpeed, 2.0f);
    EXPECT_EQ(w.game.WarningCount(), start + 2);

    // A rising without a rocket marker, and the sinking after it, stay put.
    h->SetState(CHeloBoss::STATE_ROCKET);
    EXPECT_EQ(FactionRig::Mode(*h), CHeloBoss::MODE_MOVE_UP);
    EXPECT_EQ(h->m_Position, where);
    h->SetMode(CHeloBoss::MODE_IDLE_DOWN);
    EXPECT_EQ(h->m_Position, where);
    EXPECT_EQ(w.game.WarningCount(), start + 3);
}
