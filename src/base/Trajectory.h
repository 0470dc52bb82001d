// Launch velocities for thrown objects.
#pragma once

#include "base/x_math.h"

namespace Trajectory
{
// The velocity that reaches offset after time under a downward acceleration
// of gravity along y; zero for a time of 0.0001 or less.
void FindLaunchForTime(vector3& velocity, const vector3& offset, float time, float gravity);
void TestAll();
} // namespace Trajectory
