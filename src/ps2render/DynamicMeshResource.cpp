/*
 * Loads a skinned mesh's skeleton, materials, vertices, triangle groups and optional morph targets
 * from an Iff. Load checks the version and target type first, then reads skeleton and materials
 * ahead of the geometry, because ReadVertices checks bone and material indices against them, and
 * ReadMorphs in turn checks against the vertices. Both readers report failure through a reason
 * string, which Load logs before calling Clear to drop the partial geometry.
 */
#include "ps2render/DynamicMeshResource.h"

#include "base/Iff.h"
#include "base/x_printf.h"
#include "game/GameServices.h"
#include "ps2render/MorphTargets.h"
#include "render/MaterialManager.h"
#include "render/RenderManager.h"

#include <cmath>
#include <cstring>

namespace
{
const float kVersion    = 3.1f;
const u32   kTargetType = 2;
} // namespace

CDynamicMeshResource::~CDynamicMeshResource() = default;

// The readers append as they go, so a refusal midway leaves partly filled arrays that must be
// emptied here. The skeleton and materials stay loaded.
void CDynamicMeshResource::Clear()
{
    m_Positions.clear();
    m_Normals.clear();
    m_UVs.clear();
    m_Colours.clear();
    m_Bones.clear();
    m_Indices.clear();
    m_Groups.clear();
    delete m_pMorphTargets;
    m_pMorphTargets = nullptr;
    m_TriangleTotal = 0;
}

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
    // The exact float comparison holds only for the same 32-bit value as kVersion. Without a VERS
    // chunk the version stays 0.0 and the mesh is refused.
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
        // This count feeds just the render manager's running total; the mesh's own total is summed
        // from its groups in ReadVertices.
        s32 triangles = 0;
        iff->readMisc(triangles);
        iff->exitChunk();
        if (g_pRenderManager && triangles > 0)
            g_pRenderManager->m_RunningTotals[1] += triangles;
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
    // A damaged skeleton leaves an empty one: the mesh draws nothing.
    m_Skeleton.Load(*iff);
    // Without a material manager nothing is added to the list, and ReadVertices refuses a group
    // whose material is not in it.
    if (g_pMaterialManager)
        g_pMaterialManager->Load(*iff, m_Materials, nullptr, this, MESH_TYPE_DYNAMIC, &m_Timers);
    const char* why = nullptr;
    if (!iff->seekFirstChunk("RVTX", 0))
        return; // a skeleton and materials only: nothing to draw
    bool ok = ReadVertices(*iff, why);
    // The chunk is left before ok is examined, so the Iff is back outside it whether reading
    // succeeded or not; the MORP form below is handled the same way.
    iff->exitChunk();
    if (ok && iff->seekFirstForm("MORP", 0))
    {
        ok = ReadMorphs(*iff, why);
        iff->exitForm();
    }
    if (!ok)
    {
        GameServices::LogWarning("Dynamic mesh in %s: refused: %s\n", iff->GetName(), why);
        Clear();
    }
}

bool CDynamicMeshResource::ReadVertices(Iff& iff, const char*& why)
{
    // Holds the bytes still unread in the chunk. Counts from the file are checked against it
    // before arrays are sized by them.
    long long left      = iff.chunkLength();
    u32       header[3] = {};
    if (left < long(sizeof header) || iff.readMisc(header, int(sizeof header)) != int(sizeof header))
    {
        why = "short vertex header";
        return false;
    }
    left -= long(sizeof header);
    const u32 version = header[0], vertices = header[1], groups = header[2];
    if (version != 1)
    {
        why = "unknown vertex chunk version";
        return false;
    }
    // A record takes 40 bytes: eight floats, four colour bytes and the bone, so 100 vertices need
    // 4000 bytes. The product is taken in 64 bits because a 32-bit one could wrap and pass the
    // test.
    if (vertices > MAX_VERTICES || (long long)vertices * VERTEX_BYTES > left)
    {
        why = "vertex count beyond the chunk";
        return false;
    }
    struct Stored
    {
        f32 p[3], n[3], uv[2];
        u8  c[4];
        s32 bone;
    };
    static_assert(sizeof(Stored) == VERTEX_BYTES, "stored layout");
    std::vector<Stored> stored(vertices);
    if (vertices)
        iff.readMisc(stored.data(), int(vertices * VERTEX_BYTES));
    left -= (long long)vertices * VERTEX_BYTES;
    const int bones = m_Skeleton.GetNumBones();
    vector3   lo(0, 0, 0), hi(0, 0, 0);
    for (u32 i = 0; i < vertices; ++i)
    {
        const Stored& s = stored[i];
        if (s.bone < 0 || s.bone >= bones)
        {
            why = "a vertex's bone is outside the skeleton";
            return false;
        }
        const vector3 p(s.p[0], s.p[1], s.p[2]);
        if (i == 0)
            lo = hi = p;
        for (int a = 0; a < 3; ++a)
        {
            lo[a] = p[a] < lo[a] ? p[a] : lo[a];
            hi[a] = p[a] > hi[a] ? p[a] : hi[a];
        }
        m_Positions.push_back(p);
        m_Normals.push_back(vector3(s.n[0], s.n[1], s.n[2]));
        m_UVs.push_back(vector2(s.uv[0], s.uv[1]));
        // As the static mesh: 255 reaches the GS as 128, a texture's own
        // brightness.
        m_Colours.push_back(color(u8(s.c[0] * 192 / 255), u8(s.c[1] * 192 / 255), u8(s.c[2] * 192 / 255), s.c[3]));
        m_Bones.push_back(s16(s.bone));
    }
    // The group count needs no limit of its own: every group uses up eight bytes for its head, so
    // too large a count ends when the bytes run out.
    for (u32 g = 0; g < groups; ++g)
    {
        s32 head[2] = {};
        if (left < long(sizeof head))
        {
            why = "group count beyond the chunk";
            return false;
        }
        iff.readMisc(head, int(sizeof head));
        left -= long(sizeof head);
        if (head[0] < 0 || head[0] >= m_Materials.Size())
        {
            why = "a group's material is not in the material list";
            return false;
        }
        // A triangle is three 4-byte indices, so 10 triangles need 120 bytes. The second test caps
        // the corners of all groups together, not those of one group.
        if (head[1] < 0 || (long long)head[1] * 12 > left ||
            (long long)m_Indices.size() + (long long)head[1] * 3 > 3LL * MAX_VERTICES)
        {
            why = "a group's triangle count is beyond the chunk";
            return false;
        }
        CImmediateGroup group;
        group.m_Material       = head[0];
        group.m_GlobalMaterial = m_Materials.m_Entries[size_t(head[0])].m_Material;
        group.m_First          = s32(m_Indices.size());
        group.m_Triangles      = head[1];
        const size_t at        = m_Indices.size();
        m_Indices.resize(at + size_t(head[1]) * 3);
        // An empty group is still recorded but reads nothing, since its first index would lie past
        // the end of the array.
        if (head[1])
            iff.readMisc(&m_Indices[at], head[1] * 12);
        left -= (long long)head[1] * 12;
        for (size_t i = at; i < m_Indices.size(); ++i)
            if (m_Indices[i] >= vertices)
            {
                why = "a corner names no vertex";
                return false;
            }
        m_TriangleTotal += head[1];
        m_Groups.push_back(group);
    }
    // Corners without a normal take their triangle's face normal, so that
    // they can be lit.
    for (size_t t = 0; t + 2 < m_Indices.size(); t += 3)
    {
        // The face normal is the cross product of two edges from the first corner, scaled to unit
        // length; a degenerate triangle takes (0, 1, 0) rather than dividing by almost zero. A
        // shared vertex keeps the normal of the first triangle that reaches it, because by the
        // next one its normal is no longer zero.
        const vector3& a    = m_Positions[m_Indices[t]];
        vector3        face = (m_Positions[m_Indices[t + 1]] - a).Cross(m_Positions[m_Indices[t + 2]] - a);
        const float    l2   = face.LengthSquared();
        face                = l2 > 1e-20f ? face * (1.0f / std::sqrt(l2)) : vector3(0, 1, 0);
        for (size_t v = t; v < t + 3; ++v)
            if (m_Normals[m_Indices[v]].LengthSquared() < 1e-12f)
                m_Normals[m_Indices[v]] = face;
    }
    // The sphere encloses the bounding box of the stored positions: extents of (2, 3, 6) have a
    // diagonal of 7 and so a radius of 3.5. With no vertices, centre and radius are zero.
    m_SphereCentre = (lo + hi) * 0.5f;
    m_SphereRadius = (hi - lo).Length() * 0.5f;
    return true;
}

bool CDynamicMeshResource::ReadMorphs(Iff& iff, const char*& why)
{
    delete m_pMorphTargets;
    CMorphTargets* targets = new CMorphTargets;
    // The member takes ownership before loading starts, so after a failure Clear finds the targets
    // and deletes them.
    m_pMorphTargets        = targets;
    if (!targets->Load(iff))
    {
        why = "morph targets whose counts do not fit their chunk";
        return false;
    }
    if (!targets->Consistent(int(m_Positions.size())))
    {
        why = "morph targets naming entries, ranges or vertices they do not hold";
        return false;
    }
    return true;
}
