// Movie playback manager, as far as the page flip and the video link event
// use it. Playing movies comes with the console renderer.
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
    // Stops any movie and starts the named one for the level at the volume;
    // whether it started.
    virtual bool Play(const char*, const CLevel*, float) { return false; }
    virtual void Stop() {}
    virtual void Pause() {}
    virtual void UnPause() {}
    virtual void Hide() {}
    // Whether the movie plays behind the game's picture.
    virtual void SetBackgroundRender(int) {}

    // The level told when the movie ends; null for none.
    CLevel* m_pEndOfStreamHandler = nullptr;
};

// Null when there is no movie player.
extern CStreamingVideoManager* g_pStreamingVideoManager;
