/*
 * Runs one movie at a time: Play opens the file just to learn its length and starts the host's
 * decoder, then each Update decodes a picture until the stream ends.
 */
#include "ps2render/StreamingVideoManager.h"

#include "base/x_stdio.h"
#include "host/video.h"

CStreamingVideoManager* g_pStreamingVideoManager = nullptr;

namespace
{
const int SECTOR_BYTES = 2048;
}

bool CStreamingVideoManager::Play(const char* file, const CLevel* level, float)
{
    Stop();
    unsigned int* f = file && _STDIO_Open ? _STDIO_Open(file, "rb") : nullptr;
    if (!f)
        return false;
    const int length = _STDIO_FileLength(f);
    _STDIO_Close(f);
    // Sectors are rounded up, so 2049 bytes make 2.
    HOST_VideoStart(length > 0 ? (length + SECTOR_BYTES - 1) / SECTOR_BYTES : 0);
    m_FileName = file;
    m_pLevel   = level;
    m_Playing  = true;
    ++m_Runs;
    return true;
}

void CStreamingVideoManager::Stop()
{
    if (!m_Playing)
        return;
    HOST_VideoStop();
    m_Playing = false;
}

void CStreamingVideoManager::Update()
{
    if (!m_Playing || HOST_VideoDecodeFrame())
        return;
    // Ended: the callback still sees the stream's name and may start the
    // next run at once.
    const unsigned run = m_Runs;
    if (m_pEndOfStreamCallback)
        m_pEndOfStreamCallback(m_pCallbackData);
    // A callback that started another movie has raised the count; stopping now would end that new
    // one.
    if (run == m_Runs)
        Stop();
}
