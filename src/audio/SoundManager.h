// The game's sound manager, owned by the game object: set up from the sound
// database and trees at start-up, ticked every updated frame, cleaned after a
// level goes and shut down before the game is destroyed. It owns the game's
// own sound set, the universal list of sound links.
#pragma once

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

    void InitializeHelperAppPath(const char*) {}
    // Stand-in until the function interface carries these calls: the
    // manager starts, ticks and stops the audio driver itself.
    void Initialize(const char* path);
    void InitializePS2TreeFile(const char* name);
    void Tick();
    // The universal sound links of a level.
    void Update(CGame*, CLevel*) {}
    void CleanupAfterLevelDeletion() {}
    void ShutDown();
    void PauseAll();
    void ResumeAll();

    CSounds* m_pSounds; // first: the universal sound list
    // Set while something else places the listener this frame.
    bool m_ListenerHeld = false;
    // Set when the driver started.
    bool m_Initialized = false;

    // Whether sounds can be loaded and played. The audio driver (AudioDriver.h)
    // is ready from the start; tests switch it off to see what callers do
    // without it.
    static bool m_Ready;
};
