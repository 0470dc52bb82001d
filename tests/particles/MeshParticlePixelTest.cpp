// A mesh particle drawn by the particle table lands in the frame as its mesh
// does, where the particle is, and its alpha fades the mesh over what lies
// behind it: a static mesh's render groups, the transform microcode and the
// software GS, seen from a known camera.
#include "base/Iff.h"
#include "data/text/StringHash.h"
#include "lib/GeomWriter.h"
#include "lib/ImageWriter.h"
#include "lib/MaterialWriter.h"
#include "lib/ToolsCommon.h"
#include "particles/LoadParticle.h"
#include "particles/PartDef.h"
#include "particles/Particle.h"
#include "particles/ParticleSystem.h"
#include "particles/RenderParticleTable.h"
#include "ps2render/meshes/StaticMesh.h"
#include "ps2render/meshes/StaticMeshResource.h"
#include "render/Geometry.h"
#include "render/LightManager.h"
#include "support/MeshPassEngine.h"
#include "support/TestGame.h"
#include "world/Light.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace
{
// A unit quad about the origin in the plane z = 0, one solid texture.
const char* kChipObj = R"(mtllib chip.mtl
v -0.5 -0.5 0
v 0.5 -0.5 0
v 0.5 0.5 0
v -0.5 0.5 0
vt 0 0
vt 1 0
vt 1 1
vt 0 1
g chip
usemtl Chip
f 1/1 2/2 3/3 4/4
)";
const char* kChipMtl = "newmtl Chip\nmap_Kd chip.bmp\n";

const color kChip(40, 200, 60, 255);

class MeshParticlePixels : public MeshPassEngine
{
protected:
    void SetUp() override
    {
        MeshPassEngine::SetUp();
        UseNeutralAmbient(m_Ambient, m_Lights);
        ImagePixels     picture;
        std::vector<u8> bytes;
        std::string     error;
        ASSERT_TRUE(TOOLS_PictureFromText("solid 4 4 40 200 60 255", picture, error)) << error;
        ASSERT_TRUE(IMG_BuildStored(picture, ImageOptions(), bytes, error)) << error;
        ASSERT_TRUE(TOOLS_WriteFile(m_Dir / "chip.bmpx", bytes.data(), bytes.size()));
        ASSERT_TRUE(TOOLS_WriteFile(m_Dir / "chip.mtl", kChipMtl, std::strlen(kChipMtl)));

        // The quad's mesh as the writer lays it out, drawn through its packets.
        TOOLS_DrawMesh mesh;
        ASSERT_TRUE(TOOLS_ParseDrawObj(kChipObj, m_Dir.Path(), mesh, error)) << error;
        TOOLS_IffNode form;
        TOOLS_MeshForm(mesh, form);
        if (!form.children.empty() && form.children.back().tag == "PVTX")
            form.children.pop_back();
        TOOLS_IffFile file;
        file.roots.push_back(form);
        TOOLS_WriteIff(file, m_Bytes);
        Iff iff;
        ASSERT_TRUE(iff.open("chip", m_Bytes.data(), int(m_Bytes.size())));
        ASSERT_TRUE(iff.seekForm("MESH"));
        m_Resource             = std::make_unique<CStaticMeshResource>();
        m_Resource->m_MeshType = 1;
        m_Resource->Load(&iff, 0, 0);
        m_Mesh     = std::make_unique<CStaticMesh>(m_Resource.get(), 0);
        m_Geometry = std::make_unique<CGeometry>("", 0, 0, 0, nullptr);
        m_Geometry->ReplaceMesh(m_Mesh.get());

        // The loader knows the mesh by the definition's name; the table
        // finds it there.
        m_Scene            = std::make_unique<Scene>();
        Scene& s           = *m_Scene;
        s.system.m_pLoader = &s.loader;
        s.table.Initialise(&s.system, 8);
        s.loader.m_Meshes[CStringHash("Data\\Props\\Chip.geo").Value()] = m_Geometry.get();
        s.def.m_Flags |= CPartDef::PDF_IS_3D;
        s.def.m_TextureSet    = "Data\\Props\\Chip.geo";
        s.def.m_Alignment     = CPartDef::POSITION;
        s.particle.m_pPartDef = &s.def;
        s.particle.m_pSystem  = &s.system;
        s.particle.m_Flags    = CParticle::PF_ALIVE | CParticle::PF_ADVANCED | CParticle::PF_UPDATED |
                             CParticle::PF_ALPHA_DONE | CParticle::PF_COLOR_DONE;
        s.particle.m_Matrix.Identity();
    }
    void TearDown() override
    {
        if (m_Scene)
            m_Scene->loader.m_Meshes.clear(); // the fixture's geometry
        m_Scene.reset();
        if (m_Geometry)
            m_Geometry->ReplaceMesh(nullptr);
        m_Geometry.reset();
        m_Mesh.reset();
        m_Resource.reset();
        m_Lights.RemoveLight(m_Ambient.get());
        MeshPassEngine::TearDown();
    }

    // Draws the particle at P with colour C from five units in front of the
    // plane z = 0; the picture at half size. WAITING, when given, receives the
    // number of the render groups holding a chain before the batch closes.
    std::vector<u32> Draw(const vector3& p, const color& c, int* waiting = nullptr)
    {
        m_View = FrontView();
        matrix4 camera;
        camera.Identity();
        camera.SetTranslation(vector3(0, 0, 5));
        m_Scene->system.m_CameraMatrix = camera;
        m_Scene->particle.m_Matrix.SetTranslation(p);
        m_Scene->particle.m_Color = c;

        const int buffer = PS2FRAMEBUFF_GetOddEven();
        ENG_BeginRenderMode();
        m_Renderer.DeferredPreRender();
        m_Scene->table.Render3DParticles(&m_Scene->particle);
        if (waiting)
            *waiting = GroupsHoldingChains();
        m_Renderer.DeferredRender(1, 1);
        ENG_EndRenderMode();
        ENG_PageFlip();
        std::vector<u32> pixels;
        for (int y = 0; y < 448; y += 2)
            for (int x = 0; x < 640; x += 2)
                pixels.push_back(Pixel(buffer, x, y) & 0xFFFFFF);
        return pixels;
    }
    int GroupsHoldingChains() const
    {
        int n = 0;
        for (const CPS2RenderManager::GroupList& list : m_Renderer.m_groupLists)
            for (const auto& g : list)
                n += g->m_head != nullptr;
        return n;
    }
    u32 AtWorld(const std::vector<u32>& pixels, float wx, float wy)
    {
        vector3 s;
        m_View.PointToScreen(view::WORLD, vector3(wx, wy, 0), s);
        return pixels[size_t(int(s.y) / 2 * 320 + int(s.x) / 2)];
    }

    // Made once the engine is up, gone before it goes down.
    struct Scene
    {
        CTestGame            game;
        ScopedGame           installed{game};
        CLoadParticle        loader;
        CParticleSystem      system;
        CRenderParticleTable table;
        CPartDef             def{"chip"};
        CParticle            particle;
    };

    CLightManager                        m_Lights{nullptr};
    std::unique_ptr<CLight>              m_Ambient;
    std::vector<u8>                      m_Bytes;
    std::unique_ptr<CStaticMeshResource> m_Resource;
    std::unique_ptr<CStaticMesh>         m_Mesh;
    std::unique_ptr<CGeometry>           m_Geometry;
    std::unique_ptr<Scene>               m_Scene;
    view                                 m_View;
};

u32 Rgb(const color& c) { return u32(c.r) | u32(c.g) << 8 | u32(c.b) << 16; }
int Channel(u32 pixel, int shift) { return int((pixel >> shift) & 0xFF); }
} // namespace

TEST_F(MeshParticlePixels, TheMeshLandsWhereTheParticleIsAndItsAlphaFadesIt)
{
    const std::vector<u32> right = Draw(vector3(1.0f, 0.5f, 0.0f), color(255, 255, 255, 255));
    EXPECT_EQ(AtWorld(right, 1.0f, 0.5f), Rgb(kChip));
    EXPECT_EQ(AtWorld(right, 0.7f, 0.2f), Rgb(kChip));
    EXPECT_EQ(AtWorld(right, 0.0f, 0.0f), 0u) << "nothing where the mesh's own origin is";
    EXPECT_EQ(AtWorld(right, 1.0f, -0.3f), 0u);
    EXPECT_EQ(AtWorld(right, 1.8f, 0.5f), 0u);

    const std::vector<u32> left = Draw(vector3(-1.5f, -1.0f, 0.0f), color(255, 255, 255, 255));
    EXPECT_EQ(AtWorld(left, -1.5f, -1.0f), Rgb(kChip));
    EXPECT_EQ(AtWorld(left, 1.0f, 0.5f), 0u);

    // Half the particle's alpha: half the mesh over the black behind it, and
    // the game's global alpha is whole again for the next mesh.
    const std::vector<u32> faded = Draw(vector3(1.0f, 0.5f, 0.0f), color(255, 255, 255, 128));
    const u32              half  = AtWorld(faded, 1.0f, 0.5f);
    for (int shift : {0, 8, 16})
        EXPECT_LE(std::abs(Channel(half, shift) - Channel(Rgb(kChip), shift) / 2), 3)
            << "channel " << shift << ": " << std::hex << half;
    EXPECT_EQ(m_Renderer.m_GlobalAlpha, 1.0f);
    EXPECT_EQ(AtWorld(Draw(vector3(1.0f, 0.5f, 0.0f), color(255, 255, 255, 255)), 1.0f, 0.5f), Rgb(kChip));
}

// The particle's mesh does not draw where the particles are walked: its chain
// waits in its material's render group and reaches the frame when the
// deferred batch around the particles closes, which empties the group.
TEST_F(MeshParticlePixels, TheMeshWaitsInItsRenderGroupUntilTheBatchCloses)
{
    int                    waiting = 0;
    const std::vector<u32> pixels  = Draw(vector3(1.0f, 0.5f, 0.0f), color(255, 255, 255, 255), &waiting);
    EXPECT_EQ(waiting, 1);
    EXPECT_EQ(GroupsHoldingChains(), 0);
    EXPECT_EQ(AtWorld(pixels, 1.0f, 0.5f), Rgb(kChip));
}
