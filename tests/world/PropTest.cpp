// Props and the render optimizer: draw distances and placement read from
// property text, the fade, the prop grids and the prop pass from a camera.
#include "world/Prop.h"

#include "actors/ActorTypeInfo.h"
#include "base/x_printf.h"
#include "cameras/Camera.h"
#include "collision/octree/CollisionOctree.h"
#include "data/PlainTextFileParser.h"
#include "debug/DebugEventCounters.h"
#include "game/GameSettings.h"
#include "game/level/Level.h"
#include "render/Mesh.h"
#include "render/RenderManager.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"
#include "world/RenderOptimizer.h"
#include "world/SquareRenderGrid.h"
#include "world/SquareRenderGrids.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Records each draw: the matrix and the global alpha it was drawn with.
class CRecordingMesh : public CMesh
{
public:
    struct CDraw
    {
        matrix4 m_Matrix;
        float   m_Alpha;
    };
    void               Render(const matrix4* m) override { m_Draws.push_back({*m, g_Game->GlobalAlpha()}); }
    std::vector<CDraw> m_Draws;
};

std::vector<std::string> s_PropPrinted;
void                     CaptureProp(const char* text) { s_PropPrinted.push_back(text); }

const float kInf = std::numeric_limits<float>::infinity();

// A game whose prop distances are 10 and 40, a render manager for the
// global alpha, and one prop type of radius 2 drawing the recording mesh.
class Props : public ::testing::Test
{
protected:
    Props()
    {
        game.m_pSettings                     = new CGameSettings;
        game.m_pSettings->m_PropDistances[0] = 10.0f;
        game.m_pSettings->m_PropDistances[1] = 40.0f;
        type.m_BoundingRadius                = 2.0f;
        type.m_pPropMesh                     = &mesh;
    }
    ~Props() override { type.m_pPropMesh = nullptr; }

    // Passes every record of the text to the prop; false when one is refused.
    static bool Parse(CProp& prop, const std::string& text)
    {
        std::string          copy = text;
        CPlainTextFileParser parser;
        parser.Load(copy.data(), int(copy.size()));
        bool taken = true;
        while (parser.GetNext())
            taken = prop.ParseProperty(parser) && taken;
        return taken;
    }
    CProp* Prop(const std::string& text = "")
    {
        props.push_back(std::make_unique<CProp>(&type));
        EXPECT_TRUE(Parse(*props.back(), text)) << text;
        return props.back().get();
    }

    CTestGame                           game;
    ScopedGame                          scopedGame{game};
    CRenderManager                      renderManager;
    ScopedRenderManager                 scopedRenderManager{&renderManager};
    CRecordingMesh                      mesh;
    CActorTypeInfo                      type;
    std::vector<std::unique_ptr<CProp>> props;
};

void ExpectRows(const matrix4& m, const std::vector<vector3>& rows)
{
    for (int r = 0; r < int(rows.size()); ++r)
    {
        EXPECT_NEAR(m.m[r][0], rows[size_t(r)].x, 1e-5f) << "row " << r;
        EXPECT_NEAR(m.m[r][1], rows[size_t(r)].y, 1e-5f) << "row " << r;
        EXPECT_NEAR(m.m[r][2], rows[size_t(r)].z, 1e-5f) << "row " << r;
    }
}
} // namespace

TEST_F(Props, DrawDistancesComeFromTheGameAndTheProperties)
{
    const struct
    {
        const char* text;
        float       normal2, maximum2;
    } cases[] = {
        {"", 100.0f, 1600.0f},                     // the game's defaults
        {"*p_nd = 0\n*p_md = 0", 100.0f, 1600.0f}, // 0 takes the default
        {"*p_nd = 20", 400.0f, 1600.0f},           //
        {"*p_nd = 50", 2500.0f, 2500.0f},          // the maximum follows the normal up
        {"*p_md = 5", 100.0f, 100.0f},             // a maximum below the normal is raised
        {"*p_md = 5\n*p_nd = 3", 9.0f, 100.0f},    // but never lowered again
        {"*p_nd = -1", kInf, kInf},                // never fades
        {"*p_md = -1", 100.0f, kInf},              // never vanishes
        {"*p_md = 30\n*p_fl = 7", 100.0f, 900.0f}, // any member property re-checks
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const CProp* p = Prop(c.text);
        EXPECT_FLOAT_EQ(p->m_NormalDrawDistanceSquared, c.normal2);
        EXPECT_FLOAT_EQ(p->m_MaximumDrawDistanceSquared, c.maximum2);
    }
    EXPECT_EQ(props.back()->m_Flags, 7);
    CProp other(&type);
    EXPECT_FALSE(Parse(other, "*a_t = 3"));
}

TEST_F(Props, PlacementReadsPositionRotationAndScale)
{
    // Rot and Pos in either order: one matrix, the position untouched.
    const CProp* a = Prop("*Rot = { 0, 90, 0 }\n*Pos = { 1, 2, 3 }");
    const CProp* b = Prop("*Pos = { 1, 2, 3 }\n*Rot = { 0, 90, 0 }");
    for (const CProp* p : {a, b})
        ExpectRows(p->m_Matrix, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {1, 2, 3}});

    // Rot after Scale turns first and scales after: row i = R[i] x S.
    const CProp* c = Prop("*Scale = { 2, 3, 4 }\n*Rot = { 0, 90, 0 }");
    ExpectRows(c->m_Matrix, {{0, 0, -4}, {0, 3, 0}, {2, 0, 0}, {0, 0, 0}});
    EXPECT_FLOAT_EQ(c->m_Radius, 8.0f); // 2 x the largest scale

    // The rows of a turn about X then the type's scale at set-up.
    type.m_Scale = vector3(1, 2, 1);
    CProp* d     = Prop("*Rot = { 90, 0, 0 }");
    d->Setup();
    ExpectRows(d->m_Matrix, {{1, 0, 0}, {0, 0, 2}, {0, -1, 0}});
}

TEST_F(Props, FadeIsLinearInSquaredDistanceAndRestoresTheAlpha)
{
    const CProp* p  = Prop("*Pos = { 5, 0, 0 }"); // normal 10, maximum 40: 100 to 1600
    const float  a0 = 0.8f;
    game.SetGlobalAlpha(a0);
    const struct
    {
        float distance2;
        float alpha; // negative: not drawn
    } cases[] = {
        {50.0f, a0},                    // inside the normal distance
        {100.0f, a0},                   // exactly at it
        {850.0f, 0.5f * a0},            // half way in squared distance
        {1300.0f, 0.2f * a0},           //
        {1594.0f, a0 * 6.0f / 1500.0f}, // the last that draws: fade just above 1/256
        {1595.0f, -1.0f},               // fade below 1/256
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.distance2);
        mesh.m_Draws.clear();
        p->RenderProp(c.distance2);
        EXPECT_FLOAT_EQ(game.GlobalAlpha(), a0);
        if (c.alpha < 0.0f)
        {
            EXPECT_TRUE(mesh.m_Draws.empty());
            continue;
        }
        ASSERT_EQ(mesh.m_Draws.size(), 1u);
        EXPECT_NEAR(mesh.m_Draws[0].m_Alpha, c.alpha, 1e-6f);
        EXPECT_FLOAT_EQ(mesh.m_Draws[0].m_Matrix.m[3][0], 5.0f);
        EXPECT_EQ(mesh.m_LightRequest[0], 1) << "the lights in the console lighting's form";
    }
    // A type without a mesh draws nothing.
    type.m_pPropMesh = nullptr;
    mesh.m_Draws.clear();
    p->RenderProp(10.0f);
    EXPECT_TRUE(mesh.m_Draws.empty());
}

TEST_F(Props, CountsFollowConstructionAndTypeReferences)
{
    const CProp::CCount before = CProp::m_TotalCount;
    {
        CProp one(&type), two(&type);
        EXPECT_EQ(CProp::m_TotalCount.m_Current, before.m_Current + 2);
        EXPECT_GE(CProp::m_TotalCount.m_Peak, before.m_Current + 2);
        EXPECT_EQ(type.m_ReferenceCount, 2);
        CActorTypeInfo other;
        two.SetActorTypeInfo(&other);
        EXPECT_EQ(type.m_ReferenceCount, 1);
        EXPECT_EQ(other.m_ReferenceCount, 1);
        two.RemoveActorTypeInfo();
        EXPECT_EQ(other.m_ReferenceCount, 0);
    }
    EXPECT_EQ(CProp::m_TotalCount.m_Current, before.m_Current);
    EXPECT_EQ(type.m_ReferenceCount, 0);
    EXPECT_EQ(CCollidingProp::m_TotalCount.m_Current, 0);
    EXPECT_EQ(CCollidingProp::m_TotalCount.m_Peak, 0);
}

// The optimizer over a level whose world octree spans the box.
class PropGrids : public Props
{
protected:
    void Build(const vector3& min, const vector3& max)
    {
        octree.m_RootBounds.m_Min     = min;
        octree.m_RootBounds.m_Max     = max;
        level.m_pWorldCollisionOctree = &octree;
        optimizer.Setup(&level);
    }
    ~PropGrids() override
    {
        for (auto& p : props)
            optimizer.RemoveProp(*p, p->m_RenderGridHandle);
        level.m_pWorldCollisionOctree = nullptr;
    }
    CProp* Placed(const std::string& text)
    {
        CProp* p = Prop(text);
        optimizer.AddProp(*p, p->m_RenderGridHandle);
        return p;
    }
    // Draws from a camera at eye looking along the direction; the draws.
    size_t Draw(const vector3& eye, const vector3& look)
    {
        camera.m_Position      = eye;
        camera.m_ViewDirection = look;
        mesh.m_Draws.clear();
        optimizer.RenderProps(camera);
        return mesh.m_Draws.size();
    }

    CCollisionOctree octree;
    CLevel           level;
    CCamera          camera;
    CRenderOptimizer optimizer;
};

TEST_F(PropGrids, MinimumSquareGrowsWithTheWorldAndGridsGrowByAQuarter)
{
    s_PropPrinted.clear();
    x_SetPrintCapture(CaptureProp);
    const int memoryBefore = CRenderOptimizer::m_total_memory_size;
    Build(vector3(0, 0, 0), vector3(3000, 10, 500));
    x_SetPrintCapture(nullptr);
    EXPECT_EQ(s_PropPrinted, std::vector<std::string>{"Building prop grids for 3000.00x x  500.00z\n"});
    const auto& grids = optimizer.Grids()->m_Grids;
    ASSERT_GE(grids.size(), 3u);
    // n = trunc(3000 / 1000) + 1 = 4.
    EXPECT_FLOAT_EQ(grids[0]->m_SquareSize, 4.0f * 0.81f * 40.0f);
    EXPECT_FLOAT_EQ(grids[0]->m_MaxRadius, 0.5f * grids[0]->m_SquareSize);
    for (size_t i = 1; i + 1 < grids.size(); ++i)
    {
        EXPECT_FLOAT_EQ(grids[i]->m_SquareSize, 1.25f * grids[i - 1]->m_SquareSize);
        EXPECT_LE(grids[i]->m_SquareSize, 0.3f * 3000.0f);
        EXPECT_EQ(grids[i]->m_GridLevel, i + 1);
    }
    EXPECT_GT(1.25f * grids[grids.size() - 2]->m_SquareSize, 0.3f * 3000.0f);
    EXPECT_FLOAT_EQ(grids.back()->m_SquareSize, 3000.0f);
    EXPECT_EQ(CRenderOptimizer::m_total_memory_size - memoryBefore, optimizer.Grids()->MemorySize());
    optimizer.Setup(&level); // a rebuild does not count twice
    EXPECT_EQ(CRenderOptimizer::m_total_memory_size - memoryBefore, optimizer.Grids()->MemorySize());
}

TEST_F(PropGrids, PlacementChoosesTheGridByMaximumDistance)
{
    Build(vector3(0, 0, 0), vector3(999, 10, 999)); // squares from 32.4, maximum radius 16.2
    const CProp* nearProp = Placed("*Pos = { 100, 0, 100 }\n*p_md = 16");
    const CProp* farProp  = Placed("*Pos = { 100, 0, 100 }\n*p_md = 17");
    const CProp* never    = Placed("*Pos = { 5000, 0, -5 }\n*p_md = -1");
    const auto&  grids    = optimizer.Grids()->m_Grids;
    auto         gridOf   = [](const CProp* p) { return CRenderOptimizer::HandleValue(p->m_RenderGridHandle) >> 24; };
    auto square = [](const CProp* p) { return CRenderOptimizer::HandleValue(p->m_RenderGridHandle) & 0xFFFFFF; };
    EXPECT_EQ(gridOf(nearProp), 1u);
    EXPECT_EQ(square(nearProp), unsigned(grids[0]->SquareIndex(vector3(100, 0, 100))));
    EXPECT_EQ(gridOf(farProp), 2u);
    // Beyond every grid: the last, its position clamped into the world.
    EXPECT_EQ(gridOf(never), unsigned(grids.size()));
    EXPECT_EQ(square(never), 0u);
    // Removal unlinks and clears; without a level nothing is placed.
    CProp* p = props[0].get();
    optimizer.RemoveProp(*p, p->m_RenderGridHandle);
    EXPECT_EQ(p->m_RenderGridHandle, nullptr);
    EXPECT_EQ(grids[0]->m_pSquares[grids[0]->SquareIndex(vector3(100, 0, 100))].m_pFirst, nullptr);
    CRenderOptimizer unset;
    unset.AddProp(*p, p->m_RenderGridHandle);
    EXPECT_EQ(p->m_RenderGridHandle, nullptr);
    // Rebuilt grids leave no prop naming a freed square.
    optimizer.Setup(&level);
    EXPECT_EQ(farProp->m_RenderGridHandle, nullptr);
    EXPECT_EQ(never->m_RenderGridHandle, nullptr);
}

TEST_F(PropGrids, PropPassTestsDistanceStrictlyAndSkipsPropsBehindTheCamera)
{
    Build(vector3(-500, 0, -500), vector3(500, 10, 500));
    const vector3 forward(0, 0, -1); // looking along -Z
    struct Case
    {
        const char* name;
        vector3     eye;
        vector3     look;
        size_t      draws;
    };
    // One prop at the origin, radius 2, fading from 39 to 40.
    Placed("*Pos = { 0, 0, 0 }\n*p_nd = 39");
    const Case cases[] = {
        {"in front", vector3(0, 0, 20), forward, 1},
        {"exactly at the maximum", vector3(0, 0, 40), forward, 0},
        {"just inside the maximum", vector3(0, 0, 39.99f), forward, 1},
        {"at the maximum by X and Z", vector3(24, 0, 32), forward, 0},
        {"beyond by Y alone", vector3(0, 40, 0.5f), forward, 0},
        {"behind, sphere across the camera's plane", vector3(0, 0, -1.9f), forward, 1},
        {"behind, sphere wholly past the plane", vector3(0, 0, -2.0f), forward, 0},
        {"far behind", vector3(0, 0, -20), forward, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int checks  = DebugEventCounters::PropRenderChecks.m_Count;
        const int renders = DebugEventCounters::PropRenders.m_Count;
        EXPECT_EQ(Draw(c.eye, c.look), c.draws);
        EXPECT_EQ(DebugEventCounters::PropRenderChecks.m_Count - checks, 1);
        EXPECT_EQ(DebugEventCounters::PropRenders.m_Count - renders, int(c.draws));
    }
}

TEST_F(PropGrids, PassFindsPropsOnlyInTheCamerasBlockOfSquares)
{
    Build(vector3(0, 0, 0), vector3(999, 10, 999));
    // Twenty props along X, every 40 units, in the first grid (squares of
    // 32.4, maximum radius 16.2).
    for (int i = 0; i < 20; ++i)
        Placed("*Pos = { " + std::to_string(20 + 40 * i) + ", 0, 20 }\n*p_nd = 5\n*p_md = 15");
    const int checks = DebugEventCounters::PropRenderChecks.m_Count;
    EXPECT_EQ(Draw(vector3(420, 0, 30), vector3(0, 0, -1)), 1u);
    // The camera's column 12 and its neighbours (x from 356.4 to 453.6)
    // hold the props at 380 and 420 only.
    EXPECT_EQ(DebugEventCounters::PropRenderChecks.m_Count - checks, 2);
    EXPECT_NEAR(mesh.m_Draws[0].m_Alpha, 1.0f - (100.0f - 25.0f) / (225.0f - 25.0f), 1e-5f);
}
