/*
 * Carries out scripted commands on the player, weapons, the player's HUD and the camera. Events
 * with keys fill plain members through ParseGameEventProperty and their own table, and Apply
 * converts units and flags before passing them on. The receiver is not found the same way
 * everywhere: it may be the target itself, player 0 or the first listed player of the target's
 * level, or the other actor. Check which one an event uses before changing it.
 */
#include "assembly/events/PlayerControlEvents.h"

#include "ai/AttackingEnemyAI.h"
#include "assembly/CorvaneGame.h"
#include "assembly/events/GameEventParsing.h"
#include "assembly/events/GameLinkDebug.h"
#include "base/x_strfuncs.h"
#include "data/GameServices.h"
#include "game/level/Level.h"
#include "player/CorvaneCameraBehavior.h"
#include "player/Player.h"
#include "player/PlayerHUD.h"
#include "player/Weapon.h"
#include "rules/ActorAs.h"
#include "rules/CorvaneLevel.h"
#include "rules/events/ObjectInlineGlobalList.h"

#include <cstddef>

namespace
{
// Degrees to radians as the scripts' angles are converted.
constexpr float kDegreesToRadians = 0.0174533f;

// The player test by type flag.
CPlayer* FlaggedPlayer(CActor* actor)
{
    // The flag is tested before the cast, so a null actor or one without the player flag gives
    // null.
    return actor && (actor->m_TypeFlags & CPlayer::TYPE_PLAYER) ? ActorAs<CPlayer>(actor) : nullptr;
}

// Lets callers go from an actor that may be null to its level without a test of their own.
CLevel* LevelOf(const CActor* actor) { return actor ? actor->m_pLevel : nullptr; }
} // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#define ROW GAME_EVENT_PROPERTY
// The angle stays in degrees here, as the script gives it, and is converted in Apply.
const CProperty CLinkEventToPlayerSpecialAttackAngle::m_MemberProperties[] = {
    ROW(CLinkEventToPlayerSpecialAttackAngle, "EQ:A", TYPE_FLOAT, m_AngleDegrees),
    ROW(CLinkEventToPlayerSpecialAttackAngle, "EQ:R", TYPE_BOOL, m_ArmsCrossed),
    {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToSetPlayerWeapon::m_MemberProperties[] = {
    ROW(CLinkEventToSetPlayerWeapon, "WEAP", TYPE_INT, m_WeaponItem),
    {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToPlayerGotoObject::m_MemberProperties[] = {
    ROW(CLinkEventToPlayerGotoObject, "GNam", TYPE_STRING, m_GotoName),
    ROW(CLinkEventToPlayerGotoObject, "ADst", TYPE_FLOAT, m_ArrivalDistance),
    ROW(CLinkEventToPlayerGotoObject, "GASt", TYPE_STRING, m_ArrivedState),
    ROW(CLinkEventToPlayerGotoObject, "MVTP", TYPE_INT, m_MovementType),
    {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToSetWeaponMode::m_MemberProperties[] = {
    ROW(CLinkEventToSetWeaponMode, "Old", TYPE_STRING, m_Old),
    ROW(CLinkEventToSetWeaponMode, "New", TYPE_STRING, m_New),
    {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToChangeActionState::m_MemberProperties[] = {
    ROW(CLinkEventToChangeActionState, "stat", TYPE_BOOL, m_State),
    {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToPlayerPullKnife::m_MemberProperties[] = {
    ROW(CLinkEventToPlayerPullKnife, "PorP", TYPE_INT, m_PutAway),
    {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToSwitchPlayerCharacter::m_MemberProperties[] = {
    ROW(CLinkEventToSwitchPlayerCharacter, "SWPp", TYPE_INT, m_PlayerType),
    {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToFireWeaponForward::m_MemberProperties[] = {
    ROW(CLinkEventToFireWeaponForward, "Hand", TYPE_INT, m_Hand),
    {nullptr, 0, 0, nullptr},
};
// The parser knows a member only by its offset and type code, so the code has to fit the member's
// declaration; this row uses TYPE_BOOL8 where other flags use TYPE_BOOL.
const CProperty CLinkEventToUseWeaponAutoFire::m_MemberProperties[] = {
    ROW(CLinkEventToUseWeaponAutoFire, "UAFE", TYPE_BOOL8, m_AutoFire),
    {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToHideShowWeapons::m_MemberProperties[] = {
    ROW(CLinkEventToHideShowWeapons, "HorS", TYPE_INT, m_HideOrShow),
    ROW(CLinkEventToHideShowWeapons, "WHnd", TYPE_INT, m_WeaponHand),
    ROW(CLinkEventToHideShowWeapons, "SoMC", TYPE_BOOL, m_ShowOnModeChange),
    {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToCrosshairEnable::m_MemberProperties[] = {
    ROW(CLinkEventToCrosshairEnable, "ON", TYPE_BOOL, m_On),
    {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToShootingGalleryOnOff::m_MemberProperties[] = {
    ROW(CLinkEventToShootingGalleryOnOff, "ON", TYPE_BOOL, m_On),
    ROW(CLinkEventToShootingGalleryOnOff, "MINP", TYPE_FLOAT, m_MinPitch),
    ROW(CLinkEventToShootingGalleryOnOff, "MAXP", TYPE_FLOAT, m_MaxPitch),
    ROW(CLinkEventToShootingGalleryOnOff, "MINY", TYPE_FLOAT, m_MinYaw),
    ROW(CLinkEventToShootingGalleryOnOff, "MAXY", TYPE_FLOAT, m_MaxYaw),
    {nullptr, 0, 0, nullptr},
};
#undef ROW
#pragma GCC diagnostic pop

// Each class needs its own ParseProperty because the template picks the table from the static type
// of *this. A single version in a shared base would look for the base's table instead.
#define MAKE_AND_PARSE(name)                                                                                           \
    CLinkEvent* name::Make() { return new name; }                                                                      \
    bool        name::ParseProperty(CTextFileParser& parser) { return ParseGameEventProperty(*this, parser); }
MAKE_AND_PARSE(CLinkEventToPlayerSpecialAttackAngle)
MAKE_AND_PARSE(CLinkEventToSetPlayerWeapon)
MAKE_AND_PARSE(CLinkEventToPlayerGotoObject)
MAKE_AND_PARSE(CLinkEventToSetWeaponMode)
MAKE_AND_PARSE(CLinkEventToChangeActionState)
MAKE_AND_PARSE(CLinkEventToPlayerPullKnife)
MAKE_AND_PARSE(CLinkEventToSwitchPlayerCharacter)
MAKE_AND_PARSE(CLinkEventToFireWeaponForward)
MAKE_AND_PARSE(CLinkEventToUseWeaponAutoFire)
MAKE_AND_PARSE(CLinkEventToHideShowWeapons)
MAKE_AND_PARSE(CLinkEventToCrosshairEnable)
MAKE_AND_PARSE(CLinkEventToShootingGalleryOnOff)
#undef MAKE_AND_PARSE
CLinkEvent* CLinkEventToResetSinglePlayerHealth::Make() { return new CLinkEventToResetSinglePlayerHealth; }
CLinkEvent* CLinkEventToEnableQuickDrawTime::Make() { return new CLinkEventToEnableQuickDrawTime; }

void CLinkEventToPlayerSpecialAttackAngle::Apply(CActor*, CActor*, CActor* target) const
{
    CPlayer* player = FlaggedPlayer(target);
    // Outside a special attack the event is dropped; the angle is not kept for the next one.
    if (!player || !player->ModeHandler().IsInSpecialAttack())
        return;
    // An "EQ:A" of 90 is handed on as about 1.5708 radians.
    player->ModeHandler().SetSpecialAttackOffsetAngle(m_AngleDegrees * kDegreesToRadians);
    player->ModeHandler().SetSpecialAttackArmsCrossed(m_ArmsCrossed);
}

void CLinkEventToSetPlayerWeapon::Apply(CActor*, CActor*, CActor* target) const
{
    // Item 0 means no change of weapon, and it returns before the player check, so it gives no
    // warning either.
    if (m_WeaponItem == 0)
        return;
    CPlayer* player = ActorAs<CPlayer>(target);
    if (!player)
        GameServices::LogWarning("Set Player Weapon: Link Target must be a player");
    else if (CInventoryManager* inventory = player->InventoryManager())
        inventory->SetCurrentWeapon(m_WeaponItem);
}

void CLinkEventToPlayerGotoObject::Apply(CActor*, CActor*, CActor* target) const
{
    CLevel* level = LevelOf(target);
    // The name is searched in the target's own level. An empty name skips the search and leaves
    // the goal null.
    CActor* goal  = level && !m_GotoName.empty() ? level->FindActor(m_GotoName.c_str()) : nullptr;
    if (CPlayer* player = FlaggedPlayer(target))
    {
        // The player is taken out of its present state first, and goal, distance and movement type
        // are set before STATE_GOTO is entered, so the new state already finds them.
        player->SetState((int)CPlayer::STATE_NONE);
        // Its goto state copes with a missing goal.
        player->StateHandler().SetGotoTarget(goal);
        player->StateHandler().SetArrivalDistance(m_ArrivalDistance);
        player->SetMovementType(m_MovementType);
        player->SetState((int)CPlayer::STATE_GOTO);
        // The player translates the state name into its number; an empty name means it goes to
        // STATE_NORMAL on arrival.
        player->StateHandler().SetArrivalState(m_ArrivedState.empty() ? (int)CPlayer::STATE_NORMAL
                                                                      : player->State(m_ArrivedState.c_str()));
    }
    // Stands outside the player branch, so a missing goal is reported for any target, and a player
    // has already been put into STATE_GOTO by then.
    if (!goal)
        GameServices::LogWarning("Goto target \"%s\" not found", m_GotoName.c_str());
}

void CLinkEventToSetWeaponMode::Apply(CActor*, CActor*, CActor* target) const
{
    CAttackingEnemyAI* enemy  = ActorAs<CAttackingEnemyAI>(target);
    CAIWeapon*         weapon = enemy ? enemy->PrimaryWeapon() : nullptr;
    if (!weapon)
        return;
    // An empty old mode matches whatever the weapon is in. Otherwise the change happens only from
    // that mode, ignoring case: "burst" matches a weapon in "Burst", while one in another mode
    // stays as it is.
    if (m_Old.empty() || x_stricmp(m_Old.c_str(), weapon->ModeName()) == 0)
    {
        PrintGameLinkDebug("Link event: change mode to '%s' for object %s\n", m_New.c_str(), target->IdText());
        weapon->SetMode(m_New.c_str());
    }
    // Both checks run whether or not the mode was changed, so a misspelled name is reported even
    // when the old mode did not match. They only log and undo nothing.
    if (weapon->FindMode(m_New.c_str()) < 0)
        GameServices::LogWarning("Actor does not have new state '%s'", m_New.c_str());
    if (!m_Old.empty() && weapon->FindMode(m_Old.c_str()) < 0)
        GameServices::LogWarning("Actor does not have old state '%s'", m_Old.c_str());
}

void CLinkEventToChangeActionState::Apply(CActor*, CActor*, CActor* target) const
{
    CLevel*  level  = LevelOf(target);
    // The target is the object to act on, not the player; the player is number 0 of its level.
    CPlayer* player = level ? ActorAs<CPlayer>(level->Player(0)) : nullptr;
    // In any other state the whole event is skipped, switching off included, so target, indicator
    // and button stay as they were.
    if (!player || player->State() != CPlayer::STATE_NORMAL)
        return;
    // Action target, indicator and button are changed together so that they agree. Only the
    // indicator depends on there being a HUD.
    player->SetActionTarget(m_State ? target : nullptr);
    if (CPlayerHUD* hud = player->HUD())
        hud->ShowActionIndicator(m_State);
    player->PlayerController().SetActionButtonEnabled(m_State);
}

void CLinkEventToPlayerPullKnife::Apply(CActor*, CActor*, CActor* target) const
{
    CPlayer* player = ActorAs<CPlayer>(target);
    if (!player)
        GameServices::LogWarning("Pull Knife event not on player.");
    else if (CInventoryManager* inventory = player->InventoryManager())
        inventory->PullKnife(m_PutAway == 0 ? 1 : 0);
}

void CLinkEventToSwitchPlayerCharacter::Apply(CActor* other, CActor*, CActor* target) const
{
    // The actor is needed only to reach the level; the target is used when there is no other
    // actor.
    CActor*        actor = other ? other : target;
    CCorvaneLevel* level = actor ? dynamic_cast<CCorvaneLevel*>(actor->m_pLevel) : nullptr;
    if (level)
        level->SetPlayerActive((CPlayerProperties::PlayerType)m_PlayerType);
}

void CLinkEventToFireWeaponForward::Apply(CActor*, CActor*, CActor* target) const
{
    // An enemy fires its primary weapon, while a player, tested separately below, fires the
    // current one.
    if (CAttackingEnemyAI* enemy = ActorAs<CAttackingEnemyAI>(target))
        if (CAIWeapon* weapon = enemy->PrimaryWeapon())
            weapon->FireSingleShotForward();
    if (CPlayer* player = ActorAs<CPlayer>(target))
        if (CWeapon* weapon = ActorAs<CWeapon>(player->CurrentWeapon()))
            weapon->FireSingleShotForward();
}

void CLinkEventToUseWeaponAutoFire::Apply(CActor* other, CActor*, CActor* target) const
{
    // The enemy is looked for in the other actor, not in the target. Once one is found the event
    // ends there, even if it holds no weapon, so the player's weapon is not changed as well.
    if (CAttackingEnemyAI* enemy = ActorAs<CAttackingEnemyAI>(other))
    {
        if (CAIWeapon* weapon = enemy->CurrentWeapon())
            weapon->m_AutoFire = m_AutoFire;
        return;
    }
    // For any other actor the setting goes to the first player listed for the target's level, so
    // the target need not be a player.
    CPlayer* player = CObjectInlineGlobalList<CPlayer>::First(LevelOf(target));
    if (CWeapon* weapon = player ? ActorAs<CWeapon>(player->CurrentWeapon()) : nullptr)
        weapon->m_AutoFire = m_AutoFire;
}

void CLinkEventToHideShowWeapons::Apply(CActor*, CActor*, CActor* target) const
{
    CPlayer* player = CObjectInlineGlobalList<CPlayer>::First(LevelOf(target));
    if (!player)
        return;
    // "HorS" 0 means hide, so it is turned round into SetOwnerWantsHidden(1); any other value
    // passes 0 and withdraws the wish.
    if (CWeapon* weapon = ActorAs<CWeapon>(player->CurrentWeapon()))
        weapon->SetOwnerWantsHidden(m_HideOrShow == 0 ? 1 : 0);
    // Never cleared here.
    if (m_ShowOnModeChange)
        player->m_HideWeaponRequest = 1;
}

void CLinkEventToResetSinglePlayerHealth::Apply(CActor*, CActor*, CActor*) const
{
    // Works on the game object alone, so it needs no actors and does nothing while there is no
    // game.
    if (g_CorvaneGame)
        g_CorvaneGame->ResetSinglePlayerHealth();
}

void CLinkEventToCrosshairEnable::Apply(CActor*, CActor*, CActor* target) const
{
    CPlayer* player = FlaggedPlayer(target);
    if (CPlayerHUD* hud = player ? player->HUD() : nullptr)
        hud->SetTargetingIconsEnabled(m_On);
}

void CLinkEventToShootingGalleryOnOff::Apply(CActor*, CActor*, CActor* target) const
{
    CPlayer* player = FlaggedPlayer(target);
    if (!player)
        return;
    CPlayerController& controller = player->PlayerController();
    // On and off both run through all the steps below; the flag only chooses the targeting type
    // and the camera mode.
    controller.SetTargetingSystemType(m_On ? 3 : 1);
    // Yaw limits go before pitch limits, the reverse of the table's order. They are written when
    // switching off too. A "MINY" of -45 is passed as about -0.785.
    controller.SetShootingGalleryExtents(m_MinYaw * kDegreesToRadians, m_MaxYaw * kDegreesToRadians,
                                         m_MinPitch * kDegreesToRadians, m_MaxPitch * kDegreesToRadians);
    // The targeting type and limits are already set by here, so a player without this camera
    // behavior still gets them. Switching off selects MODE_TRANS_TO_NORMAL.
    if (CCorvaneCameraBehavior* behavior = player->CorvaneCameraBehavior())
        behavior->SetMode(m_On ? (int)CCorvaneCameraBehavior::MODE_SHOOTING_GALLERY
                               : (int)CCorvaneCameraBehavior::MODE_TRANS_TO_NORMAL);
}
