/*
 * Loads one position delta for each item index of the morph targets, and checks that indices,
 * ranges and targets fit the tables and the mesh.
 */
#include "ps2render/MorphTargets.h"

#include "base/Iff.h"

int CMorphTargets::LoadTargetData(Iff& iff)
{
    m_Deltas.clear();
    const size_t entries = m_itemIndices.size();
    // Ten entries need 120 bytes; a shorter chunk is refused with m_Deltas empty, which Consistent
    // then rejects.
    if ((long long)entries * 12 > iff.chunkLength())
        return 0;
    std::vector<f32> f(entries * 3);
    if (entries)
        iff.readMisc(f.data(), int(entries * 12));
    m_Deltas.resize(entries);
    for (size_t e = 0; e < entries; ++e)
        m_Deltas[e] = vector3(f[e * 3], f[e * 3 + 1], f[e * 3 + 2]);
    return 1;
}

bool CMorphTargets::Consistent(int items) const
{
    const int entries = int(m_itemIndices.size());
    if (int(m_Deltas.size()) != entries)
        return false;
    for (u16 i : m_itemIndices)
        if (int(i) >= items)
            return false;
    for (const Morph::CMorphRange& r : m_ranges)
        if (r.m_count < 0 || r.m_first < 0 || r.m_first + r.m_count > entries)
            return false;
    for (int t = 0; t < m_numTargets; ++t)
    {
        // A target is a number into m_ranges, so it is checked against that table's size.
        const s16* start = GetTargetPtr(t);
        if (!start || *start < 0 || *start >= int(m_ranges.size()))
            return false;
    }
    return true;
}
