// The lightning bolt: its chain always lands on the target, an overlong gap
// is reported, the bolt goes with its actors, side branches die with their
// parent point, the bow of the main branch, and the swooshes it feeds.
#include "ActorTestSupport.h"
#include "actors/engine/LightningBolt.h"
#include "game/level/Level.h"
#include "particles/EffectSys.h"
#include "particles/Emit.h"
#include "particles/ParticleContainer.h"
#include "particles/Swoosh.h"
#include "support/ParticleEffects.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{
class Lightning : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterParticleEffect(*m_Level.m_pParticles->m_pEffectSys, "Bolt");
        EnableTestParticleSystem(*m_Level.m_pParticles);
        // The bolt's particle names an untextured swoosh of the shared
        // definitions; the budget holds two frames of a bolt.
        CSwooshDefinition* trail = CParticleContainer::m_SwooshManager->AddSwooshDefinition();
        std::strcpy(trail->m_Name, "BoltTrail");
        trail->m_TexType                                                                     = 2;
        m_Level.m_pParticles->m_pEffectSys->FindPartDef(x_std::string("Bolt"))->m_SwooshName = "BoltTrail";
        m_Level.m_pParticles->m_pSwooshSystem->m_MaxPoints                                   = 1000;
        m_Source = m_Level.AddActor(new CActor, nullptr);
        m_Target = m_Level.AddActor(new CActor, nullptr);
    }
    void TearDown() override
    {
        m_Level.DeleteActors();
        m_Level.m_pParticles->m_pSwooshSystem->KillAll();
        CParticleContainer::m_SwooshManager->DeleteAll();
    }
    CLightning* Bolt(float gap)
    {
        m_Target->SetPosition(vector3(gap, 0.0f, 0.0f));
        CLightning* bolt     = new CLightning;
        bolt->m_ParticleName = "Bolt";
        bolt->SetActors(m_Source, m_Target);
        m_Level.AddActor(bolt, nullptr);
        bolt->Begin();
        return bolt;
    }
    static const CLightning::CBranch& Main(const CLightning& l) { return l.m_Branches.front(); }

    CLevel  m_Level;
    CActor* m_Source = nullptr;
    CActor* m_Target = nullptr;
};
} // namespace

TEST_F(Lightning, TheChainEndsOnTheTargetAndAnOverlongGapIsReported)
{
    const struct
    {
        float gap;
        bool  warned;
    } cases[] = {{10.0f, false}, {100.0f, true}};
    for (const auto& c : cases)
    {
        PrintCapture printed;
        CLightning*  bolt     = Bolt(c.gap);
        bolt->m_SineWaveScale = 0.0f;
        for (int frame = 0; frame < 20; ++frame)
        {
            bolt->Update(1.0f / 60.0f);
            const CLightning::CBranch& main = Main(*bolt);
            ASSERT_GE(main.m_Count, 2);
            EXPECT_EQ(main.m_Nodes[(size_t)main.m_Count - 1].m_Position, vector3(c.gap, 0.0f, 0.0f));
            EXPECT_EQ(main.m_Nodes[0].m_Position, vector3(0.0f, 0.0f, 0.0f));
            if (c.warned)
                EXPECT_EQ(main.m_Count, CLightning::MAIN_BRANCH_NODES);
            else
            {
                // Roughly 10 / 0.35 points, each step no longer than the longest segment.
                EXPECT_GE(main.m_Count, (int)(c.gap / 0.5f));
                EXPECT_LT(main.m_Count, CLightning::MAIN_BRANCH_NODES);
            }
        }
        EXPECT_EQ(printed.Count("Exceeded max point buffer size for lightning."), c.warned ? 20 : 0) << c.gap;
        bolt->End();
    }
}

TEST_F(Lightning, EachFrameFeedsANewSwooshOfTheBolt)
{
    CLightning* bolt = Bolt(5.0f);
    m_Level.m_pParticles->Update(0.5f);
    bolt->Update(0.02f);
    const CLightning::CBranch& main = Main(*bolt);
    ASSERT_NE(main.m_pSwoosh, nullptr);
    const CSwoosh* first = main.m_pSwoosh;
    // Every point, then the last once more, fed from outside.
    ASSERT_EQ((int)first->m_Points.size(), main.m_Count + 1);
    EXPECT_TRUE(first->m_ManualPoints);
    EXPECT_FLOAT_EQ(first->m_StartTime, 0.5f);
    // A point's segment is done when the next point comes.
    EXPECT_NEAR(first->m_Points.front().m_BirthTime, 0.04f, 1e-5f);
    EXPECT_EQ(first->m_Points.back().m_Position, std::next(first->m_Points.rbegin())->m_Position);
    // The particle carries it, so its own advance makes no second one.
    EXPECT_EQ(main.m_pEmitter->m_pSwoosh, first);
    m_Level.m_pParticles->Update(0.02f); // started: the render pass draws it
    EXPECT_TRUE(first->m_Started);
    EXPECT_EQ(m_Level.m_pParticles->m_pSwooshSystem->m_Swooshes.size(), 1u);
    CEmit* emitter = main.m_pEmitter;
    bolt->Update(0.02f);
    EXPECT_TRUE(emitter->m_Dying);
    EXPECT_NE(main.m_pEmitter, emitter);
    EXPECT_TRUE(first->m_Dead);
    EXPECT_EQ(m_Level.m_pParticles->m_pSwooshSystem->m_Swooshes.size(), 2u);
    m_Level.m_pParticles->Update(0.02f); // the old swoosh goes, without telling the branch
    EXPECT_EQ(m_Level.m_pParticles->m_pSwooshSystem->m_Swooshes.size(), 1u);
    EXPECT_EQ(main.m_SwooshEnded, 0);
    // A swoosh the system ends tells the branch, which then lets it be.
    m_Level.m_pParticles->m_pSwooshSystem->KillAll();
    EXPECT_EQ(main.m_SwooshEnded, 1);

    // Without the particle nothing is drawn, with a warning each frame.
    PrintCapture printed;
    bolt->m_ParticleName = "Missing";
    bolt->Update(0.02f);
    EXPECT_EQ(printed.Count("Unable to spawn particle for lighting. Lightning was not rendered"), 1);
    EXPECT_EQ(Main(*bolt).m_pSwoosh, nullptr);
}

TEST_F(Lightning, TheMainBranchBowsUpByItsSineWaveScale)
{
    for (float scale : {0.0f, 1.0f})
    {
        CLightning* bolt      = Bolt(10.0f);
        bolt->m_MaxDirection  = 0.0f; // a straight chain
        bolt->m_SineWaveScale = scale;
        bolt->Update(0.02f);
        const CLightning::CBranch& main = Main(*bolt);
        float                      top  = 0.0f;
        for (int i = 0; i < main.m_Count; ++i)
            top = std::max(top, main.m_Nodes[(size_t)i].m_Position.y);
        EXPECT_NEAR(top, scale, 0.01f) << scale;
        bolt->End();
    }
}

TEST_F(Lightning, TheBoltEndsWhenAnActorGoesAndSideBranchesDieWithTheirPoint)
{
    CLightning* bolt = Bolt(10.0f);
    bolt->Update(0.02f);
    CLightning::CBranch side;
    side.m_Nodes.resize(20);
    side.m_ParentNode = 5000; // beyond the main branch's points
    side.m_Lifetime   = 50;
    bolt->m_Branches.push_back(side);
    bolt->m_SpawnedBranchCount = 1;
    bolt->Update(0.02f);
    EXPECT_EQ(bolt->m_Branches.size(), 1u);
    EXPECT_EQ(bolt->m_SpawnedBranchCount, 0);

    // A live side branch starts at its parent point of the main branch.
    side.m_ParentNode = 3;
    bolt->m_Branches.push_back(side);
    bolt->m_SpawnedBranchCount = 1;
    bolt->Update(0.02f);
    ASSERT_EQ(bolt->m_Branches.size(), 2u);
    const CLightning::CBranch& live = bolt->m_Branches.back();
    EXPECT_EQ(live.m_Nodes[0].m_Position, Main(*bolt).m_Nodes[3].m_Position);
    EXPECT_EQ(live.m_Lifetime, 49);
    EXPECT_GT(live.m_Count, 0);

    EXPECT_EQ(CLightning::m_LightningManager.back(), bolt);
    m_Level.RemoveActor(m_Target);
    delete m_Target;
    m_Target = nullptr;
    bolt->Update(0.02f);
    EXPECT_TRUE(bolt->m_PrivateFlags & CActor::PRIVATE_ENDED);
    EXPECT_EQ(bolt->m_Source.get(), nullptr);
    m_Level.CleanUp();
    EXPECT_TRUE(CLightning::m_LightningManager.empty());
}
