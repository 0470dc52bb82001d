// A light that travels with the level's camera: each frame it stands far out
// along a fixed direction of the camera's frame, so that it lights the scene
// from the same side of the view whatever the camera does.
#pragma once

#include "base/x_math.h"
#include "world/Light.h"

struct CProperty;

class CAccentLight : public CLight
{
public:
    CAccentLight();
    ~CAccentLight() override {}

    // An accent light: static and accent kind bits.
    static CActor* Make();

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CLight::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void Update(float dt) override;
    bool ParseProperty(CTextFileParser& parser) override;
    void Setup() override;

    static const CProperty MemberProperties[];

    vector3 m_CameraOffset{0.0f, 0.0f, 0.0f};    // in the camera's frame; unit length after Setup
    vector3 m_PlacementOffset{0.0f, 0.0f, 0.0f}; // the unit offset times 1000
};
