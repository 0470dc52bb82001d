// Reads a skinned mesh's skinned output back into triangles: each packet
// entry's skinned block (a header quadword, then per vertex its normal and
// its position quadwords) joined with the UVs and the triangle list of its
// control codes (the layout lib/DynamicGeomWriter.h writes). For the dump
// and for checks of what the skin ops produced.
#pragma once

#include "base/x_math.h"

#include <vector>

class CDynamicMeshResource;

// The corners of one chunk's triangles, three a triangle.
struct TOOLS_SkinnedChunk
{
    std::vector<vector3> positions;
    std::vector<vector3> normals;
    std::vector<vector2> uvs;
    std::vector<u8>      alphas; // the low byte of each normal's w: what the GS takes as the corner's alpha
    int                  Triangles() const { return int(positions.size() / 3); }
};

// One entry a chunk of MESH, from OUTPUT skinned at LOD (empty without output).
std::vector<TOOLS_SkinnedChunk> TOOLS_ReadSkinned(const CDynamicMeshResource& mesh, const u8* output, int lod);
