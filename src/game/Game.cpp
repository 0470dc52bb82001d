#include "game/Game.h"

CGame* g_Game = nullptr;
