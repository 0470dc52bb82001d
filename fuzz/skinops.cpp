// Skin ops from untrusted bytes over a pose: the ops are run through the
// scratch buffers, with morph deltas, and nothing may be read or written
// outside the ops, the buffers, the deltas or the output.
#include "animation/MorphTable.h"
#include "ps2render/meshes/DynamicMesh.h"
#include "ps2render/meshes/MorphTargets.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 16 || size > 4 * SkinOps::kScratchBufferBytes)
        return 0;
    // Three ops cut from the bytes, each as long as its buffer may be.
    std::vector<std::vector<u8>> ops;
    const size_t                 part = size / 3 > 16 ? size / 3 : size;
    for (size_t at = 0; at + 16 <= size && ops.size() < 3; at += part)
    {
        std::vector<u8> op(SkinOps::kScratchBufferBytes, 0);
        std::memcpy(op.data(), data + at, size - at < part ? size - at : part);
        ops.push_back(op);
    }
    std::vector<t_SkinOpHdr*> table;
    for (auto& op : ops)
        table.push_back(reinterpret_cast<t_SkinOpHdr*>(op.data()));
    matrix4 bones[4];
    for (int b = 0; b < 4; ++b)
    {
        float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, (float)b, 1, 2, 1};
        std::memcpy(&bones[b], m, 64);
    }
    CDynamicMesh::UploadBones(bones, 4);
    // Two entries on every item: the first delta is the last one, or the first.
    std::vector<vector4> deltas(8, vector4(0.5f, 0.25f, 0.125f, 1.0f));
    CMorphOp             entries[2];
    entries[0].m_blockOffset = (u16)(data[0] * 16);
    entries[0].m_pFirstDelta = deltas.data() + 7;
    entries[1].m_blockOffset = 16;
    entries[1].m_pFirstDelta = deltas.data();
    CMorphTargets targets;
    targets.m_pDeltas    = deltas.data();
    targets.m_deltaCount = 8;
    targets.m_pEntries   = entries;
    targets.m_entryCount = 2;
    Morph::CMorphTable morphs(8);
    for (auto& item : morphs.m_items)
    {
        item.m_ids[0]     = 0;
        item.m_ids[1]     = 1;
        item.m_weights[0] = item.m_weights[1] = 0.5f;
    }
    std::vector<u8> output(2048);
    u8*             at = output.data();
    CDynamicMesh::RunSkinOps(table.data(), (int)table.size(), at, output.data() + output.size(), &targets, morphs);
    targets.m_pDeltas  = nullptr;
    targets.m_pEntries = nullptr;
    return 0;
}
