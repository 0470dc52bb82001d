// The gun a character carries: an accessory that fires by spawning
// particles. It decides where a shot starts and where it goes, its pellets
// and their spread, the flash, the shell, the fire sound and the sound that
// enemies hear, the pause before it may fire again, its clip, automatic
// bursts, and its dropping as a pickup actor.
#pragma once

#include "actors/ActorMode.h"
#include "ai/AIAccessory.h"
#include "base/x_math.h"

#include <new>

class CParticle;
struct CActorModeInfo;
struct CActorModeHierarchy;

class CAIWeapon : public CAIAccessory
{
public:
    // The hand numbers that the level files give.
    enum eWeaponHand : s32
    {
        HAND_RIGHT = 0,
        HAND_LEFT  = 1,
        HAND_BOTH  = 2,
    };
    // The weapon's modes.
    enum : s32
    {
        MODE_IDLE      = 1,
        MODE_RELOAD    = 3, // the pause between shots
        MODE_CHARGE    = 4,
        MODE_AUTO_FIRE = 5,
    };
    // m_AutoFireState.
    enum : u8
    {
        AUTO_FIRE_NONE   = 0,
        AUTO_FIRE_FIRING = 1,
        AUTO_FIRE_ENDED  = 2,
    };

    static CActor* Make() { return new (std::nothrow) CAIWeapon; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CAIAccessory::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    CAIWeapon();
    ~CAIWeapon() override;
    void Init();

    // ---- Virtual operations added, in slot order ---------------------------
    virtual bool CanFire() const;
    virtual void SetupIdleMode() {}
    virtual void SetupReloadMode();
    virtual void AdvanceReloadMode(float dt);
    virtual void ExitReloadMode();
    virtual void SetupAutoFireMode();
    virtual void AdvanceAutoFireMode(float dt);
    virtual void ExitAutoFireMode() {}

    // ---- Overrides ---------------------------------------------------------
    void HandleEndOfAnimation() override;
    bool ParseProperty(CTextFileParser& parser) override;
    void Setup() override;
    ACTOR_OWN_MODE_TABLE
    void UpdatePlacement() override { CAIAccessory::UpdatePlacement(); }

    using CAIAccessory::SetOwner;
    void SetOwner(CActor* owner, int hotPoint, int secondHotPoint);

    // ---- Firing ------------------------------------------------------------
    // One shot toward the target; an owner hot point of 0 or more leaves
    // from there instead of "ShootPoint". The last pellet, or null.
    CParticle* FireParticle(const vector3& target, int ownerHotPoint, int muzzleTest);
    // The player-side shot: 1 when it fired (the pellet written), else 0.
    int Fire(const vector3& target, CParticle** pellet, int muzzleTest);
    // The pellet's forward velocity (its third component); for callers that
    // do not see the particle classes.
    static void SetPelletForwardVelocity(CParticle* pellet, float z);
    void        EnemyFireWeapon(const vector3& target, int ownerHotPoint);
    void        FireSingleShotForward();
    void        EndAutoFire();
    void        PlayPrimarySound(vector3 position);

    // ---- Queries and ammunition -------------------------------------------
    bool    HasAmmo() const { return !m_UsesClip || m_ClipCount > 0; }
    bool    IsAmmoEmpty() const { return m_UsesClip && m_ClipCount == 0; }
    bool    IsAmmoFull() const { return !m_UsesClip || m_ClipCount == m_ClipSize; }
    void    ReloadOne();
    void    ReloadFull();
    vector3 FirePoint() const;
    void    SetMaxPitchYaw(float pitch, float yaw)
    {
        m_MaxPitch = pitch;
        m_MaxYaw   = yaw;
    }
    void SetInaccuracy(float yaw, float pitch)
    {
        m_InaccuracyYaw   = yaw;
        m_InaccuracyPitch = pitch;
        m_InaccuracySet   = 1;
    }
    void GetInaccuracy(float* yaw, float* pitch) const
    {
        *yaw   = m_InaccuracyYaw;
        *pitch = m_InaccuracyPitch;
    }
    // The mode of that name in the weapon's table, or -1.
    int FindMode(const char* name) const;

    // ---- Dropping ----------------------------------------------------------
    CActor* SpawnDroppedWeapon(const vector3& velocity);

    // ---- Mode table functions ----------------------------------------------
    static void IdleSetup(CActor& actor);
    static void ReloadSetup(CActor& actor);
    static void ReloadAdvance(CActor& actor, float dt);
    static void ReloadExit(CActor& actor);
    static void AutoFireSetup(CActor& actor);
    static void AutoFireAdvance(CActor& actor, float dt);
    static void AutoFireExit(CActor& actor);

    static const CProperty           MemberProperties[];
    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;

    float         m_MinRefireTime = 0.0f;
    float         m_MaxRefireTime = 0.0f;
    x_std::string m_PrimaryName;
    x_std::string m_FlashName;
    x_std::string m_AlternateName;
    x_std::string m_DroppedActorType;
    x_std::string m_ShellName;
    x_std::string m_ShellHotPointName;
    CSoundInfo    m_FireSound;
    s32           m_Hand        = 0;
    s32           m_WeaponClass = 0;
    s32           m_AISound     = 0;
    vector3       m_AutoFireTarget{0.0f, 0.0f, 0.0f};
    float         m_RefireTime       = 0.0f;
    float         m_RefireTimer      = 0.0f;
    float         m_ThrowDistance    = 40.0f;
    float         m_SpreadLR         = 0.0f;
    float         m_SpreadUD         = 0.0f;
    float         m_InaccuracyYaw    = 0.0f;
    float         m_InaccuracyPitch  = 0.0f;
    float         m_MuzzleSpeed      = 40.0f;
    float         m_AutoFireRate     = 120.0f; // shots per minute
    float         m_AutoFireTimer    = 0.0f;
    float         m_AutoFireTime     = 4.0f;
    s8            m_ShootHotPoint    = -1;
    s8            m_SecondHotPoint   = -1;
    s8            m_AutoFireHotPoint = -1;
    s8            m_AlternateChance  = 0;  // tenths
    s8            m_FlashChance      = 10; // tenths
    s8            m_ShellChance      = 0;  // tenths
    u8            m_MinShots         = 1;
    u8            m_MaxShots         = 1;
    u16           m_ClipSize         = 6;
    u16           m_ClipCount        = 6;
    u8            m_MinPellets       = 1;
    u8            m_MaxPellets       = 1;
    u8            m_AutoFireState    = AUTO_FIRE_NONE;
    u8            m_ModifyVelocity   = 0;
    u8            m_HoldToFire       = 0;
    u8            m_UsesClip         = 0;
    u8            m_InaccuracySet    = 0;
    u8            m_AutoFire         = 0; // "AFir": fires in automatic bursts
    u8            m_ShellOnOwner     = 1;
    float         m_MaxPitch         = 0.7853982f;
    float         m_MaxYaw           = 0.7853982f;
    u8            m_LimitYaw         = 1;

private:
    // The muzzle point of a shot from that owner hot point (or "ShootPoint").
    vector3 MuzzlePoint(int ownerHotPoint) const;
    // The spawn of one particle of the shot; null when none.
    CParticle* SpawnShotParticle(const char* name, const matrix4& m, const struct CSpawnParticleVars& vars) const;
};
