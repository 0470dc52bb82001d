// Ring of pending controller events, kept in order of their sequence numbers.
#pragma once

#include "base/x_types.h"

struct input_event
{
    s16 device;      // controller number
    s16 code;        // input code (337 to 379)
    s16 value;       // button: 1 pressed, 0 released; connect: pad kind code
    u8  device_type; // always 4 (a pad)
    u8  event_type;  // 0 connection, 1 button, 2 pressure, 3 stick
    f32 x;           // stick x or pressure value
    f32 y;           // stick y, up positive
    s32 sequence;    // order key
};

enum
{
    INPUTQ_SIZE = 256,
};

void INPUTQ_InitModule();
void INPUTQ_KillModule();
void INPUTQ_EnQueue(input_event& event);
int  INPUTQ_DeQueue(input_event& event);
int  INPUTQ_GetNEvents();
