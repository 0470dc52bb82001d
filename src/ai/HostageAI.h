// The enemy layer the player can take hostage: glued in front of its taker
// and turned with it, driven by the taker's hostage actions (walk, strafe,
// struggle, throw, execute, slam), struggling as its break-free countdown
// runs low and breaking free when it runs out. No type name makes one.
#pragma once

#include "actors/ActorMode.h"
#include "ai/AITimer.h"
#include "ai/BaseEnemyAI.h"
#include "base/safe_ptr.h"

class CHostageAI : public CBaseEnemyAI
{
public:
    enum eMode : s32
    {
        MODE_HOSTAGE_TAKEN               = 22,
        MODE_HOSTAGE_IDLE                = 23,
        MODE_HOSTAGE_WALK                = 24,
        MODE_HOSTAGE_BACKPEDAL           = 25,
        MODE_HOSTAGE_STRAFE_LEFT         = 26,
        MODE_HOSTAGE_STRAFE_RIGHT        = 27,
        MODE_HOSTAGE_THROWN              = 28,
        MODE_HOSTAGE_EXECUTION           = 29,
        MODE_HOSTAGE_REACTION            = 30,
        MODE_HOSTAGE_WALL_SLAM           = 31,
        MODE_HOSTAGE_SHELF_SLAM          = 32,
        MODE_HOSTAGE_WALL_SLAM_DEATH     = 33,
        MODE_HOSTAGE_SHELF_SLAM_DEATH    = 34,
        MODE_HOSTAGE_DEATH               = 35,
        MODE_HOSTAGE_STRUGGLE            = 36,
        MODE_HOSTAGE_STRUGGLE_FORWARD    = 37,
        MODE_HOSTAGE_STRUGGLE_BACKWARD   = 38,
        MODE_HOSTAGE_STRUGGLE_LEFT       = 39,
        MODE_HOSTAGE_STRUGGLE_RIGHT      = 40,
        MODE_HOSTAGE_BREAK_FREE          = 41,
        MODE_HOSTAGE_WALL_SLAM_PULL_BACK = 42,
        MODE_HOSTAGE_WALL_SLAM_CHARGE    = 43,
        MODE_HOSTAGE_WALL_SLAM_RELEASE   = 44,
        MODE_HOSTAGE_GETUP               = 45,
    };
    enum eState : s32
    {
        STATE_HOSTAGE = 4,
    };
    // What the taker's hostage mode functions ask of the hostage.
    enum eHostageAction : s32
    {
        ACTION_STAND              = 0,
        ACTION_WALK_FORWARD       = 1,
        ACTION_WALK_BACKWARD      = 2,
        ACTION_STRAFE_LEFT        = 3,
        ACTION_STRAFE_RIGHT       = 4,
        ACTION_THROW              = 5,
        ACTION_EXECUTE            = 6,
        ACTION_NONE               = 7,
        ACTION_WALL_SLAM          = 8,
        ACTION_SHELF_SLAM         = 9,
        ACTION_WALL_SLAM_PULLBACK = 10,
        ACTION_WALL_SLAM_CHARGE   = 11,
        ACTION_WALL_SLAM_RELEASE  = 12,
        ACTION_COUNT              = 13,
    };
    enum : u32
    {
        HOSTAGE_COLLIDES_WITH = 0x107,
        HOSTAGE_THIRD_MASK    = 8,
        HOSTAGE_KIND          = 0x8020,
    };
    static constexpr float kHostageBlendTime = 0.067f;

    CHostageAI();
    ~CHostageAI() override;

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBaseEnemyAI::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // ---- Overrides ---------------------------------------------------------------------
    void Update(float dt) override;
    void HandleEndOfAnimation() override;
    bool ParseProperty(CTextFileParser& parser) override;
    void Setup() override;
    void Begin() override;
    void HandleDamage(CDamageInfo& info, int raiseCauses) override;
    void Reset() override;
    ACTOR_OWN_MODE_AND_STATE_TABLES
    int  StateCount() const override { return 4; }
    void SelectDeathMode() override;

    // ---- Its own operations, in slot order ------------------------------------------------
    // The mode request's result; values outside 0-12 (and 7) do nothing.
    virtual int  DoHostageAction(eHostageAction action);
    virtual bool CanBeTakenHostage(const CActor& taker) const;
    virtual void TakeHostage(CActor* taker);
    virtual void ReleaseHostage();
    virtual void PrepareWeaponForHostageMode() {}
    virtual void ReleaseWeaponFromHostageMode() {}
    virtual bool CanHostageTakerUseWeapon() { return false; }
    virtual bool CanBreakFree() const { return m_BreakFreeDelay > 0.0f; }
    virtual void SetupHostageMode();
    virtual void AdvanceHostageMode(float dt);
    virtual void ExitHostageMode();
    virtual void SetupHostageMoveMode();
    virtual void ExitHostageMoveMode();
    virtual void SetupTakeHostageMode();
    virtual void AdvanceTakeHostageMode(float dt);
    virtual void ExitTakeHostageMode() {}
    virtual void ExitHostageThrownMode() {}
    virtual void SetupBreakFreeMode();
    virtual void ExitBreakFreeMode();
    virtual void SetupHostageState();
    virtual void AdvanceHostageState(float) {}
    virtual void ExitHostageState() {}

    // ---- Queries ------------------------------------------------------------------------------
    bool    IsStruggling() const;
    bool    ShouldBeStruggling() const;
    float   StruggleAnimTime() const;
    bool    IsHeld() const { return m_Held != 0; }
    bool    IsBigHostage() const { return m_BigHostage != 0; }
    CActor* HostageTaker() const { return m_pTaker.get(); }

    // ---- Members, in declaration order --------------------------------------------------------
    f32              m_SavedBlendTime = 0.0f;
    safe_ptr<CActor> m_pTaker;
    CAITimer         m_BreakFreeTimer;
    s32              m_SavedState     = 0;
    f32              m_BreakFreeDelay = 10.0f; // "BFDl"; 0 or less: never
    f32              m_StruggleDelay  = 5.0f;  // "SgDl"
    f32              m_TakenYaw       = 0.0f;
    u8               m_HostageShots   = 0; // "HaMx"
    s32              m_CanBeTaken     = 1; // "CHos"
    s32              m_Held           = 0;
    s32              m_BigHostage     = 0; // "BigH"
    s32              m_InPlace        = 0;
    s32              m_TakeFinished   = 0; // set by the taker's hostage modes

    static const CProperty           MemberProperties[];
    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;
    static const CActorModeInfo      m_StateTable[];
    static const CActorModeHierarchy m_StateHierarchy;

private:
    // Collision set-up of a hostage, saved first.
    void SaveCollisionForHostage();
    void RestoreSavedKindAndGravity();
    void RestoreSavedMasks();
    // Execute and wall-slam release: the taker's blow kills it.
    void KillFromTaker();
};
