#include "devtools/menus/DebugControllerOptionMenu.h"

#include "devtools/StandardDebugMenu.h"
#include "game/level/Level.h"
#include "player/Player.h"
#include "player/PlayerController.h"
#include "rules/CorvaneGameState.h"
#include "rules/CorvaneOptions.h"

CWidget* CDebugControllerOptionMenu::Make() { return new (std::nothrow) CDebugControllerOptionMenu; }

CPlayerController* CDebugControllerOptionMenu::PlayerZeroController()
{
    const CLevel* level  = g_Game ? g_Game->TopmostLevel(LEVEL_KIND_GAME, false, false) : nullptr;
    CPlayer*      player = level ? dynamic_cast<CPlayer*>(level->Player(0)) : nullptr;
    return player ? &player->PlayerController() : nullptr;
}

CDebugControllerOptionMenu::CDebugControllerOptionMenu()
    : CWidget(FLAG_FOCUSABLE | FLAG_PANEL | FLAG_UP_DOWN_WRAP, nullptr)
{
    m_FontId = 2;
    AddChild(TextWidget(0, "Corvane Options", nullptr));
    // Without a player 0 look-spring reads off and is not written back.
    if (const CPlayerController* controller = PlayerZeroController())
        m_LookSpring = controller->m_LookSpring;
    if (CCorvaneGameState* game = CorvaneGameState())
    {
        if (game->m_pOptions)
            m_InvertY = game->m_pOptions->IsInvertYNormal();
        m_ShowPlayerPosition      = game->m_ShowPlayerPosition;
        m_FrameLock               = game->m_FrameLock;
        m_ShowVersionNumber       = game->m_ShowVersionNumber;
        m_DrawSafeDisplayBoundary = game->m_DrawSafeDisplayBoundary;
        m_Rumble                  = game->m_Rumble;
        m_ShowTJunctions          = game->m_ShowTJunctions;
        m_UnlimitedPower          = game->m_UnlimitedPower;
        m_AllWeapons              = game->m_AllWeapons;
    }
    const unsigned int flag = CStandardDebugMenu::ENTRY_FLAGS;
    AddChild(BooleanWidget(flag, "Rumble", &m_Rumble, 0));
    AddChild(BooleanWidget(flag, "Lookspring", &m_LookSpring, 0));
    AddChild(BooleanWidget(flag, "Invert Y", &m_InvertY, 0));
    AddChild(BooleanWidget(flag, "Show Player Position", &m_ShowPlayerPosition, 0));
    AddChild(BooleanWidget(flag, "Frame Lock", &m_FrameLock, 0));
    AddChild(BooleanWidget(flag, "Show Version Number", &m_ShowVersionNumber, 0));
    AddChild(BooleanWidget(flag, "Draw Safe Display Boundary", &m_DrawSafeDisplayBoundary, 0));
    AddChild(BooleanWidget(flag, "Show T-Junctions", &m_ShowTJunctions, 0));
    AddChild(BooleanWidget(flag, "Ulimited Power", &m_UnlimitedPower, 0));
    AddChild(BooleanWidget(flag, "All Weapons", &m_AllWeapons, 0));
    ChangeFocus(FindFocusAfter(m_pFocus, 0));
    AutoRepeat(0xFFFFFF, 0.3f, 0.9f, 0.01f);
}

int CDebugControllerOptionMenu::HandleAccept()
{
    if (CCorvaneGameState* game = CorvaneGameState())
    {
        game->m_Rumble         = m_Rumble;
        game->m_ShowTJunctions = m_ShowTJunctions;
        game->m_UnlimitedPower = m_UnlimitedPower;
        game->m_AllWeapons     = m_AllWeapons;
        if (game->m_pOptions)
            game->m_pOptions->InvertYNormal(m_InvertY);
    }
    if (CPlayerController* controller = PlayerZeroController())
        controller->SetLookSpring(m_LookSpring);
    End();
    return 1;
}
