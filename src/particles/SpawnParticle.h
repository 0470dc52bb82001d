// The record a particle is spawned from: what it is, whose child, when and
// where. Effects fill one per item and hand it to the particle system.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"
#include "particles/SpawnParticleVars.h"

class CEmit;
class CEmitDef;
class CPartDef;
class CParticleSystem;

struct CSpawnParticle
{
    CSpawnParticle() { Clear(0.0f); }
    // Everything cleared, stamped with the time; the system advances a
    // particle spawned from a cleared record at once.
    void Clear(float time);

    CPartDef*          m_pPartDef;
    CEmitDef*          m_pEmitDef;
    CEmit*             m_pParent;
    CParticleSystem*   m_pSystem;
    float              m_Time;
    float              m_FirstDelay;
    u32                m_SpawnIndex;
    int                m_UseMatrix;
    matrix4            m_Matrix; // relative to the parent when there is one
    int                m_MultiItem;
    int                m_PositionRelative;
    CSpawnParticleVars m_Vars;
    int                m_AdvanceAtOnce; // the system advances the new particle at once
};
