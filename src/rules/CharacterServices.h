// What the rules (the game's level, its pickups and lip sync) ask of the
// characters built on them: the player, the AI and the attack bookkeeping
// that knows both. The rules include this header only, never the
// characters'; the assembly answers it (assembly/CharacterServices.cpp).
#pragma once

class CActor;
class CAIAttackMediator;
class CAttackDamagers;
class CCamera;
class CLevel;
class CPlayer;

namespace CharacterServices
{
// The actor set up as a player, as the player (no check).
CPlayer* AsPlayer(CActor* actor);
// The player's own camera; null for any other actor or a player without one.
CCamera* PlayerCamera(CActor* actor);
// Whether the player is the one the pad drives, and making it so (1) or not (0).
bool PlayerActive(const CPlayer& player);
void SetPlayerActive(CPlayer& player, int active);
// Whether a player wants a weapon pickup of that type and ammunition; false
// for any other actor.
bool WantsWeaponPickup(const CActor& by, int type, int ammo);
// The player takes the pickup's weapon and ammunition; nothing for any other actor.
void PickupWeaponPickup(CActor& by, int type, int ammo);
// The level's attack mediator, spawned in it; null when it could not be made.
CAIAttackMediator* SpawnAttackMediator(CLevel& level, const char* name);
// An AI speaker plays its lip-sync layer of that mode; nothing for any other actor.
void SetLipSyncAnimLayer(CActor& speaker, int modeId);
// The level's bookkeeping of melee swings and their victims.
CAttackDamagers* MakeAttackDamagers();
void             DeleteAttackDamagers(CAttackDamagers* damagers);
void             UpdateAttackDamagers(CAttackDamagers& damagers, float dt, CLevel& level);
} // namespace CharacterServices
