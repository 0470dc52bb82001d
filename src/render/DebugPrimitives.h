// Wire shapes for debug drawing: line segments collected in a small buffer
// and drawn in batches, and spheres, ellipsoids, cylinders, pyramids, arcs
// and axes built on it. Points are as the caller's local-to-world matrix
// takes them (normally none: world space); the draw mode is left as the
// lines set it. Tests (and tools without an engine) can take the lines
// through a sink instead of the immediate-mode drawing.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"

namespace Rendering
{
// Receives each batch of line pairs with the draw mode it would be drawn in.
typedef void (*LineSink)(int count, const vector3* points, const color* colours, u32 mode);
// Null draws through the immediate-mode drawing.
void SetLineSink(LineSink sink);
// Whether a sink takes the segments (then no draw state is set).
bool HasLineSink();

enum : u32
{
    LINE_MODE_DEPTH    = 0x05535535, // with the buffer's mode flag set
    LINE_MODE_NO_DEPTH = 0x05555533,
};

class CBufferedLineSegmentVertexes
{
public:
    enum
    {
        CAPACITY = 50, // even, so a flush never splits a pair
    };

    CBufferedLineSegmentVertexes() {}
    ~CBufferedLineSegmentVertexes() { Render(); }
    CBufferedLineSegmentVertexes(const CBufferedLineSegmentVertexes&)            = delete;
    CBufferedLineSegmentVertexes& operator=(const CBufferedLineSegmentVertexes&) = delete;

    // A full buffer is drawn and emptied before the vertex joins it.
    void Add(const vector3& point, color c);
    void Add(float x, float y, float z, color c) { Add(vector3(x, y, z), c); }
    // Draws what it holds and empties.
    void Render();

    s32     m_Count = 0;
    vector3 m_Positions[CAPACITY];
    color   m_Colours[CAPACITY];
    s32     m_ModeFlag = 1;
};

// Draws the list as line pairs, unfogged while fog is active.
void RenderLines(int count, const vector3* positions, const color* colours, int modeFlag);
// Three great circles of segments chords each.
void RenderSphereWireFrame(const vector3& centre, float radius, color c, float segments);
// Three axis ellipses.
void RenderEllipsoidWireFrame(const vector3& centre, const vector3& radii, color c, float segments);
// An upright elliptic cylinder of the given full size.
void RenderCylinderWireFrame(const vector3& centre, const vector3& size, color c, float segments);
void RenderPyramid(const vector3& apex, const vector3& b1, const vector3& b2, const vector3& b3, const vector3& b4,
                   color c);
// A right-handed turn of start about axis by angle, in chords of at most
// maxStep radians (0.2617994 when maxStep <= 0); with withRadii, the radii
// to both ends too. Returns the end point; (0, 0, 0) and nothing drawn when
// radius <= 0.
vector3 RenderArc(const vector3& centre, float radius, const vector3& axis, const vector3& start, float angle,
                  int withRadii, color c, float maxStep);
// The matrix's three rows from its translation, length long; opaque black
// draws them red, green and blue.
void RenderMatrix(const matrix4& m, float length, color c);
} // namespace Rendering
