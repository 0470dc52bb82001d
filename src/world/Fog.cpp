/*
 * Holds a fog's current values next to the desired values they drift towards, loads them from
 * properties and passes the current ones to the global fog manager. Update only moves the members,
 * so a blend shows once Apply has run after it. The colour is kept twice, as bytes in m_Color and
 * as floats in m_Red, m_Green and m_Blue, and both SetColor forms and Update keep the two in step.
 */
#include "world/Fog.h"

#include "base/x_math.h"
#include "data/TextFileParser.h"
#include "ps2render/effects/FogManager.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The offsets let the parser write straight into the members, past the setters. "f_c" has no row
// because its packed value must be split first; the null row ends the table.
const CProperty        CFog::MemberProperties[] = {
           {"f_f", CProperty::TYPE_INT, int(offsetof(CFog, m_Flags)), nullptr},
           {"f_t", CProperty::TYPE_FLOAT, int(offsetof(CFog, m_Thickness)), nullptr},
           {"f_bd", CProperty::TYPE_FLOAT, int(offsetof(CFog, m_StartDistance)), nullptr},
           {"f_ed", CProperty::TYPE_FLOAT, int(offsetof(CFog, m_EndDistance)), nullptr},
           {"f_pb", CProperty::TYPE_FLOAT, int(offsetof(CFog, m_Bias)), nullptr},
           {"f_ru", CProperty::TYPE_INT, int(offsetof(CFog, m_Ramp)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
// The factor 255.99 lets 1.0 reach 255 and brings each n / 255 back to n: 128 / 255 gives 128.5,
// cut to 128.
u8 Byte(float unit)
{
    const float b = 255.99f * unit;
    return u8(b <= 0.0f ? 0 : b >= 255.0f ? 255 : int(b));
}
float Distance(float a, float b) { return a > b ? a - b : b - a; }

// A step towards desired that snaps within 0.1.
void Blend(float& value, float desired, float rate)
{
    if (value == desired)
        return;
    // At rate 0.06 a value going from 0 to 100 reaches 6, then 11.64. Such steps only creep
    // closer, so the snap below is what ends the blend.
    value += rate * (desired - value);
    if (Distance(value, desired) <= 0.1f)
        value = desired;
}
} // namespace

void CFog::SetDistances(float start, float end)
{
    m_StartDistance = m_DesiredStartDistance = start;
    m_EndDistance = m_DesiredEndDistance = end;
}

void CFog::SetColor(color c)
{
    m_Color        = c;
    m_DesiredColor = c;
    SetRGBFromColor();
}

void CFog::SetColor(float red, float green, float blue)
{
    m_Red          = x_Clamp01(red);
    m_Green        = x_Clamp01(green);
    m_Blue         = x_Clamp01(blue);
    m_Color        = ColorFromRGB();
    m_DesiredColor = m_Color;
}

void CFog::SetRGBFromColor()
{
    m_Red   = m_Color.r / 255.0f;
    m_Green = m_Color.g / 255.0f;
    m_Blue  = m_Color.b / 255.0f;
}

color CFog::ColorFromRGB() const { return color(Byte(m_Red), Byte(m_Green), Byte(m_Blue), 255); }

void CFog::Update(float)
{
    Blend(m_StartDistance, m_DesiredStartDistance, m_BlendRate);
    Blend(m_EndDistance, m_DesiredEndDistance, m_BlendRate);
    Blend(m_Thickness, m_DesiredThickness, m_BlendRate);
    const color d = m_DesiredColor;
    // Alpha is not compared, so a change of alpha alone starts no blend.
    if (m_Color.r == d.r && m_Color.g == d.g && m_Color.b == d.b)
        return;
    // The blend runs on the floats because bytes would stall: 0.06 of a difference of 10 is less
    // than one byte step.
    const float targets[3]  = {d.r / 255.0f, d.g / 255.0f, d.b / 255.0f};
    float*      channels[3] = {&m_Red, &m_Green, &m_Blue};
    float       moved[3];
    bool        close = true;
    for (int k = 0; k < 3; ++k)
    {
        moved[k] = *channels[k] + m_BlendRate * (targets[k] - *channels[k]);
        close    = close && Distance(moved[k], targets[k]) <= 0.001f;
    }
    if (close)
    {
        SetColor(d);
        return;
    }
    for (int k = 0; k < 3; ++k)
        *channels[k] = moved[k];
    m_Color = ColorFromRGB();
}

// With start 0 and end 100, a thickness of 0.5 gives 200. Tiny thicknesses return early, before
// the division.
float CFog::AdjustedEndDistance(float thickness) const
{
    if (thickness <= 0.01f)
        return m_EndDistance;
    return m_StartDistance + (m_EndDistance - m_StartDistance) / thickness;
}

void CFog::Apply() const
{
    ApplyFlags();
    ApplyDistanceFogSettings();
    ApplyColor();
}

void CFog::ApplyFlags() const
{
    if (!g_pFogManager)
        return;
    g_pFogManager->m_Enabled = s32(m_Flags & FLAG_ON);
    g_pFogManager->m_Second  = (m_Flags & FLAG_SECOND) ? 1 : 0;
}

void CFog::ApplyDistanceFogSettings() const
{
    if (!g_pFogManager)
        return;
    const float t = x_Clamp01(m_Thickness);
    // A thinner fog reaches its full strength further away.
    if (t != 1.0f && t >= 0.01f)
        g_pFogManager->SetRange(m_StartDistance, AdjustedEndDistance(m_Thickness), m_Thickness);
    else
        g_pFogManager->SetRange(m_StartDistance, m_EndDistance, t);
    g_pFogManager->SetBias(m_Bias);
    g_pFogManager->SetRamp(m_Ramp);
}

void CFog::ApplyColor() const
{
    if (g_pFogManager)
        g_pFogManager->SetColor(m_Color);
}

bool CFog::ParseProperty(CTextFileParser& parser)
{
    if (parser.GetProperty(this, MemberProperties))
    {
        // The parser changed only current values; without these copies the next Update would pull
        // them back to the old desired ones.
        m_DesiredStartDistance = m_StartDistance;
        m_DesiredEndDistance   = m_EndDistance;
        m_DesiredThickness     = m_Thickness;
        return true;
    }
    int packed = 0;
    if (parser.GetInteger("f_c", &packed))
    {
        // Red is the lowest byte: 0x80FF4020 gives red 0x20, green 0x40, blue 0xFF and alpha 0x80.
        const u32 v = (u32)packed;
        SetColor(color((u8)v, (u8)(v >> 8), (u8)(v >> 16), (u8)(v >> 24)));
        return true;
    }
    return false;
}
