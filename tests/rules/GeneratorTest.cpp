// The enemy generator: when it spawns, what it spawns and names, the slots
// it picks by sequence or by weight, and its all-killed cause.
#include "assembly/Generator.h"

#include "RulesFixture.h"
#include "actors/behaviours/ActorHealth.h"
#include "ai/BaseEnemyAI.h"
#include "data/PlainTextFileParser.h"
#include "game/level/Level.h"
#include "rules/CorvaneLevel.h"
#include "world/Path.h"
#include "world/PathFollower.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// A level whose spawned actors are live plain actors, by type name.
class GeneratorLevel : public CCorvaneLevel
{
public:
    CActor* SpawnActor(const void*, const char* type, const vector3& p, CActor* parent) override
    {
        if (!type || std::string(type) == "Nobody")
            return nullptr;
        // Enemies whose "a_t" asks to run (0x10) or not.
        const std::string name(type);
        CActor*           a = name == "Runner" || name == "Walker" ? new CBaseEnemyAI : new CActor;
        if (name == "Runner")
            a->m_TypeFlags = 0x10;
        CActorHealth* h = CActorHealth::AddHealthInfo(*a);
        h->m_MaxHealth = h->m_Health = 10.0f;
        a->SetPosition(p);
        types.push_back(type);
        spawned.push_back(a);
        return CLevel::SpawnActor(a, parent);
    }
    std::vector<std::string> types;
    std::vector<CActor*>     spawned;
};

// Counts its all-killed causes.
class CountingGenerator : public CGenerator
{
public:
    void HandleCause(short cause, CActor* other, const void* data) override
    {
        if (cause == CAUSE_ALL_KILLED && other == this)
            ++allKilled;
        CGenerator::HandleCause(cause, other, data);
    }
    int allKilled = 0;
};

void KillSpawned(CActor* a) { CActorHealth::Find(*a)->m_Health = 0.0f; }

class GeneratorTest : public RulesTest
{
protected:
    ~GeneratorTest() override { m_Level.DeleteActors(); }

    CountingGenerator* Generator(const std::string& properties)
    {
        CountingGenerator*   g = new CountingGenerator;
        CPlainTextFileParser parser;
        parser.Load(properties.data(), int(properties.size()));
        while (parser.GetNext())
            EXPECT_TRUE(g->ParseProperty(parser)) << parser.Name();
        m_Level.AddActor(g, nullptr);
        g->Setup();
        return g;
    }
    // Runs frames of 0.25 s until the given frame; returns the frames at
    // which the spawned count grew.
    std::vector<int> RunTo(CGenerator& g, int lastFrame)
    {
        std::vector<int> spawns;
        for (; m_Frame <= lastFrame; ++m_Frame)
        {
            const size_t before = m_Level.spawned.size();
            g.UpdateMode(0.25f);
            if (m_Level.spawned.size() > before)
                spawns.push_back(m_Frame);
        }
        return spawns;
    }
    std::vector<int> Picks(CGenerator& g, int n)
    {
        std::vector<int> picks;
        for (int i = 0; i < n; ++i)
            picks.push_back(g.PickActorToGenerate());
        return picks;
    }

    GeneratorLevel m_Level;
    int            m_Frame = 1;
};
} // namespace

TEST_F(GeneratorTest, OneAliveAtATimeThenTheAllKilledCauseOnce)
{
    CountingGenerator* g =
        Generator("*AcP0 = \"Grunt\" *Qua0 = -1 *Cha0 = 1 *ToPS = 3 *AcPS = 1 *WInt = 1.0 *SpPI = 0.5");
    EXPECT_EQ(g->m_pMode ? g->m_pMode->m_CurrentId : 0, int(CGenerator::MODE_IDLE)) << "switched on at set-up";
    // The wait of 1 s ends at frame 4; the spawn comes a frame later.
    EXPECT_EQ(RunTo(*g, 10), (std::vector<int>{5}));
    KillSpawned(m_Level.spawned[0]);
    // Checks every 0.5 s from the spawn on (frames 7, 9, 11 ...): the one
    // at frame 11 finds it dead.
    EXPECT_EQ(RunTo(*g, 14), (std::vector<int>{12}));
    KillSpawned(m_Level.spawned[1]);
    EXPECT_EQ(RunTo(*g, 17), (std::vector<int>{17}));
    EXPECT_EQ(g->allKilled, 0);
    EXPECT_TRUE(RunTo(*g, 30).empty()) << "the quota is spawned";
    EXPECT_EQ(g->allKilled, 0) << "the third still lives";
    KillSpawned(m_Level.spawned[2]);
    RunTo(*g, 40);
    EXPECT_EQ(g->allKilled, 1);
    EXPECT_EQ(m_Level.spawned.size(), 3u);
    // Reset restores the quota but never the cause.
    g->Reset();
    g->SetMode(CGenerator::MODE_IDLE);
    for (int round = 0; round < 3; ++round)
    {
        EXPECT_EQ(RunTo(*g, m_Frame + 19).size(), 1u) << round;
        for (CActor* a : m_Level.spawned)
            KillSpawned(a);
    }
    RunTo(*g, m_Frame + 40);
    EXPECT_EQ(m_Level.spawned.size(), 6u);
    EXPECT_EQ(g->allKilled, 1);
}

TEST_F(GeneratorTest, UnlimitedSpawnsForEverAndRecordsNothing)
{
    CountingGenerator* g =
        Generator("*AcP0 = \"Grunt\" *Qua0 = -1 *Cha0 = 1 *ToPS = -1 *AcPS = -1 *WInt = 0.5 *SpPI = 1.0");
    // After 0.5 s (frame 2), then each 1 s of waiting after the spawn.
    EXPECT_EQ(RunTo(*g, 16), (std::vector<int>{3, 8, 13}));
    EXPECT_TRUE(g->m_SpawnedActors.empty());
    EXPECT_EQ(g->allKilled, 0);
    CountingGenerator* none = Generator("*AcP0 = \"Grunt\" *Qua0 = -1 *Cha0 = 1 *ToPS = 0 *AcPS = -1");
    m_Frame                 = 1;
    EXPECT_TRUE(RunTo(*none, 20).empty()) << "ToPS 0 spawns nothing";
    EXPECT_EQ(none->allKilled, 0);
}

TEST_F(GeneratorTest, SequenceSlotsTakeTurnsByQuantity)
{
    CGenerator* g = Generator("*Sequ = 1 *AcP0 = \"A\" *Qua0 = 2 *AcP1 = \"B\" *Qua1 = 1");
    EXPECT_EQ(Picks(*g, 6), (std::vector<int>{0, 0, 1, 0, 0, 1}));
    CGenerator* forever = Generator("*Sequ = 1 *AcP0 = \"A\" *Qua0 = 1 *AcP2 = \"C\" *Qua2 = -1");
    EXPECT_EQ(Picks(*forever, 4), (std::vector<int>{0, 2, 2, 2}));
    CGenerator* empty = Generator("*Sequ = 1 *AcP0 = \"A\" *Qua0 = 0");
    EXPECT_EQ(Picks(*empty, 2), (std::vector<int>{-1, -1}));
}

TEST_F(GeneratorTest, ChanceSlotsStepPastSpentOnesWithinTwentyPasses)
{
    // Every weight and draw ends with both slots spent after four picks.
    for (int round = 0; round < 20; ++round)
    {
        CGenerator*      g     = Generator("*AcP0 = \"A\" *Cha0 = 1 *Qua0 = 2 *AcP1 = \"B\" *Cha1 = 3 *Qua1 = 2");
        std::vector<int> picks = Picks(*g, 5);
        EXPECT_EQ(picks[4], -1);
        picks.pop_back();
        EXPECT_EQ(std::count(picks.begin(), picks.end(), 0), 2);
        EXPECT_EQ(std::count(picks.begin(), picks.end(), 1), 2);
    }
    // A heavy spent slot swallows most draws before they wrap to slot 0.
    CGenerator* heavy   = Generator("*AcP0 = \"A\" *Cha0 = 1 *Qua0 = -1 *AcP1 = \"B\" *Cha1 = 100 *Qua1 = 1");
    heavy->m_Spawned[1] = 1;
    int found           = 0;
    for (int i = 0; i < 400; ++i)
        found += heavy->PickActorToGenerate() == 0;
    EXPECT_GT(found, 20);
    EXPECT_LT(found, 200);
    // Weights below 0 count as 0; no weight at all draws nothing.
    CGenerator* negative = Generator("*AcP0 = \"A\" *Cha0 = -5 *Qua0 = -1 *AcP1 = \"B\" *Cha1 = 2 *Qua1 = -1");
    EXPECT_EQ(Picks(*negative, 4), (std::vector<int>{1, 1, 1, 1}));
    CGenerator* weightless = Generator("*AcP0 = \"A\" *Cha0 = 0 *Qua0 = -1 *AcP1 = \"B\" *Cha1 = -3 *Qua1 = -1");
    EXPECT_EQ(weightless->PickActorToGenerate(), -1);
    CGenerator* unused = Generator("*Cha0 = 5 *Qua0 = -1");
    EXPECT_EQ(unused->PickActorToGenerate(), -1);
}

TEST_F(GeneratorTest, SpawnedActorsTakeTheirNameYawRegionsAndPath)
{
    CGenerator* g = Generator("*AcP0 = \"Grunt\" *Nam0 = \"Wave1\" *Qua0 = 1 *Cha0 = 1 *AcP1 = \"Grunt\" *Qua1 = 1 "
                              "*Cha1 = 1 *Sequ = 1 *OffZ = -2 *SReg = 1 *SFPa = 1 *ToPS = 2 *AcPS = -1");
    g->SetPosition(vector3(5.0f, 0.0f, 0.0f));
    g->SetRotations(0.0f, 3.1415927f / 2.0f, 0.0f);
    CPath path;
    path.AddNode(vector3(0.0f, 0.0f, 0.0f), 1.0f);
    path.AddNode(vector3(0.0f, 0.0f, 4.0f), 1.0f);
    path.CalculateTimes();
    g->SetupPath(&path);

    g->m_SFPa     = 0;
    CActor* first = g->GenerateActor();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(m_Level.types.back(), "Grunt");
    EXPECT_EQ(first->m_DebugName, "Wave1");
    EXPECT_EQ(first->m_RunTimeName, "Wave1");
    EXPECT_NEAR(first->m_Rotation.m_Angles.yaw, 3.1415927f / 2.0f, 2e-3f);
    // The offset turns with the generator: -z becomes -x (the engine's sines
    // are good to about 1e-3 here).
    EXPECT_NEAR(first->m_Position.x, 3.0f, 2e-3f);
    EXPECT_NEAR(first->m_Position.z, 0.0f, 2e-3f);
    EXPECT_TRUE(first->m_PublicSettings & CActor::PUBLIC_IN_REGIONS);
    EXPECT_EQ(CPathFollower::Find(*first), nullptr);
    g->m_SFPa      = 1;
    CActor* second = g->GenerateActor();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_DebugName, "Generated Enemy");
    const CPathFollower* follower = CPathFollower::Find(*second);
    ASSERT_NE(follower, nullptr);
    EXPECT_EQ(follower->Path(), &path);
    EXPECT_EQ(g->m_SpawnedTotal, 2);
    EXPECT_EQ(g->m_SpawnedActors.size(), 2u);
    // Enemies follow the path, running when their "a_t" asks for it.
    CGenerator* enemies = Generator("*AcP0 = \"Runner\" *Qua0 = 1 *AcP1 = \"Walker\" *Qua1 = 1 *Sequ = 1 *SFPa = 1");
    enemies->SetupPath(&path);
    auto* runner = static_cast<CBaseEnemyAI*>(enemies->GenerateActor());
    auto* walker = static_cast<CBaseEnemyAI*>(enemies->GenerateActor());
    ASSERT_NE(runner, nullptr);
    ASSERT_NE(walker, nullptr);
    EXPECT_EQ(runner->m_PathFollowMode, int(CBaseEnemyAI::MODE_RUN));
    EXPECT_NE(walker->m_PathFollowMode, int(CBaseEnemyAI::MODE_RUN));
    // A type the level cannot make gives nothing and is not counted.
    CGenerator* failing = Generator("*AcP0 = \"Nobody\" *Qua0 = -1 *Cha0 = 1 *ToPS = 2");
    EXPECT_EQ(failing->GenerateActor(), nullptr);
    EXPECT_EQ(failing->m_SpawnedTotal, 0);
    EXPECT_TRUE(failing->m_SpawnedActors.empty());
    for (CActor* a : {first, second, static_cast<CActor*>(runner), static_cast<CActor*>(walker)})
        if (CPathFollower* f = CPathFollower::Find(*a))
            f->m_pPath = nullptr;
    for (CActor* a : {static_cast<CActor*>(g), static_cast<CActor*>(enemies)})
        if (CPathFollower* f = CPathFollower::Find(*a))
            f->m_pPath = nullptr;
}
