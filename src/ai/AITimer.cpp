/*
 * Moves the time only while RUNNING; a count-down stops itself at zero as FINISHED, while a
 * count-up runs until stopped or reset.
 */
#include "ai/AITimer.h"

#include "base/x_random.h"

void CAITimer::Init()
{
    if (m_Type == COUNT_UP)
    {
        m_State = STOPPED;
        m_Time  = 0.0f;
    }
    else if (m_Type == COUNT_DOWN)
    {
        m_State = FINISHED;
        m_Time  = 0.0f;
    }
}

void CAITimer::SetType(eTimerType type)
{
    m_Type = type;
    // Comes after the type is set, since Init chooses the starting state from it.
    Init();
}

void CAITimer::SetTimer(float seconds)
{
    m_Time  = seconds;
    m_State = RUNNING;
}

int CAITimer::SetTimerRandom(float lower, float upper)
{
    m_Time  = x_frand(lower, upper);
    m_State = RUNNING;
    return 1;
}

void CAITimer::Reset()
{
    m_State = STOPPED;
    m_Time  = 0.0f;
}

void CAITimer::Update(float dt)
{
    if (m_State != RUNNING)
        return;
    if (m_Type == COUNT_UP)
        m_Time += dt;
    else
    {
        m_Time -= dt;
        if (m_Time <= 0.0f)
        {
            // Clamped, so an overshoot does not leave TimeLeft negative.
            m_Time  = 0.0f;
            m_State = FINISHED;
        }
    }
}
