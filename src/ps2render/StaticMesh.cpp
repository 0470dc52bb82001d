/*
 * Draws one placed copy of a static mesh resource that other copies may share. Render goes group
 * by group: it resolves the effective material, lights the corners into a scratch array, then
 * either queues the triangles with the alpha manager or draws them at once. Subspace counts and
 * material scales live in the resource, so a change made through one copy shows in the others,
 * while the light record and the alpha buffers belong to the copy. Queued triangles stay in those
 * buffers, which are reused only once the alpha manager's queue is empty.
 */
#include "ps2render/StaticMesh.h"

#include "engine/gfx/PS2_Draw.h"
#include "ps2render/PS2RenderManager.h"
#include "ps2render/StaticMeshResource.h"
#include "render/AmbientVolumeManager.h"
#include "render/BaseMaterial.h"
#include "render/MaterialManager.h"
#include "render/RenderManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace
{
// Draws in one frame that can hold containers before the alpha manager
// empties; past it translucent groups draw directly.
constexpr size_t MAX_ALPHA_DRAWS = 64;

} // namespace

// A resource of any other type leaves the typed pointer null; the counts, lookups and drawing then
// treat the mesh as empty.
CStaticMesh::CStaticMesh(CMeshResource* resource, int option)
    : CStaticMeshBase(resource), m_Option(option), m_pStaticResource(dynamic_cast<CStaticMeshResource*>(resource))
{
}

CStaticMesh::~CStaticMesh() = default;

int CStaticMesh::GetMaterialCount() const { return m_pStaticResource ? m_pStaticResource->m_Materials.Size() : 0; }

int CStaticMesh::GetMaterial(int index) const
{
    if (!m_pStaticResource || index < 0 || index >= m_pStaticResource->m_Materials.Size())
        return -1;
    return m_pStaticResource->m_Materials.m_Entries[size_t(index)].m_Material;
}

int CStaticMesh::GetTriangleCount() const { return m_pStaticResource ? m_pStaticResource->GetNTriangles() : 0; }

int CStaticMesh::GetGlobalMaterialIndex(int index) const
{
    return index < 0 || index >= GetMaterialCount() ? -1 : GetMaterial(index);
}

void CStaticMesh::ShowSubspaces(int count, const int* ids)
{
    if (m_pStaticResource)
        m_pStaticResource->ShowSubspaces(count, ids);
}

void CStaticMesh::HideSubspaces(int count, const int* ids)
{
    if (m_pStaticResource)
        m_pStaticResource->HideSubspaces(count, ids);
}

void CStaticMesh::SetMaterialVisibility(int material, float visibility)
{
    if (!m_pStaticResource || material < 0 || material >= m_pStaticResource->m_Materials.Size())
        return;
    // Written into the shared resource, where Render multiplies it into the opacity, so every copy
    // fades together.
    m_pStaticResource->m_Materials.m_Entries[size_t(material)].m_Scale = visibility;
    CStaticMeshBase::SetMaterialVisibility(material, visibility);
}

void CStaticMesh::ForceMaterial(int material) { CMesh::ForceMaterial(material); }

// Within each table the first matching record wins. A substitution whose source is -1 is skipped,
// so it cannot catch a group whose own material is -1. Texture set 0 is not looked up and leaves
// the group's own material, as does a set with no record for it.
int CStaticMesh::EffectiveMaterial(int global) const
{
    if (m_SubstitutionsActive && m_pSubstitutions)
        for (int i = 0; i < m_MaterialRecordCount; ++i)
            if (m_pSubstitutions[i].m_Source != -1 && m_pSubstitutions[i].m_Source == global)
                return m_pSubstitutions[i].m_Replacement;
    if (m_ForcedMaterial >= 0)
        return m_ForcedMaterial;
    if (m_SelectedTextureSet > 0 && m_SelectedTextureSet < m_TextureSetCount && m_pTextureSets &&
        m_pTextureSets[m_SelectedTextureSet])
        for (int i = 0; i < m_MaterialRecordCount; ++i)
            if (m_pTextureSets[m_SelectedTextureSet][i].m_Source == global)
                return m_pTextureSets[m_SelectedTextureSet][i].m_Material;
    return global;
}

// A material that cannot be found, or a missing material manager, counts as opaque.
bool CStaticMesh::IsTranslucent(int material)
{
    const CBaseMaterial* m = g_pMaterialManager ? g_pMaterialManager->GetMaterial(material) : nullptr;
    return m && (m->m_Kind == 1 || m->m_Kind == 2);
}

bool CStaticMesh::QueryLights(const vector3& c, float r)
{
    CLightManager* lights = g_pRenderManager ? g_pRenderManager->m_pLightManager : nullptr;
    if (!lights)
        return false;
    // A different change word means the lights themselves have changed. The kept position is then
    // overwritten with the never-computed mark, because a mesh that has not moved would otherwise
    // be served its old lights.
    const u32 seen = lights->m_ChangeWord;
    if (seen != m_LightsSeen)
    {
        m_LightsSeen = seen;
        m_LightParams.m_Position =
            vector3(LightParameters::NEVER_COMPUTED, LightParameters::NEVER_COMPUTED, LightParameters::NEVER_COMPUTED);
    }
    m_LightParams.m_Radius = r;
    vector3 p              = c;
    if (auto* ps2 = dynamic_cast<CPS2RenderManager*>(g_pRenderManager))
        ps2->GetLightParameters(&m_LightParams, &p, nullptr);
    else
        lights->GetThreeDirLightsNearPoint(&m_LightParams, &p, 0);
    return true;
}

// Needs a resource and a successful QueryLights earlier in the same draw, whose record it reads.
// It leaves the limit at its default of 1, so lighting can darken the stored colours but not
// brighten them.
void CStaticMesh::LightCorners(size_t first, size_t corners, const matrix4& normals, color* out) const
{
    const CStaticMeshResource& r = *m_pStaticResource;
    LightColours(m_LightParams, &r.m_Normals[first], &r.m_Colours[first], corners, normals, out);
}

void CStaticMesh::LightColours(const LightParameters& lp, const vector3* normals, const color* colours, size_t count,
                               const matrix4& normalMatrix, color* out, float limit)
{
    // This dim grey stands in when there is no ambient volume manager to ask.
    fcolor3 ambient = fcolor3(0.1f, 0.1f, 0.1f);
    if (g_pMaterialManager && g_pMaterialManager->m_pAmbientVolumeManager)
        ambient = g_pMaterialManager->m_pAmbientVolumeManager->m_AmbientColor;
    for (size_t i = 0; i < count; ++i)
    {
        // Scaling changes a normal's length, so it is brought back to one before the dot products.
        // A normal of almost no length is left as it is, which avoids a division by zero; it then
        // takes practically nothing but the ambient light.
        vector3     n  = normalMatrix.TransformDirection(normals[i]);
        const float l2 = n.LengthSquared();
        if (l2 > 1e-12f)
            n *= 1.0f / std::sqrt(l2);
        float light[3] = {ambient.r, ambient.g, ambient.b};
        for (int s = 0; s < 3; ++s)
        {
            const vector4& d   = lp.m_LightDirections[s];
            // A negative product means the corner faces away from the light; adding it would take
            // light off the sum.
            const float    dot = n.x * d.x + n.y * d.y + n.z * d.z;
            if (dot <= 0.0f)
                continue;
            light[0] += dot * lp.m_LightColors[s].x;
            light[1] += dot * lp.m_LightColors[s].y;
            light[2] += dot * lp.m_LightColors[s].z;
        }
        for (float& f : light)
            f = f < 0.0f ? 0.0f : f > limit ? limit : f;
        const color& c     = colours[i];
        // Rounded and held to 255, since a larger value would not fit the byte: 128 with light 2
        // gives 256.5 and is stored as 255. The corner's alpha is passed through unlit.
        auto         scale = [](u8 v, float f) { return u8(std::min(255.0f, float(v) * f + 0.5f)); };
        out[i]             = color(scale(c.r, light[0]), scale(c.g, light[1]), scale(c.b, light[2]), c.a);
    }
}

// Needs the alpha manager. Each draw gets a buffer of its own, because growing one that is already
// queued would move containers the manager still points at. Adding a buffer to the outer vector
// moves only the inner vectors' handles, not their storage, so earlier pointers stay good. Null
// sends the caller to direct drawing.
AlphaTriContainer* CStaticMesh::AlphaBuffer(size_t count)
{
    // Nothing queued: no container of an earlier draw is still referenced.
    if (g_pAlphaManager->m_TriangleCount == 0)
        m_AlphaDraw = 0;
    if (m_AlphaDraw == m_AlphaDraws.size())
    {
        if (m_AlphaDraws.size() >= MAX_ALPHA_DRAWS)
            return nullptr;
        m_AlphaDraws.emplace_back();
    }
    // No queued triangle refers to this buffer now, so a resize may move it. It grows and is not
    // shrunk, so later frames reuse the memory.
    std::vector<AlphaTriContainer>& buffer = m_AlphaDraws[m_AlphaDraw++];
    if (buffer.size() < count)
        buffer.resize(count);
    return buffer.data();
}

void CStaticMesh::Render(const matrix4* m)
{
    if (m_pHierarchy)
    {
        RenderHierarchy(m);
        return;
    }
    const CStaticMeshResource* r = m_pStaticResource;
    if (!r || r->m_Groups.empty() || !g_pRenderManager || !g_pMaterialManager)
        return;
    // Each direct draw sets its own mode, so the caller's is kept here and put back at the end.
    const u32 previous = s_DrawMode;
    const u32 mode     = DRAW_3D | DRAW_TEXTURE_ON | DRAW_ZBUFFER_ON | DRAW_CLIP_ON | DRAW_LIGHTING_OFF;
    matrix4   world;
    world.Identity();
    if (m)
        world = *m;

    // The lights of the mesh's sphere in the world, and the matrix that
    // carries its normals there (the inverse transpose: scaled meshes too).
    float scale2 = 0.0f;
    // The longest row gives the largest scale, so the sphere is not too small under uneven
    // scaling: rows of length 1, 1 and 3 turn a radius of 2 into 6.
    for (int row = 0; row < 3; ++row)
        scale2 = std::max(scale2, world.GetRow(row).LengthSquared());
    const bool lit     = QueryLights(world.TransformPoint(r->m_SphereCentre), r->m_SphereRadius * std::sqrt(scale2));
    // A matrix squashed flat has no inverse; the normals are then used unturned. Without lights
    // the result is not read.
    matrix4    normals = world;
    if (lit && !normals.InvertAffine())
        normals.Identity();
    normals.Transpose();

    // The translucent groups' containers, in one buffer for this draw.
    size_t translucent = 0;
    // The tests must be no stricter than those of the drawing loop, or the loop would write past
    // the buffer. Groups it skips later, such as fully faded ones, merely leave space unused.
    if (g_pAlphaManager)
        for (const CStaticMeshResource::Group& g : r->m_Groups)
            if (g.m_RenderCount >= 0 && g.m_Triangles > 0 && IsTranslucent(EffectiveMaterial(g.m_GlobalMaterial)))
                translucent += size_t(g.m_Triangles);
    AlphaTriContainer* containers  = translucent ? AlphaBuffer(translucent) : nullptr;
    size_t             queued      = 0;
    int                alphaMatrix = -1;

    DRAW_SetL2W(&world, &world);
    std::vector<color> faded;
    for (const CStaticMeshResource::Group& g : r->m_Groups)
    {
        if (g.m_RenderCount < 0 || g.m_Triangles <= 0)
            continue;
        const int material = EffectiveMaterial(g.m_GlobalMaterial);
        if (!g_pMaterialManager->GetMaterial(material))
            continue;
        // The scale is looked up by the group's slot in the mesh's list, not by the effective
        // material, so a substituted material keeps the visibility set for that slot.
        const float opacity = g_pRenderManager->m_GlobalAlpha * r->m_Materials.m_Entries[size_t(g.m_Material)].m_Scale;
        if (opacity < 1.0f / 256.0f)
            continue;
        const size_t first   = size_t(g.m_First);
        const s32    corners = g.m_Triangles * 3;
        const color* colours = &r->m_Colours[first];
        if (lit)
        {
            // One scratch array serves every group in turn, so the pointer taken from it holds
            // only until the next group is lit.
            m_Lit.resize(size_t(corners));
            LightCorners(first, size_t(corners), normals, m_Lit.data());
            colours = m_Lit.data();
        }
        const bool translucentGroup = IsTranslucent(material);
        if (translucentGroup && containers)
        {
            // Sorted with every other translucent triangle of the frame and
            // drawn by the level after the opaque ones.
            if (alphaMatrix < 0)
                alphaMatrix = g_pAlphaManager->RegisterMatrixForUse(&world);
            // Starts behind the groups already queued in this draw, whose containers must stay
            // untouched. The matrix is registered once, at the first such group, and shared by the
            // rest.
            AlphaTriContainer* out = containers + queued;
            for (s32 t = 0; t < g.m_Triangles; ++t)
            {
                AlphaTriContainer& c = out[t];
                c.m_Flags            = 0;
                for (int v = 0; v < 3; ++v)
                {
                    const size_t at = size_t(t) * 3 + size_t(v);
                    c.m_Points[v]   = r->m_Positions[first + at];
                    c.m_Colours[v]  = colours[at];
                    // As a faded draw: the picture's alpha 255 is twice
                    // opaque to the GS, the corners give half.
                    c.m_Colours[v].a = u8(colours[at].a / 2);
                    c.m_UVs[v]       = r->m_UVs[first + at];
                }
                // The mean of the corners, in mesh space like the points themselves; the matrix
                // index handed over below carries the placement.
                c.m_Centre = (c.m_Points[0] + c.m_Points[1] + c.m_Points[2]) * (1.0f / 3.0f);
            }
            queued += size_t(g.m_Triangles);
            g_pAlphaManager->AddAlphaTriContainers(out, g.m_Triangles, alphaMatrix, material,
                                                   g_pRenderManager->m_GlobalAlpha, m_Time);
            continue;
        }
        // Timers go by the mesh's own material slot, as the scale does; a slot beyond the list has
        // none.
        const CAnimTimer* timer =
            size_t(g.m_Material) < m_MaterialTimers.size() ? m_MaterialTimers[size_t(g.m_Material)] : nullptr;
        g_pRenderManager->ActivateMaterial(material, m_Time, timer);
        if (opacity < 1.0f)
        {
            // A faded draw blends by the corners' alpha. Pictures carry
            // alpha 255, which the GS takes as twice opaque: the corners
            // give half of the opacity (and the drawing halves it again).
            faded.assign(colours, colours + corners);
            // Worked on a copy, since an unlit group's colours point straight into the shared
            // resource. With opacity 0.5 an alpha of 255 becomes 63.
            for (color& c : faded)
                c.a = u8(float(c.a) * opacity * 0.5f);
            colours = faded.data();
        }
        // Blending is also on for a translucent group at full opacity, which gets here when no
        // container buffer was to be had.
        DRAW_SetMode(mode | (opacity < 1.0f || translucentGroup ? DRAW_ALPHA_ON : DRAW_ALPHA_OFF));
        DRAW_Triangles(corners, &r->m_Positions[first], colours, &r->m_UVs[first], nullptr);
    }
    DRAW_SetL2W(nullptr, nullptr);
    DRAW_SetMode(previous);
}
