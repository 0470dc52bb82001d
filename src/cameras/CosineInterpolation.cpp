/*
 * Supplies the timed cosine fade and the stateless blends used by the camera code. A fade is
 * started with Setup and advanced by Interpolate, which returns the end value once the duration
 * has passed.
 */
#include "cameras/CosineInterpolation.h"

#include <cmath>

bool CCosineInterpolation::Setup(float start, float end, float duration)
{
    if (duration < 0.0f)
        return false;
    m_Current  = start;
    m_Start    = start;
    m_End      = end;
    m_Duration = duration;
    m_Elapsed  = 0.0f;
    if (duration == 0.0f)
        m_Current = end;
    return true;
}

float CCosineInterpolation::Interpolate(float dt)
{
    if (m_Elapsed < m_Duration)
    {
        m_Elapsed     = m_Elapsed + dt < m_Duration ? m_Elapsed + dt : m_Duration;
        float t       = m_Elapsed / m_Duration;
        t             = t < 1.0f ? t : 1.0f;
        const float u = std::cos(X_PI + X_PI * t);
        // Eases in and out, snapping near both ends. A quarter of the way through, u is about
        // -0.707 and f about 0.146.
        const float f = u <= -0.999f ? 0.0f : u >= 0.999f ? 1.0f : (1.0f + u) * 0.5f;
        m_Current     = m_Start + f * (m_End - m_Start);
        return m_Current;
    }
    m_Current = m_End;
    return m_End;
}

int CameraBlendFrames(float dt)
{
    // A frame of 0.04 s is 2.4 units and counts as 2 steps.
    const int n = int(dt / fCAMERA_TIMEDELTA_MAX_FPS);
    return n < 1 ? 1 : n;
}

float LineValueAtGivenX(float x0, float y0, float x1, float y1, float x)
{
    // Not clamped, so x may lie outside the two points; x0 and x1 must differ.
    return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
}

// Each step closes the given share of the remaining gap: from 0 to 10 at rate 0.5, three steps
// give 8.75. A gap under 0.001 snaps to the target.
void FloatBlend(float from, float to, float& out, float rate, int steps)
{
    float v = from;
    for (int i = 0; i < (steps > 1 ? steps : 1); i++)
    {
        if (std::fabs(to - v) < 0.001f)
        {
            v = to;
            break;
        }
        v += (to - v) * rate;
    }
    out = v;
}

float FloatCosBlend(float a, float b, float t, float span)
{
    if (span == 0.0f || std::fabs(t) / std::fabs(span) >= 1.0f)
        return b;
    // The square root quickens the start: a quarter of the span already gives the midpoint.
    return a + (b - a) * (std::cos(X_PI + X_PI * std::sqrt(std::fabs(t) / std::fabs(span))) + 1.0f) * 0.5f;
}

vector3 LinearVector3Blend(const vector3& from, const vector3& to, float rate, int steps)
{
    if (rate == 0.0f)
        return from;
    if (rate == 1.0f)
        return to;
    // 1 − (1 − rate)^n, built as n rounds of taking rate of the remainder.
    float done = 0.0f;
    for (int i = 0; i < (steps > 1 ? steps : 1); i++)
        done += (1.0f - done) * rate;
    return from + (to - from) * done;
}

bool CameraNormalize(vector3& v)
{
    float l2 = v.Dot(v);
    if (l2 >= 1e-7f)
    {
        v *= 1.0f / std::sqrt(l2);
        return true;
    }
    vector3 w = v * 1e6f;
    l2        = w.Dot(w);
    if (l2 < 1e-7f)
        return false;
    v = w * (1.0f / std::sqrt(l2));
    return true;
}
