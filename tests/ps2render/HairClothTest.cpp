// Hair and cloth: the collision chunk's records and the primitives'
// pushes, the simulation's steps against hand-computed positions, the hair
// chunk's settings and checks, and a banner on a skinned arm simulated into
// the frame's skinned output.
#include "base/Iff.h"
#include "engine/PS2_Engine.h"
#include "lib/DynamicGeomWriter.h"
#include "lib/GeomWriter.h"
#include "lib/HairWriter.h"
#include "lib/IffWriter.h"
#include "lib/TempDir.h"
#include "lib/ToolsCommon.h"
#include "ps2render/PS2MaterialManager.h"
#include "ps2render/PS2RenderManager.h"
#include "ps2render/TransformInfo.h"
#include "ps2render/cloth/PS2HairExtension.h"
#include "ps2render/meshes/DynamicMesh.h"
#include "ps2render/meshes/DynamicMeshResource.h"
#include "render/DebugPrimitives.h"
#include "support/PrintCapture.h"
#include "support/ScopedGlobals.h"
#include "support/Vu1ChainDraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace
{
TOOLS_HairPrimitive Capsule(float radius, float inflation = 0.0f, bool inflated = false)
{
    TOOLS_HairPrimitive p;
    p.kind      = TOOLS_HairPrimitive::CAPSULE;
    p.bones     = {{0, 1.0f}};
    p.v[4]      = 1.0f; // half axis (0, 1, 0)
    p.radius    = radius;
    p.inflation = inflation;
    p.inflated  = inflated;
    return p;
}
TOOLS_HairPrimitive Sphere(float radius, float inflation = 0.0f, bool inflated = false)
{
    TOOLS_HairPrimitive p;
    p.kind      = TOOLS_HairPrimitive::SPHERE;
    p.bones     = {{0, 1.0f}};
    p.radius    = radius;
    p.inflation = inflation;
    p.inflated  = inflated;
    return p;
}
TOOLS_HairPrimitive Plane()
{
    TOOLS_HairPrimitive p;
    p.kind   = TOOLS_HairPrimitive::PLANE;
    p.v[1]   = 1.0f;
    p.radius = 2.0f;
    return p;
}

bool Parse(CHairExtension& hair, const std::vector<u8>& bytes)
{
    return hair.ParseCollision(bytes.data(), bytes.size());
}

void ExpectNear(const vector3& a, const vector3& b, float eps = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// An extension over N particles of its own, all free.
struct Particles
{
    explicit Particles(int n) : previous(size_t(n)), current(size_t(n)), normals(size_t(n), vector3(9, 9, 9))
    {
        hair.m_VertexCount = n;
        hair.m_Flexibility.assign(size_t(n), 1.0f);
        hair.m_FaceCounters.assign(size_t(n), 0);
        hair.m_pPrevious = previous.data();
        hair.m_pCurrent  = current.data();
        hair.m_pNormals  = normals.data();
    }
    PS2CHairExtension    hair;
    std::vector<vector3> previous, current, normals;
};
} // namespace

// The collision chunk: the extended total reads inflations (halved, then
// kept within 0 to 1.5), the plain one reads records four bytes shorter; a
// thin capsule or sphere takes no entry; capsules, planes, spheres in order.
TEST(HairCollision, RecordsInflationsAndOrder)
{
    {
        CHairExtension  hair;
        std::vector<u8> bytes = TOOLS_HcolChunk({Sphere(0.5f, -2.0f, true), Plane(), Capsule(0.25f, 5.0f, true)});
        ASSERT_TRUE(Parse(hair, bytes));
        s32 total = 0;
        std::memcpy(&total, bytes.data(), 4);
        EXPECT_EQ(total, -3);
        ASSERT_EQ(hair.m_PrimitiveCount, 3);
        EXPECT_EQ(hair.m_Primitives.size(), 4u); // and the floor's entry
        const int types[3] = {CCollisionPrimitive::TYPE_CAPSULE, CCollisionPrimitive::TYPE_PLANE,
                              CCollisionPrimitive::TYPE_SPHERE};
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(hair.m_Primitives[size_t(k)]->m_Type, types[k]);
        const auto* c = static_cast<CCollisionCapsule*>(hair.m_Primitives[0]);
        EXPECT_FLOAT_EQ(c->m_Inflation, 1.5f);
        EXPECT_FLOAT_EQ(c->m_BoundingRadius, 1.25f);
        EXPECT_FLOAT_EQ(c->m_EffectiveRadiusSq, 0.0625f);
        EXPECT_FLOAT_EQ(static_cast<CCollisionSphere*>(hair.m_Primitives[2])->m_Inflation, 0.0f);
        EXPECT_FLOAT_EQ(static_cast<CCollisionPlane*>(hair.m_Primitives[1])->m_WorldDistance, 2.0f);
    }
    {
        CHairExtension        hair;
        const std::vector<u8> plain = TOOLS_HcolChunk({Capsule(0.25f, 1.0f), Plane(), Sphere(0.5f, 1.0f)});
        const std::vector<u8> extended =
            TOOLS_HcolChunk({Capsule(0.25f, 1.0f, true), Plane(), Sphere(0.5f, 1.0f, true)});
        EXPECT_EQ(extended.size() - plain.size(), 8u);
        ASSERT_TRUE(Parse(hair, plain));
        EXPECT_FLOAT_EQ(static_cast<CCollisionCapsule*>(hair.m_Primitives[0])->m_Inflation, 0.0f);
        EXPECT_FLOAT_EQ(static_cast<CCollisionSphere*>(hair.m_Primitives[2])->m_Inflation, 0.0f);
    }
    {
        CHairExtension hair;
        ASSERT_TRUE(Parse(hair, TOOLS_HcolChunk({Capsule(0.0f), Plane(), Sphere(0.0001f), Sphere(0.5f)})));
        EXPECT_EQ(hair.m_PrimitiveCount, 2);
        EXPECT_EQ(hair.m_Primitives[0]->m_Type, CCollisionPrimitive::TYPE_PLANE);
        EXPECT_EQ(hair.m_Primitives[1]->m_Type, CCollisionPrimitive::TYPE_SPHERE);
        EXPECT_EQ(hair.m_Primitives.size(), 5u);
    }
}

// Damaged collision chunks are refused whole: counts past the total, four
// bones, a bone the skeleton lacks, a record cut short.
TEST(HairCollision, DamagedChunksLeaveNoPrimitives)
{
    struct Case
    {
        const char*                           name;
        std::function<void(std::vector<u8>&)> damage;
        s32                                   skeleton;
    };
    const Case cases[] = {
        {"counts past the total", [](std::vector<u8>& b) { b[0] = 1; }, 0},
        {"four bones", [](std::vector<u8>& b) { b[8] = 4; }, 0},
        {"bone beyond the skeleton", [](std::vector<u8>& b) { b[12] = 5; }, 2},
        {"short", [](std::vector<u8>& b) { b.resize(b.size() - 2); }, 0},
    };
    for (const Case& c : cases)
    {
        std::vector<u8> bytes = TOOLS_HcolChunk({Capsule(0.5f), Sphere(0.5f)});
        c.damage(bytes);
        CHairExtension hair;
        hair.m_SkeletonBones = c.skeleton;
        EXPECT_FALSE(Parse(hair, bytes)) << c.name;
        EXPECT_EQ(hair.m_PrimitiveCount, 0) << c.name;
        EXPECT_FALSE(hair.m_Why.empty()) << c.name;
    }
}

// The pushes: a sphere's centre goes along +x; a capsule at t = 1 takes the
// end cap's strict test and at t = 0.999 the side's inclusive one; its bound
// does not grow with inflation; a plane ignores -0.00005.
TEST(HairCollision, IntersectionCases)
{
    CCollisionSphere s;
    s.m_WorldCentre       = vector3(1, 2, 3);
    s.m_EffectiveRadius   = 0.5f;
    s.m_EffectiveRadiusSq = 0.25f;
    CCollisionCapsule c;
    c.m_WorldHalfAxis     = vector3(0, 1, 0);
    c.m_HalfAxisLengthSq  = 1.0f;
    c.m_EffectiveRadius   = 0.5f;
    c.m_EffectiveRadiusSq = 0.25f;
    c.m_BoundingRadius    = 1.5f;
    c.m_BoundingRadiusSq  = 2.25f;
    CCollisionCapsule fat = c;
    fat.m_EffectiveRadius = 3.0f, fat.m_EffectiveRadiusSq = 9.0f;
    CCollisionPlane plane; // y >= 0
    struct Case
    {
        const char*          name;
        CCollisionPrimitive* prim;
        vector3              point;
        bool                 hit;
        vector3              result;
    };
    const Case cases[] = {
        {"sphere centre", &s, vector3(1, 2, 3), true, vector3(1.5f, 2, 3)},
        {"sphere inside", &s, vector3(1, 2.25f, 3), true, vector3(1, 2.5f, 3)},
        {"sphere surface", &s, vector3(1, 2.5f, 3), false, vector3()},
        {"capsule t = 1", &c, vector3(0.5f, 1, 0), false, vector3()},
        {"capsule t = 0.999", &c, vector3(0.5f, 0.999f, 0), true, vector3(0.5f, 0.999f, 0)},
        {"capsule side", &c, vector3(0.25f, 0.5f, 0), true, vector3(0.5f, 0.5f, 0)},
        {"capsule + cap", &c, vector3(0, 1.25f, 0), true, vector3(0, 1.5f, 0)},
        {"capsule - cap", &c, vector3(0, -1.25f, 0), true, vector3(0, -1.5f, 0)},
        {"capsule cap end", &c, vector3(0, 1, 0), true, vector3(0, 1 + 0.5f / 1.5f, 0)},
        {"fat capsule bound", &fat, vector3(0, 2, 0), false, vector3()},
        {"plane -0.00005", &plane, vector3(0, -0.00005f, 0), false, vector3()},
        {"plane -0.5", &plane, vector3(3, -0.5f, 1), true, vector3(3, 0, 1)},
    };
    for (const Case& k : cases)
    {
        vector3 p = k.point;
        EXPECT_EQ(k.prim->Intersect(&p, &p), k.hit) << k.name;
        if (k.hit)
            ExpectNear(p, k.result);
        else
            EXPECT_EQ(p, k.point) << k.name;
    }
    plane.m_Enabled = 0;
    vector3 below(0, -1, 0);
    EXPECT_FALSE(plane.Intersect(&below, &below));
}

// Following the bones: weights summed as stored, the radius grown by this
// and the last step's horizontal movement (each at most 5), planes
// normalised or given y = 1.
TEST(HairCollision, UpdatesFollowTheBones)
{
    matrix4 bones[2];
    bones[0].Identity();
    bones[1].Identity();
    bones[0].SetTranslation(vector3(3, 0, 0));
    bones[1].SetTranslation(vector3(0, 7, 4));
    CCollisionSphere s;
    s.m_BoneCount      = 2;
    s.m_BoneIndices[1] = 1;
    s.m_BoneWeights[0] = s.m_BoneWeights[1] = 1.0f;
    s.m_Radius                              = 0.5f;
    s.m_Inflation                           = 0.5f;
    vector4 history(0, 0, 0, 1.0f);
    s.Update(bones, &history);
    ExpectNear(s.m_WorldCentre, vector3(3, 7, 4));
    EXPECT_FLOAT_EQ(s.m_EffectiveRadius, 0.5f + 0.5f * (5.0f + 1.0f));
    EXPECT_EQ(history, vector4(3, 7, 4, 5.0f));
    s.Update(bones, &history);
    EXPECT_FLOAT_EQ(s.m_EffectiveRadius, 0.5f + 0.5f * 5.0f);

    CCollisionCapsule c;
    c.m_BoneCount      = 1;
    c.m_BoneWeights[0] = 1.0f;
    c.m_LocalHalfAxis  = vector3(0, 2, 0);
    vector4 h(3, 0, 0, 0);
    c.Update(bones, &h);
    ExpectNear(c.m_WorldCentre, vector3(3, 0, 0));
    ExpectNear(c.m_WorldHalfAxis, vector3(0, 2, 0));

    CCollisionPlane p;
    p.m_BoneCount      = 1;
    p.m_BoneWeights[0] = 2.0f;
    p.m_LocalNormal    = vector3(0, 1, 0);
    p.m_LocalDistance  = 1.0f;
    p.m_BoneIndices[0] = 1;
    p.Update(bones, nullptr);
    ExpectNear(p.m_WorldNormal, vector3(0, 1, 0));
    EXPECT_FLOAT_EQ(p.m_WorldDistance, (2.0f * (1.0f - 7.0f)) / 2.0f);
    p.m_BoneWeights[0] = 0.0f;
    p.Update(bones, nullptr);
    ExpectNear(p.m_WorldNormal, vector3(0, 1, 0));
}

// One step: a free particle at rest falls by the acceleration times t²,
// one moving keeps 0.98 of its velocity; a particle a primitive pushes
// loses its velocity; the floor plane never follows bones.
TEST(HairSteps, VerletCollisionAndFloor)
{
    Particles p(3);
    p.previous[0] = p.current[0] = vector3(0, 5, 0);
    p.previous[1]                = vector3(0, 5, 0);
    p.current[1]                 = vector3(0.1f, 5, 0);
    p.previous[2] = p.current[2] = vector3(0, 0.001f, 0);
    p.hair.Verlet(0.5f);
    ExpectNear(p.current[0], vector3(0, 5 - 0.005f, 0));
    ExpectNear(p.previous[0], vector3(0, 5, 0));
    ExpectNear(p.current[1], vector3(0.1f + 0.098f, 5 - 0.005f, 0));

    // A floor at y = 0 catches particle 2 (now at y -0.004).
    std::vector<u8> none = TOOLS_HcolChunk({});
    ASSERT_TRUE(p.hair.ParseCollision(none.data(), none.size()));
    p.hair.Floor(1, vector4(0, 1, 0, 0));
    p.hair.Floor(1, vector4(0, 1, 0, 0));
    EXPECT_EQ(p.hair.m_PrimitiveCount, 1);
    EXPECT_EQ(p.hair.m_FloorIndex, 0);
    p.hair.ProcessCollision(nullptr, nullptr); // the floor takes no bones
    ExpectNear(p.current[2], vector3(0, 0, 0));
    EXPECT_EQ(p.previous[2], p.current[2]);
    p.hair.Floor(0, vector4());
    EXPECT_EQ(static_cast<CCollisionPlane*>(p.hair.m_Primitives[0])->m_Enabled, 0);
    p.hair.Floor(1, vector4(0, 1, 0, -1));
    EXPECT_EQ(p.hair.m_PrimitiveCount, 1);
    EXPECT_EQ(static_cast<CCollisionPlane*>(p.hair.m_Primitives[0])->m_Enabled, 1);
    EXPECT_FLOAT_EQ(static_cast<CCollisionPlane*>(p.hair.m_Primitives[0])->m_WorldDistance, -1.0f);

    // Without a primitive table there is nowhere to put a floor.
    Particles bare(1);
    bare.hair.Floor(1, vector4(0, 1, 0, 0));
    EXPECT_EQ(bare.hair.m_PrimitiveCount, 0);
}

// The breeze blows along +x one second in twenty by the frame count and
// replaces the acceleration.
TEST(HairSteps, BreezePeriod)
{
    CHairExtension hair;
    hair.m_Gravity = -0.5f;
    const struct
    {
        unsigned frame;
        float    x;
    } cases[] = {{0, 0.4f}, {59, 0.4f}, {60, 0.0f}, {1199, 0.0f}, {1200, 0.4f}, {1259, 0.4f}, {1260, 0.0f}};
    for (const auto& c : cases)
    {
        hair.m_Acceleration = vector3(7, 7, 7);
        hair.OccasionalBreeze(c.frame);
        EXPECT_EQ(hair.m_Acceleration, vector3(c.x, -0.5f, 0)) << c.frame;
    }
}

// Normals: batch count 0 leaves them, 1 rebuilds all of them; without
// triangles, and for a degenerate triangle, they become (0, 1, 0).
TEST(HairSteps, NormalBatches)
{
    auto Triangle = [](Particles& p)
    {
        p.current[0] = vector3(0, 0, 0), p.current[1] = vector3(1, 0, 0), p.current[2] = vector3(0, 1, 0);
        const std::vector<u8> hcon = TOOLS_HconChunk({0, 1, 2});
        return p.hair.ParseConnectivity(hcon.data(), hcon.size());
    };
    {
        Particles p(3);
        p.hair.m_NormalBatchCount = 0;
        ASSERT_TRUE(Triangle(p));
        p.hair.CalculateNormals(false);
        EXPECT_EQ(p.normals[1], vector3(9, 9, 9));
    }
    {
        Particles p(3);
        p.hair.m_NormalBatchCount = 1;
        ASSERT_TRUE(Triangle(p));
        p.hair.CalculateNormals(false);
        for (const vector3& n : p.normals)
            ExpectNear(n, vector3(0, 0, 1));
    }
    {
        // Three batches of one vertex: a call renews one of them.
        Particles p(3);
        ASSERT_TRUE(Triangle(p));
        p.hair.CalculateNormals(false);
        EXPECT_EQ(p.normals[0], vector3(9, 9, 9));
        ExpectNear(p.normals[1], vector3(0, 0, 1));
        EXPECT_EQ(p.normals[2], vector3(9, 9, 9));
    }
    {
        Particles p(3);
        p.hair.m_NormalBatchCount = 1;
        p.hair.CalculateNormals(false);
        for (const vector3& n : p.normals)
            EXPECT_EQ(n, vector3(0, 1, 0));
    }
    {
        Particles p(3);
        p.hair.m_NormalBatchCount = 1;
        ASSERT_TRUE(Triangle(p));
        p.current[2] = vector3(2, 0, 0);
        PrintCapture print;
        p.hair.CalculateNormals(false);
        EXPECT_EQ(p.normals[0], vector3(0, 1, 0));
        EXPECT_NE(print.Text().find("oh bastard\n"), std::string::npos);
    }
    {
        Particles             p(3);
        const std::vector<u8> hcon = TOOLS_HconChunk({0, 1, 3});
        EXPECT_FALSE(p.hair.ParseConnectivity(hcon.data(), hcon.size()));
        EXPECT_EQ(p.hair.m_TriangleCount, 0);
    }
}

// Vertex 0 jumping more than root 2 resets the velocities; exactly root 2
// does not.
TEST(HairSteps, InsaneVelocity)
{
    for (const float jump : {2.0f, 2.01f})
    {
        Particles p(2);
        p.current[0] = vector3(std::sqrt(jump), 0, 0);
        p.current[1] = vector3(0, 3, 0);
        PrintCapture print;
        p.hair.CheckForInsaneVelocity();
        const bool reset = jump > 2.0f;
        EXPECT_EQ(print.Text() == " zeroing out cloth velocity \n", reset) << jump;
        EXPECT_EQ(p.previous[1] == p.current[1], reset) << jump;
    }
}

namespace
{
TOOLS_HairData OneVertexHair()
{
    TOOLS_HairData   d;
    TOOLS_HairVertex v;
    v.influences = {{0, 0, 0}};
    d.vertices   = {v};
    return d;
}

bool ParseHair(PS2CHairExtension& hair, const TOOLS_HairData& d)
{
    const std::vector<u8> bytes = TOOLS_HairChunk(d);
    return hair.ParseHair(bytes.data(), bytes.size());
}
} // namespace

// The hair chunk's settings: version 0 keeps every default; version 2's rate
// is kept within 1 to 60; 0 relaxation passes become 1; asked-for weights
// are 1.3 and 0.7.
TEST(HairChunk, SettingsVersionsAndLimits)
{
    struct Case
    {
        const char* name;
        bool        present, hasRate;
        s32         rate, passes, weighted;
        s32         wantRate, wantPasses;
        float       w1, w2;
    };
    const Case cases[] = {
        {"version 0", false, false, 0, 0, 0, 60, 3, 1.0f, 1.0f}, {"version 1", true, false, 0, 2, 0, 60, 2, 1.0f, 1.0f},
        {"rate 100", true, true, 100, 3, 1, 60, 3, 1.3f, 0.7f},  {"rate 0", true, true, 0, 0, 0, 1, 1, 1.0f, 1.0f},
        {"rate 30", true, true, 30, 5, 0, 30, 5, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        TOOLS_HairData d     = OneVertexHair();
        d.settings.present   = c.present;
        d.settings.hasRate   = c.hasRate;
        d.settings.rate      = c.rate;
        d.settings.passes    = c.passes;
        d.settings.weighted  = c.weighted;
        d.settings.gravity   = -0.5f;
        d.settings.timeScale = 12.0f;
        PS2CHairExtension hair;
        ASSERT_TRUE(ParseHair(hair, d)) << c.name << hair.m_Why;
        EXPECT_EQ(hair.m_StepRate, c.wantRate) << c.name;
        EXPECT_FLOAT_EQ(hair.m_StepLength, 1.0f / float(c.wantRate)) << c.name;
        EXPECT_EQ(hair.m_RelaxationPasses, c.wantPasses) << c.name;
        EXPECT_FLOAT_EQ(hair.m_RelaxWeights[0], c.w1) << c.name;
        EXPECT_FLOAT_EQ(hair.m_RelaxWeights[1], c.w2) << c.name;
        EXPECT_FLOAT_EQ(hair.m_Gravity, c.present ? -0.5f : -0.02f) << c.name;
        EXPECT_FLOAT_EQ(hair.m_TimeScale, c.present ? 12.0f : 30.0f) << c.name;
    }
}

// Each block the influences name gets its highest slot + 1 slots; a block
// no influence names still takes one.
TEST(HairChunk, BlockOffsets)
{
    TOOLS_HairData d         = OneVertexHair();
    d.vertices[0].influences = {{0, 0, 4}, {3, 0, 1}};
    TOOLS_HairVertex v;
    v.influences = {{0, 0, 2}};
    d.vertices.push_back(v);
    PS2CHairExtension hair;
    ASSERT_TRUE(ParseHair(hair, d));
    EXPECT_EQ(hair.m_BoneCount, 4);
    EXPECT_EQ(std::vector<s32>(hair.m_BoneOffsets.begin(), hair.m_BoneOffsets.begin() + 5),
              (std::vector<s32>{0, 5, 6, 7, 9}));
    EXPECT_EQ(hair.SlotIndex({3, 0, 1}), size_t(3 + 2 + 2 * (7 + 1)));
}

// Damaged hair chunks are refused: influence counts outside 1 to 4, a
// block of 99, a constraint list of five, a chunk cut short.
TEST(HairChunk, DamagedChunksAreRefused)
{
    const TOOLS_HairInfluence in{0, 0, 0};
    struct Case
    {
        const char*                          name;
        std::function<void(TOOLS_HairData&)> damage;
    };
    const Case cases[] = {
        {"no influence", [](TOOLS_HairData& d) { d.vertices[0].influences.clear(); }},
        {"five influences", [&](TOOLS_HairData& d) { d.vertices[0].influences.assign(5, in); }},
        {"block 99", [](TOOLS_HairData& d) { d.vertices[0].influences[0].bone = 99; }},
        {"five constraint ends",
         [&](TOOLS_HairData& d)
         {
             TOOLS_HairConstraint c;
             c.a.assign(5, in);
             c.b = {in};
             d.constraints.push_back(c);
         }},
    };
    for (const Case& c : cases)
    {
        TOOLS_HairData d = OneVertexHair();
        c.damage(d);
        PS2CHairExtension hair;
        EXPECT_FALSE(ParseHair(hair, d)) << c.name;
        EXPECT_EQ(hair.m_VertexCount, 0) << c.name;
    }
    std::vector<u8> bytes = TOOLS_HairChunk(OneVertexHair());
    bytes.pop_back();
    PS2CHairExtension hair;
    EXPECT_FALSE(hair.ParseHair(bytes.data(), bytes.size()));
}

// Relaxation moves the ends by d k w1 and d k w1 w2 with k = r² / (r² +
// |d|²) - 1/2; coinciding ends of rest length 0 are left alone.
TEST(HairSteps, RelaxTable)
{
    struct Case
    {
        const char* name;
        float       rest;
        vector3     a, b;
        bool        weighted;
        vector3     wantA, wantB;
    };
    const Case cases[] = {
        {"stretched", 1.0f, vector3(0, 0, 0), vector3(2, 0, 0), false, vector3(-0.6f, 0, 0) * -1.0f,
         vector3(1.4f, 0, 0)},
        {"weighted", 1.0f, vector3(0, 0, 0), vector3(2, 0, 0), true, vector3(0.3f * 2 * 1.3f * 0.7f, 0, 0),
         vector3(2 - 0.3f * 2 * 1.3f, 0, 0)},
        {"at rest", 1.0f, vector3(0, 0, 0), vector3(0, 1, 0), false, vector3(0, 0, 0), vector3(0, 1, 0)},
        {"zero and met", 0.0f, vector3(1, 1, 1), vector3(1, 1, 1), false, vector3(1, 1, 1), vector3(1, 1, 1)},
    };
    for (const Case& c : cases)
    {
        Particles p(2);
        if (c.weighted)
            p.hair.m_RelaxWeights[0] = 1.3f, p.hair.m_RelaxWeights[1] = 0.7f;
        p.current[0] = c.a, p.current[1] = c.b;
        PS2CConstraint k;
        k.m_RestLength = c.rest, k.m_RestLengthSquared = c.rest * c.rest;
        k.m_VertexA = 0, k.m_VertexB = 1;
        k.Relax(&p.hair);
        SCOPED_TRACE(c.name);
        ExpectNear(p.current[0], c.wantA);
        ExpectNear(p.current[1], c.wantB);
    }
}

namespace
{
// An upper arm (bone "arm") carrying a banner of 3 x 3 positions hanging
// in front of it (z 0.3), its top row tied to the arm; a capsule around the
// arm's length.
const char* kObj  = R"(mtllib arm.mtl
v -0.2 0 0
v 0.2 0 0
v 0.2 2 0
v -0.2 2 0
v -0.5 2 0.3
v 0 2 0.3
v 0.5 2 0.3
v -0.5 1.5 0.3
v 0 1.5 0.3
v 0.5 1.5 0.3
v -0.5 1 0.3
v 0 1 0.3
v 0.5 1 0.3
usemtl Plain
g arm
f 1 2 3 4
g banner
f 8 9 6 5
f 9 10 7 6
f 11 12 9 8
f 12 13 10 9
)";
const char* kRig  = "bone root - 0 0 0\nbone arm root 0 0 0\nbone banner arm 0 0 0\n";
const char* kHair = R"(group banner
flex 5 0
flex 6 0
flex 7 0
settings 1 30 3 -0.02 0.98 0 0 60
capsule arm 1 : 0 1 0  0 1 0  0.2 0.5
)";

class HairMeshes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HOST_DmaResetAll();
        g_TransInfo.Setup();
        CDynamicMesh::InstallSkinFifo(1024, 1228800);
        ASSERT_TRUE(TOOLS_WriteFile(m_Dir / "arm.mtl", "newmtl Plain\n", 13));
    }
    void TearDown() override
    {
        CDynamicMesh::RemoveSkinFifo();
        g_TransInfo.Remove();
        HOST_DmaResetAll();
    }
    // The arm with the hair text, at the given LOD switch values.
    void Load(const std::string& hair = kHair, std::vector<float> lods = {})
    {
        TOOLS_DrawMesh mesh;
        TOOLS_Rig      rig;
        std::string    error;
        ASSERT_TRUE(TOOLS_ParseDrawObj(kObj, m_Dir.Path(), mesh, error)) << error;
        ASSERT_TRUE(TOOLS_ParseRig(kRig, rig, error)) << error;
        ASSERT_TRUE(TOOLS_ParseHairText(hair, rig.hair, error)) << error;
        rig.lods = std::move(lods);
        TOOLS_IffNode form;
        ASSERT_TRUE(TOOLS_DynamicMeshForm(mesh, rig, form, error)) << error;
        TOOLS_IffFile file;
        file.roots.push_back(form);
        TOOLS_WriteIff(file, m_Bytes);
        Iff iff;
        ASSERT_TRUE(iff.open("arm", m_Bytes.data(), int(m_Bytes.size())));
        ASSERT_TRUE(iff.seekForm("MESH"));
        m_Resource.m_MeshType = 2;
        m_Resource.Load(&iff, 0, 0);
        ASSERT_TRUE(m_Resource.IsDrawable());
        ASSERT_TRUE(m_Resource.HasHair()) << m_Printed.Text();
        m_Hair = m_Resource.m_pHair;
    }
    // One frame of MESH at WORLD: time, skinning at LOD with the bones at
    // identity (the arm moved by ARM), the simulation.
    void Frame(CDynamicMesh& mesh, const matrix4& world, int lod = 0, vector3 arm = vector3(0, 0, 0))
    {
        ScopedGlobal<s32> frame(s_Frame, ++m_Frame);
        m_Hair->SetTime(1.0f / 60.0f, 0, &mesh);
        for (int b = 0; b < mesh.BoneCount(); ++b)
        {
            mesh.m_pEvaluatedMatrices[b] = world;
            if (b > 0)
                mesh.m_pEvaluatedMatrices[b].Translate(arm);
        }
        mesh.m_lod = u8(lod);
        ASSERT_TRUE(mesh.Skin(mesh.m_pEvaluatedMatrices, lod));
        m_Hair->Animate(&mesh, &m_Resource, &world);
    }
    // The position quadword of vertex V's influence K in the skinned output.
    vector3 Slot(int v, int k = 0) const
    {
        vector3 p;
        std::memcpy(&p.x, m_Hair->m_pChunkData + 16 * m_Hair->SlotIndex(m_Hair->Influence(v, k)), 12);
        return p;
    }

    TempDir               m_Dir;
    std::vector<u8>       m_Bytes;
    PrintCapture          m_Printed;
    CPS2MaterialManager   m_Materials;
    ScopedMaterialManager m_ScopedMaterials{&m_Materials};
    CPS2RenderManager     m_Render;
    ScopedRenderManager   m_ScopedRender{&m_Render};
    ScopedGlobal<f32>     m_Sync{CHairExtension::m_sSyncTime, 0.0f};
    CDynamicMeshResource  m_Resource;
    PS2CHairExtension*    m_Hair  = nullptr;
    s32                   m_Frame = 100;
};
} // namespace

// The writer's banner: nine particles, the three tied ones first, twelve
// edges, eight triangles and one capsule; the slots hold the bind pose.
TEST_F(HairMeshes, WriterBuildsTheBanner)
{
    Load();
    EXPECT_EQ(m_Hair->m_ChunkIndex, 1);
    EXPECT_EQ(m_Hair->m_VertexCount, 9);
    EXPECT_EQ(m_Hair->m_FlexibleCount, 3);
    EXPECT_EQ(m_Hair->m_ConstraintCount, 16); // 12 sides and 4 diagonals
    EXPECT_EQ(m_Hair->m_TriangleCount, 8) << m_Printed.Text();
    EXPECT_EQ(m_Hair->m_PrimitiveCount, 1);
    EXPECT_EQ(m_Hair->m_NormalBatchCount, 1);
    for (int v = 0; v < 3; ++v)
        EXPECT_FLOAT_EQ(m_Hair->m_Flexibility[size_t(v)], 0.0f);
    CDynamicMesh mesh(&m_Resource);
    matrix4      world;
    world.Identity();
    Frame(mesh, world);
    for (int v = 0; v < 9; ++v)
        EXPECT_FLOAT_EQ(Slot(v).z, 0.3f) << v;
}

// Steps write every influence's slot of the skinned output: the tied row
// stays on the arm, the rest falls, the capsule keeps them off the arm,
// the normals are rebuilt; between steps the cloth follows the character
// rigidly.
TEST_F(HairMeshes, StepsWriteBackIntoTheSkinnedOutput)
{
    Load();
    CDynamicMesh mesh(&m_Resource);
    matrix4      world;
    world.Identity();
    Frame(mesh, world); // initialises
    const PS2CHairInstance&    in   = mesh.m_HairInstance;
    const std::vector<vector3> bind = in.m_Current;
    for (int f = 0; f < 30; ++f)
        Frame(mesh, world);
    ASSERT_TRUE(in.m_Initialised);
    for (int v = 0; v < 9; ++v)
        for (int k = 0; k < m_Hair->m_InfluenceCounts[size_t(v)]; ++k)
        {
            ExpectNear(Slot(v, k), in.m_Current[size_t(v)]);
            vector3 n;
            std::memcpy(&n.x, m_Hair->m_pChunkData + 16 * m_Hair->SlotIndex(m_Hair->Influence(v, k)) - 16, 12);
            ExpectNear(n, in.m_Normals[size_t(v)]);
        }
    for (int v = 0; v < 3; ++v)
        EXPECT_FLOAT_EQ(in.m_Current[size_t(v)].y, 2.0f) << v;
    for (int v = 3; v < 9; ++v)
    {
        EXPECT_LT(in.m_Current[size_t(v)].y, bind[size_t(v)].y) << v;
        // Outside the capsule (radius 0.2 about x = 0, z = 0).
        const vector3 q = in.m_Current[size_t(v)];
        EXPECT_GE(q.x * q.x + q.z * q.z, 0.2f * 0.2f - 1e-4f) << v;
    }

    // A frame with no time to step carries the cloth by the move since the
    // last step.
    const std::vector<vector3> before = in.m_Current;
    matrix4                    moved  = world;
    moved.Translate(vector3(1, 0, 0));
    ScopedGlobal<s32> frame(s_Frame, ++m_Frame);
    for (int b = 0; b < mesh.BoneCount(); ++b)
        mesh.m_pEvaluatedMatrices[b] = moved;
    ASSERT_TRUE(mesh.Skin(mesh.m_pEvaluatedMatrices, 0));
    mesh.m_HairInstance.m_Clock = 0.0f;
    m_Hair->Animate(&mesh, &m_Resource, &moved);
    for (int v = 0; v < 9; ++v)
    {
        ExpectNear(Slot(v), before[size_t(v)] + vector3(1, 0, 0));
        EXPECT_EQ(in.m_Current[size_t(v)], before[size_t(v)]);
    }
}

// A long pause is worth one step; a jump of the root resets the cloth to
// the animated pose.
TEST_F(HairMeshes, PausesAndJumps)
{
    Load();
    CDynamicMesh mesh(&m_Resource);
    matrix4      world;
    world.Identity();
    Frame(mesh, world);
    // 0.505 s is cut to 0.505 - 29/60 and takes one step, leaving 0.005.
    mesh.m_HairInstance.m_Clock = 0.505f - 1.0f / 60.0f;
    Frame(mesh, world);
    EXPECT_NEAR(mesh.m_HairInstance.m_Clock, 0.005f, 1e-4f);

    for (int f = 0; f < 10; ++f)
        Frame(mesh, world);
    matrix4 far = world;
    far.Translate(vector3(3, 0, 0));
    const size_t printed = m_Printed.Text().size();
    Frame(mesh, far);
    EXPECT_NE(m_Printed.Text().find(" zeroing out cloth velocity \n", printed), std::string::npos);
    // The tied row sits on the moved arm.
    std::vector<float> tied;
    for (int v = 0; v < 3; ++v)
        tied.push_back(mesh.m_HairInstance.m_Current[size_t(v)].x);
    std::sort(tied.begin(), tied.end());
    EXPECT_EQ(tied, (std::vector<float>{2.5f, 3.0f, 3.5f}));
}

// Two instances initialised one after the other step on alternate frames at
// a rate of 30.
TEST_F(HairMeshes, InstancesAreStaggered)
{
    Load(std::string(kHair) + "settings 1 30 3 -0.02 0.98 0 0 30\n");
    ASSERT_EQ(m_Hair->m_StepRate, 30);
    CDynamicMesh a(&m_Resource), b(&m_Resource);
    matrix4      world;
    world.Identity();
    int both = 0, steps[2] = {0, 0};
    for (int f = 0; f < 20; ++f)
    {
        bool stepped[2];
        int  i = 0;
        for (CDynamicMesh* m : {&a, &b})
        {
            const f32  clock = m->m_HairInstance.m_Clock + 1.0f / 60.0f;
            const bool was   = m->m_HairInstance.m_Initialised;
            Frame(*m, world);
            stepped[i] = was && m->m_HairInstance.m_Clock < clock - 1e-6f;
            steps[i] += stepped[i] ? 1 : 0;
            ++i;
        }
        // Clocks landing on a whole step length may round either way in
        // the first frames; from then on the two alternate.
        both += f >= 6 && stepped[0] && stepped[1];
    }
    EXPECT_EQ(both, 0);
    EXPECT_GE(steps[0], 8);
    EXPECT_GE(steps[1], 8);
    EXPECT_LE(steps[0] + steps[1], 20);
    EXPECT_EQ(b.m_HairInstance.m_Serial, 1);

    // An offset set from outside outlives the initialisation and puts the
    // clock that many frames behind the shared one.
    CDynamicMesh c(&m_Resource);
    c.SetHairClothFrameOffset(7);
    EXPECT_FLOAT_EQ(c.m_HairInstance.m_Clock, CHairExtension::m_sSyncTime - 7.0f / 60.0f);
    Frame(c, world);
    EXPECT_EQ(c.m_HairInstance.m_FrameOffset, 7u);
    EXPECT_EQ(c.m_HairInstance.m_Serial, 2);
}

// A mesh first drawn at LOD 1 is not simulated; it initialises at its first
// LOD-0 frame from that frame's pose.
TEST_F(HairMeshes, InitialisesAtTheFirstFinestFrame)
{
    Load(kHair, {0.0f, 50.0f});
    CDynamicMesh mesh(&m_Resource);
    matrix4      world;
    world.Identity();
    Frame(mesh, world, 1);
    EXPECT_FALSE(mesh.m_HairInstance.m_Initialised);
    EXPECT_FALSE(m_Hair->m_Initialised);
    EXPECT_EQ(mesh.m_HairInstance.m_Current.size(), 9u);
    Frame(mesh, world, 0, vector3(0, 0.5f, 0));
    EXPECT_TRUE(mesh.m_HairInstance.m_Initialised);
    EXPECT_FLOAT_EQ(mesh.m_HairInstance.m_Current[0].y, 2.5f);
    EXPECT_FLOAT_EQ(m_Hair->m_Time, 0.5f);
}

// A hair chunk naming a slot past the hair chunk's skinned data leaves the
// mesh without simulation, with a warning.
TEST_F(HairMeshes, SlotsOutsideTheOutputAreRefused)
{
    TOOLS_DrawMesh mesh;
    TOOLS_Rig      rig;
    std::string    error;
    ASSERT_TRUE(TOOLS_ParseDrawObj(kObj, m_Dir.Path(), mesh, error)) << error;
    ASSERT_TRUE(TOOLS_ParseRig(kRig, rig, error)) << error;
    ASSERT_TRUE(TOOLS_ParseHairText(kHair, rig.hair, error)) << error;
    TOOLS_IffNode form;
    ASSERT_TRUE(TOOLS_DynamicMeshForm(mesh, rig, form, error)) << error;
    for (TOOLS_IffNode& c : form.children)
        if (c.tag == "HAIR")
        {
            TOOLS_HairData d                 = OneVertexHair();
            d.chunk                          = 1;
            d.vertices[0].influences[0].slot = 9; // the block holds 9 slots
            c.data                           = TOOLS_HairChunk(d);
        }
    TOOLS_IffFile file;
    file.roots.push_back(form);
    TOOLS_WriteIff(file, m_Bytes);
    Iff iff;
    ASSERT_TRUE(iff.open("arm", m_Bytes.data(), int(m_Bytes.size())));
    ASSERT_TRUE(iff.seekForm("MESH"));
    m_Resource.Load(&iff, 0, 0);
    EXPECT_TRUE(m_Resource.IsDrawable());
    EXPECT_FALSE(m_Resource.HasHair());
    EXPECT_NE(m_Printed.Text().find("HAIR refused"), std::string::npos) << m_Printed.Text();
}

// Through the mesh's own update and draw: the bones go to world space once
// the time has advanced, the draw simulates after skinning, and the
// transform information places the world-space output with the identity.
TEST_F(HairMeshes, TheDrawSimulatesAfterSkinning)
{
    Load();
    CDynamicMesh mesh(&m_Resource);
    Vu1ChainDraw::SetScreen();
    matrix4 world;
    world.Identity();
    world.SetTranslation(vector3(0, Vu1ChainDraw::kCentreY - 1.0f, 0));
    std::vector<vector3> bind;
    for (int f = 0; f < 20; ++f)
    {
        ScopedGlobal<s32> frame(s_Frame, ++m_Frame);
        mesh.Update(1.0f / 60.0f, nullptr, nullptr);
        EXPECT_EQ(mesh.m_HairInstance.m_TimeAdvanced, 1);
        mesh.Render(&world);
        EXPECT_EQ(mesh.m_HairInstance.m_TimeAdvanced, 0);
        matrix4 identity;
        identity.Identity();
        EXPECT_EQ(g_TransInfo.m_localToWorld, identity);
        ASSERT_TRUE(mesh.m_HairInstance.m_Initialised);
        if (bind.empty())
            bind = mesh.m_HairInstance.m_Current;
    }
    // The tied row stands on the arm in world space; the rest has sagged.
    for (int v = 0; v < 9; ++v)
    {
        const float y = Slot(v).y - (Vu1ChainDraw::kCentreY - 1.0f);
        if (v < 3)
            EXPECT_NEAR(y, 2.0f, 1e-5f) << v;
        else
            EXPECT_LT(Slot(v).y, bind[size_t(v)].y) << v;
    }
}

// The material manager's wind joins the cloth's gravity as its acceleration
// on each draw, and blows the free part of the banner along it.
TEST_F(HairMeshes, TheDrawBlowsTheClothAlongTheWind)
{
    Load();
    m_Materials.m_Wind = vector3(0.4f, 0.01f, 0.0f);
    CDynamicMesh mesh(&m_Resource);
    Vu1ChainDraw::SetScreen();
    matrix4 world;
    world.Identity();
    world.SetTranslation(vector3(0, Vu1ChainDraw::kCentreY - 1.0f, 0));
    for (int f = 0; f < 30; ++f)
    {
        ScopedGlobal<s32> frame(s_Frame, ++m_Frame);
        mesh.Update(1.0f / 60.0f, nullptr, nullptr);
        mesh.Render(&world);
    }
    EXPECT_FLOAT_EQ(m_Hair->m_Acceleration.x, 0.4f);
    EXPECT_FLOAT_EQ(m_Hair->m_Acceleration.y, -0.01f);
    EXPECT_FLOAT_EQ(m_Hair->m_Acceleration.z, 0.0f);
    // Without wind the free rows hang symmetrically about x = 0.
    float x = 0.0f;
    for (int v = 3; v < 9; ++v)
        x += Slot(v).x;
    EXPECT_GT(x / 6.0f, 0.05f);
}

namespace
{
std::vector<std::pair<vector3, color>> s_HairLines;
void                                   HairLineSink(int count, const vector3* points, const color* colours, u32)
{
    for (int i = 0; i < count; ++i)
        s_HairLines.emplace_back(points[i], colours ? colours[i] : color(0, 0, 0, 0));
}
} // namespace

// The collision volumes' wireframes: three spheres a capsule, one a sphere,
// the 20-segment cross of a plane lying in it; the green steps by 50 a
// primitive.
TEST(HairCollision, DrawnVolumes)
{
    CHairExtension      hair;
    TOOLS_HairPrimitive plane   = Plane();
    plane.bones                 = {{0, 1.0f}};
    const std::vector<u8> bytes = TOOLS_HcolChunk({Capsule(0.5f), plane, Sphere(0.5f)});
    ASSERT_TRUE(Parse(hair, bytes));
    s_HairLines.clear();
    Rendering::SetLineSink(HairLineSink);
    matrix4 bone;
    bone.Identity();
    bone.SetTranslation(vector3(1, 5, 2));
    hair.DrawCollision(&bone);
    Rendering::SetLineSink(nullptr);
    auto Count = [](const color& want)
    {
        int n = 0;
        for (const auto& [p, c] : s_HairLines)
            n += c.r == want.r && c.g == want.g && c.b == want.b && c.a == want.a;
        return n;
    };
    const int capsule = Count(color(80, 0, 140, 255)), sphere = Count(color(255, 100, 0, 255));
    EXPECT_GT(sphere, 0);
    EXPECT_EQ(capsule, 3 * sphere);
    EXPECT_EQ(Count(color(180, 50, 40, 255)), 40);
    EXPECT_EQ(int(s_HairLines.size()), capsule + sphere + 40);
    // The plane y = -2 (not yet moved by its bone) holds the cross, about
    // the bone's origin projected onto it.
    float sumX = 0.0f, sumZ = 0.0f;
    for (const auto& [p, c] : s_HairLines)
        if (c.r == 180)
        {
            EXPECT_NEAR(p.y, -2.0f, 0.02f); // the quick sine and cosine
            sumX += p.x, sumZ += p.z;
        }
    EXPECT_NEAR(sumX / 40.0f, 1.0f, 0.02f);
    EXPECT_NEAR(sumZ / 40.0f, 2.0f, 0.02f);
}
