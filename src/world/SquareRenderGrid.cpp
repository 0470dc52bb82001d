/*
 * Divides the world's X-Z rectangle into square lists of props and draws from the few lists near
 * the camera. The constructor fixes the layout and allocates the lists empty; the optimizer links
 * props into them afterwards. RenderProps walks the camera's square and its neighbours, rejecting
 * each prop by distance and then by direction. The grid owns the array of squares but not the
 * props, whose own links form the lists.
 */
#include "world/SquareRenderGrid.h"

#include "cameras/Camera.h"
#include "debug/DebugEventCounters.h"
#include "render/DebugPrimitives.h"
#include "world/GridDrawing.h"
#include "world/Prop.h"

#include <algorithm>
#include <cmath>

CSquareRenderGrid::CSquareRenderGrid(const vector3& min, const vector3& max, float squareSize, unsigned char gridLevel)
    : m_MinX(min.x), m_MaxX(max.x), m_MinZ(min.z), m_MaxZ(max.z), m_GridLevel(gridLevel)
{
    float s     = squareSize;
    // Rounds up, with at least one square: for s = 100 an extent of 250 gives trunc(3.499) = 3,
    // 200 gives trunc(2.999) = 2, and 0 gives 1.
    auto  count = [&](float extent) { return std::max(1.0, std::trunc((double(extent) + 0.999 * s) / s)); };
    // Doubles: a tiny square over a wide world must not overflow the count.
    while (count(max.x - min.x) * count(max.z - min.z) > double(MAX_SQUARES))
        s *= 1.0625f;
    m_Columns    = int(count(max.x - min.x));
    m_Rows       = int(count(max.z - min.z));
    m_SquareSize = s;
    // GridForRadius compares a prop's draw distance with this half side.
    m_MaxRadius  = 0.5f * s;
    m_pSquares   = new CGridSquare[size_t(m_Columns) * size_t(m_Rows)];
}

CSquareRenderGrid::~CSquareRenderGrid() { delete[] m_pSquares; }

int CSquareRenderGrid::MemorySize() const { return SquareCount() * int(sizeof(CGridSquare)) + int(sizeof(*this)); }

void CSquareRenderGrid::RenderProps(CCamera& camera) const
{
    const vector3& eye  = camera.m_Position;
    const vector3& look = camera.m_ViewDirection;
    // Column and Row clamp, so a camera outside the world uses the nearest edge squares.
    const int      c = Column(eye.x), r = Row(eye.z);
    const int      c0 = std::max(c - 1, 0), c1 = std::min(c + 1, m_Columns - 1);
    const int      r0 = std::max(r - 1, 0), r1 = std::min(r + 1, m_Rows - 1);
    for (int row = r0; row <= r1; ++row)
        for (int column = c0; column <= c1; ++column)
            for (const CProp* p = m_pSquares[column + m_Columns * row].m_pFirst; p; p = p->m_pNext)
            {
                DebugEventCounters::PropRenderChecks.Add();
                const float reach   = p->m_MaximumDrawDistanceSquared;
                const float(&at)[4] = p->m_Matrix.m[3];
                // Points from the prop to the eye, so its dot product with the view direction is
                // positive for a prop behind the camera. With a unit direction and radius 2, a
                // prop 3 units behind is skipped and one 1 unit behind is kept.
                const vector3 d(eye.x - at[0], eye.y - at[1], eye.z - at[2]);
                float         d2 = d.x * d.x;
                // Squares only add to the sum, so a prop can be dropped after one axis. The
                // negated test also drops a NaN distance.
                if (!(d2 < reach))
                    continue;
                d2 += d.z * d.z;
                if (!(d2 < reach))
                    continue;
                d2 += d.y * d.y;
                if (!(d2 < reach))
                    continue;
                // A sphere wholly behind the camera is not drawn.
                if (!(look.x * d.x + look.y * d.y + look.z * d.z < p->m_Radius))
                    continue;
                p->RenderProp(d2);
                DebugEventCounters::PropRenders.Add();
            }
}

void CSquareRenderGrid::Render(const vector3& p, int range, int drawProps, color c) const
{
    DrawGridSquares(*this, p, range, drawProps, c,
                    [&](int square, const vector3& centre, Rendering::CBufferedLineSegmentVertexes& lines)
                    {
                        for (const CProp* prop = m_pSquares[square].m_pFirst; prop; prop = prop->m_pNext)
                        {
                            lines.Add(prop->Position(), c);
                            lines.Add(centre, c);
                        }
                    });
}
