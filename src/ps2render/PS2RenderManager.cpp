#include "ps2render/PS2RenderManager.h"

#include "debug/DebugEventTimers.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/E_States.h"
#include "engine/gfx/PS2_VRAM.h"
#include "engine/gfx/display_list.h"
#include "engine/gfx/view.h"
#include "host/dma.h"
#include "ps2render/ContextInfo.h"
#include "ps2render/PS2ShadowManager.h"
#include "ps2render/TransformInfo.h"
#include "ps2render/meshes/DynamicMesh.h"
#include "ps2render/vu1/VuTransformCode.h"
#include "render/AmbientVolumeManager.h"
#include "render/LightManager.h"
#include "render/MaterialManager.h"
#include "render/MaterialProfiler.h"

#include <cmath>

namespace
{
CPS2ShadowManager* ShadowManager()
{
    return g_pMaterialManager ? dynamic_cast<CPS2ShadowManager*>(g_pMaterialManager->m_pShadowManager) : nullptr;
}

// Without a display list (tools, tests of the lists alone) no VU1 packets go.
bool DisplayListReady() { return DList.m_CurrentHalf != nullptr; }

bool PS2ShadowsCollecting()
{
    const CPS2ShadowManager* s = ShadowManager();
    return s && s->IsCollectingShadows();
}

// The fields of the light record this renderer reads beyond the light
// manager's own: the ambient-tint switch, the light selection passed on, the
// specular vector and the ambient colour.
s32&     AmbientTintSwitch(LightParameters& p) { return p.m_Unused[0]; }
s32&     LightSelection(LightParameters& p) { return p.m_Unused[1]; }
vector4& Specular(LightParameters& p) { return p.m_AverageDirection; }
vector4& Ambient(LightParameters& p) { return p.m_LightColors[3]; }
} // namespace

void CPS2RenderManager::CPS2Group::Add(_sceDmaTag* first, _sceDmaTag* last, float time, CAnimTimer* timer)
{
    if (m_tail)
        m_tail->addr = first;
    else
        m_head = first;
    m_tail = last;
    if (time != 0.0f)
        m_time = time;
    if (timer)
        m_timer = timer;
}

_sceDmaTag* CPS2RenderManager::CPS2Group::Render(_sceDmaTag** head, _sceDmaTag** tail)
{
    if (!m_head)
        return nullptr;
    *head   = m_head;
    *tail   = m_tail;
    m_head  = nullptr;
    m_tail  = nullptr;
    m_time  = 0.0f;
    m_timer = nullptr;
    return *head;
}

CPS2RenderManager::CPS2RenderManager() : m_Pool(new matrix4[MATRIX_POOL_SIZE + MATRIX_SPILL])
{
    m_MatrixPool  = m_Pool.get();
    m_microCodeId = VU1_RegisterTransformCode();
}

CPS2RenderManager::~CPS2RenderManager() { m_MatrixPool = nullptr; }

int CPS2RenderManager::GroupClass(u32 flags)
{
    if (flags & FLAG_LIST_8)
        return ALWAYS_LIST;
    auto bit = [flags](int b) { return int((flags >> b) & 1); };
    return bit(22) | bit(23) << 1 | bit(17) << 2 | bit(18) << 3;
}

CPS2RenderManager::GroupList* CPS2RenderManager::GetGroupList(int material, int list)
{
    const CBaseMaterial* m = g_pMaterialManager ? g_pMaterialManager->GetMaterial(material) : nullptr;
    if (!m)
        return nullptr;
    if (list < 0 || list >= GROUP_LISTS || (m->m_Flags & FLAG_LIST_8))
        list = GroupClass(m->m_Flags);
    return &m_groupLists[list];
}

CRenderManager::CGroup* CPS2RenderManager::GetGroup(int material, int list)
{
    GroupList* l = GetGroupList(material, list);
    if (!l)
        return nullptr;
    for (const std::unique_ptr<CPS2Group>& g : *l)
        if (g->GetID() == material)
            return g.get();
    l->emplace_back(new CPS2Group(material));
    return l->back().get();
}

CRenderManager::CGroup* CPS2RenderManager::AddGroup(int material) { return GetGroup(material, -1); }

void CPS2RenderManager::RemoveGroup(int material)
{
    for (GroupList& l : m_groupLists)
        for (size_t i = 0; i < l.size(); ++i)
            if (l[i]->GetID() == material)
            {
                l.erase(l.begin() + std::ptrdiff_t(i));
                return;
            }
}

int CPS2RenderManager::WhichGroup(int material)
{
    for (int i = 0; i < GROUP_LISTS; ++i)
        for (const std::unique_ptr<CPS2Group>& g : m_groupLists[i])
            if (g->GetID() == material)
                return i;
    return -1;
}

void CPS2RenderManager::ActivateMaterial(int material, float time, const CAnimTimer* timer)
{
    CBaseMaterial* m = g_pMaterialManager ? g_pMaterialManager->GetMaterial(material) : nullptr;
    if (!m)
        return;
    // Inside the render groups the material's textures and context packet go
    // with the group's chains; outside them its textures and render states
    // are set for what is drawn next.
    DebugEventTimers::MaterialActivateTimer.Start();
    m->Activate(time, timer, 0);
    DebugEventTimers::MaterialActivateTimer.TrueEnd();
    if (CMaterialProfiler::CostsWanted())
        CMaterialProfiler::RecordActivation(material);
}

const CPS2Material::RenderSettings* CPS2RenderManager::GetRenderSettings(int material) const
{
    const CPS2Material* m =
        g_pMaterialManager ? dynamic_cast<const CPS2Material*>(g_pMaterialManager->GetMaterial(material)) : nullptr;
    return m ? m->m_renderSettings : nullptr;
}

void CPS2RenderManager::HandleEndOfFrame()
{
    // The progress token tells later skinning which FIFO space VIF1 has
    // consumed; there is no list to append to outside a frame.
    if (DList.m_Cursor)
        CDynamicMesh::AddDrawTokenToDlist();
}

void CPS2RenderManager::DeferredPreRender()
{
    if (s_Frame != m_lastPageFlip)
    {
        m_lastPageFlip = s_Frame;
        m_passIndex    = -1;
    }
    ++m_passIndex;
    m_passOpen = 1;
    CRenderManager::DeferredPreRender();
    m_vu1Ready = DisplayListReady() && m_microCodeId >= 0;
    if (m_vu1Ready)
        g_TransInfo.ActivateMicroCode(m_microCodeId, 1);
    PreActivate();
    matrix4 w2s, w2c, c2s, w2v;
    ENG_GetW2S(w2s);
    ENG_GetW2C(w2c);
    ENG_GetC2S(c2s);
    ENG_GetW2V(w2v);
    CPS2ShadowManager* shadows = ShadowManager();
    if (!shadows || !shadows->IsCollectingShadows())
    {
        if (shadows)
            shadows->InitShadowPass();
        // Context 3: the destination darkened by FIX / 128 where the shadow
        // texture's alpha passes the test.
        const float brightness = shadows ? shadows->m_ShadowBrightness : 0.5f;
        const int   fix        = int(128.0f * brightness);
        const u8    f          = u8(fix < 0 ? 0 : fix > 255 ? 255 : fix);
        g_ContextInfo.SetRenderSettings(3, PS2RenderSettings{1, 0, 0, 1, 2, 2, 2, f, 1, 1, {0, 0}});
        g_ContextInfo.SetAlphaTest(3, CPS2ContextInfoManager::ALPHA_GREATER);
        g_ContextInfo.SetPunchRef(3, SHADOW_REFERENCE);
        g_TransInfo.SetShadow(4);
        PS2_VRAM_SetFrameBufferTextureForShadows();
    }
    else
        g_TransInfo.SetShadow(3);
    g_TransInfo.SetW2S(w2s);
    g_TransInfo.SetClipInfo(w2c, c2s);
    g_TransInfo.SetW2V(w2v);
    g_TransInfo.SetLevelAmbientMultiplier();
    g_TransInfo.m_sendShadow = 1;
}

void CPS2RenderManager::DeferredRender(int, int)
{
    m_drawing  = 1;
    m_PassDrew = false;
    // The mip bias of the pass: the first material recomputes it.
    if (view* v = ENG_GetActiveView())
    {
        int l, t, r, b;
        v->GetViewport(l, t, r, b);
        float fov;
        v->GetXFOV(fov);
        const float s                 = std::sin(fov * 0.5f);
        CPS2Material::s_MipMultiplier = s != 0.0f ? float(r - l) * 0.5f * std::cos(fov * 0.5f) / s : 1.0f;
    }
    CPS2Material::s_LastPixelAvg = CPS2Material::s_LastObjectScale = CPS2Material::s_ObjectScale = 999999.0f;
    if (_sceDmaTag* p = g_TransInfo.GetSetCollectingShadowsPacket(PS2ShadowsCollecting() ? 1 : 0);
        p && DisplayListReady())
        DList.LinkDmaCall(p);

    for (GroupList& list : m_groupLists)
        for (const std::unique_ptr<CPS2Group>& g : list)
        {
            const float       time  = g->m_time;
            const CAnimTimer* timer = g->m_timer;
            _sceDmaTag *      head, *tail;
            if (!g->Render(&head, &tail))
                continue;
            m_PassDrew = true;
            ActivateMaterial(g->GetID(), time, timer);
            // Into the chain and, from its tail, back to the display list.
            DList.AddTag(DMA_TAG_NEXT, 0, head);
            tail->qwc  = 0;
            tail->mark = 0;
            tail->id   = DMA_TAG_NEXT;
            tail->addr = DList.m_Cursor;
        }
    // The deferred clients (the water's tiles), each material activated once
    // before its clients; each client sends its own transform information
    // and packet to the microcode.
    for (int i = m_FirstInstance; i >= 0; i = m_pInstances[i].m_Next)
    {
        const CInstance& in = m_pInstances[i];
        m_PassDrew          = true;
        ActivateMaterial(in.m_pMaterial->m_SlotIndex, in.m_pFirst->m_Time, in.m_pFirst->m_pTimer);
        for (const CDeferredClient* b = in.m_pFirst; b; b = b->m_pNext)
            if (b->m_pObject)
                b->m_pObject->DeferredRender(*b, m_MatrixPool);
    }
    // The context packets changed the GS behind the render states' backs.
    if (DisplayListReady())
        PS2_ResetRenderStates();
    m_drawing  = 0;
    m_passOpen = 0;
    g_TransInfo.SetShadow(4);
}

int CPS2RenderManager::GetLightParameters(LightParameters* params, vector3* p, const matrix4* M)
{
    if (!params || !p || PS2ShadowsCollecting() || !m_pLightManager)
        return 0;
    LightParameters& lp = *params;
    const int        n  = m_pLightManager->GetThreeDirLightsNearPoint(params, p, LightSelection(lp));

    const CAmbientVolumeManager* volumes = g_pMaterialManager ? g_pMaterialManager->m_pAmbientVolumeManager : nullptr;
    const fcolor3                ambient = volumes ? volumes->m_AmbientColor : fcolor3(0.0f, 0.0f, 0.0f);
    Ambient(lp)                          = vector4(ambient.r * 255.0f, ambient.g * 255.0f, ambient.b * 255.0f, 255.0f);
    // The light manager keeps the record while the point stays put; it is
    // then already in this form and must not be scaled and turned again.
    if ((AmbientTintSwitch(lp) == 0 && LightSelection(lp) == 0) || !lp.m_Changed)
        return n;

    unsigned int packed = 0x40404040;
    if (volumes)
        volumes->GetValueTriLrp(&packed, *p + vector3(0.0f, 1.0f, 0.0f));
    const float tint[3] = {float((packed >> 16) & 0xFF) / 255.0f, float((packed >> 8) & 0xFF) / 255.0f,
                           float(packed & 0xFF) / 255.0f};

    matrix4 inverse;
    inverse.Identity();
    if (M)
    {
        inverse = *M;
        if (!inverse.Invert())
            inverse.Identity();
    }
    vector4* rows  = lp.m_LightDirections;
    vector4  in[3] = {rows[0], rows[1], rows[2]};
    for (int k = 0; k < 3; ++k)
    {
        const float scale = 170.0f * (lp.m_UsePointLight ? 1.0f : in[k].w);
        for (int c = 0; c < 3; ++c)
            (&lp.m_LightColors[k].x)[c] *= scale * tint[c];
    }
    if (!lp.m_UsePointLight)
    {
        vector4 out[3] = {};
        for (int k = 0; k < n && k < 3; ++k)
        {
            // A direction: its w (the light's intensity) must not carry the
            // inverse's translation into it, or the light would turn with
            // where the mesh stands.
            vector4     d  = inverse.Transform(vector4(in[k].x, in[k].y, in[k].z, 0.0f));
            const float l2 = d.x * d.x + d.y * d.y + d.z * d.z;
            if (l2 > 0.0f)
            {
                const float s = 1.0f / std::sqrt(l2);
                d.x *= s, d.y *= s, d.z *= s;
            }
            out[k] = d;
        }
        // Row j holds component j of every light; lights past n are zero.
        for (int j = 0; j < 3; ++j)
            rows[j] = vector4((&out[0].x)[j], (&out[1].x)[j], (&out[2].x)[j], 0.0f);
    }
    else
    {
        const float range = in[0].w;
        in[0].w           = 0.0f;
        vector4 light0    = inverse.Transform(in[0]);
        light0.w          = range != 0.0f ? 1.0f / range : 0.0f;
        rows[0]           = light0;
        for (int k = 1; k < 3; ++k)
            rows[k] = k < n ? inverse.Transform(in[k]) : vector4(0.0f, 0.0f, 0.0f, 0.0f);
    }

    vector4& s     = Specular(lp);
    s.w            = 0.0f;
    const float l2 = s.x * s.x + s.y * s.y + s.z * s.z;
    if (l2 > 0.0f)
        s *= 1.0f / std::sqrt(l2);
    vector3 v(0.0f, 0.0f, 0.0f);
    if (view* active = ENG_GetActiveView())
    {
        float cx, sx, cy, sy;
        active->GetProjection(cx, sx, cy, sy);
        active->GetScreenRay(view::WORLD, cx, cy, v);
    }
    s = vector4((s.x - v.x) * 0.25f, (s.y - v.y) * 0.25f, (s.z - v.z) * 0.25f, 1.0f);
    return n;
}
