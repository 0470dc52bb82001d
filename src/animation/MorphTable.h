// The morph table: rebuilt every frame, for each element of the mesh that
// morphs up to four (delta entry, weight) pairs that the renderer applies.
#pragma once

#include "base/x_types.h"

#include <vector>

namespace Morph
{
class CMorphTargetsBase;
struct CMorphSubstream;

struct CMorphTableItem
{
    int m_count      = 0;
    int m_ids[4]     = {-1, -1, -1, -1}; // -1 free
    f32 m_weights[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

class CMorphTable
{
public:
    CMorphTable() = default;
    explicit CMorphTable(int count) : m_count(count > 0 ? count : 0), m_items((size_t)m_count) {}

    // Frees every pair (the weights stay as they are).
    void Reset();
    // Adds the sub-stream's target at a detail level with a weight. A target
    // or an entry outside the tables adds nothing.
    void Add(const CMorphSubstream& substream, const CMorphTargetsBase& targets, float weight, int level);

    int                          m_count = 0;
    std::vector<CMorphTableItem> m_items;
};
} // namespace Morph
