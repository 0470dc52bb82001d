// The game's navigation node: the engine's, allocated by the game.
#pragma once

#include "game/GameAllocator.h"
#include "world/NavData.h"

class CGameNavNode : public CNavNode, public CGameClassAllocator
{
public:
    CGameNavNode() {}
    ~CGameNavNode() override {}
};
