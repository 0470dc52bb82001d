/*
 * Draws one placed copy of a static mesh through DMA chains that are built once and reused. The
 * constructor lays out the per-material and per-chunk data for both frame parities and links the
 * tags to it. Render culls, picks a transform buffer by page-flip parity and draw index, gathers
 * the lights, fills the shared g_TransInfo, builds the buffer from it and only then calls the
 * resource's own draw. Visibility, subspace and forced-material changes are passed on to the
 * resource, so they reach the other copies that share it.
 */
#include "ps2render/meshes/StaticMesh.h"

#include "engine/PS2_Engine.h"
#include "engine/gfx/view.h"
#include "host/arena.h"
#include "host/dma.h"
#include "ps2render/ContextInfo.h"
#include "ps2render/PS2RenderManager.h"
#include "ps2render/TransformInfo.h"
#include "ps2render/meshes/MeshChains.h"
#include "ps2render/meshes/StaticMeshResource.h"
#include "render/BaseMaterial.h"
#include "render/MaterialManager.h"
#include "render/PostEffects.h"
#include "render/RenderManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

u32 g_ClipResult = 0;

namespace
{

int TransInfoBytes() { return g_TransInfo.GetMaxPerInstanceTransInfoDataSize(1); }

u8* NewTransBuffer() { return static_cast<u8*>(HOST_ArenaZeroed(size_t(TransInfoBytes()), MESH_DMA_ALIGN)); }

} // namespace

CStaticMesh::CStaticMesh(CMeshResource* resource, int option)
    : CStaticMeshBase(resource), m_pStaticResource(dynamic_cast<CStaticMeshResource*>(resource))
{
    // 0.577 is about 1/√3, so each default direction has roughly unit length.
    for (vector4& d : m_LightParameters.m_LightDirections)
        d = vector4(0.577f, 0.577f, 0.577f, 0.0f);
    // Must come before the option and the material count are stored, since it zeroes both.
    Initialize();
    m_Option                     = option;
    const CStaticMeshResource* r = m_pStaticResource;
    m_NMaterials                 = r ? r->m_NLists : 0;
    int chunks                   = 0;
    // A negative chunk count is taken as 0 here and again when the block is handed out, so the
    // size and the layout agree.
    for (int i = 0; i < m_NMaterials; ++i)
        chunks += std::max(r->m_pLists[i].m_NChunks, 0);
    const int    uvBytes      = g_TransInfo.GetUVTransInfoDataSize();
    const int    flagBytes    = g_TransInfo.GetRenderFlagsDataSize();
    const int    contextBytes = g_ContextInfo.GetMaxPerInstanceDataSize(1);
    // Two materials with 3 chunks in all need 4 UV areas, 4 flag areas and 6 context areas: one
    // per parity.
    const size_t blockBytes =
        2 * size_t(m_NMaterials) * size_t(uvBytes + flagBytes) + 2 * size_t(chunks) * size_t(contextBytes);
    m_pDataBlock = blockBytes ? static_cast<u8*>(HOST_ArenaZeroed(blockBytes, MESH_DMA_ALIGN)) : nullptr;
    m_TransEven.push_back(NewTransBuffer());
    m_TransOdd.push_back(NewTransBuffer());

    m_pPerMaterial = m_NMaterials ? new PerMaterial[size_t(m_NMaterials)] : nullptr;
    // This cursor cuts up the data block: for each material UV even, UV odd, flags even, flags
    // odd, then an even and an odd context per chunk. The order is free, but the areas taken must
    // add up to blockBytes; an area added here has to be added to that sum too.
    u8* at         = m_pDataBlock;
    for (int i = 0; i < m_NMaterials; ++i)
    {
        PerMaterial& pm = m_pPerMaterial[i];
        pm.m_pUVEven    = at, at += uvBytes;
        pm.m_pUVOdd     = at, at += uvBytes;
        pm.m_pFlagsEven = at, at += flagBytes;
        pm.m_pFlagsOdd  = at, at += flagBytes;
        pm.m_NChunks    = std::max(r->m_pLists[i].m_NChunks, 0);
        pm.m_pPerGeom   = pm.m_NChunks ? new Prebuild::PerGeom[size_t(pm.m_NChunks)] : nullptr;
        for (int k = 0; k < pm.m_NChunks; ++k)
        {
            Prebuild::PerGeom& geom = pm.m_pPerGeom[k];
            geom.m_pContextEven     = at, at += contextBytes;
            geom.m_pContextOdd      = at, at += contextBytes;
            geom.m_pTags = static_cast<_sceDmaTag*>(HOST_ArenaZeroed(10 * sizeof(_sceDmaTag), MESH_DMA_ALIGN));
            for (int parity = 0; parity < 2; ++parity)
            {
                // The even wrapper uses tags 0 to 4 and the odd one tags 5 to 9 of the same
                // allocation.
                _sceDmaTag*                      tags = geom.m_pTags + 5 * parity;
                Prebuild::WrapperDMATagsEvenOdd* w    = new Prebuild::WrapperDMATagsEvenOdd;
                for (int s = 0; s < Prebuild::WrapperDMATagsEvenOdd::SLOTS; ++s)
                    w->m_pSlots[s] = &tags[s];
                w->m_pFirst = &tags[0];
                w->m_pLast  = &tags[SLOT_RETURN];
                w->m_Cursor = SLOT_RETURN;
                // Tag lengths count quadwords, hence the division by 16. The three REF tags point
                // at data whose address stays fixed for the life of the instance.
                MESH_SetTag(tags[SLOT_UV], DMA_TAG_REF, parity ? pm.m_pUVOdd : pm.m_pUVEven, uvBytes / 16);
                MESH_SetTag(tags[SLOT_FLAGS], DMA_TAG_REF, parity ? pm.m_pFlagsOdd : pm.m_pFlagsEven, flagBytes / 16);
                MESH_SetTag(tags[SLOT_CONTEXT], DMA_TAG_REF, parity ? geom.m_pContextOdd : geom.m_pContextEven,
                            contextBytes / 16);
                // The packet tag starts with no address and no length. The RET tag after it ends
                // the wrapper and returns to the chain that called it.
                MESH_SetTag(tags[SLOT_PACKET], DMA_TAG_REF, nullptr, 0);
                MESH_SetTag(tags[SLOT_RETURN], DMA_TAG_RET, nullptr, 0);
                (parity ? geom.m_pOdd : geom.m_pEven) = w;
            }
            geom.m_CallBlocks.reserve(8);
            // Both wrappers must be in place by now, because NewCallBlock takes the address of
            // their first tags.
            geom.m_CallBlocks.push_back(NewCallBlock(geom));
        }
    }
}

// Builds four tags per parity: a call for clipping, a reference to the transform data, a call of
// the wrapper and a link onward. Only the wrapper's address is known here; the other three stay
// null with zero length. The wrapper's RET comes back to the link tag behind the call.
_sceDmaTag* CStaticMesh::NewCallBlock(const Prebuild::PerGeom& geom)
{
    _sceDmaTag* b = static_cast<_sceDmaTag*>(HOST_ArenaZeroed(8 * sizeof(_sceDmaTag), MESH_DMA_ALIGN));
    for (int parity = 0; parity < 2; ++parity)
    {
        _sceDmaTag* t = b + CALL_ODD * parity;
        MESH_SetTag(t[CALL_CLIP], DMA_TAG_CALL, nullptr, 0);
        MESH_SetTag(t[CALL_TRANS], DMA_TAG_REF, nullptr, 0);
        MESH_SetTag(t[CALL_WRAPPER], DMA_TAG_CALL, (parity ? geom.m_pOdd : geom.m_pEven)->m_pFirst, 0);
        MESH_SetTag(t[CALL_NEXT], DMA_TAG_NEXT, nullptr, 0);
    }
    return b;
}

// Index must be 0 or more. Blocks up to it are added as needed; growing the vector moves only the
// pointers, so tags already linked into a chain keep their addresses.
_sceDmaTag* CStaticMesh::CallBlock(Prebuild::PerGeom& geom, int index)
{
    while (int(geom.m_CallBlocks.size()) <= index)
        geom.m_CallBlocks.push_back(NewCallBlock(geom));
    return geom.m_CallBlocks[size_t(index)];
}

CStaticMesh::~CStaticMesh()
{
    HOST_ArenaFree(m_pDataBlock);
    for (u8* b : m_TransEven)
        HOST_ArenaFree(b);
    for (u8* b : m_TransOdd)
        HOST_ArenaFree(b);
    // The UV, flag and context pointers lie inside the data block freed above and are not freed
    // one by one. This loop still needs m_NMaterials, so Initialize, which clears it, has to come
    // last.
    for (int i = 0; i < m_NMaterials; ++i)
    {
        PerMaterial& pm = m_pPerMaterial[i];
        for (int k = 0; k < pm.m_NChunks; ++k)
        {
            Prebuild::PerGeom& geom = pm.m_pPerGeom[k];
            delete geom.m_pEven;
            delete geom.m_pOdd;
            HOST_ArenaFree(geom.m_pTags);
            for (_sceDmaTag* b : geom.m_CallBlocks)
                HOST_ArenaFree(b);
        }
        delete[] pm.m_pPerGeom;
    }
    delete[] m_pPerMaterial;
    // The resource is not touched: the loader deletes instances a frame late,
    // when their resource may be gone. Its last instance is only read in the
    // draw that set it.
    m_pDataBlock   = nullptr;
    m_pPerMaterial = nullptr;
    m_TransEven.clear();
    m_TransOdd.clear();
    Initialize();
}

// Resets fields without freeing anything, so it may run only before the per-material table is
// allocated or after it has been released.
void CStaticMesh::Initialize()
{
    m_NMaterials    = 0;
    m_pPerMaterial  = nullptr;
    m_TransInfoSize = 0;
    m_Option        = 0;
    m_DrawIndex     = 0;
    m_LastPageFlip  = -1;
}

int CStaticMesh::GetMaterialCount() const { return m_pStaticResource ? m_pStaticResource->m_Materials.Size() : 0; }

int CStaticMesh::GetMaterial(int index) const
{
    if (!m_pStaticResource || index < 0 || index >= m_pStaticResource->m_Materials.Size())
        return -1;
    return m_pStaticResource->m_Materials.m_Entries[size_t(index)].m_Material;
}

int CStaticMesh::GetTriangleCount() const { return m_pStaticResource ? m_pStaticResource->GetNTriangles() : 0; }

int CStaticMesh::GetGlobalMaterialIndex(int index) const
{
    return index < 0 || index >= GetMaterialCount() ? -1 : GetMaterial(index);
}

void CStaticMesh::ShowSubspaces(int count, const int* ids)
{
    if (m_pStaticResource)
        m_pStaticResource->ShowSubspaces(count, ids);
}

void CStaticMesh::HideSubspaces(int count, const int* ids)
{
    if (m_pStaticResource)
        m_pStaticResource->HideSubspaces(count, ids);
}

void CStaticMesh::SetMaterialVisibility(int material, float visibility)
{
    if (!m_pStaticResource || material < 0 || material >= m_pStaticResource->m_Materials.Size())
        return;
    // The scale is written into the resource's own material entry, so other copies of the resource
    // see it as well. The parameter is an index into that table, not a global material number.
    m_pStaticResource->m_Materials.m_Entries[size_t(material)].m_Scale = visibility;
    CStaticMeshBase::SetMaterialVisibility(material, visibility);
}

void CStaticMesh::ForceMaterial(int material)
{
    CMesh::ForceMaterial(material);
    if (m_pStaticResource)
        m_pStaticResource->ForceMaterial(material);
}

// The first match wins: if global 7 is substituted by 12 while material 3 is forced, the result is
// 12. A substitution with source -1 is skipped as empty, and texture set 0 counts as no set,
// leaving the list's own material.
int CStaticMesh::EffectiveMaterial(int global) const
{
    if (m_SubstitutionsActive && m_pSubstitutions)
        for (int i = 0; i < m_MaterialRecordCount; ++i)
            if (m_pSubstitutions[i].m_Source != -1 && m_pSubstitutions[i].m_Source == global)
                return m_pSubstitutions[i].m_Replacement;
    if (m_ForcedMaterial >= 0)
        return m_ForcedMaterial;
    if (m_SelectedTextureSet > 0 && m_SelectedTextureSet < m_TextureSetCount && m_pTextureSets &&
        m_pTextureSets[m_SelectedTextureSet])
        for (int i = 0; i < m_MaterialRecordCount; ++i)
            if (m_pTextureSets[m_SelectedTextureSet][i].m_Source == global)
                return m_pTextureSets[m_SelectedTextureSet][i].m_Material;
    return global;
}

void CStaticMesh::Render(const matrix4* m)
{
    if (m_pHierarchy)
    {
        RenderHierarchy(m);
        return;
    }
    CStaticMeshResource* r = m_pStaticResource;
    if (!r)
        return;
    matrix4 world;
    world.Identity();
    if (m)
        world = *m;
    // Cull by the bounding sphere, its radius scaled by the longest row.
    float longest = 0.0f;
    // Squared lengths are compared so that one root is enough. Rows of length 1, 2 and 1 give 4,
    // hence a scale of 2, and a sphere of radius 5 is tested with 10.
    for (int row = 0; row < 3; ++row)
        longest = std::max(longest, world.m[row][0] * world.m[row][0] + world.m[row][1] * world.m[row][1] +
                                        world.m[row][2] * world.m[row][2]);
    const float   scale  = std::sqrt(longest);
    const vector3 centre = world.TransformPoint(vector3(r->m_Sphere.x, r->m_Sphere.y, r->m_Sphere.z));
    view*         v      = ENG_GetActiveView();
    if (v && !v->SphereInView(centre, r->m_Sphere.w * scale))
    {
        // Cleared so that the result of an earlier draw is not taken for this one's.
        g_ClipResult = 0;
        if (g_pRenderManager)
            g_pRenderManager->CountTriangles(TRIANGLES_CULLED, r->GetNTriangles());
        return;
    }
    r->m_pLastInstance = this;

    // One transform buffer per draw of this frame, of this parity.
    const int flip = ENG_GetPageFlipCount();
    // The first draw after a flip gets index 0, the next one 1, and so on. Several draws of one
    // instance in a frame thus keep separate transform data, which a shared buffer would
    // overwrite.
    if (flip != m_LastPageFlip)
    {
        m_LastPageFlip = flip;
        m_DrawIndex    = -1;
    }
    ++m_DrawIndex;
    // Both vectors grow together, so testing the even one is enough. Buffers are kept for later
    // frames and freed in the destructor.
    while (int(m_TransEven.size()) <= m_DrawIndex)
    {
        m_TransEven.push_back(NewTransBuffer());
        m_TransOdd.push_back(NewTransBuffer());
    }
    m_pCurrentTrans = ((flip & 1) ? m_TransOdd : m_TransEven)[size_t(m_DrawIndex)];

    g_ClipResult = u32(r->GetClipping(&world, scale));
    if (!(g_ClipResult & 0xFFFF))
    {
        if (g_pRenderManager)
            g_pRenderManager->CountTriangles(TRIANGLES_CULLED, r->GetNTriangles());
        return;
    }

    LightParameters& lp = m_LightParameters;
    vector3          point;
    // World geometry is lit around its sphere's centre, used as stored without the world matrix.
    // Other meshes use the matrix's translation row and the instance's own lighting radius.
    if (r->m_MaterialMeshType == MESH_TYPE_WORLD)
    {
        lp.m_UsePointLight = 1;
        lp.m_Radius        = r->m_Sphere.w;
        point              = vector3(r->m_Sphere.x, r->m_Sphere.y, r->m_Sphere.z);
    }
    else
    {
        lp.m_UsePointLight = 0;
        lp.m_Radius        = m_LightingRadius;
        point              = vector3(world.m[3][0], world.m[3][1], world.m[3][2]);
    }
    // The light manager keeps a mesh's record while it stays put; when its
    // lights changed (one added, hidden or gone) the record is asked again.
    if (const CLightManager* lights = g_pRenderManager ? g_pRenderManager->m_pLightManager : nullptr;
        lights && lights->m_ChangeWord != m_LightsSeen)
    {
        m_LightsSeen = lights->m_ChangeWord;
        // Overwriting the position makes the mesh look as if it had moved, so the kept record no
        // longer matches.
        lp.m_Position =
            vector3(LightParameters::NEVER_COMPUTED, LightParameters::NEVER_COMPUTED, LightParameters::NEVER_COMPUTED);
    }
    // The two request words are handed over and cleared, so a request serves one draw. A draw
    // culled above returns before this point and leaves them pending.
    lp.m_Unused[0]    = m_LightRequest[0];
    lp.m_Unused[1]    = m_LightRequest[1];
    m_LightRequest[0] = m_LightRequest[1] = 0;
    // With no render manager, or one of another class, the lights keep the values they already
    // had.
    if (CPS2RenderManager* rm = dynamic_cast<CPS2RenderManager*>(g_pRenderManager))
        rm->GetLightParameters(&lp, &point, &world);

    // Published post-effect constants go with the draw (see the skinned mesh).
    g_TransInfo.m_sendPostConstants = CPostEffectOrderedRenderClient::CopyCurrentConstants(g_TransInfo.m_postConstants);
    // g_TransInfo is shared with other draws, so these switches and matrices are set anew each
    // time, before the build below reads them. File flag bit 1 asks for the environment map and
    // bit 0 for the UV specular data.
    g_TransInfo.m_sendShadow        = 1;
    g_TransInfo.m_sendEnvMap        = (r->m_FileFlags & 2) ? 1 : 0;
    g_TransInfo.m_sendLighting      = 1;
    g_TransInfo.m_sendUVSpecular    = (r->m_FileFlags & 1) ? 1 : 0;
    g_TransInfo.m_localToWorld      = world;
    g_TransInfo.m_worldToLocal      = MESH_WorldToLocal(world);
    g_TransInfo.m_sendClipMatrices  = 1; // both matrices, not the single one
    g_TransInfo.m_sendMatrixOne     = 0;
    g_TransInfo.SetLightInfo(lp.m_LightDirections, lp.m_LightColors);
    m_TransInfoSize = g_TransInfo.BuildPerInstanceTransInfo(m_pCurrentTrans);

    // Comes last because the chains it hands over need this draw's transform buffer and its size.
    r->Render(&world, m_Time, &m_MaterialTimers);
}
