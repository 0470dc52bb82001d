// The player's property record.
#pragma once

class CPlayerProperties
{
public:
    // Which playable character a player is, or a switch between them.
    enum PlayerType
    {
        PLAYER_FIRST  = 0,
        PLAYER_SECOND = 1,
        PLAYER_SWITCH = 2,
    };
};
