#include "ps2render/StaticMesh.h"

#include "engine/gfx/PS2_Draw.h"
#include "ps2render/StaticMeshResource.h"
#include "render/MaterialManager.h"
#include "render/RenderManager.h"

#include <vector>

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
    m_pStaticResource->m_Materials.m_Entries[size_t(material)].m_Scale = visibility;
    CStaticMeshBase::SetMaterialVisibility(material, visibility);
}

void CStaticMesh::ForceMaterial(int material) { CMesh::ForceMaterial(material); }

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
    const u32 previous = s_DrawMode;
    const u32 mode     = DRAW_3D | DRAW_TEXTURE_ON | DRAW_ZBUFFER_ON | DRAW_CLIP_ON | DRAW_LIGHTING_OFF;
    DRAW_SetL2W(m, m);
    std::vector<color> faded;
    for (const CStaticMeshResource::Group& g : r->m_Groups)
    {
        if (g.m_RenderCount < 0 || g.m_Triangles <= 0)
            continue;
        const int material = EffectiveMaterial(g.m_GlobalMaterial);
        if (!g_pMaterialManager->GetMaterial(material))
            continue;
        const float opacity = g_pRenderManager->m_GlobalAlpha * r->m_Materials.m_Entries[size_t(g.m_Material)].m_Scale;
        if (opacity < 1.0f / 256.0f)
            continue;
        const CAnimTimer* timer =
            size_t(g.m_Material) < m_MaterialTimers.size() ? m_MaterialTimers[size_t(g.m_Material)] : nullptr;
        g_pRenderManager->ActivateMaterial(material, m_Time, timer);
        const size_t first   = size_t(g.m_First);
        const s32    corners = g.m_Triangles * 3;
        const color* colours = &r->m_Colours[first];
        if (opacity < 1.0f)
        {
            // A faded draw blends by the corners' alpha. Pictures carry
            // alpha 255, which the GS takes as twice opaque: the corners
            // give half of the opacity (and the drawing halves it again).
            faded.assign(colours, colours + corners);
            for (color& c : faded)
                c.a = u8(float(c.a) * opacity * 0.5f);
            colours = faded.data();
        }
        DRAW_SetMode(mode | (opacity < 1.0f ? DRAW_ALPHA_ON : DRAW_ALPHA_OFF));
        DRAW_Triangles(corners, &r->m_Positions[first], colours, &r->m_UVs[first], nullptr);
    }
    DRAW_SetL2W(nullptr, nullptr);
    DRAW_SetMode(previous);
}
