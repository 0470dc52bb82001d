// VU1 microcode cache: renderers register their microcode packets, and a
// packet is sent into VU1 only when another one was active.
#pragma once

#include "base/x_types.h"

enum
{
    MICROCODE_MAX = 16,
};

struct SMicroCode
{
    char  name[32];
    void* packetStart;
    void* packetEnd;
    void* codeStart;
};

extern SMicroCode s_MCode[MICROCODE_MAX];
extern s32        s_MCodeCount;
extern s32        s_MCodeActive; // -1 when none

int  PS2_RegisterMicroCode(const char* name, void* packetStart, void* packetEnd, void* codeStart);
void PS2_ActivateMicroCode(int index);
