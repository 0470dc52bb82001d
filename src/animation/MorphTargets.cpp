/*
 * Loads the tables that lead from a morph target to the mesh elements it moves. A target gives its
 * first range, a range gives a run of entries, and an entry gives an element index. Load checks
 * these links once, so that the morph table can follow them; the target starts live in an engine
 * resource array, which GetTargetPtr looks up and the destructor frees.
 */
#include "animation/MorphTargets.h"

#include "base/Iff.h"
#include "base/x_printf.h"

#include <cstring>

namespace Morph
{
CMorphTargetsBase::~CMorphTargetsBase()
{
    if (g_pEngineResourceManager && m_targetRangeStart.m_Key)
        g_pEngineResourceManager->FreeArray(m_targetRangeStart, m_numTargets);
}

int CMorphTargetsBase::Load(Iff& iff)
{
    if (!iff.seekChunk("TGTS", 0))
    {
        x_printf("Morph targets (%s) have no TGTS\n", iff.GetName());
        return 0;
    }
    const int       length = iff.chunkLength();
    std::vector<u8> b(length > 0 ? (size_t)length : 0);
    if (length > 0 && iff.readMisc(b.data(), length) != length)
        b.clear();
    iff.exitChunk();
    // Each count is checked against the bytes before what it counts is read.
    size_t at   = 0;
    // Reads the next u32 and moves on, or returns false at the end of the bytes.
    auto   Word = [&](u32& v)
    {
        if (at + 4 > b.size())
            return false;
        std::memcpy(&v, b.data() + at, 4);
        at += 4;
        return true;
    };
    u32 targets = 0, items = 0, ranges = 0;
    // The remaining bytes are divided by the entry size, as multiplying a huge count could
    // overflow. The order in the chunk is target count, entry count, u16 entries, range count,
    // 4-byte ranges, s16 target starts.
    if (!Word(targets) || !Word(items) || items > (b.size() - at) / 2)
        return 0;
    std::vector<u16> indices(items);
    if (items)
        std::memcpy(indices.data(), b.data() + at, (size_t)items * 2);
    at += (size_t)items * 2;
    if (!Word(ranges) || ranges > (b.size() - at) / 4)
        return 0;
    std::vector<CMorphRange> r(ranges);
    if (ranges)
        std::memcpy(r.data(), b.data() + at, (size_t)ranges * 4);
    at += (size_t)ranges * 4;
    if (targets > (b.size() - at) / 2 || targets > 0x7FFF)
        return 0;
    // Runs past the entries, or targets whose ranges start outside the range
    // table, would have the table read past its arrays.
    for (const CMorphRange& run : r)
        if (run.m_count > 0 && (run.m_first < 0 || (u32)(run.m_first + run.m_count) > items))
        {
            x_printf("Morph targets (%s) have a run beyond their entries: refused\n", iff.GetName());
            return 0;
        }
    for (u32 t = 0; t < targets; ++t)
    {
        s16 start = 0;
        std::memcpy(&start, b.data() + at + t * 2, 2);
        // Only a target's first range is checked here; the level added to it is checked when the
        // table uses it.
        if (start < 0 || (u32)start >= ranges)
        {
            x_printf("Morph targets (%s) have a target beyond their ranges: refused\n", iff.GetName());
            return 0;
        }
    }
    // The members change only after all checks on TGTS have passed, so a refused chunk leaves them
    // as they were.
    m_itemIndices.swap(indices);
    m_ranges.swap(r);
    if (targets && g_pEngineResourceManager)
    {
        m_targetRangeStart = g_pEngineResourceManager->AllocMorphTargetsArray((int)targets);
        if (void* p = g_pEngineResourceManager->GetArrayPtr(m_targetRangeStart))
        {
            std::memcpy(p, b.data() + at, (size_t)targets * 2);
            // The count is set only once the starts are copied; while it is 0 GetTargetPtr returns
            // null for every target.
            m_numTargets = (int)targets;
        }
    }
    // A failed "TDAT" fails the targets: the mesh then applies no deltas.
    int ok = 1;
    if (iff.seekChunk("TDAT", 0))
    {
        ok = LoadTargetData(iff);
        iff.exitChunk();
    }
    return ok;
}

const s16* CMorphTargetsBase::GetTargetPtr(int target) const
{
    if (target < 0 || target >= m_numTargets || !g_pEngineResourceManager)
        return nullptr;
    const s16* p = (const s16*)g_pEngineResourceManager->GetConstArrayPtr(m_targetRangeStart);
    return p ? p + target : nullptr;
}
} // namespace Morph
