/*
 * Both functions discard their arguments, so calling them changes nothing.
 */
#include "game/GameSeams.h"

void GameSeams::TriggerLevelLinks(CLevel&, short, CActor*, const void*) {}

void GameSeams::TriggerHistoryEvents(CLevel&, const void*) {}
