// The console's water surface: the cell grid of the base and one 17 x 17
// wave patch shared by every cell, each cell drawn as the patch placed by
// its own matrix. Collision with the surface and perturbation are not
// supported (the operations are empty).
// Stand-in until the console water drawing: keeps the grid and the patch
// points and draws each cell through the immediate-mode drawing.
#pragma once

#include "render/LightManager.h"
#include "render/RenderManager.h"
#include "render/WaterMeshBase.h"

#include <vector>

class CWaterMesh;

class CWaterMeshResource : public CWaterMeshBaseResource
{
public:
    enum
    {
        PATCH_CELLS = 16,
        // Every second patch point is drawn: the immediate-mode cells are
        // far bigger than the console's packets, and a view may draw the
        // pond twice more (inset, mirror) within one display list.
        DRAW_STEP       = 2,
        DRAW_CELLS      = PATCH_CELLS / DRAW_STEP,
        PATCH_TRIANGLES = DRAW_CELLS * DRAW_CELLS * 2,
        PATCH_CORNERS   = PATCH_TRIANGLES * 3,
    };

    explicit CWaterMeshResource(CWaterMesh* owner);
    CWaterMeshResource(Iff* iff, CWaterMesh* owner, signed char option);
    ~CWaterMeshResource() override;

    void Load(Iff*, signed char) override {}
    int CollideVertex(int&, Intersection::CContact&, const vector3&, const vector3&, float) const override { return 0; }
    int SnapPointToSurface(vector3&) const override { return 0; }
    void                       PerturbSurface(const vector3&, float) override {}
    const CDeferredRenderBase* GetDeferredRender() const override { return &m_Drawer; }
    // Keeps the grid and lays out the patch points of one cell.
    void CreatePlatformWaterSurfaces(const short* grid) override;
    // The patch's heights times the wave height, and its normals.
    void UpdatePlatformWaterSurfaces(const vector4* patch) override;
    // Stand-in until the console water drawing: draws every surface cell at
    // once instead of filing deferred batches, which no phase of the level's pass draws.
    void Render(const matrix4* world, float time, const std::vector<CAnimTimer*>* timers) override;
    void Destroy() override;

    // Draws the patch through CELL (local to world) with the surface's
    // material, lit by the lights at the cell.
    void DrawCell(const matrix4& cell, float time, const CAnimTimer* timer);

    // What a filed batch draws: its cell, through the batch's matrix.
    class CDrawer : public CDeferredRenderBase
    {
    public:
        explicit CDrawer(CWaterMeshResource* resource) : m_pResource(resource) {}
        void DeferredRender(const CDeferredClient& batch, const matrix4* matrixPool) const override;

        CWaterMeshResource* m_pResource;
    };

    std::vector<s16>     m_Grid;                  // nx x nz, as the base built it
    vector3              m_Points[PATCH_POINTS];  // one cell's patch, row along z
    vector3              m_Normals[PATCH_POINTS]; // the patch's normals
    bool                 m_Built = false;         // the patch laid out over a cell
    CDrawer              m_Drawer{this};
    LightParameters      m_Lights;
    std::vector<vector3> m_Corners; // three per triangle, drawn as they are
    std::vector<vector3> m_CornerNormals;
    std::vector<vector2> m_CornerUVs;
    std::vector<color>   m_CornerColours;
    std::vector<color>   m_Lit;
};
