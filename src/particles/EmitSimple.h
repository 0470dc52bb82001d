// A simple emitter: an emitter whose effect is one simple particle
// definition keeps its particles itself, as records in packs of six, each
// pack in one slot of the particle system's pool, and emits, moves, spins,
// grows, fades, animates, kills and draws them in tight loops. Emission
// timing, limits and shapes are the emitter's.
#pragma once

#include "particles/Emit.h"
#include "particles/SimpleParticle.h"

class CPartDef;

class CEmitSimple : public CEmit
{
public:
    enum
    {
        PACK_RECORDS = 6,
    };
    struct SimpleParticlePack
    {
        SimpleParticlePack* m_pNext     = nullptr;
        s32                 m_LiveCount = 0;
        CSimpleParticle     m_Records[PACK_RECORDS];
    };

    CEmitSimple();
    // Kills every record and frees every pack.
    ~CEmitSimple() override;

    void Spawn(const CSpawnParticle& record) override;
    // The emitter's own advance, then every live record: killed by its
    // parent's death or its life span, else updated; empty packs go.
    void Advance() override;
    // False only when no record could be had.
    bool EmitOne(float time, int useMatrix, matrix4& m) override;

    // A free record, taking a new pack when every pack is full; null when
    // none can be had.
    CSimpleParticle*    FindUnusedParticle(int priority);
    SimpleParticlePack* GetNewParticlePack(int priority);
    // Kills the pack's records and frees its slot; the caller unlinks it.
    void RemoveParticlePack(SimpleParticlePack* pack);
    // Mode 0 kills one random live record (1 when one was killed); any other
    // mode removes a random pack (0).
    int KillForPriority(int mode);
    // Draws every live record through the particle renderer's batch.
    void RenderSimples();

    // The emitted particle definition, or null.
    CPartDef* EmittedDef() const;
    // Statistics: the emitter counts for its own definitions and the
    // system, then each live record for the emitted definition.
    void DePro_UpdateDebugAndProfileInfo() override;
    void DePro_CountParticles(int& particles, int& emitters, int& definitionEmitters, int& simpleEmitters) override;

    s32                 m_PackCount       = 0;
    SimpleParticlePack* m_pFirstPack      = nullptr;
    float               m_LastAdvanceTime = 0.0f;
    float               m_Gravity         = -9.81f;
    float               m_FormulaAlpha    = 255.0f;
};

void KillSimpleParticle(CEmitSimple* e, CSimpleParticle* p, CPartDef* def, CEmitSimple::SimpleParticlePack* pack);
void SetupSimpleParticle(CEmitSimple* e, CSimpleParticle* p, CPartDef* def, float time, int useMatrix, matrix4& m);
void UpdateSimpleParticle(CEmitSimple* e, CSimpleParticle* p, CPartDef* def, float now,
                          CEmitSimple::SimpleParticlePack* pack);
void RenderSimpleParticle(CEmitSimple* e, CSimpleParticle* p, CPartDef* def);
