/*
 * Finds out on the CPU whether a portal's pane would be clipped away whole. DrawsNothing first
 * rules out panes that draw by other means than a plain static mesh, picks the clip planes that
 * can be relied on, and builds the local-to-clip matrix. It then runs PacketOutside over the
 * mesh's chunks, which walks the VU1 commands in each packet and ANDs the outcodes of the
 * vertices. A bit that survives to the end is a plane the whole pane lies beyond; input that
 * cannot be read ends in 0, meaning the pane may draw.
 */
#include "world/PortalPane.h"

#include "actors/Actor.h"
#include "actors/ActorBehaviour.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/E_States.h"
#include "engine/gfx/view.h"
#include "ps2render/meshes/StaticMesh.h"
#include "ps2render/meshes/StaticMeshResource.h"
#include "ps2render/vu1/Vu1Packets.h"
#include "ps2render/vu1/VuTransformCode.h"
#include "render/Geometry.h"
#include "render/Mesh.h"

#include <cmath>
#include <cstring>

namespace
{
struct PaneQword
{
    u32 x, y, z, w;
};

// The planes a clip-space point is past by more than rounding could move it.
u32 ClearlyOutside(float x, float y, float z, float w)
{
    // The margin grows with the size of the values. With w = 1, a = 1.0001 exceeds w by 0.0001,
    // below the margin of about 0.0002, and does not count as past; a = 1.001 does.
    const auto past = [w](float a) { return a - w > 1e-4f * (std::fabs(a) + std::fabs(w)) + 1e-6f; };
    return (past(y) ? 1u : 0u) | (past(-y) ? 2u : 0u) | (past(x) ? 4u : 0u) | (past(-x) ? 8u : 0u) |
           (past(z) ? 16u : 0u) | (past(-z) ? 32u : 0u);
}

float AsFloat(u32 bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
} // namespace

u32 PortalPane::PacketOutside(const u8* packet, u32 bytes, const matrix4& m, u32 planes)
{
    if (!packet)
        return 0;
    const u32 n         = bytes / 16;
    // Bits are only ever cleared from here on. A vertex with outcode 5 (+y and +x) and one with 4
    // (+x) leave 4; outcodes 1 and 4 leave 0, since a triangle between them may cross the screen.
    u32       all       = planes;
    bool      anyVertex = false;
    for (u32 i = 0; i < n && all; ++i)
    {
        PaneQword q;
        std::memcpy(&q, packet + 16 * i, sizeof q);
        const u32 mscal = VIF_CODE_MSCAL;
        if (q.y == 0 && q.z == 0 &&
            ((q.x == 0 && (q.w == 0 || (q.w & 0x7F000000u) == mscal)) || (q.w == 0 && (q.x & 0x7F000000u) == mscal)))
            continue; // padding and the program's start
        if ((q.w & 0x7F000000u) != VIF_UNPACK_V4_32 || (q.w & 0x3FFu) != 0 || q.x != 0 || q.y != 0)
            return 0; // not the layout read here
        const u32 count = (q.w >> 16) & 0xFF;
        if (count == 0 || i + 1 + count > n)
            return 0;
        const u8* body        = packet + 16 * (i + 1);
        bool      transformed = false, kicked = false, finished = false;
        for (u32 c = 0; c < count; ++c)
        {
            PaneQword cmd;
            std::memcpy(&cmd, body + 16 * c, sizeof cmd);
            if (cmd.x == COMMAND_TRANSFORM)
            {
                const u32 verts = cmd.y & 0x3FF;
                // A vertex takes three quadwords, with its position in the third. With count 40,
                // cmd.z 10 and 10 vertices, the last position read is at 10 + 27 + 2 = 39, just
                // inside the block.
                if (cmd.z > count || 3 * verts > count - cmd.z) // no wrap on a huge offset
                    return 0;
                for (u32 v = 0; v < verts; ++v)
                {
                    PaneQword p;
                    std::memcpy(&p, body + 16 * (cmd.z + 3 * v + 2), sizeof p);
                    const float x = AsFloat(p.x), y = AsFloat(p.y), z = AsFloat(p.z);
                    const float cx = x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0];
                    const float cy = x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1];
                    const float cz = x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2];
                    const float cw = x * m.m[0][3] + y * m.m[1][3] + z * m.m[2][3] + m.m[3][3];
                    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(cz) || !std::isfinite(cw))
                        return 0;
                    all &= ClearlyOutside(cx, cy, cz, cw);
                }
                transformed = true;
                anyVertex   = true;
            }
            else if (cmd.x == COMMAND_KICK || cmd.x == COMMAND_SHADOW_KICK)
                kicked = true;
            else if (cmd.x == COMMAND_FINISHED)
            {
                finished = true;
                break;
            }
            else if (cmd.x != COMMAND_FRUSTUM_CHECK && cmd.x != COMMAND_DO_LIGHTING && cmd.x != COMMAND_ENV_MAPPING &&
                     cmd.x != COMMAND_SHADOW_PROJ && cmd.x != COMMAND_UV_SCROLLING && cmd.x != COMMAND_LOAD_EXTRA_UVS &&
                     cmd.x != COMMAND_GEN_SPECULAR_UV)
                return 0; // may change the matrix or draw by other means
        }
        if (!finished || (kicked && !transformed))
            return 0; // its slots hold what another program left
        // i stands on the block's header; this puts it on the last body quadword, and the loop's
        // ++i then reaches the next header.
        i += count;
    }
    // A packet with no transform at all, such as pure padding, says nothing about the pane, so the
    // untouched mask is not returned.
    return anyVertex ? all : 0;
}

bool PortalPane::DrawsNothing(const CActor& pane)
{
    if (!pane.m_Children.empty() || pane.m_Behaviours[CActorBehaviour::KIND_RENDERED])
        return false;
    CMesh*                     mesh = pane.m_pGeometry ? pane.m_pGeometry->m_pMesh : nullptr;
    CStaticMesh*               sm   = mesh ? dynamic_cast<CStaticMesh*>(mesh) : nullptr;
    const CStaticMeshResource* r    = sm && !mesh->m_pHierarchy ? sm->Resource() : nullptr;
    if (!r || r->m_NAlphaChunks != 0 || !r->m_pLists)
        return false;
    // Unclipped triangles are only cut by the scissor: the side planes hold
    // for them only while the scissor lies within the viewport.
    u32 planes = PortalPane::PLANES_ALL;
    int l, t, rt, b;
    ENG_GetActiveView()->GetViewport(l, t, rt, b);
    for (int k = 0; k < 2; ++k)
    {
        int x, y, w, h;
        PS2_GetScissorSettings(x, y, w, h, k);
        // Edges are taken as inclusive: with a viewport from 0 to 639, a scissor at x = 0 with w =
        // 640 ends at 639 and fits, while w = 641 does not.
        if (x < l || y < t || x + w - 1 > rt || y + h - 1 > b)
            planes = PortalPane::PLANES_DEPTH;
    }
    matrix4 world, w2c;
    world = (pane.m_PrivateFlags & CActor::PRIVATE_CUSTOM_RENDER_MATRIX)
                ? pane.RenderMatrix(CActor::TemporaryRenderMatrix)
                : pane.CActor::RenderMatrix(CActor::TemporaryRenderMatrix);
    ENG_GetW2C(w2c);
    const matrix4 m   = world * w2c;
    u32           all = planes;
    bool          any = false;
    for (int l2 = 0; l2 < r->m_NLists && all; ++l2)
        for (int c = 0; c < r->m_pLists[l2].m_NChunks && all; ++c)
        {
            const CStaticMeshResource::GeomChunk& chunk = r->m_pLists[l2].m_pChunks[c];
            // One plane must hold for all chunks: a chunk past +x and another past -x leave 4 & 8
            // = 0, and the pane counts as drawing.
            all &= PortalPane::PacketOutside(chunk.m_pPacket, u32(chunk.m_PacketSize), m, planes);
            any = true;
        }
    return any && all != 0;
}
