// A level's pass through the render groups: two static meshes of two
// materials hand their chains to the groups, the render manager activates
// each material once and splices the chains into the display list, and the
// transform microcode draws them where the immediate mode drew the same
// triangles.
#include "base/Iff.h"
#include "engine/EngineFixture.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/PS2_Draw.h"
#include "engine/gfx/PS2_MicroCode.h"
#include "lib/GeomWriter.h"
#include "lib/ImageWriter.h"
#include "lib/TempDir.h"
#include "lib/ToolsCommon.h"
#include "ps2render/ContextInfo.h"
#include "ps2render/GameEngineResources.h"
#include "ps2render/PS2MaterialManager.h"
#include "ps2render/PS2RenderManager.h"
#include "ps2render/TransformInfo.h"
#include "ps2render/meshes/StaticMesh.h"
#include "ps2render/meshes/StaticMeshResource.h"
#include "ps2render/vu1/VuTransformCode.h"
#include "render/GeometryResourceManager.h"
#include "render/LightManager.h"
#include "support/MeshPassEngine.h"
#include "support/ScopedGlobals.h"
#include "world/Light.h"

#include <memory>
#include <optional>

namespace
{
// Quad A (a red and blue checker) left of the centre, quad B (green) right.
const char* kPassMtl = "newmtl Check\nmap_Kd check.bmp\nnewmtl Green\nmap_Kd green.bmp\n";

std::string PassQuad(const char* material, float left, float right)
{
    const std::string l = std::to_string(left), r = std::to_string(right);
    return std::string("mtllib pass.mtl\n") + "v " + l + " -1 0\nv " + r + " -1 0\nv " + r + " 1 0\nv " + l +
           " 1 0\nvn 0 0 1\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\ng all\nusemtl " + material +
           "\nf 1/1/1 2/2/1 3/3/1 4/4/1\n";
}

std::vector<u8> PassPicture(const std::string& line)
{
    ImagePixels     p;
    std::vector<u8> out;
    std::string     error;
    EXPECT_TRUE(TOOLS_PictureFromText(line, p, error)) << error;
    EXPECT_TRUE(IMG_BuildStored(p, ImageOptions(), out, error)) << error;
    return out;
}

class RenderGroupPass : public MeshPassEngine
{
protected:
    void SetUp() override
    {
        MeshPassEngine::SetUp();
        Put("check.bmpx", PassPicture("checker 16 16 8 200 30 20 255 20 40 210 255"));
        Put("green.bmpx", PassPicture("solid 4 4 30 190 40 255"));
        Put("pass.mtl", std::vector<u8>(kPassMtl, kPassMtl + std::strlen(kPassMtl)));
        UseNeutralAmbient(m_Ambient, m_Lights);
        for (int i = 0; i < 2; ++i)
        {
            m_Meshes[i] = Mesh(PassQuad(i ? "Green" : "Check", i ? 0.5f : -2.0f, i ? 2.0f : -0.5f));
            ASSERT_NE(m_Meshes[i], nullptr);
        }
    }
    void TearDown() override
    {
        m_Lights.RemoveLight(m_Ambient.get());
        for (int i = 0; i < 2; ++i)
        {
            m_Instances[i].reset();
            m_Meshes[i].reset();
        }
        MeshPassEngine::TearDown();
    }
    void Put(const std::string& name, const std::vector<u8>& bytes)
    {
        ASSERT_TRUE(TOOLS_WriteFile(m_Dir / name, bytes.data(), bytes.size()));
    }
    std::unique_ptr<CStaticMeshResource> Mesh(const std::string& obj)
    {
        TOOLS_DrawMesh mesh;
        std::string    error;
        EXPECT_TRUE(TOOLS_ParseDrawObj(obj, m_Dir.Path(), mesh, error)) << error;
        m_Corners.push_back(mesh);
        TOOLS_IffFile file;
        file.roots.emplace_back();
        TOOLS_MeshForm(mesh, file.roots.back());
        std::vector<u8> bytes;
        TOOLS_WriteIff(file, bytes);
        Iff iff;
        EXPECT_TRUE(iff.open("pass", bytes.data(), int(bytes.size())));
        EXPECT_TRUE(iff.seekForm("MESH"));
        auto r        = std::make_unique<CStaticMeshResource>();
        r->m_MeshType = 1;
        r->Load(&iff, 0, 0);
        return r;
    }
    void             Look() { m_View = FrontView(); }
    std::vector<u32> Picture(int buffer)
    {
        std::vector<u32> pixels;
        for (int y = 0; y < 448; y += 2)
            for (int x = 0; x < 640; x += 2)
                pixels.push_back(Pixel(buffer, x, y) & 0xFFFFFF);
        return pixels;
    }
    // Both quads as a level's pass draws them.
    std::vector<u32> Pass()
    {
        Look();
        const int buffer = PS2FRAMEBUFF_GetOddEven();
        ENG_BeginRenderMode();
        matrix4 identity;
        identity.Identity();
        m_Renderer.DeferredPreRender();
        for (int i = 0; i < 2; ++i)
        {
            if (!m_Instances[i])
                m_Instances[i] = std::make_unique<CStaticMesh>(m_Meshes[i].get(), 0);
            m_Instances[i]->Render(&identity);
        }
        m_Renderer.DeferredRender(1, 1);
        ENG_EndRenderMode();
        ENG_PageFlip();
        return Picture(buffer);
    }
    // The same triangles through the immediate mode, each material
    // activated before its quad, white corners.
    std::vector<u32> Immediate()
    {
        Look();
        const int buffer = PS2FRAMEBUFF_GetOddEven();
        ENG_BeginRenderMode();
        const u32 previous = s_DrawMode;
        matrix4   identity;
        identity.Identity();
        DRAW_SetL2W(&identity, &identity);
        for (int i = 0; i < 2; ++i)
        {
            const TOOLS_DrawMesh& mesh = m_Corners[size_t(i)];
            std::vector<vector3>  p;
            std::vector<vector2>  uv;
            for (u32 k : mesh.groups[0].indices)
            {
                const TOOLS_DrawVertex& v = mesh.vertices[k];
                p.emplace_back(v.p[0], v.p[1], v.p[2]);
                uv.emplace_back(v.uv[0], v.uv[1]);
            }
            const std::vector<color> white(p.size(), color(255, 255, 255, 255));
            // Both meshes list the library's two materials; quad i has material i.
            m_Renderer.ActivateMaterial(m_Meshes[i]->m_pLists[i].m_GlobalMaterial, 0.0f, nullptr);
            DRAW_SetMode(DRAW_3D | DRAW_TEXTURE_ON | DRAW_ZBUFFER_ON | DRAW_CLIP_ON | DRAW_LIGHTING_OFF |
                         DRAW_ALPHA_OFF);
            DRAW_Triangles(s32(p.size()), p.data(), white.data(), uv.data(), nullptr);
        }
        DRAW_SetL2W(nullptr, nullptr);
        DRAW_SetMode(previous);
        ENG_EndRenderMode();
        ENG_PageFlip();
        return Picture(buffer);
    }

    CLightManager                        m_Lights{nullptr};
    std::unique_ptr<CLight>              m_Ambient;
    std::vector<TOOLS_DrawMesh>          m_Corners;
    std::unique_ptr<CStaticMeshResource> m_Meshes[2];
    std::unique_ptr<CStaticMesh>         m_Instances[2];
    view                                 m_View;
};

int PassChannelGap(u32 a, u32 b)
{
    int most = 0;
    for (int s = 0; s < 24; s += 8)
        most = std::max(most, std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)));
    return most;
}
} // namespace

TEST_F(RenderGroupPass, TwoMeshesOfTwoMaterialsDrawAsTheImmediateModeDidAndLeaveTheGroupsEmpty)
{
    const std::vector<u32> before = Immediate();
    const std::vector<u32> drawn  = Pass();

    int covered = 0, apart = 0;
    for (size_t i = 0; i < drawn.size(); ++i)
    {
        covered += before[i] != 0;
        // The same pixels covered (edges may round to a neighbour).
        apart += (before[i] != 0) != (drawn[i] != 0);
    }
    EXPECT_GT(covered, 5000);
    EXPECT_LT(apart, covered / 50) << apart << " of " << covered;
    // Inside each quad its texture's own colours, lit by the ambient light
    // alone (the immediate mode drew its white corners brighter).
    auto at = [&](float wx, float wy)
    {
        vector3 s;
        m_View.PointToScreen(view::WORLD, vector3(wx, wy, 0), s);
        return drawn[size_t(int(s.y) / 2 * 320 + int(s.x) / 2)];
    };
    EXPECT_LE(PassChannelGap(at(-1.6f, 0.6f), 200u | 30u << 8 | 20u << 16), 3);
    EXPECT_LE(PassChannelGap(at(-0.9f, 0.6f), 20u | 40u << 8 | 210u << 16), 3);
    EXPECT_LE(PassChannelGap(at(1.2f, 0.0f), 30u | 190u << 8 | 40u << 16), 3);
    EXPECT_EQ(at(0.0f, 0.0f), 0u);

    // Every group handed out its chain.
    for (const CPS2RenderManager::GroupList& list : m_Renderer.m_groupLists)
        for (const std::unique_ptr<CPS2RenderManager::CPS2Group>& g : list)
        {
            EXPECT_EQ(g->m_head, nullptr);
            EXPECT_EQ(g->m_tail, nullptr);
        }
    EXPECT_EQ(m_Renderer.m_drawing, 0);
    // A second pass draws the same picture from the other frame's chains.
    EXPECT_EQ(Pass(), drawn);
}
