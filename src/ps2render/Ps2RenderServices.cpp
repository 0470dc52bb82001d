/*
 * Lets other code ask whether a movie runs behind the game and step it; without a video manager
 * both calls do nothing.
 */
#include "engine/Ps2RenderServices.h"

#include "ps2render/video/StreamingVideoManager.h"

namespace Ps2RenderServices
{
bool VideoIsBackgroundRender() { return g_pStreamingVideoManager && g_pStreamingVideoManager->IsBackgroundRender(); }

void UpdateBackgroundVideo()
{
    if (VideoIsBackgroundRender())
        g_pStreamingVideoManager->Update();
}
} // namespace Ps2RenderServices
