// The game's options as copies: editing changes only the copy; Accept or
// Cancel applies the rumble, T-junction, unlimited-power and all-weapons
// switches, look-spring and invert Y, then ends the menu.
#pragma once

#include "actors/engine/Widget.h"

class CPlayerController;

class CDebugControllerOptionMenu : public CWidget
{
public:
    CDebugControllerOptionMenu();
    static CWidget* Make();

    int HandleAccept() override;
    int HandleCancel() override { return HandleAccept(); }
    int HandleSelect() override { return HandleCancel(); }

    // Player 0's controller in the game's current level, or null.
    static CPlayerController* PlayerZeroController();

    int m_LookSpring              = 0;
    int m_InvertY                 = 0;
    int m_ShowPlayerPosition      = 0;
    int m_FrameLock               = 0;
    int m_ShowVersionNumber       = 0;
    int m_DrawSafeDisplayBoundary = 0;
    int m_Rumble                  = 0;
    int m_ShowTJunctions          = 0;
    int m_UnlimitedPower          = 0;
    int m_AllWeapons              = 0;
};
