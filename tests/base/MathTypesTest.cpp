#include "base/x_math.h"

#include <cstring>
#include <gtest/gtest.h>
#include <type_traits>

namespace
{
// x_sincos is up to about 1e-4 off, so rotations built from it are only that
// orthonormal, and half-angle quaternions only that close to unit length.
constexpr float kTrigTol = 1e-3f;

void ExpectNear(const vector3& a, const vector3& b, float tol, const char* what = "")
{
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

void ExpectNear(const matrix4& a, const matrix4& b, float tol)
{
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], tol) << "[" << r << "][" << c << "]";
}

matrix4 Identity()
{
    matrix4 m;
    m.Identity();
    return m;
}

matrix4 Translation(float x, float y, float z)
{
    matrix4 m;
    m.Identity();
    m.SetTranslation(vector3(x, y, z));
    return m;
}

matrix4 Rotation(int axis, float a)
{
    matrix4 m;
    if (axis == 0)
        m.SetRotationX(a);
    else if (axis == 1)
        m.SetRotationY(a);
    else
        m.SetRotationZ(a);
    return m;
}

TEST(MathTypes, LayoutsAreTheStoredOnes)
{
    static_assert(std::is_trivially_copyable_v<vector3> && std::is_trivially_copyable_v<matrix4> &&
                  std::is_trivially_copyable_v<quaternion> && std::is_trivially_copyable_v<color> &&
                  std::is_trivially_copyable_v<fcolor3> && std::is_trivially_copyable_v<sphere>);
    static_assert(alignof(vector4) == 16 && alignof(matrix4) == 16);

    // Bytes as they lie in a file: colour R, G, B, A; quaternion x, y, z, w.
    const u8 bytes[4] = {0x11, 0x22, 0x33, 0x44};
    color    c;
    std::memcpy(&c, bytes, 4);
    EXPECT_EQ(c, color(0x11, 0x22, 0x33, 0x44));
    EXPECT_EQ(c.GetU32(), 0x44332211u);
    color d;
    d.SetU32(0x44332211u);
    EXPECT_EQ(d, c);

    const float q4[4] = {1, 2, 3, 4};
    quaternion  q;
    std::memcpy(&q, q4, sizeof q4);
    EXPECT_EQ(q, quaternion(1, 2, 3, 4));

    sphere s(vector3(1, 2, 3), 4);
    s.Zero();
    EXPECT_EQ(s.Center, vector3(0, 0, 0));
    EXPECT_EQ(s.Radius, 0.0f);
}

TEST(MathTypes, VectorArithmetic)
{
    vector3 a(1, 2, 3), b(4, -5, 6);
    EXPECT_EQ(a + b, vector3(5, -3, 9));
    EXPECT_EQ(a - b, vector3(-3, 7, -3));
    EXPECT_EQ(a * 2.0f, vector3(2, 4, 6));
    EXPECT_EQ(2.0f * a, vector3(2, 4, 6));
    EXPECT_EQ(b / 2.0f, vector3(2, -2.5f, 3));
    EXPECT_EQ(Dot(a, b), 12.0f);
    // Right-handed: x cross y is z.
    EXPECT_EQ(Cross(vector3(1, 0, 0), vector3(0, 1, 0)), vector3(0, 0, 1));
    EXPECT_EQ(Cross(a, b), vector3(27, 6, -13));
    EXPECT_EQ(vector3(3, 4, 12).Length(), 13.0f);
    EXPECT_EQ(vector2(3, 4).Length(), 5.0f);
    EXPECT_EQ(vector4(1, 2, 3, 4).Dot(vector4(1, 1, 1, 1)), 10.0f);
    EXPECT_EQ(vector4(vector3(1, 2, 3), 1).GetVector3(), a);
}

TEST(MathTypes, NormalizeKeepsTinyDirections)
{
    struct Case
    {
        vector3 in, out;
    };
    const Case cases[] = {
        {{3, 4, 0}, {0.6f, 0.8f, 0}},
        {{3e-5f, 4e-5f, 0}, {0.6f, 0.8f, 0}}, // squared length below 1e-7: scaled up first
        {{0, 0, -2e-9f}, {0, 0, -1}},
        {{0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        vector3 v = c.in;
        v.Normalize();
        ExpectNear(v, c.out, 1e-6f);
    }
    vector2 v(0, -3e-6f);
    v.Normalize();
    EXPECT_NEAR(v.y, -1.0f, 1e-6f);
}

TEST(MathTypes, ProductAppliesLeftMatrixFirst)
{
    const vector3 p(1, 0, 0);
    matrix4       t = Translation(10, 0, 0);
    matrix4       r = Rotation(1, X_HALF_PI); // about y: x goes to -z

    // Translate, then turn: (11, 0, 0) turned to (0, 0, -11).
    ExpectNear(p * (t * r), vector3(0, 0, -11), 11 * kTrigTol);
    // Turn, then translate.
    ExpectNear(p * (r * t), vector3(10, 0, -1), kTrigTol);
    // Same as applying one after the other.
    ExpectNear(p * (t * r), (p * t) * r, 1e-5f);

    matrix4 m = t;
    m *= r;
    EXPECT_EQ(m, t * r);
    EXPECT_EQ(Identity() * m, m);
    EXPECT_EQ(m * Identity(), m);
}

TEST(MathTypes, PointsMoveDirectionsDoNot)
{
    matrix4 m = Rotation(2, 0.3f) * Translation(5, -6, 7);
    vector3 d(1, 2, 3);
    ExpectNear(m.TransformPoint(d), m.TransformDirection(d) + vector3(5, -6, 7), 1e-5f);
    EXPECT_EQ(m.TransformPoint(d), d * m);

    vector4 h = vector4(d, 0.0f) * m;
    ExpectNear(h.GetVector3(), m.TransformDirection(d), 1e-6f);
    EXPECT_EQ(h.w, 0.0f);
    EXPECT_EQ((vector4(d, 1.0f) * m).w, 1.0f);

    vector3 q = d;
    q *= m;
    EXPECT_EQ(q, d * m);
}

TEST(MathTypes, AxisRotationsTurnTheRightWay)
{
    // A positive turn about x takes y toward z; about y, z toward x; about z,
    // x toward y.
    struct Case
    {
        int     axis;
        vector3 from, to;
    };
    const Case cases[] = {
        {0, {0, 1, 0}, {0, 0, 1}},  {0, {0, 0, 1}, {0, -1, 0}}, {1, {0, 0, 1}, {1, 0, 0}},
        {1, {1, 0, 0}, {0, 0, -1}}, {2, {1, 0, 0}, {0, 1, 0}},  {2, {0, 1, 0}, {-1, 0, 0}},
    };
    for (const Case& c : cases)
        ExpectNear(c.from * Rotation(c.axis, X_HALF_PI), c.to, kTrigTol);

    // RotateX/Y/Z turn after what the matrix already does.
    for (int axis = 0; axis < 3; axis++)
    {
        matrix4 m = Translation(1, 2, 3) * Rotation((axis + 1) % 3, 0.7f);
        matrix4 n = m;
        if (axis == 0)
            n.RotateX(-1.1f);
        else if (axis == 1)
            n.RotateY(-1.1f);
        else
            n.RotateZ(-1.1f);
        ExpectNear(n, m * Rotation(axis, -1.1f), 1e-5f);
    }
}

TEST(MathTypes, EulerAnglesRollThenPitchThenYaw)
{
    const radian3 angles[] = {{0.3f, 1.2f, -0.4f}, {-1.0f, 2.5f, 0.8f}, {X_HALF_PI, 0, 0}, {0, 0, 0}};
    for (const radian3& r : angles)
    {
        matrix4 m(r);
        ExpectNear(m, Rotation(2, r.roll) * Rotation(0, r.pitch) * Rotation(1, r.yaw), 1e-5f);

        // Local forward (0, 0, -1) ends up at (-cp sy, sp, -cp cy).
        float sp, cp, sy, cy;
        x_sincos(r.pitch, sp, cp);
        x_sincos(r.yaw, sy, cy);
        ExpectNear(m.TransformDirection(vector3(0, 0, -1)), vector3(-cp * sy, sp, -cp * cy), 1e-6f);
    }

    // Pitch of 90 degrees alone: local z to (0, -1, 0), local y to (0, 0, 1).
    matrix4 pitch(radian3(X_HALF_PI, 0, 0));
    ExpectNear(pitch.TransformDirection(vector3(0, 0, 1)), vector3(0, -1, 0), kTrigTol);
    ExpectNear(pitch.TransformDirection(vector3(0, 1, 0)), vector3(0, 0, 1), kTrigTol);

    radian3 w(-0.5f, 7.0f, X_TWO_PI + 1.0f);
    w.ModAngle();
    EXPECT_NEAR(w.pitch, X_TWO_PI - 0.5f, 1e-6f);
    EXPECT_NEAR(w.yaw, 7.0f - X_TWO_PI, 1e-6f);
    EXPECT_NEAR(w.roll, 1.0f, 1e-6f);
}

TEST(MathTypes, QuaternionMatchesMatrices)
{
    const radian3 angles[] = {{0.3f, 1.2f, -0.4f}, {-1.0f, 2.5f, 0.8f}, {2.0f, -2.9f, 3.0f}, {0, 0, 0}};
    for (const radian3& r : angles)
    {
        // Same composition as the Euler matrix.
        quaternion q(r);
        EXPECT_NEAR(q.Length(), 1.0f, kTrigTol);
        q.Normalize();
        ExpectNear(q.GetMatrix(), matrix4(r), kTrigTol);

        vector3 v(0.5f, -2.0f, 3.0f);
        ExpectNear(q.Rotate(v), v * q.GetMatrix(), 1e-5f);
    }

    // The product applies its right operand first.
    quaternion p(radian3(0.4f, 0, 0)), q(radian3(0, 1.3f, 0.2f));
    p.Normalize();
    q.Normalize();
    ExpectNear((p * q).GetMatrix(), q.GetMatrix() * p.GetMatrix(), 1e-5f);
    quaternion i;
    i.Identity();
    EXPECT_EQ(p * i, p);
    ExpectNear((p * p.GetConjugate()).GetMatrix(), Identity(), 1e-6f);

    // Axis and angle: a quarter turn about y takes z to x.
    quaternion a;
    a.SetAxisAngle(vector3(0, 1, 0), X_HALF_PI);
    ExpectNear(a.Rotate(vector3(0, 0, 1)), vector3(1, 0, 0), kTrigTol);
}

TEST(MathTypes, MatrixToQuaternionAndBack)
{
    // Half turns about each axis take each branch of the conversion.
    const matrix4 rotations[] = {
        matrix4(radian3(0.3f, 1.2f, -0.4f)),
        matrix4(radian3(-2.0f, 0.1f, 2.9f)),
        Rotation(0, X_PI),
        Rotation(1, X_PI),
        Rotation(2, X_PI),
        Rotation(1, -3.0f),
        Identity(),
    };
    for (const matrix4& m : rotations)
    {
        quaternion q(m);
        EXPECT_GE(q.w, 0.0f);
        EXPECT_NEAR(q.Length(), 1.0f, 1e-6f);
        ExpectNear(q.GetMatrix(), m, kTrigTol);
    }

    quaternion z(matrix4(quaternion(0, 0.6f, 0, -0.8f)));
    EXPECT_NEAR(z.y, -0.6f, 1e-6f); // sign flipped so that w >= 0
    EXPECT_NEAR(z.w, 0.8f, 1e-6f);
}

TEST(MathTypes, Inverses)
{
    matrix4 affine = Rotation(0, 0.4f) * Rotation(1, -1.3f) * Translation(3, -2, 8);
    affine.m[0][0] *= 2.0f; // non-uniform scale
    matrix4 inv = affine;
    ASSERT_TRUE(inv.InvertAffine());
    ExpectNear(affine * inv, Identity(), 1e-5f);
    vector3 p(1, 2, 3);
    ExpectNear((p * affine) * inv, p, 1e-5f);

    // A projection-like matrix needs the general inverse.
    matrix4 proj = affine;
    proj.m[2][3] = 1.0f;
    proj.m[3][3] = 0.5f;
    matrix4 pinv = proj;
    ASSERT_TRUE(pinv.Invert());
    ExpectNear(proj * pinv, Identity(), 1e-5f);
    ExpectNear(pinv * proj, Identity(), 1e-5f);
    matrix4 ginv = affine;
    ASSERT_TRUE(ginv.Invert());
    ExpectNear(ginv, inv, 1e-5f);

    // Singular matrices are refused and left alone.
    matrix4 flat = Identity();
    flat.m[1][1] = 0.0f;
    matrix4 copy = flat;
    EXPECT_FALSE(copy.InvertAffine());
    EXPECT_EQ(copy, flat);
    EXPECT_FALSE(copy.Invert());
    EXPECT_EQ(copy, flat);

    matrix4 t = proj.GetTranspose();
    EXPECT_EQ(t.m[3][2], proj.m[2][3]);
    t.Transpose();
    EXPECT_EQ(t, proj);
}
} // namespace
