// The record a particle is spawned from: what it is, whose child, when and
// where. Effects fill one per item and hand it to the particle system.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"
#include "particles/SpawnParticleVars.h"

class CEmitDef;
class CPartDef;
class CParticle;
class CParticleSystem;

struct CSpawnParticle
{
    CSpawnParticle() { Clear(0.0f); }
    // Everything but the follow settings cleared, stamped with the time;
    // relative to the parent, and the system advances a particle spawned
    // from a cleared record at once.
    void Clear(float time);

    CPartDef*          m_pPartDef;
    CEmitDef*          m_pEmitDef; // when the new object is an emitter
    CParticle*         m_pParent;  // an emitter, or null
    CParticleSystem*   m_pSystem;
    float              m_Time;
    float              m_EmitDelay; // an emitter's first emission
    int                m_EmitIndex; // among the parent's particles
    int                m_HasMatrix;
    matrix4            m_Matrix; // relative to the parent when there is one
    int                m_SeveralItems;
    int                m_Reserved;
    int                m_PositionRelative;
    CSpawnParticleVars m_Vars;
    int                m_AdvanceAtSpawn; // the system advances the new object at once
};
