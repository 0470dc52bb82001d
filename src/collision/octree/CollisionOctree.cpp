/*
 * Turns the chunks of a collision mesh file into an octree whose nodes carry position codes, and
 * refuses data that does not fit together. Load runs its stages in a fixed order, because faces
 * point into the vertex array, face lists into the faces and leaf nodes into the face lists; the
 * coordinate frame and the codes come last, when the depth of the tree is known. A stage that
 * fails ends in Refuse, which frees whatever was loaded so far. Memory use is gathered per tree
 * and enters a shared total only on success.
 */
#include "collision/octree/CollisionOctree.h"

#include "base/Iff.h"
#include "base/x_memory.h"
#include "data/GameServices.h"
#include "data/PlainTextFileParser.h"
#include "debug/DebugEventTimers.h"
#include "render/Material.h"

#include <cstring>
#include <new>
#include <vector>

using namespace CollisionOctree;

CCollisionOctree::CMemoryUsage CCollisionOctree::m_MemoryUsedByAll;

namespace
{
// Counted by LoadFaces during one load and set back to zero around it, so it holds nothing between
// loads.
int NumberOfFacesWithoutProperNormal = 0;

// Built from single bytes, low byte first, so records may start at odd addresses.
u32 Read16(const u8* p) { return u32(p[0]) | u32(p[1]) << 8; }
u32 Read24(const u8* p) { return Read16(p) | u32(p[2]) << 16; }
u32 ReadIndex(const u8* p, int width) { return width == 3 ? Read24(p) : Read16(p); }

// q(p) on one axis: quanta from the origin, truncated, kept in 16 bits.
u16 Quantise(float p, float origin, float scale) { return u16(u32((p - origin) * scale + 0.1f)); }

// The coordinates stay at full precision whatever level is given; the level only says how many of
// their leading bits name the cell.
CNodeCode Code(const vector3& p, const CNodeID::COtNodeID& f, u16 level)
{
    return CNodeCode{Quantise(p.x, f.m_Origin.x, f.m_Scale), Quantise(p.y, f.m_Origin.y, f.m_Scale),
                     Quantise(p.z, f.m_Origin.z, f.m_Scale), level};
}

// Stops the timer on every return from Load, the refusals included.
class CLoadTimer
{
public:
    CLoadTimer() { DebugEventTimers::CollisionLoadTimer.Start(); }
    ~CLoadTimer() { DebugEventTimers::CollisionLoadTimer.TrueEnd(); }
};
} // namespace

CCollisionOctree::CMemoryUsage& CCollisionOctree::CMemoryUsage::operator+=(const CMemoryUsage& o)
{
    m_FaceCount += o.m_FaceCount;
    m_FaceBytes += o.m_FaceBytes;
    m_FaceListBytes += o.m_FaceListBytes;
    m_NodeBytes += o.m_NodeBytes;
    m_MaterialBytes += o.m_MaterialBytes;
    m_VertexCount += o.m_VertexCount;
    m_VertexBytes += o.m_VertexBytes;
    return *this;
}

// Must mirror operator+= field by field, or the shared total drifts as trees are loaded and
// unloaded.
CCollisionOctree::CMemoryUsage& CCollisionOctree::CMemoryUsage::operator-=(const CMemoryUsage& o)
{
    m_FaceCount -= o.m_FaceCount;
    m_FaceBytes -= o.m_FaceBytes;
    m_FaceListBytes -= o.m_FaceListBytes;
    m_NodeBytes -= o.m_NodeBytes;
    m_MaterialBytes -= o.m_MaterialBytes;
    m_VertexCount -= o.m_VertexCount;
    m_VertexBytes -= o.m_VertexBytes;
    return *this;
}

// Brings both codes to the same level, then raises them together until they agree. Level 0 ends
// the search, so the root cell is the widest answer.
CNodeCode CNodeCode::CommonAncestor(CNodeCode a, CNodeCode b)
{
    while (a.level > b.level)
        a.Raise();
    while (b.level > a.level)
        b.Raise();
    while (!(a == b) && a.level > 0)
    {
        a.Raise();
        b.Raise();
    }
    return a;
}

int CNodeLookup::Index(const CNodeCode& c)
{
    // The number of cells on all coarser levels: 1, then 1 + 8, then 9 + 64 and so on. There are
    // five entries, so the level must not exceed 4.
    static const int start[5] = {0, 1, 9, 73, 585};
    const int        L        = c.level;
    // Keeps the leading L bits of each 15-bit coordinate. At level 2 the code (16384, 0, 8192) is
    // shifted by 13 to (2, 0, 1), which gives 9 + ((2 * 4 + 0) * 4 + 1) = 42.
    const int        shift    = 15 - L;
    return start[L] + ((((c.x >> shift) << L) + (c.y >> shift)) << L) + (c.z >> shift);
}

void CBounds::Build(const CBounds& parent, int octant)
{
    // One half serves all three axes, so the parent must be a cube; SetUpTree checks this for the
    // root. Bits 0, 1 and 2 of the octant pick the upper half in x, y and z: octant 5 of a cube
    // from 0 to 8 runs from (4, 0, 4) to (8, 4, 8).
    const float half = (parent.m_Max.x - parent.m_Min.x) * 0.5f;
    m_Min            = parent.m_Min;
    for (int a = 0; a < 3; a++)
        if (octant & (1 << a))
            m_Min[a] += half;
    m_Max = m_Min + vector3(half, half, half);
}

// Unpacks one record: four bytes for m_Word, the low 16 bits of three vertex indices, then their
// high bytes. Low bytes 0x34 0x12 with the high byte 0x01 give index 0x11234. The indices must
// have been checked by the caller, and the vertex array must stay in place, as the face keeps
// pointers into it.
bool CFace::Load(const CCollisionFileFormat::CFaceFormat& r, const vector3* vertices)
{
    const u8* b = r.m_Bytes;
    for (int k = 0; k < 3; k++)
        m_Vertex[k] = vertices + (Read16(b + 4 + 2 * k) | u32(b[10 + k]) << 16);
    m_Word           = u32(b[0]) | u32(b[1]) << 8 | u32(b[2]) << 16 | u32(b[3]) << 24;
    const vector3& P = *m_Vertex[0];
    m_Normal         = (*m_Vertex[1] - P).Cross(*m_Vertex[2] - P);
    const float l2   = m_Normal.LengthSquared();
    // A face with almost no area has no usable direction. It stays loaded with its tiny normal as
    // it is; false only lets the caller count it.
    if (l2 < 1e-25f)
        return false;
    m_Normal *= x_1oversqrt(l2);
    return true;
}

// Inner nodes hold no faces. A leaf gets a count of 24 bits, whose high byte is stored apart in
// byte 7, and a pointer into the shared face list, which it does not own. The range is checked by
// LoadOctreeNodes right after this call.
void CCollisionOctreeNode::Load(const CCollisionFileFormat::COctreeNodeFormat& r, const CFace** faceList)
{
    if (r.ChildCount())
    {
        m_FaceCount = 0;
        m_Faces     = nullptr;
        return;
    }
    m_FaceCount = Read16(r.m_Bytes) | u32(r.m_Bytes[7]) << 16;
    m_Faces     = faceList + Read24(r.m_Bytes + 4);
}

CCollisionOctree::CCollisionOctree()
{
    m_Bounds.m_Min.Zero();
    m_Bounds.m_Max.Zero();
    m_RootBounds = m_Bounds;
    std::memset(&m_Frame, 0, sizeof m_Frame);
    Initialize();
}

CCollisionOctree::~CCollisionOctree() { unload(); }

// Only sets fields and frees nothing, so on a loaded tree it must come after the releases, as in
// unload.
void CCollisionOctree::Initialize()
{
    m_VertexCount   = 0;
    m_FaceCount     = 0;
    m_NodeCount     = 0;
    m_FaceListCount = 0;
    m_Vertices      = nullptr;
    m_FaceBlocks    = nullptr;
    m_BlockCount    = 0;
    m_Nodes         = nullptr;
    m_FaceList      = nullptr;
    m_Materials     = nullptr;
    m_Root          = nullptr;
}

// Also serves half-loaded trees: the shared total has not been raised at this point and
// m_Accounted is still false, so unload subtracts nothing.
bool CCollisionOctree::Refuse(Iff& iff, const char* why)
{
    GameServices::LogWarning("Collision mesh refused: %s (%s)", why, iff.GetName());
    unload();
    return false;
}

// Replaces the present contents. After a failure the tree is empty, not restored to what it held
// before.
bool CCollisionOctree::Load(Iff& iff)
{
    CLoadTimer timer;
    unload();
    if (!LoadMaterials(iff))
        return Refuse(iff, "materials");
    if (!iff.seekForm("STAT", 0))
        return Refuse(iff, "no STAT form");
    // ok and why go together: each stage names itself before it runs, so the warning reports the
    // stage that failed.
    bool        ok  = LoadVertices(iff);
    const char* why = "vertices";
    if (ok)
    {
        why = "bounds";
        ok  = iff.seekChunk("Boun", 0) && iff.chunkLength() >= 24;
        float b[6];
        if (ok && iff.readMisc(b, sizeof b) == int(sizeof b))
        {
            // The file stores minimum and maximum in pairs, axis by axis, not as two corners.
            m_Bounds.m_Min.Set(b[0], b[2], b[4]);
            m_Bounds.m_Max.Set(b[1], b[3], b[5]);
        }
        else
            ok = false;
    }
    if (ok)
    {
        why = "root bounds";
        ok  = iff.seekChunk("SBou", 0) && iff.chunkLength() >= 24;
        float b[6];
        if (ok && iff.readMisc(b, sizeof b) == int(sizeof b))
        {
            m_RootBounds.m_Min.Set(b[0], b[2], b[4]);
            m_RootBounds.m_Max.Set(b[1], b[3], b[5]);
        }
        else
            ok = false;
    }
    if (ok)
    {
        iff.exitChunk();
        // The faces are optional. Without a Face chunk the load still succeeds, with vertices and
        // bounds but a null m_Root.
        if (iff.GetCurrentNode() >= 0 && iff.seekNextChunk("Face", 0))
        {
            why = "faces";
            ok  = LoadFaces(iff);
            if (ok)
            {
                why = "face list";
                ok  = iff.seekChunk("FaLi", 0) && LoadFaceLists(iff);
            }
            if (ok)
            {
                why = "octree nodes";
                ok  = iff.seekChunk("OcNo", 0) && LoadOctreeNodes(iff);
            }
            if (ok)
            {
                why = "octree frame";
                ok  = SetUpTree();
            }
        }
    }
    iff.exitForm();
    if (!ok)
        return Refuse(iff, why);
    // Added once everything has succeeded; m_Accounted tells unload to take the same amount off
    // again.
    m_MemoryUsedByAll += m_MemoryUsage;
    m_Accounted = true;
    return true;
}

// Materials are optional: a missing chunk or a text the parser does not accept counts as success.
// Only a failed read refuses the mesh.
bool CCollisionOctree::LoadMaterials(Iff& iff)
{
    if (!iff.seekChunk("MTRL", 0))
        return true;
    const int length = iff.chunkLength();
    if (length < 0)
        return false;
    // One byte more than the chunk, so that the text ends in a zero.
    std::vector<char> text(size_t(length) + 1, 0);
    if (iff.readMisc(text.data(), length) != length)
        return false;
    CPlainTextFileParser parser;
    if (!parser.Load(text.data(), length))
        return true;
    parser.GetNext();
    // The loop does not advance the parser itself; it relies on CreateByParsing to move past the
    // material.
    while (!parser.IsDone() && parser == "Material")
    {
        CMaterial* m = CMaterial::CreateByParsing(parser);
        if (!m)
            continue;
        m_MemoryUsage.m_MaterialBytes += sizeof(CMaterial);
        // Created with the first material, so a null m_Materials means there are none.
        if (!m_Materials)
            m_Materials = new CMaterials;
        m_Materials->push_back(m);
    }
    return true;
}

// The vertices may be spread over several Vect chunks. A first pass adds up their sizes so that
// one array can hold them all, a second reads them one behind the other.
bool CCollisionOctree::LoadVertices(Iff& iff)
{
    u64 count = 0;
    for (bool more = iff.seekFirstChunk("Vect", 0); more;)
    {
        count += u64(iff.chunkLength()) / 12;
        iff.exitChunk();
        more = iff.GetCurrentNode() >= 0 && iff.seekNextChunk("Vect", 0);
    }
    if (count > 0x1000000)
        return false; // more than the 24-bit indices reach
    // At least one element, so an empty mesh still gets an array.
    m_Vertices = new (std::nothrow) vector3[count ? size_t(count) : 1];
    if (!m_Vertices)
        return false;
    m_MemoryUsage.m_VertexBytes += u32(count) * sizeof(vector3);
    m_MemoryUsage.m_VertexCount += u32(count);
    m_VertexCount = 0;
    for (bool more = iff.seekFirstChunk("Vect", 0); more;)
    {
        const int n = iff.chunkLength() / 12;
        // The bytes go straight into the array, which needs vector3 to be exactly three packed
        // floats, 12 bytes. The count is compared again so that the second pass cannot write past
        // what the first one measured.
        if (m_VertexCount + u32(n) > count || iff.readMisc(m_Vertices + m_VertexCount, n * 12) != n * 12)
            return false;
        m_VertexCount += u32(n);
        iff.exitChunk();
        more = iff.GetCurrentNode() >= 0 && iff.seekNextChunk("Vect", 0);
    }
    return m_VertexCount == count;
}

// The records are read into the tail of each block and converted front to
// back: a face is larger than its record, so face i ends before the first
// record not yet read.
bool CCollisionOctree::LoadFaces(Iff& iff)
{
    u32       count  = 0;
    const int length = iff.chunkLength();
    // Four bytes of count and 13 per face must fill the chunk exactly: 2 faces need 30 bytes. The
    // division comes first, so that the product after it cannot overflow.
    if (length < 4 || iff.readMisc(count) != 4 || count > u32(length - 4) / 13 || 4 + count * 13 != u32(length))
        return false;
    m_FaceCount  = count;
    // Rounds up: one face more than a full block needs a second block.
    m_BlockCount = (count + FACES_PER_BLOCK - 1) / FACES_PER_BLOCK;
    m_FaceBlocks = new (std::nothrow) CFace*[m_BlockCount ? m_BlockCount : 1u];
    if (!m_FaceBlocks)
        return false;
    // unload deletes every block in the array, so the entries must be null before an allocation or
    // a read can fail.
    for (u32 b = 0; b < m_BlockCount; b++)
        m_FaceBlocks[b] = nullptr;
    m_MemoryUsage.m_FaceBytes += count * sizeof(CFace);
    m_MemoryUsage.m_FaceCount += count;
    NumberOfFacesWithoutProperNormal = 0;
    u32 left                         = count;
    for (u32 b = 0; b < m_BlockCount; b++)
    {
        const u32 n     = left < u32(FACES_PER_BLOCK) ? left : u32(FACES_PER_BLOCK);
        CFace*    faces = new (std::nothrow) CFace[n];
        m_FaceBlocks[b] = faces;
        if (!faces)
        {
            x_DumpHeapInfo2();
            return false;
        }
        u8* tail = reinterpret_cast<u8*>(faces) + n * sizeof(CFace) - n * 13;
        if (iff.readMisc(tail, int(n * 13)) != int(n * 13))
            return false;
        for (u32 i = 0; i < n; i++)
        {
            CCollisionFileFormat::CFaceFormat r;
            // The record is copied out first because writing the face may overwrite the bytes it
            // came from; for the last face of a block the two overlap.
            std::memcpy(r.m_Bytes, tail + i * 13, 13);
            for (int k = 0; k < 3; k++)
                if ((Read16(r.m_Bytes + 4 + 2 * k) | u32(r.m_Bytes[10 + k]) << 16) >= m_VertexCount)
                    return false;
            if (!faces[i].Load(r, m_Vertices))
                NumberOfFacesWithoutProperNormal++;
        }
        left -= n;
    }
    if (NumberOfFacesWithoutProperNormal)
    {
        GameServices::LogWarning("Could not find normals for %i faces (slivers?) in %s",
                                 NumberOfFacesWithoutProperNormal, iff.GetName());
        NumberOfFacesWithoutProperNormal = 0;
    }
    return true;
}

bool CCollisionOctree::LoadFaceLists(Iff& iff)
{
    u32       count  = 0;
    const int length = iff.chunkLength();
    // The width of an entry follows from the number of faces and is not stored in the chunk, so
    // the faces must be loaded first. With 65535 faces an entry takes 2 bytes, with 65536 it takes
    // 3.
    const u32 width  = m_FaceCount < 65536 ? 2 : 3;
    if (length < 4 || iff.readMisc(count) != 4 || count > u32(length - 4) / width || 4 + count * width != u32(length))
        return false;
    m_FaceList = new (std::nothrow) const CFace*[count ? count : 1];
    if (!m_FaceList)
        return false;
    m_FaceListCount = count;
    m_MemoryUsage.m_FaceListBytes += count * sizeof(const CFace*);
    // The short indices are read into the end of the pointer array and widened from the front.
    // With 4 entries of 2 bytes and pointers of 8, they start at byte 24; entry 0 fills bytes 0 to
    // 7, and entry 3 fills 24 to 31 when its index has already been read.
    u8* tail = reinterpret_cast<u8*>(m_FaceList) + count * (sizeof(const CFace*) - width);
    if (iff.readMisc(tail, int(count * width)) != int(count * width))
        return false;
    for (u32 i = 0; i < count; i++)
    {
        const u32 index = ReadIndex(tail + i * width, int(width));
        if (index >= m_FaceCount)
            return false;
        m_FaceList[i] = &Face(index);
    }
    return true;
}

// Records are read into the tail of the node storage and converted front to
// back. A child must come after its parent and have one parent only, so the
// nodes form a tree without cycles.
bool CCollisionOctree::LoadOctreeNodes(Iff& iff)
{
    u32       count  = 0;
    const int length = iff.chunkLength();
    if (length < 4 || iff.readMisc(count) != 4)
        return false;
    const u32 bytes = u32(length - 4);
    // A record takes between 6 and MAX_BYTES bytes, so the size of the chunk limits the count
    // before anything is allocated. A tree needs at least its root.
    if (count == 0 || count > bytes / 6 || bytes > count * u32(CCollisionFileFormat::COctreeNodeFormat::MAX_BYTES))
        return false;
    // Raw storage, since the nodes are constructed one at a time over the records; unload has to
    // release it in the same way.
    void* storage = ::operator new(size_t(count) * sizeof(COctreeNode), std::nothrow);
    if (!storage)
        return false;
    m_Nodes = static_cast<COctreeNode*>(storage);
    m_MemoryUsage.m_NodeBytes += count * sizeof(COctreeNode);
    u8* const tail = static_cast<u8*>(storage) + size_t(count) * sizeof(COctreeNode) - bytes;
    if (iff.readMisc(tail, int(bytes)) != int(bytes))
        return false;
    // Children are addressed by index in any order; the depths are found by
    // a walk once every node is in.
    std::vector<u8> hasParent(count, 0);
    u32             at = 0;
    for (u32 i = 0; i < count; i++)
    {
        CCollisionFileFormat::COctreeNodeFormat r;
        // The four-byte head is copied first, because it gives the length of the whole record.
        if (bytes - at < 4)
            return false;
        std::memcpy(r.m_Bytes, tail + at, 4);
        const u32 n = u32(r.ChildCount()), len = u32(r.Length());
        // Byte 2 has one bit per octant that holds a child, and as many bits must be set as the
        // record has children.
        if (n > 8 || len > bytes - at || (n && __builtin_popcount(r.m_Bytes[2]) != int(n)))
            return false;
        std::memcpy(r.m_Bytes, tail + at, len);
        at += len;
        COctreeNode* node = new (&m_Nodes[i]) COctreeNode;
        // Raised with each constructed node, so that after a failure unload destroys exactly the
        // nodes that exist.
        m_NodeCount       = i + 1;
        node->m_Data.Load(r, m_FaceList);
        // A leaf's first entry plus its count must stay within the face list; the sum is made in
        // 64 bits so that it cannot wrap.
        if (!n && u64(Read24(r.m_Bytes + 4)) + node->m_Data.m_FaceCount > m_FaceListCount)
            return false;
        const u8* index = r.m_Bytes + 4;
        // Indices are stored only for the bits that are set, in octant order. With a mask of
        // binary 101 the first index belongs to octant 0 and the second to octant 2.
        for (int k = 0; n && k < 8; k++)
        {
            if (!(r.m_Bytes[2] & (1 << k)))
                continue;
            const u32 child = ReadIndex(index, r.IndexWidth());
            index += r.IndexWidth();
            // The root is never a child, and no node has two parents.
            if (child == 0 || child >= count || hasParent[child])
                return false;
            hasParent[child]    = 1;
            node->m_Children[k] = &m_Nodes[child];
        }
    }
    if (at != bytes)
        return false;
    m_Root = &m_Nodes[0];
    return FindDepths(hasParent);
}

// Walks down from every node without a parent (the root and any unused
// node). With one parent each, a node that no walk reaches hangs on a cycle.
bool CCollisionOctree::FindDepths(const std::vector<u8>& hasParent)
{
    std::vector<u8>                                 reached(m_NodeCount, 0);
    std::vector<std::pair<const COctreeNode*, u32>> stack;
    for (u32 top = 0; top < m_NodeCount; top++)
    {
        if (hasParent[top])
            continue;
        stack.push_back({&m_Nodes[top], 0});
        while (!stack.empty())
        {
            const auto [node, depth] = stack.back();
            stack.pop_back();
            reached[size_t(node - m_Nodes)] = 1;
            if (depth > m_MaxDepth)
                m_MaxDepth = depth;
            for (const COctreeNode* child : node->m_Children)
                if (child)
                    stack.push_back({child, depth + 1});
        }
    }
    for (u32 i = 0; i < m_NodeCount; i++)
        if (!reached[i])
            return false;
    return true;
}

// Sets up the conversion from positions to codes and then gives the nodes their codes. It needs
// m_MaxDepth, so it has to follow LoadOctreeNodes.
bool CCollisionOctree::SetUpTree()
{
    const vector3 ext = m_RootBounds.m_Max - m_RootBounds.m_Min;
    float         e   = ext.x;
    // Also refuses NaN extents.
    if (!(e > 0.0f && e < 1e30f))
        return false;
    if (!(ext.x - ext.y > -0.001f && ext.x - ext.y < 0.001f && ext.y - ext.z > -0.001f && ext.y - ext.z < 0.001f))
        return false; // the codes need a cube
    // A small tree takes up only 1/32 of the code range on each axis. An edge of 8 becomes 256, so
    // the tree covers 1024 of the 32768 steps and its root gets level 5 instead of 0.
    if (e <= 10.0f)
        e *= 32.0f;
    m_Frame.m_Scale  = 32768.0f / e;
    m_Frame.m_Unit   = e / 32768.0f;
    m_Frame.m_Origin = m_RootBounds.m_Min;
    m_Frame.m_Lookup = nullptr;
    // Half a step is taken off the upper corner, which would otherwise fall into the cell beyond
    // the cube: at full range it would become 32768, one more than 15 bits hold.
    const vector3 half(m_Frame.m_Unit * 0.5f, m_Frame.m_Unit * 0.5f, m_Frame.m_Unit * 0.5f);
    const int     rootLevel =
        CNodeCode::CommonAncestor(Code(m_RootBounds.m_Min, m_Frame, 15), Code(m_RootBounds.m_Max - half, m_Frame, 15))
            .level;
    // Each step down the tree adds a level to that of the root, so their sum is what must fit.
    if (rootLevel + m_MaxDepth > u32(MAX_LEVEL))
        return false; // deeper than the codes and the cast's stack reach
    // Measured along the diagonal, so the table is made for cubes with an edge of about 28.9 or
    // more.
    if (ext.Length() >= 50.0f)
        m_Frame.m_Lookup = new CNodeLookup;
    SetBounds(m_Root, m_Frame.m_Lookup, m_RootBounds, 0);
    return true;
}

// Gives a node its code and goes on to its children with the matching eighth of the cube. The
// recursion is bounded by the depth check in SetUpTree.
void CCollisionOctree::SetBounds(COctreeNode* node, CNodeLookup* lookup, const CBounds& bounds, int depth)
{
    if (!node || depth > MAX_LEVEL)
        return;
    const vector3   half(m_Frame.m_Unit * 0.5f, m_Frame.m_Unit * 0.5f, m_Frame.m_Unit * 0.5f);
    const CNodeCode a   = Code(bounds.m_Min, m_Frame, 15);
    const CNodeCode L   = CNodeCode::CommonAncestor(a, Code(bounds.m_Max - half, m_Frame, 15));
    // The lower corner at full precision, with the level of the smallest cell that holds both
    // corners.
    node->m_Data.m_Code = CNodeCode{a.x, a.y, a.z, L.level};
    // The table covers levels 0 to 4 only. Its entries just point at nodes owned by the tree.
    if (lookup && L.level <= 4)
        lookup->m_Entries[CNodeLookup::Index(node->m_Data.m_Code)] = node;
    for (int k = 0; k < 8; k++)
        if (node->m_Children[k])
        {
            CBounds child;
            child.Build(bounds, k);
            SetBounds(node->m_Children[k], lookup, child, depth + 1);
        }
}

// Releases whatever has been loaded, also after a stage that failed midway, and leaves the tree
// empty and ready for another Load. The counts are needed to walk the blocks and nodes, so
// Initialize has to come last.
void CCollisionOctree::unload()
{
    if (m_FaceBlocks)
        for (u32 b = 0; b < m_BlockCount; b++)
        {
            delete[] m_FaceBlocks[b];
            m_FaceBlocks[b] = nullptr;
        }
    m_BlockCount = 0;
    delete[] m_Vertices;
    delete[] m_FaceBlocks;
    delete[] m_FaceList;
    // The nodes are elements of one array: unhook every child link first so
    // that no node deletes another.
    for (u32 i = 0; i < m_NodeCount; i++)
        for (COctreeNode*& c : m_Nodes[i].m_Children)
            c = nullptr;
    // The nodes were constructed in raw storage, so their destructors are called by hand before
    // the storage is released.
    for (u32 i = 0; i < m_NodeCount; i++)
        m_Nodes[i].~COctreeNode();
    ::operator delete(m_Nodes);
    delete m_Materials;
    delete m_Frame.m_Lookup;
    m_Frame.m_Lookup = nullptr;
    // Must come before m_MemoryUsage is cleared, since that holds the amount to subtract.
    if (m_Accounted)
        m_MemoryUsedByAll -= m_MemoryUsage;
    m_Accounted   = false;
    m_MemoryUsage = CMemoryUsage();
    m_MaxDepth    = 0;
    Initialize();
}
