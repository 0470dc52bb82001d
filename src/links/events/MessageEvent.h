// Shows a text message on the screen for a while, unless the game's settings
// suppress link messages.
#pragma once

#include "base/x_string.h"
#include "links/LinkEvent.h"

struct CProperty;

class CLinkEventToDisplayMessage : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    void Apply(CParticle* particle) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    x_std::string m_Text;                 // "Text"
    f32           m_Time  = 5.0f;         // "Time", seconds
    f32           m_Scale = 1.0f;         // "scal"
    s32           m_Font  = 0;            // "Font": a font name, kept as its id
    f32           m_X = 0.0f, m_Y = 0.0f; // "ScrX", "ScrY"
    s32           m_Horizontal = 0;       // "Horz"
    s32           m_Vertical   = 0;       // "Vert"

    static const CProperty m_MemberProperties[];

private:
    void Show(CLevel* level) const;
};
