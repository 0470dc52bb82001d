// The small timer that an AI keeps as a member: a count-down that reports
// itself finished at zero, or a count-up stopwatch. It does not tick by
// itself: its AI registers it and ticks it once a frame.
#pragma once

class CAITimer
{
public:
    enum eTimerType : int
    {
        COUNT_DOWN = 0,
        COUNT_UP   = 1,
    };
    enum eTimerState : int
    {
        FINISHED = 0,
        RUNNING  = 1,
        STOPPED  = 2,
    };

    CAITimer() { Init(); }
    virtual ~CAITimer() {}

    // A count-down timer that was never set reads finished.
    void Init();
    void SetType(eTimerType type);
    void SetTimer(float seconds);
    // Between lower and upper; returns 1.
    int   SetTimerRandom(float lower, float upper);
    void  Start() { m_State = RUNNING; }
    void  TurnOff() { m_State = STOPPED; }
    void  Reset();
    void  Update(float dt);
    float TimeLeft() const { return m_Time; }
    float TimeElapsed() const { return m_Time; }

    float      m_Time  = 0.0f;
    int        m_State = FINISHED;
    eTimerType m_Type  = COUNT_DOWN;
};
