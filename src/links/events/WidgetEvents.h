// Restyle an interface widget (text, size, font, colours, sprite and its
// texture corners) and add or clear its text substitutions.
#pragma once

#include "base/x_string.h"
#include "data/text/TextId.h"
#include "data/text/TextSubstitution.h"
#include "game/Histories.h"
#include "links/LinkEvent.h"

struct CProperty;

class CWidgetLinkEvent : public CLinkEvent
{
public:
    enum UVAction : s32
    {
        UV_REPLACE  = 0,
        UV_ADD      = 1,
        UV_MULTIPLY = 2,
    };
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    x_std::string m_Text;                                    // "w_t": escapes translated when read
    CTextId       m_TextId;                                  // "w_tf", "w_tn"
    CHistoryItem  m_History;                                 // "w_hf", "w_hi": added to the message number
    f32           m_SizeX              = -1.0f;              // "w_sx": the widget's "w_fx"
    f32           m_SizeY              = -1.0f;              // "w_sy": its "w_fy"
    s32           m_FontId             = 0;                  // "w_fn", a font file name
    f32           m_BackgroundAlpha    = -1.0f;              // "w_ba", 0 to 1
    u8            m_BackgroundColor[4] = {0, 0, 0, 0};       // "w_bc"
    u8            m_FillColor[4]       = {0, 0, 0, 0};       // "w_fc"
    u8            m_LineColor[4]       = {0, 0, 0, 0};       // "w_lc": the widget's "w_xc"
    x_std::string m_Sprite;                                  // "w_bm": "None" removes it
    f32           m_UVs[4]   = {-1.0f, -1.0f, -1.0f, -1.0f}; // "w_U1", "w_V1", "w_U2", "w_V2"
    s32           m_UVAction = UV_REPLACE;                   // "A"
    f32           m_AnimTime = -1.0f;                        // "w_at"

    static const CProperty m_MemberProperties[];
};

class CWidgetSubstitutionLinkEvent : public CLinkEvent
{
public:
    enum
    {
        ADD   = 0x1,
        CLEAR = 0x2,
    };
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    s32               m_Action = 0; // "A"
    CTextSubstitution m_Substitution;

    static const CProperty m_MemberProperties[];
};
