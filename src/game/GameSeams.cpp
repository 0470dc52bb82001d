#include "game/GameSeams.h"

void GameSeams::InitializeMemoryCards(const char*) {}

void GameSeams::UpdateMemoryCards() {}
