// Tarrow's three stages: their tables in front of the common enemy's, the
// crate route walked from the first crate to the hand-over, the health
// thresholds, the gun-fu stage's decisions and volleys, the last stage's
// markers, patterns, reloads, melee answers and stuns, and the levels that
// lack the actors the route needs.
#include "FactionRig.h"
#include "actors/DamageInfo.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "enemies/bosses/TarrowBoss1.h"
#include "enemies/bosses/TarrowBoss2.h"
#include "enemies/bosses/TarrowBoss3.h"
#include "player/Player.h"

#include <cstring>

namespace
{
// Each test appends its own property lines to this text, so it has to end with a line break;
// otherwise the first appended tag would run into the MSpd line.
const char* const TarrowTags = "RNm1 = \"$/shotgun.atr\"\nTSpd = 720\nMSpd = 4\n";

// Builds the text of a type file holding one actor, whose name is the path and whose Actor_Code is
// the class to make. The rig stores one such text for each hand-over between stages.
std::string TarrowTypeFile(const char* path, const char* code)
{
    return std::string("*Actor = \"") + path + "\"\n{\n\t*Actor_Code = \"" + code + "\"\n}\n";
}

// The crate route of the first stage around the origin: the first crate at
// the origin, the perches goto2 and goto3, the strafe line goto4 to goto7 and
// the four climbing spots; the player 15 units south.
struct TarrowRig : FactionRig
{
    // With route false the level holds the player and the two type files but none of the named
    // actors. The tests on missing actors use it that way, and the rigs of the later stages build
    // on it and add only the markers they need.
    explicit TarrowRig(bool route = true)
    {
        CRunTimeWarningsDebugMenu::Clear(); // a repeated warning is not counted again
        // Both type files go in before the early return below, because a boss on a level without
        // the crate route still has to be able to make its next stage: the second stage's run test
        // reaches the third stage this way.
        files.Add(GameServices::DataFileName(CTarrowBoss1::kNextStageType),
                  TarrowTypeFile(CTarrowBoss1::kNextStageType, "TarrowBoss2"));
        files.Add(GameServices::DataFileName(CTarrowBoss2::kNextStageType),
                  TarrowTypeFile(CTarrowBoss2::kNextStageType, "TarrowBoss3"));
        // The player must exist before a boss is added, since the first stage is expected to have
        // him as its sight target straight after being added.
        player = AddPlayer(vector3(0.0f, 0.0f, 15.0f));
        if (!route)
            return;
        Named("goto1", vector3(0.0f, 0.0f, 0.0f));
        Named("goto2", vector3(-6.0f, 1.5f, -4.0f));
        Named("goto3", vector3(6.0f, 1.5f, -4.0f));
        // The four places of the strafe line share height and depth and lie 4 units apart in x, at
        // -6, -2, 2 and 6. The route test recognises a neighbour by exactly that difference of 4,
        // so moving one of them breaks its check.
        Named("goto4", vector3(-6.0f, 2.0f, -10.0f));
        Named("goto5", vector3(-2.0f, 2.0f, -10.0f));
        Named("goto6", vector3(2.0f, 2.0f, -10.0f));
        Named("goto7", vector3(6.0f, 2.0f, -10.0f));
        Named("TarrowClimbUpMarker1", vector3(-6.0f, 0.0f, -2.0f));
        Named("TarrowClimbUpMarker2", vector3(-3.0f, 0.0f, -2.0f));
        Named("TarrowClimbUpMarker3", vector3(3.0f, 0.0f, -2.0f));
        Named("TarrowClimbUpMarker4", vector3(2.0f, 0.0f, -7.0f));
    }
    // The bosses look their places up by run-time name, so a plain target actor with the right
    // name is enough to stand for a perch or a climbing spot.
    CActor* Named(const char* name, const vector3& p)
    {
        CActor* a = AddTarget(p);
        a->SetRunTimeName(name);
        return a;
    }
    CActor*                 Find(const char* name) const { return level.FindActor(name); }
    // Steps the boss alone for the given number of frames. The tests' timings count on about sixty
    // frames to a second, so 90 frames stand for one and a half seconds.
    template <class T> void Run(T* boss, int frames)
    {
        for (int i = 0; i < frames; ++i)
            Step({boss});
    }
    // A hit of the amount from the player's gun.
    static void Hit(CActor& boss, float amount, CActor* source = nullptr, int kind = 1)
    {
        // The hit goes straight to HandleDamage, with no shot traced through the level, so aim and
        // distance play no part. Kind 1 is used for shots and kind 4 for melee blows; the source
        // decides whether the boss sees a player behind the hit.
        CDamageInfo info(amount, kind, source, nullptr);
        boss.HandleDamage(info, 0);
    }
    static float Health(const CBaseAI& a) { return a.Health(); }
    // The stages the level holds, in the order they were added.
    template <class T> T* Stage() const
    {
        // Returns the first actor of the wanted class that belongs to this level and has not
        // ended. Both filters matter: the list is not limited to one level, and after a hand-over
        // the finished stage must not be taken for a live one. The result is null if none is left.
        for (CBaseAI* a = CInlineGlobalLister<CBaseAI>::Front(); a; a = a->CInlineGlobalLister<CBaseAI>::NextListed())
            if (T* t = ActorAs<T>(a); t && t->m_pLevel == &level && !(t->m_PrivateFlags & CActor::PRIVATE_ENDED))
                return t;
        return nullptr;
    }
    CPlayer* player = nullptr;
};

// One expected table row, reduced to what differs between rows; the priority is the same
// throughout a table and is passed once for all of them.
struct TarrowRow
{
    int         id;
    const char* name;
};

// Compares the rows in table order, so a row that has moved fails as well as one that has changed.
// A table ends with a row of id 0, and the last check demands it right after the expected rows, so
// an added row is noticed too.
void ExpectTarrowRows(const CActorModeInfo* table, std::initializer_list<TarrowRow> rows, int priority)
{
    size_t i = 0;
    for (const TarrowRow& r : rows)
    {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(table[i].m_Id, r.id);
        EXPECT_STREQ(table[i].m_Name, r.name);
        EXPECT_EQ(table[i].m_Priority, priority);
        ++i;
    }
    EXPECT_EQ(table[i].m_Id, 0);
}

// True if the row runs exactly these tasks in this order. The null test comes first in the
// condition, so a row without a task list is never indexed; it fails for a non-empty list and
// matches an empty one.
bool TarrowTasksAre(const CActorModeInfo& row, std::initializer_list<ModeTaskFunction> tasks)
{
    size_t i = 0;
    for (ModeTaskFunction t : tasks)
        if (!row.m_Tasks || row.m_Tasks[i++] != t)
            return false;
    // After the named tasks the list must be at its null end, or the row runs more tasks than
    // expected. Without a task list the answer is true only if none were asked for.
    return row.m_Tasks ? row.m_Tasks[i] == nullptr : tasks.size() == 0;
}
} // namespace

// ---- Tables ------------------------------------------------------------------------------------

TEST(TarrowBoss, TablesStandInFrontOfTheCommonEnemy)
{
    ExpectTarrowRows(CTarrowBoss1::m_ModeTable,
                     {{112, "Molotov"},
                      {113, "jumpdown1"},
                      {114, "climbup2"},
                      {115, "jumpdown2"},
                      {116, "climbup3"},
                      {117, "jumpdown3"},
                      {118, "TurnToJump1"},
                      {119, "TurnToClimb2"},
                      {120, "TurnToJumpDown2"}},
                     500);
    // The rows stand in table order and not in order of id: the three crate states 16, 18 and 20
    // come first, then the two travelling states 17 and 19. The index checks below depend on that
    // order.
    ExpectTarrowRows(CTarrowBoss1::m_StateTable,
                     {{16, "CrateState"}, {18, "CrateState2"}, {20, "CrateState3"}, {17, "Goto1"}, {19, "Goto3"}}, 0);
    // The crate states look and shoot but have no pathfinding task; finding a way belongs to the
    // travelling states, as the check of Goto1 after the loop shows.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(CTarrowBoss1::m_StateTable[i].m_Flags, 0x40000000u);
        EXPECT_TRUE(TarrowTasksAre(CTarrowBoss1::m_StateTable[i],
                                   {&CBaseAI::TaskVisionCheck, &CAttackingEnemyAI::TaskFireWeapon}));
    }
    EXPECT_TRUE(TarrowTasksAre(CTarrowBoss1::m_StateTable[3], {&CBaseAI::TaskPathfind}));
    EXPECT_EQ(CTarrowBoss1::m_StateTable[4].m_Flags, 0u);

    ExpectTarrowRows(CTarrowBoss2::m_ModeTable, {{112, "BTDodgeLeft"}, {113, "BTDodgeRight"}, {114, "Molotov"}}, 500);
    ExpectTarrowRows(CTarrowBoss2::m_StateTable, {{16, "GunFuState"}, {17, "RunState"}}, 0);
    EXPECT_TRUE(TarrowTasksAre(CTarrowBoss2::m_StateTable[1], {&CBaseAI::TaskPathfind, &CBaseAI::TaskVisionCheck}));

    // Ids 81 and 75 here, and 9 in the state table, are ids the common enemy already uses. Reusing
    // them lets a request for the familiar mode or state arrive at this boss's own row.
    ExpectTarrowRows(CTarrowBoss3::m_ModeTable,
                     {{112, "BTDodgeLeft"},
                      {113, "BTDodgeRight"},
                      {114, "MeleeAttack"},
                      {81, "Reload"},
                      {75, "Stunned"},
                      {115, "FiringPatternMode"},
                      {116, "BeingCountered"},
                      {117, "CounterMarrick"}},
                     500);
    ExpectTarrowRows(
        CTarrowBoss3::m_StateTable,
        {{9, "Attack"}, {16, "GotoMarkerState"}, {17, "FiringPatternState"}, {18, "ReloadState"}, {19, "StunnedState"}},
        0);
    EXPECT_TRUE(TarrowTasksAre(CTarrowBoss3::m_StateTable[0], {&CBaseAI::TaskPathfind, &CBaseAI::TaskVisionCheck,
                                                               &CAttackingEnemyAI::TaskFireWeapon}));
    // An empty list passes whether the row has no task list at all or one that ends at once, so
    // the firing pattern state runs no tasks.
    EXPECT_TRUE(TarrowTasksAre(CTarrowBoss3::m_StateTable[2], {}));
    for (const CActorModeHierarchy* h :
         {&CTarrowBoss1::m_ModeHierarchy, &CTarrowBoss2::m_ModeHierarchy, &CTarrowBoss3::m_ModeHierarchy})
        EXPECT_EQ(h->m_pParent, &CBadguy::m_ModeHierarchy);

    // The last stage's Reload, Stunned and Attack rows replace the inherited ones.
    TarrowRig w;
    // Id and name cannot tell an own row from the inherited one, as both are the same in either
    // table. The checks therefore compare row addresses, by name for Reload, by id for Stunned and
    // both ways for Attack.
    auto*     boss = w.Add<CTarrowBoss3>(TarrowTags);
    boss->SetMode("Reload");
    EXPECT_EQ(boss->m_pMode->m_pCurrentRow, &CTarrowBoss3::m_ModeTable[3]);
    boss->SetMode(CBadguy::MODE_STUNNED);
    EXPECT_EQ(boss->m_pMode->m_pCurrentRow, &CTarrowBoss3::m_ModeTable[4]);
    EXPECT_EQ(boss->StateInfo(CAttackingEnemyAI::STATE_ATTACK), &CTarrowBoss3::m_StateTable[0]);
    EXPECT_EQ(boss->StateInfo("Attack"), &CTarrowBoss3::m_StateTable[0]);
}

// ---- Stage 1 -------------------------------------------------------------------------------------

TEST(TarrowBoss1, PropertiesAndBegin)
{
    TarrowRig w;
    auto*     boss = w.Add<CTarrowBoss1>(std::string(TarrowTags) + "msA = 75\nmsB = 50\nmsC = 25\nDTrB = 0.3\n");
    EXPECT_FLOAT_EQ(boss->m_FirstThreshold, 75.0f);
    EXPECT_FLOAT_EQ(boss->m_SecondThreshold, 50.0f);
    EXPECT_FLOAT_EQ(boss->m_ThirdThreshold, 25.0f);
    // Adding the boss leaves him doing nothing, though his mode is already Attack. This is why the
    // tests of this stage put him into a crate state themselves.
    EXPECT_EQ(boss->StateId(), CBaseEnemyAI::STATE_DO_NOTHING);
    EXPECT_EQ(FactionRig::Mode(*boss), CAttackingEnemyAI::MODE_ATTACK);
    EXPECT_EQ(boss->m_Vulnerable, 1);
    EXPECT_FLOAT_EQ(boss->m_StrafeSpeed, 3.0f);
    EXPECT_FLOAT_EQ(boss->m_SavedTurnBlend, 0.3f);
    EXPECT_EQ(boss->SightTarget(), w.player);
    // The marker arrays count from zero, so goto6 is element 5 and the fourth climbing spot is
    // element 3.
    EXPECT_EQ(boss->m_GotoMarkers[5].get(), w.Find("goto6"));
    EXPECT_EQ(boss->m_ClimbMarkers[3].get(), w.Find("TarrowClimbUpMarker4"));
    EXPECT_STREQ(boss->m_ClimbNames[0].c_str(), "TarrowClimbUpMarker1");
    EXPECT_EQ(boss->m_CurrentMarker.get(), nullptr);
}

// Health as a percentage of the maximum: the first two crate states need
// health strictly below their threshold, the third at or below; thresholds
// of 0 (the default) never move the boss on.
TEST(TarrowBoss1, ThresholdsMoveTheBossOn)
{
    struct Case
    {
        int   state;
        float threshold; // percent
        float health;    // after the hit, of 100
        bool  movesOn;
    };
    const Case cases[] = {
        {CTarrowBoss1::STATE_CRATE, 50.0f, 49.0f, true},   {CTarrowBoss1::STATE_CRATE, 50.0f, 50.0f, false},
        {CTarrowBoss1::STATE_CRATE_2, 50.0f, 49.0f, true}, {CTarrowBoss1::STATE_CRATE_2, 50.0f, 50.0f, false},
        {CTarrowBoss1::STATE_CRATE_3, 50.0f, 50.0f, true}, {CTarrowBoss1::STATE_CRATE_3, 50.0f, 51.0f, false},
        {CTarrowBoss1::STATE_CRATE, 0.0f, 1.0f, false},    {CTarrowBoss1::STATE_CRATE_3, 0.0f, 1.0f, false},
    };
    // For example, in the first crate state with a threshold of 50, health 49 is below it, so he
    // throws a Molotov and keeps 49. At 50 he is not below it, so he stays and the hit of 1 leaves
    // 49. In the third state 50 is enough to move on, while 51 stays and drops to 50.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " threshold " << c.threshold << " health "
                                        << c.health);
        TarrowRig   w;
        // Only the threshold of the state under test is set. The other two keep their default of
        // 0, which never moves him on, so a result can come from no other threshold.
        const char* key  = c.state == CTarrowBoss1::STATE_CRATE     ? "msA"
                           : c.state == CTarrowBoss1::STATE_CRATE_2 ? "msB"
                                                                    : "msC";
        auto*       boss = w.Add<CTarrowBoss1>(std::string(TarrowTags) + key + " = " + std::to_string(c.threshold));
        boss->SetState(c.state);
        // Set after the state, so that the third crate state has a place on the strafe line to
        // start from: there a hit that does not end the stage sends him to a neighbouring place.
        boss->m_CurrentMarker = w.Find("goto6");
        boss->SetMode(CAttackingEnemyAI::MODE_ATTACK);
        // The hit is judged on the health the boss has as it lands.
        boss->SetHealth(c.health);
        TarrowRig::Hit(*boss, 1.0f, w.player);
        if (c.movesOn)
        {
            // He stops being vulnerable along with the start of the Molotov, so further hits
            // cannot land while he is leaving the crate.
            EXPECT_EQ(FactionRig::Mode(*boss), CTarrowBoss1::MODE_MOLOTOV);
            EXPECT_EQ(boss->m_Vulnerable, 0);
            EXPECT_FLOAT_EQ(TarrowRig::Health(*boss), c.health) << "the hit that moves him on is dropped";
            // The third crate state has no travelling state to check here. Its Molotov leads to
            // the hand-over at the end of the animation, which the route test follows.
            if (c.state == CTarrowBoss1::STATE_CRATE)
            {
                EXPECT_EQ(boss->StateId(), CTarrowBoss1::STATE_GOTO_1);
            }
            if (c.state == CTarrowBoss1::STATE_CRATE_2)
            {
                EXPECT_EQ(boss->StateId(), CTarrowBoss1::STATE_GOTO_3);
            }
        }
        else
        {
            EXPECT_EQ(boss->StateId(), c.state);
            EXPECT_FLOAT_EQ(TarrowRig::Health(*boss), c.health - 1.0f) << "applied";
        }
    }
}

// Each step restores what the one before it changed, so only a single cause can drop the hit. The
// first hit takes 5 of 100 and must land; health then stays at 95 through the travelling states,
// the cleared vulnerability and the hidden setting.
TEST(TarrowBoss1, HitsAreDroppedWhileMovingNotVulnerableOrHidden)
{
    TarrowRig w;
    auto*     boss = w.Add<CTarrowBoss1>(TarrowTags);
    boss->SetState(CTarrowBoss1::STATE_CRATE);
    TarrowRig::Hit(*boss, 5.0f, w.player);
    EXPECT_FLOAT_EQ(TarrowRig::Health(*boss), 95.0f);
    for (int state : {int(CTarrowBoss1::STATE_GOTO_1), int(CTarrowBoss1::STATE_GOTO_3)})
    {
        boss->SetState(state);
        TarrowRig::Hit(*boss, 5.0f, w.player);
        EXPECT_FLOAT_EQ(TarrowRig::Health(*boss), 95.0f) << state;
    }
    boss->SetState(CTarrowBoss1::STATE_CRATE);
    boss->m_Vulnerable = 0;
    TarrowRig::Hit(*boss, 5.0f, w.player);
    EXPECT_FLOAT_EQ(TarrowRig::Health(*boss), 95.0f);
    boss->m_Vulnerable = 1;
    // Vulnerability was put back just above, so here it is the hidden setting alone that has to
    // stop the hit.
    boss->AddPublicSetting(CActor::PUBLIC_HIDDEN);
    TarrowRig::Hit(*boss, 5.0f, w.player);
    EXPECT_FLOAT_EQ(TarrowRig::Health(*boss), 95.0f);
}

// The whole route: crate 1, the Molotov, the turn, the jump down (its
// offset turned by the boss's yaw), the run, the climb onto goto2; a perch
// change to goto3 when the player is out of sight; the second threshold's
// Molotov, the run to the fourth climbing spot and the climb to goto6; the
// strafe line; the third threshold's Molotov hands over to stage 2.
TEST(TarrowBoss1, TheCrateRouteToTheSecondStage)
{
    TarrowRig w;
    // The thresholds 80, 60 and 40 split the route into its three legs. Health is set by hand to
    // 79, 59 and 40 when a leg has to end; the first two must be strictly below, the last may be
    // equal.
    auto*     boss = w.Add<CTarrowBoss1>(std::string(TarrowTags) + "msA = 80\nmsB = 60\nmsC = 40\n");
    boss->SetRotations(0.0f, X_HALF_PI, 0.0f);
    boss->SetState("CrateState");
    boss->SetMode(CAttackingEnemyAI::MODE_ATTACK_IDLE);
    w.Run(boss, 1);
    EXPECT_EQ(FactionRig::Mode(*boss), CAttackingEnemyAI::MODE_ATTACK) << "back to shooting";

    boss->SetHealth(79.0f);
    TarrowRig::Hit(*boss, 1.0f, w.player);
    ASSERT_EQ(boss->StateId(), CTarrowBoss1::STATE_GOTO_1);
    boss->HandleEndOfAnimation(); // the Molotov
    EXPECT_EQ(FactionRig::Mode(*boss), CTarrowBoss1::MODE_TURN_TO_JUMP_1);
    EXPECT_EQ(boss->m_CurrentMarker.get(), w.Find("TarrowClimbUpMarker1"));
    // The turn advances by frames and not by an end of animation, so the test has to let time pass
    // until he faces the marker and the jump begins by itself.
    w.Run(boss, 90);
    ASSERT_EQ(FactionRig::Mode(*boss), CTarrowBoss1::MODE_JUMP_DOWN_1);
    EXPECT_FLOAT_EQ(boss->m_DefaultBlendTime, 0.0f);

    // The jump's offset (0, -2.34, -1.86) turned by the yaw he holds now.
    radian3 r;
    // The yaw has to be read just before the jump ends, as the turn may have changed it since the
    // start. The offset points backwards along z: at yaw 0 he would move by -1.86 in z and not in
    // x, and after a quarter turn by -1.86 in x and not in z.
    boss->GetRotations(&r);
    const vector3 before = boss->m_Position;
    boss->HandleEndOfAnimation();
    const vector3 moved = boss->m_Position - before;
    EXPECT_NEAR(moved.y, -2.34f, 2e-3f);
    EXPECT_NEAR(moved.x, -1.86f * std::sin(r.yaw), 2e-3f);
    EXPECT_NEAR(moved.z, -1.86f * std::cos(r.yaw), 2e-3f);
    EXPECT_EQ(FactionRig::Mode(*boss), CBaseEnemyAI::MODE_RUN);

    // Within half a unit of the climbing spot he climbs.
    boss->SetPosition(w.Find("TarrowClimbUpMarker1")->m_Position + vector3(0.3f, 0.0f, 0.0f));
    w.Run(boss, 1);
    EXPECT_EQ(FactionRig::Mode(*boss), CTarrowBoss1::MODE_CLIMB_UP_2);
    boss->HandleEndOfAnimation();
    EXPECT_EQ(boss->StateId(), CTarrowBoss1::STATE_CRATE_2);
    EXPECT_EQ(boss->m_CurrentMarker.get(), w.Find("goto2"));

    // On goto2 he stays while goto2 shows; hidden, he changes perch.
    w.player->SetCollides(false); // out of sight
    w.Run(boss, 2);
    EXPECT_EQ(boss->StateId(), CTarrowBoss1::STATE_CRATE_2);
    EXPECT_EQ(boss->m_Position, w.Find("goto2")->m_Position) << "snapped to his perch";
    // Hiding the marker is what makes the perch unusable. While goto2 shows he stays on it even
    // with the player out of sight, as the two frames before have proved.
    w.Find("goto2")->AddPublicSetting(CActor::PUBLIC_HIDDEN);
    w.Run(boss, 1);
    ASSERT_EQ(boss->StateId(), CTarrowBoss1::STATE_GOTO_3);
    EXPECT_EQ(FactionRig::Mode(*boss), CTarrowBoss1::MODE_TURN_TO_JUMP_DOWN2);
    // A perch change has its own way across: down at climbing spot 2, along the ground to spot 3,
    // a turn, and up to goto3. The checks that follow trace the current marker through these
    // steps.
    EXPECT_EQ(boss->m_CurrentMarker.get(), w.Find("TarrowClimbUpMarker2"));
    w.Run(boss, 90);
    ASSERT_EQ(FactionRig::Mode(*boss), CTarrowBoss1::MODE_JUMP_DOWN_2);
    boss->HandleEndOfAnimation();
    EXPECT_EQ(boss->m_CurrentMarker.get(), w.Find("TarrowClimbUpMarker3")) << "on to the other crate's foot";
    boss->SetPosition(w.Find("TarrowClimbUpMarker3")->m_Position);
    w.Run(boss, 1);
    EXPECT_EQ(FactionRig::Mode(*boss), CTarrowBoss1::MODE_TURN_TO_CLIMB_2);
    EXPECT_EQ(boss->m_CurrentMarker.get(), w.Find("goto3"));
    w.Run(boss, 90);
    ASSERT_EQ(FactionRig::Mode(*boss), CTarrowBoss1::MODE_CLIMB_UP_2);
    boss->HandleEndOfAnimation();
    EXPECT_EQ(boss->StateId(), CTarrowBoss1::STATE_CRATE_2);
    EXPECT_EQ(boss->m_Position, w.Find("goto3")->m_Position);
    w.Run(boss, 2);
    EXPECT_EQ(boss->StateId(), CTarrowBoss1::STATE_CRATE_2) << "goto3 is the first perch that shows";

    // The second threshold: Molotov, run to the fourth spot, climb to goto6.
    boss->SetHealth(59.0f);
    TarrowRig::Hit(*boss, 1.0f, w.player);
    // The same travelling state serves the perch change and the way to the strafe line. What tells
    // them apart is the marker: after this Molotov it is already the fourth climbing spot.
    ASSERT_EQ(boss->StateId(), CTarrowBoss1::STATE_GOTO_3);
    boss->HandleEndOfAnimation();
    EXPECT_EQ(boss->m_CurrentMarker.get(), w.Find("TarrowClimbUpMarker4"));
    // Automatic fire is off while he travels and is switched on again once he has climbed to
    // goto6, as the check after the climb shows.
    EXPECT_EQ(boss->CurrentWeapon()->m_AutoFire, 0);
    w.Run(boss, 90);
    boss->HandleEndOfAnimation(); // jumpdown2
    // On a perch change the end of this jump moves the marker on from spot 2 to spot 3. Here the
    // goal was the fourth spot from the start and must be left alone.
    EXPECT_EQ(boss->m_CurrentMarker.get(), w.Find("TarrowClimbUpMarker4"));
    boss->SetPosition(w.Find("TarrowClimbUpMarker4")->m_Position);
    w.Run(boss, 90);
    ASSERT_EQ(FactionRig::Mode(*boss), CTarrowBoss1::MODE_CLIMB_UP_2);
    // The marker gets a yaw of its own before the climb ends, so that the check can tell angles
    // taken over from goto6 from those he arrived with.
    w.Find("goto6")->SetRotations(0.0f, 1.0f, 0.0f);
    boss->HandleEndOfAnimation();
    ASSERT_EQ(boss->StateId(), CTarrowBoss1::STATE_CRATE_3);
    boss->GetRotations(&r);
    EXPECT_NEAR(r.yaw, 1.0f, 1e-5f) << "goto6's angles";
    EXPECT_EQ(boss->CurrentWeapon()->m_AutoFire, 1);

    // Strafes end in a reload at a neighbour of the position he left.
    for (int run = 0; run < 4; ++run)
    {
        // The end of an attack picks the next place and makes it the current marker at once, so
        // the place he leaves must be remembered first. From goto6 at x 2, for example, he goes
        // left to goto5 at -2 or right to goto7 at 6, either way 4 units.
        CActor* from = boss->m_CurrentMarker.get();
        boss->SetMode(CAttackingEnemyAI::MODE_ATTACK);
        boss->HandleEndOfAnimation();
        CActor*   to   = boss->m_CurrentMarker.get();
        const int mode = FactionRig::Mode(*boss);
        EXPECT_TRUE(mode == CBadguy::MODE_STRAFE_LEFT || mode == CBadguy::MODE_STRAFE_RIGHT);
        EXPECT_EQ(mode == CBadguy::MODE_STRAFE_LEFT, to->m_Position.x <= boss->m_Position.x);
        EXPECT_NEAR(std::fabs(to->m_Position.x - from->m_Position.x), 4.0f, 1e-4f) << "a neighbour";
        w.Run(boss, 200);
        EXPECT_EQ(FactionRig::Mode(*boss), CBadguy::MODE_RELOAD);
        // An exact comparison: at the end of a strafe he is set onto the marker, so small errors
        // do not add up over the passes. The reload's end then brings back Attack, from which the
        // next pass starts.
        EXPECT_EQ(boss->m_Position, to->m_Position);
        boss->HandleEndOfAnimation();
        EXPECT_EQ(FactionRig::Mode(*boss), CAttackingEnemyAI::MODE_ATTACK);
    }

    // The third threshold (at or below): Molotov, and its end hands over.
    const vector3 at = boss->m_Position;
    boss->SetHealth(40.0f);
    TarrowRig::Hit(*boss, 1.0f, w.player);
    ASSERT_EQ(FactionRig::Mode(*boss), CTarrowBoss1::MODE_MOLOTOV);
    boss->HandleEndOfAnimation();
    EXPECT_TRUE(boss->m_PrivateFlags & CActor::PRIVATE_ENDED);
    EXPECT_TRUE(boss->IsHidden());
    auto* next = w.Stage<CTarrowBoss2>();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->m_Position, at);
    EXPECT_STREQ(next->m_DebugName.c_str(), "TarrowBoss 2");
    EXPECT_EQ(w.level.FindActor("TarrowBoss2"), next);
    EXPECT_EQ(next->StateId(), CTarrowBoss2::STATE_GUN_FU);
    boss->End();
    EXPECT_EQ(w.Stage<CTarrowBoss2>(), next) << "a second End makes no second stage";
}

// A hit on the strafe line that does not end the stage starts a new strafe
// and is applied.
TEST(TarrowBoss1, AHitOnTheStrafeLineStartsANewStrafe)
{
    TarrowRig w;
    auto*     boss = w.Add<CTarrowBoss1>(std::string(TarrowTags) + "msC = 10\n");
    boss->SetState(CTarrowBoss1::STATE_CRATE_3);
    // goto4 is the end of the line, so goto5 is the only neighbour and the outcome does not depend
    // on chance. His health of 100 is far above the threshold of 10, so the hit is applied and
    // leaves 95.
    boss->m_CurrentMarker = w.Find("goto4");
    boss->SetMode(CBadguy::MODE_RELOAD);
    TarrowRig::Hit(*boss, 5.0f, w.player);
    EXPECT_EQ(boss->m_CurrentMarker.get(), w.Find("goto5")) << "goto4's one neighbour";
    EXPECT_FLOAT_EQ(TarrowRig::Health(*boss), 95.0f);
}

// Without the actors of the route he holds his crate, takes the hit and
// warns once.
TEST(TarrowBoss1, AMissingRouteActorKeepsHimInPlace)
{
    TarrowRig w(false);
    // One actor of the route is present on purpose: part of a route must not be enough to send him
    // off.
    w.Named("goto2", vector3(-6.0f, 1.5f, -4.0f));
    auto*     boss   = w.Add<CTarrowBoss1>(std::string(TarrowTags) + "msA = 80\nmsC = 50\n");
    // Counted after the boss has been added, so the single warning has to come from the states and
    // hits that follow, and all of them together may raise only one.
    const int before = w.game.WarningCount();
    boss->SetState(CTarrowBoss1::STATE_CRATE);
    for (int i = 0; i < 3; ++i)
    {
        // Health is put back to 70, below the threshold of 80, before each hit, so he would have
        // to leave every time. As he cannot, the hit is applied instead of dropped and leaves 69.
        boss->SetHealth(70.0f);
        TarrowRig::Hit(*boss, 1.0f, w.player);
        EXPECT_EQ(boss->StateId(), CTarrowBoss1::STATE_CRATE);
        EXPECT_FLOAT_EQ(TarrowRig::Health(*boss), 69.0f);
    }
    boss->SetState(CTarrowBoss1::STATE_CRATE_3);
    boss->SetMode(CAttackingEnemyAI::MODE_ATTACK);
    boss->HandleEndOfAnimation();
    EXPECT_EQ(FactionRig::Mode(*boss), CAttackingEnemyAI::MODE_ATTACK) << "no strafe without goto6";
    const vector3 at = boss->m_Position;
    w.Run(boss, 10);
    EXPECT_EQ(boss->m_Position, at);
    EXPECT_EQ(w.game.WarningCount(), before + 1);
}

// ---- Stage 2 -------------------------------------------------------------------------------------

namespace
{
// MxT is the number of Molotovs in a volley and MxD the pause after it in seconds. Both markers
// are placed before the boss, because he enters the gun-fu state and takes his marker as soon as
// he is added. The marker's yaw of 0.5 lets a test see when he takes over its angles.
struct GunFuRig : TarrowRig
{
    // A gun-fu marker at the origin, the run marker 20 units east.
    explicit GunFuRig(const vector3& start, const std::string& tags = "MxT = 2\nMxD = 1.5\n") : TarrowRig(false)
    {
        marker = Named("GunFuMarker2", vector3(0.0f, 0.0f, 0.0f));
        marker->SetRotations(0.0f, 0.5f, 0.0f);
        run  = Named("CombatGoto2", vector3(20.0f, 0.0f, 0.0f));
        boss = Add<CTarrowBoss2>(std::string(TarrowTags) + tags, start);
    }
    CActor*       marker = nullptr;
    CActor*       run    = nullptr;
    CTarrowBoss2* boss   = nullptr;
};
} // namespace

// The distance to the marker decides twice, on entering the state and on each advance. At 12 units
// he runs; at 9 and 5 he throws at once and the next frame puts him onto the marker; at 3 he
// throws and stays where he is.
TEST(TarrowBoss2, GunFuSetupAndAdvanceByDistance)
{
    struct Case
    {
        float       x;
        int         setupMode; // after Begin
        const char* then;
    };
    const Case cases[] = {
        {12.0f, CBaseEnemyAI::MODE_RUN, "runs"},
        {9.0f, CTarrowBoss2::MODE_MOLOTOV, "jumps onto the marker"},
        {5.0f, CTarrowBoss2::MODE_MOLOTOV, "jumps onto the marker"},
        {3.0f, CTarrowBoss2::MODE_MOLOTOV, "holds"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        GunFuRig w(vector3(c.x, 0.0f, 0.0f));
        EXPECT_EQ(w.boss->StateId(), CTarrowBoss2::STATE_GUN_FU);
        EXPECT_EQ(FactionRig::Mode(*w.boss), c.setupMode);
        EXPECT_EQ(w.boss->m_CurrentMarker.get(), w.marker);
        EXPECT_EQ(w.boss->m_Vulnerable, 0);
        // Made vulnerable by hand, as the state's setup has just cleared it; only then can the
        // check after the jump show that the jump clears it too.
        w.boss->m_Vulnerable = 1;
        w.Run(w.boss, 1);
        if (std::strcmp(c.then, "runs") == 0)
            EXPECT_GT(w.boss->m_Position.x, 9.0f);
        else if (std::strcmp(c.then, "jumps onto the marker") == 0)
        {
            EXPECT_EQ(w.boss->m_Position, w.marker->m_Position);
            EXPECT_EQ(w.boss->m_Vulnerable, 0);
        }
        else
            EXPECT_FLOAT_EQ(w.boss->m_Position.x, 3.0f);
    }
    // Run up to the marker, a Run mode becomes Idle.
    GunFuRig w(vector3(2.0f, 0.0f, 0.0f));
    w.boss->SetMode(CBaseEnemyAI::MODE_RUN);
    w.Run(w.boss, 1);
    EXPECT_EQ(FactionRig::Mode(*w.boss), CBaseEnemyAI::MODE_IDLE);
}

// Volleys of MxT Molotovs every MxD seconds; with MxT 0 each Molotov ends
// the volley and each dodge returns to Idle.
TEST(TarrowBoss2, MolotovVolleys)
{
    GunFuRig w(vector3(0.0f, 0.0f, 0.0f));
    ASSERT_EQ(FactionRig::Mode(*w.boss), CTarrowBoss2::MODE_MOLOTOV);
    // With MxT at 2 the first end raises the count to 1 and starts the second throw. The second
    // end completes the volley, so he idles with the timer at 1.5 seconds.
    w.boss->HandleEndOfAnimation();
    EXPECT_EQ(FactionRig::Mode(*w.boss), CTarrowBoss2::MODE_MOLOTOV) << "one of two thrown";
    EXPECT_EQ(w.boss->m_MolotovCount, 1);
    w.boss->HandleEndOfAnimation();
    EXPECT_EQ(FactionRig::Mode(*w.boss), CBaseEnemyAI::MODE_IDLE);
    EXPECT_FLOAT_EQ(w.boss->m_IdleTimer, 1.5f);
    // At sixty frames a second 89 frames are about 1.48 seconds, just short of the pause of 1.5;
    // two more make about 1.52. The new volley then starts with its count back at 0.
    w.Run(w.boss, 89);
    EXPECT_EQ(FactionRig::Mode(*w.boss), CBaseEnemyAI::MODE_IDLE);
    w.Run(w.boss, 2);
    EXPECT_EQ(FactionRig::Mode(*w.boss), CTarrowBoss2::MODE_MOLOTOV) << "the pause is over";
    EXPECT_EQ(w.boss->m_MolotovCount, 0);
    // A dodge mid-volley goes back to throwing.
    w.boss->HandleEndOfAnimation();
    w.boss->SetMode(CTarrowBoss2::MODE_DODGE_LEFT);
    w.boss->HandleEndOfAnimation();
    EXPECT_EQ(FactionRig::Mode(*w.boss), CTarrowBoss2::MODE_MOLOTOV);

    // With a volley size of 0 there is never a throw outstanding, so the first Molotov leads to
    // Idle and so does the end of a dodge.
    GunFuRig none(vector3(0.0f, 0.0f, 0.0f), "MxT = 0\nMxD = 1\n");
    none.boss->HandleEndOfAnimation();
    EXPECT_EQ(FactionRig::Mode(*none.boss), CBaseEnemyAI::MODE_IDLE);
    none.boss->SetMode(CTarrowBoss2::MODE_DODGE_RIGHT);
    none.boss->HandleEndOfAnimation();
    EXPECT_EQ(FactionRig::Mode(*none.boss), CBaseEnemyAI::MODE_IDLE);
}

TEST(TarrowBoss2, DodgesOnlyNearItsMarkerAndIsNeverHurt)
{
    GunFuRig         w(vector3(0.0f, 0.0f, 0.0f));
    std::vector<int> dodges;
    for (int i = 0; i < 16; ++i)
    {
        // Idle is put back before each shot, so that the mode recorded afterwards belongs to this
        // shot and not to the last dodge. Each of the sixteen shots has to give a dodge, and both
        // sides have to turn up.
        w.boss->SetMode(CBaseEnemyAI::MODE_IDLE);
        w.boss->HandleBeingShotAt(*w.player);
        dodges.push_back(FactionRig::Mode(*w.boss));
    }
    EXPECT_NE(std::count(dodges.begin(), dodges.end(), int(CTarrowBoss2::MODE_DODGE_LEFT)), 0);
    EXPECT_NE(std::count(dodges.begin(), dodges.end(), int(CTarrowBoss2::MODE_DODGE_RIGHT)), 0);
    EXPECT_EQ(std::count(dodges.begin(), dodges.end(), int(CTarrowBoss2::MODE_DODGE_LEFT)) +
                  std::count(dodges.begin(), dodges.end(), int(CTarrowBoss2::MODE_DODGE_RIGHT)),
              16);
    radian3 r;
    w.boss->GetRotations(&r);
    EXPECT_NEAR(r.yaw, 0.5f, 1e-5f) << "the marker's angles";

    // Beyond 3 units (horizontally) he only loses his vulnerability.
    w.boss->SetPosition(vector3(3.5f, 5.0f, 0.0f));
    w.boss->SetMode(CBaseEnemyAI::MODE_IDLE);
    w.boss->m_Vulnerable = 1;
    w.boss->HandleBeingShotAt(*w.player);
    EXPECT_EQ(FactionRig::Mode(*w.boss), CBaseEnemyAI::MODE_IDLE);
    EXPECT_EQ(w.boss->m_Vulnerable, 0);

    // As built nothing makes him vulnerable again, so no hit lands; and
    // none ever lands below a quarter of his health.
    TarrowRig::Hit(*w.boss, 10.0f, w.player);
    EXPECT_FLOAT_EQ(TarrowRig::Health(*w.boss), 100.0f);
    w.boss->m_Vulnerable = 1;
    // The quarter is judged on his health before the hit: at 24 of 100 nothing lands, while at 30
    // the full 10 are taken, even though that leaves him at 20.
    w.boss->SetHealth(24.0f);
    TarrowRig::Hit(*w.boss, 10.0f, w.player);
    EXPECT_FLOAT_EQ(TarrowRig::Health(*w.boss), 24.0f);
    w.boss->SetHealth(30.0f);
    TarrowRig::Hit(*w.boss, 10.0f, w.player);
    EXPECT_FLOAT_EQ(TarrowRig::Health(*w.boss), 20.0f);
}

TEST(TarrowBoss2, RunStateEndsNearCombatGoto2AndMakesTheLastStage)
{
    GunFuRig w(vector3(0.0f, 0.0f, 0.0f));
    w.boss->SetState("RunState");
    EXPECT_EQ(w.boss->m_CurrentMarker.get(), w.run);
    EXPECT_EQ(FactionRig::Mode(*w.boss), CBaseEnemyAI::MODE_RUN);
    w.boss->SetPosition(vector3(14.0f, 0.0f, 0.0f)); // within 9: jumps there
    // Arriving takes two frames. The first finds him 6 units away, within 9, and sets him onto the
    // marker; only the second, with him standing there, ends the stage. That is why no third stage
    // may exist between the two.
    w.Run(w.boss, 1);
    EXPECT_EQ(w.boss->m_Position, w.run->m_Position);
    EXPECT_EQ(w.Stage<CTarrowBoss3>(), nullptr);
    w.Run(w.boss, 1);
    EXPECT_TRUE(w.boss->m_PrivateFlags & CActor::PRIVATE_ENDED);
    auto* last = w.Stage<CTarrowBoss3>();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->m_Position, w.run->m_Position);
    EXPECT_STREQ(last->m_DebugName.c_str(), "TarrowBoss 3");
    EXPECT_EQ(last->StateId(), CTarrowBoss3::STATE_GOTO_MARKER);
}

TEST(TarrowBoss2, MissingMarkersKeepHimInPlace)
{
    TarrowRig w(false);
    // Counted before the boss is added, because he looks for his marker as soon as he enters the
    // gun-fu state. The missing markers of both states and the shot may raise only one warning
    // between them.
    const int before = w.game.WarningCount();
    // He starts away from the origin, so that a missing marker treated as a place at zero would
    // show as a move.
    auto*     boss   = w.Add<CTarrowBoss2>(TarrowTags, vector3(1.0f, 0.0f, 2.0f));
    w.Run(boss, 5);
    boss->SetState("RunState");
    w.Run(boss, 5);
    boss->HandleBeingShotAt(*w.player);
    EXPECT_EQ(boss->m_Position, vector3(1.0f, 0.0f, 2.0f));
    EXPECT_FALSE(boss->m_PrivateFlags & CActor::PRIVATE_ENDED);
    EXPECT_EQ(w.game.WarningCount(), before + 1);
}

// ---- Stage 3 -------------------------------------------------------------------------------------

namespace
{
// The constructor adds no boss, because he asks for a marker on being added. A test therefore
// places its markers, and sets a seed if it needs one, before it calls AddBoss.
struct LastStageRig : TarrowRig
{
    LastStageRig() : TarrowRig(false) {}
    CAIMarker* Marker(const vector3& p, int index)
    {
        auto* m = new CAIMarker;
        level.AddActor(m, nullptr);
        m->SetPosition(p);
        m->m_MarkerIndex = index;
        return m;
    }
    // A seed whose first boss draw is (or is not) a multiple of 30.
    static int Seed(bool multipleOf30)
    {
        // Tries seeds from 1 upwards until one fits; there is no upper limit. The search uses up
        // draws of the shared generator, so the caller must seed again with the result before the
        // boss draws.
        for (int seed = 1;; ++seed)
        {
            x_srand(seed);
            const unsigned x = unsigned(x_rand());
            // Rearranges the draw: its low 12 bits move up to bit 16 and its upper half comes
            // down. A draw of 0x00012003, for example, gives 0x00030001, which is 196609 and
            // leaves 19 when divided by 30, so it is not a multiple.
            const unsigned r = ((x & 0xFFFu) << 16) | (x >> 16);
            if ((r % 30 == 0) == multipleOf30)
                return seed;
        }
    }
    CTarrowBoss3* AddBoss() { return boss = Add<CTarrowBoss3>(TarrowTags); }
    CTarrowBoss3* boss = nullptr;
};
} // namespace

TEST(TarrowBoss3, GetMarkerTakesIndexTwoOrTheFirstMarker)
{
    LastStageRig w;
    w.Marker(vector3(1.0f, 0.0f, 0.0f), 0);
    CAIMarker* two = w.Marker(vector3(2.0f, 0.0f, 0.0f), 2);
    w.Marker(vector3(3.0f, 0.0f, 0.0f), 1);
    w.AddBoss();
    // Which marker comes first depends on the order of the list, so it is looked up the same way
    // and not assumed to be the one added first. The check at the end makes sure it is not the
    // index two marker, or both outcomes would look alike.
    CAIMarker* first = nullptr;
    for (CAIMarker* m = CAIMarker::Front(); m && !first; m = m->NextListed())
        if (m->m_pLevel == &w.level)
            first = m;
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(w.boss->GetMarker(), two);
    x_srand(LastStageRig::Seed(true));
    EXPECT_EQ(w.boss->GetMarker(), first) << "a first draw that is a multiple of 30";
    EXPECT_NE(first->m_MarkerIndex, 2);
}

TEST(TarrowBoss3, WithoutAnIndexTwoMarkerHeStaysAndWarnsOnce)
{
    for (bool anyMarker : {true, false})
    {
        LastStageRig w;
        if (anyMarker)
            w.Marker(vector3(5.0f, 0.0f, 0.0f), 1);
        const int before = w.game.WarningCount();
        // A first draw that is a multiple of 30 would choose the first marker whatever its index,
        // and he would then have a goal at index 1. The seed must be set before he is added, since
        // he already looks for a marker then.
        x_srand(LastStageRig::Seed(false));
        w.AddBoss();
        EXPECT_EQ(w.boss->GetMarker(), nullptr);
        w.Run(w.boss, 30);
        EXPECT_EQ(w.boss->StateId(), CTarrowBoss3::STATE_GOTO_MARKER);
        EXPECT_EQ(w.boss->m_Position, vector3(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(w.game.WarningCount(), before + 1);
    }
}

// To a marker, three patterns, a reload of 5 seconds, and back to running.
TEST(TarrowBoss3, PatternsThenReloadThenRun)
{
    LastStageRig w;
    // There is only this one marker, so either way of choosing leads to it, and at half a unit
    // away he counts as having arrived in the first frame.
    CAIMarker*   two = w.Marker(vector3(0.5f, 0.0f, 0.0f), 2);
    w.AddBoss();
    EXPECT_EQ(w.boss->m_Vulnerable, 0);
    w.Run(w.boss, 1);
    EXPECT_EQ(w.boss->StateId(), CTarrowBoss3::STATE_FIRING_PATTERN) << "already within 1.0 of it";
    EXPECT_EQ(FactionRig::Mode(*w.boss), CTarrowBoss3::MODE_FIRING_PATTERN);
    (void)two;
    w.boss->HandleEndOfAnimation();
    // A stagger between two patterns must not count as one. The ends add up as first pattern,
    // stagger, second pattern, third pattern, and only the last of these starts the reload.
    w.boss->SetMode(CBadguy::MODE_REACTION_WEAK);
    w.boss->HandleEndOfAnimation();
    EXPECT_EQ(FactionRig::Mode(*w.boss), CTarrowBoss3::MODE_FIRING_PATTERN) << "a stagger goes back to firing";
    w.boss->HandleEndOfAnimation();
    EXPECT_EQ(w.boss->StateId(), CTarrowBoss3::STATE_FIRING_PATTERN);
    w.boss->HandleEndOfAnimation();
    ASSERT_EQ(w.boss->StateId(), CTarrowBoss3::STATE_RELOAD_TARROW) << "after exactly three";
    EXPECT_EQ(FactionRig::Mode(*w.boss), CBadguy::MODE_RELOAD);
    EXPECT_EQ(w.boss->m_Vulnerable, 1);
    EXPECT_EQ(w.boss->m_PatternCount, 0);
    // The end of the reload animation leaves him reloading, as the length of this state is set by
    // its timer and not by the animation.
    w.boss->HandleEndOfAnimation();
    EXPECT_EQ(FactionRig::Mode(*w.boss), CBadguy::MODE_RELOAD)
        << "the common enemy's end of a reload is not the last word";
    // 293 frames are about 4.9 seconds, still inside the reload; ten more pass the 5 seconds. He
    // then goes to the marker state and on to firing within those frames, because he never left
    // the marker.
    w.Run(w.boss, 293);
    EXPECT_EQ(w.boss->StateId(), CTarrowBoss3::STATE_RELOAD_TARROW);
    w.Run(w.boss, 10);
    EXPECT_EQ(w.boss->StateId(), CTarrowBoss3::STATE_FIRING_PATTERN) << "ran, and is at the marker again";
}

// The melee answers: a melee hit during the reload or a weak reaction
// staggers, the combo's last blow stuns; at any other time it is countered
// and the player thrown. Shots do the reload or stunned shot damage.
TEST(TarrowBoss3, MeleeAndShotDecisions)
{
    struct Case
    {
        int   bossState, bossMode, playerMode;
        int   state, mode; // after; mode 0: not checked (an applied hit reacts as the common enemy does)
        float health;
        bool  thrown;
    };
    const int R = CTarrowBoss3::STATE_RELOAD_TARROW, G = CTarrowBoss3::STATE_GOTO_MARKER,
              S        = CTarrowBoss3::STATE_STUNNED;
    // The boss's mode counts as well as his state. In the reload state a third blow stuns him
    // while he reloads or staggers, but is countered while he is in Attack. A countered blow costs
    // no health and throws the player, an accepted one costs 10. The two shots leave 100, as the
    // shot damages are 0 here.
    const Case cases[] = {
        {R, CBadguy::MODE_RELOAD, CPlayer::MODE_MELEE_ONE, R, 0, 90.0f, false},
        {R, CBadguy::MODE_RELOAD, CPlayer::MODE_DUCK_MELEE_ONE, R, 0, 90.0f, false},
        {R, CBadguy::MODE_REACTION_WEAK, CPlayer::MODE_MELEE_TWO, R, 0, 90.0f, false},
        {R, CBadguy::MODE_REACTION_WEAK, CPlayer::MODE_MELEE_THREE, S, 0, 90.0f, false},
        {R, CBadguy::MODE_RELOAD, CPlayer::MODE_MELEE_THREE, S, 0, 90.0f, false},
        {G, CBaseEnemyAI::MODE_RUN, CPlayer::MODE_MELEE_ONE, G, CTarrowBoss3::MODE_COUNTER_MARRICK, 100.0f, true},
        {R, CAttackingEnemyAI::MODE_ATTACK, CPlayer::MODE_MELEE_THREE, R, CTarrowBoss3::MODE_COUNTER_MARRICK, 100.0f,
         true},
        {R, CBadguy::MODE_RELOAD, 0, R, 0, 100.0f, false},
        {S, CBadguy::MODE_STUNNED, 0, G, 0, 100.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "state " << c.bossState << " mode " << c.bossMode << " player "
                                        << c.playerMode);
        LastStageRig w;
        // The marker is 30 units off, so that he cannot arrive at it and change state for a reason
        // other than the hit.
        w.Marker(vector3(30.0f, 0.0f, 0.0f), 2);
        w.AddBoss();
        w.boss->SetState(c.bossState);
        w.boss->SetMode(c.bossMode);
        // Set after state and mode, because entering a state writes this flag itself; the running
        // state would leave him invulnerable and the hit would be dropped before any decision.
        w.boss->m_Vulnerable = 1;
        if (c.playerMode)
            w.player->SetMode(c.playerMode);
        TarrowRig::Hit(*w.boss, 10.0f, w.player, c.playerMode ? 4 : 1);
        EXPECT_EQ(w.boss->StateId(), c.state);
        if (c.mode)
        {
            EXPECT_EQ(FactionRig::Mode(*w.boss), c.mode);
        }
        EXPECT_FLOAT_EQ(TarrowRig::Health(*w.boss), c.health);
        EXPECT_EQ(w.player->CurrentModeId() == CPlayer::MODE_THROWN_TARROWCOUNTER, c.thrown);
    }
}

TEST(TarrowBoss3, HitsWithoutAPlayerOrVulnerabilityAreDropped)
{
    LastStageRig w;
    w.AddBoss();
    w.boss->SetState(CTarrowBoss3::STATE_RELOAD_TARROW);
    // The state and the flag would both let a hit through, so the missing source alone has to drop
    // it. The second hit reverses this: a proper melee blow from the player, but no vulnerability,
    // and so no stagger either.
    w.boss->m_Vulnerable = 1;
    TarrowRig::Hit(*w.boss, 10.0f, nullptr);
    EXPECT_FLOAT_EQ(TarrowRig::Health(*w.boss), 100.0f) << "no player behind it";
    w.boss->m_Vulnerable = 0;
    w.player->SetMode(CPlayer::MODE_MELEE_ONE);
    TarrowRig::Hit(*w.boss, 10.0f, w.player, 4);
    EXPECT_FLOAT_EQ(TarrowRig::Health(*w.boss), 100.0f);
    EXPECT_EQ(FactionRig::Mode(*w.boss), CBadguy::MODE_RELOAD);
}

// Stunned for 5 seconds unless shot: a shot ends the stun at once.
TEST(TarrowBoss3, StunLastsFiveSecondsOrUntilAShot)
{
    LastStageRig w;
    w.Marker(vector3(30.0f, 0.0f, 0.0f), 2);
    w.AddBoss();
    w.boss->SetState(CTarrowBoss3::STATE_STUNNED);
    w.Run(w.boss, 1);
    EXPECT_EQ(FactionRig::Mode(*w.boss), CBadguy::MODE_STUNNED);
    // Together with the frame before, this makes 298 frames or about 4.97 seconds, just inside the
    // stun; three more carry it past 5 seconds.
    w.Run(w.boss, 297);
    EXPECT_EQ(w.boss->StateId(), CTarrowBoss3::STATE_STUNNED);
    w.Run(w.boss, 3);
    EXPECT_EQ(w.boss->StateId(), CTarrowBoss3::STATE_GOTO_MARKER);

    w.boss->SetState(CTarrowBoss3::STATE_STUNNED);
    w.Run(w.boss, 1);
    w.boss->m_Vulnerable = 1;
    TarrowRig::Hit(*w.boss, 10.0f, w.player);
    EXPECT_EQ(w.boss->StateId(), CTarrowBoss3::STATE_GOTO_MARKER);
    EXPECT_FLOAT_EQ(TarrowRig::Health(*w.boss), 100.0f) << "the stunned shot damage is 0";
}

TEST(TarrowBoss3, DodgesExceptWhileFiringReloadingOrStunned)
{
    LastStageRig w;
    w.Marker(vector3(30.0f, 0.0f, 0.0f), 2);
    w.AddBoss();
    struct Case
    {
        int  state, mode;
        bool dodges;
    };
    // The last row is a boss already in a dodge: a further shot starts no second one. In every row
    // without a dodge his vulnerability must stay as it was, as only a dodge takes it away.
    const Case cases[] = {
        {CTarrowBoss3::STATE_GOTO_MARKER, CBaseEnemyAI::MODE_RUN, true},
        {CTarrowBoss3::STATE_FIRING_PATTERN, CTarrowBoss3::MODE_FIRING_PATTERN, false},
        {CTarrowBoss3::STATE_RELOAD_TARROW, CBadguy::MODE_RELOAD, false},
        {CTarrowBoss3::STATE_STUNNED, CBadguy::MODE_STUNNED, false},
        {CTarrowBoss3::STATE_GOTO_MARKER, CTarrowBoss3::MODE_DODGE_LEFT, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // One boss serves all the cases, so state, mode and vulnerability are set afresh in each
        // pass, in this order because entering a state can change the other two.
        w.boss->SetState(c.state);
        w.boss->SetMode(c.mode);
        w.boss->m_Vulnerable = 1;
        w.boss->HandleBeingShotAt(*w.player);
        const int  mode = FactionRig::Mode(*w.boss);
        const bool dodged =
            c.mode != mode && (mode == CTarrowBoss3::MODE_DODGE_LEFT || mode == CTarrowBoss3::MODE_DODGE_RIGHT);
        EXPECT_EQ(dodged, c.dodges);
        EXPECT_EQ(w.boss->m_Vulnerable, c.dodges ? 0 : 1);
    }
    w.boss->SetState(CTarrowBoss3::STATE_GOTO_MARKER);
    w.boss->SetMode(CTarrowBoss3::MODE_DODGE_RIGHT);
    w.boss->HandleEndOfAnimation();
    EXPECT_EQ(FactionRig::Mode(*w.boss), CBaseEnemyAI::MODE_RUN);
}

TEST(TarrowBoss3, CounterEndsSendHimRunning)
{
    LastStageRig w;
    w.Marker(vector3(30.0f, 0.0f, 0.0f), 2);
    w.AddBoss();
    struct Case
    {
        int state, mode, after;
    };
    // The end of a counter sends him running from either state, and so does the end of a stagger
    // during the reload. Only being countered while reloading leaves him in the reload state.
    const Case cases[] = {
        {CTarrowBoss3::STATE_FIRING_PATTERN, CTarrowBoss3::MODE_BEING_COUNTERED, CTarrowBoss3::STATE_GOTO_MARKER},
        {CTarrowBoss3::STATE_FIRING_PATTERN, CTarrowBoss3::MODE_COUNTER_MARRICK, CTarrowBoss3::STATE_GOTO_MARKER},
        {CTarrowBoss3::STATE_RELOAD_TARROW, CTarrowBoss3::MODE_COUNTER_MARRICK, CTarrowBoss3::STATE_GOTO_MARKER},
        {CTarrowBoss3::STATE_RELOAD_TARROW, CBadguy::MODE_REACTION_WEAK, CTarrowBoss3::STATE_GOTO_MARKER},
        {CTarrowBoss3::STATE_RELOAD_TARROW, CTarrowBoss3::MODE_BEING_COUNTERED, CTarrowBoss3::STATE_RELOAD_TARROW},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.mode);
        w.boss->SetState(c.state);
        w.boss->SetMode(c.mode);
        w.boss->HandleEndOfAnimation();
        EXPECT_EQ(w.boss->StateId(), c.after);
    }
}

// Entered from outside: the attack state runs to "CombatGoto2", fires
// automatically, and melee from close by only releases its token.
TEST(TarrowBoss3, AttackStateFromOutside)
{
    LastStageRig w;
    CActor*      goal = w.Named("CombatGoto2", vector3(0.0f, 0.0f, 8.0f));
    w.AddBoss();
    // Nothing in the other tests of this stage leads to the Attack state, so it is requested by
    // name here. Unlike the running state it leaves him vulnerable, and it switches automatic fire
    // on.
    ASSERT_EQ(w.boss->SetState("Attack"), 1);
    EXPECT_EQ(w.boss->m_CurrentMarker.get(), goal);
    EXPECT_EQ(w.boss->m_Vulnerable, 1);
    EXPECT_EQ(w.boss->CurrentWeapon()->m_AutoFire, 1);
    EXPECT_EQ(w.boss->SightTarget(), w.player);
    // The player is moved to 1.5 units in front of him, close enough for melee; a single advance
    // of the state from AttackIdle is then enough to start the blow.
    w.player->SetPosition(vector3(0.0f, 0.0f, 1.5f));
    w.boss->SetMode(CAttackingEnemyAI::MODE_ATTACK_IDLE);
    w.boss->AdvanceAttackTarrow(TarrowRig::dt);
    EXPECT_EQ(FactionRig::Mode(*w.boss), CTarrowBoss3::MODE_MELEE_ATTACK);
}
