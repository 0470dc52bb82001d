#include "world/Fog.h"

#include "data/TextFileParser.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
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

void CFog::SetColor(color c)
{
    m_Color        = c;
    m_DesiredColor = c;
    m_Red          = c.r / 255.0f;
    m_Green        = c.g / 255.0f;
    m_Blue         = c.b / 255.0f;
}

namespace
{
float Toward(float value, float desired, float rate) { return value + (desired - value) * rate; }
u8    Byte(float unit) { return u8(unit <= 0.0f ? 0 : unit >= 1.0f ? 255 : int(unit * 255.0f + 0.5f)); }
} // namespace

void CFog::Update()
{
    m_StartDistance = Toward(m_StartDistance, m_DesiredStartDistance, m_BlendRate);
    m_EndDistance   = Toward(m_EndDistance, m_DesiredEndDistance, m_BlendRate);
    m_Thickness     = Toward(m_Thickness, m_DesiredThickness, m_BlendRate);
    m_Red           = Toward(m_Red, m_DesiredColor.r / 255.0f, m_BlendRate);
    m_Green         = Toward(m_Green, m_DesiredColor.g / 255.0f, m_BlendRate);
    m_Blue          = Toward(m_Blue, m_DesiredColor.b / 255.0f, m_BlendRate);
    m_Color         = color(Byte(m_Red), Byte(m_Green), Byte(m_Blue), m_DesiredColor.a);
}

bool CFog::ParseProperty(CTextFileParser& parser)
{
    if (parser.GetProperty(this, MemberProperties))
    {
        m_DesiredStartDistance = m_StartDistance;
        m_DesiredEndDistance   = m_EndDistance;
        m_DesiredThickness     = m_Thickness;
        return true;
    }
    int packed = 0;
    if (parser.GetInteger("f_c", &packed))
    {
        const u32 v = (u32)packed;
        SetColor(color((u8)v, (u8)(v >> 8), (u8)(v >> 16), (u8)(v >> 24)));
        return true;
    }
    return false;
}
