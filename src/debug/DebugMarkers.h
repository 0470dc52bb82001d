// Timed wireframe shapes in the 3-D world: lines, spheres and cylinders that a
// level adds for debugging and removes once their time is up.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"

#include <vector>

class CDebugMarker
{
public:
    enum KindType
    {
        KIND_LINE     = 2,
        KIND_SPHERE   = 3,
        KIND_CYLINDER = 4,
    };
    enum
    {
        SEGMENTS = 12, // of each circle of a sphere or cylinder
    };

    // Extent: a line's vector from start to end, a sphere's (r, r, r), a
    // cylinder's (2r, height, 2r). Position: the line's start, the sphere's
    // centre, the cylinder's base centre. It ends when its clock reaches
    // start + duration.
    CDebugMarker(KindType kind, const vector3& extent, const vector3& position, f32 start, f32 duration);

    void Initialize();
    void Update(f32 dt) { m_Clock += dt; }
    bool Ended() const { return m_Clock >= m_End; }
    void Render() const;
    // The shape as pairs of line end points; other kinds give none.
    void Lines(std::vector<vector3>& out) const;

    KindType m_Kind;
    vector3  m_Extent;
    vector3  m_Position;
    f32      m_Clock;
    color    m_Color;
    f32      m_Start;
    f32      m_End;
};

class CDebugMarkers
{
public:
    void Add(const CDebugMarker& marker) { m_Markers.push_back(marker); }
    // Moves every clock on and drops the markers whose time is up.
    void Update(f32 dt);
    void Render() const;

    std::vector<CDebugMarker> m_Markers;
};
