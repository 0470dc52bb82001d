/*
 * Fills a listener record from the microphone actor and passes it to the audio system. Update
 * leaves the listener alone when the microphone is inactive, when its level is a portal's target
 * or not the front game level, and while the sound manager holds the listener.
 */
#include "actors/engine/Microphone.h"

#include "audio/RIVUDU.h"
#include "audio/SoundManager.h"
#include "collision/BasicPhysics.h"
#include "game/Game.h"
#include "game/level/Level.h"

CMicrophone::CMicrophone()
{
    Initialize();
    SetDebugName("Mic");
}

void CMicrophone::Initialize()
{
    m_TypeFlags |= TYPE_MICROPHONE;
    m_UpdateOrder = 127; // after the other regular actors
    m_Inactive    = 0;
    SetRendered(0);
}

void CMicrophone::Listener(AAA_THREE_D_LISTENER& out) const
{
    const vector3 velocity   = m_pPhysics ? m_pPhysics->m_Velocity : vector3(0.0f, 0.0f, 0.0f);
    const vector3 forward    = ForwardInWorld();
    const vector3 up         = UpwardInWorld();
    // The record's order is position, velocity, forward, up; without physics the velocity is zero.
    const float   values[12] = {m_Position.x, m_Position.y, m_Position.z, velocity.x, velocity.y, velocity.z,
                                forward.x,    forward.y,    forward.z,    up.x,       -up.y,      up.z};
    for (int i = 0; i < 12; ++i)
        out.m_Values[i] = values[i];
}

void CMicrophone::Update(float dt)
{
    CActor::Update(dt);
    if (!m_pLevel || (m_pLevel->m_Status & LEVEL_PORTAL_TARGET) || m_Inactive)
        return;
    // Only the microphone of the front level is heard.
    if (g_Game)
    {
        const CLevel* top = g_Game->TopmostLevel(LEVEL_KIND_GAME, true, true);
        // When no game level is found, the microphone is still heard.
        if (top && top != m_pLevel)
            return;
        if (g_Game->m_pSoundManager && g_Game->m_pSoundManager->m_ListenerHeld)
            return;
    }
    AAA_THREE_D_LISTENER listener = {};
    Listener(listener);
    RIVUDU_Set3dListenerValue(15, &listener);
}
