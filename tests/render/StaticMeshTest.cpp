// Static meshes from geometry files written by the geometry writer, drawn
// as a level's pass does (render groups spliced into the display list, the transform
// microcode) through the software GS from a known camera.
#include "ps2render/meshes/StaticMesh.h"

#include "../support/PrintCapture.h"
#include "../support/ScopedGlobals.h"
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
#include "ps2render/meshes/MeshLoader.h"
#include "ps2render/meshes/StaticMeshResource.h"
#include "ps2render/vu1/VuTransformCode.h"
#include "render/GeometryResourceManager.h"
#include "render/GeometryResources.h"
#include "render/LightManager.h"
#include "render/MaterialManager.h"
#include "render/SplittingPlanes.h"
#include "support/MeshPassEngine.h"
#include "world/Light.h"

#include <functional>
#include <memory>
#include <set>

namespace
{
// A quad of the two-colour texture in subspace "front" (x and y from -1 to
// 1), and a green one in subspace "side" to its right (x from 1.5 to 2.5).
const char* kMeshObj = R"(mtllib quad.mtl
v -1 -1 0
v 1 -1 0
v 1 1 0
v -1 1 0
v 1.5 -1 0
v 2.5 -1 0
v 2.5 1 0
v 1.5 1 0
vt 0 0
vt 1 0
vt 1 1
vt 0 1
g front
usemtl Two
f 1/1 2/2 3/3 4/4
g side
usemtl Green
f 5/1 6/2 7/3 8/4
)";
const char* kMeshMtl = "newmtl Two\nmap_Kd two.bmp\nnewmtl Green\nmap_Kd green.bmp\n";

const color kRed(200, 30, 20, 255), kBlue(20, 40, 210, 255), kMeshGreen(30, 190, 40, 255), kYellow(230, 220, 10, 255);

std::vector<u8> MeshPicture(const std::string& line)
{
    ImagePixels     p;
    std::vector<u8> out;
    std::string     error;
    EXPECT_TRUE(TOOLS_PictureFromText(line, p, error)) << error;
    EXPECT_TRUE(IMG_BuildStored(p, ImageOptions(), out, error)) << error;
    return out;
}

std::string Colour(const color& c)
{
    return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b) + " " + std::to_string(c.a);
}

u32 Rgb(const color& c) { return u32(c.r) | u32(c.g) << 8 | u32(c.b) << 16; }

class StaticMeshes : public MeshPassEngine
{
protected:
    void SetUp() override
    {
        MeshPassEngine::SetUp();
        UseNeutralAmbient(m_Ambient, m_Lights);
        // Red at the top left and bottom right, blue in the other two quarters.
        Put("two.bmpx", MeshPicture("checker 16 16 8 " + Colour(kRed) + " " + Colour(kBlue)));
        Put("green.bmpx", MeshPicture("solid 4 4 " + Colour(kMeshGreen)));
        // Forced as a material made from the picture, which blends by the
        // picture's alpha: the writer stores opaque as 128, the GS's scale.
        Put("yellow.bmpx", MeshPicture("solid 4 4 " + Colour(kYellow)));
        Put("quad.mtl", std::vector<u8>(kMeshMtl, kMeshMtl + std::strlen(kMeshMtl)));
    }
    void TearDown() override
    {
        m_Resource.reset();
        m_Lights.RemoveLight(m_Ambient.get());
        MeshPassEngine::TearDown();
    }
    void Put(const std::string& name, const std::vector<u8>& bytes)
    {
        ASSERT_TRUE(TOOLS_WriteFile(m_Dir / name, bytes.data(), bytes.size()));
    }
    // The quad's mesh as the writer lays it out.
    TOOLS_IffNode MeshForm(const std::string& obj = kMeshObj)
    {
        TOOLS_DrawMesh mesh;
        std::string    error;
        EXPECT_TRUE(TOOLS_ParseDrawObj(obj, m_Dir.Path(), mesh, error)) << error;
        TOOLS_IffNode form;
        TOOLS_MeshForm(mesh, form);
        return form;
    }
    // Reads a MESH form into a new resource.
    CStaticMeshResource* Load(const TOOLS_IffNode& form)
    {
        TOOLS_IffFile file;
        file.roots.push_back(form);
        std::vector<u8> bytes;
        TOOLS_WriteIff(file, bytes);
        Iff iff;
        EXPECT_TRUE(iff.open("quad", bytes.data(), int(bytes.size())));
        EXPECT_TRUE(iff.seekForm("MESH"));
        m_Resource             = std::make_unique<CStaticMeshResource>();
        m_Resource->m_MeshType = 1;
        m_Resource->Load(&iff, 0, 0);
        return m_Resource.get();
    }
    // Draws the mesh from five units in front of the quad and reads back
    // the picture.
    std::vector<u32> Draw(CStaticMesh& mesh)
    {
        m_View           = FrontView();
        const int buffer = PS2FRAMEBUFF_GetOddEven();
        ENG_BeginRenderMode();
        matrix4 identity;
        identity.Identity();
        // As a level's pass: the chains go to the render groups, which are
        // spliced into the display list after every mesh.
        m_Renderer.DeferredPreRender();
        mesh.Render(&identity);
        m_Renderer.DeferredRender(1, 1);
        VU1_ResetTransformCodeStats();
        ENG_EndRenderMode();
        ENG_PageFlip();
        std::vector<u32> pixels;
        for (int y = 0; y < 448; y += 2)
            for (int x = 0; x < 640; x += 2)
                pixels.push_back(Pixel(buffer, x, y) & 0xFFFFFF);
        return pixels;
    }
    static u32 At(const std::vector<u32>& pixels, int x, int y) { return pixels[size_t(y / 2 * 320 + x / 2)]; }
    // Where a world point lands on the screen.
    void Screen(const vector3& p, int& x, int& y)
    {
        vector3 s;
        m_View.PointToScreen(view::WORLD, p, s);
        x = int(s.x);
        y = int(s.y);
    }
    u32 AtWorld(const std::vector<u32>& pixels, float wx, float wy)
    {
        int x = 0, y = 0;
        Screen(vector3(wx, wy, 0), x, y);
        return At(pixels, x, y);
    }

    CLightManager                        m_Lights{nullptr};
    std::unique_ptr<CLight>              m_Ambient;
    std::unique_ptr<CStaticMeshResource> m_Resource;
    view                                 m_View;
};
} // namespace

TEST_F(StaticMeshes, AQuadLandsOnTheExpectedPixelsWithItsTextureUpright)
{
    // The form carries the geometry only as packets, lists and alpha chunks.
    const TOOLS_IffNode   form = MeshForm();
    std::set<std::string> tags;
    for (const TOOLS_IffNode& c : form.children)
        tags.insert(c.tag);
    EXPECT_EQ(tags, std::set<std::string>({"TYPE", "TIME", "VERS", "FLAG", "MTRL", "SPHR", "PKSZ", "PKTS", "VER2"}));
    CStaticMeshResource* r = Load(form);
    ASSERT_EQ(r->GetNMaterials(), 2);
    CStaticMesh mesh(r, 0);
    EXPECT_EQ(mesh.GetMaterialCount(), 2);
    EXPECT_EQ(mesh.GetTriangleCount(), 4);
    EXPECT_EQ(mesh.GetGlobalMaterialIndex(1), r->m_Materials.m_Entries[1].m_Material);
    EXPECT_EQ(mesh.GetGlobalMaterialIndex(2), -1);
    EXPECT_EQ(mesh.GetGlobalMaterialIndex(-1), -1);

    const std::vector<u32> p = Draw(mesh);
    // The texture's top left is the OBJ's (0, 1) corner: the quad's top left.
    EXPECT_EQ(AtWorld(p, -0.5f, 0.5f), Rgb(kRed));
    EXPECT_EQ(AtWorld(p, 0.5f, 0.5f), Rgb(kBlue));
    EXPECT_EQ(AtWorld(p, -0.5f, -0.5f), Rgb(kBlue));
    EXPECT_EQ(AtWorld(p, 0.5f, -0.5f), Rgb(kRed));
    EXPECT_EQ(AtWorld(p, 2.0f, 0.0f), Rgb(kMeshGreen));
    // Outside the quads the picture stays clear.
    EXPECT_EQ(AtWorld(p, -1.5f, 0.0f), 0u);
    EXPECT_EQ(AtWorld(p, 0.0f, 1.5f), 0u);
    // The corners land where the camera puts them.
    int left = 0, top = 0, right = 0, bottom = 0;
    Screen(vector3(-1, 1, 0), left, top);
    Screen(vector3(1, -1, 0), right, bottom);
    EXPECT_NE(At(p, left + 3, top + 3), 0u);
    EXPECT_EQ(At(p, left - 3, top - 3), 0u);
    EXPECT_NE(At(p, right - 3, bottom - 3), 0u);
    EXPECT_EQ(At(p, right - 3, bottom + 3), 0u);
}

// A forced material and a hidden subspace change exactly the pixels they
// cover.
TEST_F(StaticMeshes, ForcedMaterialAndHiddenSubspacesChangeOnlyTheirPixels)
{
    CStaticMeshResource*   r = Load(MeshForm());
    CStaticMesh            mesh(r, 0);
    const std::vector<u32> plain = Draw(mesh);
    int                    x0 = 0, y0 = 0, x1 = 0, y1 = 0, sx0 = 0, sx1 = 0;
    Screen(vector3(-1, 1, 0), x0, y0);
    Screen(vector3(1, -1, 0), x1, y1);
    Screen(vector3(1.5f, 0, 0), sx0, y0);
    Screen(vector3(2.5f, 0, 0), sx1, y0);
    Screen(vector3(-1, 1, 0), x0, y0);
    auto changed = [&](const std::vector<u32>& a, const std::vector<u32>& b)
    {
        std::set<std::pair<int, int>> out;
        for (int y = 0; y < 448; y += 2)
            for (int x = 0; x < 640; x += 2)
                if (At(a, x, y) != At(b, x, y))
                    out.insert({x, y});
        return out;
    };
    auto inside = [](int x, int y, int left, int top, int right, int bottom)
    { return x >= left - 1 && x <= right + 1 && y >= top - 1 && y <= bottom + 1; };

    const int side = 1;
    mesh.HideSubspaces(1, &side);
    const std::vector<u32> hidden = Draw(mesh);
    const auto             gone   = changed(plain, hidden);
    EXPECT_GT(gone.size(), 100u);
    for (const auto& [x, y] : gone)
        EXPECT_TRUE(inside(x, y, sx0, y0, sx1, y1)) << x << "," << y;
    EXPECT_EQ(AtWorld(hidden, 2.0f, 0.0f), 0u);
    // Shown again, the picture is the first one.
    mesh.ShowSubspaces(1, &side);
    EXPECT_TRUE(changed(plain, Draw(mesh)).empty());

    // The forced material covers both quads and nothing else.
    const int yellow = m_Materials->LoadImageFile("yellow.bmp", nullptr, nullptr, 0, -1);
    ASSERT_GE(yellow, 0);
    mesh.ForceMaterial(yellow);
    const std::vector<u32> forced = Draw(mesh);
    const auto             moved  = changed(plain, forced);
    EXPECT_GT(moved.size(), 100u);
    for (const auto& [x, y] : moved)
        EXPECT_TRUE(inside(x, y, x0, y0, x1, y1) || inside(x, y, sx0, y0, sx1, y1)) << x << "," << y;
    EXPECT_EQ(AtWorld(forced, -0.5f, 0.5f), Rgb(kYellow));
    EXPECT_EQ(AtWorld(forced, 2.0f, 0.0f), Rgb(kYellow));
    mesh.ForceMaterial(-1);
    EXPECT_TRUE(changed(plain, Draw(mesh)).empty());

    // A substitution replaces one material only: the green quad turns yellow.
    mesh.ForceSingleMaterial(mesh.GetGlobalMaterialIndex(1), yellow);
    const std::vector<u32> swapped = Draw(mesh);
    for (const auto& [x, y] : changed(plain, swapped))
        EXPECT_TRUE(inside(x, y, sx0, y0, sx1, y1)) << x << "," << y;
    EXPECT_EQ(AtWorld(swapped, 2.0f, 0.0f), Rgb(kYellow));
    EXPECT_EQ(AtWorld(swapped, -0.5f, 0.5f), Rgb(kRed));
    mesh.ForceSingleMaterial(mesh.GetGlobalMaterialIndex(1), -1);
    EXPECT_TRUE(changed(plain, Draw(mesh)).empty());
}

// A wall facing the camera shares its bottom corners (the same position and
// texture coordinate) with a floor listed before it, and neither has normals:
// each face is lit as itself, so the sun in front lights the wall evenly.
TEST_F(StaticMeshes, CornersWithoutNormalsAreLitAsTheirOwnFace)
{
    const char* tent = "mtllib quad.mtl\nv -1 0 0\nv 1 0 0\nv 1 0 -2\nv -1 0 -2\nv 1 2 0\nv -1 2 0\nvt 0.5 0.5\n"
                       "g tent\nusemtl Green\nf 1/1 2/1 3/1 4/1\nf 1/1 2/1 5/1 6/1\n";
    std::unique_ptr<CLight> sun(static_cast<CLight*>(CLight::MakeStaticSun()));
    sun->SetPosition(vector3(0, 0, 100));
    sun->SetColor(fcolor3(0.1f, 0.1f, 0.1f));
    sun->SetStrength(1.0f);
    ASSERT_EQ(m_Lights.AddLight(sun.get()), 1);
    CStaticMeshResource* r = Load(MeshForm(tent));
    CStaticMesh          mesh(r, 0);
    mesh.m_LightRequest[0]        = 1; // the lights in the transform microcode's form
    const std::vector<u32> p      = Draw(mesh);
    const u32              bottom = AtWorld(p, 0.0f, 0.15f), top = AtWorld(p, 0.0f, 1.85f);
    m_Lights.RemoveLight(sun.get());
    EXPECT_GT(int(bottom >> 8 & 0xFF), int(kMeshGreen.g) + 2) << std::hex << bottom;
    EXPECT_NEAR(int(bottom >> 8 & 0xFF), int(top >> 8 & 0xFF), 2) << std::hex << bottom << " " << top;
}

// A geometry file through the geometry manager: its form carries only the
// packets, the lists and the alpha chunks, and the loader makes a static
// mesh of it that draws them.
TEST_F(StaticMeshes, GeometryFilesLoadTheirStaticMeshes)
{
    TOOLS_GeomSources sources;
    std::string       error;
    sources.meshes.emplace_back();
    ASSERT_TRUE(TOOLS_ParseDrawObj(kMeshObj, m_Dir.Path(), sources.meshes[0], error)) << error;
    sources.hasPlanes = true;
    ASSERT_TRUE(TOOLS_ParsePlaneList("plane mirror 0 0 1 0 first 0 second 1\n", sources.planes, error)) << error;
    std::vector<u8> bytes;
    ASSERT_TRUE(TOOLS_WriteGeometry(sources, bytes, error)) << error;
    Put("quad.geo", bytes);

    TResourceHandle<CGeometryResources> h = gGeometryResourceManager->LoadResources("quad.geo", 1, 0, 0, false);
    const CGeometryResources*           g = h.LookUp();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->m_MeshCount, 1);
    auto* r = dynamic_cast<CStaticMeshResource*>(g->m_pMeshes[0]);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->m_MeshType, 1);
    EXPECT_EQ(r->GetNTriangles(), 4);
    ASSERT_EQ(r->GetNMaterials(), 2);
    EXPECT_EQ(r->m_pLists[1].m_pChunks[0].m_Subspace, 1);
    ASSERT_NE(g->m_pSplittingPlanes, nullptr);
    const CSplittingPlanes::Plane* mirror = g->m_pSplittingPlanes->GetPlaneByName("mirror");
    ASSERT_NE(mirror, nullptr);

    // The plane's second list hides the side quad in every copy of the mesh.
    std::unique_ptr<CMesh> a(CMeshLoader::CreateFromResource(r, 0)), b(CMeshLoader::CreateFromResource(r, 0));
    ASSERT_NE(dynamic_cast<CStaticMesh*>(a.get()), nullptr);
    a->HideSubspaces(mirror->m_SecondCount, mirror->m_pSecond);
    const std::vector<u32> hidden = Draw(*static_cast<CStaticMesh*>(b.get()));
    EXPECT_EQ(AtWorld(hidden, 2.0f, 0.0f), 0u);
    EXPECT_EQ(AtWorld(hidden, -0.5f, 0.5f), Rgb(kRed));
    a->ShowSubspaces(mirror->m_SecondCount, mirror->m_pSecond);
    EXPECT_EQ(AtWorld(Draw(*static_cast<CStaticMesh*>(b.get())), 2.0f, 0.0f), Rgb(kMeshGreen));
}

// A floor running from in front of the camera to behind it crosses the near
// plane: it is clipped, covering the ground below the horizon and nothing
// above it.
TEST_F(StaticMeshes, AFloorCrossingTheNearPlaneIsClipped)
{
    const char*            floor = "mtllib quad.mtl\nv -3 -1 -20\nv 3 -1 -20\nv 3 -1 20\nv -3 -1 20\n"
                                   "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 1 0\ng floor\nusemtl Green\nf 4/4/1 3/3/1 2/2/1 1/1/1\n";
    CStaticMeshResource*   r     = Load(MeshForm(floor));
    CStaticMesh            mesh(r, 0);
    const std::vector<u32> p     = Draw(mesh);
    int                    below = 0;
    for (int y = 0; y < 448; y += 2)
        for (int x = 0; x < 640; x += 2)
        {
            const u32 c = At(p, x, y);
            if (y < 224)
                EXPECT_EQ(c, 0u) << x << "," << y;
            else
                below += c == Rgb(kMeshGreen);
        }
    // Right under the camera the floor fills the bottom of the picture.
    EXPECT_EQ(At(p, 320, 446), Rgb(kMeshGreen));
    EXPECT_GT(below, 5000);
}

// The picture text's gradient: rows from the first colour (the top row) to
// the second (the bottom row), the same across each row.
TEST(PictureText, AGradientRunsFromTheTopRowsColourToTheBottomRows)
{
    ImagePixels p;
    std::string error;
    ASSERT_TRUE(TOOLS_PictureFromText("gradient 2 5 0 100 255 255 200 0 55 128", p, error)) << error;
    ASSERT_EQ(p.pixels.size(), 10u);
    const u8 want[5][4] = {
        {0, 100, 255, 255}, {50, 75, 205, 223}, {100, 50, 155, 192}, {150, 25, 105, 160}, {200, 0, 55, 128}};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 2; ++x)
        {
            const color c = p.pixels[size_t(2 * y + x)];
            EXPECT_EQ(int(c.r), want[y][0]) << y;
            EXPECT_EQ(int(c.g), want[y][1]) << y;
            EXPECT_EQ(int(c.b), want[y][2]) << y;
            EXPECT_EQ(int(c.a), want[y][3]) << y;
        }
    ASSERT_TRUE(TOOLS_PictureFromText("gradient 3 1 10 20 30 40 90 90 90 90", p, error)) << error;
    EXPECT_EQ(int(p.pixels[2].r), 10) << "one row takes the first colour";
    EXPECT_FALSE(TOOLS_PictureFromText("gradient 4 4 1 2 3 4 5 6 7", p, error)) << "two colours of four values";
}

// The picture text's bricks: mortar along each brick's top row and left
// column, every other course laid half a brick along; a brick that does not
// fit, or is too small to hold mortar and brick, is refused.
TEST(PictureText, BricksLayEveryOtherCourseHalfABrickAlong)
{
    ImagePixels p;
    std::string error;
    ASSERT_TRUE(TOOLS_PictureFromText("bricks 8 6 4 3 200 100 80 255 90 90 90 255", p, error)) << error;
    ASSERT_EQ(p.pixels.size(), 48u);
    const char* want[6] = {"MMMMMMMM", "MBBBMBBB", "MBBBMBBB", "MMMMMMMM", "BBMBBBMB", "BBMBBBMB"};
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const color c = p.pixels[size_t(8 * y + x)];
            EXPECT_EQ(want[y][x] == 'M' ? 90 : 200, int(c.r)) << x << "," << y;
        }
    for (const char* bad :
         {"bricks 8 6 1 3 1 2 3 4 5 6 7 8", "bricks 8 6 9 3 1 2 3 4 5 6 7 8", "bricks 8 6 4 3 1 2 3 4 5 6 7"})
        EXPECT_FALSE(TOOLS_PictureFromText(bad, p, error)) << bad;
}
