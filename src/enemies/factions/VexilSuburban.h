// The suburban shooter: it stands where it is placed, faces the player and
// alternates timed bursts of automatic fire with timed pauses.
#pragma once

#include "actors/ActorMode.h"
#include "ai/AttackingEnemyAI.h"

#include <new>

class CVexilSuburban : public CAttackingEnemyAI
{
public:
    enum : s32
    {
        MODE_FIRE        = 52,
        MODE_IDLE_GUN    = 53,
        MODE_DAMAGE      = 54,
        MODE_RELOAD_LOOP = 55,
    };

    CVexilSuburban() = default;
    ~CVexilSuburban() override;

    static CActor* Make() { return new (std::nothrow) CVexilSuburban; }

    // No run-time type of its own: type queries see an attacking enemy.

    // ---- Overrides --------------------------------------------------------------------
    void Update(float dt) override;
    void Begin() override;
    void HandleDamage(CDamageInfo& info, int raiseCauses) override;
    bool ParseProperty(CTextFileParser& parser) override;
    void SetupPath(const CPath* path) override;
    ACTOR_OWN_MODE_AND_STATE_TABLES

    // ---- Members, in declaration order -----------------------------------------------------
    s32 m_LayerAnimation = 0;
    s32 m_AnimLayer      = 0;
    f32 m_ReloadTime     = 0.0f; // "RTme", seconds; 0 when the type omits it
    f32 m_ReloadTimer    = 0.0f;
    f32 m_FireTime       = 0.0f; // "FTme", seconds; 0 when the type omits it
    f32 m_FireTimer      = 0.0f;

    static const CProperty           MemberProperties[];
    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;
    static const CActorModeInfo      m_StateTable[];
    static const CActorModeHierarchy m_StateHierarchy;
};
