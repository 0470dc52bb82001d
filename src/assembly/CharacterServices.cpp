/*
 * Turns calls made on plain actors into calls on the player, AI and attack damager classes. The
 * functions keep no state; those that look for a player or an AI do nothing, or answer null or
 * false, when the cast finds none.
 */
#include "rules/CharacterServices.h"

#include "ai/AIAttackMediator.h"
#include "ai/BaseAI.h"
#include "assembly/AttackDamagers.h"
#include "game/level/Level.h"
#include "player/Player.h"
#include "rules/ActorAs.h"

#include <new>

namespace CharacterServices
{
// Unchecked, unlike the ActorAs casts below: the caller must already know that the actor is a
// CPlayer, or is null.
CPlayer* AsPlayer(CActor* actor) { return static_cast<CPlayer*>(actor); }

CCamera* PlayerCamera(CActor* actor)
{
    CPlayer* player = ActorAs<CPlayer>(actor);
    return player ? player->Camera() : nullptr;
}

bool PlayerActive(const CPlayer& player) { return player.m_PlayerActive != 0; }

void SetPlayerActive(CPlayer& player, int active) { player.SetPlayerActive(active); }

bool WantsWeaponPickup(const CActor& by, int type, int ammo)
{
    const CPlayer* player = ActorAs<CPlayer>(&by);
    return player && player->WantsWeaponPickup(type, ammo);
}

void PickupWeaponPickup(CActor& by, int type, int ammo)
{
    if (CPlayer* player = ActorAs<CPlayer>(&by))
        player->PickupWeaponPickup(type, ammo);
}

CAIAttackMediator* SpawnAttackMediator(CLevel& level, const char* name)
{
    CAIAttackMediator* mediator = new (std::nothrow) CAIAttackMediator;
    if (!mediator)
        return nullptr;
    mediator->m_DebugName = name;
    // The caller gets the actor SpawnActor returned, cast back, and not the pointer allocated
    // above.
    CActor* spawned       = level.SpawnActor(mediator, nullptr);
    return ActorAs<CAIAttackMediator>(spawned);
}

void SetLipSyncAnimLayer(CActor& speaker, int modeId)
{
    if (CBaseAI* ai = ActorAs<CBaseAI>(&speaker))
        ai->SetLipSyncAnimLayer(modeId);
}

CAttackDamagers* MakeAttackDamagers() { return new (std::nothrow) CAttackDamagers; }

// Pairs with MakeAttackDamagers, whose result may be null; deleting null does nothing.
void DeleteAttackDamagers(CAttackDamagers* damagers) { delete damagers; }

void UpdateAttackDamagers(CAttackDamagers& damagers, float dt, CLevel& level) { damagers.Update(dt, level); }
} // namespace CharacterServices
