// The collision shapes in the debug view: each part's wire frame where the
// part stands in the world, in its colour, with the actor's axes and the
// octree's faces and cells as the collision rendering settings ask.
#include "CollisionTestSupport.h"
#include "actors/Actor.h"
#include "collision/CollisionGeometry.h"
#include "collision/parts/BoxCollisionPart.h"
#include "collision/parts/CylinderCollisionPart.h"
#include "collision/parts/SphereCollisionPart.h"
#include "debug/DebugSettings.h"
#include "engine/gfx/PS2_DrawState.h"
#include "render/DebugPrimitives.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
struct DrawnPoint
{
    vector3 world;
    color   col;
};
std::vector<DrawnPoint> s_Drawn;

bool SameColour(color a, color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// The lines as they would land in the world through the drawing matrix.
void TakeDrawnLines(int count, const vector3* points, const color* colours, u32)
{
    for (int i = 0; i < count; i++)
        s_Drawn.push_back({s_VertexL2W.TransformPoint(points[i]), colours[i]});
}

class CollisionDrawing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Saved = DebugSettings::CollisionRendering;
        s_Drawn.clear();
        s_VertexL2W.Identity();
        Rendering::SetLineSink(TakeDrawnLines);
    }
    void TearDown() override
    {
        Rendering::SetLineSink(nullptr);
        DebugSettings::CollisionRendering             = m_Saved;
        CCollisionOctree::m_DebugMaxRenderingDistance = 0.0f;
    }
    // The points of one colour, and whether all lie in the box lo..hi.
    static int Count(color c, const vector3& lo = vector3(-1e9f, -1e9f, -1e9f),
                     const vector3& hi = vector3(1e9f, 1e9f, 1e9f))
    {
        int n = 0;
        for (const DrawnPoint& p : s_Drawn)
            if (SameColour(p.col, c))
            {
                const vector3& w = p.world;
                if (w.x < lo.x - 1e-4f || w.y < lo.y - 1e-4f || w.z < lo.z - 1e-4f || w.x > hi.x + 1e-4f ||
                    w.y > hi.y + 1e-4f || w.z > hi.z + 1e-4f)
                    return -1;
                n++;
            }
        return n;
    }

    DebugSettings::CCollisionRenderSettings m_Saved;
};
} // namespace

TEST_F(CollisionDrawing, PartsDrawAtTheirPlaceInTheWorldAndDisabledOnesInGrey)
{
    CActor actor;
    actor.SetPosition(10.0f, 0.0f, 0.0f);
    actor.m_pCollisionGeometry = new CCollisionGeometry;
    actor.m_pCollisionGeometry->AddPart(new CBoxCollisionPart(vector3(0.5f, 1.0f, 0.5f)), vector3(2, 0, 0), actor);
    CCollisionPart* ball = actor.m_pCollisionGeometry->AddPart(new CSphereCollisionPart, vector3(0, 3, 0), actor);
    actor.m_pCollisionGeometry->AddPart(new CCylinderCollisionPart(vector3(2, 4, 2)), vector3(0, 0, -5), actor);
    ball->m_Enabled = 0;
    actor.SetCollides(true);
    ASSERT_TRUE(actor.Collides());

    const color red(255, 0, 0, 255), grey(40, 40, 40, 255);
    actor.RenderCollisionGeometry(color(200, 200, 0, 255));
    // The box's twelve edges about (12, 0, 0), the cylinder about (10, 0, -5).
    int box = 0, cylinder = 0;
    for (const DrawnPoint& p : s_Drawn)
        if (SameColour(p.col, color(200, 200, 0, 255)))
        {
            const vector3 w = p.world;
            box += w.x >= 11.4999f && w.x <= 12.5001f && w.y >= -1.0001f && w.y <= 1.0001f && w.z >= -0.5001f &&
                   w.z <= 0.5001f;
            cylinder += w.x >= 8.9999f && w.x <= 11.0001f && w.y >= -2.0001f && w.y <= 2.0001f && w.z >= -6.0001f &&
                        w.z <= -3.9999f;
        }
    EXPECT_EQ(box, 24);
    EXPECT_GT(cylinder, 24);
    EXPECT_EQ(box + cylinder, Count(color(200, 200, 0, 255)));
    // The disabled ball: an ellipsoid of radius 1 about (10, 3, 0), in grey.
    EXPECT_GT(Count(grey, vector3(9, 2, -1), vector3(11, 4, 1)), 0);
    EXPECT_EQ(Count(red), 0);

    // The axes, and the bounding sphere about the actor.
    s_Drawn.clear();
    DebugSettings::CollisionRendering.m_AxesLength      = 2.0f;
    DebugSettings::CollisionRendering.m_BoundingSpheres = true;
    actor.m_BoundingRadius                              = 7.0f;
    actor.RenderCollisionGeometry(color(200, 200, 0, 255));
    EXPECT_EQ(Count(red, vector3(10, 0, 0), vector3(12, 0, 0)), 2);
    EXPECT_EQ(Count(color(0, 0, 255, 255), vector3(10, 0, 0), vector3(10, 0, 2)), 2);
    EXPECT_GT(Count(color(140, 80, 0, 255), vector3(3, -7, -7), vector3(17, 7, 7)), 0);

    // An actor that neither collides nor is a region draws nothing.
    s_Drawn.clear();
    actor.SetCollides(false);
    actor.RenderCollisionGeometry(color(200, 200, 0, 255));
    EXPECT_TRUE(s_Drawn.empty());
}

TEST_F(CollisionDrawing, OctreesDrawTheirFacesNearTheFocusAndTheirCells)
{
    TOOLS_CollMesh mesh;
    AddTriangle(mesh, vector3(0, 0, 0), vector3(0, 0, 10), vector3(10, 0, 0));
    AddTriangle(mesh, vector3(100, 0, 0), vector3(100, 0, 10), vector3(110, 0, 0));
    LoadedOctree o = LoadMesh(mesh);
    ASSERT_TRUE(o.loaded);
    const color c(200, 200, 200, 255);
    o->Render(c);
    EXPECT_TRUE(s_Drawn.empty()); // neither switch on

    DebugSettings::CollisionRendering.m_Faces = true;
    o->Render(c);
    EXPECT_EQ(Count(c), 12);
    s_Drawn.clear();
    CCollisionOctree::m_DebugMaxRenderingDistance = 20.0f;
    CCollisionOctree::m_DebugMaxRenderingPoint    = vector3(105, 0, 15);
    o->Render(c);
    EXPECT_EQ(Count(c, vector3(100, 0, 0), vector3(110, 0, 10)), 6);

    s_Drawn.clear();
    DebugSettings::CollisionRendering.m_Faces   = false;
    DebugSettings::CollisionRendering.m_Octrees = true;
    o->Render(c);
    // Whole cubes: twelve edges, 24 points, for each leaf holding faces.
    EXPECT_GT(Count(c), 0);
    EXPECT_EQ(Count(c) % 24, 0);
}
