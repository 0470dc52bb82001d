// Base library math: single-precision functions with their own polynomials and
// range reduction, the angle helpers that keep headings in range, a small
// double-precision set for number conversion, and the inline value types.
//
// Matrix convention: a point is a row vector multiplied on the left
// (p' = p * M), rows 0 to 2 hold the axes, row 3 the translation, and the
// product A * B applies A first.
#pragma once

#include "base/x_types.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

constexpr float X_PI         = 3.1415927f;
constexpr float X_HALF_PI    = X_PI / 2.0f;
constexpr float X_TWO_PI     = X_PI * 2.0f;
constexpr float X_DEG_TO_RAD = 0.017453292f;
constexpr float X_RAD_TO_DEG = 57.29578f;

//------------------------------------------------------------------------------
// Single precision

// Hardware square root. Like the target's FPU, a negative input gives the root
// of its magnitude rather than a NaN.
inline float x_sqrt(float v)
{
#if defined(__SSE__)
    return _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(__builtin_fabsf(v))));
#else
    return __builtin_sqrtf(__builtin_fabsf(v));
#endif
}

// 1 / sqrt(v); 0 is taken as 0.001 so that it never divides by zero.
inline float x_1oversqrt(float v)
{
    if (v == 0.0f)
        v = 0.001f;
    return 1.0f / x_sqrt(v);
}

inline float x_Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }
inline float x_Clamp01(float v) { return x_Clamp(v, 0.0f, 1.0f); }
// V limited to [-LIMIT, LIMIT].
inline float x_ClampMagnitude(float v, float limit) { return v > limit ? limit : v < -limit ? -limit : v; }

float x_floor(float v);
float x_ceil(float v);
float x_fmod(float a, float b);
float x_lpr(float a, float m); // remainder in [0, m)
float x_round(float v, float step);
float x_frexp(float v, int* e);
float x_ldexp(float v, int n);

float x_log(float v);
float x_log10(float v);
float x_pow(float x, float y);

float x_sin(float a);
float x_cos(float a);
void  x_sincos(float a, float& sinOut, float& cosOut);
float x_tan(float a);
float x_asin(float v);
float x_acos(float v);
float x_atan(float v);
float x_atan2(float y, float x);

float x_ModAngle(float a);              // into [0, 2pi)
float x_ModAngle2(float a);             // into [-pi, pi)
float x_MinAngleDiff(float a, float b); // signed shortest turn from b to a

//------------------------------------------------------------------------------
// Double precision, for number-to-text and text-to-number conversion only

double x_modf(double v, double* whole);
double x_floor(double v);
double x_ceil(double v);
double x_frexp(double v, int* e);
double x_ldexp(double v, int n);
double x_log(double v);
double x_exp(double v);
double x_pow(double x, double y);

//------------------------------------------------------------------------------
// Value types. Default constructors leave the members unset so that the types
// stay trivial and can sit in records read straight from files; use `T v{}`
// for zeros.

struct vector2
{
    float x, y;

    vector2() = default;
    constexpr vector2(float X, float Y) : x(X), y(Y) {}

    void Set(float X, float Y)
    {
        x = X;
        y = Y;
    }
    void Zero() { x = y = 0.0f; }

    float&       operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    vector2  operator-() const { return vector2(-x, -y); }
    vector2  operator+(const vector2& v) const { return vector2(x + v.x, y + v.y); }
    vector2  operator-(const vector2& v) const { return vector2(x - v.x, y - v.y); }
    vector2  operator*(float s) const { return vector2(x * s, y * s); }
    vector2  operator/(float s) const { return vector2(x / s, y / s); }
    vector2& operator+=(const vector2& v)
    {
        x += v.x;
        y += v.y;
        return *this;
    }
    vector2& operator-=(const vector2& v)
    {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    vector2& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    vector2& operator/=(float s)
    {
        x /= s;
        y /= s;
        return *this;
    }
    bool operator==(const vector2& v) const { return x == v.x && y == v.y; }
    bool operator!=(const vector2& v) const { return !(*this == v); }

    float Dot(const vector2& v) const { return x * v.x + y * v.y; }
    float LengthSquared() const { return x * x + y * y; }
    float Length() const { return x_sqrt(LengthSquared()); }

    // A vector shorter than sqrt(1e-7) is first scaled by 1e6, and left as it
    // is when still that short, so tiny differences keep their direction.
    void Normalize()
    {
        float l2 = LengthSquared();
        if (l2 < 1e-7f)
        {
            *this *= 1e6f;
            l2 = LengthSquared();
            if (l2 < 1e-7f)
                return;
        }
        *this *= 1.0f / x_sqrt(l2);
    }
    vector2 GetNormalized() const
    {
        vector2 v = *this;
        v.Normalize();
        return v;
    }
};
static_assert(sizeof(vector2) == 8);

inline vector2 operator*(float s, const vector2& v) { return v * s; }
inline float   Dot(const vector2& a, const vector2& b) { return a.Dot(b); }

struct vector3
{
    float x, y, z;

    vector3() = default;
    constexpr vector3(float X, float Y, float Z) : x(X), y(Y), z(Z) {}

    void Set(float X, float Y, float Z)
    {
        x = X;
        y = Y;
        z = Z;
    }
    void Zero() { x = y = z = 0.0f; }

    float&       operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    vector3  operator-() const { return vector3(-x, -y, -z); }
    vector3  operator+(const vector3& v) const { return vector3(x + v.x, y + v.y, z + v.z); }
    vector3  operator-(const vector3& v) const { return vector3(x - v.x, y - v.y, z - v.z); }
    vector3  operator*(float s) const { return vector3(x * s, y * s, z * s); }
    vector3  operator/(float s) const { return vector3(x / s, y / s, z / s); }
    vector3& operator+=(const vector3& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    vector3& operator-=(const vector3& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    vector3& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    vector3& operator/=(float s)
    {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    bool operator==(const vector3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const vector3& v) const { return !(*this == v); }

    float   Dot(const vector3& v) const { return x * v.x + y * v.y + z * v.z; }
    vector3 Cross(const vector3& v) const { return vector3(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x); }
    float   LengthSquared() const { return x * x + y * y + z * z; }
    float   Length() const { return x_sqrt(LengthSquared()); }

    // A vector shorter than sqrt(1e-7) is first scaled by 1e6, and left as it
    // is when still that short, so tiny differences keep their direction.
    void Normalize()
    {
        float l2 = LengthSquared();
        if (l2 < 1e-7f)
        {
            *this *= 1e6f;
            l2 = LengthSquared();
            if (l2 < 1e-7f)
                return;
        }
        *this *= 1.0f / x_sqrt(l2);
    }
    vector3 GetNormalized() const
    {
        vector3 v = *this;
        v.Normalize();
        return v;
    }
};
static_assert(sizeof(vector3) == 12);

inline vector3 operator*(float s, const vector3& v) { return v * s; }
inline float   Dot(const vector3& a, const vector3& b) { return a.Dot(b); }
inline vector3 Cross(const vector3& a, const vector3& b) { return a.Cross(b); }

// Quadword-aligned, as the vector unit loads it.
struct alignas(16) vector4
{
    float x, y, z, w;

    vector4() = default;
    constexpr vector4(float X, float Y, float Z, float W) : x(X), y(Y), z(Z), w(W) {}
    constexpr vector4(const vector3& v, float W) : x(v.x), y(v.y), z(v.z), w(W) {}

    void Set(float X, float Y, float Z, float W)
    {
        x = X;
        y = Y;
        z = Z;
        w = W;
    }
    void Zero() { x = y = z = w = 0.0f; }

    vector3 GetVector3() const { return vector3(x, y, z); }

    float&       operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    vector4  operator-() const { return vector4(-x, -y, -z, -w); }
    vector4  operator+(const vector4& v) const { return vector4(x + v.x, y + v.y, z + v.z, w + v.w); }
    vector4  operator-(const vector4& v) const { return vector4(x - v.x, y - v.y, z - v.z, w - v.w); }
    vector4  operator*(float s) const { return vector4(x * s, y * s, z * s, w * s); }
    vector4  operator/(float s) const { return vector4(x / s, y / s, z / s, w / s); }
    vector4& operator+=(const vector4& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        w += v.w;
        return *this;
    }
    vector4& operator-=(const vector4& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        w -= v.w;
        return *this;
    }
    vector4& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        w *= s;
        return *this;
    }
    bool operator==(const vector4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    bool operator!=(const vector4& v) const { return !(*this == v); }

    float Dot(const vector4& v) const { return x * v.x + y * v.y + z * v.z + w * v.w; }
};
static_assert(sizeof(vector4) == 16 && alignof(vector4) == 16);

inline vector4 operator*(float s, const vector4& v) { return v * s; }

// Three rotation angles in radians: pitch about X, yaw about Y, roll about Z.
// As a rotation they apply roll first, then pitch, then yaw.
struct radian3
{
    float pitch, yaw, roll;

    radian3() = default;
    constexpr radian3(float Pitch, float Yaw, float Roll) : pitch(Pitch), yaw(Yaw), roll(Roll) {}

    void Set(float Pitch, float Yaw, float Roll)
    {
        pitch = Pitch;
        yaw   = Yaw;
        roll  = Roll;
    }
    void Zero() { pitch = yaw = roll = 0.0f; }

    // Each angle into [0, 2pi), or into [-pi, pi).
    void ModAngle()
    {
        pitch = x_ModAngle(pitch);
        yaw   = x_ModAngle(yaw);
        roll  = x_ModAngle(roll);
    }
    void ModAngle2()
    {
        pitch = x_ModAngle2(pitch);
        yaw   = x_ModAngle2(yaw);
        roll  = x_ModAngle2(roll);
    }

    radian3  operator-() const { return radian3(-pitch, -yaw, -roll); }
    radian3  operator+(const radian3& r) const { return radian3(pitch + r.pitch, yaw + r.yaw, roll + r.roll); }
    radian3  operator-(const radian3& r) const { return radian3(pitch - r.pitch, yaw - r.yaw, roll - r.roll); }
    radian3  operator*(float s) const { return radian3(pitch * s, yaw * s, roll * s); }
    radian3& operator+=(const radian3& r)
    {
        pitch += r.pitch;
        yaw += r.yaw;
        roll += r.roll;
        return *this;
    }
    radian3& operator-=(const radian3& r)
    {
        pitch -= r.pitch;
        yaw -= r.yaw;
        roll -= r.roll;
        return *this;
    }
    bool operator==(const radian3& r) const { return pitch == r.pitch && yaw == r.yaw && roll == r.roll; }
    bool operator!=(const radian3& r) const { return !(*this == r); }
};
static_assert(sizeof(radian3) == 12);

struct quaternion;

// 4 by 4 float matrix, m[row][column], for row vectors.
struct alignas(16) matrix4
{
    float m[4][4];

    matrix4() = default;
    explicit matrix4(const quaternion& q) { SetRotation(q); }
    explicit matrix4(const radian3& r) { SetRotation(r); }

    float&       operator()(int row, int col) { return m[row][col]; }
    const float& operator()(int row, int col) const { return m[row][col]; }

    void Identity()
    {
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++)
                m[r][c] = (r == c) ? 1.0f : 0.0f;
    }
    void Zero()
    {
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++)
                m[r][c] = 0.0f;
    }

    // Rows 0 to 2 are the axes, row 3 the translation; the xyz forms leave
    // column 3 alone.
    vector3 GetRow(int row) const { return vector3(m[row][0], m[row][1], m[row][2]); }
    void    SetRow(int row, const vector3& v)
    {
        m[row][0] = v.x;
        m[row][1] = v.y;
        m[row][2] = v.z;
    }
    vector4 GetRow4(int row) const { return vector4(m[row][0], m[row][1], m[row][2], m[row][3]); }
    void    SetRow4(int row, const vector4& v)
    {
        m[row][0] = v.x;
        m[row][1] = v.y;
        m[row][2] = v.z;
        m[row][3] = v.w;
    }
    vector3 GetTranslation() const { return GetRow(3); }
    void    SetTranslation(const vector3& t) { SetRow(3, t); }
    // Moves the result of the transform: adds to the translation row.
    void Translate(const vector3& t)
    {
        m[3][0] += t.x;
        m[3][1] += t.y;
        m[3][2] += t.z;
    }

    // Whole-matrix set-ups: a pure rotation (no translation). Each is a
    // positive, right-handed turn about its axis.
    void SetRotationX(float radians);
    void SetRotationY(float radians);
    void SetRotationZ(float radians);
    // Roll about Z, then pitch about X, then yaw about Y.
    void SetRotation(const radian3& r);
    // The rotation of q as passed; q is not normalised first.
    void SetRotation(const quaternion& q);

    // Turns the transform about a world axis after what it already does
    // (this = this * R).
    void RotateX(float radians);
    void RotateY(float radians);
    void RotateZ(float radians);

    void    Transpose();
    matrix4 GetTranspose() const
    {
        matrix4 t = *this;
        t.Transpose();
        return t;
    }

    // General 4 by 4 inverse; false (and unchanged) when singular.
    bool Invert();
    // Inverse of an affine matrix (column 3 taken as 0, 0, 0, 1): the 3 by 3
    // part through its cofactors, translation -t * inverse; false (and
    // unchanged) when the 3 by 3 part is singular.
    bool InvertAffine();

    // p * M with w = 1 (translation applied).
    vector3 TransformPoint(const vector3& p) const
    {
        return vector3(p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
                       p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
                       p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]);
    }
    // d * M with w = 0 (rows 0 to 2 only).
    vector3 TransformDirection(const vector3& d) const
    {
        return vector3(d.x * m[0][0] + d.y * m[1][0] + d.z * m[2][0], d.x * m[0][1] + d.y * m[1][1] + d.z * m[2][1],
                       d.x * m[0][2] + d.y * m[1][2] + d.z * m[2][2]);
    }
    vector4 Transform(const vector4& v) const
    {
        return vector4(v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0] + v.w * m[3][0],
                       v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1] + v.w * m[3][1],
                       v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2] + v.w * m[3][2],
                       v.x * m[0][3] + v.y * m[1][3] + v.z * m[2][3] + v.w * m[3][3]);
    }

    matrix4& operator*=(const matrix4& b);
    bool     operator==(const matrix4& b) const
    {
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++)
                if (m[r][c] != b.m[r][c])
                    return false;
        return true;
    }
    bool operator!=(const matrix4& b) const { return !(*this == b); }
};
static_assert(sizeof(matrix4) == 64 && alignof(matrix4) == 16);

// A * B: the transform that applies A first, then B.
inline matrix4 operator*(const matrix4& a, const matrix4& b)
{
    matrix4 r;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}
inline matrix4& matrix4::operator*=(const matrix4& b) { return *this = *this * b; }

// Row-vector transforms: p * M.
inline vector3  operator*(const vector3& p, const matrix4& m) { return m.TransformPoint(p); }
inline vector4  operator*(const vector4& v, const matrix4& m) { return m.Transform(v); }
inline vector3& operator*=(vector3& p, const matrix4& m) { return p = m.TransformPoint(p); }

// Rotation quaternion, scalar part last.
struct quaternion
{
    float x, y, z, w;

    quaternion() = default; // components left unset
    constexpr quaternion(float X, float Y, float Z, float W) : x(X), y(Y), z(Z), w(W) {}
    explicit quaternion(const matrix4& m) { SetFromMatrix(m); }
    explicit quaternion(const radian3& r) { SetFromAngles(r); }

    void Set(float X, float Y, float Z, float W)
    {
        x = X;
        y = Y;
        z = Z;
        w = W;
    }
    void Identity() { Set(0.0f, 0.0f, 0.0f, 1.0f); }

    // Rotation by angle about a unit axis.
    void SetAxisAngle(const vector3& axis, float radians);
    // The rotation of the matrix's 3 by 3 part (a rotation), normalised, with
    // w not negative.
    void SetFromMatrix(const matrix4& m);
    // The same rotation as matrix4::SetRotation(radian3): qY * qX * qZ.
    void SetFromAngles(const radian3& r);

    void    BuildMatrix(matrix4& out) const { out.SetRotation(*this); }
    matrix4 GetMatrix() const { return matrix4(*this); }

    float Dot(const quaternion& q) const { return x * q.x + y * q.y + z * q.z + w * q.w; }
    float LengthSquared() const { return Dot(*this); }
    float Length() const { return x_sqrt(LengthSquared()); }
    void  Normalize()
    {
        float l2 = LengthSquared();
        if (l2 > 0.0f)
        {
            float s = 1.0f / x_sqrt(l2);
            x *= s;
            y *= s;
            z *= s;
            w *= s;
        }
    }
    // The inverse rotation of a unit quaternion.
    quaternion GetConjugate() const { return quaternion(-x, -y, -z, w); }

    // v turned by this rotation: v * R(q).
    vector3 Rotate(const vector3& v) const;

    quaternion operator-() const { return quaternion(-x, -y, -z, -w); }
    bool       operator==(const quaternion& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool       operator!=(const quaternion& q) const { return !(*this == q); }
};
static_assert(sizeof(quaternion) == 16);

// Hamilton product p * q. As a rotation it applies q first, then p:
// R(p * q) = R(q) * R(p).
inline quaternion operator*(const quaternion& p, const quaternion& q)
{
    return quaternion(p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y, p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
                      p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z);
}

// 8-bit colour, bytes in the order red, green, blue, alpha.
struct color
{
    u8 r, g, b, a;

    color() = default;
    constexpr color(u8 R, u8 G, u8 B, u8 A) : r(R), g(G), b(B), a(A) {}

    void Set(u8 R, u8 G, u8 B, u8 A)
    {
        r = R;
        g = G;
        b = B;
        a = A;
    }
    // The four bytes as a little-endian word: red in the low byte.
    u32  GetU32() const { return u32(r) | (u32(g) << 8) | (u32(b) << 16) | (u32(a) << 24); }
    void SetU32(u32 v)
    {
        r = u8(v);
        g = u8(v >> 8);
        b = u8(v >> 16);
        a = u8(v >> 24);
    }

    bool operator==(const color& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const color& c) const { return !(*this == c); }
};
static_assert(sizeof(color) == 4);

// Three float colour components.
struct fcolor3
{
    float r, g, b;

    fcolor3() = default;
    constexpr fcolor3(float R, float G, float B) : r(R), g(G), b(B) {}

    void Set(float R, float G, float B)
    {
        r = R;
        g = G;
        b = B;
    }

    fcolor3  operator+(const fcolor3& c) const { return fcolor3(r + c.r, g + c.g, b + c.b); }
    fcolor3  operator-(const fcolor3& c) const { return fcolor3(r - c.r, g - c.g, b - c.b); }
    fcolor3  operator*(float s) const { return fcolor3(r * s, g * s, b * s); }
    fcolor3& operator+=(const fcolor3& c)
    {
        r += c.r;
        g += c.g;
        b += c.b;
        return *this;
    }
    fcolor3& operator*=(float s)
    {
        r *= s;
        g *= s;
        b *= s;
        return *this;
    }
    bool operator==(const fcolor3& c) const { return r == c.r && g == c.g && b == c.b; }
    bool operator!=(const fcolor3& c) const { return !(*this == c); }
};
static_assert(sizeof(fcolor3) == 12);

// Centre and radius.
struct sphere
{
    vector3 Center;
    float   Radius;

    sphere() = default;
    constexpr sphere(const vector3& c, float r) : Center(c), Radius(r) {}

    void Zero()
    {
        Center.Zero();
        Radius = 0.0f;
    }
};
static_assert(sizeof(sphere) == 16);
