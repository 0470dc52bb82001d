// The game's base class for its characters: a fade that the game camera asks
// for frame by frame (the actor drops into the transparent render order while
// it fades), a game cause when a tagged particle hurts it, and an end on
// death for actors whose type asks for it.
#pragma once

#include "actors/Actor.h"
#include "rules/GameCauses.h"

#include <new>

class CCorvaneActor : public CActor
{
public:
    enum
    {
        RENDER_ORDER_FADING = 112,
        FLAG_DAMAGED        = 0x2,          // of a_fl, set by any damage
        TYPE_ENDS_ON_DEATH  = s32(1) << 27, // of a_t
    };

    CCorvaneActor() {}
    ~CCorvaneActor() override {}

    static CActor* Make() { return new (std::nothrow) CCorvaneActor; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void Update(float dt) override;
    void Render() override;
    bool ParseProperty(CTextFileParser& parser) override;
    void HandleDamage(CDamageInfo& info, int raiseCauses) override;
    void HandleDeath() override;

    // Asked each frame the actor is to fade; Update clears it. A request
    // made before the actor's own Update in the frame (the camera behaviour
    // may update first) is kept for that frame's Render.
    void RequestFade()
    {
        m_FadeRequested    = 1;
        m_FadeRequestFresh = 1;
    }

    float m_FadedAlpha       = 0.5f; // "BAOL"
    float m_NormalAlpha      = 0.0f; // "BAIL"
    float m_FadeInTime       = 1.0f; // "BAIT", seconds
    float m_FadeOutTime      = 1.0f; // "BAOT", seconds
    float m_FadeTimer        = 0.0f;
    float m_PreviousAlpha    = 0.0f;
    int   m_Settled          = 1;
    int   m_FadingEnabled    = 0; // "BAAO"
    int   m_FadeRequested    = 0;
    float m_CurrentAlpha     = 1.0f;
    int   m_FadeRequestFresh = 0; // not yet seen by Update or Render

    static const CProperty MemberProperties[];
};
