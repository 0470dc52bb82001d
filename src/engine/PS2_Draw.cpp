/*
 * Empty drawing entry points: calls are accepted and have no effect.
 */
#include "engine/PS2_Draw.h"

void DRAW_Init() {}
void DRAW_SetMode(u32) {}
