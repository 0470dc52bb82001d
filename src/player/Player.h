// The player character: "Player", "CorvanePlayer" and "ExperimentalPlayer"
// all make one. Its set-up records it as its game level's first or second
// playable character; the level switches the two through SetPlayerActive.
#pragma once

#include "ai/BaseAI.h"
#include "base/CInlineGlobalLister.h"
#include "player/InventoryManager.h"
#include "player/PlayerController.h"
#include "player/PlayerProperties.h"
#include "player/PlayerStateHandler.h"
#include "rules/TimedMessageBuffer.h"

#include <new>
#include <string>
#include <vector>

class CCamera;
class CCorvaneCamera;
class CCorvaneCameraBehavior;
class CPlayerHUD;

// Stand-in until the player's modes: it holds the corner point of a corner
// look, the special-attack mode the cameras read and the special attack's
// aim that scripts set.
class CPlayerModeHandler
{
public:
    bool IsInSpecialAttack() const { return m_CurrentModeId >= 20000 && m_CurrentModeId < 20078; }
    void SetSpecialAttackOffsetAngle(float radians) { m_SpecialAttackOffsetAngle = radians; }
    void SetSpecialAttackArmsCrossed(int crossed) { m_SpecialAttackArmsCrossed = crossed; }

    vector3 m_CornerPoint{0.0f, 0.0f, 0.0f};
    s32     m_CurrentModeId            = 0;
    f32     m_SpecialAttackOffsetAngle = 0.0f;
    s32     m_SpecialAttackArmsCrossed = 0;
};

class CPlayer : public CBaseAI, public CInlineGlobalLister<CPlayer>
{
public:
    enum PlayerState
    {
        STATE_NONE                  = 0,
        STATE_NORMAL                = 1,
        STATE_WALLHUG               = 3,
        STATE_GOTO                  = 7,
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
    CInventoryManager*        InventoryManager() { return &m_Inventory; }
    using CBaseAI::SetState;
    using CBaseAI::State;
    // The player's own state number; a state below 0 is no state.
    int SetState(int state) override
    {
        m_StatesAsked.push_back(state);
        if (state >= 0)
            m_State = state;
        return 1;
    }
    // The player's own list, not the AI base's.
    using CInlineGlobalLister<CPlayer>::Front;
    using CInlineGlobalLister<CPlayer>::NextListed;

    // Stand-in until the player's states and weapons: the settings scripts
    // give are kept, and the drops and counter windows asked are noted.
    struct CCounterOpportunity
    {
        CActor*     m_pEnemy;
        float       m_Duration;
        std::string m_PlayerMode;
        std::string m_EnemyMode;
        int         m_NoAmmo;
    };
    void SetMovementType(int type) { m_MovementType = type; }
    void SetActionTarget(CActor* target) { m_pActionTarget = target; }
    void DropWeapon(int hand, const vector3& velocity) { m_WeaponDrops.push_back({hand, velocity}); }
    void HandleCounterOpportunity(CActor* enemy, float duration, const char* playerMode, const char* enemyMode,
                                  int noAmmo)
    {
        m_CounterOpportunities.push_back(
            {enemy, duration, playerMode ? playerMode : "", enemyMode ? enemyMode : "", noAmmo});
    }
    void HandleCounterCancel(CActor* enemy) { m_CounterCancels.push_back(enemy); }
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

    CInventoryManager                    m_Inventory;
    s32                                  m_MovementType = 0;
    safe_ptr<CActor>                     m_pActionTarget;
    u8                                   m_ShowOnModeChange = 0;
    std::vector<std::pair<int, vector3>> m_WeaponDrops;
    std::vector<CCounterOpportunity>     m_CounterOpportunities;
    std::vector<CActor*>                 m_CounterCancels;
    std::vector<int>                     m_StatesAsked; // the states scripts asked for, in order
};
