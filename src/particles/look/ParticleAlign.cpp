/*
 * Builds the matrix a particle is drawn with and keeps the frames that some alignments carry from
 * one update to the next. particle_GetRenderMatrix works most alignments out afresh from the
 * particle's position and the system's camera, but for DIR and PARENTSALIGN it only hands back the
 * matrix stored in the align data. That matrix has to be filled beforehand, by Align for DIR or by
 * Setup_ParentAlign. Matrices hold the x, y and z axes in rows 0 to 2 and the translation in row
 * 3.
 */
#include "particles/look/ParticleAlign.h"

#include "particles/Emit.h"
#include "particles/PartDef.h"
#include "particles/Particle.h"
#include "particles/ParticleActorServices.h"
#include "particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kAlignPi     = 3.14159265f;
constexpr float kAlignTwoPi  = 6.2831853f;
constexpr float kAlignHalfPi = 1.5707964f;

// Divides v by its length; a very short vector is tried again a million
// times longer. False when even that is too short.
bool SafeNormalize(vector3& v)
{
    float l2 = v.LengthSquared();
    // The limit is on the squared length, so vectors longer than about 0.0003 take the direct way.
    if (l2 >= 1e-7f)
    {
        v *= 1.0f / x_sqrt(l2);
        return true;
    }
    vector3 w = v * 1000000.0f;
    l2        = w.LengthSquared();
    // v is still untouched here, so a caller that ignores the result goes on with its short
    // vector.
    if (l2 < 1e-7f)
        return false;
    v = w * (1.0f / x_sqrt(l2));
    return true;
}

// The world axis along the direction's smallest component.
vector3 SmallestAxis(const vector3& d)
{
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    // Ties fall through to a later axis: (0, 1, 0) gives z and (0, 0, 1) gives y. The chosen axis
    // is therefore never parallel to a non-zero d, and their cross product does not vanish.
    if (ax < ay && ax < az)
        return vector3(1.0f, 0.0f, 0.0f);
    if (ay < az)
        return vector3(0.0f, 1.0f, 0.0f);
    return vector3(0.0f, 0.0f, 1.0f);
}

void SetRows(matrix4& m, const vector3& x, const vector3& y, const vector3& z, const vector3& t)
{
    m.SetRow4(0, vector4(x.x, x.y, x.z, 0.0f));
    m.SetRow4(1, vector4(y.x, y.y, y.z, 0.0f));
    m.SetRow4(2, vector4(z.x, z.y, z.z, 0.0f));
    m.SetRow4(3, vector4(t.x, t.y, t.z, 1.0f));
}

// The rotation rows of three angles from their sines and cosines.
void RotationRows(matrix4& m, float sx, float cx, float sy, float cy, float sz, float cz)
{
    m.SetRow4(0, vector4(cy * cz + sy * sx * sz, cx * sz, cy * sx * sz - sy * cz, 0.0f));
    m.SetRow4(1, vector4(sy * sx * cz - cy * sz, cx * cz, sy * sz + cy * sx * cz, 0.0f));
    // The z row depends on pitch and yaw alone, which is what lets FlatMatrix read both angles
    // back from a finished matrix.
    m.SetRow4(2, vector4(cx * sy, -sx, cx * cy, 0.0f));
    m.SetRow4(3, vector4(0.0f, 0.0f, 0.0f, 1.0f));
}

// Lying flat, facing up (-pi/2) or down (+pi/2), keeping the yaw of the
// particle's matrix and rolling by its screen rotation.
void FlatMatrix(const CParticle& p, float pitch, matrix4& m)
{
    const matrix4& w   = p.m_Matrix;
    // Pitch is read back from the -sx term of the z row. The clamp keeps a rounding excess such as
    // 1.0000001 inside the domain of the arcsine.
    const float    a   = x_asin(-std::clamp(w.m[2][1], -1.0f, 1.0f));
    const float    c   = x_cos(a);
    // When the z row points straight up or down, its x and z parts are both near zero and hold no
    // usable yaw, so 0 is taken.
    const float    yaw = (c > 0.0001f || c < -0.0001f) ? x_atan2(w.m[2][0], w.m[2][2]) : 0.0f;
    float          sx, cx, sy, cy, sz, cz;
    x_sincos(pitch, sx, cx);
    x_sincos(yaw, sy, cy);
    x_sincos(p.m_RotationZ, sz, cz);
    // With a pitch of -pi/2, sx is -1 and cx is 0, so the z row becomes (0, 1, 0) whatever the yaw
    // is.
    RotationRows(m, sx, cx, sy, cy, sz, cz);
    // This must follow RotationRows, which resets the translation row.
    m.SetTranslation(w.GetTranslation());
}
} // namespace

void particle_sincos(float a, float& sine, float& cosine)
{
    // The limit is sixteen full turns, which bounds the number of passes the loops below make for
    // smaller angles.
    if (a < -100.53097f || a > 100.53097f)
        a = x_ModAngle(a);
    while (a < 0.0f)
        a += kAlignTwoPi;
    // This loop has to come second: a tiny negative angle plus 2pi can round to exactly 2pi, and
    // is brought back to 0 here.
    while (a >= kAlignTwoPi)
        a -= kAlignTwoPi;
    float x, y;
    if (a < kAlignHalfPi)
    {
        // In each quadrant x is an angle whose sine is sin(a) and y one whose sine is cos(a), both
        // within a quarter turn of zero where the series is accurate. For a = 2, x is 1.1416 and y
        // is -0.4292, giving 0.909 and -0.416.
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

// Overwrites the whole matrix, so a translation has to be set after this call.
void particle_SetRotation(matrix4& m, const radian3& r)
{
    float sx, cx, sy, cy, sz, cz;
    particle_sincos(r.pitch, sx, cx);
    particle_sincos(r.yaw, sy, cy);
    particle_sincos(r.roll, sz, cz);
    RotationRows(m, sx, cx, sy, cy, sz, cz);
}

void particle_GetRenderMatrix(const CParticle& p, matrix4& m)
{
    // Without a definition there is no alignment to choose, and without a system there is no
    // camera.
    if (!p.m_pPartDef || !p.m_pSystem)
    {
        m = p.m_Matrix;
        return;
    }
    const CPartDef& def = *p.m_pPartDef;
    const vector3   pos = p.m_Matrix.GetTranslation();
    const matrix4&  cam = p.m_pSystem->m_CameraMatrix;
    const vector3   eye = cam.GetTranslation();
    switch (def.m_Alignment)
    {
    case CPartDef::SCREEN:
    {
        // Negating the x and z rows is a half turn about the camera's up axis, so the particle
        // looks back at the viewer without being mirrored. Only the camera's rotation counts, so
        // particles at different places get the same orientation.
        m.SetRow4(0, vector4(-cam.m[0][0], -cam.m[0][1], -cam.m[0][2], cam.m[0][3]));
        m.SetRow4(1, cam.GetRow4(1));
        m.SetRow4(2, vector4(-cam.m[2][0], -cam.m[2][1], -cam.m[2][2], cam.m[2][3]));
        m.SetRow4(3, vector4(pos.x, pos.y, pos.z, 1.0f));
        const vector3& s = p.m_Scale;
        // Only 3D particles take their scale through the matrix; Render2D already puts it into the
        // quad's corners, and would apply it twice. Each row is scaled by its own factor, and the
        // translation row is left alone.
        if (def.Flag(CPartDef::PDF_IS_3D) && (s.x != 1.0f || s.y != 1.0f || s.z != 1.0f))
        {
            const float k[3] = {s.x, s.y, s.z};
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    m.m[r][c] *= k[r];
        }
        return;
    }
    case CPartDef::SCREENEXACT:
    {
        // A camera at the particle, or straight above or below it, leaves
        // a vector that cannot be normalised: the matrix is then built from
        // what is left, as degenerate as the view.
        vector3 f = eye - pos;
        SafeNormalize(f);
        // Removes from world up the part along f, as f.y is their dot product. For f = (0, 0.6,
        // 0.8) this leaves (0, 0.64, -0.48), which normalises to (0, 0.8, -0.6), at right angles
        // to f.
        vector3 u = vector3(0.0f, 1.0f, 0.0f) - f * f.y;
        SafeNormalize(u);
        SetRows(m, u.Cross(f), u, f, pos);
        return;
    }
    // Turns about the world's y axis only, so the particle stays upright while its z axis follows
    // the eye horizontally.
    case CPartDef::GLOBAL_Y:
    {
        const float dx  = eye.x - pos.x;
        const float dz  = eye.z - pos.z;
        float       psi = 0.0f;
        if (dx != 0.0f || dz != 0.0f)
        {
            // The arccosine covers just half a turn, so a negative dx is mirrored and then moved
            // on by pi. For dx = -1 and dz = 0, theta is pi/2 and psi is 3pi/2, which makes the z
            // row (-1, 0, 0).
            const float along = dx >= 0.0f ? dz : -dz;
            const float theta = x_acos(std::clamp(along / x_sqrt(dx * dx + dz * dz), -1.0f, 1.0f));
            psi               = dx < 0.0f ? kAlignPi + theta : theta;
        }
        float s, c;
        x_sincos(psi, s, c);
        SetRows(m, vector3(c, 0.0f, -s), vector3(0.0f, 1.0f, 0.0f), vector3(s, 0.0f, c), pos);
        return;
    }
    case CPartDef::GLOBAL_UP:
        FlatMatrix(p, -kAlignHalfPi, m);
        return;
    case CPartDef::GLOBAL_DOWN:
        FlatMatrix(p, kAlignHalfPi, m);
        return;
    case CPartDef::DIR:
    case CPartDef::PARENTSALIGN:
        if (p.m_pAlignData)
        {
            m = p.m_pAlignData->m_AlignMatrix;
            return;
        }
        m = p.m_Matrix;
        return;
    case CPartDef::POSITION:
        m.Identity();
        m.SetTranslation(pos);
        return;
    default: // the particle's own matrix
        m = p.m_Matrix;
        return;
    }
}

void CParticle::Align()
{
    // PARENTSALIGN is not refreshed here; it keeps what Setup_ParentAlign stored.
    if (m_pPartDef && m_pPartDef->m_Alignment == CPartDef::DIR)
        AlignDirection();
}

// Points the stored frame's z axis from the reference position to the current one. The previous y
// row serves as the up hint, so the frame follows a bending path without sudden roll.
void CParticle::AlignDirection()
{
    CParticleAlignData* a = m_pAlignData;
    if (!a)
        return;
    vector3 d = m_Position - a->m_Reference;
    // A particle that is still at its reference keeps its last direction. If there is none yet, it
    // gets the identity and m_First stays set, so the next call starts afresh.
    if (!SafeNormalize(d))
    {
        if (a->m_First)
        {
            a->m_AlignMatrix.Identity();
            return;
        }
        d = a->m_LastDirection;
    }
    const vector3 h = a->m_First ? SmallestAxis(d) : a->m_AlignMatrix.GetRow(1);
    vector3       s = d.Cross(h);
    // The direction runs along the up hint, so no side axis can be found. The last direction is
    // not updated on this way out.
    if (!SafeNormalize(s))
    {
        a->m_AlignMatrix.Identity();
        return;
    }
    SetRows(a->m_AlignMatrix, s, s.Cross(d), d, m_Position);
    a->m_LastDirection = d;
    a->m_First         = 0;
}

void CParticle::Setup_ParentAlign()
{
    CParticleAlignData* a = m_pAlignData;
    if (!a)
        return;
    // The parent's matrix is copied as it is at this moment; later turns of the parent do not
    // reach the copy.
    if (m_pParent)
    {
        a->m_AlignMatrix = m_pParent->m_pAlignData ? m_pParent->m_pAlignData->m_AlignMatrix : m_pParent->m_Matrix;
        return;
    }
    // Without a parent only an emitter has an actor; anything else keeps
    // the identity, as every other failure does.
    a->m_AlignMatrix.Identity();
    CActor* actor = IsEmitter() ? static_cast<CEmit*>(this)->GetActor() : nullptr;
    if (!actor)
        return;
    vector3 d = ParticleActorServices::Velocity(*actor);
    if (!SafeNormalize(d))
        return;
    // SmallestAxis cannot be parallel to d, so the result of normalising s needs no check.
    vector3 s = d.Cross(SmallestAxis(d));
    SafeNormalize(s);
    SetRows(a->m_AlignMatrix, s, s.Cross(d), d, ParticleActorServices::Position(*actor));
    // Reached only when a frame was built from the actor's velocity and position; the earlier
    // returns leave the flag as it was.
    m_Flags &= ~u32(PF_POSITION_RELATIVE);
    a->m_LastDirection = d;
    a->m_First         = 0;
}

// Gives the shortest rotation that carries the z axis onto the direction between the points, with
// no translation.
void CParticle::GetMatrixWithZFacingFromPointToPoint(matrix4& m, const vector3& from, const vector3& to)
{
    const vector3 d     = to - from;
    const float   l     = d.Length();
    // Coinciding points count as an angle of 0 and so end as the identity, without a division by
    // zero.
    const float   theta = l == 0.0f ? 0.0f : x_acos(std::clamp(d.z / l, -1.0f, 1.0f));
    if (std::fabs(theta) < 0.0001f)
    {
        m.Identity();
        return;
    }
    // Near 0 and near pi the x and y parts of d vanish and the rotation axis below would divide by
    // zero. For pi a half turn about y is used instead.
    if (std::fabs(theta - kAlignPi) < 0.0001f)
    {
        float s, c;
        x_sincos(kAlignPi, s, c);
        SetRows(m, vector3(c, 0.0f, -s), vector3(0.0f, 1.0f, 0.0f), vector3(s, 0.0f, c), vector3(0.0f, 0.0f, 0.0f));
        return;
    }
    const float r  = 1.0f / x_sqrt(d.x * d.x + d.y * d.y);
    // The axis is z cross d, normalised, so it has no z part and the matrix below drops those
    // terms. For d = (1, 0, 0) the axis is (0, 1, 0) and the z row comes out as (1, 0, 0).
    const float ax = -d.y * r, ay = d.x * r;
    const float co = x_cos(theta), si = x_sin(theta), t = 1.0f - co;
    SetRows(m, vector3(ax * ax + (1.0f - ax * ax) * co, ax * ay * t, -ay * si),
            vector3(ax * ay * t, ay * ay + (1.0f - ay * ay) * co, ax * si), vector3(ay * si, -ax * si, co),
            vector3(0.0f, 0.0f, 0.0f));
}
