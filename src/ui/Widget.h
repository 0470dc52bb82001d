// The base of every interface element and of the debug menus: an actor with
// a kind and a text. So far a widget prints its text through one of the
// game's fonts, placed by its screen position and alignment; layout,
// focus and menus come with the interface code.
#pragma once

#include "actors/Actor.h"
#include "base/x_string.h"

#include <new>

class CWidget : public CActor
{
public:
    CWidget(unsigned int kind, const char* text) : m_Kind(kind), m_Name(text ? text : "") {}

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

    unsigned int  m_Kind;
    x_std::string m_Name; // the text a text widget shows
    fcolor3       m_Color{1.0f, 1.0f, 1.0f};
    float         m_ScaleX = 1.0f, m_ScaleY = 1.0f;
    float         m_ScreenX = 0.0f, m_ScreenY = 0.0f; // screen pixels
    float         m_OffsetFactorX = 0.0f, m_OffsetFactorY = 0.0f;
    int           m_FontId = 1;
};
