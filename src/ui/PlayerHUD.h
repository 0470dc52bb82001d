// The player's heads-up display.
// Stand-in until the interface's player HUD: it only counts the aspect-ratio
// rescales it is asked for.
#pragma once

class CPlayerHUD
{
public:
    void ChangeScaleForAspectRatio() { ++m_AspectRescales; }

    int m_AspectRescales = 0;
};
