#include "ps2render/AlphaManager.h"

#include "engine/gfx/PS2_Draw.h"
#include "render/BaseMaterial.h"
#include "render/MaterialManager.h"
#include "render/RenderManager.h"

void CPS2AlphaManager::SystemDraw(const matrix4&)
{
    if (SortedCount() == 0)
        return;
    const u32 savedMode    = s_DrawMode;
    int       lastMaterial = -2;
    int       lastMatrix   = -2;
    for (int i = 0; i < SortedCount(); ++i)
    {
        const SortTri&           s     = *Sorted(i);
        const Group&             group = m_Groups[s.m_GroupIndex];
        const AlphaTriContainer& tri   = *m_pTriangles[s.m_TriangleIndex];
        if (group.m_MaterialIndex != lastMaterial)
        {
            lastMaterial = group.m_MaterialIndex;
            if (g_pRenderManager)
                g_pRenderManager->ActivateMaterial(lastMaterial, 0.0f, nullptr);
            const CBaseMaterial* m =
                g_pMaterialManager && lastMaterial >= 0 ? g_pMaterialManager->GetMaterial(lastMaterial) : nullptr;
            const u32 texture = m && m->GetTextureIndex(0) >= 0 ? DRAW_TEXTURE_ON : DRAW_TEXTURE_OFF;
            DRAW_SetMode(DRAW_3D | texture | DRAW_ALPHA_ON | DRAW_ZBUFFER_ON | DRAW_CLIP_ON | DRAW_LIGHTING_OFF);
        }
        // Matrices past the registered ones (or none at all) draw in world
        // space.
        const int matrix = group.m_MatrixIndex >= 0 && group.m_MatrixIndex < m_MatrixCount ? group.m_MatrixIndex : -1;
        if (matrix != lastMatrix)
        {
            lastMatrix = matrix;
            DRAW_SetL2W(matrix >= 0 ? &m_Matrices[matrix] : nullptr, nullptr);
        }
        const float alpha = group.m_Alpha < 0.0f ? 0.0f : group.m_Alpha > 1.0f ? 1.0f : group.m_Alpha;
        color       colours[3];
        for (int v = 0; v < 3; ++v)
        {
            colours[v]   = tri.m_Colours[v];
            colours[v].a = (u8)((float)tri.m_Colours[v].a * alpha + 0.5f);
        }
        DRAW_Triangles(3, tri.m_Points, colours, tri.m_UVs, nullptr);
    }
    DRAW_SetMode(savedMode);
}
