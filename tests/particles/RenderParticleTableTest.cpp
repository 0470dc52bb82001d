// The mesh particle table: its sizes after Initialise and Clear, the global
// render state it sets around each mesh and puts back, and a definition whose
// mesh the loader does not know.
#include "particles/RenderParticleTable.h"

#include "data/text/StringHash.h"
#include "particles/LoadParticle.h"
#include "particles/PartDef.h"
#include "particles/Particle.h"
#include "particles/ParticleSystem.h"
#include "render/Geometry.h"
#include "render/Mesh.h"
#include "render/RenderManager.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
// A geometry without a mesh that records the game's global render state
// each time it is drawn.
class RecordingGeometry : public CGeometry
{
public:
    RecordingGeometry() : CGeometry("", 0, 0, 0, nullptr) {}
    void Render(const matrix4* m) override
    {
        m_Flags.push_back(g_pRenderManager->m_GlobalRenderFlags);
        m_Alphas.push_back(g_pRenderManager->m_GlobalAlpha);
        m_Colours.push_back(g_pRenderManager->m_GlobalColor);
        m_Places.push_back(m ? m->GetTranslation() : vector3(-99, -99, -99));
    }
    std::vector<u32>     m_Flags;
    std::vector<float>   m_Alphas;
    std::vector<color>   m_Colours;
    std::vector<vector3> m_Places;
};

class PlainMesh : public CMesh
{
public:
    void Render(const matrix4*) override {}
};

bool Same(const color& a, const color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// A game and a render manager for the global state, a system with a loader
// whose registry may hold a mesh, and a 3D definition.
struct MeshRig
{
    MeshRig() : installedGame(game), installedRender(&render)
    {
        system.m_pLoader = &loader;
        table.Initialise(&system, 16);
        system.m_pRenderTable = &table;
        matrix4 camera;
        camera.Identity();
        camera.SetTranslation(vector3(0.0f, 0.0f, 10.0f));
        system.m_CameraMatrix = camera;
        def.m_Flags |= CPartDef::PDF_IS_3D;
        def.m_TextureSet = "Data\\Props\\Chip.geo";
        def.m_Alignment  = CPartDef::POSITION;
    }
    ~MeshRig()
    {
        // The registry's meshes are the rig's, not the loader's to delete.
        loader.m_Meshes.clear();
    }
    // A drawable particle of the definition at x along the list.
    CParticle& Add(float x, color c)
    {
        auto p        = std::make_unique<CParticle>();
        p->m_pPartDef = &def;
        p->m_pSystem  = &system;
        p->m_Flags = CParticle::PF_ALIVE | CParticle::PF_ADVANCED | CParticle::PF_UPDATED | CParticle::PF_ALPHA_DONE |
                     CParticle::PF_COLOR_DONE;
        p->m_Color = c;
        p->m_Matrix.Identity();
        p->m_Matrix.SetTranslation(vector3(x, 0.0f, 0.0f));
        if (!particles.empty())
            particles.back()->m_pRenderNext = p.get();
        particles.push_back(std::move(p));
        return *particles.back();
    }
    void Register() { loader.m_Meshes[CStringHash(def.m_TextureSet.c_str()).Value()] = &mesh; }

    CTestGame                               game;
    ScopedGame                              installedGame;
    CRenderManager                          render;
    ScopedRenderManager                     installedRender;
    CLoadParticle                           loader;
    CParticleSystem                         system;
    CRenderParticleTable                    table;
    CPartDef                                def{"chip"};
    RecordingGeometry                       mesh;
    std::vector<std::unique_ptr<CParticle>> particles;
};
} // namespace

TEST(RenderParticleTable, InitialiseAndClearSizeTheTable)
{
    CRenderParticleTable fresh;
    EXPECT_EQ(fresh.m_Capacity, 0);
    EXPECT_EQ(fresh.m_pSystem, nullptr);
    EXPECT_EQ(fresh.m_pSortArray, nullptr);
    EXPECT_EQ(fresh.m_UnusedFloat, -1.0f);
    EXPECT_EQ(fresh.m_LowIndex, 1000000);
    EXPECT_EQ(fresh.m_HighIndex, -1);

    CLoadParticle   loader;
    CParticleSystem system;
    system.m_pLoader = &loader;
    CRenderParticleTable table;
    table.Initialise(&system, 40);
    EXPECT_EQ(table.m_Capacity, 40);
    EXPECT_NE(table.m_pSlots, nullptr);
    EXPECT_EQ(table.m_pSystem, &system);
    ASSERT_NE(table.m_pSortArray, nullptr);
    EXPECT_EQ(table.m_SortCount, 40);
    EXPECT_EQ(table.m_pSortNext, table.m_pSortArray);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(table.m_pSortArray[i].m_First, 0u) << i;
    EXPECT_GE(table.m_IndexTable.capacity(), 128u);
    EXPECT_EQ(table.m_UnusedFloat, -1.0f);

    // The index table follows the loader's textures, ten entries ahead.
    loader.m_Textures.assign(25, 7);
    table.m_Count = 3;
    table.m_IndexList.push_back(4);
    table.m_pSortNext = table.m_pSortArray + 5;
    table.Clear();
    ASSERT_EQ(table.m_IndexTable.size(), 35u);
    EXPECT_EQ(table.m_Count, 0);
    EXPECT_TRUE(table.m_IndexList.empty());
    EXPECT_EQ(table.m_pSortNext, table.m_pSortArray);

    // Clear zeroes the entries in use, only those, and never past the table.
    for (auto& entry : table.m_IndexTable)
        entry.m_First = 9;
    table.m_LowIndex  = 30;
    table.m_HighIndex = 80;
    table.Clear();
    EXPECT_EQ(table.m_IndexTable.size(), 35u) << "grown only while smaller than the textures";
    EXPECT_EQ(table.m_IndexTable[29].m_First, 9u);
    EXPECT_EQ(table.m_IndexTable[30].m_First, 0u);
    EXPECT_EQ(table.m_IndexTable[34].m_First, 0u);
    EXPECT_EQ(table.m_LowIndex, 1000000);
    EXPECT_EQ(table.m_HighIndex, -1);

    // Initialised again for another capacity, the sort array is remade.
    table.Initialise(&system, 8);
    EXPECT_EQ(table.m_Capacity, 8);
    EXPECT_EQ(table.m_SortCount, 8);
    table.FreeSortArray();
    EXPECT_EQ(table.m_pSortArray, nullptr);
    EXPECT_EQ(table.m_pSortNext, nullptr);
}

TEST(RenderParticleTable, AMeshIsDrawnWithItsColourAndEverythingIsPutBack)
{
    struct Case
    {
        const char* what;
        color       colour;
        u32         flagsBefore;
        bool        setsAlpha;
        bool        setsColour;
    };
    const Case cases[] = {
        {"white and opaque", color(255, 255, 255, 255), 0x05035000u, false, false},
        {"half faded", color(255, 255, 255, 128), 0x05035000u, true, false},
        {"tinted", color(255, 128, 0, 255), 0x05035000u, false, true},
        {"tinted and faded", color(40, 255, 255, 51), 0x05035000u, true, true},
        {"after alpha was on", color(0, 0, 0, 0), 0x05033000u, true, true},
    };
    for (const Case& c : cases)
    {
        MeshRig rig;
        rig.Register();
        rig.render.m_GlobalRenderFlags = c.flagsBefore;
        rig.render.m_GlobalAlpha       = 0.8f;
        const color before(10, 20, 30, 40);
        rig.render.m_GlobalColor = before;
        rig.Add(1.5f, c.colour);
        rig.table.Render3DParticles(rig.particles[0].get());

        ASSERT_EQ(rig.mesh.m_Flags.size(), 1u) << c.what;
        EXPECT_EQ(rig.mesh.m_Flags[0] & 0x7000u, 0x3000u) << c.what;
        EXPECT_EQ(rig.mesh.m_Flags[0] & ~0x7000u, c.flagsBefore & ~0x7000u) << c.what << ": other pairs kept";
        const float alpha = c.setsAlpha ? 0.8f * float(c.colour.a) / 255.0f : 0.8f;
        EXPECT_FLOAT_EQ(rig.mesh.m_Alphas[0], alpha) << c.what;
        EXPECT_TRUE(Same(rig.mesh.m_Colours[0], c.setsColour ? c.colour : before)) << c.what;
        EXPECT_FLOAT_EQ(rig.mesh.m_Places[0].x, 1.5f) << c.what;

        EXPECT_EQ(rig.render.m_GlobalRenderFlags, c.flagsBefore) << c.what;
        EXPECT_EQ(rig.render.m_GlobalAlpha, 0.8f) << c.what;
        EXPECT_TRUE(Same(rig.render.m_GlobalColor, before)) << c.what;
    }
}

TEST(RenderParticleTable, AMissingMeshIsLookedUpForEveryParticleAndNeverDrawn)
{
    MeshRig rig;
    rig.Add(0.0f, color(255, 255, 255, 255));
    rig.Add(1.0f, color(255, 255, 255, 255));
    rig.table.Render3DParticles(rig.particles[0].get());
    EXPECT_EQ(rig.def.m_Mesh, nullptr);
    EXPECT_TRUE(rig.mesh.m_Flags.empty());
    CGeometry* g = &rig.mesh;
    EXPECT_EQ(rig.table.Render3DLoad(rig.def.m_TextureSet.c_str(), g), 0);
    EXPECT_EQ(g, nullptr);
    EXPECT_EQ(rig.table.Render3DLoad(nullptr, g), 0);

    // Once the loader has it, the next frame finds it, keeps it in the
    // definition and draws every particle of the list in order.
    rig.Register();
    rig.table.Render3DParticles(rig.particles[0].get());
    EXPECT_EQ(rig.def.m_Mesh, &rig.mesh);
    ASSERT_EQ(rig.mesh.m_Places.size(), 2u);
    EXPECT_FLOAT_EQ(rig.mesh.m_Places[0].x, 0.0f);
    EXPECT_FLOAT_EQ(rig.mesh.m_Places[1].x, 1.0f);

    // A particle that does not pass the 3D decision is skipped, the rest drawn.
    rig.particles[0]->m_Flags &= ~u32(CParticle::PF_UPDATED);
    rig.table.Render3DParticles(rig.particles[0].get());
    ASSERT_EQ(rig.mesh.m_Places.size(), 3u);
    EXPECT_FLOAT_EQ(rig.mesh.m_Places[2].x, 1.0f);
    rig.def.m_Mesh = nullptr;
}

TEST(RenderParticleTable, AMeshIsCulledBeyondItsRadiusTimesTheRootOfThree)
{
    MeshRig   rig;
    PlainMesh plain;
    plain.m_BoundingRadius = 1.0f;
    rig.mesh.ReplaceMesh(&plain);
    rig.Register();
    // Only x >= 0 is in view: a mesh of radius 1 is kept while its centre
    // lies less than 1.732 outside.
    rig.system.m_CullPlanes[0]  = vector4(1.0f, 0.0f, 0.0f, 0.0f);
    rig.system.m_CullPlaneCount = 1;
    rig.Add(-1.7f, color(255, 255, 255, 255));
    rig.Add(-1.75f, color(255, 255, 255, 255));
    rig.table.Render3DParticles(rig.particles[0].get());
    ASSERT_EQ(rig.mesh.m_Places.size(), 1u);
    EXPECT_FLOAT_EQ(rig.mesh.m_Places[0].x, -1.7f);
    rig.def.m_Mesh = nullptr;
    rig.mesh.ReplaceMesh(nullptr);
}
