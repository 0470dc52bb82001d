/*
 * Checks the collision parts without an octree: how text properties fill a CPartInfo, how New
 * makes a box or a sphere from it, and what the parts answer to sweeps, distance queries and
 * intersections. Parse feeds one line at a time into a description that keeps what earlier lines
 * set. The tables hold values worked out by hand from the shapes' sizes. The last test depends on
 * shared state, a once-only warning flag and the print capture, and sets both itself.
 */
#include "base/x_printf.h"
#include "collision/Collision.h"
#include "collision/parts/BoxCollisionPart.h"
#include "collision/parts/CylinderCollisionPart.h"
#include "collision/parts/SphereCollisionPart.h"
#include "data/PlainTextFileParser.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace
{
void ExpectNearPart(const vector3& a, const vector3& b, float tol = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Reads one property line into the description; whether it was taken.
bool Parse(CCollisionPart::CPartInfo& info, const std::string& line)
{
    CPlainTextFileParser p;
    p.Load(line.data(), int(line.size()));
    // GetNext has to step onto the property before ParseProperty can read it.
    EXPECT_TRUE(p.GetNext()) << line;
    return info.ParseProperty(p);
}

// The print callback is a lambda that captures nothing, so the text it collects has to live
// outside the test.
std::string s_Printed;
} // namespace

TEST(CollisionPartInfo, FlagRules)
{
    // The written value is not always stored as it stands. 0 becomes 0x78 and 4 becomes 4 | 0x78 =
    // 0x7C; 1 gains 0x70, while 2 and 3 gain only 0x08; 16 stays 0x10; and 0x108 keeps just its
    // low byte.
    const struct
    {
        int value;
        u8  flags;
    } cases[] = {{0, 0x78}, {1, 0x71}, {2, 0x0A}, {3, 0x0B}, {4, 0x7C}, {16, 0x10}, {0x108, 0x08}};
    for (const auto& c : cases)
    {
        CCollisionPart::CPartInfo info;
        EXPECT_TRUE(Parse(info, "*c_f = " + std::to_string(c.value)));
        EXPECT_EQ(info.m_Flags, c.flags) << c.value;
    }
}

TEST(CollisionPartInfo, TypesNamesAndKinds)
{
    CCollisionPart::CPartInfo info;
    EXPECT_TRUE(Parse(info, "*c_t = 0"));
    // A written 0 is stored as -1, which has every bit set.
    EXPECT_EQ(info.m_Types, -1);
    EXPECT_TRUE(Parse(info, "*c_t = 12"));
    EXPECT_EQ(info.m_Types, 12);
    EXPECT_TRUE(Parse(info, "*c_n = \"Fist\""));
    EXPECT_STREQ(info.m_Name.c_str(), "Fist");
    EXPECT_TRUE(Parse(info, "*Bone = 3"));
    EXPECT_EQ(info.m_Bone, 3);
    // An unknown property is refused through the return value alone; the parser did read the line,
    // so the check inside Parse still passes.
    EXPECT_FALSE(Parse(info, "*Colour = 3"));

    // The value has to be a single letter, which may be a capital: "Box" is refused although it
    // begins with b.
    const struct
    {
        const char*              value;
        bool                     taken;
        CCollisionPart::KindType kind;
    } kinds[] = {{"b", true, CCollisionPart::KIND_BOX},    {"Box", false, CCollisionPart::KIND_NONE},
                 {"S", true, CCollisionPart::KIND_SPHERE}, {"c", true, CCollisionPart::KIND_CYLINDER},
                 {"", false, CCollisionPart::KIND_NONE},   {"x", false, CCollisionPart::KIND_NONE}};
    for (const auto& k : kinds)
    {
        // Each case gets a fresh description, so a refused value shows KIND_NONE and not the kind
        // of the case before.
        CCollisionPart::CPartInfo d;
        EXPECT_EQ(Parse(d, std::string("*Type = \"") + k.value + "\""), k.taken) << k.value;
        EXPECT_EQ(d.m_Kind, k.kind) << k.value;
    }
}

TEST(CollisionPartInfo, NewMakesTheDescribedPart)
{
    CCollisionPart::CPartInfo info;
    EXPECT_EQ(info.New(), nullptr); // no kind
    info.m_Size         = vector3(2.0f, 4.0f, 6.0f);
    info.m_Kind         = CCollisionPart::KIND_BOX;
    info.m_MaterialType = 5;
    // New hands over an object that the caller has to delete.
    std::unique_ptr<CCollisionPart> box(info.New());
    ASSERT_NE(box, nullptr);
    // m_Size holds full extents and the box keeps half of each, so its radius is sqrt(1 + 4 + 9) =
    // sqrt(14). The cast is not checked at run time and relies on m_Kind.
    EXPECT_EQ(static_cast<CBoxCollisionPart&>(*box).m_HalfExtents, vector3(1.0f, 2.0f, 3.0f));
    EXPECT_FLOAT_EQ(box->m_Radius, x_sqrt(14.0f));
    EXPECT_EQ(box->m_Info.m_MaterialType, 5);

    // A sphere takes its radius from x alone, 2 / 2 = 1; the 5 and 7 are ignored.
    info.m_Size = vector3(2.0f, 5.0f, 7.0f);
    info.m_Kind = CCollisionPart::KIND_SPHERE;
    std::unique_ptr<CCollisionPart> ball(info.New());
    const CSphereCollisionPart&     s = static_cast<CSphereCollisionPart&>(*ball);
    EXPECT_EQ(s.m_Radii, vector3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(s.m_IsSphere, 1);
    EXPECT_EQ(s.m_Radius, 1.0f);
}

TEST(CollisionPartSweeps, HandComputedContacts)
{
    CSphereCollisionPart ball;
    ball.SetRadius(1.0f);
    CBoxCollisionPart box(vector3(1.0f, 2.0f, 3.0f));
    box.SetRadius();
    // The ball stops the moving centre at 1 + 0.5 = 1.5, so the time is (5 - 1.5) / 10 = 0.35. The
    // box's x face gives the same, its y face (5 - 2.5) / 10 = 0.25. The edge at (1, 2) is 2.828
    // away along a path of 5.657, so (2.828 - 0.5) / 5.657 = 0.41161. The ball's normal is not of
    // unit length; the box's normals are.
    const struct
    {
        const char*           what;
        const CCollisionPart* part;
        vector3               start, movement;
        float                 radius;
        bool                  hit;
        float                 time;
        vector3               normal;
    } cases[] = {
        {"sphere from above", &ball, {0, 5, 0}, {0, -10, 0}, 0.5f, true, 0.35f, {0, 10, 0}},
        {"sphere missed", &ball, {2, 5, 0}, {0, -10, 0}, 0.5f, false, 0, {}},
        {"sphere left from inside", &ball, {0, 0.5f, 0}, {0, 1, 0}, 0.5f, false, 0, {}},
        {"sphere touching, still", &ball, {0, 1.2f, 0}, {0, 0, 0}, 0.5f, true, 0.0f, {}},
        {"box +x", &box, {5, 0, 0}, {-10, 0, 0}, 0.5f, true, 0.35f, {1, 0, 0}},
        {"box -x", &box, {-5, 0, 0}, {10, 0, 0}, 0.5f, true, 0.35f, {-1, 0, 0}},
        {"box radius 0 is 0.01", &box, {5, 0, 0}, {-10, 0, 0}, 0.0f, true, 0.399f, {1, 0, 0}},
        {"box edge takes the x face's normal", &box, {3, 4, 0}, {-4, -4, 0}, 0.5f, true, 0.41161f, {1, 0, 0}},
        {"box no x movement: y face", &box, {0, 5, 0}, {0, -10, 0}, 0.5f, true, 0.25f, {0, 1, 0}},
        {"box moving away", &box, {5, 0, 0}, {10, 0, 0}, 0.5f, false, 0, {}},
    };
    for (const auto& c : cases)
    {
        CCollision r;
        r.m_Contact.m_Time = 100000.0f;
        EXPECT_EQ(c.part->FindCollision(r, c.start, c.movement, c.radius), c.hit) << c.what;
        CCollision b;
        b.m_Contact.m_Time = 100000.0f;
        EXPECT_EQ(c.part->FindBetterCollision(b, c.start, c.movement, c.radius), c.hit) << c.what;
        if (!c.hit)
            continue;
        EXPECT_NEAR(r.m_Contact.m_Time, c.time, 1e-4f) << c.what;
        // A zero normal in the table means that the case does not check it.
        if (c.normal != vector3(0, 0, 0))
            ExpectNearPart(r.m_Contact.m_Normal, c.normal);
        EXPECT_EQ(r.m_Face, nullptr);
        // An equal time is no better.
        EXPECT_FALSE(c.part->FindBetterCollision(r, c.start, c.movement, c.radius)) << c.what;
    }
    // The box's -x face: the contact point is mirrored back.
    CCollision r;
    ASSERT_TRUE(box.FindCollision(r, vector3(-5, 0, 0), vector3(10, 0, 0), 0.5f));
    // The point lies on the box's surface, not at the moving centre, which stops at x = -1.5.
    ExpectNearPart(r.m_Contact.m_Point, vector3(-1, 0, 0));
}

TEST(CollisionPartStatics, DistancesAndContainment)
{
    CSphereCollisionPart ellipsoid;
    ellipsoid.SetRadius(vector3(1.0f, 2.0f, 1.0f));
    EXPECT_EQ(ellipsoid.m_IsSphere, 0);
    // m_Radius is the largest of the three radii, while ContainsPoint goes by each axis: 1.1 on x
    // is outside although it is well within 2.
    EXPECT_EQ(ellipsoid.m_Radius, 2.0f);
    EXPECT_TRUE(ellipsoid.ContainsPoint(vector3(0.0f, 1.9f, 0.0f)));
    EXPECT_FALSE(ellipsoid.ContainsPoint(vector3(1.1f, 0.0f, 0.0f)));
    // No distance is worked out for an ellipsoid. The answer is 0 even far outside, so here 0 does
    // not mean on the boundary.
    EXPECT_EQ(ellipsoid.SignedDistanceToBoundary(vector3(5, 5, 5)), 0.0f);
    CCollision r;
    ASSERT_TRUE(ellipsoid.FindCollision(r, vector3(5, 0, 0), vector3(-10, 0, 0), 0.0f));
    EXPECT_NEAR(r.m_Contact.m_Time, 0.3f, 1e-5f); // as the sphere of radius 2

    CBoxCollisionPart      box(vector3(1.0f, 2.0f, 3.0f));
    CCylinderCollisionPart cylinder(vector3(2.0f, 4.0f, 2.0f));
    // Inside, the distance is minus the way to the nearest surface: 1 to the box's x face or the
    // cylinder's wall, not 2 to a cap. Past two surfaces at once, the nearest point is on the edge
    // or rim, 1 away in both directions, which gives sqrt(2).
    const struct
    {
        const CCollisionPart* part;
        vector3               p;
        float                 distance;
    } cases[] = {
        {&box, {0, 0, 0}, -1.0f},        {&box, {2, 0, 0}, 1.0f},
        {&box, {2, 3, 0}, x_sqrt(2.0f)}, {&cylinder, {0, 0, 0}, -1.0f},
        {&cylinder, {0, 3, 0}, 1.0f},    {&cylinder, {0, -2.5f, 0}, 0.5f},
        {&cylinder, {2, 0, 0}, 1.0f},    {&cylinder, {2, 3, 0}, x_sqrt(2.0f)},
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR(c.part->SignedDistanceToBoundary(c.p), c.distance, 1e-5f);
        EXPECT_EQ(c.part->ContainsPoint(c.p), c.distance <= 0.0f);
    }
}

TEST(CollisionPartStatics, IntersectionsWithSpheresAndCylinders)
{
    CSphereCollisionPart ball;
    ball.SetRadius(1.0f);
    vector3 p(9, 9, 9);
    // The radii reach 1 + 1.5 = 2.5, short of the distance 3, and a miss leaves p untouched.
    EXPECT_FALSE(ball.FindIntersectionWithSphere(p, vector3(3, 0, 0), 1.5f));
    EXPECT_EQ(p, vector3(9, 9, 9));
    EXPECT_TRUE(ball.FindIntersectionWithSphere(p, vector3(2, 0, 0), 1.5f));
    EXPECT_EQ(p, vector3(1, 0, 0));
    EXPECT_TRUE(ball.FindIntersectionWithSphere(p, vector3(0.5f, 0, 0), 0.1f));
    EXPECT_EQ(p, vector3(0, 0, 0)); // the centre inside: the part's centre

    const vector3 up(0, 1, 0);
    // The height is the full length about the centre: at y = -3, height 2 spans -4 to -2 and
    // misses the ball's lowest point at -1, while height 5 reaches up to -0.5.
    const struct
    {
        vector3 centre;
        float   radius, height;
        bool    hit;
        vector3 point;
    } cylinders[] = {
        {{0, -3, 0}, 0.5f, 2.0f, false, {}},
        {{0, -3, 0}, 0.5f, 5.0f, true, {0, -1, 0}}, // the axis through the part's centre
        {{1.2f, 0, 0}, 0.5f, 2.0f, true, {1, 0, 0}},
        {{2.0f, 0, 0}, 0.5f, 2.0f, false, {}},
        {{0.2f, -2.5f, 0}, 0.5f, 4.0f, true, {0, -1, 0}}, // beyond a cap, within the radius
        {{0.2f, -2.5f, 0}, 0.5f, 2.0f, false, {}},        // the cap too far
    };
    for (const auto& c : cylinders)
    {
        vector3 q;
        EXPECT_EQ(ball.FindIntersectionWithCylinder(q, c.centre, c.radius, c.height, up), c.hit);
        if (c.hit)
            ExpectNearPart(q, c.point);
    }

    CBoxCollisionPart box(vector3(1.0f, 2.0f, 3.0f));
    // The height of 100 plays no part. The box's nearest point (1, 2, 0) is sqrt(1.25) = 1.118
    // away, within 1.5.
    EXPECT_TRUE(box.FindIntersectionWithCylinder(p, vector3(2, 2.5f, 0), 1.5f, 100.0f, up)); // as a sphere
    EXPECT_EQ(p, vector3(1, 2, 0));
    EXPECT_FALSE(box.TestIntersectionWithSphere(vector3(2, 5, 0), 1.0f));

    CCylinderCollisionPart cylinder(vector3(2.0f, 4.0f, 2.0f));
    // A cylinder part answers false even for a sphere that encloses it and, below, for a sweep
    // straight through it, so false does not mean that nothing is there.
    EXPECT_FALSE(cylinder.FindIntersectionWithSphere(p, vector3(0, 0, 0), 5.0f));
    CCollision r;
    EXPECT_FALSE(cylinder.FindCollision(r, vector3(5, 0, 0), vector3(-10, 0, 0), 1.0f));
}

TEST(CollisionPartStatics, EllipticalCylinderWarnsOnce)
{
    // The flag is static, so a warning given earlier in the same run would otherwise silence this
    // one.
    CCylinderCollisionPart::m_WarnedAboutEllipticalCylinders = false;
    s_Printed.clear();
    x_SetPrintCapture([](const char* text) { s_Printed += text; });
    CCylinderCollisionPart cylinder(vector3(2.0f, 4.0f, 3.0f));
    EXPECT_EQ(cylinder.SignedDistanceToBoundary(vector3(5, 0, 0)), 0.0f);
    EXPECT_EQ(cylinder.SignedDistanceToBoundary(vector3(5, 0, 0)), 0.0f);
    // Left in place, the capture would go on collecting the output of later tests.
    x_SetPrintCapture(nullptr);
    const std::string warning = "SignedDistanceToBoundary does not work on elliptical cylinders.";
    const size_t      first   = s_Printed.find(warning);
    EXPECT_NE(first, std::string::npos);
    // The search starts one past the first match, so a match here would be a second warning.
    EXPECT_EQ(s_Printed.find(warning, first + 1), std::string::npos);
}
