/*
 * Lets debug text read fonts and screen size from the game, reporting null or false while none is
 * running.
 */
#include "debug/DebugTextServices.h"

#include "data/text/Fonts.h"
#include "game/Game.h"

const CFont* DebugTextServices::Font(s32 id)
{
    return g_Game && g_Game->m_pFonts ? g_Game->m_pFonts->Font(id) : nullptr;
}

bool DebugTextServices::ScreenSize(f32& width, f32& height)
{
    if (!g_Game)
        return false;
    width  = (f32)g_Game->ScreenWidth();
    height = (f32)g_Game->ScreenHeight();
    return true;
}
