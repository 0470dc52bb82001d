// The VU1 transform microcode: a command interpreter over VU1 data memory.
// Each VIF packet unpacks a command list and its data into the current half
// of the double buffer and starts the program with MSCAL 0; the program runs
// the commands in order, keeps a resident state and kicks finished GS
// packets from two output buffers in turn. The console image is a program
// of eight MPG blocks; here the host VU1 runs the C++ routine registered for
// the address where that image was uploaded.
#pragma once

#include "base/x_types.h"

struct HostVuRun;

// Command codes (the x of a command qword).
enum VuTransformCommand : u32
{
    COMMAND_BOOT                                       = 0,
    COMMAND_FINISHED                                   = 2,
    COMMAND_SET_RUNTIME_FLAGS                          = 4,
    COMMAND_SET_TRANS_MATRIX_ONE                       = 6,
    COMMAND_SET_TRANS_MATRIX_TWO                       = 8,
    COMMAND_SET_LIGHTING_INFO                          = 10,
    COMMAND_SET_UVTRANS_INFO                           = 12,
    COMMAND_SET_ENVMAP_MATRIX                          = 14,
    COMMAND_SET_SHADOW_INFO                            = 16,
    COMMAND_SET_POST_CONSTANTS                         = 18,
    COMMAND_SET_CONTEXT_INFO                           = 20,
    COMMAND_LOAD_EXTRA_UVS                             = 22,
    COMMAND_DO_LIGHTING                                = 24,
    COMMAND_ENV_MAPPING                                = 26,
    COMMAND_SHADOW_PROJ                                = 28,
    COMMAND_COMMAND_REMOVED                            = 30,
    COMMAND_UV_SCROLLING                               = 32,
    COMMAND_TRANSFORM                                  = 34,
    COMMAND_KICK                                       = 36,
    COMMAND_SHADOW_KICK                                = 38,
    COMMAND_OVERRIDE_TEST_ALPHA                        = 40,
    COMMAND_TRANSFORM_ALPHA_POLYS                      = 42,
    COMMAND_GEN_SPECULAR_UV                            = 44,
    COMMAND_SET_UV_SPECULAR_INFO                       = 46,
    COMMAND_SET_RUNTIME_FLAGS_AND_FINISH               = 48,
    COMMAND_SET_UVTRANS_INFO_AND_FINISH                = 50,
    COMMAND_SET_COLLECTINGSHADOWS_TRUE_AND_FINISH      = 60,
    COMMAND_SET_COLLECTINGSHADOWS_FALSE_AND_FINISH     = 62,
    COMMAND_SET_COLLECTINGSHADOW_TRANS_MATRIX_ONE      = 64,
    COMMAND_SET_COLLECTINGSHADOW_TRANS_MATRIX_TWO      = 66,
    COMMAND_SET_LEVELPOINTLIGHT_CLIP_SHADOW_AND_FINISH = 68,
    COMMAND_FRUSTUM_CHECK                              = 70,
    COMMAND_SET_FRUSTUM_INFO                           = 72,
    COMMAND_TRANSFORM_PARTICLES                        = 74,
    COMMAND_COUNT                                      = 76, // codes at or above this end the program
};

// Runtime flags (x of qword 311).
enum VuRuntimeFlag : u32
{
    VU_FLAG_CLIP              = 0x1,
    VU_FLAG_ACTOR_LIGHTING    = 0x2,
    VU_FLAG_LEVEL_LIGHTING    = 0x4,
    VU_FLAG_DOUBLE_SIDED      = 0x8,
    VU_FLAG_SCREEN_UVS        = 0x10,
    VU_FLAG_RECEIVE_SHADOW    = 0x20,
    VU_FLAG_COLLECTING_SHADOW = 0x40,
    VU_FLAG_SELF_ILLUMINATED  = 0x100,
    VU_FLAG_WIREFRAME         = 0x400,
    VU_FLAG_POINT_LIGHT       = 0x800,
    VU_FLAG_PORTAL_FAR_SIDE   = 0x1000,
    // The shadow target holds only its clear: the shadow pass cannot pass its
    // alpha test, so its projection and kicks are skipped.
    VU_FLAG_SHADOW_TARGET_CLEAR = 0x4000,
    // What COMMAND_SET_RUNTIME_FLAGS keeps of the old word and takes of the new.
    VU_FLAGS_KEPT  = 0x1861,
    VU_FLAGS_TAKEN = 0x67DE,
};

// The most a receiver's shadow projection gives a vertex's alpha.
constexpr u32 VU_SHADOW_ALPHA_MAX = 104;

// VU1 data memory (quadwords). Addresses below VU_MEM_INPUT are absolute.
enum VuMemory : u32
{
    VU_MEM_PRIME          = 0,
    VU_MEM_POSITIONS      = 1,
    VU_MEM_COLOURS        = 51,
    VU_MEM_STQ            = 101,
    VU_MEM_EXTRA_UVS      = 151,
    VU_MEM_SHADOW_COORDS  = 251,
    VU_MEM_CLIP_PLANES    = 301,
    VU_MEM_CULLED         = 307, // x object culled, y shadow culled
    VU_MEM_CLIP_SAVE      = 308,
    VU_MEM_FLAGS          = 311,
    VU_MEM_MATRIX_ONE     = 312,
    VU_MEM_MATRIX_TWO     = 316,
    VU_MEM_LIGHTING       = 320,
    VU_MEM_UVTRANS        = 327,
    VU_MEM_ENVMAP         = 328,
    VU_MEM_POST_CONSTANTS = 331,
    VU_MEM_SHADOW_INFO    = 334,
    VU_MEM_UV_SPECULAR    = 340,
    VU_MEM_FRUSTUM        = 354,
    VU_MEM_CONTEXT_TAG    = 361,
    VU_MEM_INPUT          = 402, // VIF BASE
    VU_MEM_INPUT_HALF     = 162, // VIF OFFSET
    VU_MEM_OUTPUT_A       = 726,
    VU_MEM_OUTPUT_B       = 875,
    VU_MEM_QWORDS         = 1024,
    VU_OUTPUT_QWORDS      = 149,
    VU_VERTEX_SLOTS       = 50,
    VU_CLIP_BUFFER_START  = 31, // qwords into the current output buffer
    VU_CONTEXT_STRIDE     = 10, // resident context i at 361 + 10 i + 1
};

// The program image: eight MPG blocks, seven of 256 instruction pairs and
// one of 246, at micro-memory addresses 0, 0x100, ... 0x700.
enum : u32
{
    VU_TRANSFORM_CODE_BLOCKS = 8,
    VU_TRANSFORM_CODE_PAIRS  = 7 * 256 + 246,
};

// Counts of what the program refused or cut since the last reset.
struct VuTransformCodeStats
{
    u32 runs;           // programs started
    u32 badCommands;    // odd or unknown command codes (each ends its run)
    u32 outputOverruns; // kicks cut at the end of their output buffer
    u32 clipOverflows;  // clipped polygons cut at the clip buffer's room
    u32 kicks;          // packets sent
};
const VuTransformCodeStats& VU1_TransformCodeStats();
void                        VU1_ResetTransformCodeStats();
// Tests: true runs the scalar forms (every corner of a clipped kick worked
// out anew, the transform one lane at a time); the packets and data memory
// must come out the same as from the default forms.
void VU1_SetPlainForms(bool plain);

// The VIF1 packet that uploads the image (its MPG codes and instructions,
// no DMA tag): START to END, for PS2_RegisterMicroCode.
void* VU1_TransformCodePacketStart();
void* VU1_TransformCodePacketEnd();

// Registers the image with the engine under the name "StaticMesh" and the
// interpreter with the host VU1 for micro-memory address 0 (where the image
// runs only while the image is the one uploaded there). Returns the
// engine's microcode index.
int VU1_RegisterTransformCode();

// The interpreter itself, as the host VU1 calls it.
void VU1_RunTransformCode(HostVuRun& run);
