// An invisible placed actor that spawns other actors near itself: up to five
// slots, each a type name with a chance and a quantity, chosen by weight or
// in sequence, after a first wait and then at an interval, within a total
// and an alive-at-once limit. Once its whole quota is spawned and dead it
// raises "GnAK" (54) on itself, once in its life.
#pragma once

#include "actors/Actor.h"
#include "actors/ActorMode.h"
#include "base/CInlineGlobalLister.h"
#include "base/safe_ptr.h"
#include "base/x_string.h"
#include "rules/GameCauses.h"

#include <new>
#include <vector>

class CTextFileParser;
struct CProperty;

class CGenerator : public CActor, public CInlineGlobalLister<CGenerator>
{
public:
    enum
    {
        SLOTS         = 5,
        CHANCE_PASSES = 20,
    };
    enum eMode : s32
    {
        MODE_IDLE     = 1,
        MODE_INACTIVE = 2,
        MODE_GENERATE = 3,
    };

    CGenerator();
    ~CGenerator() override;

    static CActor* Make() { return new (std::nothrow) CGenerator; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void                       Render() override;
    bool                       ParseProperty(CTextFileParser& parser) override;
    void                       Setup() override;
    void                       TurnOn() override;
    void                       Reset() override;
    void                       TurnOff() override;
    const CActorModeInfo*      ModeTable() const override { return m_ModeTable; }
    const CActorModeHierarchy* ModeHierarchy() const override { return &m_ModeHierarchy; }

    virtual void MoveAlongPath(float) {}
    virtual int  ModeCount() const { return 3; }
    virtual void SetupInactiveMode() {}
    virtual void AdvanceInactiveMode(float) {}
    virtual void ExitInactiveMode() {}
    virtual void SetupGenerateMode() { m_Timer = 0.0f; }
    virtual void AdvanceGenerateMode(float dt);
    virtual void ExitGenerateMode() {}
    virtual void SetupIdleMode() { m_Timer = 0.0f; }
    virtual void AdvanceIdleMode(float dt);
    virtual void ExitIdleMode() {}

    const x_std::string& SpawnedType(int slot) const { return m_AcP[slot]; }
    int                  TotalSpawns() const { return m_ToPS; }
    int                  ActiveSpawns() const { return m_AcPS; }
    float                SpawnInterval() const { return m_SpPI; }

    // The spawned actor, or null.
    CActor* GenerateActor();
    // A slot index, or -1.
    int PickActorToGenerate();

    // ---- Members, in declaration order --------------------------------------
    f32                           m_OffX = 0.0f, m_OffY = 0.0f, m_OffZ = 0.0f;
    x_std::string                 m_Act[SLOTS]; // kept
    x_std::string                 m_AcP[SLOTS];
    x_std::string                 m_Nam[SLOTS];
    s32                           m_Cha[SLOTS]     = {0, 0, 0, 0, 0};
    s32                           m_Spawned[SLOTS] = {0, 0, 0, 0, 0};
    s32                           m_Qua[SLOTS]     = {0, 0, 0, 0, 0};
    s32                           m_TotS           = 0; // kept
    s32                           m_ToPS           = 0;
    s32                           m_AcSp           = 0; // kept
    s32                           m_AcPS           = 0;
    f32                           m_WInt           = 0.0f;
    f32                           m_SpIn           = 0.0f; // kept
    f32                           m_SpPI           = 0.0f;
    s32                           m_SpawnedTotal   = 0;
    s32                           m_SpawnedOnce    = 0;
    f32                           m_Timer          = 0.0f;
    s32                           m_FPat           = 0; // kept
    s32                           m_SFPa           = 0;
    s32                           m_Sequ           = 0;
    s32                           m_SequenceSlot   = 0;
    s32                           m_Wave           = 0; // kept
    s32                           m_SReg           = 0;
    s32                           m_AllKilled      = 0;
    std::vector<safe_ptr<CActor>> m_SpawnedActors;

    static const CProperty           MemberProperties[];
    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;

    void Init();

private:
    bool SlotUsed(int slot) const { return !m_AcP[slot].empty(); }
    bool SlotHasQuantity(int slot) const { return m_Qua[slot] == -1 || m_Spawned[slot] < m_Qua[slot]; }
};
