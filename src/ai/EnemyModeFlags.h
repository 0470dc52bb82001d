// The flag word of a row of an enemy's mode table, for every class from
// CBaseEnemyAI down (the boxer keeps a vocabulary of its own).
#pragma once

#include "base/x_types.h"

namespace EnemyModeFlags
{
enum Flag : u32
{
    MODE_FLAG_MOVEMENT      = 0x40000000,
    MODE_FLAG_UNINTERRUPTED = 0x20000000, // mirrors the state flag; nothing reads it in a mode
    MODE_FLAG_DUCKING       = 0x10000000, // the thug's ducking rows; nothing reads it
    MODE_FLAG_ROTATION      = 0x08000000,
    MODE_FLAG_ATTACK        = 0x04000000, // an attack animation
    MODE_FLAG_STRAFE        = 0x02000000, // back-pedal and strafe; nothing reads it
    MODE_FLAG_DEATH         = 0x01000000,
    MODE_FLAG_NO_TURN       = 0x00800000,
    MODE_FLAG_COVER         = 0x00400000, // the normal fire task stays out
    MODE_FLAG_COVER_SLIDE   = 0x00200000, // slides onto the cover position
    MODE_FLAG_AIMING        = 0x00080000, // the head follows the target
};
} // namespace EnemyModeFlags
