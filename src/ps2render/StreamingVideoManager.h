// Movie playback, as far as the page flip, the video link event and the
// video actor use it: streams a movie file from the disc through the movie
// decoder, one picture per update, and tells its end-of-stream callback when
// the stream ends. In playback mode 1 the pictures go onto the materials
// flagged to show the video.
// Stand-in until the renderer draws the pictures: they are decoded, not shown.
#pragma once

#include "base/x_string.h"

class CLevel;

class CStreamingVideoManager
{
public:
    virtual ~CStreamingVideoManager() {}
    // The level the movie plays in; null for none.
    virtual const CLevel* GetLevel() const { return m_Playing ? m_pLevel : nullptr; }
    // Non-zero while a movie plays behind the game's picture.
    virtual int IsBackgroundRender() const { return 0; }
    // The file name of the movie streaming; null when none is.
    virtual const char* FileName() const { return m_Playing ? m_FileName.c_str() : nullptr; }
    // The movie's per-frame step: the next picture, or the end of the stream.
    virtual void Update();
    // Stops any movie and starts the named one for the level at the volume;
    // false when it cannot be read.
    virtual bool Play(const char* file, const CLevel* level, float volume);
    virtual void Stop();
    virtual void Pause() {}
    virtual void UnPause() {}
    virtual void Hide() {}
    // Whether the movie plays behind the game's picture.
    virtual void SetBackgroundRender(int) {}

    void SetPlaybackMode(int mode) { m_PlaybackMode = mode; }
    int  PlaybackMode() const { return m_PlaybackMode; }
    bool IsPlaying() const { return m_Playing; }

    // The level told when the movie ends; null for none.
    CLevel* m_pEndOfStreamHandler = nullptr;
    // Called with its data when a stream ends; it may start the next one.
    void (*m_pEndOfStreamCallback)(void*) = nullptr;
    void* m_pCallbackData                 = nullptr;

private:
    x_std::string m_FileName;
    const CLevel* m_pLevel       = nullptr;
    int           m_PlaybackMode = 0;
    bool          m_Playing      = false;
    unsigned      m_Runs         = 0; // streams started
};

// Null when there is no movie player.
extern CStreamingVideoManager* g_pStreamingVideoManager;
