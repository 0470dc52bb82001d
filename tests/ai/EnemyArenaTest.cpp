// The sample arena's enemies (sample/Data/Levels/Arena/Enemies.ati) loaded
// with the arena from its readable sources and run over fixed 1/60 s
// steps: a patroller on a ping-pong path with a stop and a look, a sentry
// sent to a goto marker and then killed by its own link, and their group.
// The figures' meshes are left out, so the walk and run animations' root
// motion, which moves the enemies in the game, is given here by hand at the
// speeds those animations carry (1.5 and 4 units a second).
#include "actors/engine/TextMessage.h"
#include "ai/AIGroupController.h"
#include "ai/AIPathFollower.h"
#include "ai/BaseEnemyAI.h"
#include "assembly/CorvaneActorFactory.h"
#include "assembly/CorvaneLinkServices.h"
#include "base/Iff.h"
#include "collision/CollisionGeometry.h"
#include "collision/octree/CollisionOctree.h"
#include "collision/parts/OctreeCollisionPart.h"
#include "data/GameServices.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "game/level/Level.h"
#include "lib/GeomWriter.h"
#include "lib/MemoryFiles.h"
#include "player/InventoryHistories.h"
#include "rules/GameNavLink.h"
#include "rules/GamePathNode.h"
#include "support/ArenaRig.h"
#include "support/SampleArena.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"
#include "support/WorldOctree.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{
struct EnemyArena : ArenaRig<CorvaneRigGame, CLevel>
{
    EnemyArena()
    {
        AddTypes({"Sun.atr", "AmbientLight.atr", "Region.atr", "Marker.atr", "AIMarker.atr", "AIGroupController.atr",
                  "ArenaPlayer.atr", "ArenaPatroller.atr", "ArenaSentry.atr"});
        AddLevelFiles({"Arena.ati", "Nav.ati", "Player.ati", "Enemies.ati"});
        // Only the instance files above: the arena's other actors need types this rig leaves out.
        LoadLevel({"Arena.ati", "Nav.ati", "Player.ati", "Enemies.ati"});
        EXPECT_EQ(problems, "");
        patroller = static_cast<CBaseEnemyAI*>(level.FindActor("Patroller"));
        sentry    = static_cast<CBaseEnemyAI*>(level.FindActor("Sentry"));
        // Without their meshes nothing tells them their resources are in,
        // which is when they enter their initial states.
        for (CBaseEnemyAI* e : {patroller, sentry})
            if (e)
                e->HandleAllResourcesLoaded(nullptr);
    }
    // One step; an enemy walking or running is carried forward as its
    // animation's root would carry it.
    void Frame()
    {
        for (CBaseEnemyAI* e : {patroller, sentry})
        {
            const int mode = e->m_pMode ? e->m_pMode->m_CurrentId : 0;
            if (mode == CBaseEnemyAI::MODE_WALK || mode == CBaseEnemyAI::MODE_RUN)
                e->HandleRootTranslate(vector3(0.0f, 0.0f, -(mode == CBaseEnemyAI::MODE_RUN ? 4.0f : 1.5f) * dt));
        }
        Step();
        time += dt;
    }
    bool TextShown(const char* text)
    {
        bool shown = false;
        level.ForEachActor(
            [&](CActor* a)
            {
                if (const CTextMessage* m = dynamic_cast<const CTextMessage*>(a))
                    shown = shown || m->m_Text == text;
            });
        return shown;
    }

    InventoryHistories histories{game}; // the player's, as a new game has them
    CBaseEnemyAI*      patroller = nullptr;
    CBaseEnemyAI*      sentry    = nullptr;
    float              time      = 0.0f;
};
} // namespace

TEST(EnemyArena, PatrolGotoAndALinkKilledSentry)
{
    EnemyArena w;
    ASSERT_NE(w.patroller, nullptr);
    ASSERT_NE(w.sentry, nullptr);
    CBaseEnemyAI& p = *w.patroller;
    CBaseEnemyAI& s = *w.sentry;
    EXPECT_STREQ(p.StateName(), "FollowPath");
    EXPECT_STREQ(s.StateName(), "DoNothing");
    EXPECT_NE(s.GotoTarget(), nullptr);
    EXPECT_FLOAT_EQ(s.m_LeashRadius, 15.0f);
    EXPECT_EQ(s.m_AlwaysRun, 1) << int(s.m_Leashed) << int(s.m_AlwaysWalk) << s.m_InitialState.c_str();
    EXPECT_NEAR(p.m_TurnSpeed, 3.14159f, 1e-4f);
    ASSERT_NE(p.m_pPathFollower, nullptr);
    auto&            follower = *static_cast<CAIPathFollower*>(p.m_pPathFollower);
    std::vector<int> arrivals;
    bool             lookedWhileStopped = false, ranBack = false, sentryRan = false, arrivedInTime = false;
    float            deathTime        = -1.0f;
    bool             noLongerCollides = false;
    while (w.time < 21.0f)
    {
        const int before = follower.m_ArrivedAtNode;
        w.Frame();
        if (follower.m_ArrivedAtNode != before && follower.m_ArrivedAtNode != -1)
            arrivals.push_back(follower.m_ArrivedAtNode);
        // At the middle node: the stop mode once facing the look target.
        if (follower.m_Waiting && follower.m_CurrentNode == 1 && w.Mode(p) == CBaseEnemyAI::MODE_SPECIAL1)
            lookedWhileStopped =
                lookedWhileStopped || std::fabs(x_ModAngle2(p.YawToPosition(0.0f, -11.0f))) < 0.0872665f;
        ranBack   = ranBack || (!follower.m_Forward && w.Mode(p) == CBaseEnemyAI::MODE_RUN);
        sentryRan = sentryRan || (s.StateId() == CBaseEnemyAI::STATE_GOTO && w.Mode(s) == CBaseEnemyAI::MODE_RUN);
        if (!arrivedInTime && w.TextShown("The sentry is at its post"))
        {
            arrivedInTime  = w.time < 10.0f;
            const float dx = s.m_Position.x - 9.0f, dz = s.m_Position.z + 6.0f;
            EXPECT_LT(std::sqrt(dx * dx + dz * dz), 1.0f);
        }
        if (deathTime < 0.0f && s.IsDead())
            deathTime = w.time;
        // The death animation's last frame, as the figure's geometry reports
        // it (8 frames at 15 a second).
        if (deathTime > 0.0f && !s.m_AnimationFinished && w.time > deathTime + 8.0f / 15.0f)
        {
            s.m_AnimationFinished = 1;
            s.HandleEndOfAnimation();
        }
        noLongerCollides = noLongerCollides || (deathTime > 0.0f && !s.Collides());
    }
    // Out to the east end, back past the middle and on to the west end.
    EXPECT_GE(arrivals.size(), 3u);
    if (arrivals.size() >= 3)
    {
        EXPECT_EQ(std::vector<int>(arrivals.begin(), arrivals.begin() + 3), (std::vector<int>{1, 2, 1}));
    }
    EXPECT_TRUE(lookedWhileStopped);
    EXPECT_TRUE(ranBack); // the east node's way back ("RMod")
    // The patroller stays on the south row of the yard.
    EXPECT_NEAR(p.m_Position.z, -9.0f, 1.5f);

    EXPECT_TRUE(sentryRan);
    EXPECT_TRUE(arrivedInTime);
    EXPECT_EQ(s.m_GotoArrived, 1);
    EXPECT_NEAR(deathTime, 10.0f, 0.1f);
    EXPECT_EQ(w.Mode(s), CBaseEnemyAI::MODE_DEATH);
    EXPECT_TRUE(noLongerCollides);

    // Both joined the group that said hey to them.
    EXPECT_NE(p.GroupController(), nullptr);
    EXPECT_EQ(p.GroupController(), s.GroupController());
    EXPECT_TRUE(CRunTimeWarningsDebugMenu::m_numberOfWarnings == 0);
}
