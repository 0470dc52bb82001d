// The octree's debug drawing: leaf cells and faces as line segments.
#include "collision/octree/CollisionOctree.h"
#include "debug/DebugSettings.h"
#include "render/DebugPrimitives.h"

// Turns an octree's leaf cells and faces into coloured line segments for debug display. Render
// walks the tree, the flat face array or both, as the debug settings ask, and each path adds its
// edges as point pairs to one shared buffer, which is rendered last. The distance limit held here
// thins out faces but leaves cells alone.
f32     CCollisionOctree::m_DebugMaxRenderingDistance = 0.0f;
vector3 CCollisionOctree::m_DebugMaxRenderingPoint(0.0f, 0.0f, 0.0f);

namespace
{
// Every octree's lines go through one buffer, flushed after each drawing.
Rendering::CBufferedLineSegmentVertexes LinesToRender;

void AddOctreeEdge(const vector3& a, const vector3& b, color col)
{
    LinesToRender.Add(a, col);
    LinesToRender.Add(b, col);
}
} // namespace

void CollisionOctree::CFace::Render(color col) const
{
    const float limit = CCollisionOctree::m_DebugMaxRenderingDistance;
    // A zero or negative limit skips the test. One vertex within the limit is enough to draw the
    // whole triangle.
    if (limit > 0.0f)
    {
        const vector3& focus = CCollisionOctree::m_DebugMaxRenderingPoint;
        bool           near  = false;
        for (int i = 0; i < 3 && !near; i++)
            near = (*m_Vertex[i] - focus).LengthSquared() <= limit * limit;
        if (!near)
            return;
    }
    for (int i = 0; i < 3; i++)
        AddOctreeEdge(*m_Vertex[i], *m_Vertex[(i + 1) % 3], col);
}

void CCollisionOctreeNode::RenderBounds(const CollisionOctree::CNodeID::COtNodeID& frame, color col,
                                        bool drawEvenIfEmpty, float grow) const
{
    if (!drawEvenIfEmpty && m_FaceCount == 0)
        return;
    vector3 min;
    float   side;
    Cube(frame, min, side);
    const vector3 lo = min - vector3(grow, grow, grow);
    const vector3 hi = min + vector3(side + grow, side + grow, side + grow);
    // Four edges along each axis.
    for (int k = 0; k < 4; k++)
    {
        // The two bits of k choose low or high on the other two axes: k = 2 gives lo.y and hi.z
        // for the x edge. Four rounds of three make the cube's 12 edges.
        const float a0 = (k & 1) ? hi.y : lo.y, a1 = (k & 2) ? hi.z : lo.z;
        AddOctreeEdge(vector3(lo.x, a0, a1), vector3(hi.x, a0, a1), col);
        const float b0 = (k & 1) ? hi.x : lo.x, b1 = (k & 2) ? hi.z : lo.z;
        AddOctreeEdge(vector3(b0, lo.y, b1), vector3(b0, hi.y, b1), col);
        const float c0 = (k & 1) ? hi.x : lo.x, c1 = (k & 2) ? hi.y : lo.y;
        AddOctreeEdge(vector3(c0, c1, lo.z), vector3(c0, c1, hi.z), col);
    }
    // With zero grow the lines wait in the buffer, so a walk over many leaves is flushed once, by
    // Render.
    if (grow != 0.0f)
        LinesToRender.Render();
}

void CCollisionOctree::RenderOctree(const COctreeNode* node, color col) const
{
    // Ends the recursion at empty octants and covers a tree without a root.
    if (!node)
        return;
    if (!node->HasChildren())
        node->m_Data.RenderBounds(m_Frame, col, false, 0.0f);
    for (const COctreeNode* child : node->m_Children)
        RenderOctree(child, col);
}

void CCollisionOctree::Render(color col) const
{
    if (DebugSettings::CollisionRendering.m_Octrees)
        RenderOctree(m_Root, col);
    if (DebugSettings::CollisionRendering.m_Faces)
        for (u32 i = 0; i < m_FaceCount; i++)
            Face(i).Render(col);
    LinesToRender.Render();
}
