/*
 * Simulates hair and cloth as a set of vertices that are integrated, pushed out of collision
 * primitives and given fresh normals. The parsers fill the primitive table and the triangle list
 * from chunk bytes and commit them once the whole chunk has been read. The simulation works
 * through m_pCurrent, m_pPrevious and m_pNormals, which are borrowed arrays and must be bound
 * before a step or a normal update. Collision lets each primitive follow its bones first and then
 * moves the vertices inside it. Vertex data must be in place before connectivity is parsed,
 * because triangle indices are checked against m_VertexCount.
 */
#include "ps2render/cloth/HairExtension.h"

#include "base/x_printf.h"
#include "engine/gfx/PS2_Draw.h"
#include "ps2render/cloth/HairChunkReader.h"
#include "render/DebugPrimitives.h"

#include <algorithm>
#include <cmath>

f32 CHairExtension::m_sSyncTime = 0.0f;

namespace
{
constexpr float kMaxMove         = 5.0f;
constexpr float kMaxInflation    = 1.5f;
constexpr float kLeastRadius     = 0.0001f;
constexpr float kLeastNormalSq   = 1e-7f;
constexpr float kNormalRescue    = 1e6f;
constexpr int   kMaxBones        = 3;
constexpr int   kMaxCollisions   = 0x10000;
constexpr int   kMaxTriangles    = 0x100000;
// Vertices with a flexibility below this skip collision, as they mostly follow the animation.
constexpr float kCollideFlexible = 0.2f;

// Sum over the primitive's bones of weight x (P carried by the bone), the
// weights used as stored.
vector3 BonePoint(const CCollisionPrimitive& p, const matrix4* bones, const vector3& local)
{
    // A primitive without bones ends up at the origin, whatever LOCAL holds.
    vector3 sum(0, 0, 0);
    for (int b = 0; b < p.m_BoneCount; ++b)
        sum += bones[p.m_BoneIndices[b]].TransformPoint(local) * p.m_BoneWeights[b];
    return sum;
}

// Horizontal movement since the history's centre, at most kMaxMove; the
// history then holds this update.
float Movement(vector4* history, const vector3& centre)
{
    // Height is left out, so a purely vertical move gives no inflation.
    const float dx = centre.x - history->x, dz = centre.z - history->z;
    const float d    = std::min(std::sqrt(dx * dx + dz * dz), kMaxMove);
    // The previous movement is added to this one, so the result can reach 10. With inflation at
    // its cap of 1.5 that adds up to 15 to a radius.
    const float last = history->w;
    *history         = vector4(centre.x, centre.y, centre.z, d);
    return d + last;
}

// N normalised, or false when it is too short even scaled up.
bool NormaliseRescued(vector3& n)
{
    // The first threshold corresponds to a length of about 0.0003. Scaling by a million multiplies
    // the squared length by 1e12, so vectors down to a squared length of about 1e-19 still give a
    // direction. On failure N is left scaled, and the caller has to replace it.
    float l2 = n.LengthSquared();
    if (l2 < kLeastNormalSq)
    {
        n *= kNormalRescue;
        l2 = n.LengthSquared();
        if (l2 < kLeastNormalSq)
            return false;
    }
    n *= 1.0f / std::sqrt(l2);
    return true;
}

// The count is checked before the loop because the primitive has room for three bones. A
// skeletonBones of 0 skips the upper check on the indices, while negative indices are still
// refused. On failure P is partly filled and the caller discards it.
bool ReadBones(HairChunkReader& r, CCollisionPrimitive& p, int skeletonBones)
{
    if (!r.Read(p.m_BoneCount) || p.m_BoneCount < 0 || p.m_BoneCount > kMaxBones)
        return false;
    for (int b = 0; b < p.m_BoneCount; ++b)
    {
        if (!r.Read(p.m_BoneIndices[b]) || !r.Read(p.m_BoneWeights[b]) || p.m_BoneIndices[b] < 0)
            return false;
        if (skeletonBones > 0 && p.m_BoneIndices[b] >= skeletonBones)
            return false;
    }
    return true;
}

// Half the file's value is kept, within 0 to 1.5: 2 becomes 1, and 4 becomes 2 and is cut to 1.5.
float ClampInflation(float fileValue) { return std::clamp(fileValue * 0.5f, 0.0f, kMaxInflation); }
} // namespace

CHairExtension::~CHairExtension()
{
    for (CConstraint* c : m_Constraints)
        delete c;
    ClearPrimitives();
}

// The floor plane lives in the same table and goes with it, so Floor has to be called again after
// a reload.
void CHairExtension::ClearPrimitives()
{
    for (CCollisionPrimitive* p : m_Primitives)
        delete p;
    m_Primitives.clear();
    m_PrimitiveCount = 0;
    m_FloorIndex     = -1;
}

// A missing or empty chunk arrives as zero bytes, which the parser refuses at its first read.
bool CHairExtension::LoadCollision(Iff* iff)
{
    const std::vector<u8> bytes = HairChunkBytes(iff);
    return ParseCollision(bytes.data(), bytes.size());
}

bool CHairExtension::LoadConnectivity(Iff* iff)
{
    const std::vector<u8> bytes = HairChunkBytes(iff);
    return ParseConnectivity(bytes.data(), bytes.size());
}

// After the total come three groups, capsules, planes and spheres, each led by its own count. New
// primitives are gathered in a local list and reach the table at the very end, so a refused chunk
// leaves the table empty and Floor then does nothing.
bool CHairExtension::ParseCollision(const u8* data, size_t bytes)
{
    ClearPrimitives();
    HairChunkReader r{data, bytes};
    s32             total = 0;
    if (!r.Read(total) || total < -kMaxCollisions || total > kMaxCollisions)
    {
        m_Why = "\"HCOL\" is short or its total is out of range";
        return false;
    }
    // The sign of the total is a format flag: -7 means up to seven primitives whose capsules and
    // spheres carry an extra inflation value.
    const bool extended = total < 0;
    total               = std::abs(total);
    std::vector<CCollisionPrimitive*> kept;
    auto                              Fail = [&](const char* why)
    {
        for (CCollisionPrimitive* p : kept)
            delete p;
        m_Why = why;
        return false;
    };
    s32 counted = 0;
    for (int kind = 0; kind < 3; ++kind)
    {
        // Each group may use what the earlier ones left of the total: with a total of 5 and 3
        // counted, the next count may be at most 2. This keeps the gathered list within the table
        // allocated below.
        s32 count = 0;
        if (!r.Read(count) || count < 0 || count > total - counted)
            return Fail("\"HCOL\" counts beyond its total or short");
        counted += count;
        for (int i = 0; i < count; ++i)
        {
            if (kind == 0)
            {
                auto*      c         = new CCollisionCapsule;
                float      inflation = 0.0f;
                const bool ok        = ReadBones(r, *c, m_SkeletonBones) && r.ReadVector(c->m_LocalCentre) &&
                                r.ReadVector(c->m_LocalHalfAxis) && r.Read(c->m_Radius) &&
                                (!extended || r.Read(inflation));
                if (!ok)
                {
                    delete c;
                    return Fail("\"HCOL\" capsule short or naming a bone the skeleton lacks");
                }
                c->m_Inflation         = ClampInflation(inflation);
                c->m_EffectiveRadius   = c->m_Radius;
                c->m_EffectiveRadiusSq = c->m_Radius * c->m_Radius;
                // Reaches from the centre to the far side of either end cap, for the quick
                // rejection in Intersect.
                c->m_BoundingRadius    = c->m_Radius + c->m_LocalHalfAxis.Length();
                c->m_BoundingRadiusSq  = c->m_BoundingRadius * c->m_BoundingRadius;
                // The lower bound keeps Intersect from dividing by zero when the half axis has no
                // length.
                c->m_HalfAxisLengthSq  = std::max(c->m_LocalHalfAxis.LengthSquared(), kLeastRadius);
                // A capsule with almost no radius is dropped only after all its values are read,
                // so the reader stands at the next entry. The primitive count may therefore end
                // below the total.
                if (c->m_Radius > kLeastRadius)
                    kept.push_back(c);
                else
                    delete c;
            }
            else if (kind == 1)
            {
                auto*      p = new CCollisionPlane;
                const bool ok =
                    ReadBones(r, *p, m_SkeletonBones) && r.ReadVector(p->m_LocalNormal) && r.Read(p->m_LocalDistance);
                if (!ok)
                {
                    delete p;
                    return Fail("\"HCOL\" plane short or naming a bone the skeleton lacks");
                }
                // The world plane starts as the local one, until Update replaces it.
                p->m_WorldNormal   = p->m_LocalNormal;
                p->m_WorldDistance = p->m_LocalDistance;
                kept.push_back(p);
            }
            else
            {
                auto*      s         = new CCollisionSphere;
                float      inflation = 0.0f;
                const bool ok        = ReadBones(r, *s, m_SkeletonBones) && r.ReadVector(s->m_LocalCentre) &&
                                r.Read(s->m_Radius) && (!extended || r.Read(inflation));
                if (!ok)
                {
                    delete s;
                    return Fail("\"HCOL\" sphere short or naming a bone the skeleton lacks");
                }
                s->m_Inflation         = ClampInflation(inflation);
                s->m_EffectiveRadius   = s->m_Radius;
                s->m_EffectiveRadiusSq = s->m_Radius * s->m_Radius;
                if (s->m_Radius > kLeastRadius)
                    kept.push_back(s);
                else
                    delete s;
            }
        }
    }
    // The extra entry is the floor plane's.
    m_Primitives.assign(size_t(total) + 1, nullptr);
    // Entries past the kept primitives stay null, and the first of them is the one Floor takes.
    std::copy(kept.begin(), kept.end(), m_Primitives.begin());
    m_PrimitiveCount = s32(kept.size());
    return true;
}

// The indices go into a local list and replace the triangles only when every one names an existing
// vertex. Each refusal still rebuilds the masks, so they match the now empty triangle list.
bool CHairExtension::ParseConnectivity(const u8* data, size_t bytes)
{
    m_TriangleCount = 0;
    m_Triangles.clear();
    HairChunkReader r{data, bytes};
    s32             count = 0;
    // A triangle takes 12 bytes, so the count is compared with the bytes left before memory is
    // allocated for it.
    if (!r.Read(count) || count < 0 || count > kMaxTriangles || size_t(count) * 12 > bytes - r.at)
    {
        m_Why = "\"HCON\" is short or its count is out of range";
        NormalBookkeeping();
        return false;
    }
    std::vector<s32> tris(size_t(count) * 3);
    for (s32& v : tris)
        if (!r.Read(v) || v < 0 || v >= m_VertexCount)
        {
            m_Why = "\"HCON\" names a vertex the hair does not hold";
            NormalBookkeeping();
            return false;
        }
    m_Triangles     = std::move(tris);
    m_TriangleCount = count;
    NormalBookkeeping();
    return true;
}

// Splits the vertices into nearly equal runs without gaps, since one batch's end is the next one's
// start. With 100 vertices and 3 batches the runs are 0 to 33, 33 to 66 and 66 to 100, ends
// excluded. Without batches the range is empty.
void CHairExtension::BatchRange(int g, int& first, int& end) const
{
    const u32 n = u32(m_VertexCount), b = u32(m_NormalBatchCount);
    first = b ? int(u32(g) * n / b) : 0;
    end   = b ? int(u32(g + 1) * n / b) : 0;
}

// Must run again whenever the triangles, the vertex count or the batch count change, since
// CalculateNormals uses the masks to skip triangles.
void CHairExtension::NormalBookkeeping()
{
    m_TriangleMasks.assign(size_t(m_TriangleCount), 0);
    // Each vertex's batch bit, then each triangle's the union of its three.
    std::vector<u32> bitOf(size_t(std::max(m_VertexCount, 0)), 0);
    // A mask has 32 bits, so batches 1 and 33 share one. That costs some needless triangle work
    // but no wrong normals, because CalculateNormals also checks each vertex against the batch's
    // range.
    for (int g = 0; g < m_NormalBatchCount; ++g)
    {
        int first = 0, end = 0;
        BatchRange(g, first, end);
        for (int v = first; v < end && v < m_VertexCount; ++v)
            bitOf[size_t(v)] = 1u << (g % 32);
    }
    for (int t = 0; t < m_TriangleCount; ++t)
        for (int k = 0; k < 3; ++k)
        {
            const s32 v = m_Triangles[size_t(3 * t + k)];
            if (v >= 0 && v < m_VertexCount)
                m_TriangleMasks[size_t(t)] |= bitOf[size_t(v)];
        }
}

// Velocity is implied by the distance between the current and previous positions, scaled by the
// damping. T is a scaled step and not seconds: a time scale of 30 at 60 steps gives 0.5, so a
// gravity of -0.02 adds -0.005 per step.
void CHairExtension::Verlet(float t)
{
    const vector3 push = m_Acceleration * (t * t);
    for (int i = 0; i < m_VertexCount; ++i)
    {
        const vector3 current = m_pCurrent[i];
        m_pCurrent[i]         = current + (current - m_pPrevious[i]) * m_Damping + push;
        m_pPrevious[i]        = current;
    }
}

// Primitives are handled in table order, so a later one sees vertices already moved by earlier
// ones. HISTORY needs an entry for each primitive that gets updated.
void CHairExtension::ProcessCollision(const matrix4* bones, vector4* history)
{
    for (int p = 0; p < m_PrimitiveCount; ++p)
    {
        CCollisionPrimitive* prim = m_Primitives[size_t(p)];
        if (!prim)
            continue;
        // The floor is already given in world space and has no bones, so Update would turn it into
        // the plane y = 0. It may also lie past the end of a history sized before it was added.
        if (p != m_FloorIndex)
            prim->Update(bones, history + p);
        // Setting the previous position to the corrected one removes the vertex's velocity, so it
        // does not bounce off or keep pressing in.
        for (int i = 0; i < m_VertexCount; ++i)
            if (!(m_Flexibility[size_t(i)] < kCollideFlexible) && prim->Intersect(&m_pCurrent[i], &m_pCurrent[i]))
                m_pPrevious[i] = m_pCurrent[i];
    }
}

// Rebuilds one batch per call, so with 3 batches a vertex's normal is refreshed on every third
// call and keeps its old value in between.
void CHairExtension::CalculateNormals(bool)
{
    const int b = m_NormalBatchCount;
    if (b <= 0)
        return;
    if (++m_NormalBatch >= b)
        m_NormalBatch = 0;
    int first = 0, end = 0;
    BatchRange(m_NormalBatch, first, end);
    for (int v = first; v < end; ++v)
    {
        m_FaceCounters[size_t(v)] = 0;
        m_pNormals[v]             = vector3(0, 0, 0);
    }
    const u32 bit = 1u << (m_NormalBatch % 32);
    for (int t = 0; t < m_TriangleCount; ++t)
    {
        if (!(m_TriangleMasks[size_t(t)] & bit))
            continue;
        const s32*     tri = &m_Triangles[size_t(3 * t)];
        const vector3 &p0 = m_pCurrent[tri[0]], &p1 = m_pCurrent[tri[1]], &p2 = m_pCurrent[tri[2]];
        // The face normal follows the winding: (0,0,0), (1,0,0), (0,1,0) gives +z. It is
        // normalised before summing, so large and small triangles count alike.
        vector3        n = (p0 - p1).Cross(p1 - p2);
        if (!NormaliseRescued(n))
        {
            // A triangle collapsed to a line or point counts as facing up, so its vertices still
            // get a usable normal.
            n = vector3(0, 1, 0);
            x_printf("oh bastard\n");
        }
        // A triangle can straddle two batches, and its vertices outside this one must keep their
        // sums and counts untouched.
        for (int k = 0; k < 3; ++k)
            if (tri[k] >= first && tri[k] < end)
            {
                m_pNormals[tri[k]] += n;
                ++m_FaceCounters[size_t(tri[k])];
            }
    }
    for (int v = first; v < end; ++v)
    {
        const s32 count = m_FaceCounters[size_t(v)];
        vector3   n     = m_pNormals[v];
        if (count)
            n *= 1.0f / float(count);
        // A vertex without triangles, or whose face normals cancel out, gets the up vector.
        m_pNormals[v] = count && NormaliseRescued(n) ? n : vector3(0, 1, 0);
    }
}

// Vertex 0 stands for the whole set: if it moved more than about 1.41 units in the last step, the
// velocity of all vertices is dropped while their positions stay.
void CHairExtension::CheckForInsaneVelocity()
{
    if (m_VertexCount <= 0 || (m_pCurrent[0] - m_pPrevious[0]).LengthSquared() <= 2.0f)
        return;
    x_printf(" zeroing out cloth velocity \n");
    for (int i = 0; i < m_VertexCount; ++i)
        m_pPrevious[i] = m_pCurrent[i];
}

void CHairExtension::OccasionalBreeze(unsigned int frame)
{
    // Frames 0 to 59 get a push along x, frames 60 to 1199 none, and frame 1200 starts over. The
    // whole acceleration is replaced, gravity included.
    m_Acceleration = vector3((frame / 60) % 20 == 0 ? 0.4f : 0.0f, m_Gravity, 0.0f);
}

void CHairExtension::Floor(int enable, const vector4& plane)
{
    // Without a primitive table there is no entry to hold a floor.
    if (m_Primitives.empty())
        return;
    if (!enable)
    {
        // The entry is kept, so enabling the floor again reuses it instead of needing another
        // spare one.
        if (m_FloorIndex >= 0)
            static_cast<CCollisionPlane*>(m_Primitives[size_t(m_FloorIndex)])->m_Enabled = 0;
        return;
    }
    if (m_FloorIndex < 0)
    {
        if (size_t(m_PrimitiveCount) >= m_Primitives.size())
            return;
        m_FloorIndex                       = m_PrimitiveCount++;
        m_Primitives[size_t(m_FloorIndex)] = new CCollisionPlane;
    }
    auto* floor          = static_cast<CCollisionPlane*>(m_Primitives[size_t(m_FloorIndex)]);
    // Points with normal . point + w below zero count as under the floor: (0, 1, 0, -2) is a floor
    // at height 2. The normal is stored as given and has to be of unit length, since Intersect
    // scales its push by it.
    floor->m_LocalNormal = floor->m_WorldNormal = vector3(plane.x, plane.y, plane.z);
    floor->m_LocalDistance = floor->m_WorldDistance = plane.w;
    floor->m_Enabled                                = 1;
}

// Shows the world shapes as the last Update left them; BONES only serves to place the plane's
// marker near its first bone.
void CHairExtension::DrawCollision(const matrix4* bones)
{
    static const float kCross[21][2] = {
        {-1.5f, 1.5f},  {-0.5f, 1.5f},  {-0.5f, 0.5f},  {0.5f, 0.5f},   {0.5f, 1.5f},  {1.5f, 1.5f},  {1.5f, 0.5f},
        {0.5f, 0.5f},   {0.5f, -0.5f},  {1.5f, -0.5f},  {1.5f, -1.5f},  {0.5f, -1.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f},
        {-0.5f, -1.5f}, {-1.5f, -1.5f}, {-1.5f, -0.5f}, {-0.5f, -0.5f}, {-0.5f, 0.5f}, {-1.5f, 0.5f}, {-1.5f, 1.5f}};
    int green = 0;
    for (int k = 0; k < m_PrimitiveCount; ++k)
    {
        const CCollisionPrimitive* p = m_Primitives[size_t(k)];
        const u8                   g = u8(green);
        // The tint tells neighbouring primitives apart: green runs 0, 50 and so on to 250, then
        // wraps to 45.
        green += 50;
        if (green >= 256)
            green -= 255;
        if (!p)
            continue;
        DRAW_SetL2W(nullptr, nullptr);
        if (p->m_Type == CCollisionPrimitive::TYPE_CAPSULE)
        {
            const auto& c = *static_cast<const CCollisionCapsule*>(p);
            const color col(80, g, 140, 255);
            Rendering::RenderSphereWireFrame(c.m_WorldCentre + c.m_WorldHalfAxis, c.m_EffectiveRadius, col, 12.0f);
            Rendering::RenderSphereWireFrame(c.m_WorldCentre - c.m_WorldHalfAxis, c.m_EffectiveRadius, col, 12.0f);
            Rendering::RenderSphereWireFrame(c.m_WorldCentre, c.m_EffectiveRadius, col, 12.0f);
        }
        else if (p->m_Type == CCollisionPrimitive::TYPE_SPHERE)
        {
            const auto& s = *static_cast<const CCollisionSphere*>(p);
            Rendering::RenderSphereWireFrame(s.m_WorldCentre, s.m_EffectiveRadius, color(255, g, 0, 255), 12.0f);
        }
        else if (p->m_Type == CCollisionPrimitive::TYPE_PLANE)
        {
            const auto&   pl = *static_cast<const CCollisionPlane*>(p);
            const vector3 n  = pl.m_WorldNormal;
            matrix4       m;
            m.SetRotationX(-std::atan2(n.y, std::sqrt(n.x * n.x + n.z * n.z)));
            m.RotateY(std::atan2(n.x, n.z));
            const vector3 origin =
                bones && pl.m_BoneCount > 0 ? bones[pl.m_BoneIndices[0]].GetTranslation() : vector3(0, 0, 0);
            // Drops the bone's position onto the plane. With normal (0, 1, 0), distance -2 and a
            // bone at (3, 5, 0) the marker lands at (3, 2, 0).
            m.SetTranslation(origin - n * (n.Dot(origin) + pl.m_WorldDistance));
            vector3 points[40];
            color   colours[40];
            for (int s = 0; s < 20; ++s)
                for (int e = 0; e < 2; ++e)
                {
                    // The 21 outline points form 20 segments, each contributing its two ends to
                    // the line list.
                    points[2 * s + e]  = m.TransformPoint(vector3(kCross[s + e][0], kCross[s + e][1], 0.0f));
                    colours[2 * s + e] = color(180, g, 40, 255);
                }
            Rendering::RenderLines(40, points, colours, 1);
        }
    }
}

bool CCollisionSphere::Intersect(vector3* result, vector3* point)
{
    const vector3 q  = *point - m_WorldCentre;
    // A point closer than about 0.03 to the centre has no usable direction and is pushed out along
    // +x. The offset is taken before RESULT is written, so both arguments may be the same vector.
    const float   q2 = q.LengthSquared();
    if (!(q2 < m_EffectiveRadiusSq))
        return false;
    *result = q2 < 0.001f ? m_WorldCentre + vector3(m_EffectiveRadius, 0, 0)
                          : m_WorldCentre + q * (m_EffectiveRadius / std::sqrt(q2));
    return true;
}

void CCollisionSphere::Update(const matrix4* bones, vector4* history)
{
    m_WorldCentre       = BonePoint(*this, bones, m_LocalCentre);
    // A moving sphere swells so that fast vertices are less likely to slip through: radius 2 with
    // inflation 0.5 and a movement of 1 in both this and the last update gives 3.
    m_EffectiveRadius   = m_Radius + m_Inflation * Movement(history, m_WorldCentre);
    m_EffectiveRadiusSq = m_EffectiveRadius * m_EffectiveRadius;
}

bool CCollisionCapsule::Intersect(vector3* result, vector3* point)
{
    const vector3 q = *point - m_WorldCentre;
    if (!(q.LengthSquared() < m_BoundingRadiusSq))
        return false;
    // Position of the nearest axis point in half axis lengths: 0 is the centre and 1 or -1 an end.
    // Beyond the ends the point is tested against the end's sphere, between them against the
    // distance to the axis.
    const float t = q.Dot(m_WorldHalfAxis) / m_HalfAxisLengthSq;
    if (t >= 1.0f || t <= -1.0f)
    {
        const float   side = t >= 1.0f ? 1.0f : -1.0f;
        const vector3 end  = m_WorldCentre + m_WorldHalfAxis * side;
        const vector3 e    = q - m_WorldHalfAxis * side;
        const float   e2   = e.LengthSquared();
        if (!(e2 < m_EffectiveRadiusSq))
            return false;
        *result = e2 < 0.0001f ? end + m_WorldHalfAxis * (side * m_EffectiveRadius / m_BoundingRadius)
                               : end + e * (m_EffectiveRadius / std::sqrt(e2));
        return true;
    }
    const vector3 a  = m_WorldCentre + m_WorldHalfAxis * t;
    const vector3 e  = *point - a;
    const float   e2 = e.LengthSquared();
    if (!(e2 <= m_EffectiveRadiusSq))
        return false;
    *result = e2 < 0.0001f ? a + vector3(m_EffectiveRadius, 0, 0) : a + e * (m_EffectiveRadius / std::sqrt(e2));
    return true;
}

void CCollisionCapsule::Update(const matrix4* bones, vector4* history)
{
    m_WorldCentre       = BonePoint(*this, bones, m_LocalCentre);
    // The half axis is the carried tip minus the carried centre, so the bones' translations cancel
    // out.
    m_WorldHalfAxis     = BonePoint(*this, bones, m_LocalCentre + m_LocalHalfAxis) - m_WorldCentre;
    m_EffectiveRadius   = m_Radius + m_Inflation * Movement(history, m_WorldCentre);
    m_EffectiveRadiusSq = m_EffectiveRadius * m_EffectiveRadius;
}

bool CCollisionPlane::Intersect(vector3* result, vector3* point)
{
    if (!m_Enabled)
        return false;
    // Signed distance to the plane, negative behind it. For the floor at height 2, a point at
    // height 1.5 gives -0.5 and is lifted to 2; a depth up to 0.0001 is ignored.
    const float s = m_WorldNormal.Dot(*point) + m_WorldDistance;
    if (!(s < -0.0001f))
        return false;
    *result = *point - m_WorldNormal * s;
    return true;
}

void CCollisionPlane::Update(const matrix4* bones, vector4*)
{
    vector3 n(0, 0, 0);
    float   d = 0.0f;
    for (int b = 0; b < m_BoneCount; ++b)
    {
        const matrix4& m = bones[m_BoneIndices[b]];
        const vector3  r = m.TransformDirection(m_LocalNormal);
        n += r * m_BoneWeights[b];
        // Moves the plane's distance along with the bone: an upward plane with local distance 0 on
        // a bone at height 3 gets -3, which is the plane y = 3.
        d += (m_LocalDistance - r.Dot(m.GetTranslation())) * m_BoneWeights[b];
    }
    // Blended normals come out shorter than one, so the normal and distance are divided by the
    // same length, which keeps the plane where it is. Without bones, or with normals that cancel,
    // the plane faces up.
    const float length = n.Length();
    if (length < 0.0001f)
        n.y = 1.0f;
    else
    {
        n *= 1.0f / length;
        d /= length;
    }
    m_WorldNormal   = n;
    m_WorldDistance = d;
}
