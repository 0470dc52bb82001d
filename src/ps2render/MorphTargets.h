// The console form of a skinned mesh's morph targets: the base reads
// "TGTS"; "TDAT" (version 3.1) holds the per-vertex position deltas, each
// delta entry tied to one block of one skin op, which the skinning step adds
// to that block's vertices in scratch memory.
#pragma once

#include "animation/MorphTargets.h"
#include "base/x_math.h"

#include <vector>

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
    // Every entry names an item below ITEMS, every range and target lies
    // inside the tables, and every entry has its delta (the CPU deltas).
    bool Consistent(int items) const;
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

    // Stand-in until the geom writer writes the console layout: a "TDAT" of one f32 dx dy dz an entry, applied on the
    // CPU.
    std::vector<vector3> m_Deltas;
};
