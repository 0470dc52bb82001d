// Immediate-mode drawing. The primitives arrive later; the engine already
// sets the draw mode through this entry point.
#pragma once

#include "base/x_types.h"

void DRAW_Init();
void DRAW_SetMode(u32 mode);
