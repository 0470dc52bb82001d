/*
 * Gives fixed facts about the PS2 host and picks the start-up game file from the host
 * configuration.
 */
#include "game/HostInfo.h"

#include "host/host.h"

CHostInfo::CHostInfo() : m_HostId(0), m_HostBit(0), m_HostName(nullptr), m_DefaultLanguage(Languages::NONE)
{
    DetermineHostName();
    DetermineDefaultLanguage();
}

void CHostInfo::DetermineHostName()
{
    m_HostId   = 4;
    // Id 4 gives 1 << 3, which is 8.
    m_HostBit  = m_HostId ? (u8)(1u << (m_HostId - 1)) : 0;
    m_HostName = "PS2";
}

void CHostInfo::DetermineDefaultLanguage() { m_DefaultLanguage = Languages::AMERICAN; }

// The command line may name another file of the disc.
const char* CHostInfo::FileNameForInitialGameLoad(const char*) const
{
    const host::string& chosen = HOST_Config().gameFile;
    // Kept in a member so the returned pointer outlives this call.
    m_InitialGameFileName      = chosen.empty() ? "Game.txt" : chosen.c_str();
    return m_InitialGameFileName.c_str();
}

bool CHostInfo::InitialGameFileIsChosen() const { return !HOST_Config().gameFile.empty(); }
