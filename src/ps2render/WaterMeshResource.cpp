/*
 * Expands one square patch of wave points into a triangle list and draws that list once for each
 * water cell. CreatePlatformWaterSurfaces fixes the UVs and base colours, and
 * UpdatePlatformWaterSurfaces refreshes positions and normals. Drawing goes through DrawCell,
 * either directly from Render or later from CDrawer with a pooled matrix. The cells share the one
 * patch, so a single update moves them all. Nothing is drawn until the surfaces have been created.
 */
#include "ps2render/WaterMeshResource.h"

#include "engine/gfx/PS2_Draw.h"
#include "ps2render/ImmediateMeshDraw.h"
#include "ps2render/WaterMesh.h"
#include "render/LightManager.h"
#include "render/MaterialManager.h"
#include "render/RenderManager.h"

CWaterMeshResource::CWaterMeshResource(CWaterMesh* owner) : CWaterMeshBaseResource(owner) {}

CWaterMeshResource::CWaterMeshResource(Iff* iff, CWaterMesh* owner, signed char option)
    : CWaterMeshBaseResource(iff, owner)
{
    Load(iff, option);
}

CWaterMeshResource::~CWaterMeshResource() { CWaterMeshResource::Destroy(); }

// Clearing m_Built makes Render and DrawCell return early until the surfaces are created again.
void CWaterMeshResource::Destroy()
{
    m_Grid.clear();
    m_Built = false;
    CWaterMeshBaseResource::Destroy();
}

void CWaterMeshResource::CreatePlatformWaterSurfaces(const short* grid)
{
    // Takes a copy, so the caller may free its grid, which must hold m_NX * m_NZ entries. Both
    // sizes must be above 1 for the divisions below.
    m_Grid.assign(grid, grid + size_t(m_NX) * size_t(m_NZ));
    const float cellX = s_WorldGrid / float(m_NX - 1);
    const float cellZ = s_WorldGrid / float(m_NZ - 1);
    for (int row = 0; row < PATCH_SIDE; ++row)
        for (int column = 0; column < PATCH_SIDE; ++column)
        {
            const int k  = row * PATCH_SIDE + column;
            m_Points[k]  = vector3(float(column) / 16.0f * cellX, 0.0f, float(row) / 16.0f * cellZ);
            m_Normals[k] = vector3(0.0f, 1.0f, 0.0f);
        }
    // Each cell of the patch split into (top left, top right, bottom left)
    // and (top right, bottom left, bottom right); the UVs run over the patch.
    m_CornerUVs.resize(PATCH_CORNERS);
    // Prelit 128, as the console's: lit up to twice as bright.
    m_CornerColours.assign(PATCH_CORNERS, color(128, 128, 128, 128));
    // These writes are unchecked, so PATCH_CORNERS must equal six corners for each of the
    // DRAW_CELLS x DRAW_CELLS cells.
    size_t at = 0;
    for (int row = 0; row < DRAW_CELLS; ++row)
        for (int column = 0; column < DRAW_CELLS; ++column)
        {
            const int corners[6][2] = {{row, column},     {row, column + 1}, {row + 1, column},
                                       {row, column + 1}, {row + 1, column}, {row + 1, column + 1}};
            for (const auto& c : corners)
                m_CornerUVs[at++] = vector2(float(c[1]) / float(DRAW_CELLS), float(c[0]) / float(DRAW_CELLS));
        }
    m_Corners.resize(PATCH_CORNERS);
    m_CornerNormals.resize(PATCH_CORNERS);
    // Set before the update, which otherwise returns without filling the corner arrays. The null
    // patch expands the flat points made above.
    m_Built = true;
    UpdatePlatformWaterSurfaces(nullptr);
}

// Each patch entry holds a normal in xyz and a height in w: a w of 0.5 with a wave height of 4
// gives y = 2. A null patch keeps the current points.
void CWaterMeshResource::UpdatePlatformWaterSurfaces(const vector4* patch)
{
    if (patch)
        for (int k = 0; k < PATCH_POINTS; ++k)
        {
            m_Points[k].y = patch[k].w * m_WaveHeight;
            m_Normals[k]  = vector3(patch[k].x, patch[k].y, patch[k].z);
        }
    if (!m_Built)
        return;
    size_t    at     = 0;
    const int across = int(DRAW_STEP), down = int(DRAW_STEP) * int(PATCH_SIDE);
    for (int row = 0; row < DRAW_CELLS; ++row)
        for (int column = 0; column < DRAW_CELLS; ++column)
        {
            // Steps over DRAW_STEP points at a time, so the drawn mesh can be coarser than the
            // patch. The six corners must keep the order used for the UVs, since the arrays are
            // matched by index.
            const int k          = (row * int(PATCH_SIDE) + column) * int(DRAW_STEP);
            const int corners[6] = {k, k + across, k + down, k + across, k + down, k + down + across};
            for (int c : corners)
            {
                m_Corners[at]       = m_Points[c];
                m_CornerNormals[at] = m_Normals[c];
                ++at;
            }
        }
}

void CWaterMeshResource::Render(const matrix4* world, float time, const std::vector<CAnimTimer*>* timers)
{
    if (!world || !m_pVertices || !m_Built)
        return;
    // Only the first timer is used; a missing or empty list passes null.
    const CAnimTimer* timer = timers && !timers->empty() ? (*timers)[0] : nullptr;
    matrix4           cell;
    for (int v = 0; v < m_RealVertexCount; ++v)
    {
        CellMatrix(*world, v, cell);
        DrawCell(cell, time, timer);
    }
}

void CWaterMeshResource::CDrawer::DeferredRender(const CDeferredClient& batch, const matrix4* matrixPool) const
{
    // A batch without a matrix, or with an index outside the pool, is skipped silently.
    if (matrixPool && batch.m_NMatrices >= 1 && batch.m_FirstMatrix < CRenderManager::MATRIX_POOL_SIZE)
        m_pResource->DrawCell(matrixPool[batch.m_FirstMatrix], batch.m_Time, batch.m_pTimer);
}

void CWaterMeshResource::DrawCell(const matrix4& cell, float time, const CAnimTimer* timer)
{
    if (!m_Built || !g_pRenderManager || !g_pMaterialManager || !g_pMaterialManager->GetMaterial(m_Material))
        return;
    // The lights at the cell, as the console looks them up for each tile.
    const color* colours = m_CornerColours.data();
    // The light manager's own record: the render manager's form is the VU1
    // lighting's.
    if (CLightManager* lights = g_pRenderManager->m_pLightManager)
    {
        m_Lights.m_UsePointLight = 0;
        m_Lights.m_Radius        = 100.0f;
        // Lights are looked up once, at the cell's origin, and then applied to all its corners.
        vector3 at               = cell.GetTranslation();
        lights->GetThreeDirLightsNearPoint(&m_Lights, &at, 0);
        matrix4 normals = cell;
        // Normals need the inverse transpose to stay perpendicular under uneven scaling. A matrix
        // that cannot be inverted falls back to identity.
        if (!normals.InvertAffine())
            normals.Identity();
        normals.Transpose();
        // m_Lit is scratch space that the next cell overwrites, so its colours are good only for
        // this draw.
        m_Lit.resize(PATCH_CORNERS);
        ImmediateLightColours(m_Lights, m_CornerNormals.data(), m_CornerColours.data(), PATCH_CORNERS, normals,
                              m_Lit.data(), 2.0f);
        colours = m_Lit.data();
    }
    // Saved before the material is activated and restored at the end, so that later immediate
    // drawing keeps its own mode.
    const u32 previous = s_DrawMode;
    g_pRenderManager->ActivateMaterial(m_Material, time, timer);
    DRAW_SetMode(DRAW_3D | DRAW_TEXTURE_ON | DRAW_ZBUFFER_ON | DRAW_CLIP_ON | DRAW_LIGHTING_OFF |
                 (ImmediateIsTranslucent(m_Material) ? DRAW_ALPHA_ON : DRAW_ALPHA_OFF));
    DRAW_SetL2W(&cell, &cell);
    DRAW_Triangles(PATCH_CORNERS, m_Corners.data(), colours, m_CornerUVs.data(), nullptr);
    DRAW_SetL2W(nullptr, nullptr);
    DRAW_SetMode(previous);
}
