/*
 * Turns timed debug shapes into line segments and draws them. The list's Update moves the clocks
 * on and erases ended markers; its Render sets the transform once and then lets the markers draw
 * themselves. A marker keeps no geometry: it rebuilds its end points from kind, position and
 * extent on each draw, so changing those fields shows at the next Render. Points travel as a flat
 * list in which two neighbours make one segment.
 */
#include "debug/DebugMarkers.h"

#include "engine/gfx/PS2_Draw.h"

#include <algorithm>

namespace
{
// A circle of SEGMENTS segments around centre in the plane of axes a and b.
void AddCircle(std::vector<vector3>& out, const vector3& centre, f32 radius, int a, int b)
{
    // The circle starts at angle 0, on the positive side of axis a.
    vector3 previous = centre;
    previous[a] += radius;
    // Starts at 1 because point 0 is already in previous. With 12 segments each step is 30
    // degrees, and i = 12 is the full turn, which closes the circle up to rounding.
    for (int i = 1; i <= CDebugMarker::SEGMENTS; ++i)
    {
        f32 s, c;
        x_sincos(X_TWO_PI * (f32)i / (f32)CDebugMarker::SEGMENTS, s, c);
        vector3 next = centre;
        next[a] += radius * c;
        next[b] += radius * s;
        // Inner points are stored twice, as the end of one segment and the start of the next, so a
        // circle adds 24 points for 12 segments.
        out.push_back(previous);
        out.push_back(next);
        previous = next;
    }
}
} // namespace

// The clock starts at 0 and the end is fixed here: start 1 and duration 2 give an end of 3. An end
// of 0 or less still allows drawing until the next Update of the list, since Render does not test
// for it.
CDebugMarker::CDebugMarker(KindType kind, const vector3& extent, const vector3& position, f32 start, f32 duration)
    : m_Kind(kind), m_Extent(extent), m_Position(position), m_Clock(0.0f), m_Color(255, 255, 255, 255), m_Start(start),
      m_End(start + duration)
{
}

// Restarts the clock but leaves the end alone, so the marker gets its full time again.
void CDebugMarker::Initialize() { m_Clock = 0.0f; }

// Appends to the vector without clearing it. A line adds 2 points; a sphere adds three circles of
// 24, and a cylinder two circles and 12 sides, 72 points in both cases.
void CDebugMarker::Lines(std::vector<vector3>& out) const
{
    switch (m_Kind)
    {
    case KIND_LINE:
        out.push_back(m_Position);
        out.push_back(m_Position + m_Extent);
        break;
    case KIND_SPHERE:
        // Three circles, one in each coordinate plane. Only the x extent is read as the radius.
        AddCircle(out, m_Position, m_Extent.x, 0, 1);
        AddCircle(out, m_Position, m_Extent.x, 0, 2);
        AddCircle(out, m_Position, m_Extent.x, 1, 2);
        break;
    case KIND_CYLINDER:
    {
        // The extent holds the diameter, so an x of 4 gives a radius of 2. The z extent is not
        // read, and the cylinder stays round.
        const f32     radius = m_Extent.x * 0.5f;
        const vector3 top    = m_Position + vector3(0.0f, m_Extent.y, 0.0f);
        // Remembers where the base circle begins, since the vector may already hold points. The
        // base must therefore be added before the top.
        const size_t  first  = out.size();
        AddCircle(out, m_Position, radius, 0, 2);
        AddCircle(out, top, radius, 0, 2);
        // The sides: from each point of the base circle straight up.
        for (int i = 0; i < SEGMENTS; ++i)
        {
            // Segment i of the base starts at first + 2 * i, so stepping by two visits its 12
            // distinct points. The point is copied because push_back may reallocate the vector and
            // leave a reference dangling.
            const vector3 p = out[first + 2 * i];
            out.push_back(p);
            out.push_back(p + vector3(0.0f, m_Extent.y, 0.0f));
        }
        break;
    }
    default:
        break;
    }
}

void CDebugMarker::Render() const
{
    std::vector<vector3> lines;
    Lines(lines);
    // A kind without a shape gives no points, and there is then nothing to draw.
    if (lines.empty())
        return;
    // One colour per point, not per segment, so both arrays have the same length.
    const std::vector<color> colours(lines.size(), m_Color);
    DRAW_Lines((s32)lines.size(), lines.data(), colours.data());
}

// Clocks move first, so a marker that reaches its end in this step is gone before the next Render.
// The markers that remain keep their order.
void CDebugMarkers::Update(f32 dt)
{
    for (CDebugMarker& m : m_Markers)
        m.Update(dt);
    m_Markers.erase(std::remove_if(m_Markers.begin(), m_Markers.end(), [](const CDebugMarker& m) { return m.Ended(); }),
                    m_Markers.end());
}

void CDebugMarkers::Render() const
{
    // Set once before the loop, as the points are computed straight from the marker positions and
    // no marker has a transform of its own.
    DRAW_SetL2W(nullptr, nullptr);
    for (const CDebugMarker& m : m_Markers)
        m.Render();
}
