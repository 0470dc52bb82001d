/*
 * Checks ray and sphere casts against collision octrees, first on single faces and then through
 * whole trees. The mesh helpers build a TOOLS_CollMesh, LoadMesh turns it into a LoadedOctree, and
 * the queries write their contact into a CCollision made by FreshOctree. The time already in that
 * record is the bar a FindBetter query must beat, so the random test renews its records between
 * searches. BruteRay and BruteSphere give the reference results there.
 */
#include "CollisionTestSupport.h"

#include <random>

namespace
{
// The triangle P (0, 0, 0), Q (0, 0, 10), R (10, 0, 0), facing up: edge 0
// lies along x = 0, edge 2 along z = 0.
TOOLS_CollMesh Corner(u32 word = 0)
{
    TOOLS_CollMesh m;
    // The corner order makes the face point up: (Q - P) x (R - P) = (0, 0, 10) x (10, 0, 0) = (0,
    // 100, 0). Swapping two corners would turn its front away from casts that come from above.
    AddTriangle(m, vector3(0, 0, 0), vector3(0, 0, 10), vector3(10, 0, 0), word);
    return m;
}

// A face as large as the test needs, facing up at y = 0.
TOOLS_CollMesh Floor()
{
    TOOLS_CollMesh m;
    // Both faces wind so that their normals point to +y, and they share the diagonal through the
    // origin.
    AddTriangle(m, vector3(-50, 0, -50), vector3(-50, 0, 50), vector3(50, 0, -50));
    AddTriangle(m, vector3(50, 0, -50), vector3(-50, 0, 50), vector3(50, 0, 50));
    return m;
}

// Contact times are fractions of the movement, so 100000 lies beyond any real hit and FindBetter
// accepts the first one. A smaller time plays the part of a contact found earlier.
CCollision FreshOctree(float time = 100000.0f)
{
    CCollision c;
    c.m_Contact.m_Time = time;
    return c;
}

vector3 RandomVector(std::mt19937& rng, float lo, float hi)
{
    std::uniform_real_distribution<float> d(lo, hi);
    // The declarators are evaluated from left to right, so x, y and z take their draws in a fixed
    // order. Drawing inside the constructor's argument list would leave that order to the
    // compiler.
    const float                           x = d(rng), y = d(rng), z = d(rng);
    return vector3(x, y, z);
}

TOOLS_CollMesh RandomMesh(std::mt19937& rng, int faces, float extent, float size)
{
    TOOLS_CollMesh m;
    for (int i = 0; i < faces; i++)
    {
        const vector3 a = RandomVector(rng, 0.0f, extent);
        // The other two corners lie within size of a on each axis, so a face can reach past the 0
        // to extent box. The flags from bit 16 up cycle through 0, 1 and 2.
        AddTriangle(m, a, a + RandomVector(rng, -size, size), a + RandomVector(rng, -size, size), u32(i % 3) << 16);
    }
    return m;
}

// Replaces the face mask, which is shared by all octrees, for one scope. The destructor restores
// the old mask even when a failed ASSERT returns early, so later tests are not affected.
class MaskScope
{
public:
    explicit MaskScope(u8 mask) : m_Old(CollisionOctree::NonCollidingFaceFlags())
    {
        CollisionOctree::SetNonCollidingFaceFlags(mask);
    }
    ~MaskScope() { CollisionOctree::SetNonCollidingFaceFlags(m_Old); }

private:
    u8 m_Old;
};
} // namespace

TEST(CollisionOctreeFaces, RayCases)
{
    LoadedOctree o = LoadMesh(Corner());
    ASSERT_TRUE(o.loaded);
    const CollisionOctree::CFace& f = o->Face(0);
    // The times follow from a skin 0.01 above the plane: from height 1, a movement of -0.995 meets
    // it at 0.99 / 0.995. If the ray is outside the face there, the crossing of the plane itself
    // counts: (-1, 1, 5) moving (1.5, -1.5, 0) is at x = -0.01 in the skin, but at x = 0 when y is
    // 0, at time 2/3.
    const struct
    {
        const char* what;
        vector3     start, movement;
        bool        hit;
        float       time;
    } cases[] = {
        {"starts in the skin", {2, 0.005f, 2}, {0, -1, 0}, true, 0.0f},
        {"starts behind the skin", {2, -0.02f, 2}, {0, -1, 0}, false, 0},
        {"starts just behind, moves back", {2, -0.005f, 2}, {0, -1, 0}, true, 0.0f},
        {"parallel", {2, 0.005f, 2}, {1, 0, 0}, false, 0},
        {"away from the front", {2, 0.5f, 2}, {0, 1, 0}, false, 0},
        {"stops at the skin", {2, 1, 2}, {0, -0.995f, 0}, true, 0.99f / 0.995f},
        {"skin point outside, crossing inside", {-1, 1, 5}, {1.5f, -1.5f, 0}, true, 2.0f / 3.0f},
        {"just within an edge's tolerance", {-0.0009f, 1, 5}, {0, -2, 0}, true, 0.495f},
        {"beyond an edge's tolerance", {-0.0011f, 1, 5}, {0, -2, 0}, false, 0},
    };
    for (const auto& c : cases)
    {
        CCollision r = FreshOctree();
        EXPECT_EQ(f.FindCollisionWithRay(r, c.start, c.movement), c.hit) << c.what;
        if (!c.hit)
            continue;
        EXPECT_NEAR(r.m_Contact.m_Time, c.time, 1e-5f) << c.what;
        EXPECT_EQ(r.m_Face, &f);
        EXPECT_EQ(r.m_Contact.m_Normal, f.m_Normal);
        if (c.time == 0.0f)
        {
            EXPECT_EQ(r.m_Contact.m_Point, c.start) << c.what; // the start itself
        }
        // No contact is earlier than time 0, so this record must refuse even the casts that start
        // in the skin.
        CCollision zero = FreshOctree(0.0f);
        EXPECT_FALSE(f.FindBetterCollisionWithRay(zero, c.start, c.movement)) << c.what;
    }
}

TEST(CollisionOctreeFaces, SphereCases)
{
    const u32 edge0 = 1u << 30, vertex0 = 1u << 27;
    // The heights come from the radius of 0.5. Beside edge 0 at x = -0.3 the centre stops at
    // sqrt(0.25 - 0.09) = 0.4; at (-0.3, -0.1) vertex 0 stops it at sqrt(0.25 - 0.09 - 0.01). A
    // sphere that already overlaps the face at 0.3 stays there. A vertex hit leaves the edge index
    // at -1.
    const struct
    {
        const char* what;
        u32         word;
        vector3     start, movement;
        bool        hit;
        float       y; // the centre's height at the contact
        int         edge, vertex;
    } cases[] = {
        {"touching the inside", 0, {2, 0.3f, 2}, {0, -1, 0}, true, 0.3f, -1, -1},
        {"plane", 0, {2, 3, 2}, {0, -4, 0}, true, 0.5f, -1, -1},
        {"behind the plane", 0, {2, -0.1f, 2}, {0, -1, 0}, false, 0, -1, -1},
        {"middle of edge 0", 0, {-0.3f, 3, 5}, {0, -4, 0}, true, 0.4f, 0, -1},
        {"edge 0 switched off", edge0, {-0.3f, 3, 5}, {0, -4, 0}, false, 0, -1, -1},
        {"vertex 0 through its edges", edge0, {-0.3f, 3, -0.1f}, {0, -4, 0}, true, x_sqrt(0.15f), -1, 0},
        {"vertex 0 switched off too", edge0 | vertex0, {-0.3f, 3, -0.1f}, {0, -4, 0}, false, 0, -1, -1},
    };
    for (const auto& c : cases)
    {
        LoadedOctree o = LoadMesh(Corner(c.word));
        ASSERT_TRUE(o.loaded);
        const CollisionOctree::CFace& f = o->Face(0);
        const CSphereCast             cast(c.start, 0.5f, c.movement);
        CCollision                    r = FreshOctree();
        ASSERT_EQ(f.FindCollisionFromSphere(r, cast), c.hit) << c.what;
        if (!c.hit)
            continue;
        vector3 centre;
        r.m_Contact.GetMovePoint(centre, c.start, c.movement);
        EXPECT_NEAR(centre.y, c.y, 1e-4f) << c.what;
        EXPECT_EQ(r.m_HitEdgeIndex, c.edge) << c.what;
        EXPECT_EQ(r.m_HitVertexIndex, c.vertex) << c.what;
        if (c.y == 0.3f)
        {
            EXPECT_EQ(r.m_Contact.m_Point, vector3(2, 0, 2)); // on the plane under the centre
        }
        // The copy already holds this contact's time, and only a strictly earlier contact is
        // better.
        CCollision same = r;
        EXPECT_FALSE(f.FindBetterCollisionFromSphere(same, cast)) << c.what;
        CCollision zero = FreshOctree(0.0f);
        EXPECT_FALSE(f.FindBetterCollisionFromSphere(zero, cast)) << c.what;
    }
}

TEST(CollisionOctreeFaces, TheMaskHidesFlaggedFaces)
{
    LoadedOctree o = LoadMesh(Corner(2u << 16));
    ASSERT_TRUE(o.loaded);
    CCollision r = FreshOctree();
    {
        // The face carries flag 2, which this mask names. The mask of 4 below shares no bit with
        // it, so the ray then hits.
        MaskScope hide(2);
        EXPECT_FALSE(o->FindCollisionFromRay(r, vector3(2, 1, 2), vector3(0, -2, 0)));
        EXPECT_FALSE(o->FindCollisionFromSphere(r, CSphereCast(vector3(2, 1, 2), 0.5f, vector3(0, -2, 0))));
    }
    {
        MaskScope other(4);
        EXPECT_TRUE(o->FindCollisionFromRay(r, vector3(2, 1, 2), vector3(0, -2, 0)));
    }
}

// Every cast through the octree finds what testing every face finds.
TEST(CollisionOctreeQueries, AgreeWithEveryFaceTested)
{
    // The fixed seed repeats the same engine output on each run. Both meshes draw from this one
    // generator, so a change to the first one's casts also changes the second mesh.
    std::mt19937 rng(31);
    const struct
    {
        const char* what;
        float       extent, size;
    } meshes[] = {{"with a lookup", 60.0f, 8.0f}, {"small root", 8.0f, 1.5f}};
    for (const auto& m : meshes)
    {
        TOOLS_CollOptions options;
        options.leafFaces = 6;
        options.maxDepth  = 5;
        LoadedOctree o    = LoadMesh(RandomMesh(rng, 800, m.extent, m.size), options);
        ASSERT_TRUE(o.loaded) << m.what;
        EXPECT_EQ(o->m_Frame.m_Lookup != nullptr, m.extent > 10.0f);
        int hits = 0;
        for (int i = 0; i < 600; i++)
        {
            const vector3 s    = RandomVector(rng, -0.1f * m.extent, 1.1f * m.extent);
            // One cast in three is short: with extent 60 it moves at most 6 along an axis instead
            // of 36.
            const float   span = (i % 3 == 0 ? 0.1f : 0.6f) * m.extent;
            const vector3 d    = RandomVector(rng, -span, span);
            const float   r    = (i % 4 == 0) ? 0.05f : 0.3f * m.size;
            CCollision    want = FreshOctree(), got = FreshOctree(), better = FreshOctree();
            const bool    rayHit = BruteRay(*o, want, s, d);
            ASSERT_EQ(o->FindCollisionFromRay(got, s, d), rayHit) << m.what << " ray " << i;
            ASSERT_EQ(o->FindBetterCollisionFromRay(better, s, d), rayHit) << m.what << " ray " << i;
            if (rayHit)
            {
                // Only the hit and its time are compared, so the tree may report another face when
                // two are met at the same time.
                EXPECT_NEAR(got.m_Contact.m_Time, want.m_Contact.m_Time, 1e-5f) << m.what << " ray " << i;
                EXPECT_NEAR(better.m_Contact.m_Time, want.m_Contact.m_Time, 1e-5f) << m.what << " ray " << i;
                hits++;
            }
            const CSphereCast cast(s, r, d);
            // The ray's times must not carry over, or better would refuse a sphere contact that
            // comes later than the ray's.
            want = FreshOctree(), got = FreshOctree(), better = FreshOctree();
            const bool sphereHit = BruteSphere(*o, want, cast);
            ASSERT_EQ(o->FindCollisionFromSphere(got, cast), sphereHit) << m.what << " sphere " << i;
            ASSERT_EQ(o->FindBetterCollisionFromSphere(better, cast), sphereHit) << m.what << " sphere " << i;
            if (sphereHit)
            {
                EXPECT_NEAR(got.m_Contact.m_Time, want.m_Contact.m_Time, 1e-5f) << m.what << " sphere " << i;
                EXPECT_NEAR(better.m_Contact.m_Time, want.m_Contact.m_Time, 1e-5f) << m.what << " sphere " << i;
                hits++;
            }
        }
        EXPECT_GT(hits, 100) << m.what; // the cases do meet the mesh
    }
}

TEST(CollisionOctreeQueries, FindBetterKeepsAnEarlierContact)
{
    LoadedOctree o = LoadMesh(Floor());
    ASSERT_TRUE(o.loaded);
    CCollision c = FreshOctree(0.1f);
    // The sphere would touch at (5 - 1) / 10 = 0.4 and the ray near 0.5, both later than the 0.1
    // held, so the record must stay as it is.
    EXPECT_FALSE(o->FindBetterCollisionFromSphere(c, CSphereCast(vector3(0, 5, 0), 1.0f, vector3(0, -10, 0))));
    EXPECT_FALSE(o->FindBetterCollisionFromRay(c, vector3(0, 5, 0), vector3(0, -10, 0)));
    EXPECT_EQ(c.m_Contact.m_Time, 0.1f);
    c = FreshOctree(0.5f);
    EXPECT_TRUE(o->FindBetterCollisionFromSphere(c, CSphereCast(vector3(0, 5, 0), 1.0f, vector3(0, -10, 0))));
    EXPECT_NEAR(c.m_Contact.m_Time, 0.4f, 1e-5f);
    // A cast far outside the quantisation range is limited to its edge.
    c = FreshOctree();
    EXPECT_FALSE(o->FindBetterCollisionFromSphere(c, CSphereCast(vector3(-5000, 5, 0), 1.0f, vector3(0, -10, 0))));
}

TEST(CollisionOctreeQueries, SignedDistanceAndRadius)
{
    LoadedOctree floor = LoadMesh(Floor());
    ASSERT_TRUE(floor.loaded);
    EXPECT_NEAR(floor->SignedDistanceToBoundary(vector3(1, 2, 3)), 2.0f, 1e-5f);
    EXPECT_NEAR(floor->SignedDistanceToBoundary(vector3(1, -2, 3)), -2.0f, 1e-5f);

    LoadedOctree corner = LoadMesh(Corner());
    ASSERT_TRUE(corner.loaded);
    // Outside edge 0 and before vertex 0 along it: the distance to vertex 0.
    EXPECT_NEAR(corner->SignedDistanceToBoundary(vector3(-3, 4, -1)), x_sqrt(26.0f), 1e-4f);
    EXPECT_NEAR(corner->SignedDistanceToBoundary(vector3(-3, -4, -1)), -x_sqrt(26.0f), 1e-4f);
    // Beside edge 0, halfway along it.
    EXPECT_NEAR(corner->SignedDistanceToBoundary(vector3(-3, 4, 5)), 5.0f, 1e-4f);
    // The square of 1e35 is too large for a float; the expected answer is then exactly 1e30, not
    // infinity.
    EXPECT_EQ(corner->SignedDistanceToBoundary(vector3(1e35f, 0, 0)), 1e30f);

    // Radius needs only the bounds, so no mesh is loaded. It is the distance from the origin to
    // the farthest corner, here (3, -2, -2) or (3, -2, 2): 9 + 4 + 4 = 17.
    CCollisionOctree bounds;
    bounds.m_Bounds.m_Min = vector3(-1, -2, -2);
    bounds.m_Bounds.m_Max = vector3(3, 1, 2);
    EXPECT_FLOAT_EQ(bounds.Radius(), x_sqrt(17.0f));
}
