#include "game/app.h"

#include "rules/CorvaneMemory.h"

void BrenInitialize() { HandleFirstChanceGameInitialization(); }

// The engine and the game object are not up yet: nothing runs between boot
// and shut-down.
int BrenMain(int, char**) { return 0; }
