/*
 * Loads a static mesh from its IFF form, owns the resulting buffers and switches subspaces of its
 * geometry on and off. Load goes from materials to packets to lists, and that order matters: lists
 * turn local material indices into global ones through m_Materials and turn chunk offsets into
 * pointers into m_pPacketBuffer. Counts and sizes read from the file are compared with the chunks
 * that should hold them, and geometry that does not fit keeps a null packet. Destroy waits for the
 * graphics before it frees what drawing may still be reading, then resets the members so that it
 * can run again.
 */
#include "ps2render/meshes/StaticMeshResource.h"

#include "base/CommonCompression.h"
#include "base/Iff.h"
#include "base/x_memory.h"
#include "base/x_printf.h"
#include "engine/PS2_Engine.h"
#include "host/arena.h"
#include "ps2render/PS2Material.h"
#include "render/MaterialManager.h"
#include "render/MaterialProfiler.h"

#include <algorithm>
#include <cstring>
#include <new>

CStaticMeshResource::~CStaticMeshResource()
{
    Destroy();
    Initialize();
}

// Clears the pointers without freeing them, so on a loaded resource it may only follow the frees
// in Destroy. m_FileFlags, m_MaterialMeshType and m_Sphere keep their values.
void CStaticMeshResource::Initialize()
{
    m_TriangleTotal    = 0;
    m_AlphaMatrixIndex = 0;
    m_pLastInstance    = nullptr;
    m_PacketBufferSize = 0;
    m_TimeStamp        = 0;
    m_pView            = nullptr;
    m_HasAlpha         = 0;
    m_NSpheres         = 0;
    m_pSpheres         = nullptr;
    m_NLists           = 0;
    m_pLists           = nullptr;
    m_NAlphaChunks     = 0;
    m_pAlphaChunks     = nullptr;
    m_pPacketBuffer    = nullptr;
}

void CStaticMeshResource::Destroy()
{
    // Lists of the frame in flight may still point into the packets.
    if (m_pPacketBuffer || m_pLists || m_pAlphaChunks)
        ENG_WaitForGraphicsSynch();
    delete[] m_pSpheres;
    // The chunk arrays are reached through the lists, so they go before the list array itself.
    for (int i = 0; i < m_NLists; ++i)
        delete[] m_pLists[i].m_pChunks;
    delete[] m_pLists;
    for (int i = 0; i < m_NAlphaChunks; ++i)
    {
        // The three buffers come from three allocators, and each must go back to its own: the
        // aligned heap, new[] and the host arena.
        x_free(m_pAlphaChunks[i].m_pTris);
        delete[] m_pAlphaChunks[i].m_pContainers;
        HOST_ArenaFree(m_pAlphaChunks[i].m_pDrawn);
    }
    delete[] m_pAlphaChunks;
    x_free(m_pPacketBuffer);
    Initialize();
}

namespace
{
// Reads a u32 from a chunk the reader seeks; the default when it is absent.
template <class T> T ReadChunkValue(Iff& iff, const char* tag, T value, int report = 0)
{
    if (iff.seekChunk(tag, report))
    {
        // The type T sets how many bytes are read, so callers name it to match the file: f32 for
        // VERS, s32 for SUBS.
        iff.readMisc(value);
        iff.exitChunk();
    }
    return value;
}

// Buffers the DMA reads from: quadword aligned.
u8* AllocDma(u32 bytes) { return static_cast<u8*>(x_fn_malloc_aligned(int(bytes), 4, __FILE__, __LINE__)); }

// Room left in the current chunk.
s64 Left(Iff& iff, s64 used) { return s64(iff.chunkLength()) - used; }
} // namespace

void CStaticMeshResource::Load(Iff* iff, int, signed char)
{
    if (!iff)
        return;
    m_TimeStamp = ReadChunkValue<u32>(*iff, "TIME", 0);
    f32 version = 0.0f;
    version     = ReadChunkValue<f32>(*iff, "VERS", version, 1);
    // An exact comparison works because 4.0 has an exact float form. A missing VERS chunk leaves
    // 0.0 and is refused too, before materials or geometry are touched.
    if (version != VERSION)
    {
        if (iff->seekChunk("DATE", 1))
            iff->exitChunk();
        x_printf("CStaticMeshResource::Load - unsupported version (supports %.1f, attempting %.1f)", double(VERSION),
                 double(version));
        return;
    }
    // Only the presence of this chunk counts; its content is not read. It decides the mesh type,
    // and with it the world lighting flags at draw time.
    const bool world = iff->seekChunk("WORL", 0) != 0;
    if (world)
        iff->exitChunk();
    m_MaterialMeshType = world ? MESH_TYPE_WORLD : MESH_TYPE_STATIC;
    m_FileFlags        = ReadChunkValue<u32>(*iff, "FLAG", 0);
    if (iff->seekForm("MTRL", 0))
    {
        // No resource of this game is a shadow mesh, so "Shadow" is never set here.
        CMaterialProfiler::SetMaterialGroupType(world ? CMaterialProfiler::GROUP_WORLD_MESH
                                                      : CMaterialProfiler::GROUP_STATIC_MESH);
        // Fills m_Materials, which LoadLists and LoadAlphaChunks depend on. The profiler's group
        // type is set just before and reset right after, so it covers this load alone.
        if (g_pMaterialManager)
            g_pMaterialManager->Load(*iff, m_Materials, nullptr, this, mesh_type(m_MaterialMeshType), &m_Timers);
        CMaterialProfiler::ResetMaterialGroupType();
        iff->exitForm();
    }
    if (iff->seekChunk("SPHR", 0))
    {
        iff->readMisc(&m_Sphere, 16);
        iff->exitChunk();
    }
    // Has to come before the lists: their chunks are checked against m_PacketBufferSize and point
    // into this buffer.
    LoadPackets(*iff);

    if (!iff->seekFirstForm("VER2", 0))
        return;
    // A second FLAG, inside the VER2 form. Bit 0 tells LoadLists that triangle counts follow the
    // chunk records.
    const u32 geomFlags = ReadChunkValue<u32>(*iff, "FLAG", 0);
    if (iff->seekForm("SPHR", 1))
    {
        u32 count = ReadChunkValue<u32>(*iff, "NUM", 0, 1);
        if (iff->seekChunk("DATA", 1))
        {
            // The product is taken in 64 bits because 0x10000000 spheres times 16 would wrap to 0
            // in 32. A chunk of 80 bytes that announces 9 spheres is cut to 5.
            if (u64(count) * 16 > u64(std::max(iff->chunkLength(), 0)))
            {
                x_printf("WARNING: %s: %u spheres announced, the chunk holds %d\n", iff->GetName(), count,
                         iff->chunkLength() / 16);
                count = u32(iff->chunkLength() / 16);
            }
            m_NSpheres = s32(count);
            m_pSpheres = count ? new vector4[count] : nullptr;
            if (count)
                iff->readMisc(m_pSpheres, int(count * 16));
            iff->exitChunk();
        }
        iff->exitForm();
    }
    if (iff->seekForm("LIST", 1))
    {
        LoadLists(*iff, geomFlags);
        iff->exitForm();
    }
    iff->exitForm();
}

void CStaticMeshResource::LoadPackets(Iff& iff)
{
    m_PacketBufferSize = ReadChunkValue<u32>(iff, "PKSZ", 0);
    if (!m_PacketBufferSize || !iff.seekChunk("PKTS", 0))
        return;
    const s64 length = iff.chunkLength();
    const u8* data   = iff.GetAddress();
    if (data && length >= s64(sizeof(CC_CompressedHeader)) &&
        CommonCompression::IsCompressed(reinterpret_cast<const CC_CompressedHeader*>(data)))
    {
        // A declared size other than PKSZ would unpack past the buffer.
        const u32 unpacked = CommonCompression::ReadU32(data + 4);
        u64       most     = 0;
        if (unpacked != m_PacketBufferSize)
            x_printf("WARNING: %s: packets unpack to %u bytes, PKSZ says %u; refused\n", iff.GetName(), unpacked,
                     m_PacketBufferSize);
        else if (!CommonCompression::MostUnpackedBytes(data, u32(length), most) || most < unpacked ||
                 unpacked > MAX_PACKET_BYTES)
            x_printf("WARNING: %s: packets cannot unpack to %u bytes; refused\n", iff.GetName(), unpacked);
        else
        {
            m_pPacketBuffer = AllocDma(m_PacketBufferSize);
            if (!CommonCompression::Decompress(data, u32(length), m_pPacketBuffer, m_PacketBufferSize))
            {
                x_printf("WARNING: %s: packets fail to unpack: %s\n", iff.GetName(), CommonCompression::LastFailure());
                // The buffer stays at full size, so chunk offsets remain valid, but it holds zeros
                // instead of half-unpacked packets.
                std::memset(m_pPacketBuffer, 0, m_PacketBufferSize);
            }
        }
        iff.exitChunk();
        // After a refusal the size must drop to 0 as well, so that LoadLists finds chunks of
        // non-zero length outside the packets and does not build pointers from a null base.
        if (!m_pPacketBuffer)
            m_PacketBufferSize = 0;
        return;
    }
    // A short chunk is read as far as it goes (the reader reports it and
    // zeroes the rest); a size no console could hold is refused.
    if (m_PacketBufferSize > MAX_PACKET_BYTES)
    {
        x_printf("WARNING: %s: PKSZ says %u bytes, PKTS holds %lld; refused\n", iff.GetName(), m_PacketBufferSize,
                 (long long)length);
        m_PacketBufferSize = 0;
        iff.exitChunk();
        return;
    }
    m_pPacketBuffer = AllocDma(m_PacketBufferSize);
    iff.readMisc(m_pPacketBuffer, int(m_PacketBufferSize));
    iff.exitChunk();
}

void CStaticMeshResource::LoadLists(Iff& iff, u32 geomFlags)
{
    u32 count = ReadChunkValue<u32>(iff, "NUM", 0);
    // Each list has an MTRL chunk: a count beyond them is cut to them.
    u32 chunks = 0;
    // Counting stops once it passes the announced number, as more chunks change nothing. With 3
    // announced and 10 present it ends at 4; with 10 announced and 3 present, the count is cut to
    // 3.
    for (int more = iff.seekFirstChunk("MTRL", 0); more && chunks <= count; more = iff.seekNextChunk("MTRL", 0))
    {
        ++chunks;
        iff.exitChunk();
    }
    if (count > chunks)
    {
        x_printf("WARNING: %s: %u geometry lists announced, %u found\n", iff.GetName(), count, chunks);
        count = chunks;
    }
    m_NLists = s32(count);
    m_pLists = count ? new GeomList[count] : nullptr;
    for (u32 l = 0; l < count; ++l)
    {
        // The first list restarts the search, because the counting pass has moved the reader on.
        // If a chunk is not found, the remaining lists keep their defaults: no chunks and no
        // material.
        if (!(l ? iff.seekNextChunk("MTRL", 1) : iff.seekFirstChunk("MTRL", 1)))
            break;
        GeomList& list  = m_pLists[l];
        s32       local = 0;
        iff.readMisc(local);
        if (local == -1)
        {
            x_printf("WARNING: Static mesh version 4 has material index -1, reassigning it to index 0\n");
            local = 0;
        }
        list.m_LocalMaterial  = local;
        list.m_GlobalMaterial = -1;
        // Other negative indices are kept as they are and leave the global index at -1, without a
        // warning.
        if (local >= 0 && local < m_Materials.Size())
            list.m_GlobalMaterial = m_Materials.m_Entries[size_t(local)].m_Material;
        else if (local >= 0)
            x_printf("WARNING: %s: geometry list %u names material %d of %d; not drawn\n", iff.GetName(), l, local,
                     m_Materials.Size());
        // The group is stored here so that drawing looks it up again only for a substituted
        // material.
        if (g_pRenderManager)
            list.m_pGroup = g_pRenderManager->GetGroup(list.m_GlobalMaterial, -1);
        if (g_pMaterialManager && list.m_GlobalMaterial >= 0 && list.m_GlobalMaterial < CMaterialManager::MAX_MATERIALS)
            list.m_pMaterial = static_cast<CPS2Material*>(g_pMaterialManager->GetMaterial(list.m_GlobalMaterial));
        if (!list.m_pGroup)
            x_printf("WARNING: Geom has no group\n");

        u32 n    = 0;
        // Starts at 4 for the local index already read, and the chunk count makes it 8. A chunk of
        // 68 bytes then has 60 left, room for at most 10 records.
        s64 used = 4;
        used += iff.readMisc(n);
        // The smallest record is 6 bytes: a count past them is cut.
        const s64 most = std::max<s64>(Left(iff, used), 0) / 6;
        if (s64(n) > most)
        {
            x_printf("WARNING: %s: geometry list %u announces %u chunks, room for %lld\n", iff.GetName(), l, n,
                     (long long)most);
            n = u32(most);
        }
        list.m_NChunks = s32(n);
        list.m_pChunks = n ? new GeomChunk[n] : nullptr;
        for (u32 c = 0; c < n; ++c)
        {
            GeomChunk& chunk = list.m_pChunks[c];
            used += iff.readMisc(chunk.m_PacketOffset);
            used += iff.readMisc(chunk.m_Kind);
            // Only this kind carries the three extra fields, which makes its record 12 bytes
            // instead of 6. Other kinds keep a length of 0.
            if (chunk.m_Kind == 2)
            {
                used += iff.readMisc(chunk.m_Subspace);
                used += iff.readMisc(chunk.m_Unused);
                used += iff.readMisc(chunk.m_Length);
                chunk.m_RenderCount = 0;
            }
            chunk.m_Triangles  = 0;
            chunk.m_PacketSize = s32(u32(chunk.m_Length) * 32);
            // The length is a 16-bit count of 32-byte units, so it can exceed what a tag holds:
            // 32767 units are 1048544 bytes and pass, 32768 are 1048576 and do not.
            if (u32(chunk.m_PacketSize) >= MAX_CHUNK_BYTES)
            {
                x_printf("***************************\n");
                x_printf("***************************\n");
                x_printf(" S E V E R E W A R N I N G\n");
                x_printf(" -------------------------\n");
                x_printf(" (aka: pay attention now)\n");
                x_printf("            ---\n");
                x_printf("The size of a chunk of a static mesh\n");
                x_printf("resource is beyond the storage space in\n");
                x_printf("a dma tag.\n");
                x_printf("When rendered, it will cause a DMA timeout.\n");
                x_printf("***************************\n");
                x_printf("***************************\n");
            }
            // The sum is taken in 64 bits: an offset of 0xFFFFFFF0 plus 32 bytes would wrap to
            // 0x10 in 32 and look as if it were inside.
            const bool inside = u64(chunk.m_PacketOffset) + u64(u32(chunk.m_PacketSize)) <= m_PacketBufferSize;
            if (chunk.m_Kind != 2 || !inside || u32(chunk.m_PacketSize) >= MAX_CHUNK_BYTES || list.m_GlobalMaterial < 0)
            {
                // Loaded, never drawn.
                if (chunk.m_Kind != 2)
                    x_printf("WARNING: %s: chunk %u of list %u has kind %d; not drawn\n", iff.GetName(), c, l,
                             chunk.m_Kind);
                else if (!inside)
                    x_printf("WARNING: %s: chunk %u of list %u lies outside the packets; not drawn\n", iff.GetName(), c,
                             l);
                chunk.m_pPacket = nullptr;
            }
            else
                chunk.m_pPacket = m_pPacketBuffer + chunk.m_PacketOffset;
        }
        if (geomFlags & 1)
        {
            u32 header = 0;
            // One word precedes the counts. It is read only to step over it; the counts follow in
            // the order of the chunk records.
            iff.readMisc(header);
            for (u32 c = 0; c < n; ++c)
            {
                u32 triangles = 0;
                iff.readMisc(triangles);
                list.m_pChunks[c].m_Triangles = s32(triangles);
                // Counts from the file may be anything: the totals wrap.
                if (g_pRenderManager)
                    g_pRenderManager->m_RunningTotals[0] = s32(u32(g_pRenderManager->m_RunningTotals[0]) + triangles);
                // Added as unsigned because overflow of a signed integer is undefined in C++.
                m_TriangleTotal = s32(u32(m_TriangleTotal) + triangles);
            }
        }
        iff.exitChunk();
    }

    u32 alpha = 0;
    if (iff.seekChunk("ANUM", 0))
    {
        iff.readMisc(alpha);
        iff.exitChunk();
        // Set by the presence of ANUM, even when the count in it is 0.
        m_HasAlpha = 1;
    }
    // Each alpha chunk has its AGEO form: a count beyond them is cut to them.
    u32 forms = 0;
    for (int more = iff.seekFirstForm("AGEO", 0); more && forms < alpha; more = iff.seekNextForm("AGEO", 0))
    {
        ++forms;
        iff.exitForm();
    }
    // A moderate excess is kept as empty chunks: 5 announced with 2 forms gives 5, of which 3 have
    // no triangles and are skipped by RenderAlphaChunk. With 70000 announced and 2 forms, the
    // limit of 65538 is passed and 2 remain.
    if (alpha > forms + 0x10000u)
        alpha = forms; // far beyond the forms: nothing to keep the rest for
    m_NAlphaChunks = s32(alpha);
    m_pAlphaChunks = alpha ? new AlphaGeomChunk[alpha] : nullptr;
    u32 read       = 0;
    for (int more = alpha ? iff.seekFirstForm("AGEO", 0) : 0; more && read < alpha; more = iff.seekNextForm("AGEO", 0))
    {
        LoadAlphaChunks(&iff, &m_pAlphaChunks[read++]);
        iff.exitForm();
    }
}

void CStaticMeshResource::LoadAlphaChunks(Iff* iff, AlphaGeomChunk* chunk)
{
    if (iff->seekChunk("SPHR", 1))
    {
        iff->readMisc(chunk->m_Sphere);
        iff->exitChunk();
    }
    u32 n = ReadChunkValue<u32>(*iff, "SIZE", 0, 1);
    // TRIS and CENT must hold every triangle: a count past either is cut.
    u32 room = 0;
    if (iff->seekChunk("TRIS", 0))
    {
        room = u32(std::max(iff->chunkLength(), 0) / ALPHA_TRI_BYTES);
        iff->exitChunk();
    }
    if (iff->seekChunk("CENT", 0))
    {
        // The smaller of the two decides. A TRIS chunk of 720 bytes holds 5 triangles of 144, a
        // CENT chunk of 64 bytes holds 4 centres, so room is 4. A missing chunk of either kind
        // makes it 0.
        room = std::min(room, u32(std::max(iff->chunkLength(), 0) / 16));
        iff->exitChunk();
    }
    else
        room = 0;
    if (n > room)
    {
        x_printf("WARNING: %s: alpha chunk of %u triangles holds %u\n", iff->GetName(), n, room);
        n = room;
    }
    chunk->m_NTris         = s32(n);
    // With no triangles left, this pointer and the two other arrays stay null, and
    // RenderAlphaChunk passes over the chunk.
    chunk->m_pTris         = n ? AllocDma(n * ALPHA_TRI_BYTES) : nullptr;
    chunk->m_pContainers   = n ? new AlphaTriContainer[n] : nullptr;
    chunk->m_LocalMaterial = ReadChunkValue<s32>(*iff, "MTRL", 0, 1);
    chunk->m_Subspace      = ReadChunkValue<s32>(*iff, "SUBS", 0);
    if (iff->seekChunk("TRIS", 1))
    {
        if (n)
            iff->readMisc(chunk->m_pTris, int(n * ALPHA_TRI_BYTES));
        iff->exitChunk();
    }
    if (iff->seekChunk("CENT", 1))
    {
        for (u32 i = 0; i < n; ++i)
        {
            iff->readMisc(&chunk->m_pContainers[i].m_Centre, 16);
            // Points into m_pTris, so it is valid only as long as that buffer. Centres and
            // triangles are matched by their order in the two chunks.
            chunk->m_pContainers[i].m_pTri = chunk->m_pTris + size_t(i) * ALPHA_TRI_BYTES;
        }
        iff->exitChunk();
    }
    // What the alpha manager sorts and draws: each triangle's packet, read in
    // place by DMA, with its centre, points, colours and UVs taken from it.
    chunk->m_pDrawn =
        n ? static_cast<::AlphaTriContainer*>(HOST_ArenaZeroed(n * sizeof(::AlphaTriContainer), 16)) : nullptr;
    // The arena gives raw memory, so each container is constructed in place before its fields are
    // filled.
    for (u32 i = 0; i < n; ++i)
    {
        ::AlphaTriContainer& c = *new (&chunk->m_pDrawn[i])::AlphaTriContainer();
        std::memcpy(c.m_Packet, chunk->m_pTris + size_t(i) * ALPHA_TRI_BYTES, ALPHA_TRI_BYTES);
        const vector4& centre = chunk->m_pContainers[i].m_Centre;
        c.m_Centre            = vector3(centre.x, centre.y, centre.z);
        for (int v = 0; v < 3; ++v)
        {
            // Each vertex takes three quadwords, so vertex 1 starts at row 3 and three vertices
            // make up the 144 bytes. The first quadword holds the UV, the second the colour as
            // four integers, the third the position.
            const u32(&q)[3][4] = *reinterpret_cast<const u32(*)[3][4]>(c.m_Packet[3 * v]);
            float f[5];
            // Copying the bytes keeps the float bit patterns, where assigning the words would
            // convert them as integers. f then holds u, v, x, y, z.
            std::memcpy(&f[0], &q[0][0], 8);
            std::memcpy(&f[2], &q[2][0], 12);
            c.m_UVs[v]     = vector2(f[0], f[1]);
            c.m_Points[v]  = vector3(f[2], f[3], f[4]);
            // In the packet 128 means full intensity, while color uses 255. So 64 becomes 128, 127
            // becomes 254, and 128 or more is held at 255 instead of wrapping in the byte.
            auto twice     = [](u32 x) { return u8(x >= 128 ? 255 : x * 2); };
            c.m_Colours[v] = color(twice(q[1][0]), twice(q[1][1]), twice(q[1][2]), twice(q[1][3]));
        }
    }
    // Zero counts as shown, since RenderAlphaChunk rejects only negative values.
    chunk->m_Visibility = 0;
}

void CStaticMeshResource::AccumulateRenderForSubspaceIDs(int enable, int count, const int* ids)
{
    x_printf("%s subspace%s", enable ? "Enabling" : "Disabling", count >= 2 ? "s" : "");
    for (int i = 0; ids && i < count; ++i)
        x_printf("%s %i", i ? "," : "", ids[i]);
    x_printf("\n");
    // The message above is printed even for an empty request; the chunks are left alone.
    if (count <= 0 || !ids)
        return;
    for (int l = 0; l < m_NLists; ++l)
        for (int c = 0; c < m_pLists[l].m_NChunks; ++c)
        {
            GeomChunk& chunk = m_pLists[l].m_pChunks[c];
            for (int i = 0; i < count; ++i)
                if (chunk.m_Subspace == ids[i])
                {
                    // Requests add up instead of setting a switch. From 0, two hides give -2, one
                    // show gives -1 and the chunk stays hidden, and a second show brings it back
                    // to 0 and it draws.
                    chunk.m_RenderCount += enable ? 1 : -1;
                    // Stops at the first match, so an ID listed twice in one call still moves the
                    // chunk's count by one.
                    break;
                }
        }
}
