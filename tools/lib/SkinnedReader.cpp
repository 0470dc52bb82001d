/*
 * Turns one level of detail of a skinned mesh back into loose triangle corners. For each chunk it
 * walks the packet entries that PacketInfo gives, unpacks the entry's vertices from the skinned
 * output into scratch arrays, then scans the entry's control codes for the UVs and the triangle
 * list. The triangle indices pick from those scratch arrays, so the vertices and UVs must be in
 * place before the triangles are read.
 */
#include "lib/SkinnedReader.h"

#include "ps2render/meshes/DynamicMeshResource.h"
#include "ps2render/vu1/Vu1Packets.h"

#include <cstring>

std::vector<TOOLS_SkinnedChunk> TOOLS_ReadSkinned(const CDynamicMeshResource& r, const u8* output, int lod)
{
    std::vector<TOOLS_SkinnedChunk> chunks;
    if (!output || lod < 0 || lod >= r.m_lodCount)
        return chunks;
    chunks.resize(size_t(r.m_chunkCount));
    std::vector<vector3> positions, normals;
    std::vector<vector2> uvs;
    std::vector<u8>      alphas;
    for (int ci = 0; ci < r.m_chunkCount; ++ci)
    {
        TOOLS_SkinnedChunk& out   = chunks[size_t(ci)];
        u16                 count = 0, first = 0;
        r.PacketInfo(ci, lod, count, first);
        for (int e = first; e < first + count; ++e)
        {
            const CDynamicMeshResource::PacketEntry& p = r.Entry(e);
            // A block is 16 bytes of header and 32 a vertex, so 112 bytes give 3 vertices; a block
            // shorter than its header gives none.
            const u32                                n = p.skinnedBytes >= 16 ? (p.skinnedBytes - 16u) / 32u : 0u;
            positions.assign(n, vector3(0, 0, 0));
            normals.assign(n, vector3(0, 0, 0));
            uvs.assign(n, vector2(0, 0));
            alphas.assign(n, 0);
            for (u32 v = 0; v < n; ++v)
            {
                float q[8];
                std::memcpy(q, output + p.skinnedOffset + 16 + v * 32, 32);
                normals[v]   = vector3(q[0], q[1], q[2]);
                positions[v] = vector3(q[4], q[5], q[6]);
                alphas[v]    = output[p.skinnedOffset + 16 + v * 32 + 12];
            }
            // The control codes: the UV unpack, the commands, the triangle list.
            const u8* ctrl  = r.m_ControlData.data() + p.controlOffset;
            const u32 qw    = p.controlBytes / 16u;
            u32       at    = 0;
            int       phase = 0;
            while (at < qw)
            {
                u32 code[4];
                std::memcpy(code, ctrl + at * 16, 16);
                ++at;
                if ((code[3] >> 24) != (VIF_UNPACK_V4_32 >> 24))
                    continue; // MSCAL and the cycle settings
                // The count is cut to the quadwords left, so neither the copies below nor the step
                // over the payload pass the end of the entry's codes.
                const u32 num = (code[3] >> 16) & 0xFF, take = num < qw - at ? num : qw - at;
                // The phase counts the unpacks met so far. The second one, the commands, is
                // stepped over without being read.
                if (phase == 0)
                    for (u32 v = 0; v < take && v < n; ++v)
                    {
                        float uv[2];
                        std::memcpy(uv, ctrl + (at + v) * 16, 8);
                        uvs[v] = vector2(uv[0], uv[1]);
                    }
                else if (phase == 2)
                    for (u32 t = 2; t < take; ++t)
                    {
                        // The first two quadwords of this unpack are not triangles, so a take of 5
                        // yields at most three.
                        u32 w[4];
                        std::memcpy(w, ctrl + (at + t) * 16, 16);
                        // Indices count within this entry's own vertices, and a triangle that
                        // names one beyond them is dropped whole.
                        if (w[0] >= n || w[1] >= n || w[2] >= n)
                            continue;
                        for (int k = 0; k < 3; ++k)
                        {
                            out.positions.push_back(positions[w[k]]);
                            out.normals.push_back(normals[w[k]]);
                            out.uvs.push_back(uvs[w[k]]);
                            out.alphas.push_back(alphas[w[k]]);
                        }
                    }
                at += take;
                ++phase;
            }
        }
    }
    return chunks;
}
