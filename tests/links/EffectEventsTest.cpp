/*
 * Applies the lightning, morph and particle removal events to actors in a real level and checks
 * what they leave behind. Lightning is read back from the global list of bolts, morphs from a mesh
 * that records what it is asked to play, and particles from the target's own list. Printed
 * warnings are captured, because several failures fall back to a default and would otherwise go
 * unnoticed. A morph event keeps what it resolved on its first good target, so the order in which
 * one event is applied to several actors decides the expected values.
 */
#include "links/events/EffectEvents.h"

#include "EventTestSupport.h"
#include "actors/ActorTypeInfo.h"
#include "actors/HotPoints.h"
#include "actors/engine/LightningBolt.h"
#include "data/text/StringHash.h"
#include "particles/EffectSys.h"
#include "particles/Emit.h"
#include "particles/ParticleContainer.h"
#include "render/Geometry.h"
#include "support/ParticleEffects.h"

#include <cmath>

namespace
{
// A mesh of one morph rate that records the morphs it plays.
class MorphingMesh : public CMesh
{
public:
    explicit MorphingMesh(int rate) : rate(rate) {}
    void Render(const matrix4*) override {}
    // The same rate is given for every index, so the expected times depend on the mesh alone.
    int  GetMorphSampleRate(int) const override { return rate; }
    int  SetMorphLayerAnimation(const CMorphExpressionData& d) override
    {
        // The data is stored by value and can be checked after the event has returned.
        played.push_back(d);
        return 0;
    }
    int                               rate;
    std::vector<CMorphExpressionData> played;
};

MorphingMesh* GiveMesh(CActor& actor, int rate)
{
    // The mesh is handed to the geometry and the geometry to the actor. The returned pointer is
    // for looking at what was played; the tests never delete it.
    MorphingMesh* mesh = new MorphingMesh(rate);
    CGeometry*    g    = new CGeometry(&actor, "face.geo", nullptr, 1);
    g->ReplaceMesh(mesh);
    actor.SetGeometry(g);
    return mesh;
}

class EffectTest : public EventTest
{
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        source = world.AddActor(new CActor, nullptr);
        target = world.AddActor(new CActor, nullptr);
        other  = world.AddActor(new CActor, nullptr);
    }
    void TearDown() override
    {
        // The actors go while the level and the type infos they point to still exist.
        world.DeleteActors();
        EventTest::TearDown();
    }
    // The bolts of the level, newest last.
    std::vector<CLightning*> Bolts() const { return CLightning::m_LightningManager; }

    CActorTypeInfo rodType, treeType, smiler, frowner; // outlive the level's actors
    CLevel         world;
    CActor*        source = nullptr;
    CActor*        target = nullptr;
    CActor*        other  = nullptr;
};
} // namespace

TEST_F(EffectTest, LightningCopiesItsSettingsOntoANewBoltInTheSourcesLevel)
{
    source->m_DebugName = "rod";
    target->m_DebugName = "tree";
    PrintCapture printed;
    // Without keys the bolt shows the event's defaults, which the checks below spell out.
    Make("_lts", "")->Apply(nullptr, source, target);
    ASSERT_EQ(Bolts().size(), 1u);
    const CLightning& b = *Bolts()[0];
    EXPECT_EQ(b.m_pLevel, &world);
    EXPECT_EQ(static_cast<CActor*>(b.m_Source), source);
    EXPECT_EQ(static_cast<CActor*>(b.m_Target), target);
    EXPECT_EQ(b.m_SourceHotPoint, -1);
    EXPECT_EQ(b.m_TargetHotPoint, -1);
    EXPECT_FLOAT_EQ(b.m_SineWaveScale, 1.0f);
    // The default is converted as if it were in degrees: 1.0471976 * 0.017453292 is about 0.01828,
    // and the sine of so small an angle is nearly the same number.
    EXPECT_NEAR(b.m_MaxDirection, std::sin(1.0471976f * 0.017453292f), 1e-5f); // about 1 degree, not 60
    EXPECT_NEAR(b.m_MaxDirection, 0.018f, 3e-4f);
    EXPECT_FLOAT_EQ(b.m_SegmentLength, 0.35f);
    EXPECT_FLOAT_EQ(b.m_SegmentLengthVariance, 0.15f);
    EXPECT_EQ(b.m_MinBlendFrames, 5);
    EXPECT_EQ(b.m_Branches.front().m_Lifetime, -1);
    EXPECT_EQ(b.m_SpawnedBranchLifetime[0], 20);
    EXPECT_EQ(b.m_SpawnedBranchLifetime[1], 120);
    EXPECT_EQ(b.m_SpawnedBranchSegments[0], 20);
    EXPECT_EQ(b.m_SpawnedBranchSegments[1], 80);
    EXPECT_EQ(b.m_SpawnBranches, 0);
    EXPECT_EQ(Narrations(), std::vector<std::string>{"Lightning from 'rod' to 'tree'"});
    // With no hot point named there is nothing to look up, so -1 is used without a warning.
    EXPECT_EQ(printed.Text().find("hotpoint"), std::string::npos);

    for (bool compiled : {false, true})
    {
        Make("_lts",
             "*pfn = \"Bolt\" *sws = 2 *sv = 90 *sl = 0.5 *slv = 0.25 *mbf = 3 *lt = 40 *nsbl = 1 *xsbl = 2 "
             "*nsbn = 3 *xsbn = 4 *sb = 1",
             compiled)
            ->Apply(nullptr, source, target);
        // The list is a temporary copy, but the reference is to the bolt itself, which stays alive
        // in the level.
        const CLightning& c = *Bolts().back();
        EXPECT_EQ(c.m_ParticleName, x_std::string("Bolt"));
        EXPECT_FLOAT_EQ(c.m_SineWaveScale, 2.0f);
        // The key is an angle in degrees and the bolt holds its sine: 90 gives 1.
        EXPECT_NEAR(c.m_MaxDirection, 1.0f, 1e-3f);
        EXPECT_FLOAT_EQ(c.m_SegmentLength, 0.5f);
        EXPECT_FLOAT_EQ(c.m_SegmentLengthVariance, 0.25f);
        EXPECT_EQ(c.m_MinBlendFrames, 3);
        EXPECT_EQ(c.m_Branches.front().m_Lifetime, 40);
        EXPECT_EQ(c.m_SpawnedBranchLifetime[0], 1);
        EXPECT_EQ(c.m_SpawnedBranchLifetime[1], 2);
        EXPECT_EQ(c.m_SpawnedBranchSegments[0], 3);
        EXPECT_EQ(c.m_SpawnedBranchSegments[1], 4);
        EXPECT_EQ(c.m_SpawnBranches, 1);
    }
}

TEST_F(EffectTest, LightningHotPointsFallBackToTheRootWithAWarning)
{
    // Only the source's type gets hot points. The target's type has none added, so a name looked
    // up there fails with a warning.
    rodType.m_pHotPoints = new CHotPoints;
    for (const char* name : {"base", "tip"})
    {
        CHotPoint* h = new CHotPoint;
        h->m_Name    = name;
        rodType.m_pHotPoints->Add(h);
    }
    source->SetActorTypeInfo(&rodType);
    target->SetActorTypeInfo(&treeType);
    struct Case
    {
        const char* keys;
        int         from, to;
        const char* warning;
    };
    // Names match without regard to case: "TIP" finds "tip", the second hot point, at index 1. A
    // failed name gives -1 and one warning, and the bolt is still made, which is why three are
    // counted after the loop.
    const Case cases[] = {
        {"*shpn = \"TIP\"", 1, -1, nullptr},
        {"*shpn = \"nose\"", -1, -1, "Lightning: Unable to find source hotpoint nose will default to source's root"},
        {"*thpn = \"top\"", -1, -1, "Lightning: Unable to find target hotpoint top will default to target's root"},
    };
    for (const Case& k : cases)
    {
        PrintCapture printed;
        Make("_lts", k.keys)->Apply(nullptr, source, target);
        ASSERT_FALSE(Bolts().empty());
        EXPECT_EQ(Bolts().back()->m_SourceHotPoint, k.from) << k.keys;
        EXPECT_EQ(Bolts().back()->m_TargetHotPoint, k.to) << k.keys;
        EXPECT_EQ(printed.Count("Lightning: Unable"), k.warning ? 1 : 0) << k.keys;
        if (k.warning)
        {
            EXPECT_EQ(printed.Count(k.warning), 1) << k.keys;
        }
    }
    EXPECT_EQ(Bolts().size(), 3u);
    // A name on an actor without type information names no hot point, silently.
    PrintCapture printed;
    Make("_lts", "*thpn = \"top\"")->Apply(nullptr, source, other);
    EXPECT_EQ(Bolts().back()->m_TargetHotPoint, -1);
    EXPECT_EQ(printed.Count("hotpoint"), 0);
}

TEST_F(EffectTest, LightningOffEndsOnlyTheBoltsStrikingTheTarget)
{
    // One event can be applied again and again, and each time it makes a new bolt. Two of the
    // three strike target, from different sources.
    auto strike = Make("_lts", "");
    strike->Apply(nullptr, source, target);
    strike->Apply(nullptr, other, target);
    strike->Apply(nullptr, source, other);
    // This is a copy of the list, so the bolts can be found by their order of creation whatever
    // the next event does to the global one.
    const std::vector<CLightning*> bolts = Bolts();
    // Drops the lines of the three strikes, so that the last check sees only what the switching
    // off narrates.
    Narrations();
    Make("_lts", "*on = 0")->Apply(nullptr, source, target);
    // An ended bolt stays in the list and merely loses its target. The second bolt came from other
    // and ends as well, so the event's source plays no part in the choice.
    ASSERT_EQ(Bolts().size(), 3u);
    EXPECT_EQ(static_cast<CActor*>(bolts[0]->m_Target), nullptr); // ended
    EXPECT_EQ(static_cast<CActor*>(bolts[1]->m_Target), nullptr);
    EXPECT_EQ(static_cast<CActor*>(bolts[2]->m_Target), other);
    EXPECT_TRUE(Narrations().empty());
}

TEST_F(EffectTest, MorphResolvesOnTheFirstTargetAndKeepsIt)
{
    // Smile has index 0 in the first type and index 1 in the second. This difference, like the
    // rates 30 and 15, shows whose values the event keeps.
    smiler.m_Morphs.push_back(new CActorTypeInfo::CMorph{"Smile", ""});
    for (const char* n : {"Frown", "Smile"})
        frowner.m_Morphs.push_back(new CActorTypeInfo::CMorph{n, ""});
    target->SetActorTypeInfo(&smiler);
    other->SetActorTypeInfo(&frowner);
    MorphingMesh* thirty  = GiveMesh(*target, 30);
    MorphingMesh* fifteen = GiveMesh(*other, 15);

    PrintCapture printed;
    // The times are frames, divided by the mesh's rate. At 30 they become 15 / 30 = 0.5, 30 / 30 =
    // 1 and 6 / 30 = 0.2 seconds; resolving again on the mesh of rate 15 would double them. The
    // play mode 7 is out of range and becomes 1.
    auto         smile = Make("_mrp", "*N = \"smile\" *A = 15 *S = 30 *R = 6 *M = 0.75 *P = 7");
    smile->Apply(nullptr, source, target);
    smile->Apply(nullptr, source, other);
    for (MorphingMesh* mesh : {thirty, fifteen})
    {
        ASSERT_EQ(mesh->played.size(), 1u);
        const CMorphExpressionData& d = mesh->played[0];
        EXPECT_EQ(d.m_MorphIndex, 0); // the first target's index, kept
        EXPECT_EQ(d.m_PlayMode, 1);
        EXPECT_FLOAT_EQ(d.m_Strength, 0.75f);
        EXPECT_FLOAT_EQ(d.m_RampInTime, 0.5f); // the first target's rate, kept
        EXPECT_FLOAT_EQ(d.m_HoldTime, 1.0f);
        EXPECT_FLOAT_EQ(d.m_RampOutTime, 0.2f);
    }
    EXPECT_TRUE(printed.Text().empty()) << printed.Text();

    // Play modes 0 to 4 are kept; the strength defaults to 0.
    for (int mode : {-1, 0, 4, 5})
    {
        fifteen->played.clear();
        // A new event for each mode resolves on other itself, so the index is now 1 and the ramp
        // is 15 / 15 = 1 second.
        Make("_mrp", "*N = \"Smile\" *A = 15 *P = " + std::to_string(mode), true)->Apply(nullptr, source, other);
        ASSERT_EQ(fifteen->played.size(), 1u);
        EXPECT_EQ(fifteen->played[0].m_MorphIndex, 1);
        EXPECT_EQ(fifteen->played[0].m_PlayMode, mode >= 0 && mode <= 4 ? mode : 1);
        EXPECT_FLOAT_EQ(fifteen->played[0].m_Strength, 0.0f);
        EXPECT_FLOAT_EQ(fifteen->played[0].m_RampInTime, 1.0f);
    }
    EXPECT_TRUE(Narrations().empty());
}

TEST_F(EffectTest, MorphFailuresWarnAndAnUnresolvedEventTriesAgain)
{
    smiler.m_Morphs.push_back(new CActorTypeInfo::CMorph{"Smile", ""});
    target->m_DebugName = "face";
    other->m_DebugName  = "mask";
    target->SetActorTypeInfo(&smiler);
    other->SetActorTypeInfo(&smiler);
    // The target's mesh reports a rate of 0 to force the fallback, and other is given no mesh at
    // all.
    MorphingMesh* mesh = GiveMesh(*target, 0);

    auto smile = Make("_mrp", "*N = \"Smile\" *A = 30");
    // Each check applies the same smile event, so the calls must stay in this order. The null
    // target and the actor without a type leave it unresolved; target then resolves it, and the
    // later failure on other comes from playing and not from the lookup.
    auto check = [&](CActor* on, const std::string& warning)
    {
        PrintCapture printed;
        smile->Apply(nullptr, source, on);
        EXPECT_EQ(printed.Count(warning), 1) << warning << "\n" << printed.Text();
    };
    check(nullptr, "Attempted to change morph expression without a valid Target (morph mode name == 'Smile'\n");
    check(source, "Attempted to find morph expression on Actor:");
    // No such morph: unresolved, so the next target resolves it.
    auto frown = Make("_mrp", "*N = \"Frown\"");
    {
        PrintCapture printed;
        frown->Apply(nullptr, source, target);
        EXPECT_EQ(
            printed.Count("Attempted to find morph expression on Actor: ''face'' for Mode: 'Frown', but it failed."), 1)
            << printed.Text();
    }
    // A mesh rate below 1 falls back to 30.
    check(target, "Attempted to change morph expression on an Actor with an invalid sample rate: ''face'' to Mode: "
                  "'Smile'; SampleRate: 0.");
    ASSERT_EQ(mesh->played.size(), 1u);
    // The fallback rate gives 30 / 30 = 1 second.
    EXPECT_FLOAT_EQ(mesh->played[0].m_RampInTime, 1.0f);
    // Resolved: a target without a mesh cannot play it.
    check(other,
          "Attempted to change morph expression on Actor: ''mask'' to Mode: 'Smile' (index '0'), but it failed.");

    // A new event has to resolve on the actor without a mesh, so it warns twice: once for the
    // missing mesh and once because the morph could not be changed.
    auto meshless = Make("_mrp", "*N = \"Smile\"");
    {
        PrintCapture printed;
        meshless->Apply(nullptr, source, other);
        EXPECT_EQ(printed.Count("on an Actor without a mesh: ''mask'' to Mode: 'Smile'."), 1) << printed.Text();
        EXPECT_EQ(printed.Count("to Mode: 'Smile', but it failed."), 1) << printed.Text();
    }
}

TEST_F(EffectTest, ParticleRemovalEndsTheFollowingParticlesOnlyForActionZero)
{
    RegisterParticleEffect(*world.m_pParticles->m_pEffectSys, "spark");
    EnableTestParticleSystem(*world.m_pParticles);
    target->SuppressParticles(false);
    const vector3 zero(0, 0, 0);
    // Action 0 comes last because it is the one that removes the particle. The other three must
    // leave it in place.
    for (int action : {1, 7, -1, 0})
    {
        // Spawns only when the list is empty, so the particle of the first pass is carried through
        // the later ones and the count below stays at one.
        if (target->m_OwnedParticles.empty())
            target->SpawnParticle("spark", CActor::PARTICLE_OWNED, 1, 0, 0, 0, zero, ZeroRotations, -1, 0);
        ASSERT_EQ(target->m_OwnedParticles.size(), 1u);
        Make("_rpa", "*A = " + std::to_string(action))->Apply(nullptr, source, target);
        EXPECT_EQ(target->m_OwnedParticles.empty(), action == 0) << action;
    }
    EXPECT_TRUE(Narrations().empty());
}
