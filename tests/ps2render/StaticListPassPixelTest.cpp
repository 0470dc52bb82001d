// The passes of a static mesh's lists, its chain drawn through the
// transform microcode: depth tested and written as the material's draw mode
// says, and a picture's material forced on the mesh drawing its texels once.
#include "Vu1Harness.h"
#include "base/Iff.h"
#include "base/x_bitmap.h"
#include "engine/gfx/E_States.h"
#include "host/GsTestUtil.h"
#include "lib/GeomWriter.h"
#include "lib/ImageWriter.h"
#include "ps2render/PS2Material.h"
#include "ps2render/PS2MaterialManager.h"
#include "ps2render/PS2RenderManager.h"
#include "ps2render/meshes/StaticMesh.h"
#include "ps2render/meshes/StaticMeshResource.h"
#include "support/PrintCapture.h"
#include "support/ScopedGlobals.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr u32 MODE_NEAR   = 0x80FF0000u; // blue, drawn before the mesh and nearer
constexpr u32 MODE_BEHIND = 0x8000FF00u; // green, drawn after it and behind
constexpr u32 Z_NEAR      = 0xFFFFFF00u;
constexpr u32 Z_BEHIND    = 1;

// A quad over the 64 x 64 frame, world geometry (prelit colours): red, or
// white (or COLOUR) under a texture mapped once over the frame.
std::vector<u8> QuadFile(const char* library = "newmtl Plain\n", bool red = true, const u8* colour = nullptr)
{
    TOOLS_DrawMesh mesh;
    std::string    error;
    EXPECT_TRUE(TOOLS_ParseMaterialLibrary(library, mesh.materials, error)) << error;
    const float corner[4][2] = {{4, 4}, {60, 4}, {4, 60}, {60, 60}};
    for (const auto& c : corner)
    {
        TOOLS_DrawVertex v;
        v.p[0] = c[0], v.p[1] = c[1], v.p[2] = 10.0f;
        v.uv[0] = c[0] / 64.0f, v.uv[1] = c[1] / 64.0f;
        if (red)
            v.c[0] = 220, v.c[1] = v.c[2] = 30;
        if (colour)
            std::memcpy(v.c, colour, 4);
        mesh.vertices.push_back(v);
    }
    TOOLS_DrawGroup g;
    g.indices = {0, 1, 2, 2, 1, 3};
    mesh.groups.push_back(g);
    mesh.subspaces = {"all"};
    TOOLS_StaticOptions options;
    options.world = true;
    TOOLS_IffNode form;
    EXPECT_TRUE(TOOLS_StaticMeshForm(mesh, options, form, error)) << error;
    for (size_t i = 0; i < form.children.size(); ++i)
        if (form.children[i].tag == "PVTX")
            form.children.erase(form.children.begin() + std::ptrdiff_t(i));
    TOOLS_IffFile file;
    file.roots.push_back(form);
    std::vector<u8> bytes;
    TOOLS_WriteIff(file, bytes);
    return bytes;
}

constexpr unsigned PICTURE_BLOCK = 512;

// The resident context 0: no blending, no texture or the uploaded 16 x 16
// one modulated by the vertex colour; the instance's changes replace its
// blend, tests and depth buffer.
void SetResidentContext(bool textured = false)
{
    std::vector<VuQword> b = {VU_Command(COMMAND_SET_CONTEXT_INFO, 2, 3, 1), VU_Command(COMMAND_FINISHED),
                              VU_GifTag(9, false, false, 0, 0, 1, 0xE)};
    b.push_back(VU_AD(REG_ALPHA, 0));
    b.push_back(VU_AD(REG_TEST, gst::TestReg(0, 1, 0, 0, 0, 0, 1)));
    b.push_back(VU_AD(REG_ZBUF, gst::Zbuf(8, 0, true)));
    b.push_back(VU_AD(GS_CLAMP_1, 0));
    b.push_back(VU_AD(GS_TEXFLUSH, 0));
    b.push_back(VU_AD(GS_TEX1_1, 0));
    b.push_back(
        VU_AD(textured ? GS_TEX0_1 : GS_TEXFLUSH, textured ? gst::Tex0(PICTURE_BLOCK, 1, GS_PSMCT32, 4, 4, 1, 0) : 0));
    b.push_back(VU_AD(GS_TEXFLUSH, 0));
    b.push_back(VU_AD(GS_TEXFLUSH, 0));
    b.push_back(VU_Qword(0u));
    RunVu(b);
}

// Runs what GROUP holds through DMA into VIF1.
void RunGroup(CPS2RenderManager::CPS2Group* group)
{
    _sceDmaTag *head = nullptr, *tail = nullptr;
    ASSERT_NE(group->Render(&head, &tail), nullptr);
    _sceDmaTag* end = static_cast<_sceDmaTag*>(HOST_ArenaZeroed(sizeof(_sceDmaTag), 16));
    end->id         = DMA_TAG_END;
    tail->addr      = end;
    VU1_ResetTransformCodeStats();
    sceDmaSend(sceDmaGetChan(SCE_DMA_VIF1), head);
    EXPECT_EQ(VU1_TransformCodeStats().badCommands, 0u);
    HOST_ArenaFree(end);
}

// The screen and view the chain's vertices land by: where they are.
void PlaceVertices()
{
    matrix4 identity, two;
    identity.Identity();
    two.Identity();
    for (int r = 0; r < 4; ++r)
        two.m[r][r] = 2.0f;
    matrix4 w2v = identity;
    w2v.m[3][0] = -32.0f, w2v.m[3][1] = -32.0f, w2v.m[3][2] = 100.0f;
    g_TransInfo.SetClipInfo(identity, two);
    g_TransInfo.SetW2V(w2v);
}

// A flat sprite at depth Z; written into the depth buffer, or tested against it.
void DepthSprite(double x0, double x1, u32 colour, u32 z, bool write)
{
    gst::Reg(GS_ZBUF_1, gst::Zbuf(8, 0, !write));
    gst::Reg(GS_TEST_1, gst::TestReg(0, 1, 0, 0, 0, 0, write ? 1 : 2));
    gst::Reg(GS_PRIM, gst::kPrimSprite);
    gst::Reg(GS_RGBAQ, colour);
    gst::Reg(GS_XYZ2, gst::Xyz(x0, 0, z));
    gst::Reg(GS_XYZ2, gst::Xyz(x1, 64, z));
}
} // namespace

TEST_F(Vu1Test, AStaticListTestsAndWritesDepthByItsMaterialsDrawMode)
{
    const std::vector<u8> bytes = QuadFile();
    PrintCapture          printed;
    CPS2MaterialManager   materials;
    ScopedMaterialManager scopedMaterials(&materials);
    CPS2RenderManager     render;
    ScopedRenderManager   scopedRender(&render);
    // The instance's changes name the test's depth buffer.
    ScopedGlobal<s32> customZ(g_PS2_ContextSettings[PS2_CS_CUSTOM_ZBUF].context[0].value, 1);
    ScopedGlobal<s32> zBase(g_PS2_ContextSettings[PS2_CS_ZBUF_BASE].context[0].value, 8);
    ScopedGlobal<s32> zFormat(g_PS2_ContextSettings[PS2_CS_ZBUF_FORMAT].context[0].value, 0);
    g_TransInfo.Setup();
    {
        Iff iff;
        ASSERT_TRUE(iff.open("quad", bytes.data(), int(bytes.size())));
        ASSERT_TRUE(iff.seekForm("MESH"));
        CStaticMeshResource resource;
        resource.m_MeshType = 1;
        resource.Load(&iff, 0, 0);
        ASSERT_EQ(resource.GetNMaterials(), 1);
        CStaticMesh instance(&resource, 0);
        instance.SetShadowType(0);
        CBaseMaterial* material = materials.GetMaterial(resource.m_pLists[0].m_GlobalMaterial);
        ASSERT_NE(material, nullptr);
        auto* group = static_cast<CPS2RenderManager::CPS2Group*>(render.GetGroup(material->m_SlotIndex, -1));
        ASSERT_NE(group, nullptr);

        matrix4 identity;
        identity.Identity();

        const struct
        {
            s16  mode;
            u32  manager; // the render manager's depth bits
            bool additive;
            bool tested, written;
        } cases[] = {
            {CPS2Material::DRAW_MODE_OPAQUE, 0x30000, false, true, true},
            {CPS2Material::DRAW_MODE_OPAQUE, 0x00000, false, false, false},
            {CPS2Material::DRAW_MODE_PUNCH_THROUGH, 0x00000, false, true, true},
            {CPS2Material::DRAW_MODE_TRANSLUCENT, 0x30000, false, true, true},
            {CPS2Material::DRAW_MODE_TRANSLUCENT, 0x30000, true, true, false},
            {CPS2Material::DRAW_MODE_TRANSLUCENT, 0x00000, false, true, false},
        };
        const u32 flags = material->m_Flags;
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message()
                         << "mode " << c.mode << " manager " << std::hex << c.manager << " additive " << c.additive);
            material->m_Kind  = c.mode;
            material->m_Flags = c.additive ? flags | CPS2Material::FLAG_ADDITIVE : flags;
            ScopedGlobal<u32> zBits(render.m_GlobalRenderFlags, c.manager);
            // The list's pass: the source as it is.
            g_ContextInfo.SetNContexts(1);
            g_ContextInfo.SetRenderSettings(0, PS2RenderSettings{0, 0, 0, 0, 1, 2, 1, 128, 0, 0, {0, 0}});
            g_ContextInfo.SetPunchRef(0, 0);

            gst::SetupDraw();
            DepthSprite(0, 32, MODE_NEAR, Z_NEAR, true); // the left half is nearer
            gst::Reg(GS_ZBUF_1, gst::Zbuf(8, 0, true));
            SetResidentContext();
            PlaceVertices();
            instance.Render(&identity);
            RunGroup(group);
            const unsigned mesh = gst::Px(48, 32);
            EXPECT_NE(mesh, 0u) << "the quad is drawn where nothing was";
            DepthSprite(32, 64, MODE_BEHIND, Z_BEHIND, false); // the right half, behind the quad

            EXPECT_EQ(gst::Px(16, 32) == MODE_NEAR, c.tested) << std::hex << gst::Px(16, 32);
            EXPECT_EQ(gst::Px(48, 32) == MODE_BEHIND, !c.written) << std::hex << gst::Px(48, 32);
            if (!c.tested)
            {
                EXPECT_EQ(gst::Px(16, 32), mesh) << "the quad over the nearer half";
            }
        }
        material->m_Flags = flags;
    }
    g_TransInfo.Remove();
}

// A 16 x 16 picture of one colour as the image writer stores it, its
// material made from it, and its texels as uploaded.
struct StoredPicture
{
    std::vector<unsigned char> stored;
    x_bitmap                   bitmap;
    std::vector<u32>           texels;

    explicit StoredPicture(color c)
    {
        ImagePixels source;
        source.width = source.height = 16;
        source.pixels.assign(16 * 16, c);
        std::string error;
        EXPECT_TRUE(IMG_BuildStored(source, ImageOptions(), stored, error)) << error;
        EXPECT_EQ(bitmap.Load(stored.data(), s32(stored.size())), 1);
        texels.resize(16 * 16);
        if (bitmap.m_pData)
            std::memcpy(texels.data(), bitmap.m_pData, texels.size() * 4);
    }
};

// A picture's material (made from a bitmap, without passes of its own)
// forced on a static mesh draws with the default pass, blending by the
// source's alpha: the image writer stores the picture's opaque alpha as
// 128, the packets' vertices carry 128, so each texel is drawn once, not
// about twice over (brighter than the texel, darker where the texel is
// darker than what lies behind). A faded instance still blends by its alpha.
TEST_F(Vu1Test, APictureForcedOnAStaticMeshDrawsEachTexelOnce)
{
    constexpr u32         TEXEL  = 0x801464C8u; // alpha 128, b 20, g 100, r 200
    constexpr u32         GROUND = 0x80285028u; // b 40, g 80, r 40
    const std::vector<u8> bytes  = QuadFile("newmtl Wood\nmap_Kd Wood.bmp\n", false);
    PrintCapture          printed;
    CPS2MaterialManager   materials;
    ScopedMaterialManager scopedMaterials(&materials);
    CPS2RenderManager     render;
    ScopedRenderManager   scopedRender(&render);
    ScopedGlobal<s32>     customZ(g_PS2_ContextSettings[PS2_CS_CUSTOM_ZBUF].context[0].value, 1);
    ScopedGlobal<s32>     zBase(g_PS2_ContextSettings[PS2_CS_ZBUF_BASE].context[0].value, 8);
    ScopedGlobal<s32>     zFormat(g_PS2_ContextSettings[PS2_CS_ZBUF_FORMAT].context[0].value, 0);
    StoredPicture         picture(color(200, 100, 20, 255)); // from an opaque picture
    ASSERT_EQ(picture.texels[0], TEXEL);
    g_TransInfo.Setup();
    {
        Iff iff;
        ASSERT_TRUE(iff.open("quad", bytes.data(), int(bytes.size())));
        ASSERT_TRUE(iff.seekForm("MESH"));
        CStaticMeshResource resource;
        resource.m_MeshType = 1;
        resource.Load(&iff, 0, 0);
        ASSERT_EQ(resource.GetNMaterials(), 1);
        CStaticMesh instance(&resource, 0);
        instance.SetShadowType(0);
        const int forced = materials.NewMaterialFromBitmap(&picture.bitmap);
        ASSERT_GE(forced, 0);
        instance.ForceMaterial(forced);
        auto* group = static_cast<CPS2RenderManager::CPS2Group*>(render.GetGroup(forced, -1));
        ASSERT_NE(group, nullptr);
        matrix4 identity;
        identity.Identity();

        for (float alpha : {1.0f, 0.5f, 1.0f})
        {
            SCOPED_TRACE(alpha);
            ScopedGlobal<f32> instanceAlpha(render.m_GlobalAlpha, alpha);
            g_ContextInfo.SetPunchRef(0, 0);
            gst::SetupDraw();
            gst::Sprite(0, 0, 64, 64, GROUND);
            gst::Upload(PICTURE_BLOCK, 1, GS_PSMCT32, 0, 0, 16, 16, picture.texels.data(),
                        unsigned(picture.texels.size() * 4));
            SetResidentContext(true);
            PlaceVertices();
            instance.Render(&identity);
            RunGroup(group);
            const unsigned inside = gst::Px(32, 32);
            EXPECT_EQ(gst::Px(1, 1) & 0xFFFFFF, GROUND & 0xFFFFFF);
            for (int shift : {0, 8, 16})
            {
                const float ground = float((GROUND >> shift) & 0xFF), texel = float((TEXEL >> shift) & 0xFF);
                const float want = ground + (texel - ground) * alpha;
                EXPECT_LE(std::abs(float((inside >> shift) & 0xFF) - want), 1.0f)
                    << "channel " << shift << ": " << std::hex << inside;
            }
        }
    }
    g_TransInfo.Remove();
}

// The prelit colours world packets carry reach the GS through the
// microcode's level lighting (times the level's ambient multiplier, 1 here)
// and modulate the texture: a white picture under red vertices draws red,
// under grey ones grey, under white ones white.
TEST_F(Vu1Test, VertexColoursModulateAWhitePicture)
{
    constexpr u32         GROUND = 0x80285028u;
    PrintCapture          printed;
    CPS2MaterialManager   materials;
    ScopedMaterialManager scopedMaterials(&materials);
    CPS2RenderManager     render;
    ScopedRenderManager   scopedRender(&render);
    ScopedGlobal<s32>     customZ(g_PS2_ContextSettings[PS2_CS_CUSTOM_ZBUF].context[0].value, 1);
    ScopedGlobal<s32>     zBase(g_PS2_ContextSettings[PS2_CS_ZBUF_BASE].context[0].value, 8);
    ScopedGlobal<s32>     zFormat(g_PS2_ContextSettings[PS2_CS_ZBUF_FORMAT].context[0].value, 0);
    StoredPicture         white(color(255, 255, 255, 255));
    const struct
    {
        u8  vertex[4];
        u32 drawn; // r in the low byte
    } cases[] = {
        {{255, 0, 0, 255}, 0x0000FF},
        {{128, 128, 128, 255}, 0x808080},
        {{255, 255, 255, 255}, 0xFFFFFF},
        {{0, 0, 255, 255}, 0xFF0000},
    };
    const int forced = materials.NewMaterialFromBitmap(&white.bitmap);
    ASSERT_GE(forced, 0);
    g_TransInfo.Setup();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.drawn);
        const std::vector<u8> bytes = QuadFile("newmtl White\nmap_Kd White.bmp\n", false, c.vertex);
        Iff                   iff;
        ASSERT_TRUE(iff.open("quad", bytes.data(), int(bytes.size())));
        ASSERT_TRUE(iff.seekForm("MESH"));
        CStaticMeshResource resource;
        resource.m_MeshType = 1;
        resource.Load(&iff, 0, 0);
        ASSERT_EQ(resource.GetNMaterials(), 1);
        CStaticMesh instance(&resource, 0);
        instance.SetShadowType(0);
        instance.ForceMaterial(forced);
        auto* group = static_cast<CPS2RenderManager::CPS2Group*>(render.GetGroup(forced, -1));
        ASSERT_NE(group, nullptr);
        matrix4 identity;
        identity.Identity();
        g_ContextInfo.SetPunchRef(0, 0);
        gst::SetupDraw();
        gst::Sprite(0, 0, 64, 64, GROUND);
        gst::Upload(PICTURE_BLOCK, 1, GS_PSMCT32, 0, 0, 16, 16, white.texels.data(), unsigned(white.texels.size() * 4));
        SetResidentContext(true);
        PlaceVertices();
        instance.Render(&identity);
        RunGroup(group);
        const unsigned inside = gst::Px(32, 32);
        for (int shift : {0, 8, 16})
            EXPECT_LE(std::abs(int((inside >> shift) & 0xFF) - int((c.drawn >> shift) & 0xFF)), 1)
                << "channel " << shift << ": " << std::hex << inside;
    }
    g_TransInfo.Remove();
}
