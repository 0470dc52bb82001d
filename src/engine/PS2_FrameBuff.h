// Frame buffers and TV modes.
#pragma once

void PS2FRAMEBUFF_Initialize(int tvMode);
