// The game's first-chance memory set-up and its shut-down hook.
#pragma once

void HandleFirstChanceGameInitialization();
void TerminateGameAllocator();
