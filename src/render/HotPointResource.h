// The record a mesh gets for each of its actor type's hot points: a bone
// (negative: none) with an offset and a rotation from it.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"

struct CHotPointResource
{
    s32        m_Bone = -1;
    vector3    m_Position{0.0f, 0.0f, 0.0f};
    quaternion m_Orientation{0.0f, 0.0f, 0.0f, 1.0f};
};
