// Facts about the machine the game runs on.
#pragma once

#include "base/x_string.h"
#include "base/x_types.h"
#include "game/Languages.h"

class CHostInfo
{
public:
    CHostInfo();

    // The game file read at start-up: "Game.txt", or the one the command line
    // names (the name given is not used).
    const char* FileNameForInitialGameLoad(const char* gameName) const;
    // The command line named the game file (corvane --game).
    bool InitialGameFileIsChosen() const;
    int  VideoSignal() const { return 0; }

    s32                     m_HostId;
    u8                      m_HostBit; // 1 << (host id - 1); 0 for host id 0
    const char*             m_HostName;
    mutable x_std::string   m_InitialGameFileName;
    Languages::LanguageType m_DefaultLanguage;

private:
    void DetermineHostName();
    void DetermineDefaultLanguage();
};
