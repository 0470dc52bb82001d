// The game's sound manager, owned by the game object: set up from the sound
// database and trees at start-up, ticked every updated frame, cleaned after a
// level goes and shut down before the game is destroyed.
#pragma once

class CSoundManager
{
public:
    void InitializeHelperAppPath(const char*) {}
    void Initialize(const char*) {}
    void InitializePS2TreeFile(const char*) {}
    void Tick() {}
    void CleanupAfterLevelDeletion() {}
    void ShutDown() {}

    // Set while something else places the listener this frame.
    bool m_ListenerHeld = false;
};
