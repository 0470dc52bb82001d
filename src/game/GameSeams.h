// Call points for services of subsystems that are not built yet. Each
// function stands for one call the game shell makes; it becomes the real call
// once its subsystem exists, and does the least meanwhile.
#pragma once

namespace GameSeams
{
// The memory-card manager.
void InitializeMemoryCards(const char* memoryCardFile);
void UpdateMemoryCards();
} // namespace GameSeams
