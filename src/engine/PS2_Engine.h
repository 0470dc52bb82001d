// Engine activation and the frame flip.
#pragma once

#include "base/x_types.h"

extern s32 s_Frame;

void ENG_SetFrameLock(s32 lock);
s32  ENG_GetFrameLock();
