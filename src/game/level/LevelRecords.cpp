/*
 * Keeps a level's side records: five actor slots, paths and post effects made on first request,
 * nav data, and the hook through which a video's end reaches the level. DeleteRecords frees the
 * owned records and unhooks the level from objects that outlive it. Asking for paths or post
 * effects after that would make new ones.
 */
#include "game/level/Level.h"
#include "links/events/MemoryUnitEvent.h"
#include "ps2render/video/StreamingVideoManager.h"
#include "render/PostEffects.h"
#include "world/NavData.h"
#include "world/Path.h"

void CLevel::SetFingeredActor(int slot, CActor* actor)
{
    // Slots count from 1, so slot 5 is index 4.
    if (slot >= 1 && slot <= 5)
        m_FingeredActors[slot - 1] = actor;
}

CActor* CLevel::FingeredActor(int slot) const
{
    return slot >= 1 && slot <= 5 ? m_FingeredActors[slot - 1].get() : nullptr;
}

CPaths& CLevel::Paths()
{
    if (!m_pPaths)
        m_pPaths = new CPaths;
    return *m_pPaths;
}

void CLevel::SetNavData(CNavData* data)
{
    // Setting the same data again must not free it.
    if (data != m_pNavData)
        delete m_pNavData;
    m_pNavData = data;
}

CPostEffects& CLevel::PostEffects()
{
    if (!m_pPostEffects)
        m_pPostEffects = new CPostEffects;
    return *m_pPostEffects;
}

void CLevel::DeleteRecords()
{
    delete m_pPostEffects;
    m_pPostEffects = nullptr;
    delete m_pPaths;
    m_pPaths = nullptr;
    SetNavData(nullptr);
    CMemoryUnitLinkEvent::RemoveMemoryUnitCallbacks(this);
    // A video ending later finds no level that has gone.
    CStreamingVideoManager* video = g_pStreamingVideoManager;
    if (video && video->m_pEndOfStreamHandler == this)
    {
        video->m_pEndOfStreamHandler = nullptr;
        // A callback set by somebody else is left in place.
        if (video->m_pEndOfStreamCallback == static_cast<void (*)(void*)>(&CLevel::HandleEndOfVideoStream))
        {
            video->m_pEndOfStreamCallback = nullptr;
            video->m_pCallbackData        = nullptr;
        }
    }
}

void CLevel::SetHandlerForEndOfVideoStream()
{
    if (CStreamingVideoManager* video = g_pStreamingVideoManager)
    {
        video->m_pEndOfStreamHandler  = this;
        video->m_pEndOfStreamCallback = &CLevel::HandleEndOfVideoStream;
        video->m_pCallbackData        = this;
    }
}

void CLevel::HandleEndOfVideoStream(void* data)
{
    CStreamingVideoManager* video = g_pStreamingVideoManager;
    // Data that is no longer the registered handler is never dereferenced.
    if (data && video && data == video->m_pEndOfStreamHandler)
        static_cast<CLevel*>(data)->HandleEndOfVideoStream();
}
