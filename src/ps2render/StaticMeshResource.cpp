/*
 * Loads a static mesh's materials and unpacks its vertex chunk into flat arrays of corners, where
 * each group marks its run by first corner and triangle count. The materials are read first
 * because the groups are checked and resolved against that list. ReadVertices tests each count
 * before reading by it, and when it refuses the chunk, Load clears whatever was already unpacked.
 * From then on the show and hide calls move the groups' render counts, which decide what is drawn.
 */
#include "ps2render/StaticMeshResource.h"

#include "base/Iff.h"
#include "base/x_printf.h"
#include "game/GameServices.h"
#include "render/MaterialManager.h"

#include <cmath>
#include <cstring>

CStaticMeshResource::~CStaticMeshResource() = default;

void CStaticMeshResource::Load(Iff* iff, int, signed char)
{
    if (!iff)
        return;
    if (g_pMaterialManager)
        g_pMaterialManager->Load(*iff, m_Materials, nullptr, this, MESH_TYPE_STATIC, &m_Timers);
    const char* why = nullptr;
    if (!iff->seekFirstChunk("PVTX", 0))
        return; // materials only: nothing to draw
    // Every path that answers false sets the reason first, so the warning below has a text to
    // print.
    const bool ok = ReadVertices(*iff, why);
    iff->exitChunk();
    if (!ok)
    {
        GameServices::LogWarning("Static mesh in %s: vertex chunk refused: %s\n", iff->GetName(), why);
        m_Positions.clear();
        m_Normals.clear();
        m_UVs.clear();
        m_Colours.clear();
        m_Groups.clear();
        m_TriangleTotal = 0;
        m_SubspaceCount = 0;
    }
}

bool CStaticMeshResource::ReadVertices(Iff& iff, const char*& why)
{
    // Holds the unread bytes of the chunk and is lowered after each read, so that every count can
    // be tested against what is really left. It is 64 bits wide so that the products compared with
    // it do not wrap.
    long long left      = iff.chunkLength();
    u32       header[4] = {};
    if (left < long(sizeof header) || iff.readMisc(header, int(sizeof header)) != int(sizeof header))
    {
        why = "short header";
        return false;
    }
    left -= long(sizeof header);
    const u32 version = header[0], vertices = header[1], groups = header[2], subspaces = header[3];
    if (version != 1)
    {
        why = "unknown version";
        return false;
    }
    if (vertices > MAX_VERTICES || (long long)vertices * VERTEX_BYTES > left)
    {
        why = "vertex count beyond the chunk";
        return false;
    }
    if (subspaces > 0x7FFF)
    {
        why = "subspace count out of range";
        return false;
    }
    // The stored vertices, then the groups: each group's corners are copied
    // out so the drawing walks plain arrays.
    struct Stored
    {
        f32 p[3], n[3], uv[2];
        u8  c[4];
    };
    // The array is filled straight from the file, so the layout has to match it: eight floats and
    // four bytes make 36.
    static_assert(sizeof(Stored) == VERTEX_BYTES, "stored layout");
    std::vector<Stored> stored(vertices);
    if (vertices)
        iff.readMisc(stored.data(), int(vertices * VERTEX_BYTES));
    left -= (long long)vertices * VERTEX_BYTES;
    // Multiplied in 64 bits: 400 million groups would need 4.8 billion bytes, which wraps in 32
    // bits and could pass the test.
    if ((long long)groups * 12 > left)
    {
        why = "group count beyond the chunk";
        return false;
    }
    vector3 lo(0, 0, 0), hi(0, 0, 0);
    for (u32 g = 0; g < groups; ++g)
    {
        // Tested again for each group, because the indices of earlier groups use up bytes that the
        // first test counted as room for headers.
        if (left < 12)
        {
            why = "group count beyond the chunk";
            return false;
        }
        s32 head[3] = {};
        iff.readMisc(head, int(sizeof head));
        left -= 12;
        Group group;
        group.m_Material = head[0];
        group.m_Subspace = head[1];
        if (head[0] < 0 || head[0] >= m_Materials.Size())
        {
            why = "a group's material is not in the material list";
            return false;
        }
        if (head[1] < 0 || u32(head[1]) >= subspaces)
        {
            why = "a group's subspace is out of range";
            return false;
        }
        // A triangle takes three indices of four bytes, so 10 triangles need 120 bytes. The corner
        // total has its own bound, since many indices may repeat a few vertices and unpack to far
        // more data than was stored.
        if (head[2] < 0 || (long long)head[2] * 12 > left ||
            (long long)m_Positions.size() + (long long)head[2] * 3 > 3LL * MAX_VERTICES)
        {
            why = "a group's triangle count is beyond the chunk";
            return false;
        }
        // Resolved once from list slot to global number; the slot is kept too, for the scale and
        // the timers.
        group.m_GlobalMaterial = m_Materials.m_Entries[size_t(head[0])].m_Material;
        // Taken before any corner is added, so it names the group's first one.
        group.m_First          = s32(m_Positions.size());
        group.m_Triangles      = head[2];
        std::vector<u32> indices(size_t(head[2]) * 3);
        if (!indices.empty())
            iff.readMisc(indices.data(), int(indices.size() * 4));
        left -= (long long)indices.size() * 4;
        for (u32 i : indices)
        {
            if (i >= vertices)
            {
                why = "a corner names no vertex";
                return false;
            }
            // The box starts at the first corner used, not at the origin, which may lie far from
            // the mesh. Vertices that no corner names do not widen it.
            const Stored& s = stored[i];
            const vector3 p(s.p[0], s.p[1], s.p[2]);
            if (m_Positions.empty())
                lo = hi = p;
            for (int a = 0; a < 3; ++a)
            {
                lo[a] = p[a] < lo[a] ? p[a] : lo[a];
                hi[a] = p[a] > hi[a] ? p[a] : hi[a];
            }
            m_Positions.push_back(p);
            m_Normals.push_back(vector3(s.n[0], s.n[1], s.n[2]));
            m_UVs.push_back(vector2(s.uv[0], s.uv[1]));
            // The drawing scales colours by two thirds (alpha by a half):
            // 255 reaches the GS as 128, a texture's own brightness.
            m_Colours.push_back(color(u8(s.c[0] * 192 / 255), u8(s.c[1] * 192 / 255), u8(s.c[2] * 192 / 255),
                                      u8(s.c[3] == 255 ? 255 : s.c[3])));
        }
        // Corners without a normal take their triangle's face normal
        // (counter-clockwise seen from the front), so that they can be lit.
        for (size_t t = size_t(group.m_First); t + 2 < m_Positions.size(); t += 3)
        {
            vector3     face = (m_Positions[t + 1] - m_Positions[t]).Cross(m_Positions[t + 2] - m_Positions[t]);
            const float l2   = face.LengthSquared();
            // A triangle without area has no direction to give, so its corners get a fixed upward
            // normal instead of a division by zero.
            face             = l2 > 1e-20f ? face * (1.0f / std::sqrt(l2)) : vector3(0, 1, 0);
            for (size_t v = t; v < t + 3; ++v)
                if (m_Normals[v].LengthSquared() < 1e-12f)
                    m_Normals[v] = face;
        }
        m_TriangleTotal += head[2];
        m_Groups.push_back(group);
    }
    m_SubspaceCount = s32(subspaces);
    // Half the box's diagonal reaches every corner, though a tighter sphere may exist: a box of 2
    // by 2 by 2 gives a radius of about 1.73. Without triangles both stay zero.
    m_SphereCentre  = (lo + hi) * 0.5f;
    m_SphereRadius  = (hi - lo).Length() * 0.5f;
    return true;
}

void CStaticMeshResource::AccumulateRenderForSubspaceIDs(int enable, int count, const int* ids)
{
    x_printf("%s subspace%s", enable ? "Enabling" : "Disabling", count >= 2 ? "s" : "");
    for (int i = 0; ids && i < count; ++i)
        x_printf("%s %i", i ? "," : "", ids[i]);
    x_printf("\n");
    if (count <= 0 || !ids)
        return;
    // The break after a match makes an id listed twice count once: hiding 3 and 3 in one call
    // lowers a group of subspace 3 by one, and a single show undoes it.
    for (Group& g : m_Groups)
        for (int i = 0; i < count; ++i)
            if (g.m_Subspace == ids[i])
            {
                g.m_RenderCount += enable ? 1 : -1;
                break;
            }
}
