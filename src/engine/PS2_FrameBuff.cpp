/*
 * Holds the TV mode setup, which has no effect: the mode passed in is ignored.
 */
#include "engine/PS2_FrameBuff.h"

void PS2FRAMEBUFF_Initialize(int) {}
