// The drawing side of the static mesh resource: the frustum constants, the
// point light test of world geometry and the hand-over of each shown
// chunk's chain to its material's render group.
#include "debug/DebugSettings.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/view.h"
#include "host/dma.h"
#include "ps2render/ContextInfo.h"
#include "ps2render/PS2Material.h"
#include "ps2render/PS2RenderManager.h"
#include "ps2render/PS2ShadowManager.h"
#include "ps2render/TransformInfo.h"
#include "ps2render/effects/PortalEffect.h"
#include "ps2render/meshes/StaticMesh.h"
#include "ps2render/meshes/StaticMeshResource.h"
#include "ps2render/vu1/VuTransformCode.h"
#include "render/BaseMaterial.h"
#include "render/MaterialManager.h"

namespace
{
// The shadow manager's value the frustum constants carry.
constexpr float SHADOW_FRUSTUM_VALUE = 8.0f;
// Compared with the product of the global alpha and the material's scale, about 0.0039. With a
// global alpha of 0.5, a scale of 0.005 gives 0.0025 and the list is skipped, while 0.01 gives
// 0.005 and it is drawn.
constexpr float LEAST_OPACITY        = 1.0f / 256.0f;
// The texture modes of an environment-mapped first stage.
constexpr u32 ENV_MAP_MODE_A = 16;
constexpr u32 ENV_MAP_MODE_B = 20;

// The Z and alpha tests of a list's passes by its material's draw mode:
// punch-through tests alpha above 1 and writes Z; translucent tests Z and
// writes it only where the manager writes Z and the material does not add;
// opaque tests Z as the whole mesh does. Other modes leave the state be.
void SetDrawModeContext(const CBaseMaterial& material, u32 renderFlags, int zTest)
{
    switch (CPS2Material::DrawMode(material))
    {
    case CPS2Material::DRAW_MODE_OPAQUE:
        g_ContextInfo.SetZBuffOnOff(zTest);
        g_ContextInfo.SetZFillOnOff(1);
        break;
    case CPS2Material::DRAW_MODE_PUNCH_THROUGH:
        g_ContextInfo.SetZBuffOnOff(1);
        g_ContextInfo.SetZFillOnOff(1);
        g_ContextInfo.SetPunchRef(0, 1);
        g_ContextInfo.SetRenderSettingAlphaTest(0, 1);
        break;
    case CPS2Material::DRAW_MODE_TRANSLUCENT:
        g_ContextInfo.SetZBuffOnOff(1);
        // Both bits of 0x30000 must be set, so 0x10000 alone leaves the Z write off. An additive
        // material never writes Z here, whatever the manager's flags say.
        g_ContextInfo.SetZFillOnOff(
            (renderFlags & 0x30000) == 0x30000 && !(material.m_Flags & CPS2Material::FLAG_ADDITIVE) ? 1 : 0);
        g_ContextInfo.SetPunchRef(0, 0);
        break;
    default:
        break;
    }
}

CPS2ShadowManager* StaticShadows()
{
    // The result is null without a material manager, and also when its shadow manager is of
    // another type, so callers test it before use.
    return g_pMaterialManager ? dynamic_cast<CPS2ShadowManager*>(g_pMaterialManager->m_pShadowManager) : nullptr;
}
} // namespace

int CStaticMeshResource::GetClipping(const matrix4*, float scale)
{
    float a = 0, b = 0, fa = 0, fb = 0, e = 0, f = 0, g = 0, h = 0;
    // Without an active view the limits stay zero, yet the constants are still stored and marked
    // for sending.
    if (view* v = ENG_GetActiveView())
    {
        v->GetZLimits(a, b);
        v->GetFrustum(fa, fb);
        v->GetSphereVisConstants(e, f, g, h);
    }
    g_TransInfo.m_frustumInfo[0] = vector4(e, f, a, scale);
    g_TransInfo.m_frustumInfo[1] = vector4(fa, fb, b, SHADOW_FRUSTUM_VALUE);
    g_TransInfo.m_frustumInfo[2] = vector4(h, h, g, 0.0f);
    g_TransInfo.m_sendFrustum    = 1;
    // RenderGeomChunks tests the low 16 bits of g_ClipResult for exactly this value to turn
    // clipping on.
    return 2;
}

void CStaticMeshResource::Render(const matrix4* m, float time, const std::vector<CAnimTimer*>* timers)
{
    m_pView = ENG_GetActiveView();
    // One registration serves all alpha chunks of this draw: RenderAlphaChunk passes the stored
    // index on. It has to come before RenderGeomChunks, which hands those chunks over.
    if (m_NAlphaChunks > 0 && g_pAlphaManager && m)
        m_AlphaMatrixIndex = g_pAlphaManager->RegisterMatrixForUse(m);
    // This bit lies in the 0xFF0000 byte that shadow receiving needs, and it makes the whole value
    // non-zero so that alpha chunks are handed over. The low 16 bits, which hold the clip result,
    // are not touched.
    g_ClipResult |= 0x10000;
    const CStaticMesh* last = m_pLastInstance;
    if (m_MaterialMeshType == MESH_TYPE_WORLD && last && last->m_LightParameters.m_UsePointLight &&
        (g_ClipResult & 0xFF) && m_NSpheres > 0 && m_pSpheres && m)
    {
        // Into a copy: the shared sphere would move again every draw.
        const vector4 s0 = m_pSpheres[0];
        const vector3 c  = m->TransformPoint(vector3(s0.x, s0.y, s0.z));
        const vector4 l  = last->m_LightParameters.m_LightDirections[0];
        // A light without a range term reaches nothing.
        if (l.w != 0.0f)
        {
            const vector3 d   = c - vector3(l.x, l.y, l.z);
            // The light's w is the reciprocal of its range. A sphere of radius 5 and a w of 0.1
            // give 5 + 10 = 15: a centre 14 away is hit (196 - 225 is negative), one 16 away is
            // not (256 - 225 = 31). Comparing squares avoids a square root.
            const float   sum = s0.w + 1.0f / l.w;
            if (d.x * d.x + d.y * d.y + d.z * d.z - sum * sum < 0.0f)
                g_ClipResult |= 0x1000000;
        }
    }
    RenderGeomChunks(m, time, timers, 0);
}

void CStaticMeshResource::RenderAlphaChunk(AlphaGeomChunk* chunk, const matrix4*, float time)
{
    // A negative visibility hides the chunk. m_pDrawn is null when the loader kept no triangles
    // for it.
    if (!chunk || chunk->m_Visibility < 0 || chunk->m_NTris <= 0 || !chunk->m_pDrawn || !g_pAlphaManager)
        return;
    const int local  = chunk->m_LocalMaterial;
    // A local index outside the material list is passed on as -1 rather than used to read past the
    // entries.
    const int global = local >= 0 && local < m_Materials.Size() ? m_Materials.m_Entries[size_t(local)].m_Material : -1;
    g_pAlphaManager->AddAlphaTriContainers(chunk->m_pDrawn, chunk->m_NTris, m_AlphaMatrixIndex, global,
                                           g_pRenderManager ? g_pRenderManager->m_GlobalAlpha : 1.0f, time);
}

void CStaticMeshResource::RenderGeomChunks(const matrix4* m, float time, const std::vector<CAnimTimer*>* timers,
                                           u32 initialFlags)
{
    // The per-instance packets, materials and shadow type all come from this mesh, so nothing is
    // drawn until an instance has been set.
    CStaticMesh* mesh = m_pLastInstance;
    if (!mesh)
        return;
    CRenderManager* rm      = g_pRenderManager;
    const u32       rmFlags = rm ? rm->m_GlobalRenderFlags : 0;
    const int       zTest   = (rmFlags & 0x30000) == 0x30000 ? 1 : 0;
    g_ContextInfo.SetZBuffOnOff(zTest);

    const CPS2ShadowManager* shadows   = StaticShadows();
    // Receiving needs all of these at once. A missing shadow manager does not rule it out: the two
    // tests that ask the manager then simply pass.
    const int                receiving = mesh->GetShadowType() != 0 && DebugSettings::Rendering.m_Shadows &&
                          !(shadows && shadows->IsCollectingShadows()) && (g_ClipResult & 0xFF0000) &&
                          !(shadows && shadows->m_Skipped);
    const int flip   = ENG_GetPageFlipCount();
    // The parity of the page flip selects one of two packet sets, so building this frame's packets
    // does not overwrite those handed out for the frame before.
    const int odd    = flip & 1;
    const int clip   = (g_ClipResult & 0xFFFF) == 2 ? 1 : 0;
    const int portal = PortalEffect::IsRenderingOtherSide();

    if (g_ClipResult)
        for (int i = 0; i < m_NAlphaChunks; ++i)
            RenderAlphaChunk(&m_pAlphaChunks[i], m, time);

    for (int i = 0; i < m_NLists; ++i)
    {
        GeomList&                 list = m_pLists[i];
        CStaticMesh::PerMaterial* pm   = mesh->GetPerMaterial(i);
        if (!pm)
            continue;

        // The effective material and its group.
        const int               material = mesh->EffectiveMaterial(list.m_GlobalMaterial);
        CRenderManager::CGroup* group    = list.m_pGroup;
        // The group stored in the list belongs to the list's own material. When the instance
        // substitutes another, the group must be looked up again or the chain would be drawn under
        // the wrong material.
        if (material != list.m_GlobalMaterial)
            group = rm && material >= 0 ? rm->GetGroup(material, -1) : nullptr;
        CBaseMaterial* mat = g_pMaterialManager && material >= 0 && material < CMaterialManager::MAX_MATERIALS
                                 ? g_pMaterialManager->GetMaterial(material)
                                 : nullptr;
        if (!mat)
            continue;

        // Negative local indices and those past the list have no entry and count as fully visible.
        const float visibility = list.m_LocalMaterial >= 0 && list.m_LocalMaterial < m_Materials.Size()
                                     ? m_Materials.m_Entries[size_t(list.m_LocalMaterial)].m_Scale
                                     : 1.0f;
        const float opacity    = (rm ? rm->m_GlobalAlpha : 1.0f) * visibility;
        const bool  lit        = (mat->m_Flags & 1) != 0;
        CAnimTimer* timer      = timers && list.m_LocalMaterial >= 0 && size_t(list.m_LocalMaterial) < timers->size()
                                     ? (*timers)[size_t(list.m_LocalMaterial)]
                                     : nullptr;

        // Exactly one of 0x100, 0x4, 0x8 and 0x2 is added. An environment-mapped list of world
        // geometry therefore gets neither 0x4 nor 0x800, and its pointHit stays 0 even if Render
        // found the light in reach.
        u32                      flags = initialFlags;
        const CBaseTextureStage* first = mat->GetStage(0);
        if (first && (first->m_Setting6 == ENV_MAP_MODE_A || first->m_Setting6 == ENV_MAP_MODE_B))
            flags |= 0x100; // environment mapped: self-illuminated
        else if (m_MaterialMeshType == MESH_TYPE_WORLD)
        {
            flags |= 0x4;
            if (mesh->m_LightParameters.m_UsePointLight)
                flags |= 0x800;
        }
        else
            flags |= lit ? 0x8 : 0x2;
        // Scrolling stages: their offsets go to the microcode in the list's
        // UV packet, ahead of its chunks.
        bool scrolling = false;
        for (int s = 0; s < mat->GetNTextureStages() && s < 4; ++s)
        {
            uv_mod& mod = mat->GetStage(s)->m_UVMod;
            if (mod.m_Type != uv_mod::TYPE_ANIMATED)
                continue;
            // The outputs read on the next line are those of this update, so it has to run first.
            mod.update(g_pMaterialManager->m_CurrentTime);
            g_TransInfo.m_uvTrans[s] = vector4(mod.m_OutputU, mod.m_OutputV, 0.0f, 0.0f);
            scrolling                = true;
        }
        if (receiving && shadows && shadows->TargetHoldsOnlyClear())
            flags |= VU_FLAG_SHADOW_TARGET_CLEAR;
        const int pointHit = (flags & 0x800) ? int(g_ClipResult >> 24) : 0;
        // A nearly invisible list leaves here, before it changes the shared context. Its animated
        // stages have already been updated.
        if (opacity < LEAST_OPACITY)
            continue;
        SetDrawModeContext(*mat, rmFlags, zTest);
        g_ContextInfo.SetInstanceAlpha(opacity);
        // The list's own passes: the per-instance changes are built from
        // them, not from the last material a group activated.
        if (CPS2Material* ps2 = dynamic_cast<CPS2Material*>(mat))
            ps2->PreActivate(1);
        if (list.m_LocalMaterial == -3)
            flags |= 0x200;
        if (mesh->m_DebugDisplay || DebugSettings::Show.m_StaticMeshWireframe)
            flags |= 0x400;
        g_TransInfo.m_runtimeFlags = flags;
        g_TransInfo.BuildRenderFlagsData(odd ? pm->m_pFlagsOdd : pm->m_pFlagsEven);
        // Zero bytes for a list without scrolling stages gives its UV tag a count of 0 further
        // down, so that tag transfers nothing.
        const int uvBytes = scrolling ? g_TransInfo.BuildUVTransInfoData(odd ? pm->m_pUVOdd : pm->m_pUVEven) : 0;

        // Without the transform information's prebuilt packets a chain
        // would call address 0.
        _sceDmaTag* clipPacket = g_TransInfo.GetSetClipAndShadowPacket(clip, receiving, pointHit, portal);
        if (!clipPacket)
            continue;
        for (int k = 0; k < list.m_NChunks && k < pm->m_NChunks; ++k)
        {
            GeomChunk& chunk = list.m_pChunks[k];
            // Chunks hidden through their subspace have a negative count; those the loader refused
            // have no packet.
            if (chunk.m_RenderCount < 0 || !chunk.m_pPacket)
                continue;
            if (rm)
                rm->CountTriangles(CStaticMesh::TRIANGLES_DRAWN, chunk.m_Triangles);
            Prebuild::PerGeom& geom            = pm->m_pPerGeom[k];
            // Each geometry has a block of call tags per draw index, and the odd frame's tags
            // start CALL_ODD tags into it.
            _sceDmaTag*        call            = mesh->CallBlock(geom, mesh->m_DrawIndex) + CStaticMesh::CALL_ODD * odd;
            Prebuild::WrapperDMATagsEvenOdd* w = odd ? geom.m_pOdd : geom.m_pEven;
            u8*                              ctx   = odd ? geom.m_pContextOdd : geom.m_pContextEven;
            w->m_pSlots[CStaticMesh::SLOT_UV]->qwc = u16(uvBytes / 16);
            // Tag counts are in quadwords of 16 bytes, so 96 bytes of context changes become 6.
            // The context must be complete by now, since the changes are built from its present
            // state.
            w->m_pSlots[CStaticMesh::SLOT_CONTEXT]->qwc =
                u16(g_ContextInfo.BuildPerInstanceChanges(ctx, g_ContextInfo.GetNContexts(receiving)) / 16);
            call[CStaticMesh::CALL_TRANS].addr          = mesh->m_pCurrentTrans;
            call[CStaticMesh::CALL_TRANS].qwc           = u16(mesh->m_TransInfoSize / 16);
            call[CStaticMesh::CALL_CLIP].addr           = clipPacket;
            w->m_pSlots[CStaticMesh::SLOT_PACKET]->addr = chunk.m_pPacket;
            // The count fits 16 bits because the loader gives no packet to longer chunks: the
            // largest accepted size, 0xFFFE0 bytes, gives 0xFFFE.
            w->m_pSlots[CStaticMesh::SLOT_PACKET]->qwc  = u16(chunk.m_PacketSize / 16);
            // Through a portal whose mask holds no pixel nothing can pass the
            // destination-alpha test; all else above is still done.
            if (portal && PortalEffect::OtherSideMaskEmpty() && !(shadows && shadows->IsCollectingShadows()))
                continue;
            // The group receives the first and last tag of the chunk's calls, which were filled in
            // above. Without a group of this type the chunk is not queued.
            if (CPS2RenderManager::CPS2Group* g = dynamic_cast<CPS2RenderManager::CPS2Group*>(group))
                g->Add(&call[CStaticMesh::CALL_CLIP], &call[CStaticMesh::CALL_NEXT], time, timer);
        }
    }
}
