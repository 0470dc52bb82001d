// The sample's doorway to the Second level (the type Gate.atr, Begin's
// Gate.ati and Second's Gate.ati) loaded from its plain-text files into a
// running game: a stand-in player walking up to the yard's automatic gate
// has the Second level loaded below, walks through into it, and once the
// camera has followed the game hands over to Second.
#include "actors/behaviours/ActorHealth.h"
#include "cameras/Camera.h"
#include "data/GameServices.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "engine/gfx/DMAMAN.h"
#include "game/Game.h"
#include "game/level/Level.h"
#include "lib/MemoryFiles.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"
#include "world/Portal.h"
#include "world/PortalManager.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace
{
std::string SampleText(const char* path)
{
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    EXPECT_NE(source, nullptr);
    std::ifstream     in(std::string(source ? source : ".") + "/sample/" + path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

CPortal* Gate(CLevel& level)
{
    CPortal* found = nullptr;
    level.ForEachActor(
        [&](CActor* a)
        {
            if (a->m_DebugName == "Gate" &&
                CActor::dynamic_cast_type_is_in_hierarchy(&CPortal::m_dynamic_cast_info, a->dynamic_cast_info()))
                found = static_cast<CPortal*>(a);
        });
    return found;
}

const char* const kBegin  = "$/Data/Levels/Menus/Begin/Begin.atr";
const char* const kSecond = "$/Data/Levels/Menus/Second/Second.atr";

// A level type of the sample's name that lists only its gate.
std::string GateLevel(const char* type, const char* instances)
{
    return std::string("*Actor = \"") + type + "\" {\n*Actor_Code = \"Actor\"\n*ActorInstances = \"" + instances +
           "\"\n}\n";
}

bool Status(const CLevel& level, u32 bit) { return (level.m_Status & bit) != 0; }
} // namespace

TEST(GateSample, APlayerWalksThroughIntoTheSecondLevelAndTheGameHandsOver)
{
    DMAMAN_ForceTasksFinished();
    CRunTimeWarningsDebugMenu::Clear();
    MemoryFiles files;
    CTestGame   game;
    ScopedGame  installed{game};
    files.Add(GameServices::DataFileName("$/Data/Types/Gate.atr"), SampleText("Data/Types/Gate.atr"));
    files.Add(GameServices::DataFileName("$/Data/Levels/Menus/Begin/Gate.ati"),
              SampleText("Data/Levels/Menus/Begin/Gate.ati"));
    files.Add(GameServices::DataFileName("$/Data/Levels/Menus/Second/Gate.ati"),
              SampleText("Data/Levels/Menus/Second/Gate.ati"));
    files.Add(GameServices::DataFileName(kBegin), GateLevel(kBegin, "$/Data/Levels/Menus/Begin/Gate.ati"));
    files.Add(GameServices::DataFileName(kSecond), GateLevel(kSecond, "$/Data/Levels/Menus/Second/Gate.ati"));

    const std::string beginName = GameServices::DataFileName(kBegin), secondName = GameServices::DataFileName(kSecond);
    const float       dt = 1.0f / 60.0f;
    game.PushPendingLevel(kBegin, false, false);
    ASSERT_TRUE(game.UsePendingLevel(false));
    game.Update(dt);
    CLevel* begin = game.TopLevel();
    ASSERT_NE(begin, nullptr);
    CPortal* gate = Gate(*begin);
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->m_TriggerDistance, 3.0f);
    EXPECT_EQ(gate->m_AutomaticPortalState.m_State, 0);

    // The stand-in player and the camera that follows it, in the yard.
    CActor* player = new CActor;
    begin->AddActor(player, nullptr);
    player->m_TypeFlags |= CPortal::TYPE_PLAYER;
    begin->NotePlayer(player);
    CActorHealth::AddHealthInfo(*player)->SetHealth(10.0f, 0, 0);
    CCamera* camera = new CCamera;
    begin->AddActor(camera, nullptr);
    begin->AddCamera(camera);

    // One frame with the player and camera at points of the gate's space
    // (its front is +z, its opening 2 wide and 2.5 high from its foot).
    auto frame = [&](const vector3& at, const vector3& cameraAt)
    {
        player->SetPosition(gate->UnscaledWorldPosition(at));
        camera->SetPosition(gate->UnscaledWorldPosition(cameraAt));
        game.Update(dt);
        return gate->m_AutomaticPortalState.m_State;
    };

    // Far off nothing opens; within 3 units the Second level is asked for,
    // to be loaded below Begin, neither drawn nor updated.
    EXPECT_EQ(frame(vector3(0, 0, 6), vector3(0, 2, 10)), 0);
    EXPECT_EQ(frame(vector3(0, 0, 2.5f), vector3(0, 2, 6)), 1);
    EXPECT_EQ(game.m_PushRequest.m_FileName, x_std::string(secondName.c_str()));
    EXPECT_TRUE(game.m_PushRequest.m_PortalTarget);
    EXPECT_TRUE(game.m_PushRequest.m_SwapWithLevelBelow);

    // The next frame loads it and the gate opens onto Second's gate.
    EXPECT_EQ(frame(vector3(0, 0, 2.5f), vector3(0, 2, 6)), 2);
    CLevel* second = game.FindLevelByFileName(secondName.c_str());
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(game.m_LevelStack.size(), 2u);
    EXPECT_EQ(game.m_LevelStack[0], second);
    EXPECT_EQ(game.TopLevel(), begin);
    EXPECT_TRUE(Status(*second, LEVEL_NOT_RENDERED));
    EXPECT_TRUE(Status(*second, LEVEL_NOT_UPDATED));
    CPortal* there = Gate(*second);
    ASSERT_NE(there, nullptr);
    EXPECT_EQ(gate->GetAttachedActor(), there);
    EXPECT_EQ(gate->InterLevelPortal(), 1);

    // In the opening the player is watched and drawn across the plane.
    EXPECT_EQ(frame(vector3(0.3f, 0, 0.3f), vector3(0, 2, 4)), 3);
    EXPECT_TRUE(begin->PortalManager()->IsCrossPortalActor(player));

    // Just behind the plane it is carried into Second, out of the front of
    // Second's gate; Second is updated from now on, still not drawn.
    EXPECT_EQ(frame(vector3(0.3f, 0, -0.1f), vector3(0, 2, 4)), 4);
    EXPECT_EQ(player->m_pLevel, second);
    EXPECT_EQ(second->Player(0), player);
    EXPECT_EQ(begin->PlayerCount(), 0);
    const vector3 out = there->UnscaledLocalPosition(player->m_Position);
    EXPECT_NEAR(out.x, -0.3f, 1e-3f);
    EXPECT_NEAR(out.z, 0.1f, 1e-3f);
    EXPECT_FALSE(begin->PortalManager()->IsCrossPortalActor(player));
    EXPECT_FALSE(Status(*second, LEVEL_NOT_UPDATED));
    EXPECT_TRUE(Status(*second, LEVEL_NOT_RENDERED));
    EXPECT_TRUE(Status(*begin, LEVEL_ALLOWS_OTHERS_TO_UPDATE));

    // The camera follows through the gate (watched since the gate opened:
    // its links have it watch the level's camera) and becomes Second's
    // camera: the gate closes at once and asks for Begin to be put below
    // Second.
    camera->SetPosition(gate->UnscaledWorldPosition(vector3(0, 2, 0.2f)));
    game.Update(dt);
    camera->SetPosition(gate->UnscaledWorldPosition(vector3(0, 2, -0.2f)));
    game.Update(dt);
    EXPECT_EQ(gate->m_AutomaticPortalState.m_State, 0);
    EXPECT_EQ(gate->GetAttachedActor(), nullptr);
    EXPECT_EQ(camera->m_pLevel, second);
    EXPECT_EQ(second->Camera(0), camera);
    EXPECT_EQ(begin->CameraCount(), 0);
    EXPECT_TRUE(Status(*begin, LEVEL_NOT_RENDERED));
    EXPECT_TRUE(Status(*begin, LEVEL_NOT_UPDATED));
    EXPECT_FALSE(Status(*second, LEVEL_NOT_RENDERED));
    EXPECT_EQ(game.m_PushRequest.m_FileName, x_std::string(beginName.c_str()));
    EXPECT_TRUE(game.m_PushRequest.m_SwapWithLevelBelow);

    // The next frame hands the game over: Second on top, Begin below it.
    game.Update(dt);
    ASSERT_EQ(game.m_LevelStack.size(), 2u);
    EXPECT_EQ(game.TopLevel(), second);
    EXPECT_EQ(game.m_LevelStack[0], begin);
    EXPECT_FALSE(Status(*second, LEVEL_NOT_UPDATED));
    EXPECT_FALSE(Status(*second, LEVEL_NOT_RENDERED));
    EXPECT_TRUE(Status(*begin, LEVEL_NOT_RENDERED));
}

// The sample's stand-in player gets its health from its "health" link as it
// begins (an actor without health counts as dead): a player of that link
// opens the gate as it comes near, one without it never does.
TEST(GateSample, OnlyAPlayerWithTheSamplesHealthLinkOpensTheGate)
{
    const std::string sample = SampleText("Data/Levels/Menus/Begin/Player.ati");
    const size_t      at     = sample.find("*Link = \"health\"");
    ASSERT_NE(at, std::string::npos);
    const std::string link = sample.substr(at, sample.find('\n', at) - at);
    for (const bool withLink : {true, false})
    {
        DMAMAN_ForceTasksFinished();
        MemoryFiles files;
        CTestGame   game;
        ScopedGame  installed{game};
        files.Add(GameServices::DataFileName("$/Data/Types/Gate.atr"), SampleText("Data/Types/Gate.atr"));
        files.Add(GameServices::DataFileName("$/Data/Types/Walker.atr"),
                  "*Actor = \"$/Data/Types/Walker.atr\" {\n*Actor_Code = \"Actor\"\n}\n");
        files.Add(GameServices::DataFileName("$/Data/Levels/Menus/Begin/Gate.ati"),
                  SampleText("Data/Levels/Menus/Begin/Gate.ati") +
                      "\n*Actor = \"$/Data/Types/Walker.atr\"\n{\n*name = \"Walker\"\n*a_t = 8\n" +
                      (withLink ? link : std::string()) + "\n}\n");
        files.Add(GameServices::DataFileName(kBegin), GateLevel(kBegin, "$/Data/Levels/Menus/Begin/Gate.ati"));
        game.PushPendingLevel(kBegin, false, false);
        ASSERT_TRUE(game.UsePendingLevel(false));
        const float dt = 1.0f / 60.0f;
        game.Update(dt);
        CLevel* begin = game.TopLevel();
        ASSERT_NE(begin, nullptr);
        CPortal* gate = Gate(*begin);
        ASSERT_NE(gate, nullptr);
        ASSERT_EQ(begin->PlayerCount(), 1) << withLink;
        CActor* player = begin->Player(0);
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(CActorHealth::Health(*player), withLink ? 100.0f : 0.0f);
        CCamera* camera = new CCamera;
        begin->AddActor(camera, nullptr);
        begin->AddCamera(camera);

        player->SetPosition(gate->UnscaledWorldPosition(vector3(0, 0, 2.5f)));
        camera->SetPosition(gate->UnscaledWorldPosition(vector3(0, 2, 6)));
        game.Update(dt);
        EXPECT_EQ(gate->m_AutomaticPortalState.m_State, withLink ? 1 : 0) << withLink;
    }
}
