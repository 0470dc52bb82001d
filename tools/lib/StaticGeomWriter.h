// Writer of static mesh forms (FORM "MESH", "TYPE" 1) in the version 4.0
// layout the console's static mesh resource reads, with the geometry built
// offline into packets for the transform microcode.
//
// FORM "MESH": "TYPE" (1), "TIME" (u32), "VERS" (f32 4.0), "WORL" (u32 0,
// world geometry only), "FLAG" (u32 file flags), FORM "MTRL" { the material
// chunks of lib/MaterialWriter.h }, "SPHR" (f32 centre x y z, radius),
// "PKSZ" (u32 packet bytes), "PKTS" (the packets, raw or one compressed
// container), FORM "VER2" { "FLAG" (u32 1: triangle counts follow),
// FORM "SPHR" { "NUM" (u32 1), "DATA" (the bounding sphere) }, FORM "LIST" {
// "NUM" (u32 list count), one "MTRL" chunk per material of the library:
//   i32 local material index, u32 chunk count n, n records of 12 bytes (u32
//   packet offset, i16 kind 2, i16 subspace id, i16 0, u16 length in 32-byte
//   units), u32 the list's triangle total, n u32 triangle counts;
// "ANUM" (u32 the number of AGEO forms), one FORM "AGEO" per translucent
// material (kinds 1 and 2, which have no packets): "SPHR" (f32 radius),
// "SIZE" (u32 n), "MTRL" (i32 local material index), "SUBS" (i32 the first
// group's subspace), "TRIS" (n triangles of 144 bytes: per corner f32 s t 1
// 0, u32 r g b halved and a quartered, f32 x y z 0), "CENT" (n f32 centres
// x y z 0) } }.
//
// A chunk holds one material's triangles of one subspace (split when its
// packet would pass 0xFFFF quadwords). Its packet is a run of VIF
// programs, each: NOP, NOP, STCYCL 1/1, UNPACK V4-32 of the body to input
// address 0; the body; NOP, NOP, NOP, MSCAL 0. A chunk is padded with a
// zero quadword (VIF NOPs) to a whole number of 32-byte units. Body, in
// quadwords, with at most 46 vertices and 15 triangles and never more than
// the 162-quadword input half:
//   commands   COMMAND_FRUSTUM_CHECK (0, S - 2: the sphere is read at S),
//              COMMAND_DO_LIGHTING, COMMAND_SHADOW_PROJ, for a material with
//              a stage whose UVs scroll (modifier kind 1) COMMAND_UV_SCROLLING
//              (w VU_MEM_STQ: the vertices' own texture qwords),
//              COMMAND_TRANSFORM (each: vertex count, V), one COMMAND_KICK per context of the
//              material (y 10 c + 1, L, VU_MEM_STQ), COMMAND_SHADOW_KICK
//              (1, L, VU_MEM_SHADOW_COORDS), COMMAND_FINISHED
//   L          GIF tag of the triangle list (NLOOP 3 t, EOP, PRE, PRIM
//              triangle, Gouraud, textured when the material has a texture,
//              alpha blended; PACKED ST RGBAQ XYZ2), the fan tag clipped triangles go out
//              with, t qwords of three vertex slots
//   V          the vertices, three qwords each: f32 s t 1 0; the normal (f32
//              x y z, u32 alpha in w, 128 is full), or for world geometry
//              the colour (u32 r g b a); f32 x y z with the vertex slot in w
//   S          the run's bounding sphere (f32 x y z radius)
#pragma once

#include "base/x_types.h"
#include "lib/CompressionWriter.h"
#include "lib/IffWriter.h"

#include <string>
#include <vector>

struct TOOLS_DrawMesh;

struct TOOLS_StaticOptions
{
    bool                 world     = false;                 // "WORL": world geometry, prelit colours
    TOOLS_CompressMethod pack      = TOOLS_COMPRESS_STORED; // stored means a raw PKTS
    u32                  time      = 0;
    u32                  fileFlags = 0;
};

enum : u32
{
    TOOLS_RUN_MAX_VERTICES  = 46,
    TOOLS_RUN_MAX_TRIANGLES = 15,
    TOOLS_RUN_MAX_QWORDS    = 162,
};

// One chunk as the writer laid it out (for the dump and tests).
struct TOOLS_StaticChunk
{
    s32 material  = 0;
    s32 subspace  = 0;
    u32 offset    = 0; // bytes into the packet buffer
    u32 units     = 0; // 32-byte units
    u32 triangles = 0;
};

// The packet buffer and its chunks, list by list (one per material).
struct TOOLS_StaticPackets
{
    std::vector<u8>                             buffer;
    std::vector<std::vector<TOOLS_StaticChunk>> lists;
};
// Translucent materials' triangles are sorted by the alpha manager: they
// have no packets, only an alpha chunk.
void TOOLS_BuildStaticPackets(const TOOLS_DrawMesh& mesh, bool world, TOOLS_StaticPackets& out);
bool TOOLS_IsTranslucent(const TOOLS_DrawMesh& mesh, s32 material);

// FORM "MESH" of a static mesh; false when the packets cannot be packed.
bool TOOLS_StaticMeshForm(const TOOLS_DrawMesh& mesh, const TOOLS_StaticOptions& options, TOOLS_IffNode& form,
                          std::string& error);
