// The tub boss: its tables in front of the attacking enemy's, its
// properties, the aiming test, the three phases' decisions, when damage
// counts and the head tracking's limits.
#include "enemies/bosses/PinderBoss.h"

#include "FactionRig.h"
#include "actors/DamageInfo.h"
#include "ai/AIBoneOverride.h"
#include "cameras/BlendedCamera.h"

#include <cstring>

namespace
{
// The timings and distances in the tests below are picked around these values: a hide time of 4, a
// run time of 6, a melee distance of 2. Changing one here moves the point at which those cases
// switch mode.
const char* const PinderBossTags =
    "RNm1 = \"$/shotgun.atr\"\nHT = 4\nTS = 3\nBT = 2\nMBT = 1\nRCT = 6\nMD = 2\nRS = 1.5\n";

struct PinderRig : FactionRig
{
    // A boss at the origin; the player, with a camera at its eye, 20 units
    // in front.
    PinderRig()
    {
        // The player goes into the level before the boss. PropertiesAndBegin expects the boss to
        // have it as sight target although nothing in this rig sets one.
        player = AddPlayer(vector3(0.0f, 0.0f, -20.0f));
        camera = new CBlendedCamera;
        level.AddActor(camera, nullptr);
        player->SetCamera(camera);
        boss = Add<CPinderBoss>(PinderBossTags);
    }
    // The camera at the player, looking the given degrees off the boss.
    void Look(float degrees)
    {
        // The eye is read from the player's position at the time of the call, so a test that moves
        // the player has to do so before calling Look.
        const vector3 eye = player->m_Position;
        const float   a   = degrees * 0.0174533f;
        // The player stands on the negative z side, so 0 degrees gives the direction (0, 0, 1),
        // straight at the boss. The factor 5 only places the look-at point along that ray and does
        // not change the angle.
        camera->SetLookAtPoint(eye, eye + vector3(std::sin(a), 0.0f, std::cos(a)) * 5.0f);
    }
    // The mode is set last, so a case starts in the mode it names whatever entering the state does
    // to the mode.
    void Enter(int state, int mode)
    {
        boss->SetState(state);
        boss->SetMode(mode);
    }
    CPlayer*        player = nullptr;
    CBlendedCamera* camera = nullptr;
    CPinderBoss*    boss   = nullptr;
};

struct PinderRow
{
    int         id;
    const char* name;
    int         priority;
    u32         flags;
};

// Compares row by row in table order, so moving a row fails as surely as changing one. The task
// lists are not compared here.
void ExpectPinderRows(const CActorModeInfo* table, std::initializer_list<PinderRow> rows)
{
    size_t i = 0;
    for (const PinderRow& r : rows)
    {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(table[i].m_Id, r.id);
        EXPECT_STREQ(table[i].m_Name, r.name);
        EXPECT_EQ(table[i].m_Priority, r.priority);
        EXPECT_EQ(table[i].m_Flags, r.flags);
        ++i;
    }
    // The row after the expected ones must be the end mark with id 0, which also catches a row
    // added to the table but not to the test.
    EXPECT_EQ(table[i].m_Id, 0);
}
} // namespace

TEST(PinderBoss, TablesStandInFrontOfTheAttackingEnemy)
{
    ExpectPinderRows(CPinderBoss::m_ModeTable, {{52, "TubIdleUp", 500, 0},
                                                {53, "TubIdleDown", 500, 0},
                                                {54, "Submerge", 500, 0},
                                                {55, "Emerge", 500, 0},
                                                {56, "TubFiring", 500, 0},
                                                {57, "Breathless", 500, 0},
                                                {58, "Melee", 500, 0},
                                                {6, "Run", 500, 0x00080000},
                                                {59, "exittub", 500, 0}});
    ExpectPinderRows(CPinderBoss::m_StateTable,
                     {{13, "VoyeurState", 0, 0}, {14, "TurretState", 0, 0}, {15, "RhinoState", 0, 0}});
    EXPECT_EQ(CPinderBoss::m_StateTable[0].m_Tasks, nullptr);
    // An assertion that stops the test, because the next lines index the task list.
    ASSERT_NE(CPinderBoss::m_StateTable[2].m_Tasks, nullptr);
    EXPECT_EQ(CPinderBoss::m_StateTable[2].m_Tasks[0], &CBaseAI::TaskPathfind);
    EXPECT_EQ(CPinderBoss::m_StateTable[2].m_Tasks[1], &CBaseEnemyAI::TaskSelectTask);
    EXPECT_EQ(CPinderBoss::m_StateTable[2].m_Tasks[2], nullptr);
    EXPECT_EQ(CPinderBoss::m_ModeHierarchy.m_pParent, &CAttackingEnemyAI::m_ModeHierarchy);
    EXPECT_EQ(CPinderBoss::m_StateHierarchy.m_pParent, &CAttackingEnemyAI::m_StateHierarchy);

    // "Run" by name resolves to this class's row; "Idle" comes from the base.
    PinderRig w;
    w.boss->SetMode("Run");
    ASSERT_NE(w.boss->m_pMode, nullptr);
    // Comparing the row's address, not its id or name, proves that the lookup stopped at this
    // class's table. Index 7 is "Run" in the list above, so reordering the table breaks this line
    // too.
    EXPECT_EQ(w.boss->m_pMode->m_pCurrentRow, &CPinderBoss::m_ModeTable[7]);
    w.boss->SetMode("Idle");
    EXPECT_EQ(FactionRig::Mode(*w.boss), 1);
    EXPECT_EQ(w.boss->SetState("RhinoState"), 1);
    EXPECT_EQ(w.boss->StateId(), 15);
}

TEST(PinderBoss, PropertiesAndBegin)
{
    PinderRig w;
    // This second read adds only the two textures. The checks that follow also show that the
    // values from the rig's own property text survive it.
    FactionRig::Read(*w.boss, "BMTx = \"bar.tga\"\nBMRT = \"name.tga\"\n");
    EXPECT_FLOAT_EQ(w.boss->m_HideTime, 4.0f);
    EXPECT_FLOAT_EQ(w.boss->m_TurnSpeed, 3.0f);
    EXPECT_FLOAT_EQ(w.boss->m_BreathTime, 2.0f);
    EXPECT_FLOAT_EQ(w.boss->m_MeleeBreathTime, 1.0f);
    EXPECT_FLOAT_EQ(w.boss->m_RunTime, 6.0f);
    EXPECT_FLOAT_EQ(w.boss->m_MeleeDistance, 2.0f);
    EXPECT_FLOAT_EQ(w.boss->m_RunSpeed, 1.5f);
    EXPECT_STREQ(w.boss->m_BossMeterTexture.c_str(), "bar.tga");
    EXPECT_STREQ(w.boss->m_BossMeterRedTexture.c_str(), "name.tga");
    // No property text here sets this distance. The phase cases rely on it: a hidden turret boss
    // stays down with the player at 20 units and emerges at 9.
    EXPECT_FLOAT_EQ(w.boss->m_EmergeDistance, 10.0f);
    EXPECT_EQ(w.boss->StateId(), CPinderBoss::STATE_VOYEUR);
    EXPECT_EQ(w.boss->SightTarget(), w.player);
}

// dist × (1 − cos θ) below 0.05: about 4 degrees at 20 units, wider closer.
TEST(PinderBoss, PlayerAimingAtMeDependsOnDistanceAndAngle)
{
    struct Case
    {
        float distance, degrees;
        bool  aiming;
    };
    // At 20 units, 3.5 degrees gives 20 × 0.00187 = 0.037, which is below the limit, and 4.5
    // degrees gives 0.062, which is above it. At 2 units, 11 degrees gives 0.037 and 14 degrees
    // gives 0.059. Looking straight away gives 20 × 2 = 40, so facing backwards can't pass as
    // aiming.
    const Case cases[] = {{20.0f, 0.0f, true}, {20.0f, 3.5f, true},  {20.0f, 4.5f, false},  {20.0f, 90.0f, false},
                          {2.0f, 11.0f, true}, {2.0f, 14.0f, false}, {20.0f, 180.0f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.distance << " units, " << c.degrees << " degrees");
        PinderRig w;
        w.player->SetPosition(vector3(0.0f, 0.0f, -c.distance));
        w.Look(c.degrees);
        EXPECT_EQ(w.boss->PlayerAimingAtMe(), c.aiming);
    }
}

TEST(PinderBoss, PlayerAimingAtMeWithoutPlayerOrCameraIsFalse)
{
    PinderRig w;
    w.Look(0.0f);
    // Establishes that the view does count as aiming, so the false after the camera is removed
    // comes from the missing camera and not from a bad angle.
    EXPECT_TRUE(w.boss->PlayerAimingAtMe());
    w.player->SetCamera(nullptr);
    EXPECT_FALSE(w.boss->PlayerAimingAtMe());
    w.level.m_Players.clear();
    EXPECT_FALSE(w.boss->PlayerAimingAtMe());
}

// One update's decision by state, mode, aiming, time in mode and distance.
TEST(PinderBoss, PhaseDecisions)
{
    using B = CPinderBoss;
    struct Case
    {
        const char* what;
        int         state, mode;
        float       lookDegrees, inMode, playerDistance;
        int         nextMode, autoFire; // -1: not checked
    };
    // Times are set on the limit or clearly short of it: 4 against a hide time of 4, 6 against a
    // run time of 6, and 1.5 against a breath time of 2. The distance of 1.5 lies inside the melee
    // distance of 2, so that run ends in a melee although its time is not up.
    const Case cases[] = {
        {"voyeur up, aimed at", B::STATE_VOYEUR, B::MODE_TUB_IDLE_UP, 0.0f, 0.0f, 20.0f, B::MODE_SUBMERGE, -1},
        {"voyeur emerging, aimed at", B::STATE_VOYEUR, B::MODE_EMERGE, 0.0f, 0.0f, 20.0f, B::MODE_SUBMERGE, -1},
        {"voyeur up, not aimed at", B::STATE_VOYEUR, B::MODE_TUB_IDLE_UP, 30.0f, 0.0f, 20.0f, B::MODE_TUB_IDLE_UP, -1},
        {"voyeur down, aimed at", B::STATE_VOYEUR, B::MODE_TUB_IDLE_DOWN, 0.0f, 0.0f, 20.0f, B::MODE_TUB_IDLE_DOWN, -1},
        {"voyeur down, looked away", B::STATE_VOYEUR, B::MODE_TUB_IDLE_DOWN, 30.0f, 0.0f, 20.0f, B::MODE_EMERGE, -1},
        {"turret down, early and far", B::STATE_TURRET, B::MODE_TUB_IDLE_DOWN, 0.0f, 1.0f, 20.0f, B::MODE_TUB_IDLE_DOWN,
         -1},
        {"turret down, hide time over", B::STATE_TURRET, B::MODE_TUB_IDLE_DOWN, 0.0f, 4.0f, 20.0f, B::MODE_EMERGE, -1},
        {"turret down, player close", B::STATE_TURRET, B::MODE_TUB_IDLE_DOWN, 0.0f, 1.0f, 9.0f, B::MODE_EMERGE, -1},
        {"rhino run, far", B::STATE_RHINO, B::MODE_RUN, 0.0f, 1.0f, 20.0f, B::MODE_RUN, 1},
        {"rhino run, reached", B::STATE_RHINO, B::MODE_RUN, 0.0f, 1.0f, 1.5f, B::MODE_MELEE, 0},
        {"rhino run, out of time", B::STATE_RHINO, B::MODE_RUN, 0.0f, 6.0f, 20.0f, B::MODE_BREATHLESS, 0},
        {"rhino breathless, resting", B::STATE_RHINO, B::MODE_BREATHLESS, 0.0f, 1.5f, 20.0f, B::MODE_BREATHLESS, -1},
        {"rhino breathless, rested", B::STATE_RHINO, B::MODE_BREATHLESS, 0.0f, 2.0f, 20.0f, B::MODE_RUN, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PinderRig w;
        w.player->SetPosition(vector3(0.0f, 0.0f, -c.playerDistance));
        w.Look(c.lookDegrees);
        w.Enter(c.state, c.mode);
        // Written after Enter, so that the mode change can't overwrite it.
        w.boss->m_pMode->m_TimeInMode = c.inMode;
        // Fire is switched on beforehand so that an expected 0 shows the boss stopping it, and the
        // far run shows it being left on. The rested case gets no such help: its 1 must come from
        // the boss resuming the run.
        if (c.mode == B::MODE_RUN)
            w.boss->CurrentWeapon()->m_AutoFire = 1;
        w.boss->Update(FactionRig::dt);
        EXPECT_EQ(FactionRig::Mode(*w.boss), c.nextMode);
        if (c.autoFire >= 0)
        {
            ASSERT_NE(w.boss->CurrentWeapon(), nullptr);
            EXPECT_EQ(w.boss->CurrentWeapon()->m_AutoFire, c.autoFire);
        }
    }
}

TEST(PinderBoss, RestAfterAMeleeUsesTheMeleeBreathTime)
{
    PinderRig w;
    w.player->SetPosition(vector3(0.0f, 0.0f, -1.5f));
    w.Enter(CPinderBoss::STATE_RHINO, CPinderBoss::MODE_MELEE);
    // The end of the melee animation starts the rest and sets m_MeleeDone, which is what selects
    // the shorter rest time in the next update.
    w.boss->HandleEndOfAnimation();
    EXPECT_EQ(FactionRig::Mode(*w.boss), CPinderBoss::MODE_BREATHLESS);
    EXPECT_EQ(w.boss->m_MeleeDone, 1);
    // Moved out of melee reach, so that the resumed run has no reason to turn straight into
    // another melee.
    w.player->SetPosition(vector3(0.0f, 0.0f, -20.0f));
    w.boss->m_pMode->m_TimeInMode = 1.0f; // the melee breath time, short of the breath time
    w.boss->Update(FactionRig::dt);
    EXPECT_EQ(FactionRig::Mode(*w.boss), CPinderBoss::MODE_RUN);
    // Cleared when the run resumes, so a later rest after running out of time is not cut short by
    // this melee.
    EXPECT_EQ(w.boss->m_MeleeDone, 0);
}

TEST(PinderBoss, EndOfAnimationWalksTheTubCycle)
{
    using B = CPinderBoss;
    struct Case
    {
        int state, mode, next, autoFire;
    };
    // In the turret state the animations lead from emerging through firing and submerging to
    // idling down; the way up again is decided in Update, as PhaseDecisions shows. The voyeur
    // state uses the same emerge and submerge modes but never fires: emerging ends in idling up,
    // which repeats until Update sees the player aiming.
    const Case cases[] = {
        {B::STATE_TURRET, B::MODE_EMERGE, B::MODE_TUB_FIRING, 1},
        {B::STATE_TURRET, B::MODE_TUB_FIRING, B::MODE_SUBMERGE, 0},
        {B::STATE_TURRET, B::MODE_SUBMERGE, B::MODE_TUB_IDLE_DOWN, -1},
        {B::STATE_VOYEUR, B::MODE_EMERGE, B::MODE_TUB_IDLE_UP, -1},
        {B::STATE_VOYEUR, B::MODE_SUBMERGE, B::MODE_TUB_IDLE_DOWN, -1},
        {B::STATE_VOYEUR, B::MODE_TUB_IDLE_UP, B::MODE_TUB_IDLE_UP, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.state << "/" << c.mode);
        PinderRig w;
        w.Enter(c.state, c.mode);
        w.boss->HandleEndOfAnimation();
        EXPECT_EQ(FactionRig::Mode(*w.boss), c.next);
        if (c.autoFire >= 0)
        {
            EXPECT_EQ(w.boss->CurrentWeapon()->m_AutoFire, c.autoFire);
        }
    }
}

TEST(PinderBoss, DamageCountsOnlyWhenExposed)
{
    using B = CPinderBoss;
    struct Case
    {
        int  state, mode;
        bool hidden, hurt;
    };
    // In the turret state only the firing mode takes damage; emerging does not count yet. The last
    // two rows differ only in the hidden setting, which is enough to block a hit that otherwise
    // lands.
    const Case cases[] = {
        {B::STATE_VOYEUR, B::MODE_TUB_IDLE_UP, false, false},
        {B::STATE_TURRET, B::MODE_EMERGE, false, false},
        {B::STATE_TURRET, B::MODE_TUB_IDLE_DOWN, false, false},
        {B::STATE_TURRET, B::MODE_TUB_FIRING, false, true},
        {B::STATE_RHINO, B::MODE_RUN, false, true},
        {B::STATE_RHINO, B::MODE_RUN, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.state << "/" << c.mode << (c.hidden ? " hidden" : ""));
        PinderRig w;
        w.Enter(c.state, c.mode);
        if (c.hidden)
            w.boss->AddPublicSetting(CActor::PUBLIC_HIDDEN);
        CDamageInfo info(10.0f, 0, w.player, nullptr);
        w.boss->HandleDamage(info, 1);
        // Checks only whether health was lost, not how much, so scaling the damage would not fail
        // this test.
        EXPECT_EQ(w.boss->Health() < 100.0f, c.hurt);
    }
}

TEST(PinderBoss, HeadTrackingIsClampedWhileRunning)
{
    PinderRig w;
    // From the origin this is about 87 degrees off the z axis and 37 degrees up, well beyond both
    // limits, so the clamped values are what the update should leave.
    w.player->SetPosition(vector3(-20.0f, 15.0f, -1.0f)); // far up and to the side
    w.Enter(CPinderBoss::STATE_RHINO, CPinderBoss::MODE_RUN);
    w.boss->Update(FactionRig::dt);
    CAIBoneOverride* head = w.boss->GetBoneOverride(CPinderBoss::BONE_HEAD);
    if (!head)
        GTEST_SKIP() << "the rig's boss has no skeleton";
    // The limits are 5 degrees for x and 45 degrees for y, in radians. Absolute values are
    // compared, so the test does not fix which way the head turns.
    EXPECT_NEAR(std::fabs(head->m_TargetAngles.x), 0.0872665f, 1e-5f);
    EXPECT_NEAR(std::fabs(head->m_TargetAngles.y), 0.785398f, 1e-5f);
    w.Enter(CPinderBoss::STATE_VOYEUR, CPinderBoss::MODE_TUB_IDLE_UP);
    w.boss->Update(FactionRig::dt);
    // Outside the run the target angles are expected to be exactly zero after a single update, not
    // merely on their way there.
    EXPECT_EQ(head->m_TargetAngles.x, 0.0f);
    EXPECT_EQ(head->m_TargetAngles.y, 0.0f);
}

TEST(PinderBoss, GotoStateIdlesAndSkipsTheAttackingUpdate)
{
    PinderRig w;
    // Starting from Run makes the change visible: mode 1 is the one "Idle" resolves to in the
    // table test.
    w.Enter(CPinderBoss::STATE_GOTO, CPinderBoss::MODE_RUN);
    w.boss->Update(FactionRig::dt);
    EXPECT_EQ(FactionRig::Mode(*w.boss), 1);
    // The end of an animation must not start the tub cycle or a rest in this state.
    w.boss->HandleEndOfAnimation();
    EXPECT_EQ(FactionRig::Mode(*w.boss), 1);
}
