// A triangle mesh sorted into a cubic octree, read from the COLL form of a
// geometry file into flat arrays that the casts walk without allocating.
// Faces are one-sided: casts meet them from the side their normal faces.
#pragma once

#include "base/math/Intersection.h"
#include "base/x_math.h"
#include "base/x_types.h"

#include <vector>

class CCollision;
class CMaterials;
class CSphereCast;
class Iff;

// The records as the file holds them.
struct CCollisionFileFormat
{
    // Face word, then the low 16 bits of the three vertex indices, then
    // their high 8 bits.
    struct CFaceFormat
    {
        u8 m_Bytes[13];
    };
    // Leaf: face count low 16 bits, child mask, width and child count, the
    // first face-list position (24 bits), face count high 8 bits. Node with
    // n children: the header, then n child indices of 2 or 3 bytes.
    struct COctreeNodeFormat
    {
        enum
        {
            MAX_BYTES = 4 + 3 * 8
        };
        u8 m_Bytes[MAX_BYTES];

        int ChildCount() const { return m_Bytes[3] >> 4; }
        int IndexWidth() const { return (m_Bytes[3] & 0x0F) ? 3 : 2; }
        int Length() const { return ChildCount() ? 4 + IndexWidth() * ChildCount() : 8; }
    };
};

class CCollisionOctree;
class CNodeLookup;
template <class T> class COneWayOctree;
class CCollisionOctreeNode;
typedef COneWayOctree<CCollisionOctreeNode> COctreeNode;

namespace CollisionOctree
{
// Face word bits.
enum : u32
{
    FACE_MATERIAL_MASK = 0xFFFF,
    FACE_FLAGS_SHIFT   = 16,
    FACE_NO_VERTEX_2   = 1u << 25, // vertex flags: bit 27 - k
    FACE_NO_EDGE_2     = 1u << 28, // edge flags: bit 30 - i
};

class CFace
{
public:
    CFace() {}
    // Resolves the record's vertex indices in vertices (checked by the
    // loader) and works out the normal; false for a normal too short to
    // normalise.
    bool Load(const CCollisionFileFormat::CFaceFormat& record, const vector3* vertices);

    bool FindCollisionWithRay(CCollision& result, const vector3& start, const vector3& movement) const;
    bool FindBetterCollisionWithRay(CCollision& result, const vector3& start, const vector3& movement) const;
    bool FindCollisionFromSphere(CCollision& result, const CSphereCast& cast) const;
    bool FindBetterCollisionFromSphere(CCollision& result, const CSphereCast& cast) const;
    // Debug drawing: the three edges, unless a distance limit is set and no
    // vertex lies within it.
    void Render(color col) const;

    u8   Flags() const { return u8(m_Word >> FACE_FLAGS_SHIFT); }
    bool IsMasked() const;
    // Within 0.01 of the face's edges, for a point on its plane.
    bool Inside(const vector3& x) const;

    vector3        m_Normal; // the collision record reads this first
    const vector3* m_Vertex[3];
    u32            m_Word;

private:
    bool RayHit(const vector3& s, const vector3& m, float& t, vector3& point) const;
    bool FindRay(CCollision& result, const vector3& start, const vector3& movement, bool better) const;
    // 0: no hit; 1: plane; 2: edge; 3: vertex. bound: a contact must come
    // strictly before it (the find-better rule), else every contact counts.
    int SphereHit(const CSphereCast& cast, float bound, bool better, Intersection::CContact& contact, int& index) const;
};

struct CBounds
{
    vector3 m_Min;
    vector3 m_Max;

    // Octant k of a cubic parent.
    void Build(const CBounds& parent, int octant);
};

namespace CNodeID
{
// The quantisation frame: node codes count units of this size from origin.
struct COtNodeID
{
    float        m_Unit;
    float        m_Scale; // quanta per world unit
    vector3      m_Origin;
    CNodeLookup* m_Lookup;
};
} // namespace CNodeID

extern u8   m_NonCollidingFaceFlags;
inline void SetNonCollidingFaceFlags(u8 flags) { m_NonCollidingFaceFlags = flags; }
inline u8   NonCollidingFaceFlags() { return m_NonCollidingFaceFlags; }

extern u32 m_DebugCountForRayOctreeCast;
extern u32 m_DebugCountForSphereOctreeCast;
extern u32 m_DebugCountForRayFaceCast;
extern u32 m_DebugCountForEarlyOutRayCast;
extern u32 m_DebugCountForSphereFaceCast;
extern u32 m_DebugCountForEarlyOutSphereCast;
extern u32 m_DebugCountForSphereEdgeCheck;
extern u32 m_DebugCountForSphereVertexCheck;
extern u32 m_DebugCountForSphereLeafCheck;
extern u32 m_DebugCountForEarlyOutSphereLeafCheck;
extern u32 m_DebugCountForRayLeafCheck;
extern u32 m_DebugCountForEarlyOutRayLeafCheck;
extern u32 m_DebugCountForRayCastInLeaf;
extern u32 m_DebugCountForSphereCastInLeaf;
extern u32 m_DebugCountForFindCollisionFromSphereHitCount;
void       ResetDebugCounts();
} // namespace CollisionOctree

// A node's place: the quantised minimum corner and the depth (0 for a cube
// of 32768 quanta, 15 for one quantum).
struct CNodeCode
{
    u16 x, y, z, level;

    bool operator==(const CNodeCode& o) const { return x == o.x && y == o.y && z == o.z && level == o.level; }
    // One level up.
    void Raise()
    {
        const u16 keep = u16(0xFFFFu << (16 - level));
        x &= keep;
        y &= keep;
        z &= keep;
        level--;
    }
    static CNodeCode CommonAncestor(CNodeCode a, CNodeCode b);
};

class CCollisionOctreeNode
{
public:
    // Face count and first face of a leaf record; zero for a node with
    // children. The code is left alone.
    void Load(const CCollisionFileFormat::COctreeNodeFormat& record, const CollisionOctree::CFace** faceList);

    bool FindCollisionWithRay(CCollision& result, const vector3& start, const vector3& movement) const;
    bool FindBetterCollisionWithRay(CCollision& result, const vector3& start, const vector3& movement) const;
    bool FindCollisionFromSphere(CCollision& result, const CSphereCast& cast) const;
    bool FindBetterCollisionFromSphere(CCollision& result, const CSphereCast& cast) const;
    bool TouchesRay(const vector3& start, const vector3& movement,
                    const CollisionOctree::CNodeID::COtNodeID& frame) const;
    // The node's cube grown by grow on every side, when it holds faces or
    // drawEvenIfEmpty asks; a grown cube is drawn at once.
    void RenderBounds(const CollisionOctree::CNodeID::COtNodeID& frame, color col, bool drawEvenIfEmpty,
                      float grow) const;

    // The node's cube in the world.
    void Cube(const CollisionOctree::CNodeID::COtNodeID& frame, vector3& min, float& side) const;

    CNodeCode                      m_Code;
    u32                            m_FaceCount;
    const CollisionOctree::CFace** m_Faces;
};

// An octree node without a parent link: the payload and eight children by
// octant (bit 0 upper x, bit 1 upper y, bit 2 upper z).
template <class T> class COneWayOctree
{
public:
    COneWayOctree()
    {
        for (COneWayOctree*& c : m_Children)
            c = nullptr;
    }
    ~COneWayOctree() { DeleteChildren(); }
    COneWayOctree(const COneWayOctree&)            = delete;
    COneWayOctree& operator=(const COneWayOctree&) = delete;

    COneWayOctree* DetachChild(int octant)
    {
        COneWayOctree* c   = m_Children[octant];
        m_Children[octant] = nullptr;
        return c;
    }
    bool DeleteChild(int octant)
    {
        COneWayOctree* c = DetachChild(octant);
        delete c;
        return c != nullptr;
    }
    void DeleteChildren()
    {
        for (int k = 0; k < 8; k++)
            DeleteChild(k);
    }
    void ChangeChild(int octant, COneWayOctree* child)
    {
        DeleteChild(octant);
        m_Children[octant] = child;
    }
    void DetachChildren()
    {
        for (int k = 0; k < 8; k++)
            if (m_Children[k])
            {
                m_Children[k]->DetachChildren();
                DetachChild(k);
            }
    }
    bool HasChildren() const
    {
        for (const COneWayOctree* c : m_Children)
            if (c)
                return true;
        return false;
    }

    T              m_Data;
    COneWayOctree* m_Children[8];
};

// Nodes of levels 0 to 4 by code, for starting a cast near its cell.
class CNodeLookup
{
public:
    enum
    {
        ENTRIES = 1 + 8 + 64 + 512 + 4096
    };
    CNodeLookup()
    {
        for (COctreeNode*& e : m_Entries)
            e = nullptr;
    }
    static int   Index(const CNodeCode& code);
    COctreeNode* m_Entries[ENTRIES];
};

class CCollisionOctree
{
public:
    struct CMemoryUsage
    {
        u32 m_FaceCount     = 0;
        u32 m_FaceBytes     = 0;
        u32 m_FaceListBytes = 0;
        u32 m_NodeBytes     = 0;
        u32 m_MaterialBytes = 0;
        u32 m_VertexCount   = 0;
        u32 m_VertexBytes   = 0;

        CMemoryUsage& operator+=(const CMemoryUsage& o);
        CMemoryUsage& operator-=(const CMemoryUsage& o);
        u32 Total() const { return m_FaceBytes + m_FaceListBytes + m_NodeBytes + m_MaterialBytes + m_VertexBytes; }
    };
    enum
    {
        FACES_PER_BLOCK = 5357,
        MAX_LEVEL       = 15,
        // The find-better cast's node stack: the start node and seven
        // siblings per level below it.
        STACK_NODES = 1 + 7 * 16,
    };

    CCollisionOctree();
    virtual ~CCollisionOctree();
    CCollisionOctree(const CCollisionOctree&)            = delete;
    CCollisionOctree& operator=(const CCollisionOctree&) = delete;

    void Initialize();
    // Reads the COLL form the reader stands in. False, with a warning and
    // nothing loaded, for a form that is damaged or does not hold together
    // (counts, lengths and indices against the file, a node reached twice,
    // a tree deeper than the codes reach, a root box that is no cube).
    bool Load(Iff& iff);

    bool FindCollisionFromRay(CCollision& result, const vector3& start, const vector3& movement) const;
    bool FindBetterCollisionFromRay(CCollision& result, const vector3& start, const vector3& movement) const;
    bool FindCollisionFromSphere(CCollision& result, const CSphereCast& cast) const;
    bool FindBetterCollisionFromSphere(CCollision& result, const CSphereCast& cast) const;
    // Positive in front of the nearest face within reach, negative behind;
    // 1e30 when there is none.
    float SignedDistanceToBoundary(const vector3& p) const;
    // About the octree's origin, holding its bounds.
    float Radius() const;
    void  SetMaterial(CCollision& result) const;
    // Debug drawing, as the collision rendering settings ask: the leaf cells
    // and the faces.
    void Render(color col) const;
    void RenderOctree(const COctreeNode* node, color col) const;

    // The face drawing's limit about a point; 0 draws every face.
    static f32     m_DebugMaxRenderingDistance;
    static vector3 m_DebugMaxRenderingPoint;

    const CollisionOctree::CFace& Face(u32 i) const { return m_FaceBlocks[i / FACES_PER_BLOCK][i % FACES_PER_BLOCK]; }
    const COctreeNode*            Root() const { return m_Root; }
    const CMemoryUsage&           MemoryUsage() const { return m_MemoryUsage; }

    u32                                 m_VertexCount;
    u32                                 m_FaceCount;
    u32                                 m_NodeCount;
    u32                                 m_FaceListCount;
    vector3*                            m_Vertices;
    CollisionOctree::CFace**            m_FaceBlocks;
    u32                                 m_BlockCount;
    COctreeNode*                        m_Nodes;
    const CollisionOctree::CFace**      m_FaceList;
    CMaterials*                         m_Materials;
    CollisionOctree::CBounds            m_Bounds;
    CollisionOctree::CBounds            m_RootBounds;
    CollisionOctree::CNodeID::COtNodeID m_Frame;
    COctreeNode*                        m_Root;
    CMemoryUsage                        m_MemoryUsage;

    static CMemoryUsage m_MemoryUsedByAll;

private:
    bool LoadMaterials(Iff& iff);
    bool LoadVertices(Iff& iff);
    bool LoadFaces(Iff& iff);
    bool LoadFaceLists(Iff& iff);
    bool LoadOctreeNodes(Iff& iff);
    bool FindDepths(const std::vector<u8>& hasParent);
    bool SetUpTree();
    void SetBounds(COctreeNode* node, CNodeLookup* lookup, const CollisionOctree::CBounds& bounds, int depth);
    bool Refuse(Iff& iff, const char* why);
    void unload();

    bool m_Accounted = false; // the usage was added to m_MemoryUsedByAll
    u32  m_MaxDepth  = 0;     // below the root
};
