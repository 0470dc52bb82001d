// The enemy that fights: up to five attacks, each a pair of weapons spawned
// from type names, an animation mode and a range. It picks the attack whose
// range fits the target, aims at the target (leading a moving player) with
// an error that shrinks while it keeps the target, and fires when its
// attack animation's frame links say so. Its states close in, keep range
// with slack, back away, pause, hunt and shoot at objects, asking the
// level's attack mediator for a token before each attack.
#pragma once

#include "actors/ActorMode.h"
#include "ai/AITimer.h"
#include "ai/AIWeapon.h"
#include "ai/TargettingEnemyAI.h"
#include "base/CInlineGlobalLister.h"

#include <new>

class CAIAttackMediator;

class CAttackingEnemyAI : public CTargettingEnemyAI, public CInlineGlobalLister<CAttackingEnemyAI>
{
public:
    enum
    {
        ATTACKS = 5,
    };
    enum : s32
    {
        MODE_ATTACK_IDLE  = 46,
        MODE_ATTACK       = 47, // attack i plays MODE_ATTACK_IDLE + i
        MODE_FIFTH_ATTACK = 51,
    };
    enum : s32
    {
        STATE_ATTACK       = 9,
        STATE_ATTACK_PAUSE = 10,
        STATE_HUNT         = 11,
        STATE_SHOOT_AT     = 12,
    };
    // The attack phase.
    enum : u8
    {
        PHASE_BACKING_AWAY = 0,
        PHASE_CLOSING_IN   = 1,
        PHASE_IN_RANGE     = 2,
    };

    struct AttackData
    {
        x_std::string    m_RightWeaponType; // "RNm1".."RNm5"
        x_std::string    m_LeftWeaponType;  // "LNm1".."LNm5"
        x_std::string    m_RightHotPoint;   // "RPt1".."RPt5"
        x_std::string    m_LeftHotPoint;    // "LPt1".."LPt5"
        u8               m_Armed       = 0;
        u8               m_UsesPrimary = 0; // "UPr1".."UPr5"
        s32              m_Mode        = 0;
        safe_ptr<CActor> m_RightWeapon;
        safe_ptr<CActor> m_LeftWeapon;
        f32              m_Range = 0.0f; // "WRg1".."WRg5"
    };

    CAttackingEnemyAI();
    ~CAttackingEnemyAI() override;

    static CActor* Make() { return new (std::nothrow) CAttackingEnemyAI; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CTargettingEnemyAI::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // Several layers keep instance lists; this class's own.
    using CInlineGlobalLister<CAttackingEnemyAI>::Front;
    using CInlineGlobalLister<CAttackingEnemyAI>::NextListed;

    // ---- Overrides ------------------------------------------------------------------
    void Update(float dt) override;
    void Render() override;
    void HandleEndOfAnimation() override;
    bool ParseProperty(CTextFileParser& parser) override;
    void Setup() override;
    void Begin() override;
    void HandleDeath() override;
    void Reset() override;
    ACTOR_OWN_MODE_AND_STATE_TABLES
    int  StateCount() const override { return CTargettingEnemyAI::StateCount() + 4; }
    void DoInfrequentUpdate(float dt) override;
    void Idle() override;
    void SetAccessoryAlpha(float alpha) const override;
    void SetupDoNothingState() override;
    void SetupGotoState() override;
    void SetupFollowPathState() override;
    int  SelectTask() override;
    void PrepareWeaponForHostageMode() override;
    void ReleaseWeaponFromHostageMode() override;
    bool CanHostageTakerUseWeapon() override;
    void AcquiredNewTarget() override;
    void SetupPatrolState() override;
    void AdvanceHoldPositionState(float dt) override;
    void SetupThreatenedState() override;

    // ---- Its own operations, in slot order ----------------------------------------------
    virtual void    Shoot();
    virtual void    SpawnBullet(int hotPoint, CAIWeapon::eWeaponHand hand);
    virtual void    AttackMoveToDestination(float dt);
    virtual bool    InAttackAIState() const;
    virtual void    InitWeapons();
    virtual bool    RequestAttackToken(int flag);
    virtual vector3 TargetAimAtPosition();
    // The player is reached through the player's service header only.
    virtual vector3 PlayerAimAtPosition(const CBaseAI& player, CBaseAI::eAimAt kind);
    virtual vector3 UpdateAutofireAimPosition(float dt);
    // Steers the mode's automatic burst at the aim point, stopping a burst
    // with nothing to aim at; once every automatic weapon has ended, gives the
    // weapons back their accuracy and lets the attack token go. False while
    // the mode has no automatic weapon or the burst goes on.
    bool         AdvanceAutomaticBurst(CAIWeapon* right, CAIWeapon* left, bool aimable, float dt);
    virtual void SetupAttackMode();
    virtual void AdvanceAttackMode(float dt);
    virtual void ExitAttackMode();
    virtual void SetupAttackState();
    virtual void AdvanceAttackState(float dt);
    virtual void ExitAttackState() {}
    virtual void SetupAttackPauseState();
    virtual void AdvanceAttackPauseState(float dt);
    virtual void ExitAttackPauseState() {}
    virtual void SetupHuntState();
    virtual void AdvanceHuntState(float dt);
    virtual void ExitHuntState() {}
    virtual void SetupShootAtState();
    virtual void AdvanceShootAtState(float dt);
    virtual void ExitShootAtState() {}
    virtual int  SelectWeapon();
    virtual int  FireWeapon();
    virtual bool ShouldShoot();

    // ---- Weapons ---------------------------------------------------------------------------
    CAIWeapon* PrimaryWeapon() const;
    CAIWeapon* CurrentWeapon() const;
    bool       PrimaryWeaponCanFire() const;
    bool       CurrentWeaponCanFire() const;
    bool       PrimaryWeaponHasAmmo() const;
    bool       CurrentWeaponHasAmmo() const;
    void       ReloadPrimaryWeaponOne();
    void       ReloadPrimaryWeaponFull();
    // An index outside 1-5 is refused with a warning.
    void SelectCurrentAttack(unsigned char index);
    void SetCurrentAttackInaccuracy(float yaw, float pitch);
    void DropWeapon(CAIWeapon::eWeaponHand hand, const vector3& velocity);
    void PickUpWeapon() {}

    // ---- Tokens and melee positions -------------------------------------------------------
    CAIAttackMediator* AttackMediator() const;
    void               ReleaseAttackToken();
    int                RequestMeleePosition();
    int                RequestOppositeMeleePosition();
    vector3            TargetMeleePosition(int slot, float distance) const;

    // ---- Mode and state table functions ---------------------------------------------------
    static int TaskSelectWeapon(CActor& actor);
    static int TaskFireWeapon(CActor& actor);

    // ---- Members, in declaration order ---------------------------------------------------
    safe_ptr<CActor> m_ModeLeftWeapon;
    safe_ptr<CActor> m_ModeRightWeapon;
    f32              m_SavedRightInaccuracy[2] = {0.0f, 0.0f}; // yaw, pitch
    f32              m_SavedLeftInaccuracy[2]  = {0.0f, 0.0f};
    safe_ptr<CActor> m_ShootAtTarget;
    CAITimer         m_AttackTimer;
    f32              m_AttackDelay         = -1.0f;      // "ADly", seconds; -1 none
    f32              m_InitialAimError     = 0.0523599f; // "IAIn", radians
    f32              m_AttackRange         = 0.0f;       // "ARDi"
    f32              m_HoldRangeTime       = 0.0f;
    f32              m_Lead                = 1.0f;   // "Lead"
    f32              m_AimErrorDecay       = 0.025f; // radians per second
    f32              m_AttackInaccuracy[2] = {0.0f, 0.0f};
    f32              m_TokenRequestDelay   = 3.0f; // "CRDL", seconds
    s16              m_ShotsFired          = 0;
    s16              m_ShotsFiredAtObject  = 0;
    s16              m_ShotsWanted         = 0;
    s16              m_ShotLimit           = -1; // in ShootAt; -1 none
    u8               m_CurrentAttack       = 0;  // 1-5; 0 none
    u8               m_HostageShotsLeft    = 0;  // "HaMx" at Setup and Reset
    u8               m_AttackPhase         = PHASE_IN_RANGE;
    u8               m_WeaponsArmed        = 0;
    u8               m_KeepAttackDistance  = 1; // "KADi"
    u8               m_BackingOff          = 0;
    u8               m_HoldRangeRequested  = 0;
    u8               m_HoldingRange        = 0;
    u8               m_HoldsAttackToken    = 0;
    u8               m_SavedUsesClip       = 0;
    u8               m_ShootAtCover        = 0;
    u8               m_UseMediator         = 1; // "AtMd"
    u8               m_ShootAtLastSeen     = 1; // "LSSh"
    u8               m_CloseInOnLostTarget = 1; // "LSCl"
    AttackData       m_Attacks[ATTACKS + 1];    // entry 0 has no role

    static const CProperty           MemberProperties[];
    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;
    static const CActorModeInfo      m_StateTable[];
    static const CActorModeHierarchy m_StateHierarchy;

    // The defaults of every field above that has one.
    void Init();

private:
    // The weapon of a hand of an attack, when it is a CAIWeapon.
    static CAIWeapon* Weapon(const safe_ptr<CActor>& p);
    // The shoot-at target in ShootAt, else the sight target.
    CActor* AimTarget() const;
    // One weapon's part of a shot.
    void FireHand(CAIWeapon* weapon, const f32* saved, const vector3& aim, int hotPoint);
    // Asks for a token when the weapon can fire, the enemy is in AttackIdle
    // (unless the mode is not tested) and holds none.
    void AskForToken(bool testMode);
    void AskForTokenOnTimer();
    void HoldRangeAttack(float dt);
    // The arrival checks that pause an attack; true when it paused.
    bool PauseOnArrival();
    bool InAttackMode() const;
};
