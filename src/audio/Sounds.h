// An actor's set of loaded sounds, updated against a microphone. The audio
// driver plays nothing yet: the set keeps what was loaded into it.
#pragma once

#include "base/x_string.h"

#include <vector>

class CActor;
class CMicrophone;

// What describes one sound to load.
class CSoundInfo
{
public:
    x_std::string m_Name;
};

class CSounds
{
public:
    CSounds() {}
    ~CSounds() { StopAndFreeAllSounds(); }
    CSounds(const CSounds&)            = delete;
    CSounds& operator=(const CSounds&) = delete;

    // Loads the sound into the set, or finds it again by a non-zero index;
    // returns its index from 1, 0 when nothing was loaded.
    int  LoadSound(const CSoundInfo& info, int index, int);
    void Update(const CMicrophone* microphone, CActor* actor);
    void StopAndFreeAllSounds() { m_Loaded.clear(); }

    int Count() const { return int(m_Loaded.size()); }
    // Updates since the set was made.
    int m_Updates = 0;

private:
    std::vector<x_std::string> m_Loaded;
};
