// The platform-independent front of movie playback: at most one movie at a
// time, for a level or for the game as a whole. It keeps the movie's name,
// level, volume, state and end-of-movie callback, tells the audio layer while
// a movie is active, and leaves everything the console does to six hooks.
#pragma once

class CLevel;

class CStreamingVideoManager
{
public:
    enum PlaybackModes
    {
        PLAYBACK_SCREEN    = 0,
        PLAYBACK_MATERIALS = 1, // video actors show the movie on a surface
    };
    // Where the movie sits on the screen; 0 and any other value stretch it.
    enum PresentModes
    {
        PRESENT_STRETCH       = 0,
        PRESENT_CENTRE        = 1,
        PRESENT_TOP_LEFT      = 2,
        PRESENT_BOTTOM_LEFT   = 3,
        PRESENT_TOP_RIGHT     = 4,
        PRESENT_BOTTOM_RIGHT  = 5,
        PRESENT_CENTRE_LEFT   = 6,
        PRESENT_CENTRE_RIGHT  = 7,
        PRESENT_TOP_CENTRE    = 8,
        PRESENT_BOTTOM_CENTRE = 9,
    };
    static constexpr int NAME_BYTES = 264;

    CStreamingVideoManager();
    virtual ~CStreamingVideoManager() {}

    virtual void SetPlaybackMode(PlaybackModes mode) { m_PlaybackMode = mode; }
    virtual void SetPresentMode(PresentModes mode) { m_PresentMode = mode; }
    virtual void BeginRender() {}
    virtual void EndRender() {}
    virtual void PreGameRender() {}

    // Stops what plays, then starts NAME for LEVEL at VOLUME; non-zero when
    // it plays. A name that leaves no room for a new extension is refused.
    int Play(const char* name, const CLevel* level, float volume);
    // 1 when no movie plays afterwards.
    int Stop();
    // Once a frame: non-zero while the movie goes on; its end stops it.
    int Update();
    int Pause();
    int UnPause();
    int Hide();

    const CLevel* GetLevel() const { return m_pLevel; }
    void          SetBackgroundRender(int on) { m_BackgroundRender = on; }
    int           IsBackgroundRender() const { return m_BackgroundRender; }

    PlaybackModes PlaybackMode() const { return m_PlaybackMode; }
    PresentModes  PresentMode() const { return m_PresentMode; }
    bool          IsPlaying() const { return m_Playing != 0; }
    bool          IsPaused() const { return m_Paused != 0; }
    float         Volume() const { return m_Volume; }
    // The name of the last movie asked for (the platform may have rewritten
    // its extension); empty before the first.
    const char* GetName() const { return m_Name; }
    // The name of the movie playing; null when none plays.
    const char* FileName() const { return m_Playing ? m_Name : nullptr; }
    int         VideoActorDraw() const { return m_VideoActorDraw; }

    // The level told when the movie ends (the level's own handler checks it).
    CLevel* m_pEndOfStreamHandler = nullptr;
    // Called with its data when a movie ends or fails to start; it may start
    // the next one.
    void (*m_pEndOfStreamCallback)(void*) = nullptr;
    void* m_pCallbackData                 = nullptr;

protected:
    // The console's side: each answers non-zero for success or, for the
    // update, while the movie goes on.
    virtual int PlatformPlay()    = 0;
    virtual int PlatformStop()    = 0;
    virtual int PlatformUpdate()  = 0;
    virtual int PlatformPause()   = 0;
    virtual int PlatformUnPause() = 0;
    virtual int PlatformHide()    = 0;

    void CallEndCallback();

    PlaybackModes m_PlaybackMode     = PLAYBACK_SCREEN;
    PresentModes  m_PresentMode      = PRESENT_STRETCH;
    int           m_Playing          = 0;
    int           m_Paused           = 0;
    int           m_BackgroundRender = 0;
    float         m_Volume           = 1.0f;
    char          m_Name[NAME_BYTES] = {};
    const CLevel* m_pLevel           = nullptr;
    int           m_VideoActorDraw   = 0;
};

// Null when there is no movie player.
extern CStreamingVideoManager* g_pStreamingVideoManager;
