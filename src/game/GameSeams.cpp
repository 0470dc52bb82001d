#include "game/GameSeams.h"

void GameSeams::InitializeMemoryCards(const char*) {}

void GameSeams::UpdateMemoryCards() {}

void GameSeams::InstallProfiler() {}

void GameSeams::RemoveProfiler() {}

void GameSeams::PrintAndClearProfiler() {}
