// The two-gun boss: it jumps between the level's firing positions (AI
// markers of type 9), fires one gun in timed bursts or throws a grenade,
// reloads and ducks back, then moves on. Hits count only while it fires,
// reloads or flinches; losing too much during one position breaks it off.
#pragma once

#include "actors/ActorMode.h"
#include "ai/AttackingEnemyAI.h"
#include "base/x_string.h"
#include "data/TextFileParser.h"

#include <vector>

class CAIMarker;
class CDamageInfo;

class CVexilBoss : public CAttackingEnemyAI
{
public:
    enum : s32
    {
        MODE_MAJOR_DAMAGE_LEFT  = 52,
        MODE_MAJOR_DAMAGE_RIGHT = 53,
        MODE_DAMAGE_LEFT        = 54,
        MODE_DAMAGE_RIGHT       = 55,
        MODE_FIRE_LEFT          = 56,
        MODE_FIRE_LEFT_LOOP     = 57,
        MODE_FIRE_RIGHT         = 58,
        MODE_FIRE_RIGHT_LOOP    = 59,
        MODE_GRENADE            = 60,
        MODE_BOSS_IDLE          = 61,
        MODE_RELOAD_LEFT        = 62,
        MODE_RELOAD_RIGHT       = 63,
        MODE_RELOAD_LEFT_LOOP   = 64,
        MODE_RELOAD_RIGHT_LOOP  = 65,
        MODE_RETURN_LEFT        = 66,
        MODE_RETURN_RIGHT       = 67,
    };
    // Firing positions are markers of this type; their index picks the gun.
    static constexpr s32 MARKER_TYPE = 9;

    static CActor* Make();

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CAttackingEnemyAI::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // ---- Overrides --------------------------------------------------------------------
    void Update(float dt) override;
    void HandleEndOfAnimation() override;
    bool ParseProperty(CTextFileParser& parser) override;
    void Begin() override;
    void HandleDamage(CDamageInfo& info, int raiseCauses) override;
    ACTOR_OWN_MODE_AND_STATE_TABLES

    // ---- Its own operations, in slot order ----------------------------------------------
    virtual void SetupFiringMode() {}
    virtual void AdvanceFiringMode(float dt);

    // ---- The cycle --------------------------------------------------------------------
    void UpdateMarkerList();
    // A firing position some random steps from the list's first, never
    // landing on `exclude` after a step; null with an empty list.
    CAIMarker* GetRandomMarker(const CAIMarker* exclude) const;
    void       UpdateHiding();
    void       StartFiring();
    void       UpdateFiring();
    void       UpdateReloading();
    int        VexilModeId() const { return m_pMode ? m_pMode->m_CurrentId : 0; }

    static void EmptySetup(CActor&) {}
    static void EmptyAdvance(CActor&, float) {}
    static void EmptyExit(CActor&) {}
    static void FiringAdvance(CActor& a, float dt);

    static const CProperty           MemberProperties[];
    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;
    static const CActorModeInfo      m_StateTable[];
    static const CActorModeHierarchy m_StateHierarchy;

    // ---- Members, in declaration order -----------------------------------------------------
    // The type gives the five times and amounts; 0 when it omits them.
    f32                     m_PhaseTimer           = 0.0f;
    f32                     m_HideTime             = 0.0f; // "MHT", seconds
    f32                     m_FireTime             = 0.0f; // "MFT", seconds
    f32                     m_ReloadTime           = 0.0f; // "MRT", seconds
    f32                     m_GrenadeChance        = 0.0f; // "MGP", percent
    f32                     m_CurrentGrenadeChance = 0.0f;
    std::vector<CAIMarker*> m_FiringPositions;
    CAIMarker*              m_pCurrentPosition      = nullptr;
    s32                     m_GunHand               = 0; // 0 left, 1 right
    f32                     m_HealthAtFiringStart   = 0.0f;
    f32                     m_FiringHealthAllowance = 0.0f; // "FHA"
    s32                     m_ModeBeforeDamage      = MODE_RETURN_LEFT;
    x_std::string           m_BossMeterTexture;    // "BMTx"
    x_std::string           m_BossMeterRedTexture; // "BMRT"

private:
    void SetAutoFire(int on) const;
    // Takes the marker's place and rotation.
    void MoveTo(const CAIMarker& marker);
};
