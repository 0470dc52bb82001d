#include "game/Game.h"
#include "links/LinkServices.h"

// The game's answer to the links' game service: the game object in use. It
// lives here so the links library never names the game's global.
CGame* CLinkServices::Game() const { return g_Game; }
