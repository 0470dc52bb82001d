// The drawing side of the skinned mesh instance: the chains built once at
// construction (per chunk and detail level: the cycle setting, a REF pair
// per packet entry, RET), the per-chunk wrappers, and the draw that skins
// once a frame, patches this parity's chains over the skinned blocks and
// hands one chain per chunk to its material's render group.
#include "debug/DebugEventTimers.h"
#include "debug/DebugSettings.h"
#include "engine/PS2_Engine.h"
#include "host/arena.h"
#include "host/dma.h"
#include "ps2render/ContextInfo.h"
#include "ps2render/PS2Material.h"
#include "ps2render/PS2RenderManager.h"
#include "ps2render/TransformInfo.h"
#include "ps2render/cloth/PS2HairExtension.h"
#include "ps2render/effects/PortalEffect.h"
#include "ps2render/meshes/DynamicMesh.h"
#include "ps2render/meshes/DynamicMeshResource.h"
#include "ps2render/meshes/MeshChains.h"
#include "render/BaseMaterial.h"
#include "render/DebugPrimitives.h"
#include "render/MaterialManager.h"
#include "render/PostEffects.h"
#include "render/ShadowManager.h"

#include <cstdio>
#include <cstring>

namespace
{
// STCYCL with cycle length 3 and write length 2, then three VIF NOPs: the
// skinned block's normal and position quadwords leave each vertex's UV
// quadword free for the control codes.
constexpr u32   CHAIN_CYCLE        = 0x01000203u;
// An instance alpha below this moves a chunk from its prepared group to its material's group 3.
constexpr float OPAQUE_ALPHA       = 0.999f;
// This is 1 / 255, one step of an 8-bit alpha; anything fainter is not drawn.
constexpr float LEAST_SKIN_OPACITY = 0.003921568859368563f;

// A new draw index's wrapper: REF 0, CALL 0, CALL the list of its parity, NEXT 0.
void AddWrapper(DynamicPrebuild::PerGeom& geom)
{
    DynamicPrebuild::WrapperDMATagsEvenOdd w;
    w.m_pTags = static_cast<_sceDmaTag*>(HOST_ArenaZeroed(8 * sizeof(_sceDmaTag), MESH_DMA_ALIGN));
    for (int p = 0; p < 2; ++p)
    {
        // The odd frame's tags start at index 4. Only LIST gets its final address here;
        // SubmitChunks fills in the transform and clip addresses for each draw.
        _sceDmaTag* t = w.m_pTags + DynamicPrebuild::WrapperDMATagsEvenOdd::ODD * p;
        MESH_SetTag(t[DynamicPrebuild::WrapperDMATagsEvenOdd::TRANS], DMA_TAG_REF, nullptr, 0);
        MESH_SetTag(t[DynamicPrebuild::WrapperDMATagsEvenOdd::CLIP], DMA_TAG_CALL, nullptr, 0);
        MESH_SetTag(t[DynamicPrebuild::WrapperDMATagsEvenOdd::LIST], DMA_TAG_CALL, geom.List(p), 0);
        MESH_SetTag(t[DynamicPrebuild::WrapperDMATagsEvenOdd::NEXT], DMA_TAG_NEXT, nullptr, 0);
    }
    // The vector holds pointers, so when it grows the tags stay where they are and wrappers
    // already handed to a group remain valid.
    geom.m_Wrappers.push_back(w);
}

u8* NewSkinTransBuffer()
{
    return static_cast<u8*>(
        HOST_ArenaZeroed(size_t(g_TransInfo.GetMaxPerInstanceTransInfoDataSize(1)), MESH_DMA_ALIGN));
}

// Without a material manager or a shadow manager this answers false, and the draw goes on as an
// ordinary one.
bool CollectingShadows()
{
    const CShadowManager* s = g_pMaterialManager ? g_pMaterialManager->m_pShadowManager : nullptr;
    return s && s->IsCollectingShadows();
}

// The range test also turns the negative material codes into null, so callers can pass them
// without a test of their own.
CBaseMaterial* MaterialAt(int global)
{
    return g_pMaterialManager && global >= 0 && global < CMaterialManager::MAX_MATERIALS
               ? g_pMaterialManager->GetMaterial(global)
               : nullptr;
}

} // namespace

_sceDmaTag* DynamicPrebuild::PerGeom::List(int odd) const { return m_pTags + TAGS * odd; }

// Works in two passes. The first gives each chunk and level its start in quadwords, the second
// allocates and fills one block for each parity. Both parities have the same layout, so a single
// table of starts serves them.
void CDynamicMesh::BuildChains()
{
    const CDynamicMeshResource* r = m_pDynamicResource;
    if (!r || !r->IsDrawable() || !r->m_pControlArena)
        return;
    const int L = r->m_lodCount;
    m_ChainStart.assign(size_t(r->m_chunkCount) * size_t(L), -1);
    int quadwords = 0;
    for (int c = 0; c < r->m_chunkCount; ++c)
        for (int l = 0; l < L; ++l)
        {
            u16 count = 0, first = 0;
            r->PacketInfo(c, l, count, first);
            if (!count)
                continue;
            m_ChainStart[size_t(c * L + l)] = quadwords;
            // Two quadwords for the CNT tag and its cycle setting, two for each entry's REF pair
            // and one for RET. Three entries make 2 + 6 + 1 = 9, so the next chain starts 9
            // further on.
            quadwords += 2 + 2 * count + 1;
        }
    if (!quadwords)
        return;
    for (int odd = 0; odd < 2; ++odd)
    {
        _sceDmaTag* chain = static_cast<_sceDmaTag*>(HOST_ArenaZeroed(size_t(quadwords) * 16, MESH_DMA_ALIGN));
        m_pChains[odd]    = chain;
        for (int c = 0; c < r->m_chunkCount; ++c)
            for (int l = 0; l < L; ++l)
            {
                const s32 at = m_ChainStart[size_t(c * L + l)];
                if (at < 0)
                    continue;
                u16 count = 0, first = 0;
                r->PacketInfo(c, l, count, first);
                _sceDmaTag* t = chain + at;
                // A CNT tag sends the quadwords right behind it, here the cycle setting alone, and
                // the DMA reads its next tag after them.
                MESH_SetTag(t[0], DMA_TAG_CNT, nullptr, 1);
                const u32 cycle[4] = {CHAIN_CYCLE, 0, 0, 0};
                std::memcpy(&t[1], cycle, 16);
                for (int e = 0; e < count; ++e)
                {
                    const CDynamicMeshResource::PacketEntry& p = r->Entry(first + e);
                    // The skinned data moves from frame to frame, so only its length is known now:
                    // 96 bytes are 6 quadwords. Render writes the address before the chain is
                    // used.
                    MESH_SetTag(t[2 + 2 * e], DMA_TAG_REF, nullptr, p.skinnedBytes / 16);
                    // The control data stays in the resource's arena, so this half of the pair is
                    // complete now and is not patched later.
                    MESH_SetTag(t[3 + 2 * e], DMA_TAG_REF, r->m_pControlArena + p.controlOffset, p.controlBytes / 16);
                }
                // Returns to the tag after the CALL in the chunk's list, which is that list's own
                // RET back to the wrapper.
                MESH_SetTag(t[2 + 2 * count], DMA_TAG_RET, nullptr, 0);
            }
    }
}

void CDynamicMesh::BuildPerGeoms()
{
    const CDynamicMeshResource* r = m_pDynamicResource;
    // Done before the test for a drawable resource, so both parities have a buffer for draw index
    // 0.
    for (int odd = 0; odd < 2; ++odd)
        m_TransInfo[odd].push_back(NewSkinTransBuffer());
    if (!r || !r->IsDrawable())
        return;
    const int uvBytes      = g_TransInfo.GetUVTransInfoDataSize();
    const int flagBytes    = g_TransInfo.GetRenderFlagsDataSize();
    const int contextBytes = g_ContextInfo.GetMaxPerInstanceDataSize(1);
    m_PerGeoms.resize(size_t(r->m_chunkCount));
    for (DynamicPrebuild::PerGeom& g : m_PerGeoms)
    {
        g.m_pTags = static_cast<_sceDmaTag*>(
            HOST_ArenaZeroed(2 * DynamicPrebuild::PerGeom::TAGS * sizeof(_sceDmaTag), MESH_DMA_ALIGN));
        // One block holds UV, flags and context for even frames, then the same three for odd
        // frames. The pointers below are cut from it in that order.
        g.m_pBuffers =
            static_cast<u8*>(HOST_ArenaZeroed(2 * size_t(uvBytes + flagBytes + contextBytes), MESH_DMA_ALIGN));
        u8* at = g.m_pBuffers;
        for (int odd = 0; odd < 2; ++odd)
        {
            g.m_pUV[odd]      = at, at += uvBytes;
            g.m_pFlags[odd]   = at, at += flagBytes;
            g.m_pContext[odd] = at, at += contextBytes;
            _sceDmaTag* list  = g.List(odd);
            // The lengths set here are the full buffer sizes. SubmitChunks later shortens the
            // context to what was written and sets the UV length to 0.
            MESH_SetTag(list[DynamicPrebuild::PerGeom::UV], DMA_TAG_REF, g.m_pUV[odd], uvBytes / 16);
            MESH_SetTag(list[DynamicPrebuild::PerGeom::FLAGS], DMA_TAG_REF, g.m_pFlags[odd], flagBytes / 16);
            MESH_SetTag(list[DynamicPrebuild::PerGeom::CONTEXT], DMA_TAG_REF, g.m_pContext[odd], contextBytes / 16);
            MESH_SetTag(list[DynamicPrebuild::PerGeom::CALL], DMA_TAG_CALL, nullptr, 0);
            MESH_SetTag(list[DynamicPrebuild::PerGeom::RET], DMA_TAG_RET, nullptr, 0);
        }
        // Has to follow the list's allocation, because the wrapper stores the list's address.
        AddWrapper(g);
    }
}

// The UV, flag and context pointers lie inside one block, so only the block is freed. Clearing the
// chain pointers makes GeometryChain answer null from then on.
void CDynamicMesh::FreeBuffers()
{
    for (std::vector<u8*>& v : m_TransInfo)
    {
        for (u8* b : v)
            HOST_ArenaFree(b);
        v.clear();
    }
    for (DynamicPrebuild::PerGeom& g : m_PerGeoms)
    {
        HOST_ArenaFree(g.m_pTags);
        HOST_ArenaFree(g.m_pBuffers);
        for (DynamicPrebuild::WrapperDMATagsEvenOdd& w : g.m_Wrappers)
            HOST_ArenaFree(w.m_pTags);
    }
    m_PerGeoms.clear();
    for (_sceDmaTag*& c : m_pChains)
    {
        HOST_ArenaFree(c);
        c = nullptr;
    }
}

// Entries go out in the order chunks are submitted, not by chunk number: if chunk 0 is skipped,
// chunk 1 gets entry 0. Render sets the count back to 0 for each draw.
DynamicPrebuild::PerGeom* CDynamicMesh::AllocatePerGeom()
{
    if (m_PerGeomUsed >= s32(m_PerGeoms.size()))
        return nullptr;
    return &m_PerGeoms[size_t(m_PerGeomUsed++)];
}

_sceDmaTag* CDynamicMesh::GeometryChain(int c, int lod, int odd) const
{
    const CDynamicMeshResource* r = m_pDynamicResource;
    if (!r || !m_pChains[odd & 1] || c < 0 || c >= r->m_chunkCount || lod < 0 || lod >= r->m_lodCount)
        return nullptr;
    // Levels of one chunk lie side by side: chunk 2 at level 1 of 3 is entry 2 * 3 + 1 = 7. The
    // chain pointer tested above is set only after this table is filled, so it guards the lookup
    // too.
    const s32 at = m_ChainStart[size_t(c * r->m_lodCount + lod)];
    return at < 0 ? nullptr : m_pChains[odd & 1] + at;
}

// Culls the mesh, builds the transform information, skins if no draw of this frame has done so
// yet, points the chains at the skinned data and submits the chunks. The order matters: the chains
// need the skinning output, and SubmitChunks uses the level and buffers chosen here.
void CDynamicMesh::Render(const matrix4* m)
{
    const CDynamicMeshResource* r = m_pDynamicResource;
    // A resource that stopped loading early has no tables: nothing to draw.
    if (!r || !r->IsDrawable() || !m_pEvaluatedMatrices)
        return;
    matrix4 world;
    world.Identity();
    if (m)
        world = *m;

    // Frame bookkeeping: one transform information buffer per draw.
    const int flip = ENG_GetPageFlipCount();
    // The parity selects one of two sets of buffers, so this frame's writes leave the set of the
    // frame before untouched.
    const int odd  = flip & 1;
    if (flip != m_RenderFrame)
    {
        m_RenderFrame = flip;
        // The increment below turns this into 0 for the frame's first draw. It comes before
        // culling, so a culled draw uses up an index as well.
        m_DrawIndex   = -1;
    }
    ++m_DrawIndex;
    // Both parities grow together, which is why the size of one can stand for both. Existing
    // buffers keep their addresses, so earlier draws of the frame are not disturbed.
    if (m_DrawIndex >= s32(m_TransInfo[0].size()))
    {
        std::printf("Growing dynamic per instance transinfo to %i from %i\n", m_DrawIndex + 1,
                    int(m_TransInfo[0].size()));
        while (s32(m_TransInfo[0].size()) <= m_DrawIndex)
            for (std::vector<u8*>& v : m_TransInfo)
                v.push_back(NewSkinTransBuffer());
    }
    m_pCurrentTransInfo = m_TransInfo[odd][size_t(m_DrawIndex)];
    m_PerGeomUsed       = 0;

    CRenderManager* rm = g_pRenderManager;
    // The sphere where the root bone carries it, then the world matrix.
    const int test = GetFrustumClipTest(m_RootBone * world, nullptr);
    if (rm)
        rm->CountTriangles(test ? 0 : 1, r->GetNTriangles());
    // A result of 0 means nothing to draw. A result of 2 is passed on at the end as a request for
    // clipping.
    if (!test)
        return;

    // The transform information of this draw.
    const bool collecting = CollectingShadows();
    if (!collecting)
    {
        LightParameters& lp = m_LightParameters;
        lp.m_Radius         = m_BoundingRadius;
        lp.m_UsePointLight  = 0;
        // Of the one-shot requests only the light selection is the skinned
        // mesh's to ask for (its lights always take the microcode's form);
        // both are spent by this draw.
        lp.m_Unused[1]    = m_LightRequest[1];
        m_LightRequest[0] = m_LightRequest[1] = 0;
        vector3 point                         = world.GetTranslation();
        // With hair the skinned output is in world space: so are its lights.
        matrix4 lightSpace = world;
        if (r->HasHair())
            lightSpace.Identity();
        // With a render manager of another kind the light code keeps its last value.
        if (CPS2RenderManager* ps2 = dynamic_cast<CPS2RenderManager*>(rm))
            m_LightCode = u16(ps2->GetLightParameters(&lp, &point, &lightSpace));
        g_TransInfo.m_sendLighting   = 1;
        g_TransInfo.m_sendEnvMap     = 1;
        g_TransInfo.m_sendUVSpecular = 1;
        g_TransInfo.SetLightInfo(lp.m_LightDirections, lp.m_LightColors);
    }
    else
        g_TransInfo.m_sendLighting = g_TransInfo.m_sendEnvMap = g_TransInfo.m_sendUVSpecular = 0;
    // A post effect drawing this mesh (the shimmer's proxy) publishes its
    // constants for the microcode; any other draw sends none.
    g_TransInfo.m_sendPostConstants = CPostEffectOrderedRenderClient::CopyCurrentConstants(g_TransInfo.m_postConstants);
    g_TransInfo.m_sendFrustum       = 0;
    g_TransInfo.m_sendShadow        = 1;
    g_TransInfo.m_sendMatrixOne     = 0;
    g_TransInfo.m_sendClipMatrices  = 1;
    // With hair the skinned output is in world space, placed by the frame's
    // first draw: later draws move it by their difference from that one.
    matrix4 drawL2W = world;
    if (r->HasHair())
    {
        // Skin records the frame further down, so here a different number still marks the frame's
        // first draw. If that draw placed the mesh at x = 10 and this one wants x = 15, the
        // difference moves the world-space output by 5. Testing after the skinning would make
        // every draw look like a later one.
        if (m_skinFrame != flip)
        {
            drawL2W.Identity();
            m_HairInstance.StoreL2W(&world);
        }
        else
            drawL2W = m_HairInstance.m_InverseRender * world;
    }
    g_TransInfo.m_localToWorld = drawL2W;
    g_TransInfo.m_worldToLocal = MESH_WorldToLocal(drawL2W);
    // Packs what the shared g_TransInfo holds at this moment, so the switches and matrices above
    // must all be set first. They are set again for each draw, since other draws use the same
    // object.
    m_TransInfoSize            = g_TransInfo.BuildPerInstanceTransInfo(m_pCurrentTransInfo);

    // Skinning, once a frame: later draws reuse the output.
    if (m_skinFrame != flip)
    {
        // A forced level beyond the last one is held to the last: 5 with three levels gives 2. A
        // negative value leaves the choice to the cameras.
        m_lod = u8(m_ForcedLOD >= 0 ? (m_ForcedLOD < r->m_lodCount ? m_ForcedLOD : r->m_lodCount - 1)
                                    : GetHighestLOD(&world, r));
        // The morph weights depend on the level just chosen and have to be in the table before
        // Skin reads it.
        if (m_pMorphTable)
            EvaluateMorphs(m_lod);
        // This moves the bones to world space in place. Clearing the flag keeps a later frame from
        // multiplying the same matrices by the world matrix again.
        if (r->HasHair() && m_HairInstance.m_TimeAdvanced)
        {
            for (int b = 0; b < BoneCount(); ++b)
                m_pEvaluatedMatrices[b] = m_pEvaluatedMatrices[b] * world;
            m_HairInstance.m_TimeAdvanced = 0;
        }
        // Skin records the frame only when it succeeds, so another draw in this frame tries again.
        if (!Skin(m_pEvaluatedMatrices, m_lod))
            return; // a full FIFO: not drawn this frame
        if (r->HasHair())
            AnimateHair(world);
    }

    const u32 rmFlags = rm ? rm->m_GlobalRenderFlags : 0;
    // Both bits are needed: 0x10000 alone switches the depth buffer off here.
    g_ContextInfo.SetZBuffOnOff((rmFlags & 0x30000) == 0x30000 ? 1 : 0);

    // This parity's chains onto the skinned blocks.
    for (int c = 0; c < r->m_chunkCount; ++c)
    {
        _sceDmaTag* chain = GeometryChain(c, m_lod, odd);
        if (!chain)
            continue;
        u16 count = 0, first = 0;
        r->PacketInfo(c, m_lod, count, first);
        // Skips the CNT tag and the cycle setting, then takes every second tag: entry 0 is tag 2
        // and entry 1 is tag 4. The tags between them refer to control data and keep their
        // addresses.
        for (int e = 0; e < count; ++e)
            chain[2 + 2 * e].addr = m_pSkinOutput + r->Entry(first + e).skinnedOffset;
    }
    SubmitChunks(test == 2 ? 1 : 0);
}

void CDynamicMesh::AnimateHair(const matrix4& world)
{
    PS2CHairExtension* hair = m_pDynamicResource->m_pHair;
    DebugEventTimers::DynamicMeshRenderClothTimer.Start();
    const vector3 wind   = g_pMaterialManager ? g_pMaterialManager->m_Wind : vector3(0, 0, 0);
    // Gravity acts along y and is added to the wind, so the hair feels both as one acceleration.
    hair->m_Acceleration = vector3(wind.x, wind.y + hair->m_Gravity, wind.z);
    if (DebugSettings::Rendering.m_TestFeature2)
        hair->OccasionalBreeze(unsigned(ENG_GetPageFlipCount()));
    // The floor switch is never on in this game.
    hair->Floor(0, vector4(0, 1, 0, 0));
    hair->Animate(this, m_pDynamicResource, &world);
    DebugEventTimers::DynamicMeshRenderClothTimer.TrueEnd();
    if (!CollectingShadows() && DebugSettings::Rendering.m_TestFeature1 &&
        DebugSettings::Rendering.m_DrawClothCollision)
        hair->DrawCollision(m_pEvaluatedMatrices);
}

// Settles each chunk's group, material, flags and alpha, and drops the chunks that should not be
// drawn. For the rest it writes the per-draw data, completes the wrapper's addresses and adds the
// wrapper to the group. It relies on Render having set the level, the draw index and the transform
// buffer for this draw.
void CDynamicMesh::SubmitChunks(int clip)
{
    CDynamicMeshResource* r          = m_pDynamicResource;
    CRenderManager*       rm         = g_pRenderManager;
    const int             odd        = m_RenderFrame & 1;
    const bool            collecting = CollectingShadows();
    const float           instance   = rm ? rm->m_GlobalAlpha : 1.0f;
    _sceDmaTag* clipPacket = g_TransInfo.GetSetClipAndShadowPacket(clip, 0, 0, PortalEffect::IsRenderingOtherSide());
    // Without the transform information's prebuilt packets a chain would
    // call address 0.
    if (!clipPacket)
        return;
    for (int c = 0; c < r->m_chunkCount; ++c)
    {
        CRenderManager::CGroup* group = r->m_ChunkGroups[size_t(c)];
        _sceDmaTag*             chain = GeometryChain(c, m_lod, odd);
        if (!group || !chain)
            continue;
        const CDynamicMeshResource::CChunk& chunk  = r->m_Chunks[size_t(c)];
        const int                           global = GetGlobalMaterialIndex(c);
        // A fading instance needs another group than the one prepared for the chunk. A forced
        // material replaces this choice again further down.
        if (instance < OPAQUE_ALPHA && rm)
            group = rm->GetGroup(global, 3);

        int         material = -1;
        CAnimTimer* timer    = nullptr;
        u32         flags    = 0;
        float       alpha    = 1.0f;
        const int   local    = chunk.m_materialIndex;
        // These codes keep the defaults above: no timer, no flags and full alpha, even on a fading
        // instance. A local index of -1 matches no branch and goes on with material -1.
        if (local == -2 || local == -3)
            material = local;
        else if (local >= 0 && m_ForcedMaterial < 0)
        {
            if (size_t(local) < m_MaterialTimers.size())
                timer = m_MaterialTimers[size_t(local)];
            flags    = r->m_ChunkFlags[size_t(c)];
            material = global;
            // The instance's alpha times the material's own scale: 0.5 on a material of 0.8 gives
            // 0.4.
            alpha = instance * (local < r->m_Materials.Size() ? r->m_Materials.m_Entries[size_t(local)].m_Scale : 1.0f);
        }
        else if (local >= 0)
        {
            material = m_ForcedMaterial;
            if (rm)
                group = rm->GetGroup(material, -1);
            // The alpha scale still comes from the chunk's original material, so a part that was
            // half transparent stays so under the forced one.
            const int original              = chunk.m_originalMaterial;
            alpha                           = instance * (original >= 0 && original < r->m_Materials.Size()
                                                              ? r->m_Materials.m_Entries[size_t(original)].m_Scale
                                                              : 1.0f);
            const CBaseMaterial*     forced = MaterialAt(material);
            const CBaseTextureStage* stage  = forced ? forced->GetStage(0) : nullptr;
            const u32                blend  = stage ? u32(stage->m_Setting6) : 0u;
            // The first match wins: a blend setting of 0x10 or 0x14 gives 0x100, otherwise bit 0
            // of the material's flags gives 0x8, and the rest get 0x2.
            flags = forced && (blend == 0x10 || blend == 0x14) ? 0x100u : forced && (forced->m_Flags & 1) ? 0x8u : 0x2u;
        }
        if (m_DrawFlag || DebugSettings::Show.m_DynamicMeshWireframe)
            flags |= 0x400;
        const CBaseMaterial* mat = MaterialAt(material);
        // Only deferred materials are drawn through the groups. Negative codes have no material to
        // ask and pass.
        if (material >= 0 && (!mat || !(mat->m_Flags & CBaseMaterial::FLAG_DEFERRED)))
            continue;
        if (alpha < LEAST_SKIN_OPACITY)
            continue;
        // A null group and a group of another kind both give null here and are skipped.
        auto* target = dynamic_cast<CPS2RenderManager::CPS2Group*>(group);
        if (!target)
            continue;

        // Taken after all the tests above, so that a skipped chunk uses no entry.
        DynamicPrebuild::PerGeom* geom = AllocatePerGeom();
        if (!geom)
        {
            std::printf("ERROR: Owner has no per geom\n");
            continue;
        }
        // Shadows need only the shape, so material and flags are dropped. This comes after the
        // tests, so a chunk whose material or alpha rules it out casts no shadow either.
        if (collecting)
        {
            material = -1;
            flags    = 0;
        }
        // An entry can be several wrappers behind, because a draw that submits fewer chunks leaves
        // the last entries unused. With one wrapper and a draw index of 2, the loop adds two.
        if (m_DrawIndex >= s32(geom->m_Wrappers.size()))
        {
            std::printf("Growing dynamic per chunk wrapper tags to %i from %i\n", m_DrawIndex + 1,
                        int(geom->m_Wrappers.size()));
            while (s32(geom->m_Wrappers.size()) <= m_DrawIndex)
                AddWrapper(*geom);
        }
        _sceDmaTag* list           = geom->List(odd);
        g_TransInfo.m_runtimeFlags = flags;
        g_TransInfo.BuildRenderFlagsData(geom->m_pFlags[odd]);
        // A length of 0 makes the REF send nothing, while the tag keeps its place in the list.
        list[DynamicPrebuild::PerGeom::UV].qwc = 0;
        // Like the depth setting below, the alpha is kept in the shared g_ContextInfo and has to
        // be set before BuildPerInstanceChanges writes it out.
        g_ContextInfo.SetInstanceAlpha(alpha);
        if (CBaseMaterial* drawn = material >= 0 ? MaterialAt(material) : nullptr)
        {
            // A translucent material's passes leave the depth as it was.
            g_ContextInfo.SetZFillOnOff(CPS2Material::DrawMode(*drawn) != CPS2Material::DRAW_MODE_TRANSLUCENT ? 1 : 0);
            if (!collecting)
                if (CPS2Material* ps2 = dynamic_cast<CPS2Material*>(drawn))
                    ps2->PreActivate(1);
        }
        // The builder returns the bytes it wrote; divided by 16 they are the quadwords to send, so
        // stale data further on in the buffer is left out.
        list[DynamicPrebuild::PerGeom::CONTEXT].qwc =
            u16(g_ContextInfo.BuildPerInstanceChanges(geom->m_pContext[odd], g_ContextInfo.GetNContexts(0)) / 16);
        list[DynamicPrebuild::PerGeom::CALL].addr = chain;

        // Each draw of the frame has its own wrapper, because its link can hold only one place in
        // a group's list. A mesh drawn three times uses wrappers 0, 1 and 2.
        _sceDmaTag* w =
            geom->m_Wrappers[size_t(m_DrawIndex)].m_pTags + DynamicPrebuild::WrapperDMATagsEvenOdd::ODD * odd;
        w[DynamicPrebuild::WrapperDMATagsEvenOdd::TRANS].addr = m_pCurrentTransInfo;
        w[DynamicPrebuild::WrapperDMATagsEvenOdd::TRANS].qwc  = u16(m_TransInfoSize / 16);
        w[DynamicPrebuild::WrapperDMATagsEvenOdd::CLIP].addr  = clipPacket;
        // The group receives the wrapper's first and last tags. The address of the last was left
        // null in AddWrapper, as the link to whatever follows in the group.
        target->Add(&w[DynamicPrebuild::WrapperDMATagsEvenOdd::TRANS], &w[DynamicPrebuild::WrapperDMATagsEvenOdd::NEXT],
                    m_Time, timer);
    }
}
