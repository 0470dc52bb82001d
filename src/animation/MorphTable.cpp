/*
 * Gathers weighted morph targets into at most four pairs per mesh element. After a Reset, Add
 * resolves a sub-stream's target and detail level to a range of entries, then puts each entry's
 * number and weight into the item of the element it moves.
 */
#include "animation/MorphTable.h"

#include "animation/MorphStream.h"
#include "animation/MorphTargets.h"

namespace Morph
{
void CMorphTable::Reset()
{
    for (CMorphTableItem& item : m_items)
    {
        // The id alone marks a pair as taken; Add overwrites the old weight when it takes a free
        // one.
        item.m_count = 0;
        for (int& id : item.m_ids)
            id = -1;
    }
}

void CMorphTable::Add(const CMorphSubstream& substream, const CMorphTargetsBase& targets, float weight, int level)
{
    const s16* start = targets.GetTargetPtr(substream.m_targetIndex);
    if (!start || level < 0)
        return;
    // A target's levels are consecutive ranges: start 12 at level 2 uses range 14.
    const int r = *start + level;
    if (r < 0 || r >= (int)targets.m_ranges.size())
        return;
    const CMorphRange& range = targets.m_ranges[(size_t)r];
    for (int k = 0; k < range.m_count; ++k)
    {
        const int e = range.m_first + k;
        if (e < 0 || e >= (int)targets.m_itemIndices.size())
            continue;
        const int i = targets.m_itemIndices[(size_t)e];
        if (i >= (int)m_items.size())
            continue;
        CMorphTableItem& item = m_items[(size_t)i];
        // Pairs that weigh too little are freed first, so a new entry can take their place.
        for (int p = 0; p < 4; ++p)
            if (item.m_ids[p] != -1 && item.m_weights[p] < kMorphMinWeight)
                item.m_ids[p] = -1;
        int pair = -1;
        for (int p = 0; p < 4 && pair < 0; ++p)
            if (item.m_ids[p] == e)
            {
                pair = p;
                item.m_weights[p] += weight;
            }
        if (pair < 0)
        {
            // With no pair free the lightest gives way: of 0.9, 0.4, 0.2 and 0.7 the 0.2 is
            // replaced.
            int   smallest = -1;
            float least    = 9999.0f;
            int   free     = -1;
            for (int p = 0; p < 4; ++p)
            {
                if (item.m_ids[p] == -1)
                {
                    free = p;
                    break;
                }
                if (item.m_weights[p] < least)
                {
                    least    = item.m_weights[p];
                    smallest = p;
                }
            }
            if (free >= 0)
            {
                ++item.m_count;
                pair = free;
            }
            else
                pair = smallest;
            if (pair < 0)
                continue;
            item.m_ids[pair]     = e;
            item.m_weights[pair] = weight;
        }
        float& w = item.m_weights[pair];
        // Repeated adds of one entry sum up, so 0.7 + 0.5 is held at 1.
        w        = w < 0.0f ? 0.0f : (w > 1.0f ? 1.0f : w);
    }
}
} // namespace Morph
