// The console material: MTRL, RNST and TXST chunks read from the preloaded
// tables or by seeking, the settings each stage's pass draws with, the
// mipmap bias and the additive render states.
#include "ps2render/PS2Material.h"

#include "MaterialFixture.h"
#include "base/Iff.h"
#include "debug/DebugSettings.h"
#include "engine/gfx/E_States.h"
#include "ps2render/PS2RenderManager.h"
#include "render/Material.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{
class PS2MaterialTest : public MaterialTest
{
protected:
    // Loads a material description; the list's materials in order.
    std::vector<CPS2Material*> Load(const std::string& text) { return LoadBytes(MaterialFile(text)); }
    std::vector<CPS2Material*> LoadBytes(const std::vector<u8>& bytes)
    {
        Iff iff;
        EXPECT_TRUE(iff.open("mesh", bytes.data(), int(bytes.size())));
        EXPECT_TRUE(iff.seekForm("MESH", 0));
        m_Lists.emplace_back(new CMaterialList);
        m_Manager->Load(iff, *m_Lists.back(), nullptr, nullptr, MESH_TYPE_STATIC, nullptr);
        std::vector<CPS2Material*> out;
        for (const CMaterialList::CEntry& e : m_Lists.back()->m_Entries)
            out.push_back(dynamic_cast<CPS2Material*>(m_Manager->GetMaterial(e.m_Material)));
        return out;
    }
    std::vector<std::unique_ptr<CMaterialList>> m_Lists;
};

using RS = CPS2Material::RenderSettings;
bool Same(const RS& a, const RS& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

const char* const kTwoMaterials = "newmtl Glass\n"
                                  "flags 0x10\nkind -2\nvalue 0.75\n"
                                  "map_Kd $/Data/A.bmp\n"
                                  "test 0 1 1\nblend 2 1 0 1 64\nclamp 0 1\n"
                                  "stage\nmap_Kd $/Data/B.bmp\n"
                                  "newmtl Plain\n"
                                  "map_Kd $/Data/B.bmp\n";

TEST_F(PS2MaterialTest, PreloadedAndSeekedChunksGiveTheSameMaterials)
{
    Defaults();
    Image("data\\a.bmp");
    Image("data\\b.bmp");
    struct Case
    {
        const char* info; // "" writes the real counts
        int         materialMessages, renderStateMessages;
    };
    // Preloading is off for no MTRL or more than 32 of any; with MTRL but no
    // RNST preloaded, only the render states are sought.
    const Case cases[] = {
        {"", 0, 0}, {"info 0 2 3\n", 2, 2}, {"info 33 2 3\n", 2, 2}, {"info 2 2 33\n", 2, 2}, {"info 2 0 3\n", 0, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.info);
        MaterialPrinted().clear();
        const std::vector<CPS2Material*> m = Load(std::string(c.info) + kTwoMaterials);
        ASSERT_EQ(m.size(), 2u);
        ASSERT_TRUE(m[0] && m[1]);
        EXPECT_EQ(Count("CPS2Material::Load()  Loading material random access\n"), c.materialMessages);
        EXPECT_EQ(Count("CPS2Material::Load()  Loading renderstate random access (tried to load "),
                  c.renderStateMessages);
        EXPECT_EQ(m[0]->m_Flags, 0x810u); // 0x800 set by the load
        EXPECT_EQ(m[0]->m_Kind, -2);
        EXPECT_EQ(m[0]->m_CompareValue, 0.75f);
        ASSERT_EQ(m[0]->GetNTextureStages(), 2);
        EXPECT_EQ(m[0]->m_hasRenderSettings, 1);
        EXPECT_TRUE(Same(m[0]->m_renderSettings[0], RS{0, 1, 1, 2, 1, 0, 1, 64, 0, 1, {0, 0}}));
        EXPECT_TRUE(Same(m[0]->m_renderSettings[1], CPS2Material::s_DefaultSettings));
        EXPECT_NE(m[0]->GetTextureIndex(0), m[0]->GetTextureIndex(1));
        EXPECT_EQ(m[1]->GetNTextureStages(), 1);
        EXPECT_EQ(m[1]->GetTextureIndex(0), m[0]->GetTextureIndex(1));
        for (CPS2Material* p : m)
            m_Manager->DeleteMaterial(p->m_SlotIndex);
    }
    // The message's own words, with its missing parenthesis.
    EXPECT_NE(MaterialPrinted().find("(tried to load 1 of 0\n"), std::string::npos) << MaterialPrinted();
}

TEST_F(PS2MaterialTest, BadCountsAndNumbersAreRefusedWithAWarning)
{
    Defaults();
    struct Case
    {
        const char* what;
        const char* file;
        int         stages, hasSettings;
    };
    // RNST: count, TXST numbers, two skipped words, 8 bytes (two words),
    // 10 bytes a stage (padded here to whole words).
    const Case cases[] = {
        {"five MTRL indices", "chunk MTRL u32 0 0 0 5 0 0 0 0 0\nchunk RNST u32 0 0 0 0 0\n", 0, 0},
        {"five RNST stages", "chunk MTRL u32 0 0 0 1 0\nchunk RNST u32 5 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n", 0, 0},
        {"RNST past the chunks", "chunk MTRL u32 0 0 0 1 3\nchunk RNST u32 0 0 0 0 0\n", 0, 0},
        {"TXST past the chunks", "chunk MTRL u32 0 0 0 1 0\nchunk RNST u32 1 7 0 0 0 0 0 0 0\n", 1, 1},
        {"short RNST", "chunk MTRL u32 0 0 0 1 0\nchunk RNST u32 2 0 0\n", 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (const char* info : {"", "chunk INFO u32 0 1 1 0 1\n"})
        {
            MaterialPrinted().clear();
            const std::vector<CPS2Material*> m =
                LoadBytes(IffFile(std::string("form MESH\n") + info + c.file + "end\n"));
            ASSERT_EQ(m.size(), 1u);
            ASSERT_NE(m[0], nullptr);
            EXPECT_EQ(m[0]->GetNTextureStages(), c.stages);
            EXPECT_EQ(m[0]->m_hasRenderSettings, c.hasSettings);
            if (c.stages)
            {
                EXPECT_EQ(m[0]->GetTextureIndex(0), -1);
            }
            EXPECT_EQ(Count("WARNING"), 1) << MaterialPrinted();
            m_Manager->DeleteMaterial(m[0]->m_SlotIndex);
        }
    }
}

TEST_F(PS2MaterialTest, EachStagesPassSettings)
{
    Defaults();
    Image("data\\a.bmp");
    const std::vector<CPS2Material*> m = Load("newmtl Loaded\nmap_Kd $/Data/A.bmp\nblend 0 1 0 1 100\nclamp 0 0\n"
                                              "stage\nmap_Kd $/Data/A.bmp\nvalues 0.5 1 1\nblend 0 1 0 1 128\n"
                                              "newmtl Additive\nflags 0x10000\nmap_Kd $/Data/A.bmp\n"
                                              "blend 1 1 1 1 1\ntest 0 1 0\n");
    ASSERT_EQ(m.size(), 2u);
    RS chosen[4];
    m[0]->ChooseSettings(chosen, false);
    EXPECT_TRUE(Same(chosen[0], RS{1, 0, 0, 0, 1, 0, 1, 100, 0, 0, {0, 0}}));
    // Stage alpha 0.5: ALPHA.C becomes FIX, and FIX 128 x 0.5.
    EXPECT_TRUE(Same(chosen[1], RS{1, 0, 0, 0, 1, 2, 1, 64, 1, 1, {0, 0}}));
    // Additive with its own settings keeps its tests and clamps, takes the
    // additive blend; whole in the pre-activation's pass 1.
    m[1]->ChooseSettings(chosen, false);
    EXPECT_TRUE(Same(chosen[0], RS{0, 1, 0, 0, 2, 0, 1, 0x80, 1, 1, {0, 0}}));
    m[1]->ChooseSettings(chosen, true);
    EXPECT_TRUE(Same(chosen[0], CPS2Material::s_AdditiveAlphaDefaultSettings));

    // A material from a bitmap has no settings: the default record.
    Image("b.bmp");
    const int bitmap = m_Manager->LoadImageFile("b.bmp", nullptr, nullptr, 0, -1);
    auto*     b      = dynamic_cast<CPS2Material*>(m_Manager->GetMaterial(bitmap));
    ASSERT_NE(b, nullptr);
    b->ChooseSettings(chosen, false);
    EXPECT_TRUE(Same(chosen[0], CPS2Material::s_DefaultSettings));
}

TEST_F(PS2MaterialTest, TheMipBiasFollowsTheTexelSizeAndKeepsItWhileItRepeats)
{
    Defaults();
    Image("data\\a.bmp");
    // Kinds differ so that the four are not shared as one.
    const std::vector<CPS2Material*> m = Load("newmtl A\nmap_Kd $/Data/A.bmp\npixelsize 0.25\n"
                                              "newmtl B\nkind 1\nmap_Kd $/Data/A.bmp\npixelsize 0.25\n"
                                              "newmtl C\nkind 2\nmap_Kd $/Data/A.bmp\npixelsize -2\n"
                                              "newmtl D\nkind 3\nmap_Kd $/Data/A.bmp\npixelsize 0.0005\n");
    ASSERT_EQ(m.size(), 4u);
    ScopedGlobal<float> multiplier(CPS2Material::s_MipMultiplier, 2.0f);
    ScopedGlobal<float> scale(CPS2Material::s_ObjectScale, 1.0f);
    ScopedGlobal<float> last(CPS2Material::s_LastPixelAvg, 999999.0f);
    ScopedGlobal<float> lastScale(CPS2Material::s_LastObjectScale, 999999.0f);
    ScopedGlobal<float> k(CPS2Material::s_MipK, 0.0f);
    ScopedGlobal<int>   logs(CPS2Material::s_LogCalls, 0);
    const float         debugBias = DebugSettings::Rendering.m_MipMapModifier;

    // x = 2 x 1 x 0.25: -log2(0.5) = 1, plus the debug bias (-1.5).
    m[0]->Activate(0.0f, nullptr, 0);
    EXPECT_FLOAT_EQ(CPS2Material::s_MipK, 1.0f + debugBias);
    EXPECT_EQ(CPS2Material::s_LogCalls, 1);
    m[1]->Activate(0.0f, nullptr, 0); // the same size: no logarithm
    EXPECT_EQ(CPS2Material::s_LogCalls, 1);
    CPS2Material::s_ObjectScale = 4.0f; // a new scale: -log2(2) = -1
    m[1]->Activate(0.0f, nullptr, 0);
    EXPECT_FLOAT_EQ(CPS2Material::s_MipK, -1.0f + debugBias);
    // Negative and near-zero sizes keep the bias.
    CPS2Material::s_ObjectScale = 1.0f;
    m[2]->Activate(0.0f, nullptr, 0);
    m[3]->Activate(0.0f, nullptr, 0);
    EXPECT_FLOAT_EQ(CPS2Material::s_MipK, -1.0f + debugBias);
    EXPECT_EQ(CPS2Material::s_LogCalls, 2);
}

TEST_F(PS2MaterialTest, OutsideTheVu1DrawingAnAdditiveMaterialWritesOnlyUnlockedStates)
{
    Defaults();
    Image("data\\a.bmp");
    const std::vector<CPS2Material*> m = Load("newmtl Add\nflags 0x10000\nmap_Kd $/Data/A.bmp\n"
                                              "newmtl Plain\nmap_Kd $/Data/A.bmp\n");
    ASSERT_EQ(m.size(), 2u);
    PS2ContextValue&              blendB = g_PS2_ContextSettings[PS2_CS_BLEND_B].context[0];
    PS2ContextValue&              test   = g_PS2_ContextSettings[PS2_CS_ALPHA_TEST_ENABLE].context[0];
    ScopedGlobal<PS2ContextValue> savedB(blendB, PS2ContextValue{0, 1, 0});
    ScopedGlobal<PS2ContextValue> savedTest(test, PS2ContextValue{1, 1, 0}); // locked
    m[1]->Activate(0.0f, nullptr, 0);
    EXPECT_EQ(blendB.value, 1);
    m[0]->Activate(0.0f, nullptr, 0);
    EXPECT_EQ(blendB.value, 2); // source times source alpha plus destination
    EXPECT_EQ(test.value, 1);   // locked: left alone
}
} // namespace
