// The flag word of a row of the player's mode table: what the player's code,
// the HUD and the enemies read of the mode the player is in (or, through
// CPlayer::m_leftModeFlags, of the mode it has just left).
#pragma once

#include "base/x_types.h"

enum PlayerModeFlag : u32
{
    PMF_NONE       = 0,
    PMF_PLAYS_OUT  = 0x40000000, // the per-frame selection leaves it to end by itself
    PMF_FALL       = 0x20000000, // set on "Fall" only; nothing reads it
    PMF_NO_FIRE    = 0x10000000, // fire, hostage and special-attack presses are ignored
    PMF_OWN_ANIM   = 0x08000000, // the mode starts its own animation
    PMF_WALK       = 0x04000000, // walk-speed move
    PMF_RUN        = 0x02000000, // run-speed move
    PMF_AT_CORNER  = 0x01000000, // corner look, blind fire and the moves between them
    PMF_STEP_OUT   = 0x00800000, // wall-hug step out
    PMF_STEP_BACK  = 0x00400000, // wall-hug step back
    PMF_SHELF      = 0x00200000, // low cover
    PMF_COUNTER    = 0x00100000, // a counter move: the weapon fires free, the HUD hides the ammunition
    PMF_RL_CHANGE  = 0x00080000, // changing to or from the rocket launcher
    PMF_BLIND_FIRE = 0x00040000, // firing blind round a corner: no muzzle test
    PMF_MELEE      = 0x00020000,
};
