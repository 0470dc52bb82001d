// Wire shapes for debug drawing: line segments collected and drawn together,
// and wire spheres. Without an active engine (tests, tools) a sink can take
// the segments instead of the immediate-mode drawing.
#pragma once

#include "base/x_math.h"

#include <vector>

namespace Rendering
{
// Receives drawn segments as pairs of points.
typedef void (*LineSink)(int count, const vector3* points, const color* colours);
// Null draws through the immediate-mode drawing.
void SetLineSink(LineSink sink);
// Whether a sink takes the segments (then no draw state is set).
bool HasLineSink();

class CBufferedLineSegmentVertexes
{
public:
    // The points are in world space when no matrix is given.
    explicit CBufferedLineSegmentVertexes(const matrix4* localToWorld = nullptr) : m_pLocalToWorld(localToWorld) {}
    ~CBufferedLineSegmentVertexes() { Flush(); }
    CBufferedLineSegmentVertexes(const CBufferedLineSegmentVertexes&)            = delete;
    CBufferedLineSegmentVertexes& operator=(const CBufferedLineSegmentVertexes&) = delete;

    // Two points make a segment.
    void Add(const vector3& point, color c);
    // Draws the whole segments collected so far and starts again.
    void Flush();

private:
    const matrix4*       m_pLocalToWorld;
    std::vector<vector3> m_Points;
    std::vector<color>   m_Colours;
};

// Three circles of the sphere, each of that many segments.
void RenderSphereWireFrame(const vector3& centre, float radius, color c, float segments);
} // namespace Rendering
