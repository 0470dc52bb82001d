// A countdown advanced by its owner's update: when the elapsed time reaches
// the duration the timer stops and tells its observers. The light flash, the
// timed messages, the player's controller and weapons run on it.
#pragma once

#include <vector>

class CTimer;

class CTimerObserver
{
public:
    virtual ~CTimerObserver() {}
    virtual void HandleTimeExpired(const CTimer& timer) = 0;
};

class CTimer
{
public:
    // A duration that never expires.
    static constexpr float ALARM_NOT_SET = -666.0f;

    CTimer() { m_Observers.reserve(1); }

    // Elapsed time and frame count stay as they were.
    void Start()
    {
        if (!m_Running)
            m_Running = 1;
    }
    void Stop() { m_Running = 0; }
    void Update(float dt);
    // A second registration of one observer is a second entry.
    void AddTimerObserver(CTimerObserver* observer) { m_Observers.push_back(observer); }

    int                          m_Running = 0;
    std::vector<CTimerObserver*> m_Observers;
    float                        m_Elapsed  = 0.0f; // owners set it and the duration before Start
    float                        m_Duration = ALARM_NOT_SET;
    int                          m_Frames   = 0;
};
