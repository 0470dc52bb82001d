/*
 * The reservation call does nothing and ignores the entry count.
 */
#include "engine/PS2_VRAM.h"

void PS2_VRAM_ReserveRawTextureList(int) {}
