// The plain game object the level benchmarks run under.
#pragma once

#include "game/Game.h"

class BenchGame : public CGame
{
public:
    BenchGame() : CGame("Bench") {}
    const char* Name() const override { return "Bench"; }
    CActor*     CreateActor(const char* name) override { return CGame::CreateActor(name); }
};
