// A timed line of text on screen: a widget that ends itself when its
// lifetime runs out (a negative lifetime keeps it until something ends it).
#pragma once

#include "ui/Widget.h"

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

    void HandleTimer() override { End(); }

    static float AlignmentFactor(int alignment);
};
