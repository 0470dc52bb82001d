// The console form of a skinned mesh's morph targets: the base reads
// "TGTS"; "TDAT" (version 3.1) holds the per-vertex position deltas, each
// delta entry tied to one block of one skin op, which the skinning step adds
// to that block's vertices in scratch memory.
#pragma once

#include "animation/MorphTargets.h"
#include "base/x_math.h"

#include <vector>

class CDynamicMeshResource;

// One delta entry as stored: blockOffset is the byte offset of the block
// header it modifies from the start of its skin op.
struct CMorphOp
{
    u16            m_unused      = 0;
    u16            m_blockOffset = 0;
    const vector4* m_pFirstDelta = nullptr; // the entry's first delta
};

struct CMorphTargetInfo
{
    u16             m_unused[2]   = {0, 0};
    const CMorphOp* m_pFirstEntry = nullptr;
};

class CMorphTargets : public Morph::CMorphTargetsBase
{
public:
    CMorphTargets() = default;
    ~CMorphTargets() override;

    // Version 3.1: the deltas, the entries and the targets' records; 0 (with
    // the serious error) for another version, 0 when a count, a first delta
    // or an entry does not fit the chunk or the tables.
    int LoadTargetData(Iff& iff) override;
    // Every target's range lies in the range table at each of the mesh's
    // detail levels, every entry names an item of the mesh's morph table and
    // a block header inside the op of that item, with a delta for each of
    // the block's vertices.
    bool Fits(const CDynamicMeshResource& mesh) const;
    // The deltas from an entry's first on that lie inside the deltas.
    int DeltasFrom(const CMorphOp& entry) const;

private:
    int Refuse(Iff& iff, const char* what);

public:
    vector4*          m_pDeltas     = nullptr;
    u16               m_deltaCount  = 0;
    u16               m_entryCount  = 0;
    CMorphOp*         m_pEntries    = nullptr;
    CMorphTargetInfo* m_pTargetInfo = nullptr;
};
