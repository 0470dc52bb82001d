/*
 * Draws a mesh's triangle groups from flat corner arrays, lighting them on the CPU into vertex
 * colours. Draw queries the lights for the mesh's sphere, then takes the groups in order: it
 * resolves the material, lights the corners, and either queues the triangles with the alpha
 * manager or draws them at once. Queued containers stay in buffers the drawer owns, which must not
 * be reused until the alpha manager's queue is empty. Nothing is drawn without the render and
 * material managers; without a light manager the corners keep their own colours.
 */
#include "ps2render/ImmediateMeshDraw.h"

#include "engine/gfx/PS2_Draw.h"
#include "ps2render/AlphaManager.h"
#include "render/AmbientVolumeManager.h"
#include "render/BaseMaterial.h"
#include "render/Material.h"
#include "render/MaterialManager.h"
#include "render/Mesh.h"
#include "render/RenderManager.h"

#include <algorithm>
#include <cmath>

namespace
{
// Draws in one frame that can hold containers before the alpha manager
// empties; past it translucent groups draw directly.
constexpr size_t MAX_ALPHA_DRAWS = 64;
} // namespace

// The first match wins: an active substitution, then the forced material, then the selected
// texture set, then the material itself. With global 7, a substitution of 7 by 12 and a forced
// material 3, the result is 12; without the substitution it is 3. A source of -1 is skipped even
// if global is -1.
int ImmediateEffectiveMaterial(const CMesh& mesh, int global)
{
    if (mesh.m_SubstitutionsActive && mesh.m_pSubstitutions)
        for (int i = 0; i < mesh.m_MaterialRecordCount; ++i)
            if (mesh.m_pSubstitutions[i].m_Source != -1 && mesh.m_pSubstitutions[i].m_Source == global)
                return mesh.m_pSubstitutions[i].m_Replacement;
    if (mesh.m_ForcedMaterial >= 0)
        return mesh.m_ForcedMaterial;
    // Set 0 is not looked up, so it leaves the group's own material in place.
    if (mesh.m_SelectedTextureSet > 0 && mesh.m_SelectedTextureSet < mesh.m_TextureSetCount && mesh.m_pTextureSets &&
        mesh.m_pTextureSets[mesh.m_SelectedTextureSet])
        for (int i = 0; i < mesh.m_MaterialRecordCount; ++i)
            if (mesh.m_pTextureSets[mesh.m_SelectedTextureSet][i].m_Source == global)
                return mesh.m_pTextureSets[mesh.m_SelectedTextureSet][i].m_Material;
    return global;
}

// A missing manager or material counts as opaque.
bool ImmediateIsTranslucent(int material)
{
    const CBaseMaterial* m = g_pMaterialManager ? g_pMaterialManager->GetMaterial(material) : nullptr;
    return m && (m->m_Kind == 1 || m->m_Kind == 2);
}

// Fills m_LightParams for a world-space sphere. False means there is no light manager and the
// record must not be used for lighting.
bool CImmediateMeshDrawer::QueryLights(const vector3& c, float r)
{
    CLightManager* lights = g_pRenderManager ? g_pRenderManager->m_pLightManager : nullptr;
    if (!lights)
        return false;
    const u32 seen = lights->m_ChangeWord;
    // The record carries over from one call to the next. When the change word differs, the
    // position is set to NEVER_COMPUTED so that the earlier result is not taken as still valid.
    if (seen != m_LightsSeen)
    {
        m_LightsSeen = seen;
        m_LightParams.m_Position =
            vector3(LightParameters::NEVER_COMPUTED, LightParameters::NEVER_COMPUTED, LightParameters::NEVER_COMPUTED);
    }
    m_LightParams.m_Radius = r;
    vector3 p              = c;
    // The immediate-mode lighting reads the light manager's record as it is
    // (the render manager's form is the VU1 lighting's).
    lights->GetThreeDirLightsNearPoint(&m_LightParams, &p, 0);
    return true;
}

// Reads the corners from first on but writes out from index 0.
void CImmediateMeshDrawer::LightCorners(const CImmediateCorners& corners, size_t first, size_t count,
                                        const matrix4& normals, color* out) const
{
    ImmediateLightColours(m_LightParams, &corners.m_Normals[first], &corners.m_Colours[first], count, normals, out);
}

// Each channel is ambient plus the sum of dot times light colour over three directions, held
// between 0 and limit and multiplied into the corner colour. Alpha passes through unchanged.
void ImmediateLightColours(const LightParameters& lp, const vector3* normals, const color* colours, size_t count,
                           const matrix4& normalMatrix, color* out, float limit)
{
    fcolor3 ambient = fcolor3(0.1f, 0.1f, 0.1f);
    if (g_pMaterialManager && g_pMaterialManager->m_pAmbientVolumeManager)
        ambient = g_pMaterialManager->m_pAmbientVolumeManager->m_AmbientColor;
    for (size_t i = 0; i < count; ++i)
    {
        vector3     n  = normalMatrix.TransformDirection(normals[i]);
        const float l2 = n.LengthSquared();
        // A normal of almost no length is not normalised, which avoids a division by zero; it ends
        // up with little more than ambient.
        if (l2 > 1e-12f)
            n *= 1.0f / std::sqrt(l2);
        float light[3] = {ambient.r, ambient.g, ambient.b};
        for (int s = 0; s < 3; ++s)
        {
            const vector4& d   = lp.m_LightDirections[s];
            const float    dot = n.x * d.x + n.y * d.y + n.z * d.z;
            // A light behind the surface adds nothing; without this it would darken the corner.
            if (dot <= 0.0f)
                continue;
            light[0] += dot * lp.m_LightColors[s].x;
            light[1] += dot * lp.m_LightColors[s].y;
            light[2] += dot * lp.m_LightColors[s].z;
        }
        for (float& f : light)
            f = f < 0.0f ? 0.0f : f > limit ? limit : f;
        const color& c     = colours[i];
        // Rounds to nearest and stops at 255: 201 at light 0.5 gives 101, and 200 at 1.5 gives
        // 255, not a wrapped byte.
        auto         scale = [](u8 v, float f) { return u8(std::min(255.0f, float(v) * f + 0.5f)); };
        out[i]             = color(scale(c.r, light[0]), scale(c.g, light[1]), scale(c.b, light[2]), c.a);
    }
}

// Hands out one buffer per draw, because the alpha manager still refers to the containers of
// earlier draws. Null means all 64 are taken. The caller must have checked g_pAlphaManager.
AlphaTriContainer* CImmediateMeshDrawer::AlphaBuffer(size_t count)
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
    std::vector<AlphaTriContainer>& buffer = m_AlphaDraws[m_AlphaDraw++];
    // Only a buffer with nothing queued from it is resized, so no queued container moves.
    if (buffer.size() < count)
        buffer.resize(count);
    return buffer.data();
}

void CImmediateMeshDrawer::Draw(const CMesh& mesh, const matrix4& world, const CMaterialList& materials,
                                const std::vector<CImmediateGroup>& groups, const CImmediateCorners& corners,
                                const vector3& sphereCentre, float sphereRadius)
{
    if (groups.empty() || !g_pRenderManager || !g_pMaterialManager)
        return;
    // Kept so that the caller's draw mode can be put back at the end.
    const u32 previous = s_DrawMode;
    const u32 mode     = DRAW_3D | DRAW_TEXTURE_ON | DRAW_ZBUFFER_ON | DRAW_CLIP_ON | DRAW_LIGHTING_OFF;

    // The lights of the mesh's sphere in the world, and the matrix that
    // carries its normals there (the inverse transpose: scaled meshes too).
    float scale2 = 0.0f;
    // The longest row scales the radius: rows of length 1, 2 and 3 turn a radius of 2 into 6.
    // Comparing squares leaves a single root to take.
    for (int row = 0; row < 3; ++row)
        scale2 = std::max(scale2, world.GetRow(row).LengthSquared());
    const bool lit     = QueryLights(world.TransformPoint(sphereCentre), sphereRadius * std::sqrt(scale2));
    matrix4    normals = world;
    // A matrix without an inverse, such as one scaled to zero on an axis, falls back to
    // untransformed normals.
    if (lit && !normals.InvertAffine())
        normals.Identity();
    normals.Transpose();

    // The translucent groups' containers, in one buffer for this draw.
    size_t translucent = 0;
    // Counts at least as many triangles as the loop below can queue, since that loop applies the
    // same tests and further ones; the buffer therefore cannot overrun.
    if (g_pAlphaManager)
        for (const CImmediateGroup& g : groups)
            if (g.m_RenderCount >= 0 && g.m_Triangles > 0 &&
                ImmediateIsTranslucent(ImmediateEffectiveMaterial(mesh, g.m_GlobalMaterial)))
                translucent += size_t(g.m_Triangles);
    AlphaTriContainer* containers  = translucent ? AlphaBuffer(translucent) : nullptr;
    size_t             queued      = 0;
    // Stays -1 until a group is queued; later groups of this draw reuse the registered index.
    int                alphaMatrix = -1;

    matrix4 l2w = world;
    DRAW_SetL2W(&l2w, &l2w);
    for (const CImmediateGroup& g : groups)
    {
        // m_Material indexes this mesh's material list, while m_GlobalMaterial is the number the
        // material manager knows.
        if (g.m_RenderCount < 0 || g.m_Triangles <= 0 || g.m_Material < 0 || g.m_Material >= materials.Size())
            continue;
        const int material = ImmediateEffectiveMaterial(mesh, g.m_GlobalMaterial);
        if (!g_pMaterialManager->GetMaterial(material))
            continue;
        // Below 1/256 the group is skipped as invisible: a global alpha of 0.5 and a scale of
        // 0.005 give 0.0025.
        const float opacity = g_pRenderManager->m_GlobalAlpha * materials.m_Entries[size_t(g.m_Material)].m_Scale;
        if (opacity < 1.0f / 256.0f)
            continue;
        const size_t first   = size_t(g.m_First);
        const s32    count   = g.m_Triangles * 3;
        const color* colours = &corners.m_Colours[first];
        if (lit)
        {
            m_Lit.resize(size_t(count));
            LightCorners(corners, first, size_t(count), normals, m_Lit.data());
            colours = m_Lit.data();
        }
        const bool translucentGroup = ImmediateIsTranslucent(material);
        if (translucentGroup && containers)
        {
            // Sorted with every other translucent triangle of the frame and
            // drawn by the level after the opaque ones.
            if (alphaMatrix < 0)
                alphaMatrix = g_pAlphaManager->RegisterMatrixForUse(&l2w);
            AlphaTriContainer* out = containers + queued;
            for (s32 t = 0; t < g.m_Triangles; ++t)
            {
                AlphaTriContainer& c = out[t];
                c.m_Flags            = 0;
                for (int v = 0; v < 3; ++v)
                {
                    // colours already starts at the group's first corner and takes this index
                    // alone; positions and UVs need first added.
                    const size_t at = size_t(t) * 3 + size_t(v);
                    c.m_Points[v]   = corners.m_Positions[first + at];
                    c.m_Colours[v]  = colours[at];
                    // As a faded draw: the picture's alpha 255 is twice
                    // opaque to the GS, the corners give half.
                    c.m_Colours[v].a = u8(colours[at].a / 2);
                    c.m_UVs[v]       = corners.m_UVs[first + at];
                }
                c.m_Centre = (c.m_Points[0] + c.m_Points[1] + c.m_Points[2]) * (1.0f / 3.0f);
                CPS2AlphaManager::BuildTrianglePacket(c);
            }
            queued += size_t(g.m_Triangles);
            g_pAlphaManager->AddAlphaTriContainers(out, g.m_Triangles, alphaMatrix, material,
                                                   g_pRenderManager->m_GlobalAlpha, mesh.m_Time);
            continue;
        }
        // The timer list can be shorter than the material list; a material past its end gets none.
        const CAnimTimer* timer =
            size_t(g.m_Material) < mesh.m_MaterialTimers.size() ? mesh.m_MaterialTimers[size_t(g.m_Material)] : nullptr;
        g_pRenderManager->ActivateMaterial(material, mesh.m_Time, timer);
        if (opacity < 1.0f)
        {
            // A faded draw blends by the corners' alpha. Pictures carry
            // alpha 255, which the GS takes as twice opaque: the corners
            // give half of the opacity (and the drawing halves it again).
            m_Faded.assign(colours, colours + count);
            // Alpha 255 at opacity 0.5 becomes 63. The change is made in a copy, so the mesh's own
            // colours are kept for the next draw.
            for (color& c : m_Faded)
                c.a = u8(float(c.a) * opacity * 0.5f);
            colours = m_Faded.data();
        }
        // A translucent group gets here when no container buffer was available, and still has to
        // blend.
        DRAW_SetMode(mode | (opacity < 1.0f || translucentGroup ? DRAW_ALPHA_ON : DRAW_ALPHA_OFF));
        DRAW_Triangles(count, &corners.m_Positions[first], colours, &corners.m_UVs[first], nullptr);
    }
    // Ends the use of the local l2w before it goes out of scope.
    DRAW_SetL2W(nullptr, nullptr);
    DRAW_SetMode(previous);
}
