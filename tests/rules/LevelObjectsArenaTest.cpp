// The sample arena's level objects (sample/Data/Levels/Arena/LevelObjects.ati)
// loaded with the arena's yard from their readable sources and run over fixed
// 1/60 s steps: the automatic turret tracks and shoots the generator's grunts,
// the generator sends three one at a time and shows its text when all are
// dead, and the door's links unlock and open it. The meshes are left out, so
// what the figures' skeletons and animations do in the game is done here by
// hand: the turret's bone callbacks are called as its skeleton would call
// them, and "Fire" ends after its shot's third of a second.
#include "actors/engine/TextMessage.h"
#include "ai/BaseEnemyAI.h"
#include "assembly/CorvaneActorFactory.h"
#include "assembly/CorvaneLinkServices.h"
#include "assembly/Generator.h"
#include "assembly/SavePoint.h"
#include "assembly/Turret.h"
#include "base/Iff.h"
#include "collision/CollisionGeometry.h"
#include "collision/octree/CollisionOctree.h"
#include "collision/parts/OctreeCollisionPart.h"
#include "data/GameServices.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "game/level/Level.h"
#include "lib/GeomWriter.h"
#include "lib/MemoryFiles.h"
#include "rules/Door.h"
#include "rules/GameNavLink.h"
#include "rules/GamePathNode.h"
#include "support/ArenaRig.h"
#include "support/SampleArena.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"
#include "support/WorldOctree.h"
#include "world/PathFollower.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
struct LevelObjectsArena : ArenaRig<CorvaneRigGame, CLevel>
{
    LevelObjectsArena()
    {
        AddTypes({"Sun.atr", "AmbientLight.atr", "Region.atr", "Marker.atr", "ArenaTurret.atr", "ArenaGenerator.atr",
                  "ArenaGrunt.atr", "ArenaDoor.atr", "SavePoint.atr"});
        AddLevelFiles({"Arena.ati", "LevelObjects.ati"});
        // Only the instance files above: the arena's other actors need types this rig leaves out.
        LoadLevel({"Arena.ati", "LevelObjects.ati"});
        EXPECT_EQ(problems, "");
        turret    = dynamic_cast<CTurret*>(level.FindActor("Turret"));
        aimTurret = dynamic_cast<CTurret*>(level.FindActor("AimTurret"));
        generator = dynamic_cast<CGenerator*>(level.FindActor("Generator"));
        door      = dynamic_cast<CDoor*>(level.FindActor("Door"));
        savePoint = dynamic_cast<CSavePoint*>(level.FindActor("SavePoint"));
    }
    // The gun's world direction after the skeleton's calls: the yaw bone on
    // the post, the gun on the yaw bone.
    vector3 AimGun(CTurret& t)
    {
        matrix4 base;
        base.Identity();
        const vector3 zero(0.0f, 0.0f, 0.0f);
        matrix4       yaw   = CTurret::YRotationCallBack(&base, &base, zero, t.m_YBon, &t);
        const matrix4 gun   = CTurret::XRotationCallBack(&yaw, &base, zero, t.m_XBon, &t);
        matrix4       world = t.ObjectToWorld();
        world.SetTranslation(zero);
        return (gun * yaw * world).TransformDirection(vector3(0.0f, 0.0f, -1.0f));
    }
    // One step: the grunts spawned so far first noted, every actor updated,
    // and "Fire" ended once its shot has played.
    void Frame()
    {
        std::vector<CActor*> actors;
        level.ForEachActor([&](CActor* a) { actors.push_back(a); });
        for (CActor* a : actors)
            if (a->m_DebugName == "Generated Enemy" && seen.insert(a).second)
            {
                grunts.push_back(static_cast<CBaseEnemyAI*>(a));
                // Without a mesh nothing tells it its resources are in.
                grunts.back()->HandleAllResourcesLoaded(nullptr);
            }
        for (CActor* a : actors)
            a->Update(dt);
        if (turret && turret->m_pMode && turret->m_pMode->m_CurrentId == CTurret::MODE_FIRE &&
            turret->m_pMode->m_TimeInMode >= 1.0f / 3.0f)
            turret->HandleEndOfAnimation();
        level.m_FrameCount++;
        ++game.m_FrameCount;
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

    CTurret*                   turret    = nullptr;
    CTurret*                   aimTurret = nullptr;
    CGenerator*                generator = nullptr;
    CDoor*                     door      = nullptr;
    CSavePoint*                savePoint = nullptr;
    std::set<CActor*>          seen;
    std::vector<CBaseEnemyAI*> grunts;
    float                      time = 0.0f;
};
} // namespace

TEST(LevelObjectsArena, TheTurretShootsTheGeneratorsGruntsAndALinkOpensTheDoor)
{
    LevelObjectsArena w;
    ASSERT_NE(w.turret, nullptr);
    ASSERT_NE(w.aimTurret, nullptr);
    ASSERT_NE(w.generator, nullptr);
    ASSERT_NE(w.door, nullptr);
    ASSERT_NE(w.savePoint, nullptr);
    CTurret& t = *w.turret;
    EXPECT_EQ(t.m_CurrentType, CTurret::TYPE_AUTOMATIC);
    EXPECT_NEAR(t.m_MaxY, 90.0f * 0.0174533f, 1e-6f);
    EXPECT_EQ(w.aimTurret->m_CurrentType, CTurret::TYPE_AIM_ONLY);
    EXPECT_EQ(w.door->m_LSta, CDoor::LOCK_LOCKED);
    EXPECT_EQ(w.door->m_DSta, CDoor::STATE_CLOSED);
    const CPathFollower* doorPath = CPathFollower::Find(*w.door);
    ASSERT_NE(doorPath, nullptr);

    std::vector<float> spawnTimes, deathTimes;
    int                trackedFrames = 0, aimedFrames = 0, fires = 0, aliveAtOnce = 0;
    float              textTime = -1.0f, unlockTime = -1.0f, openTime = -1.0f;
    while (w.time < 30.0f)
    {
        const size_t known    = w.grunts.size();
        const int    modeWas  = t.m_pMode ? t.m_pMode->m_CurrentId : 0;
        const int    lockWas  = w.door->m_LSta;
        const int    stateWas = w.door->m_DSta;
        w.Frame();
        if (w.grunts.size() > known)
            spawnTimes.push_back(w.time);
        int alive = 0;
        for (size_t i = 0; i < w.grunts.size(); ++i)
        {
            alive += !w.grunts[i]->IsDead();
            if (w.grunts[i]->IsDead() && deathTimes.size() == i)
                deathTimes.push_back(w.time);
        }
        aliveAtOnce = std::max(aliveAtOnce, alive);
        // The gun follows its target: within the aim error's few degrees.
        if (CActor* target = t.m_Target.get())
        {
            ++trackedFrames;
            const vector3 gun = w.AimGun(t);
            vector3       to  = target->m_Position - t.m_Position;
            to.y              = 0.0f;
            to *= 1.0f / to.Length();
            const float flat = std::sqrt(gun.x * gun.x + gun.z * gun.z);
            if (flat > 0.0f && (gun.x * to.x + gun.z * to.z) / flat > 0.99f)
                ++aimedFrames;
        }
        else
            w.AimGun(t);
        w.AimGun(*w.aimTurret);
        fires += modeWas != CTurret::MODE_FIRE && t.m_pMode && t.m_pMode->m_CurrentId == CTurret::MODE_FIRE;
        if (textTime < 0.0f && w.TextShown("The generator's grunts are all down"))
            textTime = w.time;
        if (lockWas != w.door->m_LSta)
            unlockTime = w.time;
        if (stateWas != w.door->m_DSta)
            openTime = w.time;
    }
    // Three grunts, one at a time, the first after the generator's wait of 2 s.
    ASSERT_EQ(w.grunts.size(), 3u);
    EXPECT_EQ(aliveAtOnce, 1);
    EXPECT_NEAR(spawnTimes[0], 2.0f, 0.1f);
    ASSERT_EQ(deathTimes.size(), 3u);
    for (size_t i = 1; i < 3; ++i)
    {
        EXPECT_GT(spawnTimes[i], deathTimes[i - 1]) << i;
        EXPECT_LT(spawnTimes[i], deathTimes[i - 1] + 1.1f) << "at the next check, every second";
    }
    // The turret shot each of them down, aiming where it shot.
    EXPECT_GE(fires, 3);
    EXPECT_GT(trackedFrames, 60);
    EXPECT_GT(aimedFrames, trackedFrames * 9 / 10);
    EXPECT_GE(textTime, deathTimes[2]);
    EXPECT_LT(textTime, deathTimes[2] + 0.1f);
    // The aim-only turret, without a target, looks straight ahead (east).
    const vector3 ahead = w.AimGun(*w.aimTurret);
    EXPECT_NEAR(ahead.x, 1.0f, 1e-3f);
    // The door's links: unlocked at 3 s, opened at 4 s, at its open end by 5.
    EXPECT_NEAR(unlockTime, 3.0f, 0.05f);
    EXPECT_NEAR(openTime, 4.0f, 0.05f);
    EXPECT_EQ(w.door->m_DSta, CDoor::STATE_OPEN);
    EXPECT_EQ(w.door->m_pMode ? w.door->m_pMode->m_CurrentId : 0, CDoor::MODE_IDLE);
    EXPECT_TRUE(doorPath->m_Paused);
    EXPECT_NEAR(doorPath->m_Time, doorPath->Path()->GetPoint(doorPath->LastNode())->m_ArrivalTime, 1e-3f);
    EXPECT_NEAR(w.door->m_Position.y, 2.5f, 0.05f);
    EXPECT_EQ(w.savePoint->m_SP, 1);
    EXPECT_EQ(CRunTimeWarningsDebugMenu::m_numberOfWarnings, 0);
    for (int i = 0; i < CRunTimeWarningsDebugMenu::m_numberOfWarnings; ++i)
        ADD_FAILURE() << CRunTimeWarningsDebugMenu::m_warnings[i];
}
