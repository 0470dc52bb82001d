#include "actors/engine/TextMessage.h"

#include "actors/ActorTimers.h"

CTextMessage::CTextMessage(const char* text, float lifetime, float scale, int font, float x, float y,
                           int horizontalAlign, int verticalAlign)
    : CWidget(KIND, text)
{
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
