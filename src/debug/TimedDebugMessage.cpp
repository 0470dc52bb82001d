/*
 * Shows a text once when the actor begins, while Update counts the same seconds down and ends the
 * actor at zero.
 */
#include "debug/TimedDebugMessage.h"

#include "game/GameServices.h"

CTimedDebugMessage::CTimedDebugMessage(const char* text, float seconds) : m_Text(text ? text : ""), m_TimeLeft(seconds)
{
    SetDebugName("<debug message>");
}

void CTimedDebugMessage::Begin()
{
    CActor::Begin();
    GameServices::DisplayNW(m_Text.c_str(), m_TimeLeft, this);
}

void CTimedDebugMessage::Update(float dt)
{
    CActor::Update(dt);
    m_TimeLeft -= dt;
    if (m_TimeLeft <= 0.0f)
        End();
}
