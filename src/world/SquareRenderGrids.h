// The prop grids: square sizes growing by 1.25 from a minimum up to 0.3 of
// the world's extent, then one grid whose square covers the whole world.
#pragma once

#include "base/x_math.h"

#include <vector>

class CCamera;
class CSquareRenderGrid;

class CSquareRenderGrids
{
public:
    static constexpr float GROWTH = 1.25f;

    CSquareRenderGrids(const vector3& min, const vector3& max, float minimumSquareSize);
    ~CSquareRenderGrids();
    CSquareRenderGrids(const CSquareRenderGrids&)            = delete;
    CSquareRenderGrids& operator=(const CSquareRenderGrids&) = delete;

    // The first grid whose half square holds the distance, else the last.
    CSquareRenderGrid*       GridForRadius(float r);
    const CSquareRenderGrid* GridForRadius(float r) const;
    int                      MemorySize() const;
    void                     RenderProps(CCamera& camera) const;
    // Draws the grid of that level around the point.
    void Render(const vector3& point, int drawProps, color c, int gridLevel, int range) const;

    std::vector<CSquareRenderGrid*> m_Grids; // ascending square size
};
