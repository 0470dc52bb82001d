// Writer of the skinned (type 2, version 3.1) mesh form: datatool geom --rig.
//
// FORM "MESH": "TYPE" 2, "VERS" (f32 3.1), "DATE" (empty), "TRIS" (u32),
// "TGET" (u32 2), FORM "SKEL" (lib/GeomWriter.h), the material chunks, then
// the skinning programme the engine runs unchanged (little-endian):
//   "LOD"  u32 L, L f32 switch values (entry 0 not compared);
//   "SINF" u32 A, u32 B, A bytes: per subchunk (chunk order) L entries
//          {u16 opCount, u16 firstOp}, then at B the T u32 op offsets;
//   "SKIN" u32 T, u32 D, u32 morph items, L u32 output sizes, D op bytes;
//   "PINF" u32 F, u32 entry offset, F bytes: per chunk L entries {u16
//          count, u16 first}, then 12-byte packet entries {u32 skinned
//          offset, u32 control offset, u16 skinned bytes, u16 control bytes};
//   "CTRL" u32 H, H control bytes; "MTRX" u32 K, K u16 bones;
//   "CNKS" u32 N, N 24-byte chunks; "SUBC" u32 M, M 8-byte subchunks;
//   FORM "MORP" { "TGTS", "TDAT" (version 3.1) } with morph targets.
//
// How the writer cuts the mesh: one chunk per OBJ group (its material); a
// chunk's triangles go in batches of at most 15 triangles and 45 vertices
// (one kick of the transform microcode, inside one half of its double
// buffer); batches share a subchunk while their bones fit a 64-bone palette.
// A batch is one skin op of one block, one morph item and one packet entry.
// Every detail level runs the same ops.
//
// Vertices: one-bone vertices first, then three-bone ones; a vertex's slot
// in the microcode is its place in that order. One-bone: f32 x y z, u32 slot,
// u32 palette address (4 x slot) in byte 2, f32 nx ny nz. Three-bone: u32
// slot in byte 0 and three addresses in bytes 1-3, f32 x y z, u32 three
// weights (bytes 1-3, summing to 255), f32 nx ny nz. Byte 0 of the word
// before the normal is 0x80: the skinned normal's w, which the GS reads as
// the vertex colour's alpha (opaque).
//
// The control data (ours; the engine passes it through unread) of a batch
// of V vertices and T triangles, in VIF codes, after the skinned block (whose
// header unpacks its 2V quadwords to microcode address C + 1 under the
// chain's STCYCL 3/2, so that vertex v's normal is at C + 3v + 1 and its
// position at C + 3v + 2):
//   {NOP, NOP, STCYCL 3/1, UNPACK V to C}, V quadwords {f32 u, f32 v, f32 1,
//   u32 colour RGBA} (the colour is not read by the microcode);
//   {NOP, NOP, STCYCL 1/1, UNPACK C to 0}, the C = 4 commands: DO_LIGHTING
//   (V, C), TRANSFORM (V, C), KICK (1, C + 3V, STQ), FINISHED;
//   {NOP, NOP, STCYCL 1/1, UNPACK 2 + T to C + 3V}: the GIF tag (triangle
//   list, 3T loops), the fan tag, T quadwords of three slots;
//   {NOP, NOP, STCYCL 3/2, MSCAL 0}.
//
// Weight list (one statement a line, '#' starts a comment):
//   w N BONE WEIGHT [BONE WEIGHT [BONE WEIGHT]]
// OBJ position N (1-based) weighed by up to three bones; weights are scaled
// to sum to 1. A position without a line rides on the bone its group names.
#pragma once

#include "lib/GeomWriter.h"

#include <string>
#include <vector>

bool TOOLS_ParseWeightList(const std::string& text, const TOOLS_Rig& rig, std::vector<TOOLS_VertexWeights>& weights,
                           std::string& error);

// FORM "MESH" of a skinned mesh, cut with the rig's weights and LOD switch
// values (one detail level when there are none); false (with ERROR) when a
// group names no bone for a vertex without weights, a morph delta names no
// position or a count overflows the format.
bool TOOLS_DynamicMeshForm(const TOOLS_DrawMesh& mesh, const TOOLS_Rig& rig, TOOLS_IffNode& form, std::string& error);
