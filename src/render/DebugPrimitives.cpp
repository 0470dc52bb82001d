#include "render/DebugPrimitives.h"

#include "engine/gfx/PS2_Draw.h"

namespace
{
Rendering::LineSink s_Sink = nullptr;

void Draw(int count, const vector3* points, const color* colours)
{
    if (count < 2)
        return;
    if (s_Sink)
        s_Sink(count, points, colours);
    else
        DRAW_Lines(count, points, colours);
}
} // namespace

void Rendering::SetLineSink(LineSink sink) { s_Sink = sink; }

bool Rendering::HasLineSink() { return s_Sink != nullptr; }

void Rendering::CBufferedLineSegmentVertexes::Add(const vector3& point, color c)
{
    m_Points.push_back(m_pLocalToWorld ? point * *m_pLocalToWorld : point);
    m_Colours.push_back(c);
}

void Rendering::CBufferedLineSegmentVertexes::Flush()
{
    const int whole = (int)m_Points.size() & ~1;
    Draw(whole, m_Points.data(), m_Colours.data());
    m_Points.clear();
    m_Colours.clear();
}

void Rendering::RenderSphereWireFrame(const vector3& centre, float radius, color c, float segments)
{
    const int                    n = segments < 3.0f ? 3 : (int)segments;
    CBufferedLineSegmentVertexes lines;
    const int                    axes[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto& axis : axes)
        for (int i = 0; i < n; ++i)
        {
            for (int k = 0; k < 2; ++k)
            {
                float s, co;
                x_sincos(X_TWO_PI * (float)(i + k) / (float)n, s, co);
                vector3 p = centre;
                p[axis[0]] += radius * co;
                p[axis[1]] += radius * s;
                lines.Add(p, c);
            }
        }
}
