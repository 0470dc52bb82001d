// The cosine fade that camera strengths and rolls follow, and the small
// blends the camera behaviours share. Blend steps count frames of 1/60 s.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"

class CCosineInterpolation
{
public:
    // A negative duration is refused and changes nothing; 0 lands at once.
    bool  Setup(float start, float end, float duration);
    float Interpolate(float dt);
    bool  IsRunning() const { return m_Elapsed < m_Duration; }

    f32 m_Current  = 0.0f;
    f32 m_Start    = 0.0f;
    f32 m_End      = 0.0f;
    f32 m_Duration = 0.0f;
    f32 m_Elapsed  = 0.0f;
};

// The frame time unit of the blends.
constexpr float fCAMERA_TIMEDELTA_MAX_FPS = 1.0f / 60.0f;
// trunc(dt / (1/60)), at least 1.
int CameraBlendFrames(float dt);

float   LineValueAtGivenX(float x0, float y0, float x1, float y1, float x);
void    FloatBlend(float from, float to, float& out, float rate, int steps);
float   FloatCosBlend(float a, float b, float t, float span);
vector3 LinearVector3Blend(const vector3& from, const vector3& to, float rate, int steps);
// Normalises v when its squared length reaches 1e-7, after one retry scaled
// by 1e6; returns false (v as it was) when it cannot.
bool CameraNormalize(vector3& v);
