/*
 * Solves constant-acceleration motion for the starting velocity; y gains gravity * time / 2 to
 * make up the fall.
 */
#include "base/Trajectory.h"

void Trajectory::FindLaunchForTime(vector3& velocity, const vector3& offset, float time, float gravity)
{
    if (time <= 0.0001f)
    {
        velocity.Set(0.0f, 0.0f, 0.0f);
        return;
    }
    velocity.Set(offset.x / time, offset.y / time + gravity * time / 2.0f, offset.z / time);
}

void Trajectory::TestAll() {}
