/*
 * Draws wire shapes as batches of point pairs. Each shape fills a local line buffer, two vertices
 * per line, and relies on the buffer to draw itself when full and again when it goes out of scope.
 * Every batch passes through RenderLines, which keeps fog off around it and sends it to the
 * installed sink or else to immediate-mode drawing. The sink is one pointer shared by all shapes,
 * so setting it affects every later batch.
 */
#include "render/DebugPrimitives.h"

#include "engine/gfx/PS2_Draw.h"
#include "render/ConsoleRenderServices.h"

#include <cmath>
#include <initializer_list>

namespace
{
Rendering::LineSink s_Sink = nullptr;

// Bad sizes never make endless shapes: at most this many chords a circle.
constexpr int kMaxChords = 1000;

int Chords(float segments)
{
    // Written as a negation so that NaN is refused along with counts below 1; a result of 0 makes
    // the shape draw nothing.
    if (!(segments >= 1.0f))
        return 0;
    // Compared as a float first, since converting a huge value to int is undefined. Fractions
    // round up: 8.5 gives 9 chords.
    return segments >= (float)kMaxChords ? kMaxChords : (int)std::ceil(segments);
}

void Line(Rendering::CBufferedLineSegmentVertexes& lines, const vector3& a, const vector3& b, color c)
{
    lines.Add(a, c);
    lines.Add(b, c);
}
} // namespace

void Rendering::SetLineSink(LineSink sink) { s_Sink = sink; }

bool Rendering::HasLineSink() { return s_Sink != nullptr; }

void Rendering::CBufferedLineSegmentVertexes::Add(const vector3& point, color c)
{
    if (m_Count >= CAPACITY)
        Render();
    m_Positions[m_Count] = point;
    m_Colours[m_Count]   = c;
    ++m_Count;
}

void Rendering::CBufferedLineSegmentVertexes::Render()
{
    if (m_Count == 0)
        return;
    RenderLines(m_Count, m_Positions, m_Colours, m_ModeFlag);
    m_Count = 0;
}

void Rendering::RenderLines(int count, const vector3* positions, const color* colours, int modeFlag)
{
    if (count <= 0 || !positions)
        return;
    const bool fogged = ConsoleRenderServices::FogActive();
    if (fogged)
        ConsoleRenderServices::DeactivateFog();
    const u32 mode = modeFlag ? LINE_MODE_DEPTH : LINE_MODE_NO_DEPTH;
    if (s_Sink)
        s_Sink(count, positions, colours, mode);
    else
    {
        DRAW_SetMode(mode);
        DRAW_Lines(count, positions, colours);
    }
    if (fogged)
        ConsoleRenderServices::ActivateFog();
}

void Rendering::RenderSphereWireFrame(const vector3& centre, float radius, color c, float segments)
{
    const int chords = Chords(segments);
    if (!chords)
        return;
    // The step uses the unrounded count, so the last chord closes what is left: 8.5 segments give
    // steps of 42.4 degrees, eight of them reach 338.8, and the ninth chord spans 21.2.
    const float                  step = X_TWO_PI / segments;
    CBufferedLineSegmentVertexes lines;
    // Each circle: its start, then (axis 1 by sine, axis 2 by cosine) round.
    const int circles[3][2] = {{0, 1}, {1, 2}, {0, 2}};
    for (const auto& axes : circles)
    {
        vector3 start = centre;
        start[axes[1]] += radius;
        vector3 previous = start;
        for (int i = 1; i < chords; ++i)
        {
            float s, co;
            x_sincos(step * (float)i, s, co);
            vector3 p = centre;
            p[axes[0]] += radius * s;
            p[axes[1]] += radius * co;
            Line(lines, previous, p, c);
            previous = p;
        }
        Line(lines, previous, start, c);
    }
}

void Rendering::RenderEllipsoidWireFrame(const vector3& centre, const vector3& radii, color c, float segments)
{
    const int count = Chords(segments);
    if (!count)
        return;
    const float step = X_TWO_PI / segments;
    // The three ellipses: (first axis by cosine, second by the signed sine).
    const int                    planes[3][2] = {{0, 1}, {1, 2}, {0, 2}};
    CBufferedLineSegmentVertexes lines;
    for (const auto& axes : planes)
    {
        vector3 first = centre, previous = centre;
        for (int i = 0; i < count; ++i)
        {
            const float a  = step * (float)i;
            const float co = x_cos(a);
            // The sine comes from the cosine, so rounding could leave a tiny negative under the
            // root; it is clamped to 0. The root has no sign, so the second half of the turn
            // negates it.
            float       s  = x_sqrt(1.0f - co * co > 0.0f ? 1.0f - co * co : 0.0f);
            if (a >= X_PI)
                s = -s;
            vector3 p = centre;
            p[axes[0]] += radii[axes[0]] * co;
            p[axes[1]] += radii[axes[1]] * s;
            if (i == 0)
                first = p;
            else
                Line(lines, previous, p, c);
            previous = p;
        }
        Line(lines, previous, first, c);
    }
}

void Rendering::RenderCylinderWireFrame(const vector3& centre, const vector3& size, color c, float segments)
{
    const int count = Chords(segments);
    if (!count)
        return;
    const float                  step = X_TWO_PI / segments;
    const float                  hx = 0.5f * size.x, hy = 0.5f * size.y, hz = 0.5f * size.z;
    const float                  top = centre.y + hy, bottom = centre.y - hy;
    CBufferedLineSegmentVertexes lines;
    float                        qx = centre.x + hx, qz = centre.z;
    for (int i = 1; i <= count; ++i)
    {
        float s, co;
        x_sincos(step * (float)i, s, co);
        // The polar form of an ellipse: with hx 2 and hz 1, s = 0 gives d = 1 and radius 2, and s
        // = 1 gives d = 4 and radius 1. A flat size can bring d to 0, and the radius is then 0
        // rather than a division by zero.
        const float d      = hz * hz + s * s * (hx * hx - hz * hz);
        const float radius = d > 0.0f ? hx * hz / x_sqrt(d) : 0.0f;
        const float px = centre.x + radius * co, pz = centre.z + radius * s;
        Line(lines, vector3(qx, top, qz), vector3(px, top, pz), c);
        Line(lines, vector3(px, top, pz), vector3(px, bottom, pz), c);
        Line(lines, vector3(px, bottom, pz), vector3(qx, bottom, qz), c);
        qx = px;
        qz = pz;
    }
}

void Rendering::RenderPyramid(const vector3& apex, const vector3& b1, const vector3& b2, const vector3& b3,
                              const vector3& b4, color c)
{
    CBufferedLineSegmentVertexes lines;
    // The base corners must come in order round the base, or these four lines cross it instead of
    // outlining it.
    Line(lines, b1, b2, c);
    Line(lines, b2, b3, c);
    Line(lines, b3, b4, c);
    Line(lines, b4, b1, c);
    for (const vector3* b : {&b1, &b2, &b3, &b4})
        Line(lines, apex, *b, c);
}

vector3 Rendering::RenderArc(const vector3& centre, float radius, const vector3& axis, const vector3& start,
                             float angle, int withRadii, color c, float maxStep)
{
    if (maxStep <= 0.0f)
        maxStep = 0.2617994f;
    if (!(radius > 0.0f) || !std::isfinite(angle))
        return vector3(0.0f, 0.0f, 0.0f);
    // d times radius is start - centre again, so the arc passes through start even when that is
    // not radius away. The turn is circular only for a unit axis square to this direction.
    const vector3 d    = (start - centre) * (1.0f / radius);
    const vector3 side = Cross(d, axis);
    // Chords no wider than the step (with a little slack), bounded for bad
    // steps.
    const float want  = std::floor(0.95f * std::fabs(angle) / maxStep) + 1.0f;
    // A quarter turn at the default step wants floor(0.95 * 6) + 1 = 6 chords. The cap is tested
    // as a float before the cast.
    const int   k     = want >= (float)kMaxChords ? kMaxChords : (int)want;
    const float chord = angle / (float)k;
    auto        at    = [&](float a) { return centre + d * (radius * x_cos(a)) - side * (radius * x_sin(a)); };
    CBufferedLineSegmentVertexes lines;
    vector3                      previous = start;
    for (int i = 1; i <= k; ++i)
    {
        const vector3 p = at(chord * (float)i);
        Line(lines, previous, p, c);
        previous = p;
    }
    // A zero angle still makes one chord; start itself is returned, free of rounding from the
    // trigonometry.
    const vector3 end = angle == 0.0f ? start : previous;
    if (withRadii)
    {
        Line(lines, centre, start, c);
        Line(lines, centre, end, c);
    }
    return end;
}

void Rendering::RenderMatrix(const matrix4& m, float length, color c)
{
    const bool                   black  = c.r == 0 && c.g == 0 && c.b == 0 && c.a == 255;
    const color                  rgb[3] = {color(255, 0, 0, 255), color(0, 255, 0, 255), color(0, 0, 255, 255)};
    // Row 3 holds the translation. The other rows are not normalised, so a row of length 2 drawn
    // with length 0.5 is 1 unit long and shows the matrix's scale.
    const vector3                origin(m.m[3][0], m.m[3][1], m.m[3][2]);
    CBufferedLineSegmentVertexes lines;
    for (int r = 0; r < 3; ++r)
        Line(lines, origin, origin + vector3(m.m[r][0], m.m[r][1], m.m[r][2]) * length, black ? rgb[r] : c);
}
