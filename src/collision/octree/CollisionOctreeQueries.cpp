/*
 * Answers ray casts, sphere casts and boundary distance questions against a triangle octree. A
 * query enters through a CCollisionOctree method, which gives up at once without a root, then
 * discards nodes by their cubes and puts the faces of the remaining leaves to the real test. The
 * casts add the material last, for the one contact that is kept. The plain casts start from
 * nothing and keep the earliest contact they find, while the Better casts carry the caller's own
 * result through every face test. Even const queries change the debug counters, which are shared
 * by all trees and run on until ResetDebugCounts.
 */
#include "base/math/CSphereCast.h"
#include "base/math/Intersection.h"
#include "collision/Collision.h"
#include "collision/octree/CollisionOctree.h"
#include "render/Material.h"

using namespace CollisionOctree;

u8  CollisionOctree::m_NonCollidingFaceFlags                        = 0;
u32 CollisionOctree::m_DebugCountForRayOctreeCast                   = 0;
u32 CollisionOctree::m_DebugCountForSphereOctreeCast                = 0;
u32 CollisionOctree::m_DebugCountForRayFaceCast                     = 0;
u32 CollisionOctree::m_DebugCountForEarlyOutRayCast                 = 0;
u32 CollisionOctree::m_DebugCountForSphereFaceCast                  = 0;
u32 CollisionOctree::m_DebugCountForEarlyOutSphereCast              = 0;
u32 CollisionOctree::m_DebugCountForSphereEdgeCheck                 = 0;
u32 CollisionOctree::m_DebugCountForSphereVertexCheck               = 0;
u32 CollisionOctree::m_DebugCountForSphereLeafCheck                 = 0;
u32 CollisionOctree::m_DebugCountForEarlyOutSphereLeafCheck         = 0;
u32 CollisionOctree::m_DebugCountForRayLeafCheck                    = 0;
u32 CollisionOctree::m_DebugCountForEarlyOutRayLeafCheck            = 0;
u32 CollisionOctree::m_DebugCountForRayCastInLeaf                   = 0;
u32 CollisionOctree::m_DebugCountForSphereCastInLeaf                = 0;
u32 CollisionOctree::m_DebugCountForFindCollisionFromSphereHitCount = 0;

// Leaves m_NonCollidingFaceFlags alone, since that is not a count. A counter added above needs a
// place here too, or it keeps running across resets.
void CollisionOctree::ResetDebugCounts()
{
    m_DebugCountForRayOctreeCast = m_DebugCountForSphereOctreeCast = m_DebugCountForRayFaceCast = 0;
    m_DebugCountForEarlyOutRayCast = m_DebugCountForSphereFaceCast = m_DebugCountForEarlyOutSphereCast = 0;
    m_DebugCountForSphereEdgeCheck = m_DebugCountForSphereVertexCheck = m_DebugCountForSphereLeafCheck = 0;
    m_DebugCountForEarlyOutSphereLeafCheck = m_DebugCountForRayLeafCheck = m_DebugCountForEarlyOutRayLeafCheck = 0;
    m_DebugCountForRayCastInLeaf = m_DebugCountForSphereCastInLeaf = 0;
    m_DebugCountForFindCollisionFromSphereHitCount                 = 0;
}

namespace
{
typedef CNodeID::COtNodeID Frame;

// Points exactly on the border count as inside.
bool Within(const vector3& p, const vector3& lo, const vector3& hi)
{
    return lo.x <= p.x && p.x <= hi.x && lo.y <= p.y && p.y <= hi.y && lo.z <= p.z && p.z <= hi.z;
}

const int AxisOrder[3] = {0, 2, 1}; // x, z, y

// Whether the segment from s to s + m passes through the box lo..hi; the
// ends were already found outside. yStops: a zero movement along y ends the
// test (the ray form).
bool SegmentTouchesBox(const vector3& s, const vector3& m, const vector3& lo, const vector3& hi, bool yStops)
{
    for (int a : AxisOrder)
    {
        // Without movement along an axis neither of its planes can be crossed. A start outside
        // that slab is still refused, because the crossing points found on the other axes are
        // checked against it.
        if (m[a] == 0.0f)
        {
            if (a == 1 && yStops)
                return false;
            continue;
        }
        const int b = (a + 1) % 3, c = (a + 2) % 3;
        for (int side = 0; side < 2; side++)
        {
            const float plane = side ? hi[a] : lo[a];
            // Signed distances of the two ends from the plane; opposite signs mean that the
            // segment crosses it.
            const float u     = s[a] - plane;
            const float v     = s[a] + m[a] - plane;
            if (u * v < 0.0f)
            {
                // The fraction of the movement at which the plane is reached. With s at -3, a
                // movement of 4 and the plane at -1, u is -2 and v is 2, so t is -2 / -4 = 0.5.
                // The signs differ here, so the divisor cannot be zero.
                const float   t = u / (u - v);
                const vector3 x = s + m * t;
                if (lo[b] <= x[b] && x[b] <= hi[b] && lo[c] <= x[c] && x[c] <= hi[c])
                    return true;
            }
            else if (side == 0 ? u < 0.0f : u > 0.0f)
                return false;
        }
    }
    return false;
}

// The cast box reaches into the node's cube on every axis.
bool BoxMeetsCube(const Intersection::CBox& box, const vector3& min, float side)
{
    // The comparisons are strict, so a box that merely touches a cube does not enter it: a box
    // ending at 0 misses the cube from 0 to 8.
    for (int a : AxisOrder)
        if (!(box.m_Max[a] > min[a] && box.m_Min[a] < min[a] + side))
            return false;
    return true;
}

// Result is written only on a hit. Of two contacts at the same time the one from the earlier child
// stays.
bool FindCollisionWithRay(CCollision& result, const COctreeNode* node, const vector3& s, const vector3& m,
                          const Frame& f)
{
    if (!node->m_Data.TouchesRay(s, m, f))
        return false;
    if (!node->HasChildren())
        return node->m_Data.FindCollisionWithRay(result, s, m);
    bool hit = false;
    for (const COctreeNode* c : node->m_Children)
    {
        // Each child gets its own collision, because a leaf overwrites what it is given with its
        // first hit, even when that is later than the best one so far.
        CCollision t;
        if (c && FindCollisionWithRay(t, c, s, m, f) && (!hit || t.m_Contact.m_Time < result.m_Contact.m_Time))
        {
            result = t;
            hit    = true;
        }
    }
    return hit;
}

// Unlike the plain form, one result goes through all children, so each face test starts from what
// the caller or an earlier child left in it.
bool FindBetterCollisionWithRay(CCollision& result, const COctreeNode* node, const vector3& s, const vector3& m,
                                const Frame& f)
{
    if (!node->m_Data.TouchesRay(s, m, f))
        return false;
    if (!node->HasChildren())
        return node->m_Data.FindBetterCollisionWithRay(result, s, m);
    bool hit = false;
    for (const COctreeNode* c : node->m_Children)
        if (c && FindBetterCollisionWithRay(result, c, s, m, f))
            hit = true;
    return hit;
}

// Two tests of rising cost guard each node: the box around the whole cast against the cube, then
// the path of the centre against the cube grown by the radius. The first matters for long diagonal
// casts less than the second, as their box is mostly empty space.
bool FindCollisionFromSphere(CCollision& result, const COctreeNode* node, const CSphereCast& cast,
                             const Intersection::CBox& box, const Frame& f)
{
    ++m_DebugCountForFindCollisionFromSphereHitCount;
    vector3 min;
    float   side;
    node->m_Data.Cube(f, min, side);
    if (!BoxMeetsCube(box, min, side))
        return false;
    ++m_DebugCountForSphereLeafCheck;
    const float   r = cast.m_Radius;
    // Growing the cube by the radius lets the centre's path stand for the moving sphere: a cube
    // from 0 to 8 and radius 1 give -1 to 9. The grown corners are square, so a near miss at a
    // corner may pass, but a sphere that touches the cube is not lost.
    const vector3 lo(min.x - r, min.y - r, min.z - r);
    const vector3 hi(min.x + side + r, min.y + side + r, min.z + side + r);
    // The ends must be tested first. A path wholly inside the box crosses none of its planes, and
    // SegmentTouchesBox would report a miss.
    if (Within(cast.m_Start, lo, hi) || Within(cast.m_Start + cast.m_Displacement, lo, hi))
        ++m_DebugCountForEarlyOutSphereLeafCheck;
    else if (!SegmentTouchesBox(cast.m_Start, cast.m_Displacement, lo, hi, false))
        return false;
    if (!node->HasChildren())
        return node->m_Data.FindCollisionFromSphere(result, cast);
    bool  hit  = false;
    float best = 100000.0f;
    for (const COctreeNode* c : node->m_Children)
    {
        CCollision t;
        if (!c || !FindCollisionFromSphere(t, c, cast, box, f))
            continue;
        hit = true;
        if (t.m_Contact.m_Time < best)
        {
            result = t;
            best   = t.m_Contact.m_Time;
        }
        // A contact at the very start cannot be usefully beaten, so the remaining children are
        // skipped. It is already in result, since an earlier best of zero or less would have
        // returned before.
        if (t.m_Contact.m_Time <= 0.0f)
            return true;
    }
    return hit;
}

// Raises a code to the given level.
CNodeCode RaisedTo(CNodeCode c, int level)
{
    // Levels count down towards the root, so a code that is already at the wanted level or nearer
    // the root comes back unchanged.
    while (c.level > level)
        c.Raise();
    return c;
}

// Best carries the signed distance found so far and a its magnitude, which is the search radius.
// The sign tells the side of the nearest face: negative is behind its normal.
float SignedDistanceToBoundary(const COctreeNode* node, const vector3& p, float best, const Frame& f)
{
    float   a = best < 0.0f ? -best : best;
    vector3 min;
    float   side;
    node->m_Data.Cube(f, min, side);
    // A gap of at least a along a single axis already puts the cube too far away to improve on
    // best.
    for (int ax : AxisOrder)
        if (min[ax] - p[ax] >= a || p[ax] - (min[ax] + side) >= a)
            return best;
    if (node->HasChildren())
    {
        // Handing best from child to child shrinks the search radius, so later children are
        // discarded sooner.
        for (const COctreeNode* c : node->m_Children)
            if (c)
                best = SignedDistanceToBoundary(c, p, best, f);
        return best;
    }
    for (u32 i = 0; i < node->m_Data.m_FaceCount; i++)
    {
        const CFace&   face = *node->m_Data.m_Faces[i];
        const vector3& n    = face.m_Normal;
        const float    d    = (p - *face.m_Vertex[0]).Dot(n);
        // The distance to the plane is never more than the distance to the triangle, so this skips
        // the edge work for faces that cannot win.
        if ((d < 0.0f ? -d : d) >= a)
            continue;
        const vector3 x = p - n * d;
        float         candidate;
        bool          take = true;
        int           e    = 0;
        float         g    = 0.0f;
        for (; e < 3; e++)
        {
            const vector3& A = *face.m_Vertex[e];
            const vector3& B = *face.m_Vertex[(e + 1) % 3];
            // n x (B - A) points into the triangle, so a negative g puts the projected point x
            // outside edge e. The loop stops at the first such edge; e reaching 3 means that x
            // lies within the triangle.
            g                = (x - A).Dot(n.Cross(B - A));
            if (g < 0.0f)
                break;
        }
        if (e < 3)
        {
            const vector3& A  = *face.m_Vertex[e];
            const vector3& B  = *face.m_Vertex[(e + 1) % 3];
            const vector3  E  = B - A;
            const float    w  = (x - A).Dot(E);
            // Squaring drops the sign of best. The starting 1e30 squares to infinity in a float,
            // which any finite distance still beats.
            const float    b2 = best * best;
            // w is the position along the edge scaled by its squared length: up to 0 the corner A
            // is nearest, from the full squared length on it is B, and between them the edge
            // itself.
            if (w <= 0.0f)
            {
                const float l2 = (p - A).LengthSquared();
                take           = l2 < b2;
                candidate      = x_sqrt(l2);
            }
            else if (w >= E.LengthSquared())
            {
                const float l2 = (p - B).LengthSquared();
                take           = l2 < b2;
                candidate      = x_sqrt(l2);
            }
            else
            {
                // With a unit normal, g is the distance outside the edge times the edge's length.
                // An edge of length 2 with x 3 outside gives g = -6 and 36 / 4 = 9; with d = 4 the
                // sum is 25 and the candidate 5.
                const float l2 = d * d + g * g / E.LengthSquared();
                take           = l2 <= b2;
                candidate      = x_sqrt(l2);
            }
        }
        else
            candidate = d < 0.0f ? -d : d;
        if (take)
        {
            // The sign comes from the side of the face's plane, also when the nearest point is on
            // an edge or corner.
            best = d < 0.0f ? -candidate : candidate;
            a    = candidate;
        }
    }
    return best;
}
} // namespace

void CCollisionOctreeNode::Cube(const Frame& f, vector3& min, float& side) const
{
    min.Set(f.m_Origin.x + m_Code.x * f.m_Unit, f.m_Origin.y + m_Code.y * f.m_Unit, f.m_Origin.z + m_Code.z * f.m_Unit);
    // The root at level 0 is 32768 units wide, level 3 is 4096 and level 15 a single unit. At
    // level 16 the shift gives 0, and the side is held at one unit.
    const u32 quanta = 32768u >> m_Code.level;
    side             = (quanta ? float(quanta) : 1.0f) * f.m_Unit;
}

bool CCollisionOctreeNode::TouchesRay(const vector3& s, const vector3& m, const Frame& f) const
{
    ++m_DebugCountForRayLeafCheck;
    vector3 min;
    float   side;
    Cube(f, min, side);
    // The margin of 0.01 keeps a ray that runs along a cell wall, or ends just short of it, from
    // missing the cell through rounding.
    const vector3 lo(min.x - 0.01f, min.y - 0.01f, min.z - 0.01f);
    const vector3 hi(min.x + side + 0.01f, min.y + side + 0.01f, min.z + side + 0.01f);
    if (Within(s, lo, hi) || Within(s + m, lo, hi))
    {
        ++m_DebugCountForEarlyOutRayLeafCheck;
        return true;
    }
    return SegmentTouchesBox(s, m, lo, hi, true);
}

bool CCollisionOctreeNode::FindCollisionWithRay(CCollision& result, const vector3& s, const vector3& m) const
{
    ++m_DebugCountForRayCastInLeaf;
    bool hit = false;
    for (u32 i = 0; i < m_FaceCount; i++)
    {
        CCollision t;
        if (m_Faces[i]->FindCollisionWithRay(t, s, m) && (!hit || t.m_Contact.m_Time < result.m_Contact.m_Time))
        {
            result = t;
            hit    = true;
        }
    }
    return hit;
}

bool CCollisionOctreeNode::FindBetterCollisionWithRay(CCollision& result, const vector3& s, const vector3& m) const
{
    ++m_DebugCountForRayCastInLeaf;
    bool hit = false;
    for (u32 i = 0; i < m_FaceCount; i++)
        if (m_Faces[i]->FindBetterCollisionWithRay(result, s, m))
            hit = true;
    return hit;
}

// Stops at the first contact with a time of zero or less; otherwise every face is tried and the
// earliest contact is kept.
bool CCollisionOctreeNode::FindCollisionFromSphere(CCollision& result, const CSphereCast& cast) const
{
    ++m_DebugCountForSphereCastInLeaf;
    bool  hit  = false;
    float best = 100000.0f;
    for (u32 i = 0; i < m_FaceCount; i++)
    {
        CCollision t;
        if (!m_Faces[i]->FindCollisionFromSphere(t, cast))
            continue;
        hit = true;
        if (t.m_Contact.m_Time < best)
        {
            best   = t.m_Contact.m_Time;
            result = t;
        }
        if (t.m_Contact.m_Time <= 0.0f)
            break;
    }
    return hit;
}

bool CCollisionOctreeNode::FindBetterCollisionFromSphere(CCollision& result, const CSphereCast& cast) const
{
    ++m_DebugCountForSphereCastInLeaf;
    bool hit = false;
    // The early stop needs a hit from this leaf. A time of zero that the caller brought in does
    // not end the loop by itself.
    for (u32 i = 0; i < m_FaceCount && !(hit && result.m_Contact.m_Time <= 0.0f); i++)
        if (m_Faces[i]->FindBetterCollisionFromSphere(result, cast))
            hit = true;
    return hit;
}

bool CCollisionOctree::FindCollisionFromRay(CCollision& result, const vector3& start, const vector3& movement) const
{
    ++m_DebugCountForRayOctreeCast;
    if (!m_Root)
        return false;
    const bool hit = ::FindCollisionWithRay(result, m_Root, start, movement, m_Frame);
    // The material is looked up once, after the search, and not for each contact that was later
    // beaten.
    if (hit && result.m_Face)
        SetMaterial(result);
    return hit;
}

bool CCollisionOctree::FindBetterCollisionFromRay(CCollision& result, const vector3& start,
                                                  const vector3& movement) const
{
    ++m_DebugCountForRayOctreeCast;
    if (!m_Root)
        return false;
    const bool hit = ::FindBetterCollisionWithRay(result, m_Root, start, movement, m_Frame);
    if (hit && result.m_Face)
        SetMaterial(result);
    return hit;
}

bool CCollisionOctree::FindCollisionFromSphere(CCollision& result, const CSphereCast& cast) const
{
    ++m_DebugCountForSphereOctreeCast;
    if (!m_Root)
        return false;
    Intersection::CBox box;
    box.Enclose(cast);
    // The leading :: is needed, as the member of the same name would otherwise hide the free
    // function.
    const bool hit = ::FindCollisionFromSphere(result, m_Root, cast, box, m_Frame);
    if (hit && result.m_Face)
        SetMaterial(result);
    return hit;
}

// Without recursion: the cell that holds the whole cast box is found by its
// code (through the lookup when there is one), and the nodes below it are
// walked on a fixed stack.
bool CCollisionOctree::FindBetterCollisionFromSphere(CCollision& result, const CSphereCast& cast) const
{
    ++m_DebugCountForSphereOctreeCast;
    if (!m_Root)
        return false;
    const Frame&       f = m_Frame;
    Intersection::CBox box;
    box.Enclose(cast);
    // Half a unit short of the far side, so that a clamped corner falls in the last cell and not
    // one past it. If m_Scale is the reciprocal of m_Unit, 32767.5 + 0.1 truncates to 32767.
    const float top = 32768.0f * f.m_Unit - f.m_Unit * 0.5f;
    for (int a = 0; a < 3; a++)
    {
        // Clamping also keeps the offsets in quantise from going negative, and converting a
        // negative float to u32 is undefined.
        const float lo = f.m_Origin[a], hi = f.m_Origin[a] + top;
        box.m_Min[a] = box.m_Min[a] < lo ? lo : (box.m_Min[a] > hi ? hi : box.m_Min[a]);
        box.m_Max[a] = box.m_Max[a] < lo ? lo : (box.m_Max[a] > hi ? hi : box.m_Max[a]);
    }
    auto quantise = [&f](const vector3& p)
    {
        // The 0.1 makes up for rounding just below a whole number: 6.9999 becomes 7.0999 and
        // truncates to 7, not 6.
        return CNodeCode{u16(u32((p.x - f.m_Origin.x) * f.m_Scale + 0.1f)),
                         u16(u32((p.y - f.m_Origin.y) * f.m_Scale + 0.1f)),
                         u16(u32((p.z - f.m_Origin.z) * f.m_Scale + 0.1f)), 15};
    };
    const CNodeCode K  = CNodeCode::CommonAncestor(quantise(box.m_Min), quantise(box.m_Max));
    const int       s0 = K.level;

    // The scratch area: the code chain, then the node stack.
    CNodeCode          chain[MAX_LEVEL + 1];
    const COctreeNode* stack[STACK_NODES];
    // chain[L] is the ancestor of K at level L, so one comparison tells whether a node lies on the
    // way to K. This needs s0 to be no more than MAX_LEVEL.
    for (int L = 0; L <= s0; L++)
        chain[L] = RaisedTo(K, L);

    const COctreeNode* start = m_Root;
    if (f.m_Lookup)
    {
        // The lookup is entered at level 4 or nearer the root: s0 = 9 starts at 4, s0 = 2 starts
        // at 2. Where an entry is null the code is raised until an ancestor has one; none at level
        // 0 means no hit.
        CNodeCode D = RaisedTo(K, s0 < 4 ? s0 : 4);
        start       = f.m_Lookup->m_Entries[CNodeLookup::Index(D)];
        while (!start)
        {
            if (D.level == 0)
                return false;
            D.Raise();
            start = f.m_Lookup->m_Entries[CNodeLookup::Index(D)];
        }
    }
    bool hit = false;
    if (start->m_Data.m_FaceCount)
        hit = start->m_Data.FindBetterCollisionFromSphere(result, cast);
    else
    {
        // Follows the chain down to level s0 before any walking, so siblings that cannot hold the
        // cast box are never stacked.
        for (int L = start->m_Data.m_Code.level + 1; L <= s0 && start; L++)
        {
            const COctreeNode* next = nullptr;
            for (const COctreeNode* c : start->m_Children)
                if (c && c->m_Data.m_Code == chain[L])
                {
                    next = c;
                    break;
                }
            // The path ends above K. Only faces held by this node itself can still matter, and
            // clearing start ends the descent and skips the walk below.
            if (!next)
            {
                hit   = start->m_Data.m_FaceCount && start->m_Data.FindBetterCollisionFromSphere(result, cast);
                start = nullptr;
            }
            else
                start = next;
        }
        if (start)
        {
            int depth      = 0;
            stack[depth++] = start;
            while (depth)
            {
                const COctreeNode*          node = stack[--depth];
                const CCollisionOctreeNode& d    = node->m_Data;
                // The chain is filled only up to s0, so deeper nodes are judged by their cube
                // instead.
                if (d.m_Code.level > s0)
                {
                    vector3 min;
                    float   side;
                    d.Cube(f, min, side);
                    if (!BoxMeetsCube(box, min, side))
                        continue;
                }
                else if (!(d.m_Code == chain[d.m_Code.level]))
                    continue;
                if (d.m_FaceCount)
                {
                    if (d.FindBetterCollisionFromSphere(result, cast))
                    {
                        hit = true;
                        // This break leaves the whole walk, not just the current node.
                        if (result.m_Contact.m_Time <= 0.0f)
                            break;
                    }
                    continue;
                }
                for (const COctreeNode* c : node->m_Children)
                    if (c && depth < STACK_NODES)
                        stack[depth++] = c;
            }
        }
    }
    if (hit && result.m_Face)
        SetMaterial(result);
    return hit;
}

float CCollisionOctree::SignedDistanceToBoundary(const vector3& p) const
{
    // 1e30 stands for no boundary found, both for an empty tree and for a search that met no face.
    return m_Root ? ::SignedDistanceToBoundary(m_Root, p, 1e30f, m_Frame) : 1e30f;
}

float CCollisionOctree::Radius() const
{
    float best = 0.0f;
    for (int k = 0; k < 8; k++)
    {
        // The bits of k pick the minimum or maximum on each axis: k = 5 takes the maximum x,
        // minimum y and maximum z. The lengths are measured from the origin, not from the centre
        // of the bounds.
        const vector3 c((k & 1) ? m_Bounds.m_Max.x : m_Bounds.m_Min.x, (k & 2) ? m_Bounds.m_Max.y : m_Bounds.m_Min.y,
                        (k & 4) ? m_Bounds.m_Max.z : m_Bounds.m_Min.z);
        if (c.LengthSquared() > best)
            best = c.LengthSquared();
    }
    return x_sqrt(best);
}

void CCollisionOctree::SetMaterial(CCollision& result) const
{
    if (!result.m_Face || !m_Materials)
        return;
    const u32 m = result.m_Face->m_Word & FACE_MATERIAL_MASK;
    // Material numbers in the face word start at 1, so 3 means entry 2 and 0 means none. For 0 or
    // a number past the end, result's material fields stay as they were.
    if (m == 0 || m > m_Materials->size())
        return;
    result.m_Material     = (*m_Materials)[m - 1];
    result.m_MaterialType = u32(result.m_Material->m_Type);
}
