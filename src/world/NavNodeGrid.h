// A uniform grid over the navigation nodes' x and z, so that the node
// closest to a point is looked for in the cells around it, ring by ring,
// instead of over every node. It gives exactly the node of the plain scan.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"

#include <vector>

class CNavNode;

class CNavNodeGrid
{
public:
    // Indexes the nodes where they stand now; moving one afterwards needs
    // another Build.
    void Build(const std::vector<CNavNode*>& nodes);
    void Clear();
    // Built over this many nodes (the list may have grown since).
    bool IsBuiltFor(const std::vector<CNavNode*>& nodes) const { return m_Built && m_Count == nodes.size(); }

    // The scan's answer: the node of the least squared distance, below
    // 9999999, the earliest in the list on a tie; null when none is that near.
    CNavNode* Closest(const vector3& p, const std::vector<CNavNode*>& nodes) const;

private:
    struct Point
    {
        vector3 position; // a copy, so that a cell's nodes lie together
        u32     index;
    };
    long long ColumnOf(double x) const;
    long long RowOf(double z) const;

    std::vector<u32>   m_CellStart; // the cells' first points, row by row, and the end
    std::vector<Point> m_Points;    // by cell, and by index within one
    double             m_X0 = 0.0, m_Z0 = 0.0, m_Cell = 1.0;
    long long          m_Columns = 0, m_Rows = 0;
    size_t             m_Count = 0;
    bool               m_Built = false;
};
