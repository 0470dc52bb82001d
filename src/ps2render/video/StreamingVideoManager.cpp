/*
 * Runs one movie at a time through the platform hooks, with Play(), Stop() and Update() all
 * reporting a movie's end through the same callback.
 */
#include "ps2render/video/StreamingVideoManager.h"

#include "audio/RIVUDU.h"

#include <cstring>

CStreamingVideoManager* g_pStreamingVideoManager = nullptr;

CStreamingVideoManager::CStreamingVideoManager() = default;

void CStreamingVideoManager::CallEndCallback()
{
    if (m_pEndOfStreamCallback)
        m_pEndOfStreamCallback(m_pCallbackData);
}

int CStreamingVideoManager::Play(const char* name, const CLevel* level, float volume)
{
    Stop();
    // Has to follow Stop(), which clears this flag.
    RIVUDU_SetMovieActiveFlag(1);
    // The platform may put a longer extension on the name in place.
    if (!name || std::strlen(name) + 4 >= sizeof(m_Name))
        return 0;
    // At most 259 characters get here (259 + 4 < 264), so the terminator fits too.
    std::memcpy(m_Name, name, std::strlen(name) + 1);
    m_pLevel  = level;
    m_Volume  = volume;
    m_Playing = PlatformPlay();
    m_Paused  = 0;
    if (!m_Playing)
    {
        m_Playing = 0;
        m_Paused  = 0;
        CallEndCallback();
    }
    // Non-zero also when the callback has just started another movie.
    return m_Playing;
}

int CStreamingVideoManager::Stop()
{
    RIVUDU_SetMovieActiveFlag(0);
    if (m_Playing && PlatformStop())
    {
        // Cleared before the callback, whose own Play() would otherwise stop this movie again.
        m_Playing = 0;
        m_Paused  = 0;
        CallEndCallback();
        RIVUDU_RestoreAudioPlayback();
    }
    return m_Playing ? 0 : 1;
}

int CStreamingVideoManager::Update()
{
    if (!m_Playing)
        return 0;
    if (const int going = PlatformUpdate())
        return going;
    Stop();
    return 0;
}

int CStreamingVideoManager::Pause()
{
    m_Paused = 1;
    return PlatformPause();
}

int CStreamingVideoManager::UnPause()
{
    m_Paused = 0;
    return PlatformUnPause();
}

int CStreamingVideoManager::Hide()
{
    // Hiding counts as paused until UnPause().
    m_Paused = 1;
    return PlatformHide();
}
