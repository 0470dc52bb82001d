// The smallest concrete game object, for tests that need g_Game.
#pragma once

#include "game/Game.h"

class CTestGame : public CGame
{
public:
    CTestGame() : CGame("Test") {}
    const char* Name() const override { return "Test"; }
    CActor*     CreateActor(const char* name) override { return CGame::CreateActor(name); }
};
