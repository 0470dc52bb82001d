#include "engine/PS2_Engine.h"

s32 s_Frame = 0;

namespace
{
s32 s_FrameLock = 0;
}

void ENG_SetFrameLock(s32 lock) { s_FrameLock = lock; }
s32  ENG_GetFrameLock() { return s_FrameLock; }
