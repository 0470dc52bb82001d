// The mode handler's animation layers on a skinned mesh: weights while
// fading in and out, removal, the mode a layer skips, a missing animation,
// a blend time of 0 and the order in which ended layers clear.
#include "../render/SkinFixture.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "player/Player.h"
#include "render/Geometry.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <memory>

namespace
{
class PlayerLayers : public SkinTest
{
protected:
    void SetUp() override
    {
        SkinTest::SetUp();
        Stream("fire.anm", 5, 10); // 0.4 s
        m_Mesh = std::make_unique<SkinMesh>(&m_Rig);
        m_Mesh->LoadStreams(Names({"fire.anm"}), {});
        m_Mesh->SetAnimation(Request(0));
        for (int mode : {10416, 10413, 10414})
        {
            auto* info     = new CActorTypeInfo::CModeInformation;
            info->m_ModeId = mode;
            info->m_Variations.push_back(CAnimationVariation{1.0f, 0, int(Anim::PLAY_ONCE), 1.0f});
            m_Type.m_Modes.push_back(info);
        }
        m_Type.m_DefaultBlend.m_Present   = 1;
        m_Type.m_DefaultBlend.m_BlendType = CMesh::BLEND_LINEAR;
        m_Type.m_DefaultBlend.m_BlendTime = 0.2f;
        m_Player                          = std::make_unique<CPlayer>();
        m_Player->SetActorTypeInfo(&m_Type);
        m_Player->SetGeometry(new CGeometry(m_Player.get(), "player.geo", nullptr, 1));
        m_Player->m_pGeometry->ReplaceMesh(m_Mesh.get());
        CRunTimeWarningsDebugMenu::Clear();
    }
    void TearDown() override
    {
        m_Player->m_pGeometry->ReplaceMesh(nullptr);
        m_Player.reset();
        m_Mesh.reset();
        SkinTest::TearDown();
    }
    CPlayerModeHandler&                       Handler() { return m_Player->ModeHandler(); }
    const CPlayerModeHandler::CAnimLayerInfo& Layer(int i) { return Handler().AnimLayer(i); }
    float Weight(int i) { return m_Mesh->GetAnimLayer(Layer(i).m_Layer)->m_Stream.m_weight; }

    CTestGame                 m_Game; // keeps the warnings
    ScopedGame                m_Installed{m_Game};
    CActorTypeInfo            m_Type;
    std::unique_ptr<SkinMesh> m_Mesh;
    std::unique_ptr<CPlayer>  m_Player;
};
} // namespace

TEST_F(PlayerLayers, FadeInOverTheBlendTimeAndOutToRemoval)
{
    Handler().SetAnimLayers(10416, 0, 0, 0, 0, 0, 0);
    ASSERT_NE(Layer(0).m_Layer, 0);
    EXPECT_EQ(Layer(0).m_Mode, 10416);
    EXPECT_FLOAT_EQ(Layer(0).m_BlendTime, 0.2f);
    EXPECT_EQ(Layer(1).m_Layer, 0); // mode 0 without allow-clear is skipped
    Handler().UpdateAnimLayers(0.05f);
    EXPECT_FLOAT_EQ(Weight(0), 0.25f);
    // The same mode again without force keeps the layer's time.
    Handler().SetAnimLayers(10416, 0, 0, 0, 0, 0, 0);
    Handler().UpdateAnimLayers(0.05f);
    EXPECT_FLOAT_EQ(Weight(0), 0.5f);
    Handler().SetAnimLayers(10416, 0, 0, 0, 0, 1, 0); // forced: starts over
    Handler().UpdateAnimLayers(0.05f);
    EXPECT_FLOAT_EQ(Weight(0), 0.25f);
    Handler().UpdateAnimLayers(0.3f);
    EXPECT_FLOAT_EQ(Weight(0), 1.0f);

    const int removals = CPlayerModeHandler::iCallsToRemove;
    Handler().SetAnimLayers(0, 0, 0, 0, 0, 0, 0); // kept: no allow-clear
    EXPECT_EQ(Layer(0).m_Mode, 10416);
    Handler().SetAnimLayers(0, 0, 0, 0, 1, 0, 0);
    EXPECT_EQ(Layer(0).m_FadingOut, 1);
    Handler().UpdateAnimLayer(Handler().AnimLayer(0), 0.15f);
    EXPECT_NEAR(Weight(0), 0.25f, 1e-5f);
    const int id = Layer(0).m_Layer;
    Handler().UpdateAnimLayer(Handler().AnimLayer(0), 0.05f);
    EXPECT_EQ(Layer(0).m_Layer, 0);
    EXPECT_EQ(m_Mesh->m_LayerCount, 0);
    EXPECT_EQ(m_Mesh->AnimLayer_QueueAnim(id, Request(0), 0), 0); // the old id reaches nothing
    EXPECT_EQ(CPlayerModeHandler::iCallsToRemove, removals + 1);
}

// A blend time of 0 is a cut: full weight at once, and gone at the first
// update of its fade, with nothing divided by 0.
TEST_F(PlayerLayers, ABlendTimeOfZeroCutsInAndOut)
{
    m_Type.m_DefaultBlend.m_BlendTime = 0.0f;
    Handler().SetAnimLayers(10413, 0, 0, 0, 0, 0, 0);
    Handler().UpdateAnimLayers(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(Weight(0), 1.0f);
    Handler().SetAnimLayers(0, 0, 0, 0, 1, 0, 0);
    Handler().UpdateAnimLayers(1.0f / 60.0f);
    EXPECT_EQ(Layer(0).m_Layer, 0);
    EXPECT_EQ(m_Mesh->m_LayerCount, 0);
}

// A mode without an animation warns and leaves the layer as it was.
TEST_F(PlayerLayers, AModeWithoutAnAnimationLeavesTheLayer)
{
    Handler().SetAnimLayers(10416, 0, 0, 0, 0, 0, 0);
    Handler().UpdateAnimLayers(0.1f);
    Handler().SetAnimLayers(10417, 0, 0, 0, 0, 0, 0);
    ASSERT_EQ(CRunTimeWarningsDebugMenu::m_numberOfWarnings, 1);
    EXPECT_NE(std::string(CRunTimeWarningsDebugMenu::m_warnings[0]).find("Anim not found"), std::string::npos);
    EXPECT_EQ(Layer(0).m_Mode, 10417); // the request is noted
    EXPECT_FLOAT_EQ(Layer(0).m_Time, 0.1f);
    EXPECT_EQ(m_Mesh->GetAnimLayer(Layer(0).m_Layer)->m_Stream.m_animIndex, 0);
    CRunTimeWarningsDebugMenu::Clear();
}

// Ended layers clear from the top: two layers on one mode lose the higher
// first; the end of layer 0's mode fades all three; the idle turn counts
// as playing until it fades.
TEST_F(PlayerLayers, EndedLayersClearFromTheTop)
{
    EXPECT_TRUE(Handler().IsPlayingIdleTurnAnimation()); // never played
    Handler().SetAnimLayers(10416, 10413, 10413, 0, 0, 0, 0);
    Handler().UpdateAnimLayers(0.1f);
    Handler().HandleEndOfLayeredAnimation(10413);
    EXPECT_EQ(Layer(2).m_FadingOut, 1);
    EXPECT_EQ(Layer(1).m_FadingOut, 0);
    EXPECT_EQ(Layer(1).m_Mode, 10413);
    Handler().HandleEndOfLayeredAnimation(10416);
    EXPECT_EQ(Layer(0).m_FadingOut, 1);
    EXPECT_EQ(Layer(1).m_FadingOut, 1);

    // The fire animation runs out by itself: its end is handled once.
    Handler().SetAnimLayers(10414, 0, 0, 0, 1, 1, 1);
    EXPECT_EQ(Layer(0).m_FadingOut, 0);
    int frames = 0;
    for (; Layer(0).m_Mode != 0 && frames < 60; frames++)
    {
        m_Mesh->Frame(1.0f / 60.0f);
        Handler().UpdateAnimLayers(1.0f / 60.0f);
    }
    EXPECT_NEAR(frames, 24, 1); // its 0.4 s
    EXPECT_EQ(Layer(0).m_FadingOut, 1);

    Handler().PlayIdleTurnAnimation(0, 0);
    EXPECT_FALSE(Handler().IsPlayingIdleTurnAnimation());
}
