/*
 * Shows queued messages one after another. The front of the queue is the message on screen and
 * stays there until its time is up, so AddMessage spawns a widget only when its message is the
 * sole one. Update fades the widget in and runs the timer, whose expiry removes the front message,
 * ends the widget and spawns the next.
 */
#include "rules/TimedMessageBuffer.h"

#include "actors/engine/Widget.h"
#include "game/Game.h"
#include "game/level/Level.h"

namespace
{
// A level that has left the game (or is on its way out) takes no new widgets;
// without a game object there is nobody to ask.
bool LevelIsInGame(const CLevel* level) { return !g_Game || (g_Game->LevelIndex(level) >= 0 && !level->IsDead()); }
} // namespace

CWidget* CTimedMessageBuffer::ShownWidget() const { return static_cast<CWidget*>(m_Widget.get()); }

void CTimedMessageBuffer::SpawnNextMessage()
{
    // A message whose level has gone is dropped rather than spawned into it.
    while (!m_Queue.empty() && m_Queue.front()->m_pLevel && !LevelIsInGame(m_Queue.front()->m_pLevel))
    {
        delete m_Queue.front();
        m_Queue.erase(m_Queue.begin());
    }
    if (m_Queue.empty() || !m_Queue.front()->m_pLevel)
        return;
    const CMessageInfo& m = *m_Queue.front();
    CWidget*            w = new CWidget(0, nullptr);
    w->m_Text             = m.m_Text;
    float horizontal      = -0.5f;
    if (m.m_HorizontalAlignment == 1)
        horizontal = 0.0f;
    else if (m.m_HorizontalAlignment == 2)
        horizontal = -1.0f;
    else
        w->m_ContentLayoutX = CWidget::CONTENT_CENTRED; // "w_xl"
    const float vertical = m.m_VerticalAlignment == 1 ? 0.0f : m.m_VerticalAlignment == 2 ? -1.0f : -0.5f;
    // The position comes in screen pixels.
    float width = 640.0f, height = 448.0f;
    CWidget::ScreenPixels(width, height);
    // Slot 0 is the place as a fraction of the screen, so 320 of 640 pixels gives 0.5; slot 1 is
    // the shift for the alignment.
    w->m_PositionX[0] = m.m_X / width;
    w->m_PositionX[1] = horizontal;
    w->m_PositionY[0] = m.m_Y / height;
    w->m_PositionY[1] = vertical;
    w->m_FontId       = m.m_FontId;
    w->m_FontScale[0] = w->m_FontScale[1] = m.m_Scale;
    w->SetAlpha(0.0f);
    m.m_pLevel->SpawnActor(w, nullptr);
    // Start leaves the elapsed time alone, so without this reset the previous message's time would
    // count against this one.
    m_Timer.m_Elapsed  = 0.0f;
    m_Timer.m_Duration = m.m_DisplayTime;
    m_Timer.Start();
    m_Widget = w;
}

void CTimedMessageBuffer::AddMessage(CMessageInfo& info)
{
    m_Queue.push_back(new CMessageInfo(info));
    if (m_Queue.size() == 1)
        SpawnNextMessage();
}

void CTimedMessageBuffer::Update(float dt)
{
    if (CWidget* w = ShownWidget())
        if (w->Alpha() < 1.0f)
            w->SetAlpha(w->Alpha() + dt < 1.0f ? w->Alpha() + dt : 1.0f);
    // Runs after the fade because expiry may replace the widget; the new one then keeps its zero
    // alpha until the next update.
    m_Timer.Update(dt);
}

void CTimedMessageBuffer::HandleTimeExpired(const CTimer&)
{
    // The timer stops itself before it tells its observers, so the Start made by SpawnNextMessage
    // below stays in force.
    if (!m_Queue.empty())
    {
        delete m_Queue.front();
        m_Queue.erase(m_Queue.begin());
    }
    if (CActor* w = m_Widget.get())
        w->End();
    m_Widget = nullptr;
    if (!m_Queue.empty())
        SpawnNextMessage();
}

void CTimedMessageBuffer::FlushMessages()
{
    for (CMessageInfo* m : m_Queue)
        delete m;
    m_Queue.clear();
    if (CActor* w = m_Widget.get())
        w->End();
    m_Widget = nullptr;
    m_Timer.Stop();
}
