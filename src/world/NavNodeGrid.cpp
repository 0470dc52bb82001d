#include "world/NavNodeGrid.h"

#include "world/NavData.h"

#include <algorithm>
#include <cmath>

namespace
{
// The scan takes only nodes nearer than this (squared).
const float kFarthestSquared = 9999999.0f;
// About this many nodes to a cell.
const double kNodesPerCell = 2.0;
// A cell's bound is shrunk by this share before it rules the cell out, far
// more than the float distance's rounding, so no candidate is ever missed.
const double kBoundMargin = 1e-4;
// Keeps cell numbers far inside a long long for any finite point.
const double kMostCells = 1e15;

bool Finite(const vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
} // namespace

void CNavNodeGrid::Clear()
{
    m_CellStart.clear();
    m_Points.clear();
    m_Columns = m_Rows = 0;
    m_Count            = 0;
    m_Built            = false;
}

long long CNavNodeGrid::ColumnOf(double x) const
{
    return (long long)std::floor(std::clamp((x - m_X0) / m_Cell, -kMostCells, kMostCells));
}

long long CNavNodeGrid::RowOf(double z) const
{
    return (long long)std::floor(std::clamp((z - m_Z0) / m_Cell, -kMostCells, kMostCells));
}

void CNavNodeGrid::Build(const std::vector<CNavNode*>& nodes)
{
    Clear();
    m_Built = true;
    m_Count = nodes.size();
    // A node off every finite point is never the closest: its distance is
    // not a number or infinite.
    std::vector<u32> kept;
    double           x0 = 0.0, x1 = 0.0, z0 = 0.0, z1 = 0.0;
    for (size_t i = 0; i < nodes.size(); i++)
    {
        const vector3& at = nodes[i]->m_Position;
        if (!Finite(at))
            continue;
        x0 = kept.empty() ? at.x : std::min(x0, (double)at.x);
        x1 = kept.empty() ? at.x : std::max(x1, (double)at.x);
        z0 = kept.empty() ? at.z : std::min(z0, (double)at.z);
        z1 = kept.empty() ? at.z : std::max(z1, (double)at.z);
        kept.push_back((u32)i);
    }
    if (kept.empty())
        return;
    const double cells = std::max(1.0, (double)kept.size() / kNodesPerCell);
    const double w = x1 - x0, h = z1 - z0;
    double       cell = std::sqrt(w * h / cells);
    if (!(cell > 0.0))
        cell = std::max(w, h) / cells; // the nodes lie on a line
    if (!(cell > 0.0))
        cell = 1.0; // or at one point
    // Never many more cells than nodes, nor cells too small to number.
    while (std::floor(w / cell) + 1.0 > 65536.0 || std::floor(h / cell) + 1.0 > 65536.0 ||
           (std::floor(w / cell) + 1.0) * (std::floor(h / cell) + 1.0) > 4.0 * (double)kept.size() + 16.0)
        cell *= 2.0;
    m_X0      = x0;
    m_Z0      = z0;
    m_Cell    = cell;
    m_Columns = (long long)std::floor(w / cell) + 1;
    m_Rows    = (long long)std::floor(h / cell) + 1;

    std::vector<u32> cellOf(kept.size());
    m_CellStart.assign((size_t)(m_Columns * m_Rows) + 1, 0);
    for (size_t k = 0; k < kept.size(); k++)
    {
        const vector3&  at = nodes[kept[k]]->m_Position;
        const long long c  = std::clamp(ColumnOf(at.x), 0LL, m_Columns - 1);
        const long long r  = std::clamp(RowOf(at.z), 0LL, m_Rows - 1);
        cellOf[k]          = (u32)(r * m_Columns + c);
        m_CellStart[cellOf[k] + 1]++;
    }
    for (size_t c = 1; c < m_CellStart.size(); c++)
        m_CellStart[c] += m_CellStart[c - 1];
    std::vector<u32> fill(m_CellStart.begin(), m_CellStart.end() - 1);
    m_Points.resize(kept.size());
    for (size_t k = 0; k < kept.size(); k++)
        m_Points[fill[cellOf[k]]++] = Point{nodes[kept[k]]->m_Position, kept[k]};
}

CNavNode* CNavNodeGrid::Closest(const vector3& p, const std::vector<CNavNode*>& nodes) const
{
    // The scan finds nothing from a point off every finite place.
    if (m_Points.empty() || !Finite(p))
        return nullptr;
    const u32       kNone = 0xFFFFFFFFu;
    u32             best  = kNone;
    float           d2    = kFarthestSquared;
    const long long cx = ColumnOf(p.x), cz = RowOf(p.z);
    // The rings of cells around p's cell that meet the grid.
    const long long first = std::max({0LL, -cx, cx - (m_Columns - 1), -cz, cz - (m_Rows - 1)});
    const long long last  = std::max({cx, m_Columns - 1 - cx, cz, m_Rows - 1 - cz});
    auto            visit = [&](long long column, long long row)
    {
        const size_t cell = (size_t)(row * m_Columns + column);
        for (u32 i = m_CellStart[cell]; i < m_CellStart[cell + 1]; i++)
        {
            const Point& point = m_Points[i];
            const float  d     = (point.position - p).LengthSquared();
            if (d < d2 || (d == d2 && best != kNone && point.index < best))
            {
                best = point.index;
                d2   = d;
            }
        }
    };
    for (long long ring = first; ring <= last; ring++)
    {
        // Every cell of this ring and beyond is at least ring - 1 cells
        // from p across x or z.
        const double bound = (double)(ring - 1) * m_Cell;
        if (ring >= 2 && bound * bound * (1.0 - kBoundMargin) > (double)d2)
            break;
        const long long c0 = std::max(cx - ring, 0LL), c1 = std::min(cx + ring, m_Columns - 1);
        for (const long long row : {cz - ring, cz + ring})
        {
            if (row >= 0 && row < m_Rows)
                for (long long column = c0; column <= c1; column++)
                    visit(column, row);
            if (ring == 0)
                break;
        }
        const bool left  = cx - ring >= 0 && cx - ring < m_Columns;
        const bool right = ring > 0 && cx + ring >= 0 && cx + ring < m_Columns;
        if (!left && !right)
            continue;
        const long long r0 = std::max(cz - ring + 1, 0LL), r1 = std::min(cz + ring - 1, m_Rows - 1);
        for (long long row = r0; row <= r1; row++)
        {
            if (left)
                visit(cx - ring, row);
            if (right)
                visit(cx + ring, row);
        }
    }
    return best == kNone ? nullptr : nodes[best];
}
