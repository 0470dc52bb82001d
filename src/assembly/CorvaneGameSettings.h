// The game's settings: the engine's defaults with a stiffer camera spring,
// the camera face flags and the debug free camera's steering switched on.
#pragma once

#include "game/GameSettings.h"

class CCorvaneGameSettings : public CGameSettings
{
public:
    CCorvaneGameSettings();
};
