// A light of a level: an actor whose kind bits say how the level's light
// manager treats it. Its reach is half the actor's X scale; its effective
// colours are the colours times the intensity, kept up to date by every
// setter.
#pragma once

#include "actors/Actor.h"

struct CProperty;

class CLight : public CActor
{
public:
    // m_Kind.
    enum : u32
    {
        KIND_STATIC  = 0x1,
        KIND_DYNAMIC = 0x2,
        KIND_POINT   = 0x4,
        KIND_SUN     = 0x8,
        KIND_AMBIENT = 0x20,
        KIND_ACCENT  = 0x40,
        KIND_SLOW    = 0x200,
    };

    CLight() { Initialize(); }
    ~CLight() override;
    void Initialize();

    // The creators of the actor-creation table.
    static CActor* MakeStaticPointLight();
    static CActor* MakeAccentLight();
    static CActor* MakeAmbientLight();
    static CActor* MakeStaticSun();
    static CActor* MakeDynamicPointLight();
    static CActor* MakeSlowDynamicPointLight();
    // Not implemented: prints so and makes nothing.
    static CActor* MakeDynamicDirectionalLight();

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    bool    ParseProperty(CTextFileParser& parser) override;
    float   Strength() const override { return m_Strength; }
    void    SetStrength(float strength) override;
    fcolor3 Color() const override { return m_Color; }
    void    SetColor(const fcolor3& c) override;
    fcolor3 SpecularColor() const { return m_Specular; }
    void    SetSpecularColor(const fcolor3& c);
    void    CalculateColors();

    bool Is(u32 kind) const { return (m_Kind & kind) != 0; }
    // Half the X scale.
    float   Radius() const { return 0.5f * m_Scale.x; }
    vector3 LightPosition() const { return WorldPosition(vector3(0.0f, 0.0f, 0.0f)); }

    int     m_On   = 0; // "l_on"; stored only
    u32     m_Kind = 0; // set by the creator
    fcolor3 m_EffectiveColor{0.0f, 0.0f, 0.0f};
    fcolor3 m_EffectiveSpecular{0.0f, 0.0f, 0.0f};
    float   m_Strength       = 0.5f;        // "l_i": the intensity
    float   m_Distance       = 0.0f;        // "l_d"; stored only
    float   m_Range          = 0.0f;        // "l_r"; stored only, the reach is the scale
    int     m_DistanceOption = 0;           // "l_do"; stored only
    vector4 m_Work{0.0f, 0.0f, 0.0f, 0.0f}; // direction and weight of the mesh query
    fcolor3 m_Color{0.0f, 0.0f, 0.0f};      // "l_c"
    fcolor3 m_Specular{0.0f, 0.0f, 0.0f};   // "l_sc"

    static const CProperty MemberProperties[];
};
