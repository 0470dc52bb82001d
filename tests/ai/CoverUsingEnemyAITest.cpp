// The cover-using enemy: which marker its search takes, what a failing
// cover costs it, how it settles into cover and the pop-out cycle it fires
// from.
#include "ai/CoverUsingEnemyAI.h"

#include "actors/ActorMode.h"
#include "actors/behaviours/ActorHealth.h"
#include "ai/AIMarker.h"
#include "assembly/CorvaneActorFactory.h"
#include "base/x_math.h"
#include "data/GameServices.h"
#include "data/PlainTextFileParser.h"
#include "lib/MemoryFiles.h"
#include "rules/CorvaneLevel.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace
{
class CoverGame : public CTestGame
{
public:
    CActor* CreateActor(const char* name) override { return CorvaneActorFactory::CreateActor(*this, name); }
};

const char* const CoverPistol = R"(*Actor = "$/pistol.atr"
{
	*Actor_Code = "EnemyWeapon"
	*Actor_Variables = { *MnRT = 0.1 *MxRT = 0.1 *MnFi = 3 *MxFi = 3 }
}
)";

struct CoverWorld
{
    CoverWorld()
    {
        game.m_FrameTime = dt;
        files.Add(GameServices::DataFileName("$/pistol.atr"), std::string(CoverPistol));
    }
    // An enemy with a pistol of range 20, begun, searching 10 units round.
    CCoverUsingEnemyAI* AddEnemy(const std::string& tags = "", const vector3& p = vector3(0.0f, 0.0f, 0.0f))
    {
        auto* enemy = new CCoverUsingEnemyAI;
        level.AddActor(enemy, nullptr);
        enemy->SetPosition(p);
        const std::string all   = "RNm1 = \"$/pistol.atr\"\nWRg1 = 20\nARDi = 10\nCVRR = 10\n" + tags;
        size_t            start = 0;
        while (start < all.size())
        {
            size_t end = all.find('\n', start);
            if (end == std::string::npos)
                end = all.size();
            const std::string line = "*" + all.substr(start, end - start);
            if (line.size() > 1)
            {
                CPlainTextFileParser parser;
                parser.Load(line.data(), int(line.size()));
                EXPECT_TRUE(parser.GetNext() && enemy->ParseProperty(parser)) << line;
            }
            start = end + 1;
        }
        CActorHealth::AddHealthInfo(*enemy)->m_MaxHealth = 10.0f;
        CActorHealth::Find(*enemy)->SetHealth(10.0f, 1, 0);
        enemy->Setup();
        enemy->Begin();
        return enemy;
    }
    CAIMarker* AddMarker(const vector3& p, int coverType = CAIMarker::COVER_FREESTANDING, int side = 0)
    {
        auto* m = new CAIMarker;
        level.AddActor(m, nullptr);
        m->SetPosition(p);
        m->m_MarkerType  = CAIMarker::TYPE_COVER;
        m->m_CoverType   = coverType;
        m->m_StepOutSide = side;
        m->m_CoverRadius = 1.5f;
        return m;
    }
    CActor* AddTarget(const vector3& p)
    {
        CActor* target = new CActor;
        level.AddActor(target, nullptr);
        target->SetPosition(p);
        CActorHealth::AddHealthInfo(*target)->m_MaxHealth = 10.0f;
        CActorHealth::Find(*target)->SetHealth(10.0f, 1, 0);
        return target;
    }
    static int Mode(const CActor& a) { return a.m_pMode ? a.m_pMode->m_CurrentId : 0; }

    static constexpr float dt = 1.0f / 60.0f;
    MemoryFiles            files;
    CoverGame              game;
    ScopedGame             installed{game};
    CCorvaneLevel          level;
};
} // namespace

TEST(CoverUsingEnemy, TablesAndDefaults)
{
    CCoverUsingEnemyAI e;
    EXPECT_EQ(e.m_CoverRange, 25.0f);
    EXPECT_EQ(e.m_CoverDelay, 12.0f);
    EXPECT_EQ(e.m_PostShotDelay, 0.5f);
    EXPECT_EQ(e.m_UseDuckCover + e.m_UseOtherCover + e.m_UseFreeCover, 3);
    const CActorModeInfo* modes = e.ModeTable();
    EXPECT_STREQ(modes[0].m_Name, "CoverDuckIdle");
    EXPECT_EQ(modes[15].m_Id, 67);
    EXPECT_STREQ(modes[15].m_Name, "DiveToCover");
    const CActorModeInfo* states = e.StateTable();
    EXPECT_STREQ(states[2].m_Name, "TakeCover");
    EXPECT_EQ(states[2].m_Id, 13);
    EXPECT_STREQ(states[4].m_Name, "PatrolFromCover");
}

// Which marker the search takes, one situation per row.
TEST(CoverUsingEnemy, SearchTakesTheNearestMarkerItMayUse)
{
    struct Case
    {
        const char* name;
        std::string tags;
        int         expected; // index of the marker taken, -1 none
    };
    // Markers 0 (3 units, index 3), 1 (5 units), 2 (5 units, the other
    // side), 3 (1 unit, owned by another enemy), 4 (2 units, not a cover).
    const Case cases[] = {
        {"nearest free", "", 0},
        {"by cover index", "UsId = 1\nCvId = 3\n", 0},
        {"other index ignores the nearer", "UsId = 1\nCvId = 7\n", 5},
        {"no free-standing cover", "CUCC = 0\n", -1},
        {"beyond the radius", "CVRR = 2\n", -1},
    };
    for (const Case& c : cases)
    {
        CoverWorld          w;
        CCoverUsingEnemyAI* enemy  = w.AddEnemy(c.tags);
        CCoverUsingEnemyAI* other  = w.AddEnemy("", vector3(20.0f, 0.0f, 0.0f));
        CActor*             target = w.AddTarget(vector3(0.0f, 0.0f, -15.0f));
        CAIMarker*          m[6];
        m[4]               = w.AddMarker(vector3(2.0f, 0.0f, 0.0f));
        m[4]->m_MarkerType = CAIMarker::TYPE_GOTO;
        m[3]               = w.AddMarker(vector3(1.0f, 0.0f, 0.0f));
        m[3]->SetOwner(other);
        m[2]                   = w.AddMarker(vector3(-5.0f, 0.0f, 0.0f));
        m[1]                   = w.AddMarker(vector3(5.0f, 0.0f, 0.0f));
        m[0]                   = w.AddMarker(vector3(0.0f, 0.0f, 3.0f));
        m[0]->m_MarkerIndex    = 3;
        m[5]                   = m[1]; // with index 7 below
        m[1]->m_MarkerIndex    = 7;
        m[2]->m_MarkerIndex    = 7;
        enemy->m_CurrentTarget = target;
        enemy->m_SearchAgain   = 1;
        enemy->FindCover();
        CAIMarker* taken = enemy->CoverObject();
        if (c.expected < 0)
        {
            EXPECT_EQ(taken, nullptr) << c.name;
            EXPECT_EQ(enemy->m_SearchResult, CCoverUsingEnemyAI::SEARCH_NONE) << c.name;
            continue;
        }
        // Of the two at 5 units, the first on the list (the newest) wins.
        EXPECT_EQ(taken, m[c.expected]) << c.name;
        EXPECT_EQ(enemy->m_SearchResult, CCoverUsingEnemyAI::SEARCH_FOUND) << c.name;
        EXPECT_EQ(taken->Owner(), enemy) << c.name;
        // Held and still protecting: kept; another enemy no longer gets it.
        enemy->FindCover();
        EXPECT_EQ(enemy->CoverObject(), taken) << c.name;
        other->m_CurrentTarget = target;
        other->m_SearchAgain   = 1;
        other->SetPosition(taken->m_Position);
        other->FindCover();
        EXPECT_NE(other->CoverObject(), taken) << c.name;
    }
}

// A failing cover is dropped and none is taken for the delay; whether the
// delay starts follows this enemy's own last judgement, not another's.
TEST(CoverUsingEnemy, AFailingCoverIsDroppedAndStartsItsOwnDelay)
{
    CoverWorld          w;
    CCoverUsingEnemyAI* a      = w.AddEnemy("CvDl = 4\n");
    CCoverUsingEnemyAI* b      = w.AddEnemy("", vector3(50.0f, 0.0f, 0.0f));
    CActor*             target = w.AddTarget(vector3(0.0f, 0.0f, -15.0f));
    // A wall edge facing the target (-z), stepping out left: protects it.
    CAIMarker* wall   = w.AddMarker(vector3(0.0f, 0.0f, -1.0f), CAIMarker::COVER_WALL_EDGE, 0);
    const int  status = wall->CoverStatus(target);
    ASSERT_NE(status, CAIMarker::COVER_USELESS);
    a->m_CurrentTarget = target;
    a->m_WantsCover    = 1;
    a->FindCover();
    ASSERT_EQ(a->CoverObject(), wall);
    a->FindCover(); // judged good: remembered
    EXPECT_EQ(a->m_OldStatus, status);
    // Another enemy searches with no cover at all in between.
    b->m_CurrentTarget = target;
    b->m_SearchAgain   = 1;
    b->FindCover();
    EXPECT_EQ(b->m_OldStatus, CAIMarker::COVER_USELESS);
    // The target walks behind the wall: the cover fails.
    target->SetPosition(vector3(0.0f, 0.0f, 15.0f));
    ASSERT_EQ(wall->CoverStatus(target), CAIMarker::COVER_USELESS);
    a->FindCover();
    EXPECT_EQ(a->CoverObject(), nullptr);
    EXPECT_EQ(wall->Owner(), nullptr);
    EXPECT_EQ(a->m_CoverDelayTimer.m_State, CAITimer::RUNNING);
    // A free-standing marker now qualifies, but the delay keeps it off.
    w.AddMarker(vector3(1.0f, 0.0f, 0.0f));
    a->FindCover();
    EXPECT_EQ(a->CoverObject(), nullptr);
    EXPECT_EQ(a->m_SearchResult, CCoverUsingEnemyAI::SEARCH_NONE);
    for (int i = 0; i < 5 * 60; ++i)
        a->m_CoverDelayTimer.Update(CoverWorld::dt);
    a->FindCover();
    EXPECT_NE(a->CoverObject(), nullptr);
}

TEST(CoverUsingEnemy, ChangeCoverMovesToAnotherMarkerOrTakesTheOldOneBack)
{
    CoverWorld          w;
    CCoverUsingEnemyAI* enemy  = w.AddEnemy();
    CActor*             target = w.AddTarget(vector3(0.0f, 0.0f, -15.0f));
    CAIMarker*          near   = w.AddMarker(vector3(1.0f, 0.0f, 0.0f));
    enemy->m_CurrentTarget     = target;
    enemy->m_WantsCover        = 1;
    enemy->FindCover();
    ASSERT_EQ(enemy->CoverObject(), near);
    // Alone: given up and taken back.
    enemy->m_ChangeCover = 1;
    enemy->FindCover();
    EXPECT_EQ(enemy->CoverObject(), near);
    EXPECT_EQ(enemy->m_ChangeCover, 0);
    // With another: that one.
    CAIMarker* far       = w.AddMarker(vector3(6.0f, 0.0f, 0.0f));
    enemy->m_ChangeCover = 1;
    enemy->FindCover();
    EXPECT_EQ(enemy->CoverObject(), far);
    EXPECT_EQ(near->Owner(), nullptr);
}

// Settling onto a wall edge: in cover within 0.25, moving again beyond it,
// and going back to running beyond 3.
TEST(CoverUsingEnemy, TakeCoverSettlesWithinAQuarterAndRunsBackBeyondThree)
{
    CoverWorld          w;
    CCoverUsingEnemyAI* enemy  = w.AddEnemy();
    CActor*             target = w.AddTarget(vector3(0.0f, 0.0f, -15.0f));
    CAIMarker*          wall   = w.AddMarker(vector3(0.0f, 0.0f, 0.0f), CAIMarker::COVER_WALL_EDGE, 1);
    enemy->m_CurrentTarget     = target;
    enemy->SetState(CCoverUsingEnemyAI::STATE_TAKE_COVER);
    enemy->SetCoverObject(wall);
    enemy->m_SearchResult = CCoverUsingEnemyAI::SEARCH_FOUND;
    EXPECT_EQ(enemy->m_WantsCover, 1);
    enemy->SetPosition(vector3(0.2f, 0.0f, 0.0f));
    enemy->AdvanceTakeCoverState(CoverWorld::dt); // 3 -> 2, within 0.25 -> 1
    EXPECT_EQ(enemy->m_CoverPhase, CCoverUsingEnemyAI::PHASE_IN_COVER);
    enemy->AdvanceTakeCoverState(CoverWorld::dt);
    EXPECT_EQ(CoverWorld::Mode(*enemy), CCoverUsingEnemyAI::MODE_COVER_RIGHT_IDLE);
    enemy->SetPosition(vector3(0.3f, 0.0f, 0.0f));
    enemy->AdvanceTakeCoverState(CoverWorld::dt);
    EXPECT_EQ(enemy->m_CoverPhase, CCoverUsingEnemyAI::PHASE_SETTLING);
    enemy->SetPosition(vector3(3.5f, 0.0f, 0.0f));
    enemy->AdvanceTakeCoverState(CoverWorld::dt);
    EXPECT_EQ(enemy->m_CoverPhase, CCoverUsingEnemyAI::PHASE_GOING);
    // Leaving the state frees the marker.
    enemy->SetState(CCoverUsingEnemyAI::STATE_ATTACK);
    EXPECT_EQ(wall->Owner(), nullptr);
    EXPECT_EQ(enemy->m_WantsCover, 0);
}

// The pop-out cycle: the wait, out, three shots (the weapon's 3 over one
// asked for), the post-shot wait and back into the idle.
TEST(CoverUsingEnemy, PopsOutFiresItsShotsAndDucksBack)
{
    for (int side : {0, 1, 3})
    {
        CoverWorld          w;
        CCoverUsingEnemyAI* enemy  = w.AddEnemy("CMnT = 2\nCMxT = 2\nCPSD = 0.5\n");
        CActor*             target = w.AddTarget(vector3(0.0f, 0.0f, -15.0f));
        CAIMarker*          m      = w.AddMarker(vector3(0.0f, 0.0f, 0.0f), CAIMarker::COVER_FREESTANDING, side);
        enemy->m_CurrentTarget     = target;
        enemy->SetCoverObject(m);
        const int idle = enemy->GetCoverIdle();
        const int out  = side == 3 ? 53 : side == 1 ? 63 : 58;
        EXPECT_EQ(idle, side == 3 ? 52 : side == 1 ? 62 : 57);
        ASSERT_TRUE(enemy->PrimaryWeaponCanFire());
        enemy->SetMode(idle);
        enemy->m_PoppedOut           = 1;
        enemy->m_pMode->m_TimeInMode = 2.0f;
        enemy->AdvanceCoverIdle(CoverWorld::dt);
        EXPECT_EQ(CoverWorld::Mode(*enemy), idle) << "waits over 2.0 s";
        EXPECT_EQ(enemy->m_ShootingFromCover, 0);
        enemy->m_pMode->m_TimeInMode = 2.01f;
        enemy->AdvanceCoverIdle(CoverWorld::dt);
        ASSERT_EQ(CoverWorld::Mode(*enemy), out) << side;
        EXPECT_EQ(enemy->m_PopoutShots, 3);
        EXPECT_EQ(enemy->m_ShootingFromCover, 1);
        EXPECT_EQ(enemy->m_PoppedOut, 0);
        EXPECT_TRUE(enemy->m_HoldsAttackToken);
        // The normal fire task stays out of the cover modes.
        enemy->FireWeapon();
        EXPECT_EQ(CoverWorld::Mode(*enemy), out);
        enemy->HandleEndOfAnimation();
        EXPECT_EQ(CoverWorld::Mode(*enemy), out + 1);
        enemy->HandleEndOfAnimation();
        enemy->HandleEndOfAnimation();
        EXPECT_EQ(CoverWorld::Mode(*enemy), out + 1);
        EXPECT_EQ(enemy->m_PopoutCount, 2);
        enemy->HandleEndOfAnimation();
        EXPECT_EQ(CoverWorld::Mode(*enemy), out + 2) << "three shots";
        EXPECT_FALSE(enemy->m_HoldsAttackToken);
        enemy->AdvanceCoverPostShoot(CoverWorld::dt);
        EXPECT_EQ(CoverWorld::Mode(*enemy), out + 2);
        enemy->m_pMode->m_TimeInMode = 0.51f;
        enemy->AdvanceCoverPostShoot(CoverWorld::dt);
        EXPECT_EQ(CoverWorld::Mode(*enemy), out + 3);
        enemy->HandleEndOfAnimation();
        EXPECT_EQ(CoverWorld::Mode(*enemy), idle);
    }
}

TEST(CoverUsingEnemy, NoPopOutWhileTheCoverOnlyHalfProtectsOrTheTargetIsOutOfRange)
{
    CoverWorld          w;
    CCoverUsingEnemyAI* enemy  = w.AddEnemy("CMnT = 0\nCMxT = 0\nCVRd = 10\n");
    CActor*             target = w.AddTarget(vector3(0.0f, 0.0f, -15.0f));
    CAIMarker*          m      = w.AddMarker(vector3(0.0f, 0.0f, 0.0f));
    enemy->m_CurrentTarget     = target;
    enemy->SetCoverObject(m);
    enemy->SetMode(57);
    enemy->m_pMode->m_TimeInMode = 1.0f;
    enemy->AdvanceCoverIdle(CoverWorld::dt);
    EXPECT_EQ(CoverWorld::Mode(*enemy), 57) << "beyond CVRd";
    target->SetPosition(vector3(0.0f, 0.0f, -5.0f));
    enemy->AdvanceCoverIdle(CoverWorld::dt);
    EXPECT_EQ(CoverWorld::Mode(*enemy), 58);
}

// Its eye moves 2 to the open side while it waits at a wall edge.
TEST(CoverUsingEnemy, ItsEyeLeansToTheOpenSide)
{
    CoverWorld          w;
    CCoverUsingEnemyAI* enemy = w.AddEnemy("EyeH = 1.5\n");
    const vector3       base  = enemy->VisionCheckPosition();
    enemy->SetMode(62);
    EXPECT_NEAR((enemy->VisionCheckPosition() - base - enemy->RightwardInWorld() * 2.0f).Length(), 0.0f, 1e-4f);
    enemy->SetMode(57);
    EXPECT_NEAR((enemy->VisionCheckPosition() - base - enemy->LeftwardInWorld() * 2.0f).Length(), 0.0f, 1e-4f);
    enemy->SetMode(52);
    EXPECT_NEAR((enemy->VisionCheckPosition() - base).Length(), 0.0f, 1e-4f);
}

// Going to cover: a dive only when allowed, straight there, between 0.75
// and 2.5 away and under 45 degrees off its facing; up to 90 it turns first.
TEST(CoverUsingEnemy, DivesIntoNearCoverOnlyWhenAllowedAndFacingIt)
{
    struct Case
    {
        vector3 marker;
        u8      dive;
        int     expected; // 67 dives, 1 turns, 0 runs, -1 runs after turning round
    };
    const Case cases[] = {
        {vector3(0.0f, 0.0f, -2.0f), 1, 67}, {vector3(-1.5f, 0.0f, -1.0f), 1, 1}, {vector3(0.0f, 0.0f, -2.0f), 0, 0},
        {vector3(0.0f, 0.0f, -2.8f), 1, 0},  {vector3(0.0f, 0.0f, 2.0f), 1, -1},
    };
    for (const Case& c : cases)
    {
        CoverWorld          w;
        CCoverUsingEnemyAI* enemy  = w.AddEnemy();
        CActor*             target = w.AddTarget(vector3(0.0f, 0.0f, -15.0f));
        CAIMarker*          wall   = w.AddMarker(c.marker, CAIMarker::COVER_WALL_EDGE, 0);
        enemy->m_CurrentTarget     = target;
        enemy->m_DiveAllowed       = c.dive;
        enemy->SetState(CCoverUsingEnemyAI::STATE_TAKE_COVER);
        enemy->SetCoverObject(wall);
        enemy->m_SearchResult = CCoverUsingEnemyAI::SEARCH_FOUND;
        enemy->m_CoverPhase   = CCoverUsingEnemyAI::PHASE_GOING;
        enemy->m_PathComplete = 1; // a straight way, nothing to pause at
        enemy->AdvanceTakeCoverState(CoverWorld::dt);
        EXPECT_EQ(enemy->StateId(), CCoverUsingEnemyAI::STATE_TAKE_COVER);
        const int mode = CoverWorld::Mode(*enemy);
        if (c.expected == 67)
            EXPECT_EQ(mode, 67) << c.marker.x << "," << c.marker.z;
        else
            EXPECT_NE(mode, 67) << c.marker.x << "," << c.marker.z;
        if (c.expected == 0)
        {
            EXPECT_TRUE(enemy->IsInMovementMode()) << c.marker.x << "," << c.marker.z;
        }
        if (c.expected == 1)
        {
            EXPECT_FALSE(enemy->IsInMovementMode()) << c.marker.x << "," << c.marker.z;
        }
    }
}

// After a threat: the closest marker that keeps it from the threatened
// position sends it patrolling from cover; none sends it hunting.
TEST(CoverUsingEnemy, AThreatSendsItToTheClosestCoverOrHunting)
{
    for (bool withCover : {true, false})
    {
        CoverWorld          w;
        CCoverUsingEnemyAI* enemy = w.AddEnemy();
        // A wall edge facing away from the threat is useless, however near.
        CAIMarker* useless = w.AddMarker(vector3(0.0f, 0.0f, 1.0f), CAIMarker::COVER_WALL_EDGE, 0);
        useless->SetRotations(0.0f, X_PI, 0.0f);
        CAIMarker* crate = withCover ? w.AddMarker(vector3(3.0f, 0.0f, 0.0f)) : nullptr;
        enemy->SetThreatenedPosition(vector3(0.0f, 0.0f, -15.0f));
        ASSERT_EQ(useless->CoverStatus(enemy->ThreatenedPosition()), CAIMarker::COVER_USELESS);
        enemy->SetState(CTargettingEnemyAI::STATE_THREATENED);
        EXPECT_EQ(enemy->m_WantsCover, 1);
        enemy->FindClosestCover();
        EXPECT_EQ(enemy->CoverObject(), crate);
        enemy->AdvanceThreatenedState(CoverWorld::dt);
        if (!withCover)
        {
            EXPECT_EQ(enemy->StateId(), CTargettingEnemyAI::STATE_THREATENED);
            EXPECT_EQ(enemy->m_SearchResult, CCoverUsingEnemyAI::SEARCH_NONE);
            continue;
        }
        ASSERT_EQ(enemy->StateId(), CCoverUsingEnemyAI::STATE_PATROL_FROM_COVER);
        EXPECT_EQ(enemy->ReturnState(), CCoverUsingEnemyAI::STATE_PATROL_FROM_COVER);
        // The marker goes: hunting.
        enemy->SetCoverObject(nullptr);
        enemy->m_SearchResult = CCoverUsingEnemyAI::SEARCH_NONE;
        enemy->AdvancePatrolFromCoverState(CoverWorld::dt);
        EXPECT_EQ(enemy->StateId(), CAttackingEnemyAI::STATE_HUNT);
        EXPECT_EQ(enemy->m_SearchAgain, 1);
    }
}
