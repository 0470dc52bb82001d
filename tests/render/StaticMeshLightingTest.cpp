// Static meshes lit by a level's lights and handing their translucent
// triangles to the alpha manager, drawn through the software GS.
#include "../support/ScopedGlobals.h"
#include "base/Iff.h"
#include "engine/EngineFixture.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/PS2_MicroCode.h"
#include "engine/gfx/SMEM.h"
#include "lib/GeomWriter.h"
#include "lib/ImageWriter.h"
#include "lib/TempDir.h"
#include "lib/ToolsCommon.h"
#include "ps2render/AlphaManager.h"
#include "ps2render/ContextInfo.h"
#include "ps2render/GameEngineResources.h"
#include "ps2render/PS2MaterialManager.h"
#include "ps2render/PS2RenderManager.h"
#include "ps2render/TransformInfo.h"
#include "ps2render/meshes/StaticMesh.h"
#include "ps2render/meshes/StaticMeshResource.h"
#include "ps2render/vu1/VuTransformCode.h"
#include "render/LightManager.h"
#include "support/MeshPassEngine.h"
#include "world/Light.h"

#include <memory>
#include <optional>

namespace
{
// A white quad facing the camera (+z), and a glass quad (kind 1, half
// alpha) in front of its left half, listed first so that a direct draw would
// come before the wall.
const char* kLitObj = R"(mtllib quad.mtl
v -1 -1 0
v 1 -1 0
v 1 1 0
v -1 1 0
v -2 -1 1 1 1 1 0.5
v 0 -1 1 1 1 1 0.5
v 0 1 1 1 1 1 0.5
v -2 1 1 1 1 1 0.5
vt 0 0
vt 1 0
vt 1 1
vt 0 1
g glass
usemtl Glass
f 5/1 6/2 7/3 8/4
g wall
usemtl Wall
f 1/1 2/2 3/3 4/4
)";
const char* kLitMtl = "newmtl Wall\nmap_Kd wall.bmp\nnewmtl Glass\nkind 1\nmap_Kd glass.bmp\n";

std::vector<u8> Picture(const std::string& line)
{
    ImagePixels     p;
    std::vector<u8> out;
    std::string     error;
    EXPECT_TRUE(TOOLS_PictureFromText(line, p, error)) << error;
    EXPECT_TRUE(IMG_BuildStored(p, ImageOptions(), out, error)) << error;
    return out;
}

int Red(u32 p) { return int(p & 0xFF); }
int Green(u32 p) { return int((p >> 8) & 0xFF); }
int Blue(u32 p) { return int((p >> 16) & 0xFF); }

class LitMeshes : public MeshPassEngine
{
protected:
    void SetUp() override
    {
        MeshPassEngine::SetUp();
        m_ScopedAlpha.emplace(&m_Alpha);
        Put("wall.bmpx", Picture("solid 4 4 200 200 200 255"));
        Put("glass.bmpx", Picture("solid 4 4 20 40 220 255"));
        Put("quad.mtl", std::vector<u8>(kLitMtl, kLitMtl + std::strlen(kLitMtl)));
        TOOLS_DrawMesh mesh;
        std::string    error;
        ASSERT_TRUE(TOOLS_ParseDrawObj(kLitObj, m_Dir.Path(), mesh, error)) << error;
        TOOLS_IffFile file;
        file.roots.emplace_back();
        TOOLS_MeshForm(mesh, file.roots.back());
        std::vector<u8> bytes;
        TOOLS_WriteIff(file, bytes);
        Iff iff;
        ASSERT_TRUE(iff.open("quad", bytes.data(), int(bytes.size())));
        ASSERT_TRUE(iff.seekForm("MESH"));
        m_Resource             = std::make_unique<CStaticMeshResource>();
        m_Resource->m_MeshType = 1;
        m_Resource->Load(&iff, 0, 0);
        ASSERT_EQ(m_Resource->GetNMaterials(), 2);
        ASSERT_EQ(m_Resource->m_NAlphaChunks, 1);
    }
    void TearDown() override
    {
        m_Resource.reset();
        m_ScopedAlpha.reset();
        MeshPassEngine::TearDown();
    }
    void Put(const std::string& name, const std::vector<u8>& bytes)
    {
        ASSERT_TRUE(TOOLS_WriteFile(m_Dir / name, bytes.data(), bytes.size()));
    }
    // Draws the mesh turned by YAW about y from five units in front, then
    // the frame's translucent triangles as the level does, and reads the
    // pixel at world point (wx, wy, 0) of the unturned mesh.
    std::vector<u32> Draw(CStaticMesh& mesh, bool alpha = true, float yaw = 0.0f)
    {
        // As the level does before each frame's drawing.
        if (m_Renderer.m_pLightManager)
            m_Renderer.m_pLightManager->RefreshChangeWord();
        m_View           = FrontView();
        const int buffer = PS2FRAMEBUFF_GetOddEven();
        ENG_BeginRenderMode();
        matrix4 world;
        world.SetRotationY(yaw);
        m_Renderer.DeferredPreRender();
        // The ambient tint asked for: the lights come in the VU1 lighting's
        // form (colours scaled, directions in the object's space).
        mesh.m_LightRequest[0] = 1;
        mesh.m_LightingRadius  = 2.0f;
        mesh.Render(&world);
        m_Renderer.DeferredRender(1, 1);
        if (alpha)
        {
            matrix4 w2v;
            ENG_GetW2V(w2v);
            m_Alpha.Render(w2v);
        }
        ENG_EndRenderMode();
        ENG_PageFlip();
        std::vector<u32> out;
        for (float wx : {-1.5f, -0.5f, 0.5f})
        {
            vector3 s;
            m_View.PointToScreen(view::WORLD, vector3(wx, 0.0f, 0.0f), s);
            out.push_back(Pixel(buffer, int(s.x), int(s.y)) & 0xFFFFFF);
        }
        return out; // glass alone, glass over the wall, the wall alone
    }

    CPS2AlphaManager                     m_Alpha;
    std::optional<ScopedAlphaManager>    m_ScopedAlpha;
    std::unique_ptr<CStaticMeshResource> m_Resource;
    view                                 m_View;
};
} // namespace

// A sun lights the wall facing it and not the wall turned away; hiding or
// removing the sun leaves the ambient light only (a quarter of 255 gives
// the VU1 lighting 64 of 128: half the texture).
TEST_F(LitMeshes, TheWallIsBrighterFacingTheSunAndHidingTheSunDarkensIt)
{
    CStaticMesh             mesh(m_Resource.get(), 0);
    CLightManager           lights(nullptr);
    std::unique_ptr<CLight> ambient(static_cast<CLight*>(CLight::MakeAmbientLight()));
    ambient->SetColor(fcolor3(0.25f, 0.25f, 0.25f));
    ambient->SetStrength(1.0f);
    ASSERT_EQ(lights.AddLight(ambient.get()), 1);
    m_Renderer.m_pLightManager = &lights;
    EXPECT_NEAR(Red(Draw(mesh)[2]), 100, 2);

    std::unique_ptr<CLight> sun(static_cast<CLight*>(CLight::MakeStaticSun()));
    sun->SetPosition(vector3(0, 0, 100));
    sun->SetColor(fcolor3(1.0f, 1.0f, 1.0f));
    sun->SetStrength(1.0f);
    ASSERT_EQ(lights.AddLight(sun.get()), 1);

    const int facing = Red(Draw(mesh)[2]);
    // A copy with its back to the sun (a mesh that stays put keeps its
    // lights in its own space: the copy asks for its own).
    CStaticMesh turned(m_Resource.get(), 0);
    const int   away  = Red(Draw(turned, true, 3.14159265f)[2]);
    const int   again = Red(Draw(mesh)[2]);
    EXPECT_GT(facing, away + 60) << facing << " " << away;
    EXPECT_NEAR(away, 100, 2); // the ambient light
    EXPECT_EQ(again, facing);

    // The mesh did not move: the kept record still notices the light going.
    sun->m_PublicSettings |= CActor::PUBLIC_HIDDEN;
    EXPECT_EQ(Red(Draw(mesh)[2]), away);
    sun->m_PublicSettings &= ~u32(CActor::PUBLIC_HIDDEN);
    EXPECT_EQ(Red(Draw(mesh)[2]), facing);
    lights.RemoveLight(sun.get());
    EXPECT_EQ(Red(Draw(mesh)[2]), away);
    lights.RemoveLight(ambient.get());
}

// The glass group goes to the alpha manager and is drawn after the wall it
// was listed before: over the wall it blends with it.
TEST_F(LitMeshes, TranslucentGroupsBlendOverTheOpaqueOnesDrawnBeforeThem)
{
    CStaticMesh mesh(m_Resource.get(), 0);
    // An ambient light of 128 of 255 alone: the wall as its texture.
    CLightManager           lights(nullptr);
    std::unique_ptr<CLight> ambient(static_cast<CLight*>(CLight::MakeAmbientLight()));
    ambient->SetColor(fcolor3(128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f));
    ambient->SetStrength(1.0f);
    ASSERT_EQ(lights.AddLight(ambient.get()), 1);
    m_Renderer.m_pLightManager = &lights;
    // Queued, not drawn: only the wall shows until the alpha manager draws.
    const std::vector<u32> queued = Draw(mesh, false);
    EXPECT_EQ(queued[0], 0u);
    EXPECT_EQ(queued[1], 200u | 200u << 8 | 200u << 16);
    EXPECT_EQ(m_Alpha.m_TriangleCount, 2);
    EXPECT_EQ(m_Alpha.m_MatrixCount, 1);
    m_Alpha.m_TriangleCount = m_Alpha.m_MatrixCount = m_Alpha.m_GroupCount = 0;

    const std::vector<u32> p = Draw(mesh);
    EXPECT_EQ(m_Alpha.m_TriangleCount, 0);
    // Over black: a dim blue. Over the wall: the wall's grey tinted blue.
    EXPECT_GT(Blue(p[0]), 40);
    EXPECT_LT(Blue(p[0]), 200);
    EXPECT_LT(Red(p[0]), 30);
    EXPECT_GT(Red(p[1]), 60);
    EXPECT_LT(Red(p[1]), 180);
    EXPECT_GT(Blue(p[1]), Red(p[1]));
    EXPECT_GT(Green(p[1]), Red(p[1]) - 10);
    EXPECT_EQ(p[2], 200u | 200u << 8 | 200u << 16);

    // Drawn twice before the alpha manager empties: the resource's triangles
    // queued twice, each draw under its own matrix.
    ENG_BeginRenderMode();
    matrix4 here, there;
    here.Identity();
    there.Identity();
    there.m[3][0] = 0.5f;
    m_Renderer.DeferredPreRender();
    mesh.Render(&here);
    mesh.Render(&there);
    m_Renderer.DeferredRender(1, 1);
    ENG_EndRenderMode();
    EXPECT_EQ(m_Alpha.m_TriangleCount, 4);
    EXPECT_EQ(m_Alpha.m_MatrixCount, 2);
    ASSERT_EQ(m_Alpha.m_GroupCount, 2);
    EXPECT_NE(m_Alpha.m_Groups[0].m_MatrixIndex, m_Alpha.m_Groups[1].m_MatrixIndex);
    EXPECT_EQ(m_Alpha.m_pTriangles[0]->m_Centre.z, 1.0f);
    m_Alpha.m_TriangleCount = m_Alpha.m_MatrixCount = m_Alpha.m_GroupCount = 0;
    m_Renderer.m_pLightManager                                             = nullptr;
    lights.RemoveLight(ambient.get());
}
