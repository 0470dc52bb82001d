/*
 * Rescales the HUDs of a level for the aspect ratio: the first player's, then the boxing HUD when
 * the level has one.
 */
#include "rules/HUDServices.h"

#include "enemies/BoxerAI.h"
#include "enemies/BoxingHUD.h"
#include "player/Player.h"
#include "player/PlayerHUD.h"
#include "rules/ActorAs.h"
#include "rules/CorvaneLevel.h"

void HUDServices::ChangeScaleForAspectRatio(CLevel& level)
{
    CPlayer* player = ActorAs<CPlayer>(level.Player(0));
    if (player && player->HUD())
        player->HUD()->ChangeScaleForAspectRatio();
    // On any other level the cast gives null, which the next two lines pass on until the boxing
    // part is skipped.
    const CCorvaneLevel* corvane = dynamic_cast<const CCorvaneLevel*>(&level);
    const CBoxerAI*      boxer   = corvane ? ActorAs<CBoxerAI>(corvane->m_PlayerBoxer.get()) : nullptr;
    if (CBoxerHUD* hud = boxer ? boxer->HUD() : nullptr)
    {
        hud->ChangeScaleForAspectRatio();
        hud->UpdatePlayerHealthSprite(0.0f);
        hud->UpdateEnemyHealthSprite(0.0f);
    }
}
