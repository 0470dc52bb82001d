/*
 * Both hooks are empty, so calling them changes nothing at all.
 */
#include "rules/CorvaneMemory.h"

#include "base/x_memory.h"

void HandleFirstChanceGameInitialization() {}

void TerminateGameAllocator() {}
