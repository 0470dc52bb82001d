// The game's sound manager, owned by the game object: starts the audio
// system from the sound database and trees, ticks it every updated frame,
// keeps the 15-frame counter that paces the sound sets' distance checks,
// settles the driver after a level goes and shuts it down before the game is
// destroyed. It owns the game's own sound set, the universal list of sound
// links.
#pragma once

#include "audio/AudioInstance.h"
#include "audio/Sounds.h"

class CGame;
class CLevel;

class CSoundManager
{
public:
    CSoundManager() : m_pSounds(new CSounds) {}
    ~CSoundManager() { delete m_pSounds; }
    CSoundManager(const CSoundManager&)            = delete;
    CSoundManager& operator=(const CSoundManager&) = delete;

    // The start: the database, then the mega file in any case; initialised
    // only when the first call answered 0. Returns the second's result.
    int  Initialize(const char* path);
    void ShutDown();
    int  InitializePS2TreeFile(const char* name);
    int  InitializeHelperAppPath(const char* path);
    void Tick();
    // The game-wide sound set against one level (the universal sound links).
    void Update(CGame* game, CLevel* level) { m_pSounds->Update(game, level); }
    // Lets the driver settle after a level's sounds were released.
    void CleanupAfterLevelDeletion();
    void PauseAll();
    void ResumeAll();

    AudioInstance_Shell* LoadAudioObject(int id, int, int loadValue, int);
    int                  PlayAudioObject(AudioInstance_Shell* handle, int arg);
    int                  PauseAudioObject(AudioInstance_Shell* handle);
    int                  ResumeAudioObject(AudioInstance_Shell* handle);
    int                  StopAudioObject(AudioInstance_Shell* handle, float fade);
    int                  FreeAudioObject(AudioInstance_Shell* handle);
    void                 SetCategoryValue(int category, const AAA_PARM_NAME& name, float value);

    // Whether the audio system started and the manager may load and play.
    static bool IsReady();

    CSounds* m_pSounds;     // first: the universal sound list
    u8       m_Counter = 0; // ticks modulo 15; distance checks run at 0
    // Set while something else places the listener this frame; cleared at
    // every tick.
    bool m_ListenerHeld = false;
    bool m_Initialized  = false;

    // Tests switch sound off with this to see what callers do without it.
    static bool m_Ready;
    // The manager the sound sets consult (the last one made initialised).
    static CSoundManager* s_pManager;
};
