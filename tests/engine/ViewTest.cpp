/*
 * Checks the camera class: its projection, fields of view, orientation, frustum planes, corner
 * rays and sphere tests. Expected numbers mostly come from the default view, which is 640 by 448
 * pixels and 90 degrees across, so the half-width at depth z is z and the half-height is 0.7 * z.
 * In view space x grows to the left, y upwards and z forwards, and the rows of the orientation
 * matrix are those axes in world space. Setters change the state that later queries are derived
 * from, so several tests alter one setting and ask again to catch stale results.
 */
#include "engine/gfx/view.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
// Default tolerance for single-precision results; checks that pass through trigonometry, square
// roots or pixel scaling use a wider one.
const float kEps = 1e-4f;

void ExpectVec(const vector3& got, float x, float y, float z, float eps = kEps, const char* what = "")
{
    EXPECT_NEAR(got.x, x, eps) << what;
    EXPECT_NEAR(got.y, y, eps) << what;
    EXPECT_NEAR(got.z, z, eps) << what;
}

struct Planes
{
    vector3 n[6];
    float   d[6];
};

// Plane order is top, bottom, left, right, near, far. Normals point inward, so a point p is inside
// a plane when n.Dot(p) + d >= 0.
Planes GetPlanes(view& v, view::system sys)
{
    Planes p;
    v.GetViewPlanes(sys, p.n[0], p.d[0], p.n[1], p.d[1], p.n[2], p.d[2], p.n[3], p.d[3], p.n[4], p.d[4], p.n[5],
                    p.d[5]);
    return p;
}
} // namespace

TEST(View, DefaultsAndProjection)
{
    view  v;
    float cx, sx, cy, sy, yfov;
    v.GetProjection(cx, sx, cy, sy);
    EXPECT_NEAR(cx, 320.f, kEps);
    EXPECT_NEAR(cy, 224.f, kEps);
    // The scales are negative because view x and y run against pixel x and y. With tan(45 degrees)
    // = 1 the scale is -320, so the point (1, 0, 1) lands at 320 - 320 = 0.
    EXPECT_NEAR(sx, -320.f, 1e-2f);
    EXPECT_NEAR(sy, -320.f, 1e-2f);
    v.GetYFOV(yfov);
    EXPECT_NEAR(yfov, 2.f * std::atan(0.7f), 1e-5f);

    // View x grows to the left of the picture, y upwards.
    vector3 out;
    v.PointToScreen(view::VIEW, vector3(1, 0, 1), out);
    ExpectVec(out, 0, 224, 1, 1e-2f, "left edge");
    v.PointToScreen(view::VIEW, vector3(0, 0.7f, 1), out);
    ExpectVec(out, 320, 0, 1, 1e-2f, "top edge");

    // Near the eye and behind it.
    v.PointToScreen(view::VIEW, vector3(0, 0, 0.005f), out);
    // Depth is held at 0.01 or more, on either side of the eye, which keeps the division by it
    // finite.
    EXPECT_FLOAT_EQ(out.z, 0.01f);
    v.PointToScreen(view::VIEW, vector3(0, 0, -0.005f), out);
    EXPECT_FLOAT_EQ(out.z, 0.01f);
    vector3 front;
    v.PointToScreen(view::VIEW, vector3(1, 0.5f, -2), out);
    v.PointToScreen(view::VIEW, vector3(1, 0.5f, 2), front);
    // A point behind the eye is projected with the absolute value of its depth: 320 - 320 * 1 / 2
    // = 160 and 224 - 320 * 0.5 / 2 = 144. The picture position alone therefore cannot tell front
    // from back.
    ExpectVec(out, front.x, front.y, 2.f, 1e-3f, "behind");
    ExpectVec(out, 160, 144, 2, 1e-2f, "behind");

    // A new viewport reaches the projection at once.
    v.SetViewport(0, 0, 320, 224);
    v.GetProjection(cx, sx, cy, sy);
    EXPECT_NEAR(cx, 160.f, kEps);
    EXPECT_NEAR(cy, 112.f, kEps);
    EXPECT_NEAR(sx, -160.f, 1e-2f);
}

TEST(View, FieldsOfViewAndAspect)
{
    view  v;
    float f;
    // A zero angle is raised to one degree, 0.01745 radians, since a field without width would
    // make the projection scale infinite.
    v.SetXFOV(0);
    v.GetXFOV(f);
    EXPECT_FLOAT_EQ(f, 0.017453292f);

    v.SetXFOV(X_HALF_PI);
    v.SetAspectWidthAndHeight(16, 9);
    v.GetYFOV(f);
    EXPECT_NEAR(f, 2.f * std::atan(9.f / 16.f), 1e-4f);
    // Negative sizes drop the explicit aspect and return to the viewport's own, 448 / 640 = 0.7.
    // Unlike a viewport change, this reaches the vertical field without another SetXFOV.
    v.SetAspectWidthAndHeight(-1, -1);
    v.GetYFOV(f);
    EXPECT_NEAR(f, 2.f * std::atan(0.7f), 1e-4f);

    // The viewport reaches the vertical field of view only at the next SetXFOV.
    v.SetViewport(0, 0, 640, 640);
    v.GetYFOV(f);
    EXPECT_NEAR(f, 2.f * std::atan(0.7f), 1e-4f);
    v.SetXFOV(X_HALF_PI);
    v.GetYFOV(f);
    EXPECT_NEAR(f, X_HALF_PI, 1e-4f);

    // Pixel shape: taller pixels widen the vertical field.
    v.SetViewport(0, 0, 640, 448);
    // The second argument decides whether the pixel shape counts. With 0 the ratio stays 0.7; with
    // 1 it becomes 0.7 * 2 = 1.4.
    v.SetPixelSize(2.0f, 0);
    v.SetXFOV(X_HALF_PI);
    v.GetYFOV(f);
    EXPECT_NEAR(f, 2.f * std::atan(0.7f), 1e-4f) << "not applied";
    v.SetPixelSize(2.0f, 1);
    v.SetXFOV(X_HALF_PI);
    v.GetYFOV(f);
    EXPECT_NEAR(f, 2.f * std::atan(1.4f), 1e-4f);
}

TEST(View, HorizLookAtAxesAndMatrices)
{
    view v;
    v.SetPosition(view::WORLD, vector3(1, 2, 3));
    v.HorizLookAt(view::WORLD, vector3(1, 2, 13)); // straight ahead along +z
    matrix4 w2v, v2w;
    v.GetW2VMatrix(w2v);
    ExpectVec(w2v.TransformPoint(vector3(1, 2, 13)), 0, 0, 10);
    ExpectVec(w2v.TransformPoint(vector3(2, 2, 3)), 1, 0, 0, kEps, "world +x is on the left");

    // Eye at the origin looking at (1, 1, 1).
    v.SetPosition(view::WORLD, vector3(0, 0, 0));
    v.HorizLookAt(view::WORLD, vector3(1, 1, 1));
    matrix4 o;
    v.GetMatrix(&o);
    // The z axis is (1, 1, 1) scaled to unit length. World up crossed with it gives (1, 0, -1) /
    // sqrt(2), which has no y part, so the horizon stays level.
    float s = 1.f / std::sqrt(3.f), h = std::sqrt(0.5f);
    ExpectVec(o.GetRow(2), s, s, s, 1e-3f, "z");
    ExpectVec(o.GetRow(0), h, 0, -h, 1e-3f, "x stays horizontal");
    vector3 y = o.GetRow(2).Cross(o.GetRow(0));
    ExpectVec(o.GetRow(1), y.x, y.y, y.z, 1e-3f, "y = z cross x");

    // Round trip through both matrices from a moved, turned eye.
    v.SetPosition(view::WORLD, vector3(5, -3, 2));
    v.GetW2VMatrix(w2v);
    v.GetV2WMatrix(v2w);
    vector3 p(7, 1, -4), q, back;
    // The destination system and output come first, then the source system and point. Moving the
    // eye beforehand also checks that both matrices follow the new position.
    v.ConvertPoint(view::VIEW, q, view::WORLD, p);
    v.ConvertPoint(view::WORLD, back, view::VIEW, q);
    ExpectVec(back, 7, 1, -4, 1e-3f, "round trip");
    ExpectVec(v2w.TransformPoint(w2v.TransformPoint(p)), 7, 1, -4, 1e-3f);

    // Straight up, and at the eye itself.
    v.SetPosition(view::WORLD, vector3(0, 0, 0));
    // World up is parallel to the view direction here, so their cross product is zero and cannot
    // supply an x axis. World +x is used instead, and y follows as z cross x = (0, 0, -1).
    v.HorizLookAt(view::WORLD, vector3(0, 5, 0));
    v.GetMatrix(&o);
    ExpectVec(o.GetRow(2), 0, 1, 0, 1e-3f, "up z");
    ExpectVec(o.GetRow(0), 1, 0, 0, 1e-3f, "up x");
    ExpectVec(o.GetRow(1), 0, 0, -1, 1e-3f, "up y");
    // With the target at the eye there is no direction to normalise, so the orientation falls back
    // to identity.
    v.HorizLookAt(view::WORLD, vector3(0, 0, 0));
    v.GetMatrix(&o);
    matrix4 id;
    id.Identity();
    EXPECT_EQ(o, id);
}

TEST(View, PivotTurnsAndCleansEvery500Calls)
{
    view v;
    v.Pivot(view::VIEW, view::XAXIS, X_HALF_PI);
    matrix4 o;
    v.GetMatrix(&o);
    ExpectVec(o.GetRow(1), 0, 0, 1, 1e-3f, "y turns toward z");
    ExpectVec(o.GetRow(2), 0, -1, 0, 1e-3f);

    view a;
    // The turns are undone in reverse order because rotations about different axes do not commute.
    a.Pivot(view::VIEW, view::YAXIS, 0.3f);
    a.Pivot(view::VIEW, view::XAXIS, 0.1f);
    a.Pivot(view::VIEW, view::XAXIS, -0.1f);
    a.Pivot(view::VIEW, view::YAXIS, -0.3f);
    a.GetMatrix(&o);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(o.m[r][c], r == c ? 1.f : 0.f, 1e-3f); // the sine polynomial's rounding

    // World-space pivot turns each axis about the world axis.
    view w;
    w.HorizLookAt(view::WORLD, vector3(1, 0, 0)); // z axis along world +x
    w.Pivot(view::WORLD, view::YAXIS, X_HALF_PI);
    w.GetMatrix(&o);
    ExpectVec(o.GetRow(2), 0, 0, -1, 1e-3f, "world turn about y");

    // A stretched axis survives 499 calls and is repaired by the 500th.
    view c;
    // Writes the member directly, since a pivot by itself would not stretch an axis. The
    // zero-angle pivots that follow change nothing, so the return to 1 can come only from the
    // periodic repair, which also sets the countdown back to 500.
    c.m_Orientation.m[0][0] = 2.f;
    for (int i = 0; i < 499; ++i)
        c.Pivot(view::VIEW, view::ZAXIS, 0.f);
    EXPECT_FLOAT_EQ(c.m_Orientation.m[0][0], 2.f);
    c.Pivot(view::VIEW, view::ZAXIS, 0.f);
    EXPECT_FLOAT_EQ(c.m_Orientation.m[0][0], 1.f);
    EXPECT_EQ(c.m_CleanCountdown, 500);
}

TEST(View, LookAtKeepsItsUnnormalisedMirroredBasis)
{
    view v;
    // The up vector has length 2 on purpose. The forward direction is normalised but up is not, so
    // its length carries into the x and y rows. Callers that need unit axes must pass a unit up
    // vector.
    v.LookAt(vector3(1, 1, 1), vector3(1, 1, 11), vector3(0, 2, 0), 0);
    matrix4 o;
    v.GetMatrix(&o);
    ExpectVec(o.GetRow(0), -2, 0, 0, kEps, "f x up");
    ExpectVec(o.GetRow(1), 0, 2, 0, kEps, "(f x up) x f");
    ExpectVec(o.GetRow(2), 0, 0, 1, kEps, "f");
    // Here x cross y points against f, while HorizLookAt builds axes with x cross y along z. The
    // two calls are not interchangeable.
    ExpectVec(o.GetRow(0).Cross(o.GetRow(1)), 0, 0, -4, kEps, "opposite handedness");
    vector3 pos;
    v.GetPosition(pos);
    ExpectVec(pos, 1, 1, 1);
}

TEST(View, SetMatrixAndLockedPosition)
{
    view    v;
    matrix4 m;
    m.Identity();
    m.SetRotationY(0.5f);
    m.SetTranslation(vector3(3, 4, 5));
    v.SetMatrix(m);
    vector3 pos;
    v.GetPosition(pos);
    ExpectVec(pos, 3, 4, 5);
    matrix4 w2v;
    v.GetW2VMatrix(w2v);
    // The matrix's translation is the eye, so a point 7 units along its z row must come out at
    // view depth 7.
    ExpectVec(w2v.TransformPoint(vector3(3, 4, 5) + m.GetRow(2) * 7.f), 0, 0, 7, 1e-3f);

    v.SetMatrixLocked(1);
    v.SetZLimits(1, 21);
    v.SetPosition(view::WORLD, vector3(100, 100, 100));
    v.GetPosition(pos);
    ExpectVec(pos, 3, 4, 5, kEps, "locked eye stays");
    vector3 fwd = m.GetRow(2);
    // The centre point lies halfway between the z limits, (1 + 21) / 2 = 11 units along the
    // forward axis from the locked eye.
    ExpectVec(v.m_CenterPoint, 3 + fwd.x * 11, 4 + fwd.y * 11, 5 + fwd.z * 11, 1e-3f, "centre point recomputed");
}

TEST(View, FrustumPlanesContainTheVolume)
{
    view v;
    v.SetPosition(view::WORLD, vector3(0, 0, 5));
    v.HorizLookAt(view::WORLD, vector3(0, 0, 50));
    v.SetZLimits(10, 100);
    Planes p = GetPlanes(v, view::WORLD);
    ExpectVec(p.n[4], 0, 0, 1);
    // With the eye at z = 5, the near plane lies at world z = 15 and the far plane at 105. The far
    // normal points back at the eye, hence its positive d.
    EXPECT_NEAR(p.d[4], -15.f, kEps);
    ExpectVec(p.n[5], 0, 0, -1);
    EXPECT_NEAR(p.d[5], 105.f, 1e-3f);
    // The top edge follows y = 0.7 * z, so the inward normal is proportional to (0, -1 / 0.7, 1);
    // sy scales it to unit length.
    float sy = 1.f / std::sqrt(1.f + 1.f / 0.49f);
    ExpectVec(p.n[0], 0, -sy / 0.7f, sy, 1e-4f, "top");

    // Points just inside and just outside each side, at view depth 50.
    struct Case
    {
        vector3 viewPoint;
        int     plane; // -1: inside every plane
    } cases[] = {
        {vector3(0, 0, 50), -1},    {vector3(0, 35.1f, 50), 0},      {vector3(0, -35.1f, 50), 1},
        {vector3(50.1f, 0, 50), 2}, {vector3(-50.1f, 0, 50), 3},     {vector3(0, 0, 9.9f), 4},
        {vector3(0, 0, 100.1f), 5}, {vector3(49.9f, 34.9f, 99), -1},
    };
    for (const Case& c : cases)
    {
        vector3 w;
        v.ConvertPoint(view::WORLD, w, view::VIEW, c.viewPoint);
        for (int i = 0; i < 6; ++i)
        {
            bool inside = p.n[i].Dot(w) + p.d[i] >= 0;
            EXPECT_EQ(inside, i != c.plane)
                << "plane " << i << " point " << c.viewPoint.x << "," << c.viewPoint.y << "," << c.viewPoint.z;
        }
    }

    // Asked in the other system, the planes are recomputed.
    Planes pv = GetPlanes(v, view::VIEW);
    // The near distance is 10 from the eye in view space but 15 from the world origin. A stored
    // result that ignored the system asked for would return the wrong one in either direction.
    EXPECT_NEAR(pv.d[4], -10.f, kEps);
    Planes pw = GetPlanes(v, view::WORLD);
    EXPECT_NEAR(pw.d[4], -15.f, kEps);
}

TEST(View, CornerRaysAndScreenRays)
{
    view v;
    v.SetPosition(view::WORLD, vector3(2, 0, 0));
    vector3 tl, tr, bl, br, out;
    v.GetViewEdges(view::VIEW, tl, tr, bl, br);
    // The corner direction (1, 0.7, 1) has squared length 2.49, and k brings it to unit length.
    // Scaled by 10 it has depth 10 * k, which is what the projected z shows.
    float k = 1.f / std::sqrt(1.f + 1.f + 0.49f);
    ExpectVec(tl, k, 0.7f * k, k, 1e-4f, "top left");
    ExpectVec(br, -k, -0.7f * k, k, 1e-4f, "bottom right");
    v.PointToScreen(view::VIEW, tl * 10.f, out);
    ExpectVec(out, 0, 0, 10 * k, 0.05f, "top left corner pixel");
    v.PointToScreen(view::VIEW, br * 10.f, out);
    ExpectVec(out, 640, 448, 10 * k, 0.05f, "bottom right corner pixel");
    v.PointToScreen(view::VIEW, tr * 10.f, out);
    ExpectVec(out, 640, 0, 10 * k, 0.05f);
    v.PointToScreen(view::VIEW, bl * 10.f, out);
    ExpectVec(out, 0, 448, 10 * k, 0.05f);

    vector3 ray;
    v.GetScreenRay(view::VIEW, 0, 0, ray);
    ExpectVec(ray, tl.x, tl.y, tl.z, 1e-3f, "ray through pixel 0,0");
    // The eye sits at x = 2, so a ray that wrongly included the position would not come out as (0,
    // 0, 1).
    v.GetScreenRay(view::WORLD, 320, 224, ray);
    ExpectVec(ray, 0, 0, 1, 1e-4f, "centre ray is a direction, not a point");

    // World-space corners follow a turned view.
    v.Pivot(view::VIEW, view::YAXIS, X_HALF_PI);
    vector3 wtl, wtr, wbl, wbr;
    v.GetViewEdges(view::WORLD, wtl, wtr, wbl, wbr);
    matrix4 v2w;
    v.GetV2WMatrix(v2w);
    // Uses the direction transform, which leaves out the translation; the point transform would
    // add the eye position to the ray.
    vector3 want = v2w.TransformDirection(tl);
    ExpectVec(wtl, want.x, want.y, want.z, 1e-4f);
}

TEST(View, SphereVisibility)
{
    view  v; // near 10, far 10000, 90 degrees across
    float n = 10.f;
    // onFrustum is 0 just for a sphere wholly inside, so one lying completely outside also gives
    // 1. The side limit grows by r * sqrt(2) because the side plane is slanted at 45 degrees: at
    // depth 100 with radius 1 it is 101.414, between 101.4 and 101.5.
    struct Case
    {
        vector3 c;
        float   r;
        int     inView, onFrustum;
    } cases[] = {
        {vector3(0, 0, n - 0.5f), 1, 1, 1},  // reaches past the near plane
        {vector3(0, 0, n - 1.5f), 1, 0, 1},  // wholly before it
        {vector3(0, 0, 100), 1, 1, 0},       // wholly inside
        {vector3(101.4f, 0, 100), 1, 1, 1},  // touches the left side (x <= z + r * sqrt 2)
        {vector3(101.5f, 0, 100), 1, 0, 1},  // just outside it
        {vector3(-101.5f, 0, 100), 1, 0, 1}, // right side
        {vector3(0, 0, 10000.5f), 1, 1, 1},  // crosses the far plane
        {vector3(0, 0, 10001.5f), 1, 0, 1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(v.SphereInView(view::VIEW, c.c, c.r), c.inView) << c.c.x << "," << c.c.z;
        EXPECT_EQ(v.SphereOnViewFrustum(view::VIEW, c.c, c.r), c.onFrustum) << c.c.x << "," << c.c.z;
    }

    // The world-space form agrees for a moved, turned view. (The turned axes
    // are orthonormal only to the trigonometry's rounding, which moves the
    // far cases by more than their half-unit margin.)
    v.SetPosition(view::WORLD, vector3(10, 20, 30));
    v.HorizLookAt(view::WORLD, vector3(40, 25, -10));
    for (const Case& c : cases)
    {
        vector3 w;
        v.ConvertPoint(view::WORLD, w, view::VIEW, c.c);
        // The overload without a system takes a world-space centre and must agree with the general
        // form.
        EXPECT_EQ(v.SphereInView(w, c.r), v.SphereInView(view::WORLD, w, c.r)) << c.c.x << "," << c.c.z;
        if (c.c.z < 1000)
        {
            EXPECT_EQ(v.SphereInView(w, c.r), c.inView) << c.c.x << "," << c.c.z;
        }
    }

    float a, b, cc, d;
    v.GetSphereVisConstants(a, b, cc, d);
    // These two scale the radius for the slanted planes. A sphere reaches past a side while x <= z
    // + a * r, and past the top or bottom while y / 0.7 <= z + b * r, with b about 1.744.
    EXPECT_NEAR(a, std::sqrt(2.f), 1e-4f);
    EXPECT_NEAR(b, std::sqrt(1.49f) / 0.7f, 1e-3f);
    float cot = 320.f / 2030.f;
    EXPECT_NEAR(cc, std::sqrt(1.f + cot * cot), 1e-4f);
    EXPECT_NEAR(d, cot, 1e-4f);
}
