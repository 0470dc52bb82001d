/*
 * Checks swept and fixed collision tests between spheres, points, lines, edges and box faces
 * against contacts worked out by hand. In the table-driven collision tests, each row is run on a
 * contact prefilled with junk values, and the return value and contact then go to ExpectContact,
 * which compares the fields only when a hit is expected. Times are fractions of the displacement,
 * so 0 is the start and 1 the end of the move. Normals are not always unit length, and the tables
 * pin the exact length for each situation. The call counters are static state shared by all tests
 * in the process, so the test that reads them resets them first.
 */
#include "base/math/Intersection.h"

#include "base/math/CSphereCast.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
using Contact = Intersection::CContact;
using Segment = Intersection::CSphereToSegmentContact;

// Absolute tolerance per component. The tables use coordinates of about 10 or less, where float
// rounding stays well below it.
constexpr float kTol = 1e-5f;

void ExpectVec(const vector3& got, const vector3& want, const char* what)
{
    EXPECT_NEAR(got.x, want.x, kTol) << what;
    EXPECT_NEAR(got.y, want.y, kTol) << what;
    EXPECT_NEAR(got.z, want.z, kTol) << what;
}

// A hand-computed contact: the answer, then time, point and normal when 1.
struct Expect
{
    int     hit;
    float   time;
    vector3 point, normal;
};

// The contact comes in by reference, so callers may make the collision call in the same argument
// list: the fields are read only in here, after that call has filled them, whatever order the
// arguments are evaluated in.
void ExpectContact(int hit, const Contact& c, const Expect& e, const char* name)
{
    SCOPED_TRACE(name);
    // A fatal assertion returns from this helper only, so the caller's loop still goes on to its
    // next row.
    ASSERT_EQ(hit, e.hit);
    // After a miss the contact holds no promised values, so nothing more is compared.
    if (!e.hit)
        return;
    EXPECT_NEAR(c.m_Time, e.time, kTol);
    ExpectVec(c.m_Point, e.point, "point");
    ExpectVec(c.m_Normal, e.normal, "normal");
}

// Only the leading 0 matters here; the zero time and vectors are never compared.
const Expect kMiss = {0, 0, {0, 0, 0}, {0, 0, 0}};

// No expected contact in the tables has a time of -7 or a vector of (9, 9, 9), so a hit that
// forgets to write one of the fields fails the comparison.
Contact Garbage()
{
    Contact c;
    c.m_Time   = -7.0f;
    c.m_Point  = vector3(9, 9, 9);
    c.m_Normal = vector3(9, 9, 9);
    return c;
}

Segment GarbageSegment()
{
    Segment s;
    // The cast assigns just the base part; the two segment members are then set separately.
    static_cast<Contact&>(s) = Garbage();
    s.m_SegmentParam         = -9;
    s.m_NearSegment          = false;
    return s;
}
} // namespace

// Solves |s + t*d - p| = r for the first t in 0 to 1. Off centre by 0.6 with r = 1, the centre
// stops sqrt(1 - 0.36) = 0.8 before the point, at x = 4.2, so t = 0.42 and the normal is (-0.8,
// 0.6, 0).
TEST(Intersection, MovingSphereAgainstPoint)
{
    struct Case
    {
        const char* name;
        vector3     s, d;
        float       r;
        vector3     p;
        Expect      e;
    };
    // When the sphere already overlaps the point, time is 0 and the normal is the plain offset s -
    // p, here of length 0.5, and moving away counts as a miss. With no offset at all the normal is
    // (1, 0, 0) instead of zero. A distance of exactly r is a miss, while a contact at exactly t =
    // 1 is a hit.
    const Case cases[] = {
        {"head on", {0, 0, 0}, {10, 0, 0}, 1, {5, 0, 0}, {1, 0.4f, {5, 0, 0}, {-1, 0, 0}}},
        {"off centre", {0, 0.6f, 0}, {10, 0, 0}, 1, {5, 0, 0}, {1, 0.42f, {5, 0, 0}, {-0.8f, 0.6f, 0}}},
        {"touching, moving toward", {0, 0, 0}, {1, 0, 0}, 1, {0.5f, 0, 0}, {1, 0, {0.5f, 0, 0}, {-0.5f, 0, 0}}},
        {"touching, moving away", {0, 0, 0}, {-1, 0, 0}, 1, {0.5f, 0, 0}, kMiss},
        {"centre on the point", {1, 2, 3}, {1, 0, 0}, 1, {1, 2, 3}, {1, 0, {1, 2, 3}, {1, 0, 0}}},
        {"grazing at exactly r", {0, 1, 0}, {10, 0, 0}, 1, {5, 0, 0}, kMiss},
        {"contact at the very end", {0, 0, 0}, {4, 0, 0}, 1, {5, 0, 0}, {1, 1, {5, 0, 0}, {-1, 0, 0}}},
        {"contact beyond the end", {0, 0, 0}, {3, 0, 0}, 1, {5, 0, 0}, kMiss},
        {"no movement, apart", {0, 0, 0}, {0, 0, 0}, 1, {5, 0, 0}, kMiss},
    };
    for (const Case& c : cases)
    {
        // Fresh for each row, so a contact from the row before cannot pass for this one.
        Contact got = Garbage();
        ExpectContact(Intersection::MovingSphereCollidesWithPoint(got, c.s, c.d, c.r, c.p), got, c.e, c.name);
    }
}

// The line is infinite: a foot beyond a or b still gives a hit. Time is 0 and the normal is centre
// minus foot, not normalised, or (1, 0, 0) when the centre lies on the line. If a equals b, the
// point a takes the place of the line.
TEST(Intersection, FixedSphereAgainstLine)
{
    struct Case
    {
        const char* name;
        vector3     c;
        float       r;
        vector3     a, b;
        Expect      e;
        // Position of the foot along a to b, not clamped to 0..1. For a foot at x = 1.8 between -1
        // and 1 it is (1.8 + 1) / 2 = 1.4.
        float       param;
        // True when the foot is on the segment or no more than about r past an end: 0.8 past with
        // r = 1 is near, 2 past is not. The degenerate hit expects false.
        bool        near;
    };
    const Case cases[] = {
        {"across the middle", {0, 1, 0}, 2, {-1, 0, 0}, {1, 0, 0}, {1, 0, {0, 0, 0}, {0, 1, 0}}, 0.5f, true},
        {"centre on the line", {0.5f, 0, 0}, 1, {-1, 0, 0}, {1, 0, 0}, {1, 0, {0.5f, 0, 0}, {1, 0, 0}}, 0.75f, true},
        {"foot beyond the end", {3, 0.5f, 0}, 1, {-1, 0, 0}, {1, 0, 0}, {1, 0, {3, 0, 0}, {0, 0.5f, 0}}, 2, false},
        {"foot within r of the end",
         {1.8f, 0.5f, 0},
         1,
         {-1, 0, 0},
         {1, 0, 0},
         {1, 0, {1.8f, 0, 0}, {0, 0.5f, 0}},
         1.4f,
         true},
        {"too far", {0, 3, 0}, 2, {-1, 0, 0}, {1, 0, 0}, kMiss, 0, false},
        {"degenerate, within r", {0.5f, 0, 0}, 1, {0, 0, 0}, {0, 0, 0}, {1, 0, {0, 0, 0}, {0.5f, 0, 0}}, 0, false},
        {"degenerate, apart", {2, 0, 0}, 1, {0, 0, 0}, {0, 0, 0}, kMiss, 0, false},
    };
    for (const Case& c : cases)
    {
        Segment got        = GarbageSegment();
        got.m_SegmentParam = -9;
        // Starts as the opposite of the expected flag, so a hit that never writes it fails
        // whichever value is right.
        got.m_NearSegment  = !c.near;
        const int hit      = Intersection::FixedSphereCollidesWithLine(got, c.c, c.r, c.a, c.b);
        ExpectContact(hit, got, c.e, c.name);
        // The parameter and flag have a meaning only for a hit; the rows that miss carry
        // placeholders.
        if (hit)
        {
            EXPECT_NEAR(got.m_SegmentParam, c.param, kTol) << c.name;
            EXPECT_EQ(got.m_NearSegment, c.near) << c.name;
        }
    }
}

// Sweeps the sphere against the infinite line, so the row at x = 5 hits with parameter (5 + 2) / 4
// = 1.75. When the sphere moves along the line or not at all, the answer comes from the fixed
// test, with time 0 and a normal that keeps its length of 0.5. A sphere that overlaps the line and
// moves toward it gets a unit normal instead.
TEST(Intersection, MovingSphereAgainstLine)
{
    struct Case
    {
        const char* name;
        vector3     s, d;
        float       r;
        Expect      e;
        float       param;
    };
    // Against the line through (-2, 0, 0) and (2, 0, 0).
    const float h       = std::sqrt(0.75f);
    const Case  cases[] = {
         {"straight down", {0, 5, 0}, {0, -10, 0}, 1, {1, 0.4f, {0, 0, 0}, {0, 1, 0}}, 0.5f},
         {"down, offset across", {0, 5, 0.6f}, {0, -10, 0}, 1, {1, 0.42f, {0, 0, 0}, {0, 0.8f, 0.6f}}, 0.5f},
         {"down, beyond the end", {5, 5, 0}, {0, -10, 0}, 1, {1, 0.4f, {5, 0, 0}, {0, 1, 0}}, 1.75f},
         {"down, half a radius across", {1, 5, 0.5f}, {0, -10, 0}, 1, {1, (5 - h) / 10, {1, 0, 0}, {0, h, 0.5f}}, 0.75f},
         {"passes too far across", {0, 5, 1.5f}, {0, -10, 0}, 1, kMiss, 0},
         {"stops short", {0, 5, 0}, {0, -3, 0}, 1, kMiss, 0},
         {"touching, moving toward", {0, 0.5f, 0}, {0, -1, 0}, 1, {1, 0, {0, 0, 0}, {0, 1, 0}}, 0.5f},
         {"touching, moving away", {0, 0.5f, 0}, {0, 1, 0}, 1, kMiss, 0},
         {"parallel: the fixed test", {0, 0.5f, 0}, {1, 0, 0}, 1, {1, 0, {0, 0, 0}, {0, 0.5f, 0}}, 0.5f},
         {"no movement: the fixed test", {1, 0.5f, 0}, {0, 0, 0}, 1, {1, 0, {1, 0, 0}, {0, 0.5f, 0}}, 0.75f},
    };
    for (const Case& c : cases)
    {
        Segment   got = GarbageSegment();
        const int hit = Intersection::MovingSphereCollidesWithLine(got, c.s, c.d, c.r, {-2, 0, 0}, {2, 0, 0});
        ExpectContact(hit, got, c.e, c.name);
        if (hit)
        {
            EXPECT_NEAR(got.m_SegmentParam, c.param, kTol) << c.name;
        }
    }

    // A degenerate segment is its point A, at parameter 0.
    Segment got = GarbageSegment();
    // Fatal on failure, because the next two checks read fields that only a hit fills in.
    ASSERT_EQ(Intersection::MovingSphereCollidesWithLine(got, {0, 0, 0}, {10, 0, 0}, 1, {5, 0, 0}, {5, 0, 0}), 1);
    EXPECT_NEAR(got.m_Time, 0.4f, kTol);
    EXPECT_EQ(got.m_SegmentParam, 0.0f);
}

// Unlike the line test, this one respects the ends. At x = 1.6 the line is met at parameter 1.3,
// past B, so the sphere is tested against B itself: 0.6 to the side leaves a height of 0.8, giving
// t = 0.42 and normal (0.6, 0.8, 0). At x = 2.5 the end is 1.5 away and out of reach. A moving
// sphere misses an edge that runs along no single axis, even when it crosses it.
TEST(Intersection, MovingSphereAgainstAxisAlignedEdge)
{
    struct Case
    {
        const char* name;
        vector3     s, d;
        float       r;
        vector3     a, b;
        Expect      e;
    };
    const Case cases[] = {
        {"middle of the edge", {0, 5, 0}, {0, -10, 0}, 1, {-1, 0, 0}, {1, 0, 0}, {1, 0.4f, {0, 0, 0}, {0, 1, 0}}},
        // The line is met beyond B: the end point decides.
        {"end point B", {1.6f, 5, 0}, {0, -10, 0}, 1, {-1, 0, 0}, {1, 0, 0}, {1, 0.42f, {1, 0, 0}, {0.6f, 0.8f, 0}}},
        {"misses past B", {2.5f, 5, 0}, {0, -10, 0}, 1, {-1, 0, 0}, {1, 0, 0}, kMiss},
        {"end point A", {-1.6f, 5, 0}, {0, -10, 0}, 1, {-1, 0, 0}, {1, 0, 0}, {1, 0.42f, {-1, 0, 0}, {-0.6f, 0.8f, 0}}},
        // Moving along the edge: the fixed test at the start, whose foot is
        // more than r beyond A.
        {"along the edge, far before A", {-3, 0.5f, 0}, {1, 0, 0}, 1, {-1, 0, 0}, {1, 0, 0}, kMiss},
        {"along the edge, on it", {0, 0.5f, 0}, {1, 0, 0}, 1, {-1, 0, 0}, {1, 0, 0}, {1, 0, {0, 0, 0}, {0, 0.5f, 0}}},
        {"edge not axis-aligned", {0, 5, 0}, {0, -10, 0}, 1, {-1, -1, 0}, {1, 1, 0}, kMiss},
        {"edge of no length: its point",
         {0, 0, 0},
         {10, 0, 0},
         1,
         {5, 0, 0},
         {5, 0.0005f, 0},
         {1, 0.4f, {5, 0, 0}, {-1, 0, 0}}},
    };
    for (const Case& c : cases)
    {
        Contact     got = Garbage();
        // The function takes the direction and length of the move ready-made. Dividing by len
        // needs a non-zero move, so the case of no movement stays out of this table and passes its
        // zero direction by hand below.
        const float len = c.d.Length();
        const float el  = (c.b - c.a).Length();
        ExpectContact(
            Intersection::MovingSphereCollidesWithAxisAlignedEdge(got, c.s, c.d, c.d / len, len, c.r, c.a, c.b, el),
            got, c.e, c.name);
    }
    // Not moving: the fixed test, even for an edge that is not axis-aligned.
    Contact got = Garbage();
    // The edge length sqrt(8) belongs to (-1, -1, 0) to (1, 1, 0). The line is about 0.35 from the
    // centre, within the radius of 1.
    ASSERT_EQ(Intersection::MovingSphereCollidesWithAxisAlignedEdge(got, {0, 0.5f, 0}, {0, 0, 0}, {0, 0, 0}, 0, 1,
                                                                    {-1, -1, 0}, {1, 1, 0}, std::sqrt(8.0f)),
              1);
    EXPECT_EQ(got.m_Time, 0.0f);
}

// The contact point is where the moving point is at the hit: on the surface when it enters from
// outside, or its start when it is already inside. The normal points outward but varies in length:
// 10 for the head-on entry, 1 for inside and moving, and the raw offset of 0.5 for inside and
// still.
TEST(Intersection, MovingPointAgainstSphere)
{
    struct Case
    {
        const char* name;
        vector3     p, d;
        Expect      e;
    };
    // Against the sphere at (5, 0, 0) with radius 1.
    const Case cases[] = {
        {"head on: normal of length D.u", {0, 0, 0}, {10, 0, 0}, {1, 0.4f, {4, 0, 0}, {-10, 0, 0}}},
        {"inside, moving", {4.5f, 0, 0}, {1, 0, 0}, {1, 0, {4.5f, 0, 0}, {-1, 0, 0}}},
        {"inside, still", {4.5f, 0, 0}, {0, 0, 0}, {1, 0, {4.5f, 0, 0}, {-0.5f, 0, 0}}},
        {"at the centre", {5, 0, 0}, {1, 0, 0}, {1, 0, {5, 0, 0}, {1, 0, 0}}},
        {"moving away", {7, 0, 0}, {1, 0, 0}, kMiss},
        {"passing at exactly r", {0, 1, 0}, {10, 0, 0}, kMiss},
        {"stopping short", {0, 0, 0}, {3, 0, 0}, kMiss},
    };
    for (const Case& c : cases)
    {
        Segment got = GarbageSegment();
        ExpectContact(Intersection::MovingPointCollidesWithSphere(got, c.p, c.d, {5, 0, 0}, 1), got, c.e, c.name);
    }
}

// The box is centred on the origin with half extents h, and each function tests the face on the
// positive side of its axis. From z = 5 with r = 1 and the face at 1, contact comes at (5 - 1 - 1)
// / 10 = 0.3. Beside the face but within r of it, the edge decides. A centre that starts below the
// face plane misses.
TEST(Intersection, MovingSphereAgainstBoxFaces)
{
    // One pointer type for the three face functions lets a row choose its axis; the last argument,
    // the radius, is 1 for every row.
    typedef int (*Face)(Contact&, const vector3&, const vector3&, const vector3&, float);
    struct Case
    {
        const char* name;
        Face        face;
        vector3     s, d, h;
        Expect      e;
    };
    // Contact time with the centre half a radius outside the face. It starts 4 above the face
    // plane and touches the edge at height sqrt(0.75), so it travels 4 - sqrt(0.75) at 10 per unit
    // of time.
    const float edge    = (4 - std::sqrt(0.75f)) / 10;
    const Case  cases[] = {
         {"onto the middle of the top",
          Intersection::MovingSphereCollidesWithAxisAlignedBoxFaceY,
          {0, 5, 0},
          {0, -10, 0},
          {1, 1, 1},
          {1, 0.3f, {0, 1, 0}, {0, 1, 0}}},
         {"resting, pressed in",
          Intersection::MovingSphereCollidesWithAxisAlignedBoxFaceY,
          {0.2f, 1.5f, 0.3f},
          {0, -1, 0},
          {1, 1, 1},
          {1, 0, {0.2f, 1.5f, 0.3f}, {0, 1, 0}}},
         {"moving up",
          Intersection::MovingSphereCollidesWithAxisAlignedBoxFaceY,
          {0, 5, 0},
          {0, 1, 0},
          {1, 1, 1},
          kMiss},
         {"stopping short",
          Intersection::MovingSphereCollidesWithAxisAlignedBoxFaceY,
          {0, 5, 0},
          {0, -2, 0},
          {1, 1, 1},
          kMiss},
         {"starting below the plane",
          Intersection::MovingSphereCollidesWithAxisAlignedBoxFaceY,
          {0, 0.5f, 0},
          {0, -1, 0},
          {1, 1, 1},
          kMiss},
         {"X face",
          Intersection::MovingSphereCollidesWithAxisAlignedBoxFaceX,
          {5, 0.5f, -2},
          {-10, 0, 0},
          {1, 2, 3},
          {1, 0.3f, {1, 0.5f, -2}, {1, 0, 0}}},
         {"Z face",
          Intersection::MovingSphereCollidesWithAxisAlignedBoxFaceZ,
          {0.5f, -0.5f, 5},
          {0, 0, -10},
          {1, 1, 1},
          {1, 0.3f, {0.5f, -0.5f, 1}, {0, 0, 1}}},
         // Beside the face: the edge along y at x = +1 gives the contact.
         {"Z face, its x edge",
          Intersection::MovingSphereCollidesWithAxisAlignedBoxFaceZ,
          {1.5f, 0, 5},
          {0, 0, -10},
          {1, 1, 1},
          {1, edge, {1, 0, 0 + 1}, {0.5f, 0, std::sqrt(0.75f)}}},
         {"Z face, its y edge",
          Intersection::MovingSphereCollidesWithAxisAlignedBoxFaceZ,
          {0, -1.5f, 5},
          {0, 0, -10},
          {1, 1, 1},
          {1, edge, {0, -1, 1}, {0, -0.5f, std::sqrt(0.75f)}}},
         {"Z face, too far beside",
          Intersection::MovingSphereCollidesWithAxisAlignedBoxFaceZ,
          {2.5f, 0, 5},
          {0, 0, -10},
          {1, 1, 1},
          kMiss},
    };
    for (const Case& c : cases)
    {
        Contact got = Garbage();
        ExpectContact(c.face(got, c.s, c.d, c.h, 1), got, c.e, c.name);
    }
}

TEST(Intersection, CallCountersCountEachTest)
{
    // Tests run earlier in the same process have already raised these counters.
    Intersection::ResetDebugCounts();
    Contact c;
    Segment s;
    Intersection::MovingSphereCollidesWithPoint(c, {0, 0, 0}, {1, 0, 0}, 1, {9, 0, 0});
    Intersection::MovingPointCollidesWithSphere(s, {0, 0, 0}, {1, 0, 0}, {9, 0, 0}, 1);
    Intersection::MovingPointCollidesWithSphere(s, {0, 0, 0}, {1, 0, 0}, {9, 0, 0}, 1);
    // The edge contact beyond the face: face, edge (a line test inside), and
    // the second edge after the first missed.
    Intersection::MovingSphereCollidesWithAxisAlignedBoxFaceZ(c, {1.9f, 1.9f, 5}, {0, 0, -10}, {1, 1, 1}, 1);
    EXPECT_EQ(Intersection::m_DebugCountForMovingSphereCollidesWithConvexPolygon, 1u);
    EXPECT_EQ(Intersection::m_DebugCountForMovingPointCollidesWithSphere, 2u);
    // Two edge tests, each counted once itself and once for the line test inside it.
    EXPECT_EQ(Intersection::m_DebugCountForMovingSphereCollidesWithLine, 4u);
    // Just a lower bound, since the end-point part of the edge tests may add to the one direct
    // call.
    EXPECT_GE(Intersection::m_DebugCountForMovingSphereCollidesWithPoint, 1u);
    Intersection::ResetDebugCounts();
    EXPECT_EQ(Intersection::m_DebugCountForMovingSphereCollidesWithPoint, 0u);
    EXPECT_EQ(Intersection::m_DebugCountForMovingSphereCollidesWithLine, 0u);
    EXPECT_EQ(Intersection::m_DebugCountForMovingPointCollidesWithSphere, 0u);
    EXPECT_EQ(Intersection::m_DebugCountForMovingSphereCollidesWithConvexPolygon, 0u);
}

TEST(Intersection, ContactHelpers)
{
    Contact c = Garbage();
    c.m_Time  = 0.5f;
    vector3 m;
    // The last argument is a displacement, not an end point: (1, 1, 1) + 0.5 * (2, 4, 6) = (2, 3,
    // 4).
    c.GetMovePoint(m, {1, 1, 1}, {2, 4, 6});
    ExpectVec(m, {2, 3, 4}, "half way");
    // Below a small threshold the start is returned unmoved. Moving by this time would shift the
    // components by 0.00018 or more, well above kTol, so the check can tell the difference.
    c.m_Time = 0.00009f;
    c.GetMovePoint(m, {1, 1, 1}, {2, 4, 6});
    ExpectVec(m, {1, 1, 1}, "too early to move");
    c.m_Normal = vector3(1, -2, 3);
    c.Reverse();
    ExpectVec(c.m_Normal, {-1, 2, -3}, "reversed");
    // Time, point and normal are all non-zero at this stage, so each zero below shows that Reset
    // wrote the field.
    c.Reset();
    EXPECT_EQ(c.m_Time, 0.0f);
    ExpectVec(c.m_Point, {0, 0, 0}, "reset point");
    ExpectVec(c.m_Normal, {0, 0, 0}, "reset normal");
}

TEST(Intersection, BoxEnclosesSweepsAndMeetsSpheres)
{
    Intersection::CBox box;
    // The box covers the sphere at both ends of the move. On y the centre goes from 0 to -3, so
    // with r = 1 the range is -4 to 1. The two overloads after this must give the same bounds.
    box.Enclose(vector3(0, 0, 0), 1, vector3(2, -3, 0));
    ExpectVec(box.m_Min, {-1, -4, -1}, "min");
    ExpectVec(box.m_Max, {3, 1, 1}, "max");
    Intersection::CBox fromCast;
    fromCast.Enclose(CSphereCast({0, 0, 0}, 1, {2, -3, 0}));
    ExpectVec(fromCast.m_Min, box.m_Min, "cast min");
    ExpectVec(fromCast.m_Max, box.m_Max, "cast max");
    Intersection::CBox fromSphere;
    fromSphere.Enclose(sphere({0, 0, 0}, 1), {2, -3, 0});
    ExpectVec(fromSphere.m_Max, box.m_Max, "sphere max");

    Intersection::CBox unit;
    unit.m_Min = {0, 0, 0};
    unit.m_Max = {1, 1, 1};
    struct Case
    {
        vector3 c;
        float   r;
        int     meets;
    };
    // A sphere meets the box when the squared distance from its centre to the box is below r
    // squared. From (2, 2, 2) that distance is 1 + 1 + 1 = 3: a radius of 1.5 gives 2.25 and
    // misses, 1.8 gives 3.24 and meets. A centre inside is at distance 0.
    const Case cases[] = {
        {{2, 0.5f, 0.5f}, 1, 0},     // d = 1 is not below r
        {{2, 0.5f, 0.5f}, 1.01f, 1}, //
        {{0.5f, 0.5f, 0.5f}, 0.1f, 1}, {{-1, 0.5f, 0.5f}, 1.01f, 1},
        {{2, 2, 2}, 1.5f, 0}, // each axis 1 < r, the sum 3 is not
        {{2, 2, 2}, 1.8f, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unit.Intersects(sphere(c.c, c.r)), c.meets) << c.c.x << "," << c.c.y << " r " << c.r;
}
