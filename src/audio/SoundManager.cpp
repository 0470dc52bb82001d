#include "audio/SoundManager.h"

bool CSoundManager::m_Ready = true;

// The driver has nothing to pause yet; the calls are traced with the sets'.
void CSoundManager::PauseAll()
{
    if (m_Ready && CSounds::m_pTrace)
        CSounds::m_pTrace->push_back(x_std::string("PauseAll"));
}

void CSoundManager::ResumeAll()
{
    if (m_Ready && CSounds::m_pTrace)
        CSounds::m_pTrace->push_back(x_std::string("ResumeAll"));
}
