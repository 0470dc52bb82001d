/*
 * Checks the CCollision record without running a query: what Reset sets, what is derived from
 * start, movement, time and normal, and how the record is tied to its actors. Record builds one
 * from given values. SetSourceAndTargetInfo then takes the contact from the target's space into
 * the world and settles the material type, and Reverse retells the same hit from the other actor's
 * side.
 */
#include "actors/Actor.h"
#include "collision/Collision.h"
#include "collision/CollisionGeometry.h"
#include "collision/octree/CollisionOctree.h"
#include "collision/parts/SphereCollisionPart.h"
#include "render/Material.h"

#include <gtest/gtest.h>

namespace
{
void ExpectNearVector(const vector3& a, const vector3& b, float tol = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

CCollision Record(float time, const vector3& start, const vector3& movement, const vector3& normal)
{
    Intersection::CContact c;
    c.m_Time   = time;
    c.m_Point  = vector3(0.0f, 0.0f, 0.0f);
    c.m_Normal = normal;
    CCollision r;
    // The local contact ends with this function, so the returned record needs its own copy. Reset
    // does not set the start, which is filled in afterwards.
    r.Reset(&c, nullptr);
    r.m_SourceStart = start;
    r.m_Movement    = movement;
    return r;
}
} // namespace

TEST(CollisionRecord, ResetTakesTheContactOrTheFaceNormal)
{
    CollisionOctree::CFace face;
    face.m_Normal = vector3(0.0f, 0.0f, 1.0f);
    CCollision r;
    // Set beforehand to tell what Reset clears from what it leaves: the part index goes back to
    // -1, the start stays.
    r.m_SourceStart     = vector3(1.0f, 2.0f, 3.0f);
    r.m_TargetPartIndex = 4;
    r.Reset(nullptr, &face);
    EXPECT_EQ(r.m_Face, &face);
    EXPECT_EQ(r.m_Contact.m_Time, 0.0f);
    EXPECT_EQ(r.m_Contact.m_Point, vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(r.m_Contact.m_Normal, face.m_Normal);
    EXPECT_EQ(r.m_TargetPartIndex, -1);
    EXPECT_EQ(r.m_HitEdgeIndex, -1);
    EXPECT_EQ(r.m_Material, nullptr);
    EXPECT_EQ(r.m_SourceStart, vector3(1.0f, 2.0f, 3.0f)); // left as it was
}

TEST(CollisionRecord, DerivedMovement)
{
    const vector3 start(1.0f, 0.0f, 0.0f), move(0.0f, -4.0f, 2.0f), up(0.0f, 1.0f, 0.0f);
    // At time 0.5, half of the movement (0, -4, 2) is left over, (0, -2, 1), and the bounce flips
    // its part along the normal to give (0, 2, 1). At time 1 nothing is left to bounce.
    struct Case
    {
        float   time;
        vector3 position, leftOver, bounced;
    } cases[] = {
        {0.0f, start, move, vector3(0.0f, 4.0f, 2.0f)},
        {0.0001f, start, move * 0.9999f, vector3(0.0f, 4.0f, 2.0f) * 0.9999f}, // the start itself, nothing added
        {0.5f, vector3(1.0f, -2.0f, 1.0f), vector3(0.0f, -2.0f, 1.0f), vector3(0.0f, 2.0f, 1.0f)},
        {1.0f, vector3(1.0f, -4.0f, 2.0f), vector3(0.0f, 0.0f, 0.0f), vector3(0.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        const CCollision r = Record(c.time, start, move, up);
        // The positions are compared exactly, so the step of 0.0004 down that a time of 0.0001
        // would add has to be absent.
        EXPECT_EQ(r.SourcePosition(), c.position) << c.time;
        ExpectNearVector(r.LeftOverMovement(), c.leftOver);
        ExpectNearVector(r.BouncedMovement(), c.bounced);
    }
}

TEST(CollisionRecord, UnitTangent)
{
    // The tangent is the movement without its part along the normal: (3, -3, 0) becomes (3, 0, 0),
    // then (1, 0, 0). When nothing remains, there is no direction to normalise, and a unit vector
    // at right angles to the normal is given.
    struct Case
    {
        vector3 movement, normal, tangent;
    } cases[] = {
        {vector3(3.0f, -3.0f, 0.0f), vector3(0.0f, 1.0f, 0.0f), vector3(1.0f, 0.0f, 0.0f)},
        // Straight into the surface: the fallbacks.
        {vector3(0.0f, -2.0f, 0.0f), vector3(0.0f, 1.0f, 0.0f), vector3(-1.0f, 0.0f, 0.0f)},
        {vector3(0.0f, 0.0f, -2.0f), vector3(0.0f, 0.0f, 1.0f), vector3(0.0f, -1.0f, 0.0f)},
    };
    for (const Case& c : cases)
        ExpectNearVector(Record(0.5f, vector3(0, 0, 0), c.movement, c.normal).UnitTangent(), c.tangent);
}

TEST(CollisionRecord, SourceAndTargetBringTheContactIntoTheWorldOnce)
{
    CActor target;
    // The target is moved, turned and scaled, so a contact left in its own space would not match.
    target.SetPosition(10.0f, 0.0f, 0.0f);
    target.SetRotations(0.0f, X_PI * 0.5f, 0.0f);
    target.SetScale(2.0f, 2.0f, 2.0f);
    CCollision r        = Record(0.25f, vector3(0, 0, 0), vector3(1, 0, 0), vector3(0.0f, 0.0f, 3.0f));
    r.m_Contact.m_Point = vector3(0.0f, 0.0f, 1.0f);
    r.SetSourceAndTargetInfo(nullptr, &target, vector3(0, 0, 0), vector3(1, 0, 0));
    const vector3 point  = target.WorldPosition(vector3(0.0f, 0.0f, 1.0f));
    const vector3 normal = target.UnscaledWorldDirection(vector3(0.0f, 0.0f, 1.0f)).GetNormalized();
    ExpectNearVector(r.m_Contact.m_Point, point);
    ExpectNearVector(r.m_Contact.m_Normal, normal);
    EXPECT_NEAR(r.m_Contact.m_Normal.Length(), 1.0f, 1e-6f);
    // The second call must not transform the contact again, although it is given the same target.
    r.SetSourceAndTargetInfo(nullptr, &target, vector3(0, 0, 0), vector3(1, 0, 0));
    ExpectNearVector(r.m_Contact.m_Point, point);

    // A normal too short to normalise becomes up.
    CCollision z = Record(0.0f, vector3(0, 0, 0), vector3(1, 0, 0), vector3(0.0f, 0.0f, 0.0f));
    z.SetSourceAndTargetInfo(nullptr, &target, vector3(0, 0, 0), vector3(1, 0, 0));
    EXPECT_EQ(z.m_Contact.m_Normal, vector3(0.0f, 1.0f, 0.0f));
}

TEST(CollisionRecord, MaterialTypeFallsBackToTheTargetPartAndReverseSwapsSides)
{
    CActor a, b;
    a.m_pCollisionGeometry                                                = new CCollisionGeometry;
    b.m_pCollisionGeometry                                                = new CCollisionGeometry;
    // The two types differ so that the result tells whose part was used. Each actor has one part,
    // at index 0.
    a.m_pCollisionGeometry->AddSpherePart(1.0f, a)->m_Info.m_MaterialType = 7;
    b.m_pCollisionGeometry->AddSpherePart(1.0f, b)->m_Info.m_MaterialType = 9;
    CMaterial              typeless;
    CollisionOctree::CFace face;
    face.m_Normal = vector3(0.0f, 1.0f, 0.0f);

    CCollision r        = Record(0.5f, vector3(0, 0, 0), vector3(0, -2, 0), vector3(0, 1, 0));
    r.m_Face            = &face;
    r.m_Material        = &typeless; // material type 0
    r.m_TargetPartIndex = 0;
    r.m_SourcePartIndex = 0;
    r.m_HitEdgeIndex    = 1;
    // The material's type is 0, so the type comes from the target's part, which is b's 9.
    r.SetSourceAndTargetInfo(&a, &b, vector3(0, 0, 0), vector3(0, -2, 0));
    EXPECT_EQ(r.m_MaterialType, 9u);
    EXPECT_EQ(r.TargetPart(), b.m_pCollisionGeometry->m_Parts[0]);

    // Seen from the other actor, the movement and the normal turn round. The face and the edge
    // index described the old target and are dropped, and the new source's start is passed in.
    r.Reverse(vector3(5.0f, 5.0f, 5.0f));
    EXPECT_EQ(r.m_Source, &b);
    EXPECT_EQ(r.m_Target, &a);
    EXPECT_EQ(r.m_Face, nullptr);
    EXPECT_EQ(r.m_Material, &typeless); // kept
    EXPECT_EQ(r.m_MaterialType, 7u);    // the new target's part
    EXPECT_EQ(r.m_HitEdgeIndex, -1);
    EXPECT_EQ(r.m_Movement, vector3(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(r.m_Contact.m_Normal, vector3(0.0f, -1.0f, 0.0f));
    EXPECT_EQ(r.m_SourceStart, vector3(5.0f, 5.0f, 5.0f));

    // An index of -1 stands for no part, so it must not be used to look one up.
    r.m_TargetPartIndex = -1;
    EXPECT_EQ(r.TargetPart(), nullptr);
}
