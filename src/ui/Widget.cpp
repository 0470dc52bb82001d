/*
 * Draws a widget's text as an overlay and finds the widget that takes the focus next in a given
 * direction. Render reads position, scale, colour and alignment from the fields at each call. The
 * four public searches differ only in the direction they hand to FindFocus, which walks the
 * level's actors once and compares their m_FinalRect, so those rectangles must be current before a
 * search.
 */
#include "ui/Widget.h"

#include "data/text/Font.h"
#include "data/text/Fonts.h"
#include "game/Game.h"
#include "game/level/Level.h"

namespace
{
// Clamps first, since converting a float outside the integer's range is undefined. The fraction is
// cut: 0.5 gives 127.
u8 Byte(float unit) { return (u8)(unsigned)(255.0f * (unit < 0.0f ? 0.0f : unit > 1.0f ? 1.0f : unit)); }
} // namespace

void CWidget::Setup()
{
    CActor::Setup();
    SetRenderOrder(114);
    AddPublicSetting(PUBLIC_ALWAYS_UPDATES | PUBLIC_NO_DISTANCE_FADE);
}

void CWidget::Update(float dt) { CActor::Update(dt); }

void CWidget::Render()
{
    const CFont* font = g_Game && g_Game->m_pFonts ? g_Game->m_pFonts->Font(m_FontId) : nullptr;
    if (!font || m_Name.empty())
        return;
    float width = 0.0f, height = 0.0f;
    font->GetSize(m_Name.c_str(), width, height, m_ScaleX, m_ScaleY);
    CFont::CPrintParameters p;
    p.flags  = CFont::PRINT_COLOR | CFont::PRINT_SCALE | CFont::PRINT_LEVEL;
    // A factor of -0.5 moves a text 80 wide by 40 to the left.
    p.x      = m_ScreenX + m_OffsetFactorX * width;
    p.y      = m_ScreenY + m_OffsetFactorY * height;
    p.color1 = p.color2 = color(Byte(m_Color.r), Byte(m_Color.g), Byte(m_Color.b), Byte(m_Alpha));
    p.scaleX            = m_ScaleX;
    p.scaleY            = m_ScaleY;
    p.level             = m_pLevel;
    font->PrintString(m_Name.c_str(), p);
}

CWidget* CWidget::FindFocusAbove(float tolerance, int wrap, int group) const
{
    return FindFocus(SEARCH_ABOVE, tolerance, wrap, group);
}

CWidget* CWidget::FindFocusBelow(float tolerance, int wrap, int group) const
{
    return FindFocus(SEARCH_BELOW, tolerance, wrap, group);
}

CWidget* CWidget::FindFocusLeft(float tolerance, int wrap, int group) const
{
    return FindFocus(SEARCH_LEFT, tolerance, wrap, group);
}

CWidget* CWidget::FindFocusRight(float tolerance, int wrap, int group) const
{
    return FindFocus(SEARCH_RIGHT, tolerance, wrap, group);
}

// Widgets are weighed by their coordinate along the direction of travel
// only; a widget level with this one counts as lying ahead. Keys are
// signed so that the nearest ahead and the farthest behind both come
// smallest, and only a strictly smaller key replaces, so the first visited
// wins a tie.
CWidget* CWidget::FindFocus(Direction direction, float tolerance, int wrap, int group) const
{
    if (!m_pLevel)
        return nullptr;
    const int   along   = direction == SEARCH_LEFT || direction == SEARCH_RIGHT ? 0 : 1;
    const int   across  = 1 - along;
    const float sign    = direction == SEARCH_RIGHT || direction == SEARCH_BELOW ? 1.0f : -1.0f;
    const float band    = tolerance * m_FinalRect[2 + across];
    // A group outside 0 to 8 gets no bit, so it matches only widgets whose own mask is 0.
    const u32   bit     = group >= 1 && group <= 8 ? 1u << (group - 1) : 0u;
    const float here    = sign * m_FinalRect[along];
    CWidget*    best    = nullptr;
    CWidget*    behind  = nullptr;
    float       bestKey = 1e30f, behindKey = 1e30f;
    m_pLevel->ForEachActor(
        [&](CActor* actor)
        {
            // This widget must be skipped: its own key equals here, so it would count as the
            // nearest ahead.
            if (actor == this || !dynamic_cast_type_is_in_hierarchy(&m_dynamic_cast_info, actor->dynamic_cast_info()))
                return;
            CWidget* w = static_cast<CWidget*>(actor);
            if (w->IsHidden() || !w->Focusable())
                return;
            if (group != 0 && w->m_GroupMask != 0 && !(w->m_GroupMask & bit))
                return;
            const float start = w->m_FinalRect[across], end = start + w->m_FinalRect[2 + across];
            const float low = m_FinalRect[across], high = low + m_FinalRect[2 + across];
            // Distance between the two spans, 0 when they touch or overlap. Spans of 10 to 30
            // (this widget) and 45 to 60 give 15, which passes at tolerance 1 because the band is
            // then 20.
            const float gap = start > high ? start - high : end < low ? low - end : 0.0f;
            if (gap > band)
                return;
            // Going left from x 100, here is -100. Widgets at 80 and 20 get -80 and -20, so 80
            // wins; one at 300 gets -300 and lies behind.
            const float key = sign * w->m_FinalRect[along];
            if (key >= here)
            {
                if (key < bestKey)
                {
                    best    = w;
                    bestKey = key;
                }
            }
            else if (wrap && key < behindKey)
            {
                behind    = w;
                behindKey = key;
            }
        });
    return best ? best : behind;
}
