// The skinned mesh's animation layers (slots, queues, weights, bone ranges)
// and morph expressions (loading, layers, evaluation into the table).
#include "../support/PrintCapture.h"
#include "SkinFixture.h"
#include "animation/MorphStream.h"
#include "animation/MorphTable.h"
#include "animation/MorphTargets.h"
#include "lib/MorphWriter.h"

namespace
{
class Layers : public SkinTest
{
protected:
    void SetUp() override
    {
        SkinTest::SetUp();
        KeyFn bend;
        bend.bend = [](int i) { return (float)i * 0.1f; };
        Stream("bend.anm", 11, 10, bend);
        Stream("short.anm", 5, 10);
        m_Mesh = std::make_unique<SkinMesh>(&m_Rig);
        m_Mesh->LoadStreams(Names({"bend.anm", "short.anm"}), {});
    }
    void TearDown() override
    {
        m_Mesh.reset();
        SkinTest::TearDown();
    }
    std::unique_ptr<SkinMesh> m_Mesh;
};

// Targets whose entries are items one to one: target t, level 0, is entry t.
class Targets : public Morph::CMorphTargetsBase
{
public:
    int LoadTargetData(Iff&) override { return 1; }
};
} // namespace

TEST_F(Layers, SlotsAndIds)
{
    SkinMesh& m = *m_Mesh;
    const int a = m.AddAnimLayer(), b = m.AddAnimLayer(), c = m.AddAnimLayer();
    EXPECT_NE(a, 0);
    EXPECT_NE(b, 0);
    EXPECT_NE(c, 0);
    EXPECT_EQ(m.AddAnimLayer(), 0); // a fourth
    m.RemoveAnimLayer(b);
    EXPECT_EQ(m.m_LayerCount, 2);
    const int again = m.AddAnimLayer();
    EXPECT_NE(again, b);                                   // the counter rose
    EXPECT_EQ((again >> 2) & 0x3FFF, 1);                   // the freed slot
    EXPECT_EQ(m.AnimLayer_QueueAnim(b, Request(0), 0), 0); // the old id no longer reaches it
    m.RemoveAnimLayer(b);
    EXPECT_EQ(m.m_LayerCount, 3);
}

TEST_F(Layers, QueuesReplaceOrWait)
{
    SkinMesh& m = *m_Mesh;
    m.SetAnimation(Request(0));
    const int id = m.AddAnimLayer();
    EXPECT_NE(m.AnimLayer_QueueAnim(id, Request(1, 1), 0), 0);
    const CDynamicMeshBase::SAnimLayer* l = m.GetAnimLayer(id);
    EXPECT_EQ(l->m_Stream.m_animIndex, 1);
    m.Frame(0.1f);
    // Without flags bit 0: replaces and starts at once.
    EXPECT_NE(m.AnimLayer_QueueAnim(id, Request(0, 0), 1), 0);
    EXPECT_EQ(l->m_Stream.m_animIndex, 0);
    EXPECT_EQ(l->m_Stream.m_time, 0.0f);
    EXPECT_EQ(l->m_Flags & 2, 2); // the mode's bit 0 is the layer mode
    EXPECT_EQ(l->m_Count, 1);

    // With flags bit 0: plays after the running one ends.
    EXPECT_NE(m.AnimLayer_QueueAnim(id, Request(1, 1), 0), 0);
    EXPECT_NE(m.AnimLayer_QueueAnim(id, Request(1, 1, 0, 0, 0.0f, 1), 0), 0);
    EXPECT_EQ(m.AnimLayer_QueueAnim(id, Request(1, 1, 0, 0, 0.0f, 1), 0), 0); // full
    EXPECT_EQ(m.AnimLayer_QueueAnim(id, Request(9, 1, 0, 0, 0.0f, 1), 0), 0); // names no stream
    int frames = 0;
    while (l->m_Count == 2 && frames < 10)
    {
        m.Frame(0.1f);
        ++frames;
    }
    EXPECT_EQ(frames, 4); // 0.4 s of the short stream
    EXPECT_EQ(l->m_Stream.m_animIndex, 1);
    EXPECT_EQ(l->m_Stream.m_time, 0.0f);
    m.Frame(0.4f);
    EXPECT_TRUE(m.AnimLayer_GetAnimReachedEnd(id));
    EXPECT_FALSE(CDynamicMeshBase::AnimLayer_IsAnimating(*l));
}

TEST_F(Layers, WeightsDecideWhetherALayerIsApplied)
{
    SkinMesh& m = *m_Mesh;
    m.SetAnimation(Request(1)); // the short stream leaves bone 1 straight
    const int id = m.AddAnimLayer();
    m.AnimLayer_QueueAnim(id, Request(0, 0), 0);
    m.Frame(0.5f);
    const matrix4 layered = m.m_pEvaluatedMatrices[1];
    // The layer turned bone 1: its matrix is no longer a translation only.
    EXPECT_GT(std::fabs(layered.m[0][1]), 0.1f);

    m.AnimLayer_SetWeight(id, 0.0f, 0.0f);
    const CDynamicMeshBase::SAnimLayer* l = m.GetAnimLayer(id);
    EXPECT_FALSE(CDynamicMeshBase::AnimLayer_ShouldBeApplied(*l));
    const float before = l->m_Stream.m_time;
    m.Frame(0.1f);
    EXPECT_GT(l->m_Stream.m_time, before); // still animating
    EXPECT_NEAR(m.m_pEvaluatedMatrices[1].m[0][1], 0.0f, 1e-5f);

    // A blend over time moves by dt/T of the way.
    m.AnimLayer_SetWeight(id, 1.0f, 0.4f);
    m.Frame(0.1f);
    EXPECT_NEAR(l->m_Stream.m_weight, 0.25f, 1e-5f);
    m.Frame(1.0f);
    EXPECT_EQ(l->m_Stream.m_weight, 1.0f);
}

TEST_F(Layers, BoneRangeFromTheChannelBytes)
{
    struct
    {
        std::vector<u8> dof;
        int             first, count;
    } cases[] = {
        {{0, 2, 0, 6, 0}, 1, 3},
        {{6, 0, 0, 0, 0}, 0, 1},
        {{0, 0, 0, 0, 0x18}, 0, 0}, // no low bits: no bone
        {{0, 0, 0, 0, 1}, 4, 1},
    };
    for (const auto& c : cases)
    {
        Anim::CSkeletonStream s;
        s.m_numBones = (int)c.dof.size();
        s.m_dofFlags = new u8[c.dof.size()];
        std::copy(c.dof.begin(), c.dof.end(), s.m_dofFlags);
        CDynamicMeshBase::SAnimLayer l;
        CDynamicMeshBase::AnimLayer_FindLayerBones(l, s);
        EXPECT_EQ(l.m_FirstBone, c.first);
        EXPECT_EQ(l.m_BoneCount, c.count);
    }
}

TEST_F(Layers, MorphExpressions)
{
    SkinMesh&            m = *m_Mesh;
    CMorphExpressionData d;
    d.m_MorphIndex = 0;
    EXPECT_EQ(m.SetMorphLayerAnimation(d), -1); // no expressions
    EXPECT_EQ(m.GetMorphSampleRate(0), 30);

    TOOLS_MorphKeys keys;
    std::string     error;
    ASSERT_TRUE(TOOLS_ParseMorphKeys("rate 24\nframes 2\ntarget 1\nw 1 1\n", keys, error)) << error;
    std::vector<u8> bytes;
    ASSERT_TRUE(TOOLS_WriteMorph(keys, bytes, error)) << error;
    Write("smile.mrp", bytes);
    PrintCapture capture;
    m.LoadMorphExpressionStreams({"frown.mrp", "smile.mrp"});
    EXPECT_NE(capture.Text().find("Could not load MorphExpression: '"), std::string::npos);
    EXPECT_NE(capture.Text().find("frown.mrp' [0]\n"), std::string::npos);
    ASSERT_EQ(m_Rig.m_MorphHandles.size(), 1u); // the missing one is skipped
    EXPECT_EQ(m.GetMorphSampleRate(0), 24);
    EXPECT_EQ(m.GetMorphSampleRate(1), 30);

    // Six layers; the seventh request finds none free.
    d.m_RampInTime  = 0.5f;
    d.m_HoldTime    = 1.0f;
    d.m_RampOutTime = 0.5f;
    d.m_Strength    = 0.8f;
    for (int i = 0; i < 6; ++i)
    {
        d.m_MorphIndex = i == 1 ? 5 : 0; // layer 1 names no loaded stream
        EXPECT_EQ(m.SetMorphLayerAnimation(d), i);
    }
    EXPECT_EQ(m.SetMorphLayerAnimation(d), -1);

    // Evaluated into the table: target 1 is entry 1, on item 1.
    Targets*              targets = new Targets;
    const std::vector<u8> tgts    = IffFile("form MORP\nchunk TGTS u32 2 2 u16 0 1 u32 2 s16 1 0 1 1 s16 0 1\nend\n");
    Iff                   iff;
    ASSERT_TRUE(iff.open("targets", tgts.data(), (int)tgts.size()));
    ASSERT_TRUE(iff.seekForm("MORP", 0));
    ASSERT_EQ(targets->Load(iff), 1);
    m_Rig.m_pMorphTargets = targets;
    m.m_pMorphTable       = new Morph::CMorphTable(2);
    m.SetAnimation(Request(0));
    m.Frame(0.25f); // weight 0.4 in every layer
    EXPECT_EQ(m.m_ActiveMorphLayers, 6);
    m.EvaluateMorphs(0);
    const Morph::CMorphTableItem& item = m.m_pMorphTable->m_items[1];
    EXPECT_EQ(item.m_count, 1);
    EXPECT_EQ(item.m_ids[0], 1);
    EXPECT_FLOAT_EQ(item.m_weights[0], 1.0f); // five layers of 0.4, clamped
    EXPECT_EQ(m.m_pMorphTable->m_items[0].m_count, 0);
}
