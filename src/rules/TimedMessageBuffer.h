// The player's queue of timed on-screen messages: one at a time, each as a
// text widget that fades in over a second and is ended when its own display
// time runs out, when the next one follows.
#pragma once

#include "base/safe_ptr.h"
#include "base/x_string.h"
#include "rules/Timer.h"

#include <vector>

class CActor;
class CLevel;
class CWidget;

class CTimedMessageBuffer : public CTimerObserver
{
public:
    struct CMessageInfo
    {
        float         m_DisplayTime = 0.0f; // seconds
        x_std::string m_Text;
        CLevel*       m_pLevel = nullptr; // the level to show it in
        float         m_X = 0.0f, m_Y = 0.0f;
        int           m_HorizontalAlignment = 0; // 1 left, 2 right, other centred
        int           m_VerticalAlignment   = 0; // 1 top, 2 bottom, other centred
        float         m_Scale               = 1.0f;
        int           m_FontId              = 0;
    };

    CTimedMessageBuffer() { m_Timer.AddTimerObserver(this); }
    ~CTimedMessageBuffer() override { FlushMessages(); }
    CTimedMessageBuffer(const CTimedMessageBuffer&)            = delete;
    CTimedMessageBuffer& operator=(const CTimedMessageBuffer&) = delete;

    void HandleTimeExpired(const CTimer& timer) override;
    // Queues a copy; shown at once when it is the only one.
    void AddMessage(CMessageInfo& info);
    // Fades the shown widget in, then runs the timer.
    void Update(float dt);
    void FlushMessages();
    void SpawnNextMessage();

    CWidget* ShownWidget() const;

    std::vector<CMessageInfo*> m_Queue; // owned copies
    safe_ptr<CActor>           m_Widget;
    CTimer                     m_Timer;
};
