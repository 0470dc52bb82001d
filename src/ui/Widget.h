// The base of every interface element and of the debug menus: an actor with
// a kind and a text. So far a widget prints its text through one of the
// game's fonts, placed by its screen position and alignment; layout,
// focus and menus come with the interface code.
#pragma once

#include "actors/Actor.h"
#include "base/x_math.h"
#include "base/x_string.h"
#include "data/text/TextId.h"
#include "data/text/TextSubstitution.h"

#include <new>
#include <vector>

class CWidget : public CActor
{
public:
    CWidget(unsigned int kind, const char* text) : m_Kind(kind), m_Name(text ? text : "") {}
    ~CWidget() override { ClearSubstitutions(); }

    static CActor* Make() { return new (std::nothrow) CWidget(0, nullptr); }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // The actor's set-up; a widget draws as an overlay (layer 114) and
    // updates at any distance.
    void Setup() override;
    // The actor's update (its behaviours and timers).
    void Update(float dt) override;
    // Prints the text with the widget's font, scale and colour: the
    // alignment factors move it by that fraction of its size.
    void Render() override;

    fcolor3 Color() const override { return m_Color; }
    void    SetColor(const fcolor3& c) override { m_Color = c; }

    // The sprite drawn behind the text (null removes it), its animation time
    // and the two corners of its texture rectangle; drawing it comes with
    // the interface code.
    void SetSprite(const char* name) { m_Sprite = name ? name : ""; }
    void SetSpriteAnimTime(float time) { m_SpriteAnimTime = time; }
    void GetSpriteUVs(vector2& first, vector2& second) const
    {
        first  = m_SpriteUVs[0];
        second = m_SpriteUVs[1];
    }
    void SetSpriteUVs(const vector2& first, const vector2& second)
    {
        m_SpriteUVs[0] = first;
        m_SpriteUVs[1] = second;
    }
    // The widget owns its text substitutions.
    void ClearSubstitutions()
    {
        for (CTextSubstitution* s : m_Substitutions)
            delete s;
        m_Substitutions.clear();
    }
    void AddTextSubstitution(CTextSubstitution* s) { m_Substitutions.push_back(s); }

    unsigned int  m_Kind;
    x_std::string m_Name; // the text a text widget shows
    fcolor3       m_Color{1.0f, 1.0f, 1.0f};
    float         m_ScaleX = 1.0f, m_ScaleY = 1.0f;
    float         m_ScreenX = 0.0f, m_ScreenY = 0.0f; // screen pixels
    float         m_OffsetFactorX = 0.0f, m_OffsetFactorY = 0.0f;
    int           m_FontId = 1;
    CTextId       m_TextId;
    float         m_FX = 0.0f, m_FY = 0.0f; // "w_fx", "w_fy"
    u8            m_BackgroundColor[4] = {0, 0, 0, 0}; // red, green, blue, alpha
    u8            m_FillColor[4]       = {0, 0, 0, 0};
    u8            m_SecondColor[4]     = {0, 0, 0, 0}; // "w_xc"
    x_std::string m_Sprite;
    float         m_SpriteAnimTime = 0.0f;
    vector2       m_SpriteUVs[2]   = {{0.0f, 0.0f}, {1.0f, 1.0f}};
    std::vector<CTextSubstitution*> m_Substitutions;
};
