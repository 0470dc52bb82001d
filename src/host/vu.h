// Vector unit 1. Microprograms are C++ functions registered for the
// micro-memory address they would be loaded at; a VIF1 MSCAL/MSCALF/MSCNT
// runs the function over VU1 data memory, and its XGKICKs go to the GIF.
#pragma once

#include "host/types.h"

struct HostVu1
{
    alignas(16) u8 data[16384];  // 1024 quadwords
    alignas(16) u8 micro[16384]; // 2048 instructions of 64 bits
};
HostVu1& HOST_Vu1();

// What a program sees of the VIF at its start, and where it stops.
struct HostVuRun
{
    u32 startAddress; // 64-bit units, as MSCAL gives it
    u32 top;          // VIF1 TOP (quadwords)
    u32 itop;         // VIF1 ITOP
    u32 nextAddress;  // set by the program: where a following MSCNT goes on
};
typedef void (*HostVuProgram)(HostVuRun& run);

void HOST_VuRegisterProgram(u32 address, HostVuProgram program);
// The same for a program whose image of PAIRS instructions must be what sits
// in micro memory at ADDRESS: a start there while another image (or part of
// one) was uploaded over it counts as an unknown start. The image is not
// copied and must outlive the registration.
void HOST_VuRegisterProgram(u32 address, HostVuProgram program, const void* image, u32 pairs);
void HOST_VuClearPrograms();

// Sends the GIF packet that starts at quadword ADDRESS of data memory on
// path 1, up to its end-of-packet tag.
void HOST_VuXgkick(u32 address);

// Starts that found no registered program (each is also reported once).
int HOST_VuUnknownStarts();

// The VU status register (VPU-STAT) as VU0 reads it through vi29. Programs run
// to their end inside the VIF1 feed, so VU1 is never seen running (bit 8).
unsigned HOST_VpuStat();
