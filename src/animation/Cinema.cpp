/*
 * Runs a cinema's countdown, from Load, which starts it, to the cause raised on its owner.
 */
#include "animation/Cinema.h"

bool CCinema::Load(const char* fileName, CLevel* level, CActor* owner)
{
    if (!level)
        return false;
    m_pLevel        = level;
    m_Owner         = owner;
    m_Name          = fileName ? fileName : "";
    m_RemainingTime = m_Duration;
    return true;
}

void CCinema::Update(float dt)
{
    m_RemainingTime -= dt;
    // Each further update past the end would raise the cause again.
    if (m_RemainingTime <= 0.0f)
        HandleFinishedPlaying();
}

void CCinema::HandleFinishedPlaying()
{
    if (CActor* owner = m_Owner.get())
        owner->HandleCause(CAUSE_CINEMA, owner, m_Name.c_str());
}
