#include "ui/Widget.h"

#include "data/text/Font.h"
#include "data/text/Fonts.h"
#include "game/Game.h"

namespace
{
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
    p.x      = m_ScreenX + m_OffsetFactorX * width;
    p.y      = m_ScreenY + m_OffsetFactorY * height;
    p.color1 = p.color2 = color(Byte(m_Color.r), Byte(m_Color.g), Byte(m_Color.b), 255);
    p.scaleX = m_ScaleX;
    p.scaleY = m_ScaleY;
    p.level  = m_pLevel;
    font->PrintString(m_Name.c_str(), p);
}
