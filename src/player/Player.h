// The player character: "Player", "CorvanePlayer" and "ExperimentalPlayer"
// all make one. Its set-up records it as its game level's first or second
// playable character; the level switches the two through SetPlayerActive.
#pragma once

#include "ai/BaseAI.h"
#include "player/PlayerProperties.h"
#include "player/PlayerStateHandler.h"

#include <new>

class CCamera;
class CPlayerHUD;

class CPlayer : public CBaseAI
{
public:
    CPlayer() {}

    static CActor* Make() { return new (std::nothrow) CPlayer; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBaseAI::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void Setup() override;

    // Stand-in until the player code sets up its camera: the player has none.
    CCamera* Camera() const { return m_pCamera; }
    void     SetPlayerActive(int active) { m_PlayerActive = active; }
    // Null until the interface gives the player a HUD.
    CPlayerHUD*          HUD() const { return m_pHUD; }
    CPlayerStateHandler& StateHandler() { return m_StateHandler; }

    CPlayerProperties::PlayerType m_PlayerType   = CPlayerProperties::PLAYER_FIRST;
    int                           m_PlayerActive = 1;
    CCamera*                      m_pCamera      = nullptr;
    CPlayerHUD*                   m_pHUD         = nullptr; // not owned
    CPlayerStateHandler           m_StateHandler;
};
