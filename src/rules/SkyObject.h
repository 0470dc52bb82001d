// The sky: a mesh kept centred on the current camera (plus its offsets) and
// drawn under its own render order, without shadows. Levels place it as
// "Sky".
#pragma once

#include "actors/Actor.h"

#include <new>

struct CProperty;

class CSkyObject : public CActor
{
public:
    static CActor* Make() { return new (std::nothrow) CSkyObject; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void Render() override;
    bool ParseProperty(CTextFileParser& parser) override;
    // The render order is the low byte of "SkyR" less 128.
    void Setup() override;

    float m_X = 0.0f, m_Y = 0.0f, m_Z = 0.0f; // from the camera
    s32   m_RenderSetting = 0;                // "SkyR"

    static const CProperty MemberProperties[];
};
