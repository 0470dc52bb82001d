// The skinned mesh's morph targets: the delta entries' item numbers and
// ranges ("TGTS", read by the base) and, until the console's morph packets,
// one position delta an entry ("TDAT": f32 x y z each, laid out in
// tools/lib/GeomWriter.h).
// Stand-in until the skinning pipeline: position deltas applied on the CPU in place of the vector unit's morph data.
#pragma once

#include "animation/MorphTargets.h"
#include "base/x_math.h"

#include <vector>

class CMorphTargets : public Morph::CMorphTargetsBase
{
public:
    // Reads one delta per entry; 0 (and none kept) when the chunk does not
    // hold them.
    int LoadTargetData(Iff& iff) override;
    // Every entry names an item below ITEMS, every range and target lies
    // inside the tables, and every entry has its delta.
    bool Consistent(int items) const;

    std::vector<vector3> m_Deltas;
};
