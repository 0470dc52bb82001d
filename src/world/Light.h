// Stand-in until the world code lights with it: a light actor of a level with
// its kinds, which lights nothing.
#pragma once

#include "actors/Actor.h"

#include <new>

class CLight : public CActor
{
public:
    enum Kind
    {
        STATIC_POINT,
        ACCENT,
        AMBIENT,
        STATIC_SUN,
        DYNAMIC_POINT,
        SLOW_DYNAMIC_POINT,
        DYNAMIC_DIRECTIONAL,
    };

    explicit CLight(Kind kind) : m_Kind(kind) {}

    static CActor* MakeStaticPointLight() { return new (std::nothrow) CLight(STATIC_POINT); }
    static CActor* MakeAccentLight() { return new (std::nothrow) CLight(ACCENT); }
    static CActor* MakeAmbientLight() { return new (std::nothrow) CLight(AMBIENT); }
    static CActor* MakeStaticSun() { return new (std::nothrow) CLight(STATIC_SUN); }
    static CActor* MakeDynamicPointLight() { return new (std::nothrow) CLight(DYNAMIC_POINT); }
    static CActor* MakeSlowDynamicPointLight() { return new (std::nothrow) CLight(SLOW_DYNAMIC_POINT); }
    static CActor* MakeDynamicDirectionalLight() { return new (std::nothrow) CLight(DYNAMIC_DIRECTIONAL); }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    float   Strength() const override { return m_Strength; }
    void    SetStrength(float strength) override { m_Strength = strength; }
    fcolor3 Color() const override { return m_Color; }
    void    SetColor(const fcolor3& c) override { m_Color = c; }
    fcolor3 SpecularColor() const { return m_Specular; }
    void    SetSpecularColor(const fcolor3& c) { m_Specular = c; }

    Kind    m_Kind;
    fcolor3 m_Color{1.0f, 1.0f, 1.0f};
    fcolor3 m_Specular{1.0f, 1.0f, 1.0f};
    float   m_Strength = 1.0f;
};
