/*
 * Keeps the spawned messages in one shared list, from which each message works out its own place
 * on every update. Spawn creates the list when needed and the destructor frees it with the last
 * entry. A message constructed directly is not in the list and so takes no room in the stack.
 */
#include "actors/engine/TimedDebugMessage.h"

#include "actors/ActorTimers.h"
#include "game/level/Level.h"

#include <algorithm>

std::vector<CTimedDebugMessage*>* CTimedDebugMessage::m_Messages = nullptr;

namespace
{
// Each message's share of the screen height, times its vertical scale.
constexpr float kLineFraction = 0.05f;
// Where the block's lower edge lies, as a fraction of the screen height.
constexpr float kBlockBottom = 0.9f;
} // namespace

CTimedDebugMessage::CTimedDebugMessage(const char* text, float seconds) : CWidget(FLAG_IGNORE_SCREEN_PROXY, text)
{
    SetDebugName("<debug message>");
    if (CActorTimers* timers = CActorTimers::AddTimers(*this))
        timers->SetTimer(seconds);
    m_PositionX[0] = 0.5f;
    m_PositionX[1] = -0.5f;
    // Serves only until an Update finds the list and sets the stacked place.
    m_PositionY[0] = 1.0f;
    m_PositionY[1] = -2.0f;
}

CTimedDebugMessage::~CTimedDebugMessage()
{
    // A message that was not spawned may be destroyed while no list exists.
    if (!m_Messages)
        return;
    m_Messages->erase(std::remove(m_Messages->begin(), m_Messages->end(), this), m_Messages->end());
    if (m_Messages->empty())
    {
        delete m_Messages;
        m_Messages = nullptr;
    }
}

CTimedDebugMessage* CTimedDebugMessage::Spawn(CLevel* level, const char* text, float seconds)
{
    if (!level)
        return nullptr;
    CTimedDebugMessage* message = new CTimedDebugMessage(text, seconds);
    level->SpawnActor(message, nullptr);
    if (!m_Messages)
        m_Messages = new std::vector<CTimedDebugMessage*>;
    m_Messages->push_back(message);
    return message;
}

void CTimedDebugMessage::Update(float dt)
{
    if (m_Messages)
    {
        float whole = 0.0f, before = 0.0f;
        bool  seen = false;
        for (const CTimedDebugMessage* m : *m_Messages)
        {
            // The list spans levels, so messages of other levels must not take up room here.
            if (m->m_pLevel != m_pLevel)
                continue;
            const float share = kLineFraction * m->m_Scale.y;
            seen              = seen || m == this;
            whole += share;
            if (!seen)
                before += share;
        }
        // For three messages of scale 1 the whole is 0.15 and the second has 0.05 before it, so it
        // is placed at 0.9 - 0.15 + 0.05 = 0.8.
        m_PositionY[0] = kBlockBottom - whole + before;
        m_PositionY[1] = 0.0f;
    }
    CWidget::Update(dt);
}

void CTimedDebugMessage::HandleTimer() { End(); }
