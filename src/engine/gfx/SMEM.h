// Scratch memory: the per-frame stack allocator. Two equal sections take
// turns, one per frame, so data allocated in a frame stays intact for that
// frame and the next (while its display lists are sent).
#pragma once

#include "base/x_types.h"

enum
{
    SMEM_MAX_SAVE_POINTS = 16, // save point 0 and 15 pushes above it
};

void SMEM_InitModule(int bytes);
void SMEM_KillModule();
void SMEM_Toggle();
// BYTES rounded up to 32; null when it does not fit (and everything after
// fails until a pop or the section's restart).
void* SMEM_StackAlloc(int bytes);
// Returns the bytes still free above the new save point.
int  SMEM_StackPushMarker();
void SMEM_StackPopToMarker();
void InitializeSection();
