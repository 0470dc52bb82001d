#include "base/CSchizoRotation.h"

radian3 CSchizoRotation::BuildAngles(const quaternion& q)
{
    float s  = 2.0f * (q.y * q.z - q.x * q.w);
    s        = s < -1.0f ? -1.0f : s > 1.0f ? 1.0f : s;
    float a0 = x_asin(-s);
    float a1, a2;
    float c = x_cos(a0);
    if ((c < 0.0f ? -c : c) <= 0.0001f)
    {
        // Looking straight up or down: yaw and roll turn about the same axis,
        // so all of it goes to the roll.
        a1 = 0.0f;
        a2 = x_atan2(2.0f * (q.z * q.x - q.y * q.w), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
    }
    else
    {
        a1 = x_atan2(2.0f * (q.z * q.x + q.y * q.w), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
        a2 = x_atan2(2.0f * (q.y * q.x + q.z * q.w), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
    }
    return radian3(a0, a1, a2);
}

void CSchizoRotation::TestAll() {}
