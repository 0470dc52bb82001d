// The VU1 particle program: camera-facing particle quads, batched by the
// particle renderer. Each VIF packet unpacks a command list and its data into
// the current half of the double buffer and starts the program at address 0;
// the program runs the commands in order and kicks the finished GS packets
// from two output buffers in turn. Like the transform microcode, the console
// image is a stand-in of the program's size, and the host VU1 runs the C++
// routine registered with that image.
#pragma once

#include "base/x_types.h"

struct HostVuRun;

// Command codes (the x of a command qword); even, as each entry of the
// program's branch table is two instructions.
enum VuParticleCommand : u32
{
    PARTICLE_BOOT                 = 0,
    PARTICLE_FINISHED             = 2,
    PARTICLE_SET_RUNTIME_FLAGS    = 4,
    PARTICLE_SET_TRANS_MATRIX_ONE = 6, // world to clip
    PARTICLE_SET_TRANS_MATRIX_TWO = 8, // clip to screen
    PARTICLE_NORMAL_PACKET        = 10,
    PARTICLE_SLOW_PACKET_CLIPPED  = 12,
    PARTICLE_DISPLACEMENT_SETUP   = 14,
    PARTICLE_DISPLACE_PACKET      = 16,
    PARTICLE_CHAMELEON_UVS        = 18, // removed: returns at once
    PARTICLE_COMMAND_COUNT        = 20, // codes at or above this end the program
};

// VU1 data memory the program keeps between runs (quadwords), clear of the
// input buffers (402-725) and the output buffers (726-1023).
enum VuParticleMemory : u32
{
    PART_MEM_TEMPLATE    = 0, // the boot's GIF tag template
    PART_MEM_PLANES      = 1, // six clipping-plane records
    PART_MEM_FLAGS       = 7,
    PART_MEM_MATRIX_ONE  = 8,
    PART_MEM_MATRIX_TWO  = 12,
    PART_MEM_GRID_PARAMS = 16, // {w, h, 1/(w - 1), 1/(h - 1)}
    PART_MEM_GRID        = 17, // (u, v) pairs, two a quadword
    PART_GRID_MAX_PAIRS  = 296,
    PART_MEM_INPUT       = 402, // VIF BASE
    PART_MEM_INPUT_HALF  = 162, // VIF OFFSET: one input buffer's quadwords
    PART_MEM_OUTPUT_A    = 726,
    PART_MEM_OUTPUT_B    = 875,
    PART_OUTPUT_QWORDS   = 149,
    PART_MEM_QWORDS      = 1024,
    // Packet data: the matrix at quadword 2, tag A at 6, tag B at 7, records from 8.
    PART_PACKET_HEADER = 8,
    PART_NORMAL_RECORD = 4,
    PART_CLIP_TRIANGLE = 9, // three vertices of {S, T, 1, 1}, {R, G, B, A}, {x, y, z, 1}
    // {R, G, B, A}; the corners p0, p1, p2 as {x, y, z, 1}; the displacement
    // axes {X.x, X.y, Y.x, Y.y}, by which a grid pair (du, dv) moves a
    // point's texture coordinates du X + dv Y.
    PART_DISPLACE_RECORD = 5,
};

// The frame the shimmer copies, where the GS's drawing offset puts it: the
// displacement strips look it up by their points' screen places.
enum : u32
{
    PART_SCREEN_WIDTH  = 640,
    PART_SCREEN_HEIGHT = 448,
    PART_SCREEN_LEFT   = 2048 - PART_SCREEN_WIDTH / 2,
    PART_SCREEN_TOP    = 2048 - PART_SCREEN_HEIGHT / 2,
};

// The image: one leading VIF quadword and MPG blocks of 256, 256 and 199
// instruction pairs at micro-memory addresses 0, 0x100 and 0x200.
enum : u32
{
    VU_PARTICLE_CODE_PAIRS = 256 + 256 + 199,
    VU_PARTICLE_CODE_BYTES = 5728,
};

// Counts of what the program drew, refused or cut since the last reset.
struct VuParticleCodeStats
{
    u32 runs;
    u32 badCommands;        // odd or unknown command codes (each ends its run)
    u32 cutRecords;         // records past the end of their input buffer, not read
    u32 culled;             // normal and displacement quads off the screen or behind the eye
    u32 kicks;              // packets sent
    u32 quads;              // normal and displacement quads drawn
    u32 triangles;          // clipped-method triangles drawn whole or in part
    u32 clipOverflow;       // clipped polygons cut at the clip buffer's room
    u32 displacementSetups; // displacement grids received
    u32 displaceVertices;   // displacement strip vertices sent (a piece's repeated two not counted)
    u32 movedLookups;       // of those, the ones whose lookup moved a pixel or more
};
const VuParticleCodeStats& VU1_ParticleCodeStats();
void                       VU1_ResetParticleCodeStats();

// The upload packet ("VU1_particle_code" to its end), for PS2_RegisterMicroCode.
void* VU1_particle_code();
void* VU1_particle_code_end();

// Registers the interpreter with the host VU1 for address 0, where it runs
// while its image is the one uploaded there (the transform microcode shares
// the address with another image).
void VU1_RegisterParticleProgram();

// The interpreter itself, as the host VU1 calls it.
void VU1_RunParticleCode(HostVuRun& run);
