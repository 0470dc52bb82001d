// The boot-up image shown while the platform starts: a 256 x 64 8-bit
// picture and a 256-entry palette stored as (A, B, G, R) bytes, both converted
// in place once before the first upload.
#pragma once

#include "base/x_types.h"

struct PS2BootImage
{
    u32 width;
    u32 height;
    alignas(16) u8 picture[256 * 64];
    alignas(16) u8 palette[256 * 4];
};

extern PS2BootImage g_BootImage;
extern u32          bDoneImageModification;
