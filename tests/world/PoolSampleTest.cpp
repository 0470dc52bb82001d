// The sample's pool (sample/Data/Levels/Menus/Begin/Pool.ati) loaded as a
// level of its own from its plain-text files: the floating crate dropped
// into it bobs about the surface, each dive shallower than the last.
#include "collision/BasicPhysics.h"
#include "collision/octree/CollisionOctree.h"
#include "data/GameServices.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "game/Game.h"
#include "game/level/Level.h"
#include "lib/MemoryFiles.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"
#include "world/ActorRegions.h"
#include "world/Region.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{
std::string PoolSampleText(const char* path)
{
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    EXPECT_NE(source, nullptr);
    std::ifstream     in(std::string(source ? source : ".") + "/sample/" + path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

CActor* Named(CLevel& level, const char* name)
{
    CActor* found = nullptr;
    level.ForEachActor(
        [&](CActor* a)
        {
            if (a->m_DebugName == name)
                found = a;
        });
    return found;
}
} // namespace

TEST(PoolSample, TheDroppedCrateBobsAboutTheSurface)
{
    CRunTimeWarningsDebugMenu::Clear();
    MemoryFiles files;
    CTestGame   game;
    ScopedGame  installed{game};
    game.m_FrameTime = 1.0f / 60.0f;
    // The crate's box is drawing only: its mesh is left out here.
    const std::string crate =
        std::regex_replace(PoolSampleText("Data/Types/FloatCrate.atr"), std::regex(".*Actor_Mesh.*\n"), "");
    files.Add(GameServices::DataFileName("$/Data/Types/FloatCrate.atr"), crate);
    files.Add(GameServices::DataFileName("$/Data/Types/Region.atr"), PoolSampleText("Data/Types/Region.atr"));
    files.Add(GameServices::DataFileName("$/Pool.ati"), PoolSampleText("Data/Levels/Menus/Begin/Pool.ati"));
    files.Add(GameServices::DataFileName("$/Pool.atr"),
              "*Actor = \"$/Pool.atr\" {\n*Actor_Code = \"Actor\"\n*ActorInstances = \"$/Pool.ati\"\n}\n");

    CLevel level;
    level.Load(GameServices::DataFileName("$/Pool.atr"));
    // The region query needs a world's collision; the yard's floor is not
    // needed, the pool alone holds the crate up.
    CCollisionOctree octree;
    level.m_pWorldCollisionOctree = &octree;
    CActor* pool                  = Named(level, "Pool");
    CActor* box                   = Named(level, "FloatCrate");
    ASSERT_NE(pool, nullptr);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->m_pPhysics, nullptr);
    EXPECT_TRUE(box->m_PublicSettings & CActor::PUBLIC_IN_REGIONS);
    const float surface = pool->m_Position.y + 1.0f;

    // Over five seconds: the heights at which the crate turns round.
    std::vector<float> lows, highs;
    float              previous = box->m_Position.y, direction = -1.0f;
    bool               inFluid = false;
    for (int frame = 0; frame < 300; frame++)
    {
        level.ForEachActor([](CActor* a) { a->Update(1.0f / 60.0f); });
        const float y = box->m_Position.y;
        inFluid       = inFluid || (box->m_CollisionStatus & CActorRegions::STATUS_IN_FLUID);
        if ((y - previous) * direction < 0.0f)
        {
            (direction < 0.0f ? lows : highs).push_back(previous);
            direction = -direction;
        }
        previous = y;
    }
    level.m_pWorldCollisionOctree = nullptr;
    EXPECT_TRUE(inFluid);
    // The pull over the pool got its point field when the level started.
    const CActor* pull = Named(level, "Pull");
    ASSERT_NE(pull, nullptr);
    EXPECT_NE(static_cast<const CRegion*>(pull)->m_pPointField, nullptr);
    // It goes down and up again several times, about the surface, and each
    // dive and rise is smaller than the one before.
    ASSERT_GE(lows.size(), 3u);
    ASSERT_GE(highs.size(), 3u);
    for (size_t i = 0; i < lows.size(); i++)
    {
        EXPECT_LT(lows[i], surface) << i;
        EXPECT_GT(lows[i], pool->m_Position.y - 1.0f) << i; // never through the bottom
        if (i > 0)
        {
            EXPECT_GT(lows[i], lows[i - 1]) << i;
        }
    }
    for (size_t i = 0; i < highs.size(); i++)
    {
        EXPECT_GT(highs[i], surface) << i;
        if (i > 0)
        {
            EXPECT_LT(highs[i], highs[i - 1]) << i;
        }
    }
}
