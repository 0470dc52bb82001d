/*
 * Works out one pair of offsets per update, by sine or by wobble, and adds it to each camera of
 * the level. ScaleAt weighs the pair for each camera by the fade and by the camera's squared
 * distance from the shake. The clock advances after the fade is computed, so the first update
 * shakes at full strength.
 */
#include "actors/engine/ScreenShake.h"

#include "base/x_math.h"
#include "base/x_random.h"
#include "cameras/Camera.h"
#include "game/level/Level.h"

#include <cmath>

namespace
{
const float MAX_WOBBLE_LIMIT = 0.5f;

// One wobble axis: moves by its speed and turns round past its limit, which
// is then drawn anew.
float Wobble(float& position, float& speed, float& limit, float k)
{
    position += speed * k;
    // Turns only while moving outwards. If the position is 0.4 and the new limit 0.1, the point is
    // still past the limit but already heading back, so it is not flipped again at each step.
    if ((speed > 0.0f && position > limit) || (speed < 0.0f && position < -limit))
    {
        speed = -speed;
        limit = x_frand(0.0f, MAX_WOBBLE_LIMIT);
    }
    return position;
}
} // namespace

CScreenShake::CScreenShake(float duration, unsigned type, unsigned directions, float centreMagnitude,
                           float edgeMagnitude, float radius, float frequency, float, float, unsigned lookAtOnly)
{
    // Initialize takes lookAtOnly fourth, not last as the constructor does.
    Initialize(duration, type, directions, lookAtOnly, centreMagnitude, edgeMagnitude, radius, frequency);
    SetDebugName("Screen shake");
}

void CScreenShake::Initialize(float duration, unsigned type, unsigned directions, unsigned lookAtOnly,
                              float centreMagnitude, float edgeMagnitude, float radius, float frequency)
{
    m_Duration        = duration;
    m_Type            = type;
    m_Directions      = directions;
    m_LookAtOnly      = lookAtOnly;
    m_CentreMagnitude = centreMagnitude;
    m_EdgeMagnitude   = edgeMagnitude;
    m_Radius          = radius;
    m_Frequency       = frequency;
    m_OffsetX = m_OffsetY = 0.0f;
    m_WobbleSpeedX = m_WobbleSpeedY = 0.1f;
    m_Elapsed                       = 0.0f;
    if (type == WOBBLE)
    {
        m_WobbleX = m_WobbleY = 0.0f;
        m_WobbleLimitX        = x_frand(0.0f, MAX_WOBBLE_LIMIT);
        m_WobbleLimitY        = x_frand(0.0f, MAX_WOBBLE_LIMIT);
    }
    m_UpdateOrder = -128; // at the start of the next level update
    AddPublicSetting(PUBLIC_ALWAYS_UPDATES);
}

bool CScreenShake::ScaleAt(float squaredDistance, float fade, float& scale) const
{
    // A zero radius means no distance limit: each camera gets the centre magnitude and the edge
    // magnitude is unused.
    if (m_Radius == 0.0f)
    {
        scale = fade * m_CentreMagnitude;
        return true;
    }
    const float r2 = m_Radius * m_Radius;
    if (squaredDistance > r2)
        return false;
    // Blends by squared distance: centre 1, edge 0 and radius 10 give 0.75 at distance 5. Beyond
    // the radius the scale is left unset, so callers must check the result first.
    scale = fade * (m_CentreMagnitude + (m_EdgeMagnitude - m_CentreMagnitude) * squaredDistance / r2);
    return true;
}

void CScreenShake::Update(float dt)
{
    // Ends one update after the time runs out, once the cameras have been given zero offsets.
    if (m_Duration >= 0.0f && m_Elapsed >= m_Duration)
    {
        End();
        return;
    }
    // With duration 2 and 0.5 elapsed the fade is 0.75; a negative duration keeps it at 1.
    const float fade = m_Duration > 0.0f ? (m_Duration - m_Elapsed) / m_Duration : 1.0f;

    if (m_Type == SINE)
    {
        const float cycles = m_Elapsed * m_Frequency;
        // Each cycle holds two full turns, and dropping the whole cycles keeps the angle below 4
        // pi. At 1.25 cycles the angle is pi, so the vertical offset is -0.25.
        const float phi    = 4.0f * X_PI * (cycles - std::floor(cycles));
        if (m_Directions & HORIZONTAL)
            m_OffsetX = std::sin(phi) / 4.0f;
        if (m_Directions & VERTICAL)
            m_OffsetY = std::cos(phi) / 4.0f;
    }
    else if (m_Type == WOBBLE)
    {
        // At frequency 1 and 60 updates a second k is 1, so a wobble moves 0.1 per update; other
        // frame rates keep the same speed.
        const float k = m_Frequency * dt * 60.0f;
        if (m_Directions & HORIZONTAL)
            m_OffsetX = Wobble(m_WobbleX, m_WobbleSpeedX, m_WobbleLimitX, k);
        if (m_Directions & VERTICAL)
            m_OffsetY = Wobble(m_WobbleY, m_WobbleSpeedY, m_WobbleLimitY, k);
    }

    m_Elapsed += dt;
    if (m_Duration >= 0.0f && m_Elapsed >= m_Duration)
        m_OffsetX = m_OffsetY = 0.0f;

    if (!m_pLevel)
        return;
    // Each camera gets the frame's offsets times its own scale; the offsets
    // themselves stay unscaled for the next camera.
    for (int i = 0; i < m_pLevel->CameraCount(); ++i)
    {
        CCamera* camera = m_pLevel->Camera(i);
        if (!camera)
            continue;
        const vector3 d = m_Position - camera->m_Position;
        float         scale;
        if (ScaleAt(d.Dot(d), fade, scale))
            camera->AddCameraShake(m_OffsetX * scale, m_OffsetY * scale, m_LookAtOnly == 0);
    }
}
