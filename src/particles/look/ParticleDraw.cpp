/*
 * Decides whether a particle is drawn in this view and, if so, produces its geometry. Render2D
 * gives three corners of a quad and a matrix, Render3D a matrix alone. Both return 0 without
 * writing to their outputs when a test fails, and 1 otherwise. The state, cull-plane and range
 * tests come first, so the matrix is built only for particles that pass.
 */
#include "particles/PartDef.h"
#include "particles/Particle.h"
#include "particles/ParticleSystem.h"
#include "particles/look/ParticleAlign.h"
#include "render/Geometry.h"
#include "render/Mesh.h"

#include <algorithm>

namespace
{
// The tests every drawn particle passes: alive, advanced, visible, drawn
// with a position once "DIR" has one, and not switched off.
bool MayDraw(const CParticle& p)
{
    const u32 f = p.m_Flags;
    if (!(f & CParticle::PF_ALIVE) || !(f & CParticle::PF_ADVANCED) || (f & CParticle::PF_RENDER_DISABLED))
        return false;
    const CPartDef* def = p.m_pPartDef;
    if (!def || def->Flag(CPartDef::PDF_INVISIBLE))
        return false;
    // Without a reference there is no direction to turn the particle to.
    return def->m_Alignment != CPartDef::DIR || (p.m_pAlignData && p.m_pAlignData->m_HasReference);
}

// Outside one of the system's planes by more than the radius.
bool Culled(const CParticleSystem& system, const vector3& p, float radius)
{
    for (int i = 0; i < system.m_CullPlaneCount; ++i)
    {
        const vector4& n = system.m_CullPlanes[i];
        // The planes face inwards and need normals of unit length for the radius to be a distance.
        // With plane (0, 1, 0, 0) and radius 2, a y of -1.9 is kept and -2.1 is culled.
        if (n.x * p.x + n.y * p.y + n.z * p.z + n.w < -radius)
            return true;
    }
    return false;
}

// Outside the definition's visible range; both bounds are squared distances.
bool OutOfRange(const CPartDef& def, float distanceSquared)
{
    // Both bounds at 0 mean no limit at all, and a far bound of 0 alone means no far limit. As the
    // bounds are squared, a far value of 100 hides what is more than 10 away.
    if (def.m_VisibleNear == 0.0f && def.m_VisibleFar == 0.0f)
        return false;
    if (distanceSquared < def.m_VisibleNear)
        return true;
    return def.m_VisibleFar > 0.0f && distanceSquared > def.m_VisibleFar;
}

// The quad's extents in the particle's plane by the texture placement.
void Extents(int placement, float hx, float hy, float& l, float& r, float& b, float& t)
{
    // Left, right, bottom and top in half extents. Each pair differs by 2, so the placement moves
    // the quad without changing its size.
    static const signed char kSpan[9][4] = {
        {0, 2, -2, 0},  {-1, 1, -2, 0}, {-2, 0, -2, 0}, {0, 2, -1, 1}, {-1, 1, -1, 1},
        {-2, 0, -1, 1}, {0, 2, 0, 2},   {-1, 1, 0, 2},  {-2, 0, 0, 2},
    };
    // An unknown placement gives an empty quad and does not read outside the table.
    if (placement < 0 || placement > 8)
    {
        l = r = b = t = 0.0f;
        return;
    }
    const signed char* s = kSpan[placement];
    l                    = float(s[0]) * hx;
    r                    = float(s[1]) * hx;
    b                    = float(s[2]) * hy;
    t                    = float(s[3]) * hy;
}
} // namespace

int CParticle::Render2D(vector2& q1, vector2& q2, vector2& q3, matrix4& m)
{
    if (!MayDraw(*this) || !m_pSystem)
        return 0;
    const CPartDef& def = *m_pPartDef;
    // The alpha test below needs this update's value, so it is worked out here if that has not
    // been done.
    if (!(m_Flags & PF_ALPHA_DONE))
        UpdateAlpha();
    // Distortion particles are kept even at zero alpha.
    if (m_Color.a == 0 && def.m_BlendMode != CPartDef::DISTORT)
        return 0;
    const vector3 p = m_Matrix.GetTranslation();
    // A quad hung from its corner reaches a full diagonal from the position, hence the root of 2:
    // a side of 2 reaches 2.83.
    if (Culled(*m_pSystem, p, std::max(m_Scale.x, m_Scale.y) * 1.4142f * m_Scale.z))
        return 0;
    if (!(m_Flags & PF_UPDATED))
        return 0;
    const vector3 eye = m_pSystem->m_CameraMatrix.GetTranslation();
    if (OutOfRange(def, (p - eye).LengthSquared()))
        return 0;
    float k = m_Scale.z;
    if (def.m_ScaleNear != 1.0f || def.m_ScaleFar != 1.0f)
    {
        const float w = def.m_ScaleFarDist - def.m_ScaleNearDist;
        if (w > 0.0f)
        {
            // The distance is held between the near and far marks. With scale 1 at 10 and 3 at 20,
            // a distance of 15 gives t = 5 and a factor of 2.
            const float e = std::min((p - eye).Length(), def.m_ScaleFarDist);
            const float t = std::max(e - def.m_ScaleNearDist, 0.0f);
            k             = m_Scale.z * (def.m_ScaleNear + t * (def.m_ScaleFar - def.m_ScaleNear) / w);
        }
    }
    float l, r, b, t;
    Extents(def.m_TexturePlacement, 0.5f * m_Scale.x * k, 0.5f * m_Scale.y * k, l, r, b, t);
    // An all but zero roll skips the sine and cosine.
    if (m_RotationZ >= -0.00001f && m_RotationZ <= 0.00001f)
    {
        q1 = vector2(l, b);
        q2 = vector2(r, b);
        q3 = vector2(r, t);
    }
    else
    {
        float s, co;
        x_sincos(m_RotationZ, s, co);
        const auto rot = [s, co](float x, float y) { return vector2(x * co - y * s, x * s + y * co); };
        q1             = rot(l, b);
        q2             = rot(r, b);
        q3             = rot(r, t);
        // A centred quad has its first and third corners opposite each other, so one is taken as
        // the exact negative of the other, free of rounding differences.
        if (def.m_TexturePlacement == CPartDef::CENTER)
            q1 = vector2(-q3.x, -q3.y);
    }
    particle_GetRenderMatrix(*this, m);
    return 1;
}

// Alpha is not looked at here, so a fully faded mesh still passes.
int CParticle::Render3D(matrix4& m)
{
    if (!MayDraw(*this) || !m_pSystem)
        return 0;
    const CPartDef& def = *m_pPartDef;
    const vector3   p   = m_Matrix.GetTranslation();
    // Without a mesh the radius is 0 and the position alone is tested against the planes.
    const float     r   = def.m_Mesh && def.m_Mesh->m_pMesh ? def.m_Mesh->m_pMesh->m_BoundingRadius * 1.732f : 0.0f;
    if (Culled(*m_pSystem, p, r))
        return 0;
    if (!(m_Flags & PF_UPDATED))
        return 0;
    if (OutOfRange(def, (p - m_pSystem->m_CameraMatrix.GetTranslation()).LengthSquared()))
        return 0;
    particle_GetRenderMatrix(*this, m);
    return 1;
}
