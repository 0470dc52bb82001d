// Movie playback manager, as far as the page flip uses it.
#pragma once

class CLevel;

class CStreamingVideoManager
{
public:
    virtual ~CStreamingVideoManager() {}
    // The level the movie plays in; null for none.
    virtual const CLevel* GetLevel() const { return nullptr; }
    // Non-zero while a movie plays behind the game's picture.
    virtual int IsBackgroundRender() const { return 0; }
    // The file name of the movie streaming; null when none is.
    virtual const char* FileName() const { return nullptr; }
    // The movie's per-frame step.
    virtual void Update() {}
};

// Null when there is no movie player.
extern CStreamingVideoManager* g_pStreamingVideoManager;
