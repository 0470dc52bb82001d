// A timed line of text on screen: a widget that ends itself when its
// lifetime runs out (a negative lifetime keeps it until something ends it).
#pragma once

#include "actors/engine/Widget.h"

class CTextMessage : public CWidget
{
public:
    enum
    {
        KIND = 0x200000,
    };

    // Alignment 1 puts the position at the text's left (top) edge, 2 at its
    // right (bottom) edge, anything else at its middle.
    CTextMessage(const char* text, float lifetime, float scale, int font, float x, float y, int horizontalAlign,
                 int verticalAlign);

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CWidget::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void HandleTimer() override { End(); }

    // Ends the messages of LEVEL's top actors placed where a new one at the
    // same place would go, so that a line shown there replaces the last.
    static void EndMessagesAt(CLevel& level, float x, float y, int horizontalAlign, int verticalAlign);

    static float AlignmentFactor(int alignment);
};
