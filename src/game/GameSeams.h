// Call points for services of subsystems that are not built yet. Each
// function stands for one call the game shell makes; it becomes the real call
// once its subsystem exists, and does the least meanwhile.
#pragma once

class CLevel;
class CActor;

namespace GameSeams
{
// A level's cause broadcast and its history events.
void TriggerLevelLinks(CLevel& level, short cause, CActor* other, const void* details);
void TriggerHistoryEvents(CLevel& level, const void* details);
} // namespace GameSeams
