// A light actor of a level. Only the class and its kinds exist so far; what
// each kind lights comes with the world code.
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

    Kind m_Kind;
};
