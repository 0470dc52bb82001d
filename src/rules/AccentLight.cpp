/*
 * Keeps a light at a fixed offset in the camera's frame. The offset and colours come from
 * properties, Setup turns the parsed offset into a unit direction and a far placement, and Update
 * applies that placement to the camera each frame. Setup therefore has to run after parsing and
 * before the first Update.
 */
#include "rules/AccentLight.h"

#include "cameras/Camera.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "game/level/Level.h"

#include <cstddef>
#include <new>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CAccentLight::MemberProperties[] = {
           {"CameraOffsetX", CProperty::TYPE_FLOAT, int(offsetof(CAccentLight, m_CameraOffset.x)), nullptr},
           {"CameraOffsetY", CProperty::TYPE_FLOAT, int(offsetof(CAccentLight, m_CameraOffset.y)), nullptr},
           {"CameraOffsetZ", CProperty::TYPE_FLOAT, int(offsetof(CAccentLight, m_CameraOffset.z)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
constexpr s32   kAccentTypeLight       = 0x2000;      // the level's light manager takes it
constexpr u32   kAccentMarkerRed       = 0xFFFF0000u; // ARGB
constexpr float kAccentPlacement       = 1000.0f;
constexpr float kAccentScale           = 1000000.0f;
// Compared with a squared length, so offsets shorter than about 0.032 are refused.
constexpr float kAccentShortestSquared = 0.001f;

// The lowest byte is the first component and the top byte is ignored: 0x00804020 gives about
// 0.125, 0.251 and 0.502.
fcolor3 AccentColorFromBytes(int packed)
{
    const u32 v = u32(packed);
    return fcolor3(float(v & 0xFF) / 255.0f, float((v >> 8) & 0xFF) / 255.0f, float((v >> 16) & 0xFF) / 255.0f);
}
} // namespace

CAccentLight::CAccentLight() { m_TypeFlags |= kAccentTypeLight; }

CActor* CAccentLight::Make()
{
    CAccentLight* light = new (std::nothrow) CAccentLight;
    if (light)
        light->m_Kind = KIND_STATIC | KIND_ACCENT;
    return light;
}

// Each colour change is followed by CalculateColors to bring the derived colours up to date; names
// not matched here go on to CLight.
bool CAccentLight::ParseProperty(CTextFileParser& parser)
{
    if (parser.GetProperty(this, MemberProperties))
        return true;
    int packed = 0;
    if (parser.GetInteger("LightColor", &packed))
    {
        m_Color = AccentColorFromBytes(packed);
        CalculateColors();
        return true;
    }
    if (parser.GetInteger("SpecularColor", &packed))
    {
        m_Specular = AccentColorFromBytes(packed);
        CalculateColors();
        return true;
    }
    return CLight::ParseProperty(parser);
}

// An offset of (0, 3, 4) becomes (0, 0.6, 0.8) and a placement of (0, 600, 800). One that is too
// short keeps its length.
void CAccentLight::Setup()
{
    const float squared = m_CameraOffset.Dot(m_CameraOffset);
    if (squared < kAccentShortestSquared)
        GameServices::LogWarning("Accent light offset too small.");
    else
        m_CameraOffset = m_CameraOffset * (1.0f / x_sqrt(squared));
    m_PlacementOffset = m_CameraOffset * kAccentPlacement;
    SetScale(kAccentScale, kAccentScale, kAccentScale);
    CActor::Setup();
}

void CAccentLight::Update(float dt)
{
    CCamera* camera = m_pLevel ? m_pLevel->Camera(0) : nullptr;
    // Without a camera the base update is skipped as well.
    if (!camera)
        return;
    SetPosition(camera->m_Position + camera->WorldDirection(m_PlacementOffset));
    m_pLevel->AddSphereDebugMarker(camera->m_Position + camera->WorldDirection(m_CameraOffset), 0.1f, kAccentMarkerRed,
                                   0.0f);
    CActor::Update(dt);
}
