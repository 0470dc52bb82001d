// The level's render optimizer: the prop grids and the prop pass. It is
// built over the level's world limits once the level has props; props are
// placed in it once and drawn every frame from the camera's block of squares.
#pragma once

#include "base/x_math.h"

class CCamera;
class CLevel;
class CProp;
class CSquareRenderGrids;

class CRenderOptimizer
{
public:
    CRenderOptimizer() = default;
    ~CRenderOptimizer();
    CRenderOptimizer(const CRenderOptimizer&)            = delete;
    CRenderOptimizer& operator=(const CRenderOptimizer&) = delete;

    // (Re)builds the grids over the level's world limits; the minimum square
    // is 0.81 of the default prop maximum draw distance per started 1000
    // units of the world's larger extent.
    void Setup(CLevel* level);
    // Places the prop by its maximum draw distance and position; the handle
    // names the grid level (bits 24-31) and square (bits 0-23).
    void AddProp(CProp& prop, const void*& handle);
    void RemoveProp(CProp& prop, const void*& handle);
    void RenderProps(CCamera& camera) const;
    void Render(const vector3& point, int drawProps, color c, int gridLevel, int range) const;

    const CSquareRenderGrids* Grids() const { return m_pGrids; }

    static unsigned HandleValue(const void* handle);

    CLevel*             m_pLevel = nullptr;
    CSquareRenderGrids* m_pGrids = nullptr;

    static int m_total_memory_size;

private:
    void DeleteGrids();
};
