// The player's gun: an AI weapon that the inventory makes for each weapon
// item type. It keeps its rounds in two history items (the clip and the
// reserve), loads clips in its own mode, eases its inaccuracy toward the
// player's stance, refires at other times in slow motion, carries the left
// pistol of a pair as a child, charges the grenade launcher, and throws
// itself away when it and its reserve are empty.
#pragma once

#include "actors/ActorMode.h"
#include "ai/AIWeapon.h"
#include "game/Histories.h"

#include <array>
#include <new>
#include <vector>

class CInventoryManager;
class CPlayer;
class CTextFileParser;

class CWeapon : public CAIWeapon
{
public:
    enum WeaponGrip
    {
        GRIP_ONE_PISTOL      = 0,
        GRIP_TWO_PISTOLS     = 1,
        GRIP_RIFLE           = 2,
        GRIP_ROCKET_LAUNCHER = 3,
    };
    enum WeaponClass
    {
        WEAPON_CLASS_PLAYER = 2, // the class the player's weapons carry
    };
    // The stance index into the inaccuracy list.
    enum eAccuracyMode
    {
        ACCURACY_STANDING   = 0,
        ACCURACY_WALKING    = 1,
        ACCURACY_RUNNING    = 2,
        ACCURACY_DUCK_LOW   = 3,
        ACCURACY_DUCK_HIGH  = 4,
        ACCURACY_EVADE      = 5,
        ACCURACY_BLIND_FIRE = 6,
        ACCURACY_LEFT_COVER = 7,
        ACCURACY_PRONE      = 8,
        ACCURACY_MODE_COUNT = 9,
    };
    enum
    {
        MODE_LOAD_CLIP = 6,
    };
    enum
    {
        PUBLIC_LEFT_PISTOL = 0x10000,
        PUBLIC_ANY_RANGE   = 0x100, // updates at any distance
        UPDATE_ORDER_LAST  = 127,
        RESERVE_ITEM_STEP  = 16, // the reserve item follows the clip item by this
    };
    static constexpr float kMaxChargeTime = 1.5f;

    static CActor* Make() { return new (std::nothrow) CWeapon; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CAIWeapon::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    CWeapon();
    ~CWeapon() override;

    // ---- Virtual operations added, in slot order ---------------------------
    virtual int  ModeCount() const { return 6; }
    virtual int  HandleFirePress();
    virtual void HandleFireRelease();
    virtual void HandleFireHold(float heldTime);
    virtual void HandleSpecialAttackPress() {}
    virtual void HandleReloadPress() {}
    virtual void Initialize();

    // ---- Overrides ---------------------------------------------------------
    void Update(float dt) override;
    bool ParseProperty(CTextFileParser& parser) override;
    void Setup() override;
    void TurnOn() override;
    void TurnOff() override;
    ACTOR_OWN_MODE_TABLE
    void SetOwnerWantsHidden(int hidden) override;
    bool CanFire() const override;

    // ---- Firing ------------------------------------------------------------
    // 1 when a shot left.
    int  FireAtTarget(CPlayer& player);
    void FireChargedWeapon();

    // ---- Queries -----------------------------------------------------------
    void               SetInventoryManager(CInventoryManager* inventory);
    CInventoryManager* InventoryManager() const;
    bool               HasAnyWeaponClass(int mask) const { return (m_WeaponClasses & mask) != 0; }
    void               AddWeaponClass(WeaponClass c) { m_WeaponClasses |= c; }
    int                Type() const { return m_Type; }
    int                Grip() const { return m_Grip; }
    void               GetIconFilenames(const char*& icon, const char*& second) const
    {
        icon   = m_Icon.c_str();
        second = m_SecondIcon.c_str();
    }
    void SetAccuracyMode(eAccuracyMode mode);
    bool IsShotgun() const;
    // The rounds in the clip and in the reserve; an item outside its
    // history reads 0.
    int CurrentAmmoInClip() const;
    int CurrentAmmoInReserve() const;
    // Set while the player is in its special-attack state.
    void SetSpecialAttack(int on) { m_SpecialAttack = on; }
    // Whether the right-hand gun fires next in a special attack; kept by the
    // player's inventory so that one player's weapons never reset another's.
    int  IsFirstShot() const;
    void SetFirstShot(int first);

    // ---- Clip loading ------------------------------------------------------
    static void LoadClipSetup(CActor& actor);
    static void LoadClipAdvance(CActor& actor, float dt);
    static void LoadClipExit(CActor& actor);

    static const CProperty           m_properties[];
    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;

    s32                         m_Type          = 1;
    s32                         m_WeaponHand    = 0; // 0 right-hand gun, 1 the left pistol of a pair
    s32                         m_WeaponClasses = WEAPON_CLASS_PLAYER;
    s32                         m_Grip          = GRIP_ONE_PISTOL;
    x_std::string               m_LeftPistolType;
    x_std::string               m_Icon;
    x_std::string               m_SecondIcon;
    f32                         m_FireRepeatTime = 1.5f;
    f32                         m_FireHoldTimer  = 0.0f;
    s32                         m_TriggerHeld    = 0;
    s32                         m_LastPressFired = 0;
    s32                         m_AlternateDual  = 0;
    s32                         m_SpecialAttack  = 0;
    s32                         m_LeftsTurn      = 0; // alternate dual fire: the left pistol fires next
    f32                         m_StanceInaccuracy[ACCURACY_MODE_COUNT] = {};
    s32                         m_AccuracyMode                          = ACCURACY_STANDING;
    f32                         m_WIMD                                  = 0.0f; // kept from the file; nothing reads it
    f32                         m_WIML                                  = 0.0f; // kept from the file; nothing reads it
    f32                         m_FiringInaccuracy                      = 0.0f;
    f32                         m_FiringEaseRate                        = 0.0f;
    f32                         m_RecoveryEaseRate                      = 0.0f;
    f32                         m_SlowMinRefireTime                     = 0.1f;
    f32                         m_SlowMaxRefireTime                     = 0.1f;
    f32                         m_SlowRepeatTime                        = 0.05f;
    f32                         m_BaseMinRefireTime                     = 0.0f;
    f32                         m_BaseMaxRefireTime                     = 0.0f;
    f32                         m_CurrentStanceInaccuracy               = 0.0f;
    CSoundInfo                  m_ReloadSound;
    s32                         m_UsesClips   = 0;
    s32                         m_ClipRounds  = 0;
    f32                         m_ReloadTime  = 1.8f;
    f32                         m_ReloadTimer = 0.0f;
    CHistoryItem                m_ClipItem;
    CHistoryItem                m_ReserveItem;
    f32                         m_ChargeTime = 0.0f;
    safe_ptr<CInventoryManager> m_pInventoryManager;
    s32                         m_OwnFirstShot = 1; // without an inventory
    // The layers asked of the player's mode handler, in turn (mode, right
    // fire, left fire, sync time, allow clear, force, replace).
    std::vector<std::array<int, 7>> m_AnimLayersAsked;

private:
    CPlayer* Player() const;
    int      ClipValue() const { return CurrentAmmoInClip(); }
    int      ReserveValue() const;
    void     WriteItem(const CHistoryItem& item, int value) const;
    int      Capacity() const { return m_Grip == GRIP_TWO_PISTOLS ? 2 * m_ClipRounds : m_ClipRounds; }
    void     PlayFireAnimation(CPlayer& player);
    void     SetPlayerAnimLayers(CPlayer& player, const std::array<int, 7>& layers);
    void     SetupLoadClip();
    void     AdvanceLoadClip(float dt);
    int      ReloadLayerMode() const;
};
