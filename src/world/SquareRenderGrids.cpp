/*
 * Builds a ladder of prop grids over one world rectangle and picks the grid that suits a draw
 * distance. The constructor fills the list in ascending square size, and GridForRadius relies on
 * that order to return the finest grid that fits. The grids are owned here and freed with the
 * ladder.
 */
#include "world/SquareRenderGrids.h"

#include "base/x_printf.h"
#include "world/SquareRenderGrid.h"

#include <algorithm>

CSquareRenderGrids::CSquareRenderGrids(const vector3& min, const vector3& max, float minimumSquareSize)
{
    // The floor keeps the size positive, as zero would never grow.
    float       s      = std::max(minimumSquareSize, 0.01f);
    const float dx     = max.x - min.x;
    const float dz     = max.z - min.z;
    const float extent = std::max({dx, dz, 100.0f});
    x_printf("Building prop grids for %7.2fx x %7.2fz\n", double(dx), double(dz));
    unsigned char level = 1;
    // The grid level is 8 bits; the last grid takes the last level.
    while (s <= 0.3f * extent && level < 255)
    {
        CSquareRenderGrid* grid = new CSquareRenderGrid(min, max, s, level);
        m_Grids.push_back(grid);
        // Grows from the size the grid settled on, which may exceed s. For an extent of 1000 and a
        // minimum of 100 the squares are 100, 125, 156.25, about 195 and 244; 305 passes the limit
        // of 300, so the 1000 grid follows.
        s = grid->m_SquareSize * GROWTH;
        ++level;
    }
    m_Grids.push_back(new CSquareRenderGrid(min, max, extent, level));
}

CSquareRenderGrids::~CSquareRenderGrids()
{
    while (!m_Grids.empty())
    {
        delete m_Grids.back();
        m_Grids.pop_back();
    }
}

CSquareRenderGrid* CSquareRenderGrids::GridForRadius(float r)
{
    return const_cast<CSquareRenderGrid*>(static_cast<const CSquareRenderGrids*>(this)->GridForRadius(r));
}

const CSquareRenderGrid* CSquareRenderGrids::GridForRadius(float r) const
{
    for (const CSquareRenderGrid* grid : m_Grids)
        if (grid->m_MaxRadius >= r)
            return grid;
    // The constructor adds the last grid unconditionally, so back() is valid. Its square spans the
    // world, so distances above its half side can be served there too.
    return m_Grids.back();
}

int CSquareRenderGrids::MemorySize() const
{
    int size = 0;
    for (const CSquareRenderGrid* grid : m_Grids)
        size += grid->MemorySize();
    return size;
}

void CSquareRenderGrids::RenderProps(CCamera& camera) const
{
    for (const CSquareRenderGrid* grid : m_Grids)
        grid->RenderProps(camera);
}

void CSquareRenderGrids::Render(const vector3& point, int drawProps, color c, int gridLevel, int range) const
{
    for (const CSquareRenderGrid* grid : m_Grids)
        if (grid->m_GridLevel == gridLevel)
            grid->Render(point, range, drawProps, c);
}
