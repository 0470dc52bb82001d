#include "particles/look/ParticleAlign.h"

#include "particles/Particle.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kAlignPi     = 3.14159265f;
constexpr float kAlignTwoPi  = 6.2831853f;
constexpr float kAlignHalfPi = 1.5707964f;

// The rotation rows of three angles from their sines and cosines.
void RotationRows(matrix4& m, float sx, float cx, float sy, float cy, float sz, float cz)
{
    m.SetRow4(0, vector4(cy * cz + sy * sx * sz, cx * sz, cy * sx * sz - sy * cz, 0.0f));
    m.SetRow4(1, vector4(sy * sx * cz - cy * sz, cx * cz, sy * sz + cy * sx * cz, 0.0f));
    m.SetRow4(2, vector4(cx * sy, -sx, cx * cy, 0.0f));
    m.SetRow4(3, vector4(0.0f, 0.0f, 0.0f, 1.0f));
}
} // namespace

void particle_sincos(float a, float& sine, float& cosine)
{
    if (a < -100.53097f || a > 100.53097f)
        a = x_ModAngle(a);
    while (a < 0.0f)
        a += kAlignTwoPi;
    while (a >= kAlignTwoPi)
        a -= kAlignTwoPi;
    float x, y;
    if (a < kAlignHalfPi)
    {
        x = a;
        y = kAlignHalfPi - a;
    }
    else if (a < kAlignPi)
    {
        x = kAlignPi - a;
        y = kAlignHalfPi - a;
    }
    else if (a < kAlignPi + kAlignHalfPi)
    {
        x = kAlignPi - a;
        y = a - (kAlignPi + kAlignHalfPi);
    }
    else
    {
        x = a - kAlignTwoPi;
        y = a - (kAlignPi + kAlignHalfPi);
    }
    // The sine series through the eleventh power, in nested form.
    const auto series = [](float z)
    {
        const float z2 = z * z;
        return z * (1.0f +
                    z2 * (-1.6666667e-1f +
                          z2 * (8.3333333e-3f + z2 * (-1.9841270e-4f + z2 * (2.7557319e-6f + z2 * -2.5052108e-8f)))));
    };
    sine   = series(x);
    cosine = series(y);
}

void particle_SetRotation(matrix4& m, const radian3& r)
{
    float sx, cx, sy, cy, sz, cz;
    particle_sincos(r.pitch, sx, cx);
    particle_sincos(r.yaw, sy, cy);
    particle_sincos(r.roll, sz, cz);
    RotationRows(m, sx, cx, sy, cy, sz, cz);
}

void particle_GetRenderMatrix(const CParticle& p, matrix4& m) { m = p.m_WorldMatrix; }

void CParticle::Align() {}

void CParticle::AlignDirection() {}

void CParticle::Setup_ParentAlign() {}
