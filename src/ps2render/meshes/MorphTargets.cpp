/*
 * Reads the morph tables of a skinned mesh and checks them against the mesh they are to deform.
 * LoadTargetData copies the chunk into a buffer and turns stored indices into pointers: target
 * records point into the entries and entries into the deltas, so the three arrays must be replaced
 * and freed together. Refuse drops them all when a count or index does not fit. Fits then tests
 * what the chunk alone cannot show, using the mesh's skin ops and the range table.
 */
#include "ps2render/meshes/MorphTargets.h"

#include "base/Iff.h"
#include "base/x_printf.h"
#include "data/GameServices.h"
#include "ps2render/meshes/DynamicMeshResource.h"

#include <cstring>

CMorphTargets::~CMorphTargets()
{
    delete[] m_pDeltas;
    delete[] m_pEntries;
    delete[] m_pTargetInfo;
}

int CMorphTargets::LoadTargetData(Iff& iff)
{
    // A second load replaces the first. Nulling the pointers and counts at once means the early
    // returns below leave empty tables, not freed ones.
    delete[] m_pDeltas;
    delete[] m_pEntries;
    delete[] m_pTargetInfo;
    m_pDeltas     = nullptr;
    m_pEntries    = nullptr;
    m_pTargetInfo = nullptr;
    m_deltaCount = m_entryCount = 0;
    const int       length      = iff.chunkLength();
    std::vector<u8> b(length > 0 ? (size_t)length : 0);
    if (length > 0 && iff.readMisc(b.data(), length) != length)
        return 0;
    size_t at   = 0;
    // Copies the next n bytes and advances, or fails without moving. The subtraction cannot wrap,
    // because at never passes the buffer's size.
    auto   Take = [&](void* out, size_t n)
    {
        if (n > b.size() - at)
            return false;
        std::memcpy(out, b.data() + at, n);
        at += n;
        return true;
    };
    f32 version = 0.0f;
    if (!Take(&version, 4))
        return 0;
    if (version != 3.1f)
    {
        GameServices::ReportSeriousError(
            "CMorphTargets::LoadTargetData - unsupported version (supports %.1f, attempting %.1f)", 3.1,
            (double)version);
        return 0;
    }
    u16 deltas = 0, entryCount = 0;
    // A delta takes 16 bytes, so a count of 3 needs 48 more bytes. Testing this first means the
    // copy below cannot fall short.
    if (!Take(&deltas, 2) || (size_t)deltas * 16 > b.size() - at)
        return Refuse(iff, "deltas");
    vector4* d = new vector4[deltas ? deltas : 1];
    Take(d, (size_t)deltas * 16);
    m_pDeltas    = d;
    m_deltaCount = deltas;
    if (!Take(&entryCount, 2) || (size_t)entryCount * 8 > b.size() - at)
        return Refuse(iff, "entries");
    // At least one element is allocated, so an empty table still has a non-null pointer, which
    // Fits asks for.
    m_pEntries = new CMorphOp[entryCount ? entryCount : 1];
    for (u16 e = 0; e < entryCount; ++e)
    {
        u16 unused = 0, offset = 0;
        u32 first = 0;
        Take(&unused, 2);
        Take(&offset, 2);
        Take(&first, 4);
        // A first delta past the deltas would read beyond them.
        if (first >= deltas)
            return Refuse(iff, "a first delta");
        m_pEntries[e].m_unused      = unused;
        m_pEntries[e].m_blockOffset = offset;
        m_pEntries[e].m_pFirstDelta = d + first;
    }
    m_entryCount = entryCount;
    if ((size_t)m_numTargets * 8 > b.size() - at)
        return Refuse(iff, "target records");
    m_pTargetInfo = new CMorphTargetInfo[m_numTargets > 0 ? m_numTargets : 1];
    for (int t = 0; t < m_numTargets; ++t)
    {
        u32 first = 0;
        Take(m_pTargetInfo[t].m_unused, 4);
        Take(&first, 4);
        // An index equal to entryCount passes: it gives the one-past-the-end pointer, which may be
        // formed but not read.
        if (first > entryCount)
            return Refuse(iff, "a target's first entry");
        m_pTargetInfo[t].m_pFirstEntry = m_pEntries + first;
    }
    return 1;
}

int CMorphTargets::Refuse(Iff& iff, const char* what)
{
    x_printf("Morph targets (%s): %s beyond the TDAT tables: refused\n", iff.GetName(), what);
    delete[] m_pDeltas;
    delete[] m_pEntries;
    delete[] m_pTargetInfo;
    m_pDeltas     = nullptr;
    m_pEntries    = nullptr;
    m_pTargetInfo = nullptr;
    m_deltaCount = m_entryCount = 0;
    return 0;
}

int CMorphTargets::DeltasFrom(const CMorphOp& entry) const
{
    // With 10 deltas and an entry starting at delta 7, the result is 3; an entry pointing outside
    // the table gets 0.
    if (!m_pDeltas || entry.m_pFirstDelta < m_pDeltas || entry.m_pFirstDelta >= m_pDeltas + m_deltaCount)
        return 0;
    return (int)(m_pDeltas + m_deltaCount - entry.m_pFirstDelta);
}

bool CMorphTargets::Fits(const CDynamicMeshResource& mesh) const
{
    // Item indices and entries are parallel arrays, both indexed by e below, so their sizes must
    // agree.
    if (!m_pEntries || m_entryCount != m_itemIndices.size())
        return false;
    for (int t = 0; t < m_numTargets; ++t)
    {
        const s16* start = GetTargetPtr(t);
        if (!start || *start < 0 || *start + mesh.m_lodCount > int(m_ranges.size()))
            return false;
    }
    for (const Morph::CMorphRange& r : m_ranges)
        if (r.m_count < 0 || r.m_first < 0 || r.m_first + r.m_count > m_entryCount)
            return false;
    for (u16 e = 0; e < m_entryCount; ++e)
    {
        const int item = m_itemIndices[e];
        if (item >= mesh.m_morphItemCount)
            return false;
        // The op whose block takes this item.
        const t_SkinOpHdr* op = nullptr;
        // An op with firstMorphItem 10 and blockCount 4 takes items 10 to 13.
        for (const t_SkinOpHdr* o : mesh.m_SkinOps)
            if (item >= o->firstMorphItem && item < o->firstMorphItem + o->blockCount)
                op = o;
        const CMorphOp& entry = m_pEntries[e];
        // The offset counts from the op's start, so one inside the op header is refused, as is one
        // whose block header would run past the op's quadwords of 16 bytes.
        if (!op || entry.m_blockOffset < sizeof(t_SkinOpHdr) ||
            entry.m_blockOffset + sizeof(t_SkinBlockHdr) > (size_t)op->inQuadwords * 16)
            return false;
        t_SkinBlockHdr bh;
        std::memcpy(&bh, reinterpret_cast<const u8*>(op) + entry.m_blockOffset, sizeof bh);
        if (DeltasFrom(entry) < bh.oneBoneCount + bh.threeBoneCount)
            return false;
    }
    return true;
}
