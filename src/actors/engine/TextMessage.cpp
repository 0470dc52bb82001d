#include "actors/engine/TextMessage.h"

#include "actors/ActorTimers.h"

CTextMessage::CTextMessage(const char* text, float lifetime, float scale, int font, float x, float y,
                           int horizontalAlign, int verticalAlign)
    : CWidget(KIND, text)
{
    if (lifetime >= 0.0f)
        CActorTimers::AddTimers(*this)->SetTimer(lifetime);
    m_ScaleX = m_ScaleY = scale;
    m_ScreenX           = x;
    m_ScreenY           = y;
    m_OffsetFactorX     = AlignmentFactor(horizontalAlign);
    m_OffsetFactorY     = AlignmentFactor(verticalAlign);
    m_FontId            = font;
}

float CTextMessage::AlignmentFactor(int alignment) { return alignment == 2 ? -1.0f : alignment == 1 ? 0.0f : -0.5f; }
