// The perception layer of the enemies: a sight target found by a detection
// pass (a cone or a sphere, then one line-of-sight check per task call) and
// kept until it is lost from sight; sounds of three loudness levels; threats
// shared with the enemies around; and the idle states Patrol, HoldPosition,
// Threatened and Guard, with a Goto that keeps looking. "TargettingEnemyAI"
// makes one. Every live instance is on one list, newest first.
#pragma once

#include "ai/AITimer.h"
#include "ai/HostageAI.h"
#include "base/CInlineGlobalLister.h"
#include "base/safe_ptr.h"
#include "rules/GameCauses.h"

#include <new>
#include <vector>

class CLevel;

class CTargettingEnemyAI : public CHostageAI, public CInlineGlobalLister<CTargettingEnemyAI>
{
public:
    enum
    {
        MESSAGE_AI_SOUND      = 7,
        MESSAGE_SOUND_HANDLED = 4,
    };
    enum eState : s32
    {
        STATE_PATROL        = 5,
        STATE_HOLD_POSITION = 6,
        STATE_THREATENED    = 7,
        STATE_GUARD         = 8,
    };
    enum eSoundType : s32
    {
        SOUND_NONE   = 0,
        SOUND_QUIET  = 1,
        SOUND_MEDIUM = 2,
        SOUND_LOUD   = 3,
    };
    // The alert levels this layer sets.
    enum : s32
    {
        ALERT_THREATENED = 2,
    };
    // What an AI sound message carries.
    struct SoundMessageData
    {
        eSoundType m_Type;
        vector3    m_Position;
    };
    // One candidate of a detection pass.
    struct DetectedTarget
    {
        safe_ptr<CActor> m_Target;
        bool             m_Visible = false;
    };
    static constexpr float kVisionCheckInterval = 0.25f;
    static constexpr float kNoCandidateDistance = 9999999.0f;

    CTargettingEnemyAI();
    ~CTargettingEnemyAI() override;

    static CActor* Make() { return new (std::nothrow) CTargettingEnemyAI; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CHostageAI::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // ---- Overrides ----------------------------------------------------------------------
    void                       Update(float dt) override;
    void                       Render() override;
    bool                       ParseProperty(CTextFileParser& parser) override;
    void                       Setup() override;
    void                       Begin() override;
    int                        HandleMessage(CActor* from, int message, const void* a, const void* b) override;
    void                       HandleDamage(CDamageInfo& info, int raiseCauses) override;
    void                       Reset() override;
    int                        StateCount() const override { return CHostageAI::StateCount() + 4; }
    const CActorModeInfo*      StateTable() const override;
    const CActorModeHierarchy* StateHierarchy() const override;
    int                        VisionCheck() override;
    void                       DoInfrequentUpdate(float dt) override;

    // ---- Its own operations, in slot order ---------------------------------------------------
    // True in every case; the sound is answered only when heard.
    virtual bool OnSoundMade(const CActor* source, const SoundMessageData& data);
    virtual void SetSightTarget(CActor* target);
    virtual void AssignTarget(CActor* target);
    virtual void HandleWeaponDraw(const CActor&) {}
    virtual void SetThreatenedPosition(const vector3& p);
    virtual void AcquiredNewTarget();
    virtual bool HasLostSightOfTarget();
    virtual void AcquiredNewThreat();
    virtual void NotifyOthersOfThreat(float radius);
    virtual void HandleNotificationOfThreat(vector3 position);
    virtual void RespondToSound(const CActor* source, const SoundMessageData& data);
    virtual void SetupPatrolState();
    virtual void AdvancePatrolState(float dt);
    virtual void ExitPatrolState() {}
    virtual void SetupHoldPositionState() {}
    virtual void AdvanceHoldPositionState(float dt);
    virtual void ExitHoldPositionState() {}
    virtual void SetupThreatenedState() {}
    virtual void AdvanceThreatenedState(float dt);
    virtual void ExitThreatenedState() {}
    virtual void SetupGuardState();
    virtual void AdvanceGuardState(float dt);
    virtual void ExitGuardState();
    virtual int  DetectTargets();
    virtual int  SelectTarget();
    virtual bool CanDetectSound(const vector3& p, eSoundType type);
    virtual bool CanSeeObject(const CActor* actor);
    using CBaseAI::CanSeeObject;

    // ---- For the layers above, the link events and the tools --------------------------------------
    static int  TaskDetectTargets(CActor& actor);
    static int  TaskSelectTarget(CActor& actor);
    static void MakeAISound(CLevel* level, vector3 position, eSoundType type, const CActor* source);
    // The link events' loudness: 1-3 as they are, 0 none, anything else loud.
    static eSoundType SoundTypeFromLevel(int level);

    bool                               HasSightTarget() const { return m_CurrentTarget.get() != nullptr; }
    CActor*                            SightTarget() const { return m_CurrentTarget.get(); }
    float                              TargetDistance2D() const;
    float                              TargetDistance2DSquared() const;
    vector3                            FindPositionAwayFromTarget() const;
    const vector3&                     LastSeenPosition() const { return m_LastSeenPosition; }
    const vector3&                     ThreatenedPosition() const { return m_ThreatenedPosition; }
    int                                ReturnState() const { return m_ReturnState; }
    void                               SetReturnState(int state) { m_ReturnState = state; }
    float                              SightRange() const { return m_SightRange; }
    bool                               IsAlerted() const { return m_AlertLevel > 0; }
    const std::vector<DetectedTarget>& DetectedTargets() const { return m_DetectedTargets; }

    // ---- Members, in declaration order -------------------------------------------------------------
    std::vector<DetectedTarget> m_DetectedTargets;
    safe_ptr<CActor>            m_CurrentTarget; // the sight target
    CAITimer                    m_LostSightTimer;
    CAITimer                    m_VisionCheckTimer;
    vector3                     m_LastSeenPosition{0.0f, 0.0f, 0.0f};
    vector3                     m_ThreatenedPosition{0.0f, 0.0f, 0.0f};
    f32                         m_SoundRange          = 0.0f; // "SNDR", drawn only
    f32                         m_SightRange          = 0.0f; // "SGTR"
    f32                         m_LostSightLimit      = 3.0f;
    f32                         m_LostSightTime       = 3.0f;  // "LSTi"
    f32                         m_LostSightTimeHugger = 6.0f;  // "LSTC"
    f32                         m_DamageDistance      = 20.0f; // "DamD"
    f32                         m_NotifyRadius        = 15.0f; // "INRd"
    f32                         m_PassOnRadius        = 5.0f;  // "SNRd"
    s32                         m_ReturnState         = STATE_PATROL;
    f32                         m_ConeWidth           = 1.5707964f; // "SXZA"
    f32                         m_ConeHeight          = 0.7853982f; // "SYA"
    s16                         m_DetectionCursor     = 0;
    u8                          m_IgnoresPlayer       = 0; // "IGNP"
    u8                          m_ReactsToSounds      = 1; // "ReSd"
    u8                          m_CanSee              = 0;
    u8                          m_UseCone             = 0; // "CONE"
    u8                          m_ConeUnlessAlerted   = 0; // "CVUn"
    u8                          m_KeepTargetsInLeash  = 0; // "RegT"
    u8                          m_OnlyPlayers         = 1; // "Only"
    u8                          m_AlwaysDetectPlayer  = 0; // "HPlT"
    u8                          m_SavedTargetVisible  = 0;
    u8                          m_ReceivesNotices     = 1; // "ReNo"
    u8                          m_NotifiesOthers      = 1; // "NoOt"
    u8                          m_NotifiedThisFrame   = 0;
    u8                          m_DetectionPhase      = 0;

    static const CProperty           MemberProperties[];
    static const CActorModeInfo      m_StateTable[];
    static const CActorModeHierarchy m_StateHierarchy;

    // The defaults of every field above that has one.
    void Init();

    // The list of live instances.
    using CInlineGlobalLister<CTargettingEnemyAI>::Front;
    using CInlineGlobalLister<CTargettingEnemyAI>::NextListed;
};
