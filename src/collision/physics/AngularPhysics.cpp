#include "collision/AngularPhysics.h"

void CAngularPhysics::Update(const radian3& angles, float dt)
{
    const float a3[3] = {angles.pitch, angles.yaw, angles.roll};
    for (int i = 0; i < 3; i++)
    {
        const float inertia = m_Inertia[i];
        if (!(inertia > 0.0f && inertia < 1e30f))
            continue;
        float  a = a3[i];
        float  k = m_Spring[i];
        float& s = m_Velocity[i];
        float& t = m_Torque[i];
        while (a >= X_PI)
            a -= X_PI * 2.0f;
        if (k > 0.0f && a != 0.0f)
            t -= k * a * dt;
        else if (t == 0.0f && k < 0.0f && a != 0.0f)
        {
            t = k * a * dt;
            if (k * a * s <= 0.0f)
            {
                t *= 0.8f;
                s *= 0.98f;
            }
        }
        s += t / inertia;
        if (m_Friction[i] > 0.0f)
        {
            const float f = m_Friction[i] * dt / inertia;
            if (s > 0.0f)
                s = s > f ? s - f : 0.0f;
            else if (s < 0.0f)
                s = s < -f ? s + f : 0.0f;
        }
        const float lower = m_NegativeLimit[i], upper = m_PositiveLimit[i];
        if (lower != 0.0f || upper != 0.0f)
        {
            float p = 0.0f, q = 0.0f;
            if (s < 0.0f)
            {
                p = x_ModAngle2(a - x_ModAngle2(-lower));
                q = x_ModAngle2(a - x_ModAngle2(upper));
            }
            else if (s > 0.0f)
            {
                p = x_ModAngle2(x_ModAngle2(upper) - a);
                q = x_ModAngle2(x_ModAngle2(-lower) - a);
            }
            if (p < 0.0f && -p < __builtin_fabsf(q))
                s = -s * m_LimitBounce[i];
        }
    }
    for (float& t : m_Torque)
        t = 0.0f;
    CorrectSpeed();
}

void CAngularPhysics::CorrectSpeed()
{
    for (int i = 0; i < 3; i++)
    {
        if (m_Velocity[i] > m_MaxSpeed[i])
            m_Velocity[i] = m_MaxSpeed[i];
        else if (m_Velocity[i] < -m_MaxSpeed[i])
            m_Velocity[i] = -m_MaxSpeed[i];
    }
}
