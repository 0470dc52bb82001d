// The drawing module's matrices and lights, taken from the active view at
// DRAW_SetL2W; shared by the transforms and the clippers.
#pragma once

#include "base/x_math.h"

extern matrix4 s_VertexL2W, s_NormalL2W, s_VertexL2S, s_VertexL2C, s_VertexC2S, s_LightDir, s_LightColor;
