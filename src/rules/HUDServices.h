// The HUDs of a level's characters (the player's, the boxers') as the game's
// options change them. The rules include this header only, never the HUDs';
// the enemies library, above the player, answers it (enemies/HUDServices.cpp).
#pragma once

class CLevel;

namespace HUDServices
{
// The level's player HUD and boxing HUD take the options' aspect ratio; the
// boxing HUD's fills take their height back at once, so a level under a
// pause menu keeps showing the health it showed.
void ChangeScaleForAspectRatio(CLevel& level);
} // namespace HUDServices
