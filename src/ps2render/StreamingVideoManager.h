// Movie playback manager, as far as the page flip uses it.
#pragma once

class CStreamingVideoManager
{
public:
    virtual ~CStreamingVideoManager() {}
    // Non-zero while a movie plays behind the game's picture.
    virtual int IsBackgroundRender() const { return 0; }
    // The movie's per-frame step.
    virtual void Update() {}
};

// Null when there is no movie player.
extern CStreamingVideoManager* g_pStreamingVideoManager;
