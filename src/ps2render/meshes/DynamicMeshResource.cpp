/*
 * Turns one MESH form into a skinned mesh whose tables can be followed without further range
 * checks. Load reads the skeleton and materials first, because Check measures the tables against
 * both. ReadTables then copies the chunks into the member vectors, and Check proves that the
 * counts, offsets and bone addresses in them stay inside their targets. Hair and morph targets are
 * fitted against the checked mesh afterwards. A failure in the tables or the morph targets ends in
 * Clear, while refused hair only costs the mesh its simulation. The skin ops are pointers into the
 * op bytes, so that vector must keep its storage while they are in use.
 */
#include "ps2render/meshes/DynamicMeshResource.h"

#include "base/Iff.h"
#include "base/x_printf.h"
#include "data/GameServices.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/DMAMAN.h"
#include "host/arena.h"
#include "ps2render/cloth/PS2HairExtension.h"
#include "ps2render/meshes/MorphTargets.h"
#include "render/MaterialManager.h"
#include "render/RenderManager.h"

#include <cstring>

namespace
{
// Compared for exact equality, so the file must hold the same float bits as this literal; a
// missing VERS leaves 0 and is refused as well.
const float kVersion    = 3.1f;
const u32   kTargetType = 2;
// Counts beyond these are damage, not meshes.
const u32 kMaxBytes = 0x4000000;
const u32 kMaxLods  = 64;

// The whole chunk TAG, or false when it is missing.
bool ReadChunk(Iff& iff, const char* tag, std::vector<u8>& bytes)
{
    if (!iff.seekChunk(tag, 0))
        return false;
    // A chunk of zero length counts as read and gives an empty vector; the first Take on it then
    // refuses it. The chunk is left even after a short read, so that the next seek starts from the
    // enclosing form again.
    const int length = iff.chunkLength();
    bytes.assign(length > 0 ? size_t(length) : 0, 0);
    const bool ok = length <= 0 || iff.readMisc(bytes.data(), length) == length;
    iff.exitChunk();
    return ok;
}

// A cursor over a chunk's bytes that refuses to read past them.
struct Cursor
{
    const std::vector<u8>& b;
    size_t                 at = 0;
    bool                   Take(void* out, size_t n)
    {
        // The cursor never passes the end, so the subtraction cannot wrap, whereas at + n could
        // for a huge n.
        if (n > b.size() - at)
            return false;
        if (n)
            std::memcpy(out, b.data() + at, n);
        at += n;
        return true;
    }
    template <class T> bool Take(T& v) { return Take(&v, sizeof v); }
    template <class T> bool TakeArray(std::vector<T>& v, u32 count)
    {
        // The product is taken in 64 bits: 0x40000000 elements of 4 bytes would wrap to 0 in 32
        // bits and pass. Testing before the resize also keeps a damaged count from asking for a
        // huge allocation.
        if ((u64)count * sizeof(T) > b.size() - at)
            return false;
        v.resize(count);
        return Take(v.data(), (size_t)count * sizeof(T));
    }
};
// Every vertex of OP (its blocks already checked) names bone slots below
// SLOTS by quadword address (four a bone).
bool AddressesWithin(const t_SkinOpHdr* op, int slots)
{
    const u8* at = reinterpret_cast<const u8*>(op) + sizeof(t_SkinOpHdr);
    for (int b = 0; b < op->blockCount; ++b)
    {
        t_SkinBlockHdr bh;
        std::memcpy(&bh, at, sizeof bh);
        at += sizeof bh;
        for (int v = 0; v < bh.oneBoneCount + bh.threeBoneCount; ++v, at += 32)
        {
            u32 w[8];
            std::memcpy(w, at, 32);
            // A one-bone vertex keeps its single address in bits 16 to 23 of its fifth word; a
            // three-bone vertex keeps three in the upper bytes of its first word. The unused
            // places become 0, which passes whenever there is at least one slot. With 3 slots the
            // addresses 0, 4 and 8 pass, 12 is beyond the palette and 6 falls between two
            // matrices.
            const bool one  = v < bh.oneBoneCount;
            const u32  a[3] = {one ? (w[4] >> 16) & 0xFF : (w[0] >> 8) & 0xFF, one ? 0 : (w[0] >> 16) & 0xFF,
                              one ? 0 : (w[0] >> 24) & 0xFF};
            for (u32 address : a)
                if (address % 4 || int(address / 4) >= slots)
                    return false;
        }
    }
    return true;
}
} // namespace

// The wait has to come before the arena is freed. The op bytes are covered by it too, since member
// vectors are destroyed only after this body has run.
CDynamicMeshResource::~CDynamicMeshResource()
{
    // An instance's last frame may still be reading the op and control
    // bytes (a tool that never ran a frame has nothing to wait for).
    if (DMAMAN_GetRunChain().count > 0)
        ENG_WaitForGraphicsSynch();
    HOST_ArenaFree(m_pControlArena);
    delete m_pHair;
}

void CDynamicMeshResource::LoadHair(Iff& iff)
{
    // HAIR first: the triangles of HCON are checked against its vertices.
    for (const char* tag : {"HAIR", "HCOL", "HCON"})
        if (iff.seekChunk(tag, 0))
        {
            // Whichever of the three tags turns up first creates the object, so it can exist
            // without usable HAIR; that is why m_hasHair is kept apart from the pointer.
            if (!m_pHair)
            {
                m_pHair                  = new PS2CHairExtension;
                m_pHair->m_SkeletonBones = m_Skeleton.GetNumBones();
            }
            bool loaded = false;
            // The second letter singles out HAIR, and the fourth tells HCOL from HCON.
            if (tag[1] == 'A')
            {
                loaded    = m_pHair->Load(&iff) && m_pHair->Fits(*this);
                m_hasHair = loaded ? 1 : 0;
            }
            else if (tag[3] == 'L')
                loaded = m_pHair->LoadCollision(&iff);
            else
                loaded = m_pHair->LoadConnectivity(&iff);
            iff.exitChunk();
            // A refusal is only logged and the loop goes on, so damaged hair does not stop the
            // mesh from loading.
            if (!loaded)
                GameServices::LogWarning("Dynamic mesh in %s: %s refused: %s\n", iff.GetName(), tag,
                                         m_pHair->m_Why.c_str());
        }
}

// Puts the tables back to empty after a refused load. The op pointers go together with the bytes
// they point into, and the owned pointers become null so that the destructor does not release them
// a second time.
void CDynamicMeshResource::Clear()
{
    m_chunkCount = m_subchunkCount = m_lodCount = 0;
    m_morphItemCount                            = 0;
    m_Chunks.clear();
    m_ChunkGroups.clear();
    m_ChunkFlags.clear();
    m_ControlData.clear();
    m_SkinOutputSize.clear();
    m_MatrixIndices.clear();
    m_HasMatrixIndices = false;
    m_SkinData.clear();
    m_SkinOps.clear();
    m_Subchunks.clear();
    m_SkinInfo.clear();
    m_LodDistances.clear();
    m_PacketInfo.clear();
    m_PacketEntries.clear();
    delete m_pHair;
    m_pHair   = nullptr;
    m_hasHair = 0;
    delete m_pMorphTargets;
    m_pMorphTargets = nullptr;
    m_Complete      = false;
    HOST_ArenaFree(m_pControlArena);
    m_pControlArena = nullptr;
}

// The table holds one 4-byte pair per LOD, with the LODs of a subchunk side by side. With 3 LODs,
// subchunk 2 at LOD 1 is pair 2 * 3 + 1 = 7, at byte 28: the count is at 28 and the first op at
// 30. Nothing is range-checked here; Check makes sure the table is long enough before its own
// first call.
void CDynamicMeshResource::SkinInfo(int s, int lod, u16& opCount, u16& firstOp) const
{
    const size_t at = ((size_t)s * (size_t)m_lodCount + (size_t)lod) * 4;
    std::memcpy(&opCount, m_SkinInfo.data() + at, 2);
    std::memcpy(&firstOp, m_SkinInfo.data() + at + 2, 2);
}

// Laid out like the skin info, but by chunk instead of subchunk; Check has compared the table's
// size with chunks times LODs times 4.
void CDynamicMeshResource::PacketInfo(int c, int lod, u16& entryCount, u16& firstEntry) const
{
    const size_t at = ((size_t)c * (size_t)m_lodCount + (size_t)lod) * 4;
    std::memcpy(&entryCount, m_PacketInfo.data() + at, 2);
    std::memcpy(&firstEntry, m_PacketInfo.data() + at + 2, 2);
}

// Wrong version or target type returns before any table is read, so m_Complete stays false. From
// the tables on, a failure passes its reason through why and clears what was read.
void CDynamicMeshResource::Load(Iff* iff, int, signed char)
{
    if (!iff)
        return;
    float version = 0.0f;
    if (iff->seekChunk("VERS", 0))
    {
        iff->readMisc(version);
        iff->exitChunk();
    }
    if (version != kVersion)
    {
        x_printf("CDynamicMeshResource::Load - unsupported version (supports %.1f, attempting %.1f)", double(kVersion),
                 double(version));
        return;
    }
    if (iff->seekChunk("DATE", 0))
        iff->exitChunk();
    if (iff->seekChunk("TRIS", 0))
    {
        iff->readMisc(m_triangleCount);
        iff->exitChunk();
        if (g_pRenderManager && m_triangleCount > 0)
            g_pRenderManager->m_RunningTotals[1] += m_triangleCount;
    }
    u32 target = 0;
    if (iff->seekChunk("TGET", 0))
    {
        iff->readMisc(target);
        iff->exitChunk();
    }
    if (target != kTargetType)
    {
        x_printf("CDynamicMeshResource::Load - unsupported target type (supports %d, attempting %d)", int(kTargetType),
                 int(target));
        return;
    }
    // A damaged skeleton leaves an empty one: the bone checks then refuse
    // every palette.
    m_Skeleton.Load(*iff);
    if (g_pMaterialManager)
        g_pMaterialManager->Load(*iff, m_Materials, nullptr, this, MESH_TYPE_DYNAMIC, &m_Timers);
    const char* why = nullptr;
    // Check follows op pointers and offsets, so it may run only when ReadTables has succeeded.
    bool        ok  = ReadTables(*iff, why) && Check(why);
    if (ok)
        LoadHair(*iff);
    if (ok && iff->seekFirstForm("MORP", 0))
    {
        CMorphTargets* targets = new CMorphTargets;
        // Stored before loading, so that on either failure below Clear finds the object and
        // deletes it.
        m_pMorphTargets        = targets;
        if (!targets->Load(*iff))
        {
            why = "morph targets that do not fit their chunks";
            ok  = false;
        }
        else if (!targets->Fits(*this))
        {
            why = "morph targets naming items, blocks or deltas the mesh does not hold";
            ok  = false;
        }
        iff->exitForm();
    }
    if (!ok)
    {
        GameServices::LogWarning("Dynamic mesh in %s: refused: %s\n", iff->GetName(), why);
        Clear();
        return;
    }
    m_Complete = true;
    // The instances' chains point DMA at the control codes: into the arena.
    if (!m_ControlData.empty())
    {
        // DMA reads whole quadwords, and Check has already required each packet's control offset
        // and size to be a multiple of 16.
        m_pControlArena = static_cast<u8*>(HOST_ArenaZeroed(m_ControlData.size(), 16));
        std::memcpy(m_pControlArena, m_ControlData.data(), m_ControlData.size());
    }
    Bounds();
    // Both lists run parallel to m_Chunks and are indexed by chunk number.
    m_ChunkGroups.assign(size_t(m_chunkCount), nullptr);
    m_ChunkFlags.assign(size_t(m_chunkCount), 0);
    for (int i = 0; i < m_chunkCount; ++i)
    {
        CChunk& c            = m_Chunks[size_t(i)];
        c.m_originalMaterial = c.m_materialIndex;
        // Translates the chunk's local index to the material manager's number. Check refused
        // indices past the list but let negative ones through, and these all become -1 here.
        const int global = c.m_materialIndex >= 0 ? m_Materials.m_Entries[size_t(c.m_materialIndex)].m_Material : -1;
        if (g_pRenderManager)
            m_ChunkGroups[size_t(i)] = g_pRenderManager->GetGroup(global, -1);
        if (!m_ChunkGroups[size_t(i)])
            x_printf("WARNING: Dynamic geom has no group\n");
        if (global >= 0 && g_pMaterialManager && g_pMaterialManager->GetMaterial(global))
            m_ChunkFlags[size_t(i)] = CHUNK_MATERIAL_EXISTS;
    }
}

// Builds a box over the vertices of every op, whichever LOD uses it, then the sphere through the
// box's corners. A box from (0,0,0) to (2,4,4) has a diagonal of 6, giving centre (1,2,2) and
// radius 3. Without vertices both stay zero.
void CDynamicMeshResource::Bounds()
{
    vector3 lo(0, 0, 0), hi(0, 0, 0);
    bool    any = false;
    for (const t_SkinOpHdr* op : m_SkinOps)
    {
        const u8* at = reinterpret_cast<const u8*>(op) + sizeof(t_SkinOpHdr);
        for (int b = 0; b < op->blockCount; ++b)
        {
            t_SkinBlockHdr bh;
            std::memcpy(&bh, at, sizeof bh);
            at += sizeof bh;
            for (int v = 0; v < bh.oneBoneCount + bh.threeBoneCount; ++v, at += 32)
            {
                float p[3];
                // The position of a three-bone vertex starts 4 bytes in, after the word that holds
                // its matrix addresses.
                std::memcpy(p, at + (v < bh.oneBoneCount ? 0 : 4), 12);
                const vector3 q(p[0], p[1], p[2]);
                if (!any)
                    lo = hi = q;
                any = true;
                for (int a = 0; a < 3; ++a)
                {
                    lo[a] = q[a] < lo[a] ? q[a] : lo[a];
                    hi[a] = q[a] > hi[a] ? q[a] : hi[a];
                }
            }
        }
    }
    m_SphereCentre = (lo + hi) * 0.5f;
    m_SphereRadius = (hi - lo).Length() * 0.5f;
}

// Copies each chunk into its table and tests only what the copying needs; how the tables refer to
// each other is left to Check. MTRX alone may be absent. The LOD count must be read first, since
// it sets how many output sizes SKIN holds.
bool CDynamicMeshResource::ReadTables(Iff& iff, const char*& why)
{
    std::vector<u8> lod, sinf, skin, pinf, ctrl, mtrx, cnks, subc;
    why = "a missing or short chunk";
    if (!ReadChunk(iff, "LOD", lod) || !ReadChunk(iff, "SINF", sinf) || !ReadChunk(iff, "SKIN", skin) ||
        !ReadChunk(iff, "PINF", pinf) || !ReadChunk(iff, "CTRL", ctrl))
        return false;
    m_HasMatrixIndices = ReadChunk(iff, "MTRX", mtrx);
    if (!ReadChunk(iff, "CNKS", cnks) || !ReadChunk(iff, "SUBC", subc))
        return false;

    Cursor l{lod};
    u32    lods = 0;
    // The comma expression stores the reason and then yields false; the other refusals use the
    // same form.
    if (!l.Take(lods) || lods == 0 || lods > kMaxLods || !l.TakeArray(m_LodDistances, lods))
        return (why = "LOD count beyond its chunk"), false;
    m_lodCount = s32(lods);

    Cursor s{sinf};
    // The second number is where the op table starts within the info bytes, behind the pairs that
    // SkinInfo reads.
    u32    infoBytes = 0, table = 0;
    if (!s.Take(infoBytes) || !s.Take(table) || infoBytes > kMaxBytes || !s.TakeArray(m_SkinInfo, infoBytes))
        return (why = "skin info beyond its chunk"), false;

    Cursor k{skin};
    u32    ops = 0, opBytes = 0, items = 0;
    if (!k.Take(ops) || !k.Take(opBytes) || !k.Take(items) || opBytes > kMaxBytes || items > 0xFFFF ||
        !k.TakeArray(m_SkinOutputSize, lods) || !k.TakeArray(m_SkinData, opBytes))
        return (why = "skin ops beyond their chunk"), false;
    m_morphItemCount = s32(items);
    // The op table: T offsets into the op bytes, each on a quadword.
    if (table > infoBytes || table % 4 || (u64)ops * 4 > infoBytes - table)
        return (why = "skin-op table outside the skin info"), false;
    m_SkinOps.resize(ops);
    for (u32 i = 0; i < ops; ++i)
    {
        u32 offset = 0;
        std::memcpy(&offset, m_SkinInfo.data() + table + i * 4, 4);
        // Only the op's header is known to fit after this; its blocks are walked in Check.
        if (offset % 16 || (u64)offset + sizeof(t_SkinOpHdr) > opBytes)
            return (why = "a skin op outside the op bytes"), false;
        m_SkinOps[i] = reinterpret_cast<t_SkinOpHdr*>(m_SkinData.data() + offset);
    }

    Cursor p{pinf};
    u32    packetBytes = 0;
    if (!p.Take(packetBytes) || !p.Take(m_packetEntryOffset) || packetBytes > kMaxBytes ||
        !p.TakeArray(m_PacketInfo, packetBytes) || m_packetEntryOffset > packetBytes)
        return (why = "packet info beyond its chunk"), false;
    // The condition above keeps the entry offset within the packet bytes, so this cannot wrap. 100
    // bytes with the offset at 40 leave 60, which is 5 entries of 12; a remainder too short for an
    // entry is ignored.
    const u32 entries = (packetBytes - m_packetEntryOffset) / sizeof(PacketEntry);
    m_PacketEntries.resize(entries);
    if (entries)
        std::memcpy(m_PacketEntries.data(), m_PacketInfo.data() + m_packetEntryOffset, entries * sizeof(PacketEntry));

    Cursor c{ctrl};
    u32    controlBytes = 0;
    if (!c.Take(controlBytes) || controlBytes > kMaxBytes || !c.TakeArray(m_ControlData, controlBytes))
        return (why = "control data beyond its chunk"), false;

    if (m_HasMatrixIndices)
    {
        Cursor m{mtrx};
        u32    count = 0;
        if (!m.Take(count) || count > kMaxBytes || !m.TakeArray(m_MatrixIndices, count))
            return (why = "bone indices beyond their chunk"), false;
    }
    Cursor n{cnks};
    u32    chunks = 0;
    if (!n.Take(chunks) || chunks > 0xFFFF || !n.TakeArray(m_Chunks, chunks))
        return (why = "chunks beyond their chunk"), false;
    m_chunkCount = s32(chunks);
    Cursor u{subc};
    u32    subchunks = 0;
    if (!u.Take(subchunks) || subchunks > 0xFFFF || !u.TakeArray(m_Subchunks, subchunks))
        return (why = "subchunks beyond their chunk"), false;
    m_subchunkCount = s32(subchunks);
    return true;
}

// The order matters: op blocks are proved first, then the ranges that name ops, and only then are
// vertices read through those ranges.
bool CDynamicMeshResource::Check(const char*& why)
{
    const int    bones = m_Skeleton.GetNumBones();
    const size_t lods  = size_t(m_lodCount);
    // Ops: sizes inside one scratch buffer, blocks and vertices inside the op.
    for (t_SkinOpHdr* op : m_SkinOps)
    {
        const size_t start = size_t(reinterpret_cast<u8*>(op) - m_SkinData.data());
        const size_t in = (size_t)op->inQuadwords * 16, out = (size_t)op->outQuadwords * 16;
        if (in > SkinOps::kScratchBufferBytes || out > SkinOps::kScratchBufferBytes || in > m_SkinData.size() - start ||
            op->outBytes > SkinOps::kScratchBufferBytes)
            return (why = "a skin op larger than a scratch buffer or its bytes"), false;
        // Counted from the start of the op, so the header is part of the input size. Each vertex
        // takes 32 bytes: a block of 2 one-bone and 3 three-bone vertices needs 160 after its own
        // header.
        size_t at = sizeof(t_SkinOpHdr);
        for (int b = 0; b < op->blockCount; ++b)
        {
            if (at + sizeof(t_SkinBlockHdr) > in)
                return (why = "a skin block outside its op"), false;
            t_SkinBlockHdr bh;
            std::memcpy(&bh, reinterpret_cast<u8*>(op) + at, sizeof bh);
            at += sizeof bh;
            const size_t n = (size_t)bh.oneBoneCount + bh.threeBoneCount;
            if (at + n * 32 > in)
                return (why = "skin vertices outside their op"), false;
            at += n * 32;
        }
    }
    // Chunks, subchunks and their palettes.
    if (m_SkinInfo.size() < (size_t)m_subchunkCount * lods * 4 || m_PacketInfo.size() < (size_t)m_chunkCount * lods * 4)
        return (why = "skin or packet info shorter than its chunks"), false;
    for (const CChunk& c : m_Chunks)
    {
        // The count is compared with what remains after the first subchunk, because adding two
        // large s32 values could overflow. Of 10 subchunks, a chunk starting at 8 may take 2. An
        // empty chunk may keep -1 as its first.
        if (c.m_materialIndex >= m_Materials.Size() || c.m_subchunkCount < 0 ||
            (c.m_subchunkCount > 0 && (c.m_firstSubchunk < 0 || c.m_firstSubchunk > m_subchunkCount ||
                                       c.m_subchunkCount > m_subchunkCount - c.m_firstSubchunk)))
            return (why = "a chunk's material or subchunks outside their lists"), false;
    }
    for (const CSubchunk& s : m_Subchunks)
    {
        // At four quadwords a bone, slot 63 has address 252, the last that fits the 8-bit address
        // fields.
        if (s.m_boneCount < 0 || s.m_boneCount > SkinOps::kMaxPaletteBones)
            return (why = "a palette of more than 64 bones"), false;
        if (m_HasMatrixIndices && s.m_boneCount > 0 &&
            (s.m_firstMatrixIndex < 0 || (size_t)s.m_firstMatrixIndex + (size_t)s.m_boneCount > m_MatrixIndices.size()))
            return (why = "a palette outside the bone indices"), false;
    }
    // These are skeleton bones, not palette slots; an empty skeleton refuses every one of them.
    for (u16 bone : m_MatrixIndices)
        if (bone >= bones)
            return (why = "a bone index beyond the skeleton"), false;
    for (int sc = 0; sc < m_subchunkCount; ++sc)
        for (int l = 0; l < m_lodCount; ++l)
        {
            u16 count = 0, first = 0;
            SkinInfo(sc, l, count, first);
            if ((size_t)first + count > m_SkinOps.size())
                return (why = "skin info naming ops beyond the table"), false;
        }
    // Matrix addresses: bone slots of the palette their subchunk loads.
    for (const CChunk& c : m_Chunks)
        for (int sc = c.m_firstSubchunk; sc < c.m_firstSubchunk + c.m_subchunkCount; ++sc)
        {
            // Without bone indices there is no palette of the subchunk's own, so the addresses
            // count through the skeleton's bones directly.
            const int slots = m_HasMatrixIndices ? m_Subchunks[size_t(sc)].m_boneCount : bones;
            for (int l = 0; l < m_lodCount; ++l)
            {
                u16 count = 0, first = 0;
                SkinInfo(sc, l, count, first);
                for (u16 o = first; o < first + count; ++o)
                    if (!AddressesWithin(m_SkinOps[o], slots))
                        return (why = "a matrix address outside the palette"), false;
            }
        }
    for (int ch = 0; ch < m_chunkCount; ++ch)
        for (int l = 0; l < m_lodCount; ++l)
        {
            u16 count = 0, first = 0;
            PacketInfo(ch, l, count, first);
            if ((size_t)first + count > m_PacketEntries.size())
                return (why = "packet info naming entries beyond the table"), false;
            for (u16 e = first; e < first + count; ++e)
            {
                const PacketEntry& p = m_PacketEntries[e];
                // The sums are taken in 64 bits: offset 0xFFFFFFF0 plus 32 bytes would wrap to 16
                // and seem to fit.
                if ((u64)p.skinnedOffset + p.skinnedBytes > m_SkinOutputSize[size_t(l)] ||
                    (u64)p.controlOffset + p.controlBytes > m_ControlData.size() || p.skinnedOffset % 16 ||
                    p.skinnedBytes % 16 || p.controlOffset % 16 || p.controlBytes % 16)
                    return (why = "a packet outside the skinned output or the control data"), false;
            }
        }
    // The output of each LOD's ops must fit its size (FIFO room).
    for (int l = 0; l < m_lodCount; ++l)
    {
        // An op named by several subchunks counts once for each, as each naming adds its output
        // again.
        u64 total = 0;
        for (int sc = 0; sc < m_subchunkCount; ++sc)
        {
            u16 count = 0, first = 0;
            SkinInfo(sc, l, count, first);
            for (u16 o = first; o < first + count; ++o)
                total += m_SkinOps[o]->outBytes;
        }
        if (total > m_SkinOutputSize[size_t(l)] || m_SkinOutputSize[size_t(l)] > kMaxBytes)
            return (why = "skin ops whose output passes the LOD's output size"), false;
    }
    // The whole skeleton then serves as the palette and has to keep to the same limit.
    if (!m_HasMatrixIndices && bones > SkinOps::kMaxPaletteBones)
        return (why = "a skeleton of more than 64 bones without bone indices"), false;
    return true;
}
