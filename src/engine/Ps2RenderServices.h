// The console renderer's services that the engine calls upward. The engine
// includes this header only, never the movie player's.
#pragma once

namespace Ps2RenderServices
{
// Whether a movie plays behind the game's picture.
bool VideoIsBackgroundRender();
// The movie's per-frame step while it plays behind the game's picture.
void UpdateBackgroundVideo();
} // namespace Ps2RenderServices
