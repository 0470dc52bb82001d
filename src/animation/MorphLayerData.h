// One morph expression layer of a skinned mesh: plays one expression stream
// at a weight that ramps in, holds and ramps out, scaled by its strength.
#pragma once

#include "base/x_types.h"

namespace Morph
{
struct CLayerData
{
    int m_active     = 0;
    f32 m_time       = 0.0f; // seconds
    f32 m_weight     = 0.0f;
    int m_expression = -1; // which of the mesh's expression streams
    f32 m_strength   = 1.0f;
    f32 m_rampIn     = 0.0f;
    f32 m_hold       = 0.0f;
    f32 m_rampOut    = 0.0f;

    // Advances the time and sets the weight; past the three ramps (or at a
    // time of 0 or less) the layer ends: inactive, weight 0.
    void Update(float dt);
};
} // namespace Morph
