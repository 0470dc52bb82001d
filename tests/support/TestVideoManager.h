// A movie manager whose console side is a counter: each movie runs a set
// number of frames (updates that go on), then ends; it can be told to fail.
#pragma once

#include "ps2render/video/StreamingVideoManager.h"

class TestVideoManager : public CStreamingVideoManager
{
public:
    int framesPerMovie = 3;
    int opens          = 1; // what the console's play answers
    int framesLeft     = 0;
    int movies         = 0; // movies the console started
    int updates        = 0; // console updates

protected:
    int PlatformPlay() override
    {
        framesLeft = framesPerMovie;
        movies += opens ? 1 : 0;
        return opens;
    }
    int PlatformStop() override { return 1; }
    int PlatformUpdate() override
    {
        ++updates;
        return framesLeft-- > 0 ? 1 : 0;
    }
    int PlatformPause() override { return m_Playing; }
    int PlatformUnPause() override { return m_Playing; }
    int PlatformHide() override { return m_Playing; }
};
