/*
 * Animates, skins and draws one instance of a skinned mesh resource. Render evaluates the
 * skeleton, tests visibility and picks a detail level; Skin then writes skinned blocks into the
 * FIFO, and Decode joins them with the resource's control data into flat corner arrays that
 * DrawDecoded submits. m_skinFrame records the frame of the last successful skinning, which lets
 * later draws in that frame go straight to DrawDecoded. RenderPosed follows the same path from
 * Skin onward with the matrices as they stand.
 */
#include "ps2render/DynamicMesh.h"

#include "animation/MorphTable.h"
#include "animation/Skeleton.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/view.h"
#include "ps2render/DynamicMeshResource.h"
#include "ps2render/MorphTargets.h"
#include "ps2render/vu1/Vu1Packets.h"

#include <cmath>
#include <cstring>

// The cast gives null for a resource of another type; the getters then report 0 or -1 and drawing
// does nothing.
CDynamicMesh::CDynamicMesh(CMeshResource* resource)
    : CDynamicMeshBase(resource), m_pDynamicResource(dynamic_cast<CDynamicMeshResource*>(resource))
{
    InitBlendStream(1);
    InitEvaluatedMatrices();
    // With targets, the table the base fills every frame: an item a block.
    if (m_pDynamicResource && m_pDynamicResource->m_pMorphTargets)
    {
        m_pMorphTable      = new Morph::CMorphTable(m_pDynamicResource->m_morphItemCount);
        m_pMorphStreamData = new Anim::CStreamData;
    }
}

CDynamicMesh::~CDynamicMesh() = default;

int CDynamicMesh::GetNumberofLODs() const { return m_pDynamicResource ? m_pDynamicResource->m_lodCount : 0; }

int CDynamicMesh::GetMaterialCount() const { return m_pDynamicResource ? m_pDynamicResource->m_Materials.Size() : 0; }

// The index names a chunk, not an entry of the material list, so its limit is m_chunkCount rather
// than GetMaterialCount. The result is a local index, which GetGlobalMaterialIndex maps further.
int CDynamicMesh::GetMaterial(int index) const
{
    if (!m_pDynamicResource || index < 0 || index >= m_pDynamicResource->m_chunkCount)
        return -1;
    return m_pDynamicResource->m_Chunks[size_t(index)].m_materialIndex;
}

int CDynamicMesh::GetTriangleCount() const { return m_pDynamicResource ? m_pDynamicResource->GetNTriangles() : 0; }

int CDynamicMesh::GetGlobalMaterialIndex(int index) const
{
    const int local = GetMaterial(index);
    if (local < 0 || local >= GetMaterialCount())
        return -1;
    return m_pDynamicResource->m_Materials.m_Entries[size_t(local)].m_Material;
}

void CDynamicMesh::ForceMaterial(int material)
{
    // -1 restores each chunk's original material. Another negative value, such as -2, is stored in
    // every chunk, and Decode then falls back to local material 0 with global index -1. Values
    // from 0 up are left to the base class.
    CMesh::ForceMaterial(material);
    if (!m_pDynamicResource || material >= 0)
        return;
    // The chunks are the shared resource's: every instance sees the change.
    for (CDynamicMeshResource::CChunk& c : m_pDynamicResource->m_Chunks)
        c.m_materialIndex = material == -1 ? c.m_originalMaterial : material;
}

int CDynamicMesh::GetHighestLOD(const matrix4* world, const CDynamicMeshResource* r) const
{
    if (!r || r->m_lodCount < 2)
        return 0;
    const view* v = ENG_GetActiveView();
    if (!v)
        return 0;
    const vector3 at = world ? world->GetTranslation() : vector3(0, 0, 0);
    vector3       eye;
    float         fov = 0.0f;
    v->GetPosition(eye);
    v->GetXFOV(fov);
    const float d   = (eye - at).Length();
    // Scaling by the field of view makes a narrow view count as nearer. At distance 12 with radius
    // 2 and a 90 degree view, m is 10 * tan(45 degrees) = 10; switch values 5 and 20 for levels 1
    // and 2 then give level 1. The loop stops at the first value not below m, so the values must
    // ascend, and entry 0 is not read.
    const float m   = (d - m_BoundingRadius) * std::tan(0.5f * fov);
    int         lod = 0;
    for (int l = 1; l < r->m_lodCount && r->m_LodDistances[size_t(l)] < m; ++l)
        lod = l;
    return lod;
}

u8* CDynamicMesh::Skin(const matrix4* bones, int lod)
{
    const CDynamicMeshResource* r = m_pDynamicResource;
    if (!r || !r->IsDrawable() || !bones || lod < 0 || lod >= r->m_lodCount)
        return nullptr;
    const u32 bytes  = r->m_SkinOutputSize[size_t(lod)];
    u8*       output = BeginSkinning(bytes);
    if (!output)
        return nullptr;
    const int                       boneCount = r->m_Skeleton.GetNumBones();
    const u8*                       end       = output + bytes;
    u8*                             at        = output;
    const auto*                     targets   = dynamic_cast<const CMorphTargets*>(r->m_pMorphTargets);
    static const Morph::CMorphTable kNoMorphs(0);
    const Morph::CMorphTable&       table = m_pMorphTable && targets ? *m_pMorphTable : kNoMorphs;
    // Without matrix indices the whole skeleton is loaded once for all the ops; otherwise each
    // subchunk's palette has to be loaded just before its own ops run.
    if (!r->m_HasMatrixIndices)
        UploadBones(bones, boneCount);
    for (const CDynamicMeshResource::CChunk& c : r->m_Chunks)
        for (int s = c.m_firstSubchunk; s < c.m_firstSubchunk + c.m_subchunkCount; ++s)
        {
            u16 count = 0, first = 0;
            r->SkinInfo(s, lod, count, first);
            if (!count)
                continue;
            const CDynamicMeshResource::CSubchunk& sub = r->m_Subchunks[size_t(s)];
            if (r->m_HasMatrixIndices)
                UploadPalette(bones, boneCount, r->m_MatrixIndices.data() + sub.m_firstMatrixIndex, sub.m_boneCount);
            RunSkinOps(r->m_SkinOps.data() + first, count, at, end, m_pMorphTable && targets ? targets : nullptr,
                       table);
        }
    // Reached only on success: after a refusal m_skinFrame keeps its old value, so Render's next
    // call tries again.
    m_pSkinOutput = output;
    m_skinFrame   = ENG_GetPageFlipCount();
    return output;
}

void CDynamicMesh::Decode(const u8* output, int lod)
{
    const CDynamicMeshResource* r = m_pDynamicResource;
    m_CornerPositions.clear();
    m_CornerNormals.clear();
    m_CornerUVs.clear();
    m_CornerColours.clear();
    m_Groups.clear();
    if (!r || !output)
        return;
    std::vector<SkinnedCorner> vertices;
    for (int ci = 0; ci < r->m_chunkCount; ++ci)
    {
        const CDynamicMeshResource::CChunk& c = r->m_Chunks[size_t(ci)];
        CImmediateGroup                     g;
        g.m_Material       = c.m_materialIndex < 0 ? 0 : c.m_materialIndex;
        g.m_GlobalMaterial = c.m_materialIndex >= 0 && c.m_materialIndex < r->m_Materials.Size()
                                 ? r->m_Materials.m_Entries[size_t(c.m_materialIndex)].m_Material
                                 : -1;
        g.m_First          = s32(m_CornerPositions.size());
        u16 count = 0, first = 0;
        r->PacketInfo(ci, lod, count, first);
        for (int e = first; e < first + count; ++e)
        {
            const CDynamicMeshResource::PacketEntry& p = r->Entry(e);
            // Skinned block: a header quadword, then (normal, word), (position, slot).
            const u32 n = p.skinnedBytes >= 16 ? (p.skinnedBytes - 16u) / 32u : 0u;
            // A block of 112 bytes gives n = (112 - 16) / 32 = 3 vertices; one shorter than 16
            // bytes gives 0 instead of wrapping the unsigned subtraction.
            vertices.assign(n, SkinnedCorner());
            for (u32 v = 0; v < n; ++v)
            {
                float q[8];
                std::memcpy(q, output + p.skinnedOffset + 16 + v * 32, 32);
                vertices[v].normal   = vector3(q[0], q[1], q[2]);
                vertices[v].position = vector3(q[4], q[5], q[6]);
                vertices[v].colour   = color(128, 128, 128, 128);
            }
            // Control block: the UV unpack, the commands, the triangle list.
            const u8* ctrl  = r->m_ControlData.data() + p.controlOffset;
            const u32 qw    = p.controlBytes / 16u;
            u32       at    = 0;
            int       phase = 0;
            // Each quadword fetched here has its VIF code in the last word. The phase counts the
            // V4-32 unpacks met so far: 0 carries UVs and colours, 1 the commands, which are
            // stepped over, and 2 the triangle list.
            while (at < qw)
            {
                u32 code[4];
                std::memcpy(code, ctrl + at * 16, 16);
                ++at;
                const u32 vif = code[3];
                if ((vif >> 24) != (VIF_UNPACK_V4_32 >> 24))
                    continue; // MSCAL and the cycle settings
                // num is the payload length in quadwords; take cuts it at the end of the control
                // block so that no read runs past it.
                const u32 num = (vif >> 16) & 0xFF, take = num < qw - at ? num : qw - at;
                if (phase == 0)
                    for (u32 v = 0; v < take && v < n; ++v)
                    {
                        u32 w[4];
                        std::memcpy(w, ctrl + (at + v) * 16, 16);
                        float uv[2];
                        std::memcpy(uv, w, 8);
                        vertices[v].uv = vector2(uv[0], uv[1]);
                        // As the static mesh: 255 reaches the GS as 128.
                        vertices[v].colour = color(u8((w[3] & 255) * 192 / 255), u8((w[3] >> 8 & 255) * 192 / 255),
                                                   u8((w[3] >> 16 & 255) * 192 / 255), u8(w[3] >> 24));
                    }
                else if (phase == 2 && take >= 2)
                    for (u32 t = 2; t < take; ++t)
                    {
                        // Starting at 2 skips the payload's first two quadwords, so a payload of 6
                        // yields at most 4 triangles. A triangle naming a vertex outside the block
                        // is dropped.
                        u32 w[4];
                        std::memcpy(w, ctrl + (at + t) * 16, 16);
                        if (w[0] >= n || w[1] >= n || w[2] >= n)
                            continue;
                        for (int k = 0; k < 3; ++k)
                        {
                            // Corners are copied out rather than indexed, because the indices are
                            // local to one packet entry and the next entry overwrites the
                            // vertices.
                            const SkinnedCorner& sc = vertices[w[k]];
                            m_CornerPositions.push_back(sc.position);
                            m_CornerNormals.push_back(sc.normal);
                            m_CornerUVs.push_back(sc.uv);
                            m_CornerColours.push_back(sc.colour);
                        }
                    }
                at += take;
                ++phase;
            }
        }
        g.m_Triangles = s32(m_CornerPositions.size() - size_t(g.m_First)) / 3;
        if (g.m_Triangles)
            m_Groups.push_back(g);
    }
}

void CDynamicMesh::Update(float dt, float* previousTime, float* currentTime)
{
    CDynamicMeshBase::Update(dt, previousTime, currentTime);
}

void CDynamicMesh::Render(const matrix4* m)
{
    const CDynamicMeshResource* r = m_pDynamicResource;
    if (!r || !r->IsDrawable() || !m_pEvaluatedMatrices)
        return;
    matrix4 world;
    world.Identity();
    if (m)
        world = *m;
    // Skinning once a frame: later draws reuse the output.
    if (m_skinFrame != ENG_GetPageFlipCount())
    {
        // An invisible result or a refused skinning leaves m_skinFrame behind, so the next draw in
        // the frame evaluates again. After a success, later draws in the frame keep this pose,
        // level and visibility even at another matrix.
        EvaluateSkeleton(nullptr, world);
        m_Visible = GetFrustumClipTest(world, nullptr) != 0;
        if (!m_Visible)
            return;
        // The level is settled before the morphs and the skinning, which both depend on it. A
        // forced level past the end is clamped: 5 with three levels gives 2.
        m_lod = u8(m_ForcedLOD >= 0 ? (m_ForcedLOD < r->m_lodCount ? m_ForcedLOD : r->m_lodCount - 1)
                                    : GetHighestLOD(&world, r));
        if (m_pMorphTable)
            EvaluateMorphs(m_lod);
        if (!Skin(m_pEvaluatedMatrices, m_lod))
            return; // a full FIFO: not drawn this frame
        Decode(m_pSkinOutput, m_lod);
    }
    if (m_Visible && m_pSkinOutput)
        DrawDecoded(world);
}

void CDynamicMesh::RenderPosed(const matrix4* m)
{
    matrix4 world;
    world.Identity();
    if (m)
        world = *m;
    // There is no visibility test or level choice here: m_lod is whatever was last picked. Skin
    // refuses null matrices, and its success marks the frame, so a later Render in the same frame
    // reuses this pose if m_Visible holds.
    if (!Skin(m_pEvaluatedMatrices, m_lod))
        return;
    Decode(m_pSkinOutput, m_lod);
    DrawDecoded(world);
}

void CDynamicMesh::DrawDecoded(const matrix4& world)
{
    const CDynamicMeshResource* r = m_pDynamicResource;
    if (!r || m_Groups.empty())
        return;
    // These are pointers into the member vectors, good only until the next Decode refills them.
    const CImmediateCorners corners = {m_CornerPositions.data(), m_CornerNormals.data(), m_CornerUVs.data(),
                                       m_CornerColours.data()};
    m_Drawer.Draw(*this, world, r->m_Materials, m_Groups, corners, r->m_SphereCentre, r->m_SphereRadius);
}
