// The player character: "Player", "CorvanePlayer" and "ExperimentalPlayer"
// all make one. Its set-up records it as its game level's first or second
// playable character; the level switches the two through SetPlayerActive.
#pragma once

#include "ai/BaseAI.h"
#include "player/PlayerController.h"
#include "player/PlayerProperties.h"
#include "player/PlayerStateHandler.h"
#include "rules/TimedMessageBuffer.h"

#include <new>

class CCamera;
class CCorvaneCamera;
class CCorvaneCameraBehavior;
class CPlayerHUD;

// Stand-in until the player's modes: it holds the corner point of a corner
// look and the special-attack mode the cameras read.
class CPlayerModeHandler
{
public:
    bool IsInSpecialAttack() const { return m_CurrentModeId >= 20000 && m_CurrentModeId < 20078; }

    vector3 m_CornerPoint{0.0f, 0.0f, 0.0f};
    s32     m_CurrentModeId = 0;
};

class CPlayer : public CBaseAI
{
public:
    enum PlayerState
    {
        STATE_NORMAL                = 1,
        STATE_WALLHUG               = 3,
        STATE_SPECIAL_ATTACK_TARGET = 8,
    };
    enum PlayerCameraType
    {
        CAMERA_NONE         = 0,
        CAMERA_FIRST_PERSON = 1,
        CAMERA_FREE_FOLLOW  = 2,
        CAMERA_GAME         = 4,
    };
    enum
    {
        TYPE_PLAYER = 8, // of a_t
    };

    CPlayer() { m_PlayerController.m_pPlayer = this; }

    static CActor* Make() { return new (std::nothrow) CPlayer; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBaseAI::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void Setup() override;
    // With "PCAM" set, the player takes the game camera as it begins.
    void Begin() override;
    bool ParseProperty(CTextFileParser& parser) override;

    CCamera* Camera() const { return m_pCamera; }
    void     SetPlayerActive(int active) { m_PlayerActive = active; }
    // Null until the interface gives the player a HUD.
    CPlayerHUD*          HUD() const { return m_pHUD; }
    CTimedMessageBuffer& TimedMessageBuffer() { return m_TimedMessages; }
    // The base update, then the timed messages.
    void                 Update(float dt) override;
    CPlayerStateHandler& StateHandler() { return m_StateHandler; }

    // Stand-in until the player's camera choice: the game camera and its
    // behaviour, made into the player's level and set from the properties,
    // when the instance asks with "PCAM".
    void                    SetupCamera();
    void                    SetCameraType(PlayerCameraType type);
    PlayerCameraType        CameraType() const { return m_CameraType; }
    CCorvaneCameraBehavior* CorvaneCameraBehavior() const;

    CPlayerProperties&        CurrentProperties() { return m_Properties; }
    const CPlayerProperties&  CurrentProperties() const { return m_Properties; }
    const CPlayerProperties&  DefaultProperties() const { return m_DefaultProperties; }
    CPlayerController&        PlayerController() { return m_PlayerController; }
    const CPlayerController&  PlayerController() const { return m_PlayerController; }
    CPlayerModeHandler&       ModeHandler() { return m_ModeHandler; }
    const CPlayerModeHandler& ModeHandler() const { return m_ModeHandler; }
    int                       State() const { return m_State; }
    vector3                   WallHugNormal() const { return m_WallHugNormal; }
    CActor*                   CurrentWeapon() const { return m_pCurrentWeapon.get(); }
    // Stand-in until the player's targeting: the controller's target, if any.
    void GetCurrentTargets(CActor*& primary, CActor*& secondary) const
    {
        primary   = m_PlayerController.CurrentTarget();
        secondary = nullptr;
    }

    CPlayerProperties::PlayerType m_PlayerType   = CPlayerProperties::PLAYER_FIRST;
    int                           m_PlayerActive = 1;
    CCamera*                      m_pCamera      = nullptr;
    CPlayerHUD*                   m_pHUD         = nullptr; // not owned
    CTimedMessageBuffer           m_TimedMessages;
    CPlayerStateHandler           m_StateHandler;
    CPlayerProperties             m_Properties;
    CPlayerProperties             m_DefaultProperties;
    CPlayerController             m_PlayerController;
    CPlayerModeHandler            m_ModeHandler;
    PlayerCameraType              m_CameraType = CAMERA_NONE;
    safe_ptr<CActor>              m_CameraBehavior; // an actor of the level
    s32                           m_State = STATE_NORMAL;
    vector3                       m_WallHugNormal{0.0f, 0.0f, 1.0f};
    safe_ptr<CActor>              m_pCurrentWeapon;
    // "PCAM": set up the game camera at set-up.
    s32 m_WantsGameCamera = 0;
};
