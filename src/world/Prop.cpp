/*
 * Places static meshes from level text and draws them with a fade by distance. The constructor
 * takes default distances from the settings and a reference on the type; ParseProperty then
 * overrides distances and edits m_Matrix in the order the keys arrive; Setup makes the mesh and
 * multiplies the type's scale in. Distances are kept squared, so RenderProp compares and fades
 * without a square root.
 */
#include "world/Prop.h"

#include "actors/ActorTypeInfo.h"
#include "data/TextFileParser.h"
#include "game/Game.h"
#include "game/GameSettings.h"
#include "game/level/Level.h"
#include "render/Mesh.h"
#include "render/RenderManager.h"
#include "world/RenderOptimizer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

CProp::CCount                       CProp::m_TotalCount          = {0, 0};
CProp::CCount                       CCollidingProp::m_TotalCount = {0, 0};
const CProp::dynamic_cast_info_type CProp::m_dynamic_cast_info   = {nullptr};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// "p_nd" and "p_md" land in the parsed fields, not in the ones drawing reads; ParseProperty
// compares the same two names to square them across. The null row ends the table.
const CProperty        CProp::m_MemberProperties[] = {
           {"p_nd", CProperty::TYPE_FLOAT, int(offsetof(CProp, m_ParsedNormal)), nullptr},
           {"p_md", CProperty::TYPE_FLOAT, int(offsetof(CProp, m_ParsedMaximum)), nullptr},
           {"p_fl", CProperty::TYPE_U8, int(offsetof(CProp, m_Flags)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
const float kDegreesToRadians = 0.017453292f;
// Its square overflows a float to infinity, so any finite distance lies inside it; as the maximum
// alone it makes the fade quotient 0 and alpha stays full.
const float kNever            = 1e28f;
const float kLeastFade        = 1.0f / 256.0f;

const CGameSettings& Settings()
{
    // Stands in until a game with settings exists, so the default distances can be asked for at
    // any time.
    static const CGameSettings defaults;
    return g_Game && g_Game->m_pSettings ? *g_Game->m_pSettings : defaults;
}

float Largest(const vector3& v) { return std::max({v.x, v.y, v.z}); }

// Multiplies from the left, along the prop's own axes. Row 3, the position, is left out so that
// scaling does not move the prop.
void ScaleRows(matrix4& m, const vector3& s)
{
    const float by[3] = {s.x, s.y, s.z};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[r][c] *= by[r];
}
} // namespace

float CProp::DefaultNormalDrawDistance() { return Settings().m_PropDistances[0]; }
float CProp::DefaultMaximumDrawDistance() { return Settings().m_PropDistances[1]; }

CProp::CProp(const CActorTypeInfo* type)
{
    const float normal           = DefaultNormalDrawDistance();
    const float maximum          = DefaultMaximumDrawDistance();
    m_NormalDrawDistanceSquared  = normal * normal;
    m_MaximumDrawDistanceSquared = maximum * maximum;
    // The largest factor keeps the sphere around the mesh under uneven scale: radius 2 with scale
    // (1, 3, 1) gives 6.
    m_Radius                     = type ? type->m_BoundingRadius * Largest(type->m_Scale) : 0.0f;
    m_Matrix.Identity();
    SetActorTypeInfo(type);
    if (++m_TotalCount.m_Current > m_TotalCount.m_Peak)
        m_TotalCount.m_Peak = m_TotalCount.m_Current;
}

CProp::~CProp()
{
    RemoveActorTypeInfo();
    --m_TotalCount.m_Current;
}

void CProp::SetActorTypeInfo(const CActorTypeInfo* type)
{
    RemoveActorTypeInfo();
    m_pTypeInfo = type;
    if (type)
        type->AddReference();
}

void CProp::RemoveActorTypeInfo()
{
    // Clearing the pointer afterwards means one reference is given back once, even when the
    // destructor follows an explicit call.
    if (m_pTypeInfo)
        m_pTypeInfo->RemoveReference();
    m_pTypeInfo = nullptr;
}

float CProp::DistanceSquared(float value, float defaultDistance)
{
    const float d = value == 0.0f ? defaultDistance : value < 0.0f ? kNever : value;
    return d * d;
}

bool CProp::ParseProperty(CTextFileParser& parser)
{
    if (parser.GetProperty(this, m_MemberProperties))
    {
        if (parser == "p_nd")
            m_NormalDrawDistanceSquared = DistanceSquared(m_ParsedNormal, DefaultNormalDrawDistance());
        else if (parser == "p_md")
            m_MaximumDrawDistanceSquared = DistanceSquared(m_ParsedMaximum, DefaultMaximumDrawDistance());
        // Keeps the fade's divisor in RenderProp from going negative. "p_nd" 50 and "p_md" 30
        // leave both at 2500, whichever comes first, and the prop then vanishes without a fading
        // band.
        m_MaximumDrawDistanceSquared = std::max(m_MaximumDrawDistanceSquared, m_NormalDrawDistanceSquared);
        return true;
    }
    vector3 v;
    if (parser.Get("Pos", &v))
    {
        m_Matrix.SetTranslation(v);
        return true;
    }
    if (parser.Get("Rot", &v))
    {
        // Angles are in degrees. With row vectors the matrix below turns about z, then x, then y;
        // a y of 90 alone sends the prop's x axis to -z.
        const float sx = std::sin(v.x * kDegreesToRadians), cx = std::cos(v.x * kDegreesToRadians);
        const float sy = std::sin(v.y * kDegreesToRadians), cy = std::cos(v.y * kDegreesToRadians);
        const float sz = std::sin(v.z * kDegreesToRadians), cz = std::cos(v.z * kDegreesToRadians);
        const float r[3][3] = {{cy * cz + sx * sy * sz, cx * sz, sx * cy * sz - sy * cz},
                               {sx * sy * cz - cy * sz, cx * cz, sy * sz + sx * cy * cz},
                               {cx * sy, -sx, cx * cy}};
        // R x M: the turn comes before what the matrix already does, and the
        // position row stays.
        matrix4 m = m_Matrix;
        for (int i = 0; i < 3; ++i)
            for (int c = 0; c < 4; ++c)
                m_Matrix.m[i][c] = r[i][0] * m.m[0][c] + r[i][1] * m.m[1][c] + r[i][2] * m.m[2][c];
        return true;
    }
    if (parser.Get("Scale", &v))
    {
        // Key order counts: a "Rot" read after an uneven "Scale" turns the mesh before stretching
        // it, which skews it.
        ScaleRows(m_Matrix, v);
        m_Radius *= Largest(v);
        return true;
    }
    return false;
}

void CProp::LoadGeometry()
{
    if (m_pTypeInfo && !m_pTypeInfo->m_pPropMesh)
        m_pTypeInfo->LoadGeometry();
}

void CProp::Setup()
{
    LoadGeometry();
    // Multiplies into the matrix as it stands, so a second Setup would apply the type's scale
    // twice.
    if (m_pTypeInfo)
        ScaleRows(m_Matrix, m_pTypeInfo->m_Scale);
}

void CProp::RenderProp(float distanceSquared) const
{
    CMesh* mesh = m_pTypeInfo ? m_pTypeInfo->m_pPropMesh : nullptr;
    // As an actor's mesh: its lights in the console lighting's form.
    if (mesh)
        mesh->m_LightRequest[0] = 1;
    if (distanceSquared <= m_NormalDrawDistanceSquared)
    {
        if (mesh)
            mesh->Render(&m_Matrix);
        return;
    }
    // With distances 10 and 20 (100 and 400 squared), a prop at 15 gets 1 - (225 - 100) / 300,
    // about 0.58.
    const float fade = 1.0f - (distanceSquared - m_NormalDrawDistanceSquared) /
                                  (m_MaximumDrawDistanceSquared - m_NormalDrawDistanceSquared);
    // Not "fade < least": a NaN from equal distances draws nothing too.
    if (!(fade >= kLeastFade) || !mesh)
        return;
    // Without a game there is no global alpha to fade with, so the mesh is drawn whole.
    if (!g_Game || !g_pRenderManager)
    {
        mesh->Render(&m_Matrix);
        return;
    }
    // The global alpha is shared by later draws: the fade multiplies into it, so an outer fade
    // still counts, and the old value is put back afterwards.
    const float alpha = g_Game->GlobalAlpha();
    g_Game->SetGlobalAlpha(fade * alpha);
    mesh->Render(&m_Matrix);
    g_Game->SetGlobalAlpha(alpha);
}

void CProp::SetRenderPlacement(CLevel& level) { level.RenderOptimizer().AddProp(*this, m_RenderGridHandle); }

void CProp::RemoveRenderPlacement(CLevel& level)
{
    // A null handle stands for a prop that is in no grid square.
    if (m_RenderGridHandle)
        level.RenderOptimizer().RemoveProp(*this, m_RenderGridHandle);
}
