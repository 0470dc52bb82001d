#include "particles/ParticleSystem.h"

#include "actors/Actor.h"
#include "base/x_random.h"
#include "engine/gfx/PS2_Draw.h"
#include "game/GameServices.h"
#include "particles/Emit.h"
#include "particles/PartDef.h"
#include "particles/SpawnParticle.h"
#include "particles/emit/EmitDef.h"

#include <algorithm>
#include <new>

namespace
{
constexpr size_t kSlotSize = sizeof(CEmit) > sizeof(CParticle) ? sizeof(CEmit) : sizeof(CParticle);

// Dead and childless: the walk deletes it.
bool Finished(const CParticle* p)
{
    if (p->m_Flags & CParticle::PF_REMOVED)
        return true;
    if (p->IsAlive())
        return false;
    if (!p->IsEmitter())
        return true;
    const CEmit* e = static_cast<const CEmit*>(p);
    return e->GetChildCount() == 0 && e->m_LivingCount == 0;
}

u8 Channel(float v, bool bytes)
{
    const float c = bytes ? v : v * 255.0f;
    return (u8)std::clamp(c, 0.0f, 255.0f);
}
} // namespace

CParticleSystem::~CParticleSystem() { KillAll(); }

void CParticleSystem::Initialize(CEffectSys* effects, CLevel* level, float sampleRate, int capacity)
{
    KillAll();
    m_pEffectSys = effects;
    m_pLevel     = level;
    m_SampleRate = sampleRate;
    m_Capacity   = capacity < 1 ? 1 : capacity;
    m_Memory.LayOutSlots((int)kSlotSize, m_Capacity);
}

void CParticleSystem::SetCullingPlanes(const vector4* planes, int count)
{
    m_PlaneCount = std::clamp(count, 0, (int)MAX_PLANES);
    for (int i = 0; i < m_PlaneCount; ++i)
        m_Planes[i] = planes[i];
}

void CParticleSystem::AddRoot(CParticle* p)
{
    p->m_pPrev = nullptr;
    p->m_pNext = m_pFirstRoot;
    if (m_pFirstRoot)
        m_pFirstRoot->m_pPrev = p;
    m_pFirstRoot = p;
}

void CParticleSystem::Free(CParticle* p)
{
    p->~CParticle();
    m_Memory.DeleteParticleSlot(reinterpret_cast<unsigned char*>(p));
}

CParticle* CParticleSystem::Spawn(const CSpawnParticle& r)
{
    if (r.m_pEmitDef && r.m_pEmitDef->CHANCE_TO_KILL > 0.0f && x_frand(0.0f, 1.0f) < r.m_pEmitDef->CHANCE_TO_KILL)
    {
        GameServices::LogWarning("Emitter had chance to not emit so spawning was prevented.");
        return nullptr;
    }
    if (r.m_pParent && r.m_pParent->m_Depth + 1 >= MAX_TREE_DEPTH)
        return nullptr;
    unsigned char* slot = m_LiveCount < m_Capacity ? m_Memory.NewParticleSlot() : nullptr;
    if (!slot)
    {
        GameServices::LogWarning("Particle not spawned due to priority.");
        return nullptr;
    }
    CParticle* p = nullptr;
    if (r.m_pEmitDef || !r.m_pParent || r.m_MultiItem)
        p = new (slot) CEmit;
    else
        p = new (slot) CParticle;
    if (r.m_pSystem == this)
        p->Spawn(r);
    else
    {
        // The record names another system (or none): this one holds it.
        CSpawnParticle record = r;
        record.m_pSystem      = this;
        p->Spawn(record);
    }
    if (r.m_AdvanceAtOnce)
        p->Advance();
    return p;
}

void CParticleSystem::Advance()
{
    for (CParticle* p = m_pFirstRoot; p;)
    {
        CParticle* next = p->m_pNext;
        if (Finished(p))
            p->Delete();
        else
            p->Advance();
        p = next;
    }
}

void CParticleSystem::KillAll()
{
    while (m_pFirstRoot)
        m_pFirstRoot->Delete();
}

namespace
{
// Quads gathered into one immediate-mode call.
struct QuadBatch
{
    enum
    {
        QUADS = 64,
    };
    vector3 positions[QUADS * 6];
    color   colours[QUADS * 6];
    int     quads = 0;

    void Flush()
    {
        if (quads > 0)
            DRAW_Triangles(quads * 6, positions, colours, nullptr, nullptr);
        quads = 0;
    }
    void Add(const vector3& centre, const vector3& right, const vector3& up, color c)
    {
        vector3* v = &positions[quads * 6];
        v[0]       = centre - right - up;
        v[1]       = centre + right - up;
        v[2]       = centre + right + up;
        v[3]       = centre - right - up;
        v[4]       = centre + right + up;
        v[5]       = centre - right + up;
        for (int i = 0; i < 6; ++i)
            colours[quads * 6 + i] = c;
        if (++quads == QUADS)
            Flush();
    }
};

void RenderTree(CParticle* p, const matrix4& camera, QuadBatch& batch, int& drawn)
{
    for (; p; p = p->m_pNext)
    {
        const bool   emitter = p->IsEmitter();
        const CEmit* e       = emitter ? static_cast<const CEmit*>(p) : nullptr;
        if (p->IsAlive() && !(p->m_Flags & CParticle::PF_RENDER_DISABLED) && !(e && e->m_pEmitDef) && p->m_pPartDef)
        {
            const CPartDef& def   = *p->m_pPartDef;
            const vector4&  c     = def.COLOR1;
            const bool      bytes = c.x > 1.0f || c.y > 1.0f || c.z > 1.0f || c.w > 1.0f;
            float           alpha = bytes ? c.w : c.w * 255.0f;
            const float     left  = p->m_LifeSpan - p->m_Age;
            if (def.FADEOUT_TIME > 0.0f && p->m_LifeSpan > 0.0f && left < def.FADEOUT_TIME)
                alpha *= std::clamp(left / def.FADEOUT_TIME, 0.0f, 1.0f);
            if (def.Flag(CPartDef::FLAG_FADE_WITH_PARENT) && p->m_pParent)
                alpha *= p->m_pParent->UpdateAlphaFadeOut();
            const color   colour(Channel(c.x, bytes), Channel(c.y, bytes), Channel(c.z, bytes), Channel(alpha, true));
            const float   h  = 0.5f * p->m_Scale.x;
            const vector3 rt = camera.GetRow(0) * h;
            const vector3 up = camera.GetRow(1) * h;
            batch.Add(p->m_Position, rt, up, colour);
            ++drawn;
        }
        if (e && e->m_pFirstChild)
            RenderTree(e->m_pFirstChild, camera, batch, drawn);
    }
}
} // namespace

void CParticleSystem::Render(const matrix4& camera, int)
{
    m_QuadsDrawn = 0;
    if (!m_pFirstRoot)
        return;
    QuadBatch batch;
    const u32 mode = s_DrawMode;
    DRAW_SetMode(DRAW_3D | DRAW_TEXTURE_OFF | DRAW_ALPHA_ON | DRAW_ZBUFFER_ON | DRAW_CLIP_ON | DRAW_LIGHTING_OFF);
    DRAW_SetL2W(nullptr, nullptr);
    RenderTree(m_pFirstRoot, camera, batch, m_QuadsDrawn);
    batch.Flush();
    DRAW_SetMode(mode);
}
