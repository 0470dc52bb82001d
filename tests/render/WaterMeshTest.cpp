// Water surfaces: the grid sizes, the cells kept above wet collision and
// their border, the phases and the tiling wave patch, the shared resource's
// lifetime, the batches per surface cell, and the console packet patched from the base's waves.
#include "animation/AnimTimer.h"
#include "base/Iff.h"
#include "base/x_random.h"
#include "collision/octree/CollisionOctree.h"
#include "game/level/Level.h"
#include "host/arena.h"
#include "lib/CollWriter.h"
#include "lib/IffWriter.h"
#include "ps2render/PS2RenderManager.h"
#include "ps2render/meshes/MeshLoader.h"
#include "ps2render/meshes/WaterMeshResource.h"
#include "render/WaterMeshBase.h"
#include "support/PrintCapture.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"
#include "support/TestMaterialManager.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
// A surface that keeps what the base hands it and counts its destruction.
class RecordingSurface : public CWaterMeshBaseResource
{
public:
    // The owner may be null, as in the tests that exercise a surface without a mesh, and the
    // destruction counter is optional.
    explicit RecordingSurface(CWaterMeshBase* owner, int* destroyed = nullptr)
        : CWaterMeshBaseResource(owner), m_pDestroyed(destroyed)
    {
    }
    ~RecordingSurface() override
    {
        // The counter belongs to the test, so it can still be read after the surface is gone.
        if (m_pDestroyed)
            ++*m_pDestroyed;
    }
    void Load(Iff*, signed char) override {}
    int  CollideVertex(int& v, Intersection::CContact&, const vector3&, const vector3&, float) const override
    {
        // The values 99 and 7 are arbitrary but distinct from the 0 a mesh without a resource
        // returns, so a caller can tell that the call arrived here.
        v = 99;
        return 7;
    }
    int                        SnapPointToSurface(vector3&) const override { return 5; }
    void                       PerturbSurface(const vector3&, float) override { ++m_Perturbed; }
    const CDeferredRenderBase* GetDeferredRender() const override { return &m_Object; }
    // The grid is copied so that tests can read it after the base's call has ended. Its length
    // comes from m_NX and m_NZ, so SetProperties has to run before CreateWaterSurfaces.
    void CreatePlatformWaterSurfaces(const short* grid) override { m_Grid.assign(grid, grid + m_NX * m_NZ); }
    void UpdatePlatformWaterSurfaces(const vector4* patch) override { m_Patch.assign(patch, patch + PATCH_POINTS); }

    // It draws nothing. Only its address matters, as the object that the filed batches must point
    // to.
    struct Object : CDeferredRenderBase
    {
        void DeferredRender(const CDeferredClient&, const matrix4*) const override {}
    } m_Object;
    int*                 m_pDestroyed = nullptr;
    int                  m_Perturbed  = 0;
    std::vector<short>   m_Grid;
    std::vector<vector4> m_Patch;
};

// Load does nothing, so the mesh has no resource until a test calls TakeResource.
class TestWater : public CWaterMeshBase
{
public:
    void Load(Iff*, signed char) override {}
};

// A floor at y = 0 over x, z in -10..10 of material LEFT (1 wet, 2 dry: bit 4
// of "m_sp") where x < SPLIT and RIGHT beyond, built by the collision writer.
struct Floor
{
    explicit Floor(float split, u32 left = 1, u32 right = 2)
    {
        TOOLS_CollMesh mesh;
        mesh.materials = "*Material = \"Wet\"\n{\n\t*m_t = 1\n}\n*Material = \"Dry\"\n{\n\t*m_sp = 16\n}\n";
        auto quad      = [&mesh](float x0, float x1, u32 material)
        {
            // The base index lets both quads share one vertex list: the second quad starts at 4,
            // giving faces 4, 5, 6 and 4, 6, 7.
            const u32 b = u32(mesh.vertices.size());
            // In this order the cross product of each face's edges points to +Y, so both triangles
            // face up towards the water.
            mesh.vertices.insert(mesh.vertices.end(),
                                 {vector3(x0, 0, -10), vector3(x0, 0, 10), vector3(x1, 0, 10), vector3(x1, 0, -10)});
            mesh.faces.push_back({{b, b + 1, b + 2}, material});
            mesh.faces.push_back({{b, b + 2, b + 3}, material});
        };
        quad(-10, split, left);
        // A split at 10 means the left quad already covers the floor, and a second one would have
        // zero width.
        if (split < 10)
            quad(split, 10, right);
        TOOLS_IffFile file;
        // The builder fills an existing root, so one is added before roots[0] is used.
        file.roots.emplace_back();
        std::string error;
        EXPECT_TRUE(TOOLS_BuildColl(mesh, TOOLS_CollOptions(), file.roots[0], error)) << error;
        TOOLS_WriteIff(file, bytes);
        Iff iff;
        EXPECT_TRUE(iff.open("floor.geo", bytes.data(), int(bytes.size())) && iff.seekForm("COLL", 0));
        EXPECT_TRUE(octree.Load(iff));
    }
    // Declared before the octree and so destroyed after it, the image stays available for the
    // octree's whole life.
    std::vector<u8>  bytes;
    CCollisionOctree octree;
};

// The unit square scaled by 8 and raised to y = 1.
matrix4 Above()
{
    matrix4 m;
    m.Identity();
    // Scaling by 8 makes the water span -4 to 4 in x and z, inside the floor's -10 to 10, so a
    // cell is dry because of its material and not because it hangs over the floor's edge.
    m.m[0][0] = m.m[1][1] = m.m[2][2] = 8.0f;
    m.SetTranslation(vector3(0, 1, 0));
    return m;
}
} // namespace

TEST(WaterMesh, CellCountsGiveTheGridSizes)
{
    // The expected sizes are the cell counts divided by 16, rounded down and raised to at least 4:
    // 200 / 16 gives 12, while 40 / 16 gives 2 and becomes 4. The largest grid has 181 * 181 =
    // 32761 points, which still fits a signed short.
    const struct
    {
        int cellsX, cellsZ, nx, nz;
    } cases[] = {{40, 200, 4, 12}, {0, 0, 4, 4}, {-300, 79, 4, 4}, {16 * 181, 16 * 181, 181, 181}};
    for (const auto& c : cases)
    {
        RecordingSurface r(nullptr);
        r.SetProperties(2.0f, 3.0f, 0.25f, c.cellsX, c.cellsZ);
        EXPECT_EQ(r.m_NX, c.nx) << c.cellsX;
        EXPECT_EQ(r.m_NZ, c.nz) << c.cellsZ;
        EXPECT_EQ(r.m_WaveSpeed, 2.0f);
        EXPECT_EQ(r.m_SecondProperty, 3.0f);
        EXPECT_EQ(r.m_WaveHeight, 0.25f);
    }

    // A grid whose vertices would not fit 16-bit indices is refused, the
    // earlier grid kept.
    RecordingSurface r(nullptr);
    r.SetProperties(1.0f, 0.0f, 1.0f, 40, 200);
    PrintCapture printed;
    // 182 * 181 is 32942, past the signed short limit of 32767. Both sizes must stay as they were,
    // not just the one that grew.
    r.SetProperties(1.0f, 0.0f, 1.0f, 16 * 182, 16 * 181);
    EXPECT_EQ(r.m_NX, 4);
    EXPECT_EQ(r.m_NZ, 12);
    EXPECT_NE(printed.Text().find("too large"), std::string::npos) << printed.Text();
}

TEST(WaterMesh, CellsAboveWetCollisionAreNumberedWithABorder)
{
    CTestGame  game;
    ScopedGame scopedGame(game);
    const struct
    {
        float              split;
        u32                left, right;
        int                real, vertices;
        // Entries run along x and then z, so the point (x, z) is at z * 4 + x, and -1 marks a
        // point without a vertex. Surface cells are numbered first and border points after them,
        // which lets code loop over the cells as 0 to real - 1.
        std::vector<short> grid;
        std::vector<short> rowStarts;
    } cases[] = {
        // All wet: rows 0 to nz - 2 are cells; the last row and column border them.
        {10.0f, 1, 2, 9, 16, {0, 1, 2, 9, 3, 4, 5, 10, 6, 7, 8, 11, 12, 13, 14, 15}, {0, 3, 6, 9}},
        // Dry beyond x = 1: the third column's cells (centres at x = 2.67) are dry.
        {1.0f, 1, 2, 6, 12, {0, 1, 6, -1, 2, 3, 7, -1, 4, 5, 8, -1, 9, 10, 11, -1}, {0, 2, 4, 6}},
        // Dry beyond x = -1: only the first column's cells stay.
        {-1.0f, 1, 2, 3, 8, {0, 3, -1, -1, 1, 4, -1, -1, 2, 5, -1, -1, 6, 7, -1, -1}, {0, 1, 2, 3}},
        // Dry below x = 1: the dry cell left of a wet one is widened into a
        // cell, the one left of it borders them.
        {1.0f, 2, 1, 6, 16, {6, 0, 1, 7, 8, 2, 3, 9, 10, 4, 5, 11, 12, 13, 14, 15}, {0, 2, 4, 6}},
    };
    for (const auto& c : cases)
    {
        // The level only points at the octree, so the floor is declared first and destroyed last.
        Floor  floor(c.split, c.left, c.right);
        CLevel level;
        level.m_pWorldCollisionOctree = &floor.octree;
        RecordingSurface r(nullptr);
        // 64 / 16 gives a grid of 4 by 4 points and therefore 3 by 3 possible cells. In world
        // space each is 8 / 3 wide, with centres at x = -2.67, 0 and 2.67, which decides which
        // side of the split a cell falls on.
        r.SetProperties(1.0f, 0.0f, 1.0f, 64, 64);
        r.CreateWaterSurfaces(level, Above(), 0, 0.0f);
        EXPECT_EQ(r.m_RealVertexCount, c.real) << c.split << " " << c.left;
        EXPECT_EQ(r.m_VertexCount, c.vertices) << c.split << " " << c.left;
        EXPECT_EQ(r.m_Grid, c.grid) << c.split << " " << c.left;
        // Entry z is the first cell number of row z, and the last entry is the total. With 0, 2,
        // 4, 6, row 1 holds cells 2 and 3.
        EXPECT_EQ(std::vector<short>(r.m_pRowStarts.get(), r.m_pRowStarts.get() + 4), c.rowStarts)
            << c.split << " " << c.left;
        // Each vertex at its grid point of the unit square.
        for (int z = 0; z < 4; ++z)
            for (int x = 0; x < 4; ++x)
            {
                const short v = c.grid[size_t(z * 4 + x)];
                if (v >= 0)
                {
                    // Vertices stay in the unscaled square, running from -0.5 at point 0 to 0.5 at
                    // point 3. The scale and height of the matrix given to CreateWaterSurfaces are
                    // not baked into them.
                    EXPECT_EQ(r.m_pVertices[size_t(v)], vector3(float(x) / 3.0f - 0.5f, 0.0f, float(z) / 3.0f - 0.5f));
                }
            }
    }

    // The phases are the low bytes of successive random numbers.
    {
        Floor  floor(10.0f);
        CLevel level;
        level.m_pWorldCollisionOctree = &floor.octree;
        RecordingSurface r(nullptr);
        r.SetProperties(1.0f, 0.0f, 1.0f, 64, 64);
        x_srand(321);
        r.CreateWaterSurfaces(level, Above(), 0, 0.0f);
        // Seeding again replays the same sequence, so the check also requires that
        // CreateWaterSurfaces draws no other random number before the phases.
        x_srand(321);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(r.m_WavePhases[i], u8(x_rand() & 0xFF)) << i;
    }

    // No collision below: every cell dry.
    CLevel           level;
    RecordingSurface r(nullptr);
    r.SetProperties(1.0f, 0.0f, 1.0f, 64, 64);
    r.CreateWaterSurfaces(level, Above(), 0, 0.0f);
    EXPECT_EQ(r.m_RealVertexCount, 0);
    EXPECT_EQ(r.m_VertexCount, 0);
    // A border exists only next to cells, so with no cell there is no vertex at all. The grid is
    // still handed to the platform hook, otherwise m_Grid would be empty instead of sixteen times
    // -1.
    EXPECT_EQ(r.m_Grid, std::vector<short>(16, -1));
}

TEST(WaterMesh, PhasesMoveAtLeastOneStepAFrame)
{
    // The steps match dt * speed * 256 cut to a whole number, at least 1, and wrapped to a byte. A
    // frame of 1/60 gives 4.27 and so 4, while 0.5 * 2.34375 * 256 is 300, which wraps to 44.
    const struct
    {
        float dt, speed;
        int   step;
    } cases[] = {{0.001f, 1.0f, 1}, {0.0f, 1.0f, 1}, {1.0f / 60.0f, 1.0f, 4}, {0.5f, 2.34375f, 44}};
    for (const auto& c : cases)
    {
        RecordingSurface r(nullptr);
        r.SetProperties(c.speed, 0.0f, 1.0f, 64, 64);
        // Since 7 is odd, i * 7 takes 256 different byte values, so a phase written to the wrong
        // slot cannot pass unnoticed.
        for (int i = 0; i < 256; ++i)
            r.m_WavePhases[i] = u8(i * 7);
        r.Update(c.dt);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(r.m_WavePhases[i], u8(i * 7 + c.step)) << c.dt << " x " << c.speed << " at " << i;
        // Update also has to hand a full patch to the platform hook in the same call.
        ASSERT_EQ(r.m_Patch.size(), size_t(CWaterMeshBaseResource::PATCH_POINTS));
    }
}

TEST(WaterMesh, TheSineTableAndTheTilingPatch)
{
    const auto& t = CWaterMeshBaseResource::s_SineTable;
    // Despite its name the table holds one full cosine turn. With 256 entries, each byte phase is
    // a valid index and wraps by itself.
    for (int i = 0; i < 256; ++i)
        ASSERT_NEAR(t[size_t(i)], std::cos(2.0 * M_PI * i / 256.0), 1e-6) << i;
    EXPECT_EQ(t[0], 1.0f);
    EXPECT_EQ(t[128], -1.0f);
    EXPECT_EQ(CWaterMeshBaseResource::s_WorldGrid, 1.0f);

    RecordingSurface r(nullptr);
    x_srand(12345);
    // Random phases make neighbouring heights differ, so swapped rows or columns would show.
    for (u8& p : r.m_WavePhases)
        p = u8(x_rand());
    r.SetProperties(0.0f, 0.0f, 1.0f, 64, 64); // speed 0: every phase moves by 1
    r.Update(0.0f);
    const std::vector<vector4>& p  = r.m_Patch;
    // The patch is 17 by 17 points, with row i and column j at i * 17 + j. The tests read the
    // height from w and the normal from x, y and z.
    auto                        at = [&p](int i, int j) { return p[size_t(i * 17 + j)]; };
    // The comparison is exact because the slightest difference at the edge would open a seam
    // between neighbouring tiles.
    auto same = [](const vector4& a, const vector4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; };
    for (int k = 0; k < 17; ++k)
    {
        // The last row and column repeat the first, so copies of the patch laid side by side join
        // in both height and normal.
        EXPECT_TRUE(same(at(16, k), at(0, k))) << "column " << k;
        EXPECT_TRUE(same(at(k, 16), at(k, 0))) << "row " << k;
    }
    // Control points from their phases, edges and centres averaged.
    EXPECT_EQ(at(2, 4).w, t[r.m_WavePhases[2 * 16 + 4]]);
    // A control point sits at even i and j. With one odd index the height is the mean of the two
    // control points beside it, and with both odd it is the mean of the four around it.
    EXPECT_FLOAT_EQ(at(2, 5).w, 0.5f * (at(2, 4).w + at(2, 6).w));
    EXPECT_FLOAT_EQ(at(3, 4).w, 0.5f * (at(2, 4).w + at(4, 4).w));
    EXPECT_FLOAT_EQ(at(3, 5).w, 0.25f * (at(2, 4).w + at(2, 6).w + at(4, 4).w + at(4, 6).w));
    // Normals from the height differences, wrapping at the first row and column.
    for (const auto& ij : {std::pair{0, 0}, std::pair{5, 9}, std::pair{15, 15}})
    {
        // The pairs cover both wraps at 0, an inner point, and the last point whose neighbours
        // reach row and column 16.
        const int   i = ij.first, j = ij.second;
        const float dz = at(i + 1, j).w - at(i == 0 ? 16 : i - 1, j).w;
        const float dx = at(i, j + 1).w - at(i, j == 0 ? 16 : j - 1).w;
        // The expected normal is (dz, 1, dx) scaled to unit length, so x follows the change
        // between rows and z the change between columns.
        const float k  = 1.0f / std::sqrt(1.0f + dz * dz + dx * dx);
        EXPECT_NEAR(at(i, j).x, dz * k, 1e-3f) << i << "," << j;
        EXPECT_NEAR(at(i, j).y, k, 1e-3f) << i << "," << j;
        EXPECT_NEAR(at(i, j).z, dx * k, 1e-3f) << i << "," << j;
    }
}

TEST(WaterMesh, TheLastMeshSharingTheResourceDestroysIt)
{
    int               destroyed = 0;
    TestWater*        first     = new TestWater;
    TestWater*        second    = new TestWater;
    // The owner is the mesh deleted first, which shows that the surface's life depends on the
    // reference count and not on its owner.
    RecordingSurface* surface   = new RecordingSurface(first, &destroyed);
    first->TakeResource(surface);
    second->TakeResource(surface);
    EXPECT_EQ(surface->m_ReferenceCount, 2);
    delete first;
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(surface->m_ReferenceCount, 1);
    // This drops the last reference and frees the surface, so only the outside counter may be read
    // afterwards.
    delete second;
    EXPECT_EQ(destroyed, 1);

    // The console mesh makes its own resource; loading swaps it for a new one.
    CMesh* made = CMeshLoader::CreateWater();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_Type, (s32)CMesh::TYPE_WATER);
    CWaterMeshBase* water = static_cast<CWaterMeshBase*>(made);
    ASSERT_NE(dynamic_cast<CWaterMeshResource*>(water->m_pResource), nullptr);
    EXPECT_EQ(water->m_pResource->m_ReferenceCount, 1);
    EXPECT_EQ(water->m_pResource->m_pOwner, water);
    // The old address is kept for comparison only, and is not dereferenced once Load has replaced
    // the resource.
    const CWaterMeshBaseResource* before = water->m_pResource;
    water->Load(nullptr, 0);
    EXPECT_NE(water->m_pResource, nullptr);
    EXPECT_NE(water->m_pResource, before);
    EXPECT_EQ(water->m_pResource->m_ReferenceCount, 1);
    delete made;
}

TEST(WaterMesh, AMeshWithoutAResourceDoesNothing)
{
    CTestGame  game;
    ScopedGame scopedGame(game);
    TestWater  water;
    matrix4    m;
    m.Identity();
    CActor actor;
    water.Render(&m);
    water.SetProperties(&actor, 64, 64);
    water.SetMaterial(3);
    water.Update(0.1f, nullptr, nullptr);
    Intersection::CContact contact;
    vector3                p(1, 2, 3);
    EXPECT_EQ(water.CollideVertex(contact, p, p, 1.0f), 0);
    EXPECT_EQ(water.SnapPointToSurface(p), 0);
    water.PerturbSurface(p, 1.0f);
    // The earlier SetMaterial(3) left no trace, because without a resource the mesh reports no
    // materials and gives -1 for an index.
    EXPECT_EQ(water.GetMaterialCount(), 0);
    EXPECT_EQ(water.GetMaterial(0), -1);

    // With one, the calls reach it.
    RecordingSurface* surface = new RecordingSurface(&water);
    water.TakeResource(surface);
    water.SetMaterial(3);
    EXPECT_EQ(water.GetMaterialCount(), 1);
    // Index 5 lies beyond the count of 1 and still gives the one material, so the index is not
    // checked against the count.
    EXPECT_EQ(water.GetMaterial(5), 3);
    EXPECT_EQ(water.CollideVertex(contact, p, p, 1.0f), 7);
    EXPECT_EQ(water.SnapPointToSurface(p), 5);
    water.PerturbSurface(p, 1.0f);
    EXPECT_EQ(surface->m_Perturbed, 1);
}

TEST(WaterMesh, EachSurfaceCellFilesOneBatch)
{
    CTestGame             game;
    ScopedGame            scopedGame(game);
    TestMaterialManager   materials;
    // The managers are declared before the guards that install them, so they are destroyed only
    // after the guards.
    CPS2RenderManager     renderer;
    ScopedMaterialManager scopedMaterials(&materials);
    ScopedRenderManager   scopedRenderer(&renderer);
    materials.StageOf(2);
    Floor  floor(1.0f); // six cells
    CLevel level;
    level.m_pWorldCollisionOctree = &floor.octree;
    TestWater* water              = new TestWater;
    auto*      surface            = new RecordingSurface(water);
    water->TakeResource(surface);
    water->SetMaterial(2);
    surface->SetProperties(1.0f, 0.0f, 1.0f, 64, 64);
    surface->CreateWaterSurfaces(level, Above(), 0, 0.0f);
    water->m_Time           = 2.5f;
    CAnimTimer* timer       = new CAnimTimer; // the mesh's, deleted with it
    water->m_MaterialTimers = {timer};

    // The two values differ only in bit 0x20000, which is what turns batch flag 4 on.
    for (const u32 flags : {0x30000u, 0x10000u})
    {
        renderer.m_GlobalRenderFlags = flags;
        // This has to run before each Render. Both passes expect exactly six batches, so those of
        // the first pass must be gone by the second.
        renderer.DeferredPreRender();
        const matrix4 world = Above();
        water->Render(&world);
        std::vector<const CDeferredClient*> batches;
        // Instances are chained by index, a negative one ending the chain, and each holds its own
        // null-terminated list of batches.
        for (int i = renderer.FirstInstance(); i >= 0; i = renderer.Instance(i).m_Next)
            for (const CDeferredClient* b = renderer.Instance(i).m_pFirst; b; b = b->m_pNext)
                batches.push_back(b);
        ASSERT_EQ(batches.size(), 6u);
        // Six batches that mark all six entries mean each cell was filed exactly once, in whatever
        // order the lists give them.
        std::vector<bool> seen(6, false);
        for (const CDeferredClient* b : batches)
        {
            EXPECT_EQ(b->m_Flags, flags == 0x30000u ? 4 : 0);
            EXPECT_EQ(b->m_Int0, 0);
            EXPECT_EQ(b->m_Unset1, 1);
            EXPECT_EQ(b->m_Short0, 0);
            EXPECT_EQ(b->m_Time, 2.5f);
            EXPECT_EQ(b->m_pTimer, timer);
            EXPECT_EQ(b->m_Words[4], HOST_Addr(water));
            EXPECT_EQ(b->m_pObject, surface->GetDeferredRender());
            EXPECT_EQ(b->m_NMatrices, 1);
            // The matrices were reserved in vertex order: the world moved to that vertex.
            const int v = b->m_FirstMatrix;
            // The matrix index can stand for the vertex number only because the water is the sole
            // user of the pool here. The check comes before it is used to index seen.
            ASSERT_LT(v, 6);
            seen[size_t(v)]  = true;
            const vector3 at = Above().TransformPoint(surface->m_pVertices[size_t(v)]);
            EXPECT_EQ(renderer.m_MatrixPool[v].GetTranslation(), at);
            // Only the translation moves to the vertex, while the scale of the world matrix is
            // kept.
            EXPECT_EQ(renderer.m_MatrixPool[v].GetRow(0), Above().GetRow(0));
        }
        EXPECT_EQ(seen, std::vector<bool>(6, true));
    }
    delete water;
}

TEST(WaterMesh, TheConsolePacketTakesTheBasePatchTimesTheWaveHeight)
{
    CTestGame  game;
    ScopedGame scopedGame(game);
    Floor      floor(10.0f);
    CLevel     level;
    level.m_pWorldCollisionOctree = &floor.octree;
    CMesh* made                   = CMeshLoader::CreateWater();
    // CreateWater returns a plain mesh pointer, so two casts are needed to reach the console
    // resource, whose real type an earlier test checks with dynamic_cast.
    auto*  surface                = static_cast<CWaterMeshResource*>(static_cast<CWaterMeshBase*>(made)->m_pResource);
    surface->SetProperties(1.0f, 0.0f, 0.5f, 64, 128); // 4 by 8
    surface->CreateWaterSurfaces(level, Above(), 0, 0.0f);
    // 4 by 8 points give 3 * 7 = 21 cells, all wet above this floor.
    EXPECT_EQ(surface->m_RealVertexCount, 21);
    ASSERT_NE(surface->Packet(), nullptr);
    // Flat until the first update; the far corner of the tile is one cell away.
    const VuQword* corner = surface->Position(288);
    EXPECT_EQ(vector3(VU_Float(corner->x), VU_Float(corner->y), VU_Float(corner->z)),
              vector3(1.0f / 3.0f, 0.0f, 1.0f / 7.0f));
    surface->Update(0.1f);
    vector4 patch[CWaterMeshBaseResource::PATCH_POINTS];
    // The patch is rebuilt after Update so that it uses the phases Update has already advanced.
    // Built earlier, it would be a step behind the packet.
    surface->BuildPatch(patch);
    // These are the first point, the start of row 1, an inner point at row 5 and column 15, and
    // the last point.
    for (int k : {0, 17, 100, 288})
    {
        // The base's patch holds unscaled heights, and the packet applies the wave height of 0.5
        // set above.
        EXPECT_FLOAT_EQ(VU_Float(surface->Position(k)->y), patch[k].w * 0.5f) << k;
        // The normal's low byte carries the prelit colour.
        EXPECT_NEAR(VU_Float(surface->Normal(k)->y), patch[k].y, 1e-4f) << k;
        // Replacing the low eight mantissa bits moves a value of at most 1 by no more than about
        // 3e-5, which is why the normal is compared with a tolerance of 1e-4.
        EXPECT_EQ(surface->Normal(k)->y & 0xFF, 0x80u) << k;
    }
    delete made;
}
