/*
 * Creates lights of fixed kinds, reads their settings and derives the effective colours that the
 * light manager sums. The raw colours and the strength are the source, so CalculateColors must
 * follow a write to any of them, including the direct member writes made through the property
 * table. The creators give the kind bits, which decide the list a light joins.
 */
#include "world/Light.h"

#include "base/x_printf.h"
#include "data/TextFileParser.h"

#include <cstddef>
#include <new>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CLight::MemberProperties[] = {
           {"l_on", CProperty::TYPE_BOOL, int(offsetof(CLight, m_On)), nullptr},
           {"l_i", CProperty::TYPE_FLOAT, int(offsetof(CLight, m_Strength)), nullptr},
           {"l_d", CProperty::TYPE_FLOAT, int(offsetof(CLight, m_Distance)), nullptr},
           {"l_r", CProperty::TYPE_FLOAT, int(offsetof(CLight, m_Range)), nullptr},
           {"l_do", CProperty::TYPE_BOOL, int(offsetof(CLight, m_DistanceOption)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
// The kind is stored after construction because the constructor runs Initialize, which zeroes
// m_Kind. Null when the allocation fails.
CActor* MakeLight(u32 kind)
{
    CLight* light = new (std::nothrow) CLight;
    if (light)
        light->m_Kind = kind;
    return light;
}

// Red is the lowest byte and the top byte is ignored: 0x0080FF gives 1.0, about 0.502 and 0.
fcolor3 ColorFromBytes(int packed)
{
    const u32 v = (u32)packed;
    return fcolor3(float(v & 0xFF) / 255.0f, float((v >> 8) & 0xFF) / 255.0f, float((v >> 16) & 0xFF) / 255.0f);
}
} // namespace

CLight::~CLight() = default;

// The colours start black, so a light adds no brightness until a colour is set, whatever its
// strength.
void CLight::Initialize()
{
    m_On                = 0;
    m_Kind              = 0;
    m_EffectiveColor    = fcolor3(0.0f, 0.0f, 0.0f);
    m_EffectiveSpecular = fcolor3(0.0f, 0.0f, 0.0f);
    m_Strength          = 0.5f;
    m_Distance          = 0.0f;
    m_Range             = 0.0f;
    m_DistanceOption    = 0;
    m_Work              = vector4(0.0f, 0.0f, 0.0f, 0.0f);
    m_Color             = fcolor3(0.0f, 0.0f, 0.0f);
    m_Specular          = fcolor3(0.0f, 0.0f, 0.0f);
}

CActor* CLight::MakeStaticPointLight() { return MakeLight(KIND_STATIC | KIND_POINT); }
CActor* CLight::MakeAccentLight() { return MakeLight(KIND_STATIC | KIND_ACCENT); }
CActor* CLight::MakeAmbientLight() { return MakeLight(KIND_STATIC | KIND_AMBIENT); }
CActor* CLight::MakeStaticSun() { return MakeLight(KIND_STATIC | KIND_SUN); }
CActor* CLight::MakeDynamicPointLight() { return MakeLight(KIND_DYNAMIC | KIND_POINT); }
CActor* CLight::MakeSlowDynamicPointLight() { return MakeLight(KIND_DYNAMIC | KIND_POINT | KIND_SLOW); }

CActor* CLight::MakeDynamicDirectionalLight()
{
    x_printf(" Dynamic directional light not implemented.\n");
    return nullptr;
}

bool CLight::ParseProperty(CTextFileParser& parser)
{
    // A key found in the table is settled here, even when GetProperty returns false; only other
    // keys go on to the colours and then to CActor.
    if (const CProperty* row = parser.FindProperty(MemberProperties))
    {
        const bool taken = parser.GetProperty(this, *row);
        if (taken)
            CalculateColors();
        return taken;
    }
    int packed = 0;
    if (parser.GetInteger("l_c", &packed))
    {
        SetColor(ColorFromBytes(packed));
        return true;
    }
    if (parser.GetInteger("l_sc", &packed))
    {
        SetSpecularColor(ColorFromBytes(packed));
        return true;
    }
    return CActor::ParseProperty(parser);
}

// Starts from the raw colours each time, so repeated calls do not compound the strength.
void CLight::CalculateColors()
{
    m_EffectiveColor    = m_Color * m_Strength;
    m_EffectiveSpecular = m_Specular * m_Strength;
}

void CLight::SetStrength(float strength)
{
    m_Strength = strength;
    CalculateColors();
}

void CLight::SetColor(const fcolor3& c)
{
    m_Color = c;
    CalculateColors();
}

void CLight::SetSpecularColor(const fcolor3& c)
{
    m_Specular = c;
    CalculateColors();
}
