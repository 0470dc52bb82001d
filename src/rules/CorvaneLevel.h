// The game's level: every playable level gets its microphone, the AI attack
// mediator, the attack-damage bookkeeping, the lip-sync manager and the key
// and rim lights that light the characters; it keeps the targetable actors,
// the player-is-targeted flag, the two playable characters and the switch
// between them, and draws the safe-display frame when debugging.
#pragma once

#include "actors/ActorList.h"
#include "base/x_math.h"
#include "game/level/Level.h"
#include "rules/DialogMessage.h"
#include "rules/PlayerProperties.h"

class CActor;
class CAIAttackMediator;
class CAttackDamagers;
class CDialogMessageManager;
class CLight;
class CLipSyncManager;
class CPlayer;

class CCorvaneLevel : public CLevel
{
public:
    enum
    {
        LEVEL_KIND_LIGHTS_ONLY = 2,   // a d_t of this value gets only the two lights
        RIM_LIGHT_KIND         = 66,  // the rim light's kind: dynamic and accent
        FLAG_TARGETABLE        = 0x8, // of a_fl
        TYPE_TARGETABLE        = 0x20,
        TYPE_CAMERA            = 0x1000,
        PARTICLE_MP            = 600, // d_mp
        PARTICLE_MS            = 100, // d_ms
    };

    explicit CCorvaneLevel(const char* name = nullptr) : CLevel(name) {}
    ~CCorvaneLevel() override;

    void     Reload(int load) override;
    void     Setup() override;
    void     InitializeParticleSystem() override;
    void     EnableParticleSystem() override;
    void     Update(float dt) override;
    CCamera* DefaultCamera() const override;
    void     Render(CCamera* camera) override;
    void     HandleActorBeingRemovedFromLevel(CActor* actor) override;
    void     HandleActorBeingAddedToLevel(CActor* actor) override;
    using CLevel::Render;

    CActorList<CActor>::const_iterator FirstTargetableActor() const { return m_TargetableActors.begin(); }
    void                               ClearPlayerTargetedStatus() { m_PlayerTargeted = 0; }
    void                               IndicatePlayerIsTargeted() { m_PlayerTargeted = 1; }
    int                                IsPlayerTargeted() const { return m_PlayerTargeted; }
    // Makes the dialog-message manager on first use.
    void AddDialogMessage(const CDialogMessage::CInformation& info);
    // Only when both playable characters exist.
    void SetPlayerActive(CPlayerProperties::PlayerType type);
    // The playable characters; null when gone.
    CPlayer* FirstPlayer() const;
    CPlayer* SecondPlayer() const;
    // Null, after a warning, when the light cannot be made.
    CLight* MakeKeyLight();
    CLight* MakeRimLight();
    // The key and rim lights light the enemies and what they carry while the
    // key light has a colour; a black key light leaves the level's lights be.
    bool KeyLightLit() const;
    // Turns the key and rim lights on in their colours at the given places.
    void PlaceKeyAndRimLights(const vector3& keyAt, const vector3& rimAt);
    void SwitchOffKeyAndRimLights();

    CAIAttackMediator*     m_pAttackMediator = nullptr;
    CAttackDamagers*       m_pAttackDamagers = nullptr; // owned
    CActorList<CActor>     m_TargetableActors;
    vector3                m_KeyLightOffset{0.0f, 0.0f, 0.0f};
    fcolor3                m_KeyLightColour{0.0f, 0.0f, 0.0f}; // each in [0, 1]
    vector3                m_RimLightOffset{-1.0f, 2.0f, -1.0f};
    fcolor3                m_RimLightColour{0.0f, 0.0f, 0.5f}; // each in [0, 1]
    CLight*                m_pKeyLight             = nullptr;
    CLight*                m_pRimLight             = nullptr;
    CDialogMessageManager* m_pDialogMessageManager = nullptr;
    int                    m_PlayerTargeted        = 0;
    safe_ptr<CActor>       m_FirstPlayer; // a CPlayer, set by the player's set-up
    safe_ptr<CActor>       m_SecondPlayer;
    CLipSyncManager*       m_pLipSyncManager = nullptr;
    safe_ptr<CActor>       m_PlayerBoxer; // a CBoxerAI, set by the player's boxer as it begins

    // The game's "Draw Safe Display Boundary" switch; null reads as off.
    static const int* m_pDrawSafeDisplayBoundary;
    // What makes the key and the rim light; null answers stand for lights
    // that cannot be made.
    static CActor* (*m_pMakeKeyLight)();
    static CActor* (*m_pMakeRimLight)();
};
