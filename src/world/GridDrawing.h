// The debug drawing the level's square grids share: the outlines of the
// squares within RANGE of a point, at its height, each square's contents
// drawn by the caller from the square's centre.
#pragma once

#include "base/x_math.h"
#include "render/DebugPrimitives.h"

#include <algorithm>

// CONTENTS(square index, centre, lines) draws what one square holds.
template <class Grid, class Contents>
void DrawGridSquares(const Grid& grid, const vector3& p, int range, int drawContents, color c, Contents contents)
{
    const int   c0 = std::max(grid.Column(p.x) - range, 0), c1 = std::min(grid.Column(p.x) + range, grid.m_Columns - 1);
    const int   r0 = std::max(grid.Row(p.z) - range, 0), r1 = std::min(grid.Row(p.z) + range, grid.m_Rows - 1);
    const float s = grid.m_SquareSize, y = p.y;
    Rendering::CBufferedLineSegmentVertexes lines;
    for (int row = r0; row <= r1; ++row)
        for (int column = c0; column <= c1; ++column)
        {
            const float   x0 = grid.m_MinX + float(column) * s, z0 = grid.m_MinZ + float(row) * s;
            const vector3 corners[4] = {vector3(x0, y, z0), vector3(x0 + s, y, z0), vector3(x0 + s, y, z0 + s),
                                        vector3(x0, y, z0 + s)};
            for (int i = 0; i < 4; ++i)
            {
                lines.Add(corners[i], c);
                lines.Add(corners[(i + 1) & 3], c);
            }
            if (drawContents)
                contents(column + grid.m_Columns * row, vector3(x0 + 0.5f * s, y, z0 + 0.5f * s), lines);
        }
}
