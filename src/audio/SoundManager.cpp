#include "audio/SoundManager.h"

#include "audio/AudioDriver.h"

bool CSoundManager::m_Ready = true;

void CSoundManager::Initialize(const char* path)
{
    m_Initialized = AudioDriver::Initialize(path, 44100, 20.0f, 0) != nullptr;
    if (AudioDriver::DriverPointer)
        AudioDriver::DriverPointer->Initialize_MegaMDF();
}

void CSoundManager::InitializePS2TreeFile(const char* name)
{
    if (AudioDriver::DriverPointer)
        AudioDriver::DriverPointer->InitializeTreefile(name);
}

void CSoundManager::Tick()
{
    if (m_Initialized && AudioDriver::DriverPointer && !AudioDriver::DriverPointer->m_MovieActive)
        AudioDriver::DriverPointer->ManageSound();
}

void CSoundManager::ShutDown()
{
    if (AudioDriver::DriverPointer)
        AudioDriver::DriverPointer->ShutDown();
    m_Initialized = false;
}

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
