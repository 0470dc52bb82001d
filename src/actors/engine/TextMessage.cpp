/*
 * Places a message by a fraction of the screen plus a shift in units of the text's own size, and
 * finds messages to end by comparing those same values. The constructor and EndMessagesAt must
 * therefore compute them alike.
 */
#include "actors/engine/TextMessage.h"

#include "actors/ActorTimers.h"
#include "game/level/Level.h"

CTextMessage::CTextMessage(const char* text, float lifetime, float scale, int font, float x, float y,
                           int horizontalAlign, int verticalAlign)
    : CWidget(KIND, text)
{
    // A zero lifetime still sets a timer; only a negative one goes without.
    if (lifetime >= 0.0f)
        CActorTimers::AddTimers(*this)->SetTimer(lifetime);
    m_FontScale[0] = m_FontScale[1] = scale;
    // The position is given in screen pixels; the alignment moves the text
    // by that fraction of its own size.
    float width = 640.0f, height = 448.0f;
    CWidget::ScreenPixels(width, height);
    m_PositionX[0] = x / width;
    m_PositionX[1] = AlignmentFactor(horizontalAlign);
    m_PositionY[0] = y / height;
    m_PositionY[1] = AlignmentFactor(verticalAlign);
    m_FontId       = font;
}

float CTextMessage::AlignmentFactor(int alignment) { return alignment == 2 ? -1.0f : alignment == 1 ? 0.0f : -0.5f; }

void CTextMessage::EndMessagesAt(CLevel& level, float x, float y, int horizontalAlign, int verticalAlign)
{
    float width = 640.0f, height = 448.0f;
    CWidget::ScreenPixels(width, height);
    const float px = x / width, py = y / height;
    const float ax = AlignmentFactor(horizontalAlign), ay = AlignmentFactor(verticalAlign);
    // The next actor is read after End, so the walk relies on End leaving the actor linked.
    for (CActor* a = level.m_TopActors.first(); a; a = CLevel::CTopActors::next(a))
    {
        if (a->HasEnded() || !dynamic_cast_type_is_in_hierarchy(&m_dynamic_cast_info, a->dynamic_cast_info()))
            continue;
        const CTextMessage* m = static_cast<const CTextMessage*>(a);
        // Exact comparison works because both sides come from the same divisions; a message made
        // at another screen size does not match.
        if (m->m_PositionX[0] == px && m->m_PositionY[0] == py && m->m_PositionX[1] == ax && m->m_PositionY[1] == ay)
            a->End();
    }
}
