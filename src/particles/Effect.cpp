/*
 * Turns an effect's item list into live particles. The first item is spawned under the caller's
 * parent, and the others become children of the particle it made, so one returned pointer stands
 * for the whole effect. Items refer to shared particle and emitter definitions that they do not
 * own, so those must outlive the effect.
 */
#include "particles/Effect.h"

#include "base/x_strfuncs.h"
#include "particles/Emit.h"
#include "particles/PartDef.h"
#include "particles/ParticleSystem.h"
#include "particles/SpawnParticle.h"
#include "particles/defs/ParticleSaveLoad.h"
#include "particles/emit/EmitDef.h"

const CEffectItem::CKeyword CEffectItem::EffectTokens[TOKEN_COUNT] = {
    {"COMPONENT", TOKEN_COMPONENT},       {"EFFECT", TOKEN_EFFECT},
    {"EMITDEF", TOKEN_EMITDEF},           {"OFFSET_ROTATE", TOKEN_OFFSET_ROTATE},
    {"OFFSET_SCALE", TOKEN_OFFSET_SCALE}, {"OFFSET_TRANSLATE", TOKEN_OFFSET_TRANSLATE},
    {"PARTDEF", TOKEN_PARTDEF},           {"UPDATE_RADIUS", TOKEN_UPDATE_RADIUS},
    {"VERSION", TOKEN_VERSION},
};

int CEffectItem::FindToken(const char* name) { return TranslateToken(name, ::EffectTokens, EFFECT_TOKEN_COUNT); }

void CEffectItem::Clear()
{
    m_pPartDef       = nullptr;
    m_pEmitDef       = nullptr;
    m_UseMatrix      = 0;
    OFFSET_SCALE     = vector3(1.0f, 1.0f, 1.0f);
    OFFSET_ROTATE    = radian3(0.0f, 0.0f, 0.0f);
    OFFSET_TRANSLATE = vector3(0.0f, 0.0f, 0.0f);
}

// Has to be called again after an offset changes, since Spawn reads only m_Matrix. It does not set
// m_UseMatrix, without which Spawn ignores the matrix.
void CEffectItem::BuildMatrix() { particle_SetupSRT(m_Matrix, OFFSET_SCALE, OFFSET_ROTATE, OFFSET_TRANSLATE); }

void CEffect::Clear()
{
    m_ItemCount = 0;
    m_Items.clear();
    m_NameHash    = "";
    UPDATE_RADIUS = 0.0f;
}

void CEffect::Default()
{
    m_NameHash  = "No Effect";
    m_ItemCount = 0;
    m_Items.clear();
    UPDATE_RADIUS = 0.0f;
}

CParticle* CEffect::Spawn(CParticleSystem* system, float time, int useMatrix, const matrix4& m, CParticle* parent,
                          unsigned int index, const CSpawnParticleVars* vars) const
{
    if (!system)
        return nullptr;
    CParticle* first = nullptr;
    u32        later = 0;
    for (size_t i = 0; i < m_Items.size(); ++i)
    {
        const CEffectItem& item = m_Items[i];
        CSpawnParticle     r;
        r.Clear(0.0f);
        if (i == 0)
        {
            // A parent that is not an emitter is dropped, because only emitters hold children.
            r.m_pParent   = parent && parent->IsEmitter() ? static_cast<CEmit*>(parent) : nullptr;
            r.m_EmitIndex = index;
            if (vars)
                r.m_Vars = *vars;
            else
                r.m_Vars.m_HotPoint = 0;
            // With both matrices in use, the item's own stands on the left of the product. Without
            // either, the record is marked as having no matrix.
            if (useMatrix && item.m_UseMatrix)
                r.m_Matrix = item.m_Matrix * m;
            else if (useMatrix)
                r.m_Matrix = m;
            else if (item.m_UseMatrix)
                r.m_Matrix = item.m_Matrix;
            r.m_HasMatrix    = (useMatrix || item.m_UseMatrix) ? 1 : 0;
            r.m_SeveralItems = m_Items.size() >= 2 ? 1 : 0;
        }
        else
        {
            // The first particle is an emitter: the system makes one for a
            // record with the multi-item flag.
            r.m_pParent         = static_cast<CEmit*>(first);
            // Numbering restarts among the later items: in a three-item effect the second gets 0
            // and the third gets 1.
            r.m_EmitIndex       = later;
            // Later items take their flags from the first particle, not from vars, so the whole
            // effect shares one value.
            r.m_Vars.m_Flags    = first->m_GameSpecificData;
            r.m_Vars.m_HotPoint = 0;
            if (item.m_UseMatrix)
            {
                r.m_Matrix    = item.m_Matrix;
                r.m_HasMatrix = 1;
            }
        }
        r.m_Time             = time < 0.0f ? system->m_Time : time;
        r.m_pPartDef         = item.m_pPartDef;
        r.m_pEmitDef         = item.m_pEmitDef;
        r.m_pSystem          = system;
        r.m_PositionRelative = item.m_pPartDef && item.m_pPartDef->Flag(CPartDef::PDF_POSITION_RELATIVE) ? 1 : 0;
        r.m_AdvanceAtSpawn   = 0;
        if (item.m_pEmitDef)
        {
            r.m_EmitDelay = item.m_pEmitDef->DELAY_FIRST;
            // The emitted effect is looked up on first use and kept in the shared definition, so
            // it may be loaded after the definition that names it.
            if (!item.m_pEmitDef->m_pEmitEffect && system->m_pEffectSys)
                item.m_pEmitDef->ResolveEmitEffect(*system->m_pEffectSys);
        }
        CParticle* p = system->Spawn(r);
        // A refused spawn ends the loop. If the first item fails the result is null; if a later
        // one fails, the particles already made stay and the first is still returned.
        if (!p)
            break;
        if (i == 0)
            first = p;
        else
            ++later;
    }
    if (first)
    {
        // Runs one update at once, which for an emitter also updates its new children and may
        // emit. The radius is set afterwards, so this effect's radius cannot cull that first
        // update.
        first->Advance();
        if (first->IsEmitter())
            static_cast<CEmit*>(first)->m_UpdateRadius = UPDATE_RADIUS;
    }
    return first;
}
