// The player meeting the world: damage behind its hostage, knock-backs and
// pain, death, counter offers and throws, dropped weapons, pickups and the
// weapon's accuracy delay.
#include "actors/DamageInfo.h"
#include "actors/Inventory.h"
#include "actors/behaviours/ActorSounds.h"
#include "ai/EnemyServices.h"
#include "game/Histories.h"
#include "game/level/Level.h"
#include "particles/Particle.h"
#include "player/Player.h"
#include "player/Weapon.h"
#include "rules/ActorAs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Distances are in world units and angles in radians. The counter reach is squared, so 9 means 3
// units, and the half angle allows 60 degrees to either side. 99 marks a pickup in the dual weapon
// table that has no dual form.
constexpr float kPainSoundDistance     = 75.0f;
constexpr float kCounterReachSquared   = 9.0f;
constexpr float kCounterHalfAngle      = 1.0471976f;
constexpr float kEvadeModeTime         = 2.0f;
constexpr int   kNoDualForm            = 99;
constexpr int   kDefaultMaximumReserve = 500;

// (x, z) turned by a: the rule of knock-back headings and drop velocities.
vector3 TurnedByYaw(const vector3& v, float a)
{
    // A quarter turn takes (0, 0, 1) to (1, 0, 0), which agrees with reading a yaw as atan2(x, z).
    // Height passes through unchanged.
    const float c = std::cos(a), s = std::sin(a);
    return vector3(v.x * c + v.z * s, v.y, v.z * c - v.x * s);
}

float PlayerYaw(const CActor& actor)
{
    radian3 r;
    actor.GetRotations(&r);
    return r.yaw;
}

// A missing history or item reads as 0, which the pickup code takes as not owned or no rounds.
// Writes through SetHistoryValue are dropped silently in the same cases.
int HistoryValue(const CHistory* history, int item)
{
    return history && history->IsItem(item) ? history->Item(item).m_Value : 0;
}

void SetHistoryValue(CHistory* history, int item, int value)
{
    if (history && history->IsItem(item))
        history->Item(item).SetValue(value);
}

bool ValidPickupType(int p) { return p >= 1 && p <= 16; }
// Both ammunition counts live in one history: pickup types 1 to 16 use items 2 to 17 for the clip
// and 18 to 33 for the reserve, so the ranges do not overlap.
int  ClipItem(int p) { return p + 1; }
int  ReserveItem(int p) { return p + 17; }

// The weapon's own largest reserve ("MAmm"); 500 when it cannot be made.
int MaximumReserve(CWeapon* weapon) { return weapon ? int(weapon->m_ClipSize) : kDefaultMaximumReserve; }

// An id of -1 means no sound is set. The sound is loaded before its position and distance are
// given, and a distance of 0 or less leaves the distance untouched.
void PlaySoundAt(CActor& owner, const CSoundInfo& sound, const vector3& position, float distance)
{
    if (sound.m_SoundId == -1)
        return;
    CActorSounds* sounds = CActorSounds::AddSounds(owner);
    if (!sounds)
        return;
    sounds->LoadSound(sound, 0);
    sounds->m_Sounds.SetPosition(sound, position);
    if (distance > 0.0f)
        sounds->m_Sounds.SetSoundDistance(sound, distance, 0);
    sounds->m_Sounds.PlayASound(sound, nullptr);
}
} // namespace

// ---- Damage -----------------------------------------------------------------------------

void CPlayer::HandleDamage(CDamageInfo& info, int raiseCauses)
{
    // The amount is cleared in the caller's info before anything else reads it, so the hostage,
    // the base class and the reaction total all see zero.
    if (m_bDebugInvincible || State() == STATE_SPECIAL_ATTACK)
        info.m_Amount = 0.0f;
    // The hostage held in front takes shots and blows from ahead; once it is
    // gone the damage comes through.
    CActor* source = info.m_pSourceActor;
    if (State() == STATE_HOSTAGE && (info.m_Kind == 4 || info.m_Kind == 9 || info.m_Kind == 10) && source)
        if (CActor* hostage = CurrentHostage(); hostage && IsFacing(source->m_Position))
        {
            // The hostage receives a separate info with the full amount, and only then is the
            // player's own amount cleared. All of it goes to one or the other; nothing is split.
            CDamageInfo shield(info.m_Amount, info.m_Kind, source, nullptr);
            hostage->HandleDamage(shield, 1);
            info.m_Amount = 0.0f;
        }
    CBaseAI::HandleDamage(info, raiseCauses);
    // This must come before the reactions below, because DoDamageReaction compares the running
    // total, not this one hit, with its threshold.
    AccumulateDamage(info);
    if (source == this || IsDead())
        return;

    if (const CParticle* particle = info.m_pSourceParticle)
    {
        // Only the level part of the flight matters. A shot flying along (0, 0, 1) gives yaw 0,
        // for which the knock-back heading is (0, 0, -1), back towards where the shot came from.
        vector3 d(particle->m_Velocity.x, 0.0f, particle->m_Velocity.z);
        if (d.LengthSquared() < 1e-7f)
            d = d * 1e6f;
        if (d.LengthSquared() >= 1e-7f)
            d.Normalize();
        DoDamageReaction(info.m_Amount, std::atan2(d.x, d.z));
    }
    else if (source)
        DoDamageReaction(info.m_Amount, WorldYawTo(*source));

    const float       amount = info.m_Amount;
    // The bands include their lower bounds: 10 is already medium and 30 already strong.
    const CSoundInfo& pain = amount < 10.0f ? m_painSoundWeak : amount < 30.0f ? m_painSoundMedium : m_painSoundStrong;
    PlaySoundAt(*this, pain, m_Position, kPainSoundDistance);
}

// Weighs the hit by its kind for the reaction total only: 20 points of kind 3 add 30, of kind 1
// add 10. Health is not touched here.
void CPlayer::AccumulateDamage(CDamageInfo& info)
{
    const float factor = info.m_Kind == 1 ? 0.5f : info.m_Kind == 3 ? 1.5f : 1.0f;
    m_reactionDamage += info.m_Amount * factor;
}

// Drains the total steadily and stops at zero, so hits that come far apart do not add up to a
// knock-back.
void CPlayer::UpdateReactionDamage(float dt)
{
    m_reactionDamage = std::max(0.0f, m_reactionDamage - m_Properties.Get(CPlayerProperties::DRed) * dt);
}

// Knocks the player back or forward once the accumulated damage reaches the threshold; below it
// the total is kept for the next hit. The first argument is ignored because AccumulateDamage has
// already counted the amount.
void CPlayer::DoDamageReaction(float, float hitYaw)
{
    if (m_reactionDamage < m_Properties.Get(CPlayerProperties::DThr))
        return;
    // The grip is added to the first mode of a group, so these modes must stay consecutive in grip
    // order. The clamp keeps an unexpected grip from reaching a mode outside the group.
    const int   grip = std::clamp(WeaponGrip(), 0, 3);
    const float d    = x_MinAngleDiff(PlayerYaw(*this), hitYaw);
    // A hit within 90 degrees of the player's yaw knocks it back while it heads along the hit yaw;
    // any other knocks it forward with the heading turned half round.
    if (std::fabs(d) <= X_HALF_PI)
    {
        SetMode(MODE_DAMAGED_KNOCKED_BACK_ONE_PISTOL + grip);
        SetDesiredHeading(TurnedByYaw(vector3(0.0f, 0.0f, -1.0f), hitYaw));
    }
    else
    {
        SetMode(MODE_DAMAGED_KNOCKED_FORWARD_ONE_PISTOL + grip);
        SetDesiredHeading(TurnedByYaw(vector3(0.0f, 0.0f, -1.0f), hitYaw + X_PI));
    }
    // Starting again from zero means the next knock-back needs a full threshold of new damage.
    m_reactionDamage = 0.0f;
}

void CPlayer::HandleDeath()
{
    // On this one level the second player gets the base class's death handling without a death
    // mode being set here.
    const bool tarrow = m_Properties.m_PlayerType == CPlayerProperties::PLAYER_SECOND;
    if (tarrow && m_pLevel && std::strstr(m_pLevel->FileName(), "Rhosa_Boss"))
    {
        CCorvaneActor::HandleDeath();
        return;
    }
    const int  grip     = WeaponGrip();
    const bool standing = m_MovementType != MOVEMENT_DUCKING && m_MovementType != MOVEMENT_EVADING &&
                          m_MovementType != MOVEMENT_EVADING_FROM_DUCK;
    int mode = MODE_DEATH;
    // Grips 0 to 2 have their own standing and ducked deaths, again numbered in grip order. Other
    // grips keep the general death, whatever the posture; evading counts as ducked.
    if (grip >= 0 && grip <= 2)
        mode = standing ? MODE_DEATH_ONE_PISTOL + grip : MODE_DUCK_DEATH_ONE_PISTOL + grip;
    SetMode(mode);
    CCorvaneActor::HandleDeath();
}

// ---- Counters and throws -------------------------------------------------------------

void CPlayer::CPlayerCounterInfo::Clear()
{
    m_opponent           = nullptr;
    m_window             = 0.0f;
    m_timeLeft           = 0.0f;
    m_bWeaponlessCounter = 0;
}

// Returns true only on the call in which an open offer ends by itself, through a lost opponent or
// a timeout. A window of 0 means that no offer is open.
bool CPlayer::CPlayerCounterInfo::Update(float dt)
{
    if (m_window <= 0.0f)
        return false;
    // With the opponent gone there is nobody to notify, so only the times are reset.
    if (!m_opponent.get())
    {
        m_window   = 0.0f;
        m_timeLeft = 0.0f;
        return true;
    }
    m_timeLeft -= dt;
    if (m_timeLeft >= 0.0f)
        return false;
    // The enemy has to be told before Clear, which drops the pointer to it.
    EnemyServices::CancelBadguyCounter(m_opponent.get());
    Clear();
    return true;
}

// Accepts an offer only in the normal state, with the enemy within 3 units and 60 degrees of
// straight ahead. An accepted offer replaces an earlier one and restarts the time.
void CPlayer::HandleCounterOpportunity(CActor* enemy, float window, const char* playerMode, const char* enemyMode,
                                       int weaponless)
{
    if (!enemy || State() != STATE_NORMAL)
        return;
    const CBaseAI* ai = ActorAs<CBaseAI>(enemy);
    const float    d2 =
        ai ? Distance2DSquaredBetweenAI(*ai)
              : vector3(enemy->m_Position.x - m_Position.x, 0.0f, enemy->m_Position.z - m_Position.z).LengthSquared();
    if (d2 > kCounterReachSquared)
        return;
    if (std::fabs(YawTo(*enemy)) > kCounterHalfAngle)
        return;
    m_counterInfo.m_opponent           = enemy;
    m_counterInfo.m_window             = window;
    m_counterInfo.m_timeLeft           = window;
    m_counterInfo.m_playerModeName     = playerMode ? playerMode : "";
    m_counterInfo.m_enemyModeName      = enemyMode ? enemyMode : "";
    m_counterInfo.m_bWeaponlessCounter = weaponless;
    if (CPlayerHUD* hud = HUD())
        hud->ShowCounterIndicator(1);
}

void CPlayer::HandleCounterCancel(CActor* enemy)
{
    // Only the enemy behind the current offer can withdraw it, so a late cancel from an earlier
    // opponent leaves a newer offer standing.
    if (!enemy || m_counterInfo.m_opponent.get() != enemy)
        return;
    m_counterInfo.Clear();
    if (CPlayerHUD* hud = HUD())
        hud->ShowCounterIndicator(0);
}

void CPlayer::TriggerCounter()
{
    CActor* enemy = m_counterInfo.m_opponent.get();
    if (!EnemyServices::IsBadguy(enemy))
        return;
    bool hasGun = false;
    // A gun counts only with at least one round in clip or reserve and with the gun skill enabled;
    // an empty one is treated like bare hands.
    if (const CWeapon* weapon = ActorAs<CWeapon>(CurrentWeapon()))
        hasGun = weapon->CurrentAmmoInClip() + weapon->CurrentAmmoInReserve() > 0 &&
                 m_Inventory.IsSkillEnabled(CInventoryManager::SKILL_GUNS);
    // A weaponless offer met with a usable gun falls through to the pair of modes named in the
    // offer. In either case player and enemy are both switched, so that their moves match.
    if (m_counterInfo.m_bWeaponlessCounter && !hasGun)
    {
        SetMode(MODE_COUNTER_WEAPONLESS);
        const bool tarrow = m_Properties.m_PlayerType == CPlayerProperties::PLAYER_SECOND;
        EnemyServices::SetBadguyIntoCounterMode(enemy, this, tarrow ? "TarrowCounter" : "MarrickCounter");
        return;
    }
    SetMode(m_counterInfo.m_playerModeName.c_str());
    EnemyServices::SetBadguyIntoCounterMode(enemy, this, m_counterInfo.m_enemyModeName.c_str());
}

// Mode 0 means that the thrower has no throw for the player, and nothing is changed. Otherwise the
// player takes the thrower's yaw and a place 2 units ahead of it before the mode starts.
int CPlayer::Throw(CActor* thrower)
{
    const int mode = EnemyServices::ThrownPlayerMode(thrower);
    if (!mode)
        return 0;
    radian3 r;
    GetRotations(&r);
    r.yaw = PlayerYaw(*thrower);
    SetRotations(r);
    SetPosition(thrower->m_Position + thrower->ForwardInWorld() * 2.0f);
    return SetMode(mode);
}

// ---- Weapons and pickups --------------------------------------------------------------

void CPlayer::DropWeapon(int hand, const vector3& velocity)
{
    CWeapon* weapon = ActorAs<CWeapon>(CurrentWeapon());
    if (!weapon)
        return;
    // The type is marked as not owned whichever hand is dropped, even if the other gun of a pair
    // stays.
    SetHistoryValue(m_Inventory.m_pWeapons, weapon->Type(), 0);
    // The velocity is given relative to the player, so it is turned by the player's yaw before the
    // guns receive it.
    const vector3 v = TurnedByYaw(velocity, PlayerYaw(*this));
    // A gun without a dropped type is only hidden for good.
    const auto drop = [&v](CWeapon& gun)
    {
        if (gun.m_DroppedActorType.empty())
        {
            gun.SetOwnerWantsHidden(1);
            gun.m_Dropped = 1;
        }
        else
            gun.SpawnDroppedWeapon(v);
    };
    if (hand == CAIWeapon::HAND_RIGHT || hand == CAIWeapon::HAND_BOTH)
        drop(*weapon);
    // The left gun of a pair is the first child of the right one; a single gun has none and
    // nothing happens here.
    if (hand == CAIWeapon::HAND_LEFT || hand == CAIWeapon::HAND_BOTH)
        if (CWeapon* left = ActorAs<CWeapon>(weapon->m_Children.first()))
            drop(*left);
}

bool CPlayer::WantsWeaponPickup(int p, int) const
{
    // The tables hold the pickup types 1 to 16 only.
    if (!ValidPickupType(p))
        return false;
    const CHistory* weapons = m_Inventory.m_pWeapons;
    const int       single  = CInventoryManager::iSingleWeaponTable[p - 1];
    const int       dual    = CInventoryManager::iDualWeaponTable[p - 1];
    int             type    = single;
    // Owning the single gun makes the pickup count towards the dual form. If that is not owned
    // yet, the pickup is wanted whatever the ammunition.
    if (dual != kNoDualForm && HistoryValue(weapons, single) > 0)
        type = dual;
    if (HistoryValue(weapons, type) <= 0)
        return true;
    CWeapon* weapon = const_cast<CInventoryManager&>(m_Inventory).WeaponInstanceForType(type);
    if (!weapon)
        return false;
    return MaximumReserve(weapon) > HistoryValue(m_Inventory.m_pInventory, ReserveItem(p));
}

// Settles ownership first, then a possible switch of weapon, then the rounds. isNew covers both a
// type just gained and an owned one without any rounds; in both cases the clip is filled directly,
// otherwise only the reserve grows.
void CPlayer::PickupWeaponPickup(int p, int amount)
{
    if (!ValidPickupType(p))
        return;
    CHistory*  weapons = m_Inventory.m_pWeapons;
    CHistory*  ammo    = m_Inventory.m_pInventory;
    const int  clip    = HistoryValue(ammo, ClipItem(p));
    const int  reserve = HistoryValue(ammo, ReserveItem(p));
    const int  single  = CInventoryManager::iSingleWeaponTable[p - 1];
    const int  dual    = CInventoryManager::iDualWeaponTable[p - 1];
    const bool hasDual = dual != kNoDualForm;
    int        type    = single;
    bool       isNew   = false;
    bool       doubled = false;
    if (HistoryValue(weapons, single) <= 0 && (!hasDual || HistoryValue(weapons, dual) <= 0))
    {
        SetHistoryValue(weapons, single, 1);
        isNew = true;
    }
    else if (hasDual && m_Inventory.IsSkillEnabled(CInventoryManager::SKILL_DUAL_WEAPONS))
    {
        // The dual form replaces the single one in the history, so the two are not owned together
        // after this.
        SetHistoryValue(weapons, single, 0);
        if (HistoryValue(weapons, dual) <= 0)
        {
            SetHistoryValue(weapons, dual, 1);
            isNew = true;
        }
        else
            isNew = clip + reserve < 1;
        type    = dual;
        doubled = true;
    }
    else
        isNew = clip + reserve < 1;

    const CWeapon* current = ActorAs<CWeapon>(CurrentWeapon());
    // The switch happens only from a single pistol to the type numbered right after it, and not
    // while a hostage is held.
    if (isNew && State() != STATE_HOSTAGE && current && type == current->Type() + 1 &&
        current->Grip() == CWeapon::GRIP_ONE_PISTOL)
        m_Inventory.SetCurrentWeapon(type);

    CWeapon* weapon = m_Inventory.WeaponInstanceForType(type);
    int      total  = std::min(reserve + amount, MaximumReserve(weapon));
    if (isNew && weapon)
    {
        int capacity = weapon->m_ClipRounds;
        if (doubled)
        {
            // Two guns hold two clips, and the rounds already loaded are shared out again. With
            // 12-round clips, 5 loaded, 10 in reserve and 20 picked up, the total is 35 if the
            // maximum allows it: 24 go into the clips and 11 into the reserve.
            capacity *= 2;
            total += clip;
        }
        const int inClip = std::min(total, capacity);
        SetHistoryValue(ammo, ClipItem(p), inClip);
        SetHistoryValue(ammo, ReserveItem(p), total - inClip);
    }
    else
        SetHistoryValue(ammo, ReserveItem(p), total);
}

// Types 1 and 2 concern health, 3 and 4 the power level. The power types are refused without an
// inventory history, and a full value refuses its pickup.
bool CPlayer::WantsHealthPickup(int type, int) const
{
    switch (type)
    {
    case 1:
    case 2:
        return Health() < MaxHealth();
    case 3:
    case 4:
        return m_Inventory.m_pInventory && m_Inventory.PowerLevel() < m_Inventory.MaxPowerLevel();
    default:
        return false;
    }
}

// Types 1 and 3 are the full refills, 2 and 4 add the given amount. Type 3 does it by adding a
// whole maximum to the power level.
void CPlayer::PickupHealthPickup(int type, int amount)
{
    switch (type)
    {
    case 1:
        SetHealth(MaxHealth());
        break;
    case 2:
        SetHealth(Health() + float(amount));
        break;
    case 3:
        if (m_Inventory.m_pInventory)
            m_Inventory.IncrementPowerLevel(m_Inventory.MaxPowerLevel());
        break;
    case 4:
        if (m_Inventory.m_pInventory)
            m_Inventory.IncrementPowerLevel(amount);
        break;
    default:
        break;
    }
}

void CPlayer::SetWeaponAccuracy(int mode)
{
    CWeapon* weapon = ActorAs<CWeapon>(CurrentWeapon());
    if (!weapon)
        return;
    if (mode == CWeapon::ACCURACY_STANDING)
    {
        // Repeated calls for standing leave a running delay alone; restarting it each time would
        // keep it from ever running out. Any other mode cancels the delay and its elapsed flag.
        if (!m_bAccuracyDelayActive)
        {
            m_bAccuracyDelayActive  = 1;
            m_bAccuracyDelayElapsed = 0;
            m_accuracyTimer.SetTimer(m_Properties.Get(CPlayerProperties::WPDl));
            m_accuracyTimer.Start();
        }
    }
    else
    {
        m_bAccuracyDelayActive  = 0;
        m_bAccuracyDelayElapsed = 0;
        m_accuracyTimer.TurnOff();
    }
    weapon->SetAccuracyMode(CWeapon::eAccuracyMode(mode));
    // Attached guns get the same mode, so both guns of a pair shoot with equal accuracy.
    for (CActor* child = weapon->m_Children.first(); child; child = weapon->m_Children.next(child))
        if (CWeapon* gun = ActorAs<CWeapon>(child))
            gun->SetAccuracyMode(CWeapon::eAccuracyMode(mode));
}

// A reload can show in three places: the player's own mode, the weapon's mode or the first
// animation layer, which can play it over another mode. One of them is enough.
bool CPlayer::IsReloading() const
{
    const int mode = CurrentModeId();
    if (mode == MODE_IDLE_RELOAD_RL || mode == MODE_DUCK_IDLE_RELOAD_RL)
        return true;
    if (const CWeapon* weapon = ActorAs<CWeapon>(CurrentWeapon()))
        if (weapon->m_pMode && weapon->m_pMode->m_CurrentId == CWeapon::MODE_LOAD_CLIP)
            return true;
    const int layer = m_ModeHandler.AnimLayer(0).m_Mode;
    return layer >= MODE_LAYER_RELOAD_ONE_PISTOL && layer <= MODE_LAYER_RELOAD_RIFLE;
}

// Relies on the evade modes being consecutive, from forward with one pistol to right with the
// rifle. A mode that has lasted 2 seconds or more no longer counts.
bool CPlayer::IsInEvadeMode() const
{
    const int mode = CurrentModeId();
    return mode >= CPlayer::MODE_EVADE_FORWARD_ONE_PISTOL && mode <= CPlayer::MODE_EVADE_RIGHT_RIFLE && m_pMode &&
           m_pMode->m_TimeInMode < kEvadeModeTime;
}
