/*
 * Lets the AI code question and steer the player through plain actor pointers, without needing the
 * player class itself. The calls that take an actor first cast it with ServicePlayer; an actor
 * that is no player gives a neutral answer (null, 0, false or a zero vector) or is left alone.
 * FirstPlayer and NextPlayer walk the players' own list and pass over those of other levels.
 */
#include "ai/PlayerAIServices.h"

#include "game/level/Level.h"
#include "player/Player.h"
#include "rules/ActorAs.h"

// ai/ cannot see the player's own names; these tie its copies to them.
static_assert(int(PlayerAIServices::PLAYER_STATE_WALLHUG) == int(CPlayer::STATE_WALLHUG));
static_assert(int(PlayerAIServices::PLAYER_KIND_FLAG) == int(CPlayer::TYPE_PLAYER));

namespace
{
CPlayer*       ServicePlayer(CActor* actor) { return const_cast<CPlayer*>(ActorAs<CPlayer>(actor)); }
const CPlayer* ServicePlayer(const CActor* actor) { return ActorAs<CPlayer>(actor); }

// Returns p itself when it already fits, so a caller moving on must pass the next entry. A null
// level accepts every player.
CPlayer* NextOfLevel(CPlayer* p, const CLevel* level)
{
    while (p && level && p->m_pLevel != level)
        p = p->NextListed();
    return p;
}
} // namespace

CBaseAI*       PlayerAIServices::AsPlayer(CActor* actor) { return ServicePlayer(actor); }
const CBaseAI* PlayerAIServices::AsPlayer(const CActor* actor) { return ServicePlayer(actor); }

CBaseAI* PlayerAIServices::FirstPlayer(const CLevel* level) { return NextOfLevel(CPlayer::Front(), level); }

CBaseAI* PlayerAIServices::NextPlayer(const CBaseAI* player, const CLevel* level)
{
    const CPlayer* p = ServicePlayer(player);
    return p ? NextOfLevel(p->NextListed(), level) : nullptr;
}

int PlayerAIServices::PlayerState(const CActor* actor)
{
    const CPlayer* p = ServicePlayer(actor);
    // 0 is also STATE_NONE, so the answer alone does not tell a non-player from a player without a
    // state.
    return p ? p->State() : 0;
}

vector3 PlayerAIServices::RealVelocity(const CActor* actor)
{
    const CPlayer* p = ServicePlayer(actor);
    return p ? p->RealVelocity() : vector3(0.0f, 0.0f, 0.0f);
}

bool PlayerAIServices::IsInEvadeMode(const CActor* actor)
{
    const CPlayer* p = ServicePlayer(actor);
    return p && p->IsInEvadeMode();
}

bool PlayerAIServices::IsInCounterMode(const CActor* actor)
{
    const CPlayer* p = ServicePlayer(actor);
    return p && p->HasAnyModeFlags(PMF_COUNTER);
}

void PlayerAIServices::SetCurrentHostage(CActor* player, CActor* hostage)
{
    if (CPlayer* p = ServicePlayer(player))
        p->SetCurrentHostage(hostage);
}

CActor* PlayerAIServices::CurrentHostage(const CActor* player)
{
    const CPlayer* p = ServicePlayer(player);
    return p ? p->CurrentHostage() : nullptr;
}

void PlayerAIServices::HostageBrokeFree(CActor* player)
{
    CPlayer* p = ServicePlayer(player);
    if (!p)
        return;
    // The hostage is still recorded while the mode changes and is forgotten only afterwards.
    p->SetMode(CPlayer::MODE_HOSTAGE_BREAKFREE);
    p->SetCurrentHostage(nullptr);
}
