// The marker boss: her tables in front of the attacking enemy's, her
// properties and what Begin overwrites, the marker draw, the weapon cycle's
// decisions at caches and firing spots, the ends of her animations, the
// tank hits, the flamethrower, the weapon drop and a level without markers.
#include "enemies/bosses/RhosaBoss.h"

#include "FactionRig.h"
#include "actors/DamageInfo.h"
#include "collision/BasicPhysics.h"
#include "collision/Collision.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "render/Material.h"
#include "rules/ActorAs.h"
#include "rules/DroppedWeapon.h"

#include <functional>
#include <vector>

namespace
{
const char* const RhosaGun     = R"(*Actor = "$/rhosagun.atr"
{
	*Actor_Code = "EnemyWeapon"
	*Actor_Variables = { *MnRT = 0.1 *MxRT = 0.1 *UAmm = "true" *DrAc = "$/rhosadropped.atr" }
}
)";
const char* const RhosaDropped = R"(*Actor = "$/rhosadropped.atr"
{
	*Actor_Code = "DroppedWeapon"
}
)";
// The type's own values of the four settings Begin overwrites.
const char* const RhosaTags = "RNm1 = \"$/rhosagun.atr\"\nRNm2 = \"$/rhosagun.atr\"\nRNm3 = \"$/rhosagun.atr\"\n"
                              "RNm5 = \"$/rhosagun.atr\"\nFSH = 90\nFPT = 3\nFRS = 2\nWFT = 1\n";

struct RhosaRig : FactionRig
{
    // Markers first (Begin lists them), then the player 20 units behind
    // her, then the boss at the origin facing -z.
    explicit RhosaRig(std::initializer_list<std::pair<int, vector3>> markers    = {{0, vector3(0.0f, 0.0f, -10.0f)},
                                                                                   {1, vector3(10.0f, 0.0f, 0.0f)}},
                      int                                            markerType = CRhosaBoss::STANDING_MARKER_TYPE)
    {
        files.Add(GameServices::DataFileName("$/rhosagun.atr"), std::string(RhosaGun));
        files.Add(GameServices::DataFileName("$/rhosadropped.atr"), std::string(RhosaDropped));
        for (const auto& [index, p] : markers)
            this->markers.push_back(AddMarker(index, p, markerType));
        player = AddPlayer(vector3(0.0f, 0.0f, 20.0f));
        boss   = Add<CRhosaBoss>(RhosaTags);
    }
    CAIMarker* AddMarker(int index, const vector3& p, int type = CRhosaBoss::STANDING_MARKER_TYPE)
    {
        auto* m = new CAIMarker;
        level.AddActor(m, nullptr);
        m->SetPosition(p);
        m->m_MarkerType  = type;
        m->m_MarkerIndex = index;
        m->Setup();
        return m;
    }
    // The boss standing on the marker in the state and mode.
    void At(CAIMarker* m, int state, int mode)
    {
        boss->SetPosition(m->m_Position);
        boss->SetState(state);
        boss->m_CurrentMarker = m;
        boss->SetDesiredPosition(m->m_Position);
        boss->MoveFast();
        boss->SetMode(mode);
    }
    // A hit from the player's side carrying a face of the named material.
    float Hit(const char* material, float amount = 10.0f)
    {
        CMaterial  m(material ? material : "");
        CCollision c;
        c.Reset(nullptr, nullptr);
        c.m_Material = material ? &m : nullptr;
        CDamageInfo info(amount, 1, player, nullptr);
        info.m_pCollision  = &c;
        const float before = boss->Health();
        boss->HandleDamage(info, 1);
        return before - boss->Health();
    }
    int                     Mode() const { return FactionRig::Mode(*boss); }
    CAIWeapon*              Slot(int i) const { return ActorAs<CAIWeapon>(boss->m_Attacks[i].m_RightWeapon.get()); }
    std::vector<CAIMarker*> markers;
    CPlayer*                player = nullptr;
    CRhosaBoss*             boss   = nullptr;
};

struct RhosaRow
{
    int         id;
    const char* name;
};
} // namespace

TEST(RhosaBoss, TablesStandInFrontOfTheAttackingEnemy)
{
    const std::vector<RhosaRow> modes = {
        {53, "GatherWeapons"}, {54, "Fire1"},     {55, "Fire2"},       {56, "Fire3"},      {57, "Damage"},
        {58, "FlameAttack"},   {59, "FlameIdle"}, {60, "Fire1Loop"},   {61, "Fire2Loop"},  {62, "Fire3Loop"},
        {63, "MajorDamage"},   {64, "Death"},     {65, "Drop1"},       {66, "Drop2"},      {67, "Drop3"},
        {68, "Grenade"},       {1, "Idle"},       {69, "PointWeapon"}, {70, "GrenadeRoll"}};
    for (size_t i = 0; i < modes.size(); ++i)
    {
        const CActorModeInfo& row = CRhosaBoss::m_ModeTable[i];
        SCOPED_TRACE(modes[i].name);
        EXPECT_EQ(row.m_Id, modes[i].id);
        EXPECT_STREQ(row.m_Name, modes[i].name);
        EXPECT_EQ(row.m_Priority, 500);
        EXPECT_EQ(row.m_Flags, 0u);
        EXPECT_EQ(row.m_Tasks, nullptr);
    }
    EXPECT_EQ(CRhosaBoss::m_ModeTable[modes.size()].m_Id, 0);
    EXPECT_EQ(CRhosaBoss::m_ModeTable[16].m_Advance, &CRhosaBoss::S_IdleAdvance);

    const std::vector<RhosaRow> states = {{13, "SingleFireState"},   {14, "BurstFireState"}, {15, "AutoFireState"},
                                          {16, "FlameThrowerState"}, {17, "GrenadeState"},   {18, "Goto"}};
    for (size_t i = 0; i < states.size(); ++i)
    {
        const CActorModeInfo& row = CRhosaBoss::m_StateTable[i];
        SCOPED_TRACE(states[i].name);
        EXPECT_EQ(row.m_Id, states[i].id);
        EXPECT_STREQ(row.m_Name, states[i].name);
        EXPECT_EQ(row.m_Priority, 0);
        EXPECT_EQ(row.m_Flags, i == 5 ? 0x20000000u : 0u);
        const bool goTasks = i == 0 || i == 5;
        ASSERT_EQ(row.m_Tasks != nullptr, goTasks);
        if (goTasks)
        {
            EXPECT_EQ(row.m_Tasks[0], &CBaseAI::TaskPathfind);
            EXPECT_EQ(row.m_Tasks[1], &CBaseEnemyAI::TaskSelectTask);
            EXPECT_EQ(row.m_Tasks[2], nullptr);
        }
    }
    EXPECT_EQ(CRhosaBoss::m_StateTable[states.size()].m_Id, 0);
    EXPECT_EQ(CRhosaBoss::m_ModeHierarchy.m_pParent, &CAttackingEnemyAI::m_ModeHierarchy);
    EXPECT_EQ(CRhosaBoss::m_StateHierarchy.m_pParent, &CAttackingEnemyAI::m_StateHierarchy);

    // By name, "Idle" and "Goto" are hers; by id, mode 1 is her row too.
    RhosaRig w;
    w.boss->SetMode("Idle");
    EXPECT_EQ(w.boss->m_pMode->m_pCurrentRow, &CRhosaBoss::m_ModeTable[16]);
    w.boss->SetMode(CBaseEnemyAI::MODE_RUN);
    w.boss->SetMode(CBaseEnemyAI::MODE_IDLE);
    EXPECT_EQ(w.boss->m_pMode->m_pCurrentRow, &CRhosaBoss::m_ModeTable[16]);
    EXPECT_EQ(w.boss->SetState("Goto"), 1);
    EXPECT_EQ(w.boss->StateId(), CRhosaBoss::STATE_RHOSA_GOTO);
}

TEST(RhosaBoss, BeginOverwritesTheTypesSettingsAndRunsToACache)
{
    // A marker of another type and a flamethrower spot in between: the list
    // keeps the type-10 markers in level order.
    RhosaRig w({{1, vector3(10.0f, 0.0f, 0.0f)}, {2, vector3(-5.0f, 0.0f, 0.0f)}, {0, vector3(0.0f, 0.0f, -10.0f)}});
    w.AddMarker(0, vector3(3.0f, 0.0f, 3.0f), CAIMarker::TYPE_GOTO);
    FactionRig::Read(*w.boss, "BMTx = \"bar.tga\"\nBMRT = \"red.tga\"\n");
    w.boss->Begin();
    EXPECT_FLOAT_EQ(w.boss->m_FlamethrowerHealth, 50.0f);
    EXPECT_FLOAT_EQ(w.boss->m_FacingFactor, 0.125f);
    EXPECT_FLOAT_EQ(w.boss->m_FlameRunFactor, 0.5f);
    EXPECT_FLOAT_EQ(w.boss->m_FireTime, 5.0f);
    EXPECT_EQ(w.boss->m_DropVelocity, vector3(2.0f, 4.0f, 3.0f));
    EXPECT_EQ(w.boss->m_FlamePosition, vector3(0.0f, 0.0f, 0.0f));
    EXPECT_STREQ(w.boss->m_BossMeterTexture.c_str(), "bar.tga");
    EXPECT_STREQ(w.boss->m_BossMeterRedTexture.c_str(), "red.tga");
    EXPECT_EQ(w.boss->m_Target.get(), w.player);
    EXPECT_EQ(w.boss->SightTarget(), w.player);
    ASSERT_EQ(w.boss->m_MarkerList.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(w.boss->m_MarkerList[i].get(), w.markers[i]);
    EXPECT_EQ(w.boss->StateId(), CRhosaBoss::STATE_SINGLE_FIRE);
    EXPECT_EQ(w.Mode(), CBaseEnemyAI::MODE_RUN);
    EXPECT_EQ(w.boss->m_CurrentMarker.get(), w.markers[2]);
    EXPECT_EQ(w.boss->m_CurrentAttack, CRhosaBoss::ATTACK_AUTOMATIC);
    for (int slot : {1, 2, 3})
    {
        ASSERT_NE(w.Slot(slot), nullptr);
        EXPECT_FLOAT_EQ(w.Slot(slot)->Alpha(), 0.0f) << "slot " << slot;
    }

    // Told to do nothing, she waits where she is.
    RhosaRig idle;
    idle.boss->SetState(CBaseEnemyAI::STATE_DO_NOTHING);
    idle.boss->m_CurrentMarker = nullptr;
    idle.boss->Begin();
    EXPECT_EQ(idle.boss->StateId(), CBaseEnemyAI::STATE_DO_NOTHING);
    EXPECT_EQ(idle.boss->m_CurrentMarker.get(), nullptr);
}

// The (boss random draw mod count)-th marker of the kind, in list order.
TEST(RhosaBoss, GetMarkerDrawsAmongTheMarkersOfTheKind)
{
    RhosaRig                      w({{0, vector3(1.0f, 0.0f, 0.0f)},
                                     {1, vector3(2.0f, 0.0f, 0.0f)},
                                     {0, vector3(3.0f, 0.0f, 0.0f)},
                                     {0, vector3(4.0f, 0.0f, 0.0f)},
                                     {1, vector3(5.0f, 0.0f, 0.0f)}});
    const std::vector<CAIMarker*> caches = {w.markers[0], w.markers[2], w.markers[3]};
    const std::vector<CAIMarker*> spots  = {w.markers[1], w.markers[4]};
    for (u32 seed : {1u, 2u, 7u, 99u, 12345u, 4096u})
    {
        SCOPED_TRACE(seed);
        x_srand(seed);
        const u32 x = u32(x_rand());
        const u32 r = ((x & 0xFFFu) << 16) | (x >> 16);
        x_srand(seed);
        EXPECT_EQ(w.boss->GetMarker(CRhosaBoss::MARKER_WEAPONS_CACHE), caches[r % 3]);
        x_srand(seed);
        EXPECT_EQ(w.boss->GetMarker(CRhosaBoss::MARKER_FIRING_SPOT), spots[r % 2]);
    }
    EXPECT_EQ(w.boss->GetMarker(CRhosaBoss::MARKER_FLAMETHROWER), nullptr);
}

// Arriving on a marker: the cache steps the weapon state, a firing spot
// fires when she already faces the player or turns her towards him.
TEST(RhosaBoss, ArrivalAtAMarkerDecidesTheNextMode)
{
    struct Case
    {
        int   kind, state, mode;
        float playerDegrees;
        int   nextState, nextMode, autoFire;
    };
    const int  S13 = 13, S14 = 14, S15 = 15, S17 = 17, RUN = 6, IDLE = 1;
    const Case cases[] = {
        {0, S13, RUN, 0.0f, S14, 53, 0},   {0, S14, IDLE, 0.0f, S15, 53, 0}, {0, S15, RUN, 40.0f, S13, 53, 0},
        {0, S17, RUN, 0.0f, S17, 53, 0},   {1, S13, RUN, 1.0f, S13, 54, 1},  {1, S14, RUN, -1.5f, S14, 55, 1},
        {1, S15, IDLE, 0.0f, S15, 56, 1},  {1, S17, RUN, 0.5f, S17, RUN, 1}, {2, S13, RUN, 0.0f, S13, RUN, 1},
        {1, S13, RUN, 2.5f, S13, 3, 0},    {1, S13, RUN, -2.5f, S13, 4, 0},  {1, S14, RUN, 120.0f, S14, 3, 0},
        {1, S14, RUN, -120.0f, S14, 4, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "marker " << c.kind << " state " << c.state << " mode " << c.mode << " at "
                                        << c.playerDegrees << " degrees");
        RhosaRig w({{c.kind, vector3(0.0f, 0.0f, 0.5f)}});
        w.player->SetPosition(FactionRig::At(20.0f, c.playerDegrees));
        w.At(w.markers[0], c.state, c.mode);
        w.boss->SetPosition(vector3(0.0f, 0.0f, 0.0f)); // within 1.0: snapped
        w.boss->PrimaryAdvance(FactionRig::dt);
        EXPECT_EQ(w.boss->StateId(), c.nextState);
        EXPECT_EQ(w.Mode(), c.nextMode);
        EXPECT_EQ(w.boss->CurrentWeapon()->m_AutoFire, c.autoFire);
        EXPECT_EQ(w.boss->m_Position, w.markers[0]->m_Position);
        EXPECT_FLOAT_EQ(w.boss->m_FireTimeLeft, c.nextMode >= 54 && c.nextMode <= 56 ? 5.0f : 0.0f);
    }
}

// Turning at a firing spot: within 1 degree she fires (or throws in the
// grenade state); anywhere else a turn leaves the mode alone.
TEST(RhosaBoss, TurningAtAFiringSpotStartsTheFireOrTheGrenade)
{
    struct Case
    {
        int   kind, state;
        float playerDegrees;
        int   nextMode, autoFire;
    };
    const Case cases[] = {
        {1, 13, 0.5f, 54, 1}, {1, 15, -0.5f, 56, 1}, {1, 17, 0.5f, 68, 1},
        {1, 14, 1.5f, 3, 0},  {0, 13, 0.5f, 3, 0},   {2, 17, 0.0f, 3, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "marker " << c.kind << " state " << c.state << " at " << c.playerDegrees);
        RhosaRig w({{c.kind, vector3(0.0f, 0.0f, 0.0f)}, {1, vector3(30.0f, 0.0f, 0.0f)}});
        w.player->SetPosition(FactionRig::At(20.0f, c.playerDegrees));
        w.At(w.markers[0], c.state, CBaseEnemyAI::MODE_ROTATE_LEFT);
        w.boss->m_FacingFactor = 0.0f; // no turn this frame
        w.boss->PrimaryAdvance(FactionRig::dt);
        EXPECT_EQ(w.Mode(), c.nextMode);
        EXPECT_EQ(w.boss->CurrentWeapon()->m_AutoFire, c.autoFire);
    }
}

// The fire loop lasts the fire time, then the matching drop; the ends of
// her animations lead on round the cycle.
TEST(RhosaBoss, FireLoopsDropsAndTheEndsOfAnimations)
{
    RhosaRig w;
    w.At(w.markers[1], 14, CRhosaBoss::MODE_FIRE2);
    w.boss->m_FireTimeLeft = 0.05f;
    w.boss->HandleEndOfAnimation();
    EXPECT_EQ(w.Mode(), CRhosaBoss::MODE_FIRE2_LOOP);
    w.boss->CurrentWeapon()->m_AutoFire = 1;
    int frames                          = 0;
    while (w.Mode() == CRhosaBoss::MODE_FIRE2_LOOP && frames < 20)
    {
        w.Step({w.boss});
        ++frames;
    }
    EXPECT_EQ(frames, 4) << "0.05 s at 60 frames a second runs out on the fourth";
    EXPECT_EQ(w.Mode(), CRhosaBoss::MODE_DROP2);
    EXPECT_EQ(w.boss->CurrentWeapon()->m_AutoFire, 0);

    // Where each end leads: 0 stays at the marker, 1 runs to the cache, 2 to
    // the firing spot.
    struct Case
    {
        int state, mode, nextState, nextMode, runsTo;
    };
    const Case cases[] = {
        {13, 65, 13, 6, 1},  {15, 67, 15, 6, 1},  {17, 68, 13, 6, 1},  {14, 53, 14, 6, 2},
        {13, 54, 13, 60, 0}, {15, 56, 15, 62, 0}, {16, 70, 16, 58, 0}, {16, 58, 16, 58, 0},
        {18, 65, 18, 1, 0},  {13, 57, 13, 57, 0}, {14, 1, 14, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " mode " << c.mode);
        RhosaRig   r;
        CAIMarker* from = r.markers[c.runsTo == 2 ? 0 : 1];
        r.At(from, c.state, c.mode);
        if (c.state == 18)
            r.boss->SetMode(c.mode);
        r.boss->HandleEndOfAnimation();
        EXPECT_EQ(r.boss->StateId(), c.nextState);
        EXPECT_EQ(r.Mode(), c.nextMode);
        EXPECT_EQ(r.boss->m_CurrentMarker.get(), c.runsTo == 0 ? from : r.markers[size_t(c.runsTo - 1)]);
    }
}

// Damage counts only on her tanks and only while the player is not in
// front of her; below the flamethrower health a counted hit switches her to
// the flamethrower, once.
TEST(RhosaBoss, OnlyTankHitsFromBehindHurtHer)
{
    struct Case
    {
        float       playerDegrees;
        const char* material;
        bool        hurts;
    };
    const Case cases[] = {
        {180.0f, "Tanks", true}, {180.0f, "TANKS", true}, {91.0f, "tanks", true},  {-90.0f, "Tanks", true},
        {89.0f, "Tanks", false}, {0.0f, "Tanks", false},  {180.0f, "Skin", false}, {180.0f, nullptr, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.playerDegrees << " degrees, " << (c.material ? c.material : "no face"));
        RhosaRig w;
        w.player->SetPosition(FactionRig::At(20.0f, c.playerDegrees));
        EXPECT_FLOAT_EQ(w.Hit(c.material), c.hurts ? 10.0f : 0.0f);
    }
    // Without its collision record a hit is ignored too.
    RhosaRig    w;
    CDamageInfo bare(10.0f, 1, w.player, nullptr);
    w.boss->HandleDamage(bare, 1);
    EXPECT_FLOAT_EQ(w.boss->Health(), 100.0f);

    // Down to 50 she is not below half; the hit that finds her at 40 is the
    // one that switches her; later hits only hurt.
    std::vector<int> states;
    for (int i = 0; i < 7; ++i)
    {
        w.Hit("Tanks");
        states.push_back(w.boss->StateId());
        if (w.boss->StateId() == CRhosaBoss::STATE_FLAMETHROWER)
            w.boss->SetMode(CRhosaBoss::MODE_FLAME_ATTACK);
    }
    EXPECT_EQ(states, (std::vector<int>{13, 13, 13, 13, 13, 13, 16}));
    EXPECT_EQ(w.boss->m_CurrentAttack, CRhosaBoss::ATTACK_FLAMETHROWER);
    w.Hit("Tanks");
    EXPECT_EQ(w.Mode(), CRhosaBoss::MODE_FLAME_ATTACK) << "state 16 is not entered again";
    EXPECT_FLOAT_EQ(w.boss->Health(), 20.0f);

    // Hidden or turned off, nothing counts.
    for (u32 setting : {u32(CActor::PUBLIC_HIDDEN), u32(CActor::PUBLIC_OFF)})
    {
        RhosaRig r;
        r.boss->m_PublicSettings |= setting;
        EXPECT_FLOAT_EQ(r.Hit("Tanks"), 0.0f);
    }
}

// Flaming, more than 5 s with the player out of sight (net of the time in
// sight) makes her roll; the roll's end flames again.
TEST(RhosaBoss, OutOfSightWhileFlamingSheRollsAndFlamesAgain)
{
    RhosaRig w;
    w.player->SetPosition(vector3(0.0f, 0.0f, -10.0f));
    w.boss->SetState(CRhosaBoss::STATE_FLAMETHROWER);
    w.boss->SetMode(CRhosaBoss::MODE_FLAME_ATTACK);
    const float dt = 0.5f;
    w.boss->FlamethrowerAdvance(dt);
    EXPECT_FLOAT_EQ(w.boss->m_FlameTimer, 0.0f) << "in sight the timer never goes below 0";
    w.player->SetCollides(false); // sight rays pass through him
    for (int i = 0; i < 8; ++i)
        w.boss->FlamethrowerAdvance(dt);
    EXPECT_FLOAT_EQ(w.boss->m_FlameTimer, 4.0f);
    w.player->SetCollides(true);
    w.boss->FlamethrowerAdvance(dt);
    EXPECT_FLOAT_EQ(w.boss->m_FlameTimer, 3.5f);
    w.player->SetCollides(false);
    for (int i = 0; i < 3; ++i)
        w.boss->FlamethrowerAdvance(dt);
    EXPECT_EQ(w.Mode(), CRhosaBoss::MODE_FLAME_ATTACK) << "exactly 5 s is not more than 5";
    w.boss->FlamethrowerAdvance(dt);
    EXPECT_EQ(w.Mode(), CRhosaBoss::MODE_GRENADE_ROLL);
    EXPECT_FLOAT_EQ(w.boss->m_FlameTimer, 0.0f);
    w.boss->HandleEndOfAnimation();
    EXPECT_EQ(w.Mode(), CRhosaBoss::MODE_FLAME_ATTACK);
}

// Doing nothing, she takes up the flamethrower within 3 units (across the
// ground) of a flamethrower spot.
TEST(RhosaBoss, ANearFlamethrowerSpotStartsTheFlameState)
{
    struct Case
    {
        vector3 spot;
        bool    flames;
    };
    const Case cases[] = {{vector3(2.9f, 0.0f, 0.0f), true},
                          {vector3(2.0f, 40.0f, 2.0f), true},
                          {vector3(3.0f, 0.0f, 0.0f), false},
                          {vector3(0.0f, 0.0f, -3.5f), false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.spot.x << " " << c.spot.y << " " << c.spot.z);
        RhosaRig w({{2, c.spot}, {0, vector3(0.0f, 0.0f, -10.0f)}, {1, vector3(10.0f, 0.0f, 0.0f)}});
        w.boss->SetState(CBaseEnemyAI::STATE_DO_NOTHING);
        w.boss->m_Target = nullptr;
        w.Step({w.boss});
        EXPECT_EQ(w.boss->StateId(), c.flames ? 16 : 1);
        EXPECT_EQ(w.boss->m_CurrentAttack, c.flames ? 5 : 3);
        EXPECT_EQ(w.boss->m_Target.get(), c.flames ? w.player : nullptr);
    }
}

// The switch shows the fire state's weapon; the drop hides it, ends the
// weapon dropped before and throws a new one out, turned by her angles.
TEST(RhosaBoss, SwitchAndHideWeapon)
{
    RhosaRig w;
    w.boss->SetState(CRhosaBoss::STATE_BURST_FIRE);
    w.boss->SwitchWeapon();
    EXPECT_EQ(w.boss->m_CurrentAttack, 2);
    EXPECT_FLOAT_EQ(w.Slot(2)->Alpha(), 1.0f);
    EXPECT_FLOAT_EQ(w.Slot(3)->Alpha(), 0.0f);
    w.boss->SetState(CRhosaBoss::STATE_GRENADE);
    w.boss->SwitchWeapon();
    EXPECT_EQ(w.boss->m_CurrentAttack, 2) << "other states keep the slot";

    w.boss->SetRotations(0.0f, 1.5707963f, 0.0f);
    w.boss->HideWeapon();
    EXPECT_FLOAT_EQ(w.Slot(2)->Alpha(), 0.0f);
    CActor* first = w.boss->m_DroppedWeapon.get();
    auto*   gun   = ActorAs<CDroppedWeapon>(first);
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(gun->m_pPhysics, nullptr);
    const vector3 v = gun->m_pPhysics->m_Velocity;
    EXPECT_NEAR(v.x, 3.0f, 1e-2f);
    EXPECT_NEAR(v.y, 4.0f, 1e-2f);
    EXPECT_NEAR(v.z, -2.0f, 1e-2f);
    radian3 angles;
    gun->GetRotations(&angles);
    EXPECT_NEAR(angles.yaw, 1.5707963f, 1e-4f);
    w.boss->HideWeapon();
    EXPECT_TRUE(first->HasEnded());
    EXPECT_NE(w.boss->m_DroppedWeapon.get(), first);
}

// A level without caches or firing spots leaves her where she is, with one
// warning for each missing kind however often she looks.
TEST(RhosaBoss, MissingMarkersLeaveHerInPlaceWithOneWarning)
{
    // The warnings list keeps one of each text: it is emptied after every
    // look so that a repeat would count again.
    int  caches = 0, spots = 0, others = 0;
    auto collect = [&]
    {
        for (int i = 0; i < CRunTimeWarningsDebugMenu::m_numberOfWarnings; ++i)
        {
            const std::string text = CRunTimeWarningsDebugMenu::m_warnings[i];
            (text.find("has no weapons cache marker") != std::string::npos ? caches
             : text.find("has no firing spot marker") != std::string::npos ? spots
                                                                           : others)++;
        }
        CRunTimeWarningsDebugMenu::Clear();
    };
    CRunTimeWarningsDebugMenu::Clear();
    RhosaRig w({});
    collect();
    EXPECT_EQ(caches, 1) << "the cache Begin looked for";
    EXPECT_EQ(w.boss->m_CurrentMarker.get(), nullptr);
    for (int i = 0; i < 30; ++i)
    {
        w.Step({w.boss});
        w.boss->SetMode(CRhosaBoss::MODE_GATHER_WEAPONS);
        w.boss->HandleEndOfAnimation();
        w.boss->SetMode(CRhosaBoss::MODE_DROP1);
        w.boss->HandleEndOfAnimation();
        collect();
    }
    w.boss->SetState(CRhosaBoss::STATE_GRENADE);
    collect();
    EXPECT_EQ(w.boss->m_CurrentMarker.get(), nullptr);
    EXPECT_LT(w.boss->m_Position.Length(), 0.1f);
    EXPECT_EQ(caches, 1);
    EXPECT_EQ(spots, 1);
}
