// The morph targets of a skinned mesh ("TGTS"): for each target and detail
// level a run of delta entries, and the morph-table item each entry affects.
// The deltas themselves ("TDAT") are the renderer's, read by a subclass.
#pragma once

#include "base/x_types.h"
#include "data/resources/EngineResources.h"

#include <vector>

class Iff;

namespace Morph
{
struct CMorphRange
{
    s16 m_count = 0;
    s16 m_first = 0;
};

class CMorphTargetsBase
{
public:
    CMorphTargetsBase() = default;
    virtual ~CMorphTargetsBase();
    virtual int LoadTargetData(Iff& iff)                   = 0;
    CMorphTargetsBase(const CMorphTargetsBase&)            = delete;
    CMorphTargetsBase& operator=(const CMorphTargetsBase&) = delete;

    // Reads "TGTS" then hands "TDAT" to the subclass, in the form the
    // reader is in; 0 when "TGTS" is missing, does not hold its counts, has
    // a run past its entries or a target past its ranges, or when the
    // subclass refuses "TDAT".
    int Load(Iff& iff);
    // The target's first range number, null outside 0 .. targets - 1.
    const s16* GetTargetPtr(int target) const;

    std::vector<u16>         m_itemIndices;
    std::vector<CMorphRange> m_ranges;
    int                      m_numTargets = 0;
    t_MorphTargetResHandle   m_targetRangeStart;
};
} // namespace Morph
