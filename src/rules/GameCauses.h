// The game's own link cause types, after the engine's (data/CauseTypes.h).
// Files store them, so the values never change; assembly/GameCause.cpp
// names each for the link files.
#pragma once

#include "data/CauseTypes.h"

enum GameCauseType : short
{
    CAUSE_ALERT_CHANGE        = FIRST_GAME_CAUSE, // "Alrt": an enemy's alert level changed
    CAUSE_ARRIVED             = 47,               // "Ariv": arrived at the object it was sent to
    CAUSE_ALARMBOX_CHANGED    = 48,               // "Alrm"
    CAUSE_STATE_CHANGE        = 49,               // "StCh": an AI's named state changed
    CAUSE_TARGET_ACQUIRED     = 50,               // "TAcq"
    CAUSE_SLOW_MOTION_STARTED = 51,               // "DTAc": on the player
    CAUSE_SLOW_MOTION_ENDED   = 52,               // "DTDc": on the player
    CAUSE_PLAYER_ACTION       = 53,               // "PAct": on the action's target, the player as other
    CAUSE_ALL_KILLED          = 54,               // "GnAK": a generator's spawns are all dead
    CAUSE_ATTACK_DAMAGE       = 55,               // "AtDh"
    CAUSE_PLAYER_FIRED        = 56,               // "PFir": on the AI near a player's shot
    CAUSE_PARTICLE_DAMAGE     = 57,               // "PDam": damage from a particle with game data 1
    CAUSE_SPOTTED_BY_DAMAGE   = 58,               // "ESpD"
    CAUSE_NOTIFIED_OF_THREAT  = 59,               // "ENoT"
};
