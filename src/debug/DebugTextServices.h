// What the debug text needs of the game above it: the game's fonts and its
// screen. Declared here so that the debug layer never includes the game's
// headers; the game library answers it (game/DebugTextServices.cpp).
#pragma once

#include "base/x_types.h"

class CFont;

namespace DebugTextServices
{
// The game's font of that number; null without a game or its fonts.
const CFont* Font(s32 id);
// The game's screen in pixels; false (sizes untouched) without a game.
bool ScreenSize(f32& width, f32& height);
} // namespace DebugTextServices
