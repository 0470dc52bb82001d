/*
 * Carries the game's sound requests to the flat audio interface and holds back the whole-system
 * calls until the start has succeeded. Initialize then makes this manager the one that IsReady and
 * the sound sets consult, and ShutDown withdraws it. Tick drives the driver and moves the counter
 * that paces the sets' distance checks.
 */
#include "audio/SoundManager.h"

#include "audio/RIVUDU.h"
#include "base/x_printf.h"
#include "engine/DebugServices.h"

bool           CSoundManager::m_Ready    = true;
CSoundManager* CSoundManager::s_pManager = nullptr;

bool CSoundManager::IsReady() { return m_Ready && RIVUDU_IsInitialized() && s_pManager && s_pManager->m_Initialized; }

int CSoundManager::Initialize(const char* path)
{
    const int started = RIVUDU_Initialize(path, 44100, 0, 20.0f);
    const int mega    = RIVUDU_Initialize_MegaMDF();
    m_Initialized     = started == 0;
    if (m_Initialized)
        s_pManager = this;
    return mega;
}

void CSoundManager::ShutDown()
{
    RIVUDU_ShutDown();
    m_Initialized = false;
    // Another manager may have taken the place since; it must stay.
    if (s_pManager == this)
        s_pManager = nullptr;
}

int CSoundManager::InitializePS2TreeFile(const char* name) { return RIVUDU_InitializeTreefile(name); }

int CSoundManager::InitializeHelperAppPath(const char* path) { return RIVUDU_InitializeHelperAppPath(path); }

void CSoundManager::Tick()
{
    if (!m_Initialized)
        return;
    RIVUDU_AudioDriverTick();
    // Runs from 0 to 14, then 14 + 1 wraps to 0.
    m_Counter      = (u8)((m_Counter + 1) % 15);
    // A hold lasts until the next tick, so whoever places the listener must set it again each
    // time.
    m_ListenerHeld = false;
}

void CSoundManager::CleanupAfterLevelDeletion()
{
    if (!m_Initialized)
        return;
    // Calls the driver directly and not Tick, so the counter and the listener hold stay as they
    // are.
    for (int n = 0; n < 100; ++n)
        RIVUDU_AudioDriverTick();
}

void CSoundManager::PauseAll()
{
    // Traced even when the audio system never started.
    if (m_Ready && CSounds::m_pTrace)
        CSounds::m_pTrace->push_back(x_std::string("PauseAll"));
    if (m_Initialized)
        RIVUDU_PauseAll();
}

void CSoundManager::ResumeAll()
{
    if (m_Ready && CSounds::m_pTrace)
        CSounds::m_pTrace->push_back(x_std::string("ResumeAll"));
    if (m_Initialized)
        RIVUDU_ResumeAll();
}

AudioInstance_Shell* CSoundManager::LoadAudioObject(int id, int mode, int loadValue, int)
{
    DebugServices::StartSoundLoadTimer();
    AudioInstance_Shell* handle = RIVUDU_LoadAudioObject(id, mode, loadValue);
    // Reached after a failed load too, so the timer is ended for each start.
    DebugServices::EndSoundLoadTimer();
    return handle;
}

int CSoundManager::PlayAudioObject(AudioInstance_Shell* h, int arg) { return RIVUDU_PlayAudioObject(h, arg); }
int CSoundManager::PauseAudioObject(AudioInstance_Shell* h) { return RIVUDU_PauseAudioObject(h); }
int CSoundManager::ResumeAudioObject(AudioInstance_Shell* h) { return RIVUDU_ResumeAudioObject(h); }
int CSoundManager::StopAudioObject(AudioInstance_Shell* h, float fade) { return RIVUDU_StopAudioObject(h, fade); }
int CSoundManager::FreeAudioObject(AudioInstance_Shell* h) { return RIVUDU_FreeAudioObject(h); }

void CSoundManager::SetCategoryValue(int category, const AAA_PARM_NAME& name, float value)
{
    if (RIVUDU_CategorySetModulatorValue(category, name, value) != 0)
        x_RunTimeWarning("SoundManager::SetCategoryValue failed");
}
