#include "host/video.h"

namespace
{
int  s_Frames  = 0;
int  s_Decoded = 0;
bool s_Playing = false;
} // namespace

void HOST_VideoStart(int sectors)
{
    s_Frames  = sectors > 0 ? sectors : 1;
    s_Decoded = 0;
    s_Playing = true;
}

bool HOST_VideoDecodeFrame()
{
    if (!s_Playing || s_Decoded >= s_Frames)
    {
        s_Playing = false;
        return false;
    }
    ++s_Decoded;
    return true;
}

void HOST_VideoStop() { s_Playing = false; }

bool HOST_VideoPlaying() { return s_Playing; }

int HOST_VideoFramesDecoded() { return s_Decoded; }
