/*
 * Runs a gun carried by the player on top of CAIWeapon: settings come from a property table,
 * presses become shots, and an empty gun is reloaded or dropped. A press goes from HandleFirePress
 * through FireAtTarget to Fire, while Update eases the spread, swaps refire times in slow motion
 * and starts clip loading. Rounds live in the game's history items, not in the object. A pair of
 * pistols is one gun with the left one as its child, both sharing player, fire lock and first-shot
 * flag through the inventory manager, which has to be set before Setup.
 */
#include "player/Weapon.h"

#include "actors/ActorMode.h"
#include "actors/ActorTypeInfo.h"
#include "actors/HotPoints.h"
#include "actors/behaviours/ActorSounds.h"
#include "ai/BaseAI.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "game/Game.h"
#include "game/level/Level.h"
#include "player/InventoryManager.h"
#include "player/Player.h"
#include "rules/ActorAs.h"
#include "rules/CorvaneGameState.h"
#include "rules/GameCauses.h"

#include <cstddef>

namespace
{
// The rows from "WISt" to "WIML" are written in degrees.
const float WeaponDegreesToRadians = 0.0174533f;
// The cause a shot-at target hears.
// The reload sound's distance.
const int WeaponReloadSoundDistance = 75;

bool WeaponSlowMotion() { return CorvaneGameState() && CorvaneGameState()->m_SlowMotionTimeLeft != 0.0f; }
bool WeaponAllWeapons() { return CorvaneGameState() && CorvaneGameState()->m_AllWeapons; }

int WeaponHistoryValue(const CHistoryItem& item)
{
    s32 value = 0;
    // An unset item or a failed lookup reads as 0, so a gun with no history behind it simply
    // counts as empty.
    return item.m_Item != 0 && GameServices::HistoryItemValue(item.m_Id, 0, value) ? value : 0;
}

// The actor's hot point of that name in the world, or its position.
vector3 WeaponAimPoint(const CActor& actor, const char* hotPoint)
{
    const CActorTypeInfo* type  = actor.ActorTypeInfo();
    const int             index = type ? type->FindHotPointIndex(hotPoint) : -1;
    // A missing type, an unknown name or an index past the table falls back to the actor's own
    // position, so the caller still gets a point to aim at.
    if (index < 0 || !type->m_pHotPoints || index >= type->m_pHotPoints->Count())
        return actor.m_Position;
    return actor.ObjectToWorld().TransformPoint((*type->m_pHotPoints)[index].m_Position);
}

bool WeaponInModes(const CPlayer& player, int a, int b)
{
    const int mode = player.CurrentModeId();
    return mode == a || mode == b;
}
} // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// A row stores a byte offset into CWeapon, and nothing checks the type tag against the field, so
// the two must be kept in step by hand.
#define ROW(tag, type, field)                                                                                          \
    {                                                                                                                  \
        tag, CProperty::type, int(offsetof(CWeapon, field)), nullptr                                                   \
    }
#define ANGLE_ROW(tag, field)                                                                                          \
    {                                                                                                                  \
        tag, CProperty::TYPE_FLOAT, int(offsetof(CWeapon, field)), &WeaponDegreesToRadians                             \
    }
// ANGLE_ROW adds a scale, so a value written as 5 is stored as about 0.087 radians; ROW leaves the
// scale null. The nine stance rows must follow the order of eAccuracyMode, because SetAccuracyMode
// uses the mode as their index. A null tag ends the table.
const CProperty CWeapon::m_properties[] = {
    ROW("GRIP", TYPE_INT, m_Grip),
    ROW("Dlpp", TYPE_STRING, m_LeftPistolType),
    ROW("icon", TYPE_STRING, m_Icon),
    ROW("ricn", TYPE_STRING, m_SecondIcon),
    ROW("AFRt", TYPE_FLOAT, m_FireRepeatTime),
    ROW("AlDF", TYPE_BOOL, m_AlternateDual),
    ANGLE_ROW("WISt", m_StanceInaccuracy[0]),
    ANGLE_ROW("WIWk", m_StanceInaccuracy[1]),
    ANGLE_ROW("WIRn", m_StanceInaccuracy[2]),
    ANGLE_ROW("WIDL", m_StanceInaccuracy[3]),
    ANGLE_ROW("WIDH", m_StanceInaccuracy[4]),
    ANGLE_ROW("WIEv", m_StanceInaccuracy[5]),
    ANGLE_ROW("WIBF", m_StanceInaccuracy[6]),
    ANGLE_ROW("WILC", m_StanceInaccuracy[7]),
    ANGLE_ROW("WIPr", m_StanceInaccuracy[8]),
    ANGLE_ROW("WIMD", m_WIMD),
    ANGLE_ROW("WIMA", m_FiringInaccuracy),
    ANGLE_ROW("WIML", m_WIML),
    ROW("WIBR", TYPE_FLOAT, m_RecoveryEaseRate),
    ROW("WAFB", TYPE_FLOAT, m_FiringEaseRate),
    ROW("SMMn", TYPE_FLOAT, m_SlowMinRefireTime),
    ROW("SMMx", TYPE_FLOAT, m_SlowMaxRefireTime),
    ROW("SMAF", TYPE_FLOAT, m_SlowRepeatTime),
    ROW("bWUA", TYPE_BOOL, m_UsesClips),
    ROW("bWCS", TYPE_INT, m_ClipRounds),
    ROW("RCtm", TYPE_FLOAT, m_ReloadTime),
    {nullptr, 0, 0, nullptr},
};
#undef ANGLE_ROW
#undef ROW
#pragma GCC diagnostic pop

const CActorModeInfo CWeapon::m_ModeTable[] = {
    {MODE_LOAD_CLIP, "LoadClip", &CWeapon::LoadClipSetup, &CWeapon::LoadClipAdvance, &CWeapon::LoadClipExit, 0, 0,
     nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};

const CActorModeHierarchy CWeapon::m_ModeHierarchy = {CWeapon::m_ModeTable, &CAIWeapon::m_ModeHierarchy};

CWeapon::CWeapon() { Initialize(); }

CWeapon::~CWeapon() = default;

// Supplies defaults for properties the data leaves out. Both spread rates start at 0, and Update
// does not move the spread until the data gives a rate.
void CWeapon::Initialize()
{
    SetRendered(1);
    SetCollides(false);
    m_Type           = 1;
    m_WeaponHand     = 0;
    m_Grip           = GRIP_ONE_PISTOL;
    m_FireRepeatTime = 1.5f;
    m_FireHoldTimer  = 0.0f;
    m_TriggerHeld    = 0;
    m_LastPressFired = 0;
    m_AlternateDual  = 0;
    m_SpecialAttack  = 0;
    m_LeftsTurn      = 0;
    for (f32& v : m_StanceInaccuracy)
        v = 0.0f;
    m_AccuracyMode      = ACCURACY_STANDING;
    m_WIMD              = 0.0f;
    m_WIML              = 0.0f;
    m_FiringInaccuracy  = 0.0f;
    m_FiringEaseRate    = 0.0f;
    m_RecoveryEaseRate  = 0.0f;
    m_SlowMinRefireTime = 0.1f;
    m_SlowMaxRefireTime = 0.1f;
    m_SlowRepeatTime    = 0.05f;
    m_UsesClips         = 0;
    m_ClipRounds        = 0;
    m_ReloadTime        = 1.8f;
    m_ReloadTimer       = 0.0f;
    m_ChargeTime        = 0.0f;
    SetMaxPitchYaw(3.1415927f, 3.1415927f);
    m_WeaponClasses = 0;
    AddWeaponClass(WEAPON_CLASS_PLAYER);
}

bool CWeapon::ParseProperty(CTextFileParser& parser)
{
    // Tries the plain rows first, then the sound and clip item that need parsers of their own, and
    // hands the rest to CAIWeapon. A reload sound that fails to parse ends here with false instead
    // of going on to the base class.
    if (parser.GetProperty(this, m_properties))
        return true;
    x_std::string sound;
    if (parser.Get("RCSd", &sound))
        return m_ReloadSound.Parse(sound.c_str()) != 0;
    if (m_ClipItem.ParseProperty(parser, "Ahf", "Ahi"))
        return true;
    return CAIWeapon::ParseProperty(parser);
}

void CWeapon::SetInventoryManager(CInventoryManager* inventory)
{
    m_pInventoryManager = inventory;
    // A new weapon starts its player's special-attack alternation afresh.
    SetFirstShot(1);
}

CInventoryManager* CWeapon::InventoryManager() const { return m_pInventoryManager.get(); }

// Kept in the inventory manager when there is one, so both pistols of a pair see the same value
// and can take turns; the gun's own copy serves when there is none.
int CWeapon::IsFirstShot() const
{
    const CInventoryManager* inventory = InventoryManager();
    return inventory ? inventory->m_bIsFirstShot : m_OwnFirstShot;
}

void CWeapon::SetFirstShot(int first)
{
    if (CInventoryManager* inventory = InventoryManager())
        inventory->m_bIsFirstShot = first;
    else
        m_OwnFirstShot = first;
}

CPlayer* CWeapon::Player() const
{
    const CInventoryManager* inventory = InventoryManager();
    return inventory ? inventory->Player() : nullptr;
}

int CWeapon::CurrentAmmoInClip() const { return WeaponHistoryValue(m_ClipItem); }

int CWeapon::CurrentAmmoInReserve() const { return WeaponHistoryValue(m_ReserveItem); }

// With all weapons on, the reserve reads as m_ClipRounds whatever the history holds, so reloading
// does not run it down.
int CWeapon::ReserveValue() const { return WeaponAllWeapons() ? m_ClipRounds : CurrentAmmoInReserve(); }

void CWeapon::WriteItem(const CHistoryItem& item, int value) const
{
    if (g_Game && item.m_Item != 0)
        g_Game->SetHistoryItem(item.m_Id, value, false, false, true, nullptr);
}

bool CWeapon::IsShotgun() const { return m_Type == 7 || m_Type == 9 || m_Type == 15 || m_Type == 16; }

void CWeapon::SetAccuracyMode(eAccuracyMode mode)
{
    // A mode out of range is dropped, since it would index past the array. Only the target changes
    // here; Update moves the real spread towards it over the following steps.
    if (mode < 0 || mode >= ACCURACY_MODE_COUNT)
        return;
    m_AccuracyMode            = mode;
    m_CurrentStanceInaccuracy = m_StanceInaccuracy[(size_t)mode];
}

// ---- Life -----------------------------------------------------------------------------

void CWeapon::Setup()
{
    m_UpdateOrder = UPDATE_ORDER_LAST;
    // Only the right-hand gun makes a pistol: a left pistol type naming a
    // left pistol of its own would make pistols without end.
    if (m_Grip == GRIP_TWO_PISTOLS && m_WeaponHand == 0 && !m_LeftPistolType.empty() && m_pLevel)
    {
        CActor*  actor = m_pLevel->CreateActor(m_LeftPistolType.c_str());
        CWeapon* left  = ActorAs<CWeapon>(actor);
        if (!left)
        {
            delete actor;
            GameServices::LogWarning("Couldn't spawn a second pistol");
            return;
        }
        left->SetDebugName("LeftPistol");
        // The hand number sets the two guns apart from here on: owner slot, target choice and fire
        // layer depend on it, and the test above stops a gun with hand 1 from making another.
        left->m_WeaponHand = 1;
        left->SetInventoryManager(InventoryManager());
        left->m_Type = m_Type;
        AddChild(left);
        left->TurnOn();
        left->m_Grip = GRIP_TWO_PISTOLS;
        left->AddPublicSetting(PUBLIC_LEFT_PISTOL);
    }
    SetOwner(Player(), m_WeaponHand == 1 ? 1 : 0, -1);
    SetAccuracyMode(ACCURACY_STANDING);
    CAIWeapon::Setup();
    SetActive(0);
    // Update overwrites the working refire times on each step, so the normal ones are saved here,
    // after the base setup, for the return from slow motion.
    m_BaseMinRefireTime = m_MinRefireTime;
    m_BaseMaxRefireTime = m_MaxRefireTime;
    if (m_UsesClips)
    {
        m_ReserveItem.m_History = m_ClipItem.m_History;
        // The reserve has no property of its own: it is the item RESERVE_ITEM_STEP after the
        // clip's, in the same history, so item numbers have to be laid out with that gap.
        m_ReserveItem.SetNumber((u16)(m_ClipItem.m_Item + RESERVE_ITEM_STEP));
    }
    AddPublicSetting(PUBLIC_ANY_RANGE);
}

void CWeapon::TurnOn()
{
    for (CActor* child = m_Children.first(); child; child = m_Children.next(child))
    {
        if (CWeapon* gun = ActorAs<CWeapon>(child))
            gun->UpdatePlacement();
        child->TurnOn();
    }
    SetActive(1);
    UpdatePlacement();
    CActor::TurnOn();
}

void CWeapon::TurnOff()
{
    for (CActor* child = m_Children.first(); child; child = m_Children.next(child))
        child->TurnOff();
    SetActive(0);
    CActor::TurnOff();
}

void CWeapon::SetOwnerWantsHidden(int hidden)
{
    CAIWeapon::SetOwnerWantsHidden(hidden);
    for (CActor* child = m_Children.first(); child; child = m_Children.next(child))
        if (CWeapon* gun = ActorAs<CWeapon>(child))
            gun->SetOwnerWantsHidden(hidden);
}

void CWeapon::Update(float dt)
{
    UpdatePlacement();
    // Runs down only while the trigger is held. HandleFireHold waits for it; a fresh press does
    // not.
    if (m_TriggerHeld && m_FireHoldTimer > 0.0f)
        m_FireHoldTimer -= dt;

    // Holding the trigger raises the target spread and uses the firing rate, except during
    // loading, when the spread recovers even if the trigger stays down.
    const bool loading = m_pMode && m_pMode->m_CurrentId == MODE_LOAD_CLIP;
    float      target  = m_CurrentStanceInaccuracy;
    float      rate    = m_RecoveryEaseRate;
    if (m_TriggerHeld && !loading)
    {
        target += m_FiringInaccuracy;
        rate = m_FiringEaseRate;
    }
    float a = 0.0f, pitch = 0.0f;
    GetInaccuracy(&a, &pitch);
    // Covers a fraction of the gap on each step: from 0.02 towards 0.05, at rate 10 and a step of
    // 0.02, the fraction is 0.2 and the result 0.026. The pitch that was read is replaced, so both
    // axes end up equal.
    a += rate * dt * (target - a);
    SetInaccuracy(a, a);

    if (WeaponSlowMotion())
    {
        m_MinRefireTime = m_SlowMinRefireTime;
        m_MaxRefireTime = m_SlowMaxRefireTime;
    }
    else
    {
        m_MinRefireTime = m_BaseMinRefireTime;
        m_MaxRefireTime = m_BaseMaxRefireTime;
    }

    CAIAccessory::Update(dt);
    if (HasEnded())
        return;

    CPlayer*           player    = Player();
    CInventoryManager* inventory = InventoryManager();
    if (m_UsesClips && ClipValue() <= 0)
    {
        const bool inLoad = m_pMode && m_pMode->m_CurrentId == MODE_LOAD_CLIP;
        const int  mode   = player ? player->CurrentModeId() : 0;
        // Loading waits for the two rocket launcher firing modes to finish, because SetupLoadClip
        // puts the player in a reload mode and would cut them off.
        if (!inLoad && mode != CPlayer::MODE_IDLE_FIRE_RL && mode != CPlayer::MODE_DUCK_FIRE_RL && ReserveValue() > 0)
            CActor::SetMode(MODE_LOAD_CLIP);
        else if (!WeaponAllWeapons() && ReserveValue() <= 0 && m_WeaponHand == 0 && m_Type != 1 && m_Type != 2 &&
                 m_Type != 21 && m_Type != 22 && player && inventory)
        {
            // Reached with clip and reserve both empty. It is limited to hand 0, as the drop
            // covers both hands and the left gun must not repeat it.
            player->DropWeapon(CAIWeapon::HAND_BOTH, player->ForwardInWorld() * 2.0f);
            inventory->SetCurrentWeapon(inventory->NextBestWeapon());
            // Outside special attacks the lock makes CanFire refuse until HandleFireRelease clears
            // it, so a trigger still held from the empty gun does not set off the next one.
            inventory->m_bFireLock = 1;
        }
    }

    const bool shown = inventory && inventory->IsSkillEnabled(CInventoryManager::SKILL_GUNS) && player &&
                       player->CurrentModeId() != CPlayer::MODE_DEBUGFLY;
    SetRendered(shown ? 1 : 0);
}

// ---- Presses --------------------------------------------------------------------------

int CWeapon::HandleFirePress()
{
    // Type 21 charges while held and fires on release, so the press itself does nothing.
    if (m_Type == 21)
        return 0;
    CPlayer*   player   = Player();
    const bool hasChild = m_Children.first() != nullptr;
    int        handled  = 0;

    // Alternating pistols: the right gun keeps the turn and fires one barrel per press. A special
    // attack takes the other branch, where the shared first-shot flag decides instead.
    if (m_AlternateDual && hasChild && !m_SpecialAttack)
    {
        if (!m_LeftsTurn)
        {
            // In these blind fire modes the press counts as fired without going through
            // FireAtTarget, so the turn still passes to the left.
            if (player && WeaponInModes(*player, CPlayer::MODE_WALL_HUG_DUCK_BLIND_FIRE_RIGHT_TWO_PISTOLS,
                                        CPlayer::MODE_WALL_HUG_BLIND_FIRE_RIGHT_TWO_PISTOLS))
            {
                handled          = 1;
                m_LastPressFired = 1;
            }
            else if (WeaponAllWeapons() || !m_UsesClips || ClipValue() != 0)
            {
                m_LastPressFired = player ? FireAtTarget(*player) : 0;
                if (m_LastPressFired && m_UsesClips)
                    WriteItem(m_ClipItem, ClipValue() - 1);
            }
            // A refused shot keeps the turn, so the same gun tries again on the next press.
            if (m_LastPressFired == 1)
                m_LeftsTurn = 1;
        }
        else
        {
            if (player && WeaponInModes(*player, CPlayer::MODE_WALL_HUG_DUCK_BLIND_FIRE_LEFT_TWO_PISTOLS,
                                        CPlayer::MODE_WALL_HUG_BLIND_FIRE_LEFT_TWO_PISTOLS))
            {
                handled          = 1;
                m_LastPressFired = 1;
            }
            for (CActor* child = m_Children.first(); child; child = m_Children.next(child))
            {
                CWeapon* gun = ActorAs<CWeapon>(child);
                if (gun && gun->HandleFirePress())
                {
                    m_LeftsTurn = 0;
                    // The child's shot starts only the child's own timer, while holding the
                    // trigger is timed on this gun, so the pause has to be set here too.
                    if (!handled)
                        m_FireHoldTimer = WeaponSlowMotion() ? m_SlowRepeatTime : m_FireRepeatTime;
                }
            }
            for (CActor* child = m_Children.first(); child; child = m_Children.next(child))
                child->TurnOn();
        }
    }
    else
    {
        if (player && WeaponInModes(*player, CPlayer::MODE_WALL_HUG_DUCK_BLIND_FIRE_LEFT_TWO_PISTOLS,
                                    CPlayer::MODE_WALL_HUG_BLIND_FIRE_LEFT_TWO_PISTOLS))
        {
            handled          = 1;
            m_LastPressFired = 1;
        }
        const bool special  = player && player->State() == CPlayer::STATE_SPECIAL_ATTACK;
        const bool freeAmmo = player && player->HasAnyModeFlags(PMF_COUNTER);
        if (!handled)
        {
            const bool empty = m_UsesClips && ClipValue() == 0 && !WeaponAllWeapons() && !special && !freeAmmo;
            if (!empty)
            {
                bool fires = true;
                if (special)
                    fires = (m_WeaponHand == 0 && IsFirstShot() == 1) || (m_WeaponHand == 1 && IsFirstShot() == 0);
                if (fires)
                {
                    m_LastPressFired = player ? FireAtTarget(*player) : 0;
                    if (m_LastPressFired && m_UsesClips && !special && !freeAmmo)
                        WriteItem(m_ClipItem, ClipValue() - 1);
                }
            }
        }
        if (hasChild)
        {
            // For a pair in a special attack, the first press finds the flag at 1, fires the right
            // gun, sets the flag to 0 and leaves the left alone. The second finds 0, so the right
            // holds back, the left is pressed and the flag returns to 1. Otherwise one press goes
            // to both guns.
            if (special && IsFirstShot() == 1)
                SetFirstShot(0);
            else
            {
                for (CActor* child = m_Children.first(); child; child = m_Children.next(child))
                    if (CWeapon* gun = ActorAs<CWeapon>(child))
                    {
                        gun->HandleFirePress();
                        if (special)
                            SetFirstShot(IsFirstShot() ? 0 : 1);
                    }
                for (CActor* child = m_Children.first(); child; child = m_Children.next(child))
                    child->TurnOn();
            }
        }
    }
    m_TriggerHeld = 1;
    return m_LastPressFired;
}

void CWeapon::HandleFireHold(float heldTime)
{
    if (m_Type == 21)
    {
        m_ChargeTime = heldTime < kMaxChargeTime ? heldTime : kMaxChargeTime;
        return;
    }
    // A press that produced no shot is tried again on each call, without waiting for the timer.
    if (!m_LastPressFired)
    {
        HandleFirePress();
        return;
    }
    // After a shot, holding repeats the press once the timer has run down, but not in the middle
    // of a clip load.
    if (m_FireHoldTimer <= 0.0f && !(m_pMode && m_pMode->m_CurrentId == MODE_LOAD_CLIP))
    {
        CActor::SetMode(MODE_IDLE);
        HandleFirePress();
    }
}

void CWeapon::HandleFireRelease()
{
    m_TriggerHeld = 0;
    if (CInventoryManager* inventory = InventoryManager())
        inventory->m_bFireLock = 0;
    if (m_Type == 21)
        FireChargedWeapon();
    // Cleared last, because FireChargedWeapon takes its speed from it.
    m_ChargeTime = 0.0f;
}

// ---- Shots ----------------------------------------------------------------------------

int CWeapon::FireAtTarget(CPlayer& player)
{
    if (!HasAnyWeaponClass(WEAPON_CLASS_PLAYER))
        return 0;
    if (CPlayerController* targeting = InventoryManager() ? InventoryManager()->TargetingSystem() : nullptr)
        (void)targeting->TargetVector();

    CActor* target = nullptr;
    vector3 aim;
    // A special attack aims at its target's chest, the left gun taking the secondary target if
    // there is one, and an execution aims at the hostage's head. Otherwise the controller's target
    // position is used and target stays null.
    if (player.ModeHandler().IsInSpecialAttack())
    {
        CActor* primary   = nullptr;
        CActor* secondary = nullptr;
        player.GetCurrentTargets(primary, secondary);
        target = m_WeaponHand == 1 && secondary ? secondary : primary;
        player.StateHandler().SpecialAttackMachine().ShootAt(target);
        aim = target ? WeaponAimPoint(*target, "AimChest") : player.PlayerController().TargetPosition();
    }
    else if (WeaponInModes(player, CPlayer::MODE_HOSTAGE_EXECUTE, CPlayer::MODE_HOSTAGE_LARGE_EXECUTE) &&
             player.CurrentHostage())
    {
        target = player.CurrentHostage();
        aim    = WeaponAimPoint(*target, "AimHead");
    }
    else
        aim = player.PlayerController().TargetPosition();

    const int muzzleTest = player.HasAnyModeFlags(PMF_BLIND_FIRE) ? 0 : 1;
    const int shot       = Fire(aim, nullptr, muzzleTest);

    CActor* told = target;
    // With no forced target, the player's current primary target is the one told. This does not
    // depend on what Fire returned, while the timer and animation need an actual shot.
    if (!told)
    {
        CActor* secondary = nullptr;
        player.GetCurrentTargets(told, secondary);
    }
    if (CBaseAI* ai = ActorAs<CBaseAI>(told))
    {
        ai->HandleBeingShotAt(player);
        ai->HandleCause(CAUSE_PLAYER_FIRED, &player, nullptr);
    }
    if (shot)
    {
        m_FireHoldTimer = m_FireRepeatTime;
        PlayFireAnimation(player);
    }
    return shot;
}

void CWeapon::FireChargedWeapon()
{
    CPlayer* player = Player();
    if (!player || (m_UsesClips && ClipValue() == 0))
        return;
    CParticle* pellet = nullptr;
    if (!Fire(player->PlayerController().TargetPosition(), &pellet, 1))
        return;
    if (m_UsesClips && ClipValue() != 0)
        WriteItem(m_ClipItem, ClipValue() - 1);
    // Speed grows with the charge: 5 for none, 15 for half of kMaxChargeTime, 25 for all of it,
    // passed as a negative value. The pellet comes out of Fire, so its speed can only be set
    // afterwards.
    SetPelletForwardVelocity(pellet, -(5.0f + 20.0f * m_ChargeTime / kMaxChargeTime));
    m_FireHoldTimer = m_FireRepeatTime;
    PlayFireAnimation(*player);
}

void CWeapon::PlayFireAnimation(CPlayer& player)
{
    // This grip plays a whole player mode, chosen by stance. The others add a layer looked up for
    // the running mode, the left hand in the second slot and the right hand in the third.
    if (m_Grip == GRIP_ROCKET_LAUNCHER)
    {
        player.SetMode(player.MovementType() == CPlayer::MOVEMENT_DUCKING ? CPlayer::MODE_DUCK_FIRE_RL
                                                                          : int(CPlayer::MODE_IDLE_FIRE_RL));
        return;
    }
    const CPlayerAnimDB& db   = player.PlayerAnimDB();
    const int            mode = player.CurrentModeId();
    const int layer = m_WeaponHand == 1 ? db.LookUpLeftHandFireAnimLayer(mode) : db.LookUpRightHandFireAnimLayer(mode);
    if (m_WeaponHand == 1)
        SetPlayerAnimLayers(player, {0, layer, 0, 0, 0, 1, 1});
    else
        SetPlayerAnimLayers(player, {0, 0, layer, 0, 0, 1, 1});
}

void CWeapon::SetPlayerAnimLayers(CPlayer& player, const std::array<int, 7>& layers)
{
    m_AnimLayersAsked.push_back(layers);
    player.ModeHandler().SetAnimLayers(layers[0], layers[1], layers[2], layers[3], layers[4], layers[5], layers[6]);
}

bool CWeapon::CanFire() const
{
    const CPlayer* player = Player();
    if (player)
    {
        const int mode = player->CurrentModeId();
        // Special attacks skip the tests below, ammunition and fire lock included, just as
        // HandleFirePress does not charge them for rounds.
        if (player->State() == CPlayer::STATE_SPECIAL_ATTACK ||
            (mode >= CPlayer::MODE_SPECIAL_ATTACK_0 && mode <= CPlayer::MODE_SPECIAL_ATTACK_RIF_MG_7))
            return true;
    }
    const CInventoryManager* inventory = InventoryManager();
    const bool               locked    = inventory && inventory->m_bFireLock;
    const bool               changing  = player && player->HasAnyModeFlags(PMF_RL_CHANGE);
    // These types ask for ammunition and a gun not yet dropped in place of CAIWeapon's own test;
    // the lock and PMF_RL_CHANGE stop them all the same.
    if (IsShotgun())
        return HasAmmo() && !m_Dropped && !locked && !changing;
    // The player is never reloading until its reload state exists.
    return CAIWeapon::CanFire() && !locked && !changing;
}

// ---- Clip loading ---------------------------------------------------------------------

int CWeapon::ReloadLayerMode() const
{
    switch (m_Grip)
    {
    case GRIP_ONE_PISTOL:
        return CPlayer::MODE_LAYER_RELOAD_ONE_PISTOL;
    case GRIP_TWO_PISTOLS:
        return CPlayer::MODE_LAYER_RELOAD_TWO_PISTOLS;
    case GRIP_RIFLE:
        return CPlayer::MODE_LAYER_RELOAD_RIFLE;
    default:
        return 0;
    }
}

void CWeapon::SetupLoadClip()
{
    CPlayer* player = Player();
    if (player)
        player->SetArmsInFiringPosition(0);
    // A full clip or an empty reserve ends the load at once, before the timer or the sound starts.
    if (ClipValue() >= Capacity() || ReserveValue() <= 0)
    {
        CActor::SetMode(MODE_IDLE);
        return;
    }
    m_ReloadTimer = m_ReloadTime;
    if (m_ReloadSound.m_SoundId != -1)
    {
        CActorSounds* sounds = CActorSounds::AddSounds(*this);
        sounds->LoadSound(m_ReloadSound, 0);
        sounds->m_Sounds.SetPosition(m_ReloadSound, m_Position);
        sounds->m_Sounds.SetSoundDistance(m_ReloadSound, WeaponReloadSoundDistance, 0);
        sounds->m_Sounds.PlayASound(m_ReloadSound, nullptr);
    }
    if (!player)
        return;
    if (m_Grip == GRIP_ROCKET_LAUNCHER)
        player->SetMode(int(player->MovementType() == CPlayer::MOVEMENT_DUCKING ? CPlayer::MODE_DUCK_IDLE_RELOAD_RL
                                                                                : CPlayer::MODE_IDLE_RELOAD_RL));
    else
        SetPlayerAnimLayers(*player, {ReloadLayerMode(), 0, 0, 0, 1, 0, 1});
}

void CWeapon::AdvanceLoadClip(float dt)
{
    // No rounds move until the timer runs out, so a load that is cut short costs nothing.
    m_ReloadTimer -= dt;
    if (m_ReloadTimer > 0.0f)
        return;
    m_ReloadTimer       = 0.0f;
    const int  capacity = Capacity();
    const int  clip     = ClipValue();
    const bool oneShell = IsShotgun() && clip < capacity;
    // Shotgun types take one round per pass; others fill the gap as far as the reserve allows.
    // With room for 8, 3 loaded and 2 in reserve, the 5 wanted are cut to 2, leaving 5 in the clip
    // and 0 behind.
    int        amount   = oneShell ? 1 : capacity - clip;
    const int  reserve  = ReserveValue();
    if (amount > 0)
    {
        if (amount > reserve)
            amount = reserve;
        if (amount > 0)
        {
            WriteItem(m_ClipItem, clip + amount);
            WriteItem(m_ReserveItem, reserve - amount);
        }
    }
    CActor::SetMode(MODE_IDLE);
    if (oneShell && ReserveValue() > 0 && ClipValue() < capacity)
    {
        // Going to idle and back runs the load setup again, with its timer and sound, for the next
        // round. The chain ends when the clip is full or the reserve is gone.
        CActor::SetMode(MODE_LOAD_CLIP);
        if (CPlayer* player = Player(); player && m_Grip != GRIP_ROCKET_LAUNCHER)
            SetPlayerAnimLayers(*player, {ReloadLayerMode(), 0, 0, 0, 1, 1, 1});
    }
}

// The mode table holds functions taking a CActor, so these pass the call on to the gun. The
// unchecked cast relies on the table belonging to CWeapon.
void CWeapon::LoadClipSetup(CActor& actor) { static_cast<CWeapon&>(actor).SetupLoadClip(); }
void CWeapon::LoadClipAdvance(CActor& actor, float dt) { static_cast<CWeapon&>(actor).AdvanceLoadClip(dt); }
void CWeapon::LoadClipExit(CActor& actor) { static_cast<CWeapon&>(actor).m_ReloadTimer = 0.0f; }
