#include "particles/EmitSimple.h"

#include "base/x_random.h"
#include "data/GameServices.h"
#include "particles/Effect.h"
#include "particles/PartDef.h"
#include "particles/ParticleFormulaHandler.h"
#include "particles/ParticleSystem.h"
#include "particles/RenderSimple.h"
#include "particles/SpawnParticle.h"
#include "particles/emit/EmitDef.h"

#include <new>

namespace
{
constexpr u32 kEmitDefUsedBySimple = 1u << 6;

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A colour component given as a byte or as a fraction.

// x_rand / 2^31: a fraction in [0, 1).
float RandFraction() { return (float)x_rand() * (1.0f / 2147483648.0f); }

// The library's sine and cosine are approximations: an angle that is zero
// but for rounding (the arc sine of 0 is not exactly 0) turns nothing.
void Rotate(float& a, float& b, float angle)
{
    if (angle < 1.0e-6f && angle > -1.0e-6f)
        return;
    float s, c;
    x_sincos(angle, s, c);
    const float na = a * c - b * s;
    b              = a * s + b * c;
    a              = na;
}
} // namespace

CEmitSimple::CEmitSimple() { m_Flags |= PF_SIMPLE_EMITTER; }

CEmitSimple::~CEmitSimple()
{
    CPartDef* def = EmittedDef();
    while (m_pFirstPack)
    {
        SimpleParticlePack* pack = m_pFirstPack;
        if (def)
            for (CSimpleParticle& p : pack->m_Records)
                if (p.IsAlive())
                    KillSimpleParticle(this, &p, def, pack);
        m_pFirstPack = pack->m_pNext;
        RemoveParticlePack(pack);
        m_PackCount--;
    }
}

CPartDef* CEmitSimple::EmittedDef() const
{
    if (!m_pEmitDef || !m_pEmitDef->m_pEmitEffect || m_pEmitDef->m_pEmitEffect->m_Items.empty())
        return nullptr;
    return m_pEmitDef->m_pEmitEffect->m_Items[0].m_pPartDef;
}

void CEmitSimple::Spawn(const CSpawnParticle& r)
{
    CEmit::Spawn(r);
    m_Flags |= PF_SIMPLE_EMITTER;
    if (m_pEmitDef)
        m_pEmitDef->m_Flags |= kEmitDefUsedBySimple;
    m_PackCount         = 0;
    m_pFirstPack        = nullptr;
    const CPartDef* def = EmittedDef();
    float           g   = -9.81f;
    if (def && def->Flag(CPartDef::PDF_USE_LEVEL_GRAVITY) && m_pSystem)
        g = m_pSystem->m_Gravity;
    m_Gravity   = def ? g * def->m_GravityRatio * def->m_Mass : 0.0f;
    float alpha = 1.0f;
    if (def && !def->m_FormulaA.empty())
        alpha = Clamp(CParticleFormulaHandler::Evaluate(def->m_FormulaA.c_str(), nullptr), 0.0f, 1.0f);
    m_FormulaAlpha    = alpha * 255.0f;
    m_LastAdvanceTime = m_SpawnTime;
}

bool CEmitSimple::EmitOne(float time, int useMatrix, matrix4& m)
{
    CPartDef* def = EmittedDef();
    if (!def || !m_pSystem)
        return false;
    const CEmitDef& emitDef = *m_pEmitDef;
    if (emitDef.CHANCE_TO_EMIT > 0.0f && x_frand(0.0f, 1.0f) > emitDef.CHANCE_TO_EMIT)
        return true;
    const int priority = def->m_Priority;
    if (m_pSystem->CheckPriorityBlockSpawning(priority, 0, 1))
        return true;
    if (m_pSystem->m_ParticleCount + m_pSystem->m_SimpleParticleCount >= m_pSystem->m_MaxParticles && priority != 4 &&
        m_pSystem->KillForPriority(priority, 0, 1, 0) == 0)
        return true;
    CSimpleParticle* p = FindUnusedParticle(priority);
    if (!p)
        return false;
    SetupSimpleParticle(this, p, def, time, useMatrix, m);
    return true;
}

CSimpleParticle* CEmitSimple::FindUnusedParticle(int priority)
{
    if (m_LivingCount >= PACK_RECORDS * m_PackCount)
    {
        SimpleParticlePack* pack = GetNewParticlePack(priority);
        if (!pack)
            return nullptr;
        pack->m_pNext = m_pFirstPack;
        m_pFirstPack  = pack;
        m_PackCount++;
    }
    for (SimpleParticlePack* pack = m_pFirstPack; pack; pack = pack->m_pNext)
    {
        if (pack->m_LiveCount >= PACK_RECORDS)
            continue;
        for (CSimpleParticle& p : pack->m_Records)
            if (!p.IsAlive())
            {
                pack->m_LiveCount++;
                return &p;
            }
    }
    return nullptr;
}

CEmitSimple::SimpleParticlePack* CEmitSimple::GetNewParticlePack(int priority)
{
    void* slot = m_pSystem ? m_pSystem->m_pMemory->NewParticleSlot() : nullptr;
    if (!slot && m_pSystem && priority != 4 && m_pSystem->KillForPriority(priority, 1, 1, 0) > 0)
        slot = m_pSystem->m_pMemory->NewParticleSlot();
    if (!slot)
        return nullptr;
    return new (slot) SimpleParticlePack;
}

void CEmitSimple::RemoveParticlePack(SimpleParticlePack* pack)
{
    CPartDef* def = EmittedDef();
    for (CSimpleParticle& p : pack->m_Records)
        if (p.IsAlive())
        {
            p.m_Flags &= ~u32(CSimpleParticle::PF_ALIVE);
            if (def)
                def->m_LiveCount--;
            m_LivingCount--;
        }
    if (m_pSystem)
    {
        m_pSystem->m_SimpleParticleCount -= pack->m_LiveCount;
        pack->~SimpleParticlePack();
        m_pSystem->m_pMemory->DeleteParticleSlot(pack);
    }
}

int CEmitSimple::KillForPriority(int mode)
{
    if (!m_pFirstPack)
        return 0;
    if (mode == 0)
    {
        // The living count can be 0 while emptied packs wait for the next
        // advance: then there is nothing to kill.
        if (m_LivingCount <= 0)
            return 0;
        int       index = x_rand() % m_LivingCount;
        CPartDef* def   = EmittedDef();
        for (SimpleParticlePack* pack = m_pFirstPack; pack; pack = pack->m_pNext)
        {
            if (index >= pack->m_LiveCount)
            {
                index -= pack->m_LiveCount;
                continue;
            }
            for (CSimpleParticle& p : pack->m_Records)
                if (p.IsAlive() && index-- == 0)
                {
                    KillSimpleParticle(this, &p, def, pack);
                    return 1;
                }
        }
        return 0;
    }
    if (m_PackCount <= 0)
        return 0;
    int                  index = x_rand() % m_PackCount;
    SimpleParticlePack** link  = &m_pFirstPack;
    while (index-- > 0 && (*link)->m_pNext)
        link = &(*link)->m_pNext;
    SimpleParticlePack* pack = *link;
    *link                    = pack->m_pNext;
    RemoveParticlePack(pack);
    m_PackCount--;
    return 0;
}

void CEmitSimple::Advance()
{
    CEmit::Advance();
    const float now = m_pSystem ? m_pSystem->m_Time : m_LastAdvanceTime;
    CPartDef*   def = EmittedDef();
    if (def)
    {
        const bool parentDead = def->Flag(CPartDef::PDF_DIE_WITH_PARENT) && !IsAlive();
        for (SimpleParticlePack* pack = m_pFirstPack; pack; pack = pack->m_pNext)
            for (CSimpleParticle& p : pack->m_Records)
            {
                if (!p.IsAlive())
                    continue;
                if (parentDead || (def->m_Lifespan >= 0.0f && now - p.m_SpawnTime > def->m_Lifespan))
                    KillSimpleParticle(this, &p, def, pack);
                else
                    UpdateSimpleParticle(this, &p, def, now, pack);
            }
    }
    for (SimpleParticlePack** link = &m_pFirstPack; *link;)
    {
        SimpleParticlePack* pack = *link;
        if (pack->m_LiveCount > 0)
        {
            link = &pack->m_pNext;
            continue;
        }
        *link = pack->m_pNext;
        RemoveParticlePack(pack);
        m_PackCount--;
    }
    m_LastAdvanceTime = now;
}

void CEmitSimple::RenderSimples()
{
    CPartDef* def = EmittedDef();
    if (!m_pFirstPack || !def)
        return;
    RenderSetSimpleVars((CPartDef::PART_TEXBLEND_TYPE)def->m_BlendMode, def->Texture() ? 1 : 0);
    for (SimpleParticlePack* pack = m_pFirstPack; pack; pack = pack->m_pNext)
        for (CSimpleParticle& p : pack->m_Records)
            RenderSimpleParticle(this, &p, def);
    RenderResetSimpleVars();
}

void CEmitSimple::DePro_UpdateDebugAndProfileInfo()
{
    // The emitter counts for its own definitions first, like any emitter.
    if (m_pPartDef)
    {
        const float now = m_pSystem ? m_pSystem->m_Time : m_LastAdvanceTime;
        m_pPartDef->ConsiderPossibleOldestParticle(this, now - m_SpawnTime);
        m_pPartDef->m_ProfileCount++;
    }
    if (m_pEmitDef)
        m_pEmitDef->m_DebugEmitterCount++;
    if (m_pSystem)
        (m_pEmitDef ? m_pSystem->m_DebugEmitterCount : m_pSystem->m_DebugBigNormalCount)++;
    CPartDef* def = EmittedDef();
    if (!def)
        return;
    for (SimpleParticlePack* pack = m_pFirstPack; pack; pack = pack->m_pNext)
        for (const CSimpleParticle& p : pack->m_Records)
            if (p.IsAlive())
                def->m_ProfileCount++;
}

void CEmitSimple::DePro_CountParticles(int& particles, int&, int&, int& simpleEmitters)
{
    simpleEmitters++;
    for (SimpleParticlePack* pack = m_pFirstPack; pack; pack = pack->m_pNext)
        particles += pack->m_LiveCount;
}

void KillSimpleParticle(CEmitSimple* e, CSimpleParticle* p, CPartDef* def, CEmitSimple::SimpleParticlePack* pack)
{
    p->m_Flags &= ~u32(CSimpleParticle::PF_ALIVE);
    if (def)
        def->m_LiveCount--;
    if (e->m_pSystem)
        e->m_pSystem->m_SimpleParticleCount--;
    e->m_LivingCount--;
    pack->m_LiveCount--;
}

namespace
{
// The last frame, kept inside the int range for any definition.
int LastFrame(const CPartDef* def)
{
    const long long last = (long long)def->m_FirstFrame + def->m_AnimFrameCount - 1;
    return last > 2147483647LL ? 2147483647 : (int)last;
}

int ClampToInt(long long v) { return v > 2147483647LL ? 2147483647 : (v < -2147483647LL ? -2147483647 : (int)v); }

// n whole frames (not 0) by the playback mode.
void AnimateSimpleParticle(CEmitSimple* e, CSimpleParticle* p, CPartDef* def, CEmitSimple::SimpleParticlePack* pack,
                           int n)
{
    const long long first = def->m_FirstFrame;
    const long long last  = LastFrame(def);
    const long long count = last - first + 1;
    long long       frame = p->m_AnimFrame;
    switch (def->m_TexturePlayback)
    {
    case CPartDef::LOOP:
    case CPartDef::LOOP_RAND:
        frame = first + ((frame - first + n) % count + count) % count;
        break;
    case CPartDef::ONCE:
    case CPartDef::ONCE_RAND:
        if (n < 0)
        {
            GameServices::LogWarning("PLAY_ONCE animation mode cannot handle negative texture frame rate.");
            return;
        }
        frame += n;
        if (frame > last)
        {
            p->m_AnimFrame = (int)last;
            KillSimpleParticle(e, p, def, pack);
            return;
        }
        break;
    case CPartDef::TOEND:
    case CPartDef::TOEND_RAND:
    case CPartDef::LIFE:
    case CPartDef::LIFE_RAND:
        if (n < 0)
        {
            GameServices::LogWarning(
                "Particle: PLAY_LIFE & PLAY_TOEND animation modes cannot handle negative texture frame rate");
            return;
        }
        frame = frame + n > last ? last : frame + n;
        break;
    case CPartDef::PINGPONG:
    case CPartDef::PINGPONG_RAND:
    {
        bool forward = (p->m_Flags & CSimpleParticle::SP_FORWARD) != 0;
        frame += forward ? n : -n;
        // Two reflections move a frame by one round trip: whole round trips
        // go at once, so a long step takes no long loop.
        const long long period = 2 * (count - 1);
        if (frame > last + count - 1)
        {
            frame -= (frame - (last + count - 1) + period - 1) / period * period;
            forward = true;
        }
        else if (frame < first - (count - 1))
        {
            frame += ((first - (count - 1)) - frame + period - 1) / period * period;
            forward = false;
        }
        while (frame > last || frame < first)
        {
            if (frame > last)
            {
                frame   = 2 * last - frame;
                forward = false;
            }
            else
            {
                frame   = 2 * first - frame;
                forward = true;
            }
        }
        p->m_Flags =
            (p->m_Flags & ~u32(CSimpleParticle::SP_FORWARD)) | (forward ? u32(CSimpleParticle::SP_FORWARD) : 0u);
        break;
    }
    case CPartDef::RAND:
        frame = x_irand(0, (int)(count - 1 > 2147483646LL ? 2147483646LL : count - 1));
        break;
    default:
        break;
    }
    p->m_AnimFrame = ClampToInt(frame);
}
} // namespace

void SetupSimpleParticle(CEmitSimple* e, CSimpleParticle* p, CPartDef* def, float time, int useMatrix, matrix4& m)
{
    const CEmitDef& emitDef = *e->m_pEmitDef;
    p->m_SpawnTime = p->m_PrevAge = time;

    // Only the placement's translation is used.
    vector3 local;
    bool    placed = true;
    if (emitDef.Flag(CEmitDef::FLAG_EMIT_OFFSET_USE))
        local = (useMatrix ? m * emitDef.m_OffsetMatrix : emitDef.m_OffsetMatrix).GetTranslation();
    else if (useMatrix)
        local = m.GetTranslation();
    else
        placed = false;
    p->m_Position = placed ? e->m_Matrix.TransformPoint(local) : e->m_Position;

    float size = def->m_TextureScale.z;
    if (def->m_TextureRandScale.z > 0.0f)
    {
        size += x_frand(-def->m_TextureRandScale.z, def->m_TextureRandScale.z);
        if (size < 0.0f)
            size = 0.0f;
    }
    p->m_Scale.z = size;

    vector3       v = def->m_Velocity;
    const vector3 r = def->m_RandVelocity;
    v.z += x_frand(-r.z, r.z);
    v.y += x_frand(-r.y, r.y);
    v.x += x_frand(-r.x, r.x);
    if (def->Flag(CPartDef::PDF_FACE_AWAY_FROM_PARENT))
    {
        matrix4 facing;
        CParticle::GetMatrixWithZFacingFromPointToPoint(facing, e->m_Position, p->m_Position);
        v = facing.TransformDirection(v);
    }
    else
    {
        const matrix4& M     = e->m_Matrix;
        const float    sinP  = Clamp(-M(2, 1), -1.0f, 1.0f);
        const float    pitch = x_asin(sinP);
        float          sp, cp;
        x_sincos(pitch, sp, cp);
        float yaw = 0.0f, roll;
        if (cp > 0.0001f || cp < -0.0001f)
        {
            yaw  = x_atan2(M(2, 0), M(2, 2));
            roll = x_atan2(M(0, 1), M(1, 1));
        }
        else
            roll = x_atan2(M(0, 2), M(0, 0));
        Rotate(v.x, v.y, roll);  // about z
        Rotate(v.y, v.z, pitch); // about x
        Rotate(v.z, v.x, yaw);   // about y
    }
    p->m_Velocity = v;

    p->m_RotationZ    = def->m_InitRotation.z + x_frand(-def->m_RandInitRotation.z, def->m_RandInitRotation.z);
    p->m_RotVelocityZ = def->m_RotationalVel.z + x_frand(-def->m_RandRotationalVel.z, def->m_RandRotationalVel.z);

    def->m_LiveCount++;
    if (e->m_pSystem)
        e->m_pSystem->m_SimpleParticleCount++;
    e->m_LivingCount++;
    e->m_EmittedCount = e->GetEmittedCount() + 1;

    const color& c = def->m_Colors[0];
    p->m_Color     = color(c.r, c.g, c.b, (u8)(int)e->m_FormulaAlpha);

    const int count = def->m_AnimFrameCount;
    const int first = def->m_FirstFrame;
    const int last  = LastFrame(def);
    u32       dir   = 0;
    if (count >= 2)
    {
        p->m_AnimStartFrame = def->Flag(CPartDef::PDF_TEXTURE_SYNCH) ? 0.0f : RandFraction();
        switch (def->m_TexturePlayback)
        {
        case CPartDef::LOOP:
        case CPartDef::ONCE:
        case CPartDef::TOEND:
        case CPartDef::LIFE:
            p->m_AnimFrame = first;
            break;
        case CPartDef::LOOP_RAND:
        case CPartDef::ONCE_RAND:
        case CPartDef::TOEND_RAND:
        case CPartDef::RAND:
        case CPartDef::LIFE_RAND:
            p->m_AnimFrame = x_irand(first, last);
            break;
        case CPartDef::PINGPONG_RAND:
            p->m_AnimFrame = x_irand(first, last);
            dir            = x_irand(0, 1) != 0 ? u32(CSimpleParticle::SP_FORWARD) : 0u;
            break;
        default: // PINGPONG and any other value
            p->m_AnimFrame = first;
            dir            = CSimpleParticle::SP_FORWARD;
            break;
        }
        if (def->m_TexturePlayback == CPartDef::LOOP && def->m_TextureFrameRate < 0.0f)
        {
            p->m_AnimFrame      = last;
            p->m_AnimStartFrame = 0.99999f - p->m_AnimStartFrame;
        }
    }
    else
        p->m_AnimFrame = first;
    p->m_Flags = (p->m_Flags & ~u32(CSimpleParticle::SP_FORWARD)) | dir | CSimpleParticle::PF_ALIVE;
}

void UpdateSimpleParticle(CEmitSimple* e, CSimpleParticle* p, CPartDef* def, float now,
                          CEmitSimple::SimpleParticlePack* pack)
{
    float dt = now - p->m_PrevAge;
    if (!(dt > 0.0f))
        dt = 0.0f;
    const float g = e->m_Gravity;
    p->m_Position.x += dt * p->m_Velocity.x;
    p->m_Position.y += dt * p->m_Velocity.y + 0.5f * g * dt * dt;
    p->m_Position.z += dt * p->m_Velocity.z;
    p->m_Velocity.y += g * dt;
    p->m_RotationZ = x_ModAngle(p->m_RotationZ + dt * p->m_RotVelocityZ);

    const float target = def->m_ScaleTo.z;
    if (target >= 0.0f)
    {
        const float remaining = p->m_SpawnTime + def->m_Lifespan - p->m_PrevAge;
        if (remaining < 0.00001f)
            p->m_Scale.z = target;
        else
            p->m_Scale.z += (target - p->m_Scale.z) * dt / remaining;
    }

    if (def->m_FadeInTime != 0.0f || def->m_FadeOutTime != 0.0f)
    {
        const float age    = now - p->m_SpawnTime;
        float       fadeIn = 1.0f, fadeOut = 1.0f;
        if (def->m_FadeInTime > 0.0f && age <= def->m_FadeInTime)
            fadeIn = Clamp(age / def->m_FadeInTime, 0.0f, 1.0f);
        if (def->m_FadeOutTime > 0.0f && def->m_Lifespan > 0.0f && def->m_Lifespan - age < def->m_FadeOutTime)
            fadeOut = Clamp((def->m_Lifespan - age) / def->m_FadeOutTime, 0.0f, 1.0f);
        if (def->Flag(CPartDef::PDF_FADE_WITH_PARENT))
            fadeOut *= e->UpdateAlphaFadeOut();
        p->m_Color.a = (u8)Clamp(e->m_FormulaAlpha * fadeIn * fadeOut, 0.0f, 255.0f);
    }

    const int count = def->m_AnimFrameCount;
    if (count >= 2 && def->m_FramesPerRow * def->m_FramesPerRow > 1)
    {
        // Whole frames out of the accumulator, which stays in [0, 1).
        const float acc     = p->m_AnimStartFrame + dt * def->m_TextureFrameRate;
        const float whole   = x_floor(Clamp(acc, -1.0e6f, 1.0e6f));
        const int   n       = (int)whole;
        p->m_AnimStartFrame = Clamp(acc - whole, 0.0f, 0.99999f);
        if (n != 0)
            AnimateSimpleParticle(e, p, def, pack, n);
    }
    p->m_PrevAge = now;
}

void RenderSimpleParticle(CEmitSimple* e, CSimpleParticle* p, CPartDef* def)
{
    if (!p->IsAlive() || !e->m_pSystem)
        return;
    CParticleSystem& system = *e->m_pSystem;
    float            size   = p->m_Scale.z;
    const vector3&   pos    = p->m_Position;
    for (int i = 0; i < system.m_CullPlaneCount; ++i)
    {
        const vector4& n = system.m_CullPlanes[i];
        if (n.x * pos.x + n.y * pos.y + n.z * pos.z + n.w < -size * 1.4142f)
            return;
    }
    system.m_SimpleRenderCount++;
    const float d2 = (pos - system.m_CameraPosition).LengthSquared();
    if (!(def->m_VisibleNear == 0.0f && def->m_VisibleFar == 0.0f))
    {
        if (d2 < def->m_VisibleNear || (def->m_VisibleFar > 0.0f && d2 > def->m_VisibleFar))
            return;
    }
    if (!(def->m_ScaleNear == 1.0f && def->m_ScaleFar == 1.0f))
    {
        const float range = def->m_ScaleFarDist - def->m_ScaleNearDist;
        if (range > 0.0f)
        {
            float d = x_sqrt(d2);
            if (d > def->m_ScaleFarDist)
                d = def->m_ScaleFarDist;
            float k = d - def->m_ScaleNearDist;
            if (k < 0.0f)
                k = 0.0f;
            size *= def->m_ScaleNear + k * (def->m_ScaleFar - def->m_ScaleNear) / range;
        }
    }
    // The quad's extent about the position by the placement.
    float u0 = -size / 2, u1 = size / 2, v0 = -size / 2, v1 = size / 2;
    switch (def->m_TexturePlacement)
    {
    case CPartDef::TOPLEFT:
        u0 = 0, u1 = size, v0 = -size, v1 = 0;
        break;
    case CPartDef::TOPMID:
        v0 = -size, v1 = 0;
        break;
    case CPartDef::TOPRIGHT:
        u0 = -size, u1 = 0, v0 = -size, v1 = 0;
        break;
    case CPartDef::MIDLEFT:
        u0 = 0, u1 = size;
        break;
    case CPartDef::MIDRIGHT:
        u0 = -size, u1 = 0;
        break;
    case CPartDef::BOTTOMLEFT:
        u0 = 0, u1 = size, v0 = 0, v1 = size;
        break;
    case CPartDef::BOTTOMMID:
        v0 = 0, v1 = size;
        break;
    case CPartDef::BOTTOMRIGHT:
        u0 = -size, u1 = 0, v0 = 0, v1 = size;
        break;
    default: // CENTER and any other value
        break;
    }
    vector2 c0(u0, v0), c1(u1, v0), c2(u1, v1);
    if (p->m_RotationZ > 0.00001f || p->m_RotationZ < -0.00001f)
        for (vector2* c : {&c0, &c1, &c2})
            Rotate(c->x, c->y, p->m_RotationZ);
    const matrix4& cam = system.m_CameraMatrix;
    matrix4        m   = cam;
    for (int col = 0; col < 3; ++col)
    {
        m(0, col) = -cam(0, col);
        m(2, col) = -cam(2, col);
    }
    m(3, 0)                   = pos.x;
    m(3, 1)                   = pos.y;
    m(3, 2)                   = pos.z;
    m(3, 3)                   = 1.0f;
    const int           g     = def->m_FramesPerRow;
    const int           cells = g * g;
    CPartDef::SUVCoords cell  = cells >= 2 ? def->m_UVCoords[p->m_AnimFrame & (cells - 1)] : CPartDef::UVCoords1[0];
    RenderOneSimpleUV(def, m, p->m_Color, c0, c1, c2, cell);
}
