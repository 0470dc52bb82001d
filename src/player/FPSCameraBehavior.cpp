/*
 * Computes an eye point and a look-at point from the player's position, facing and head pitch, and
 * passes them to the blended camera. Setup finds the player before it calls TurnOn, since TurnOn
 * needs one to measure the starting distance that AdvanceNormalMode later divides by. The two mode
 * functions are listed in m_ModeTable, which the base class gets through ModeTable. Both do
 * nothing without a camera and a player.
 */
#include "player/FPSCameraBehavior.h"

#include "actors/ActorMode.h"
#include "game/level/Level.h"
#include "player/Player.h"

#include <cmath>

// The row with id 0 and no name ends the table, so real modes must have other ids.
const CActorModeInfo CFPSCameraBehavior::m_ModeTable[] = {
    {MODE_NORMAL, "Normal", nullptr, &AdvanceNormalMode, nullptr, 100, 0, nullptr},
    {MODE_DEBUG, "Debug", nullptr, &AdvanceDebugMode, nullptr, 100, 0, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};

namespace
{
// Gives null for a null actor or one that is not a CPlayer. The type test has to come first,
// because static_cast checks nothing.
CPlayer* FPSCameraPlayerOf(CActor* actor)
{
    return actor && CActor::dynamic_cast_type_is_in_hierarchy(&CPlayer::m_dynamic_cast_info, actor->dynamic_cast_info())
               ? static_cast<CPlayer*>(actor)
               : nullptr;
}

// v turned about the unit axis r by the angle a.
vector3 FPSCameraRotateAbout(const vector3& v, const vector3& r, float a)
{
    // The axis must have unit length, or the result is scaled as well as turned. About (1, 0, 0),
    // a quarter turn takes (0, 0, -1) to (0, 1, 0), so a positive angle lifts the view.
    const float c = std::cos(a);
    const float s = std::sin(a);
    return v * c + r.Cross(v) * s + r * (r.Dot(v) * (1.0f - c));
}
} // namespace

CFPSCameraBehavior::CFPSCameraBehavior() { Initialize(); }

CFPSCameraBehavior::~CFPSCameraBehavior() { m_Player = nullptr; }

void CFPSCameraBehavior::Initialize() { m_Player = nullptr; }

// The cast is unchecked and relies on m_Player being filled through SetPlayer, which accepts
// nothing but a CPlayer.
CPlayer* CFPSCameraBehavior::Player() const { return static_cast<CPlayer*>(m_Player.get()); }

void CFPSCameraBehavior::SetPlayer(CPlayer* player) { m_Player = player; }

void CFPSCameraBehavior::Setup()
{
    // A player set beforehand is kept. If the level's first player isn't a CPlayer the pointer
    // stays null, and the mode functions then do nothing.
    if (!Player() && m_pLevel)
        SetPlayer(FPSCameraPlayerOf(m_pLevel->Player(0)));
    CActor::Setup();
    // In place before TurnOn, so the base class finds it there when it switches the behaviour on.
    m_TurnOnTime = 3.0f;
    TurnOn();
    SetMode(MODE_NORMAL);
}

void CFPSCameraBehavior::TurnOn()
{
    const CBlendedCamera* camera = Camera();
    const CPlayer*        player = Player();
    // Measured to the player's position, not the eye. Without a camera or player the old value
    // stays; at its initial 0, AdvanceNormalMode treats the camera as having arrived.
    if (camera && player)
        m_StartDistanceSquared = (camera->m_Position - player->m_Position).LengthSquared();
    CCameraBehavior::TurnOn();
}

void CFPSCameraBehavior::Update(float dt) { CCameraBehavior::Update(dt); }

const CActorModeInfo* CFPSCameraBehavior::ModeTable() const { return m_ModeTable; }

void CFPSCameraBehavior::AdvanceNormalMode(CActor& actor, float)
{
    CFPSCameraBehavior& self   = static_cast<CFPSCameraBehavior&>(actor);
    CBlendedCamera*     camera = self.Camera();
    CPlayer*            player = self.Player();
    // With no weight in the blend there is nothing to contribute, so the work is skipped.
    if (!camera || !player || self.Strength() * self.m_Attenuation <= 0.0f)
        return;
    const CPlayerProperties& properties = player->CurrentProperties();
    vector3                  eye     = player->m_Position + vector3(0.0f, properties.m_FirstPersonCameraHeight, 0.0f);
    // Taken before the eye is moved back below, so progress is measured against the point directly
    // above the player.
    const vector3            d       = camera->m_Position - eye;
    const vector3            forward = player->ForwardInWorld();
    eye -= forward * properties.m_FirstPersonCameraValue;
    const vector3 look = FPSCameraRotateAbout(forward, player->RightwardInWorld(), player->CurrentHeadPitch());
    // 0 while the camera is as far as when turned on, 1 at the eye; turned on
    // at the eye already, it has arrived.
    const float k = self.m_StartDistanceSquared > 0.0f ? 1.0f - d.LengthSquared() / self.m_StartDistanceSquared : 1.0f;
    // If the camera started 4 units away and is now 2 away, k is 1 - 4 / 16 = 0.75 and the target
    // lies 0.1875 ahead of the eye.
    const vector3 target = eye + look * (kLookAhead * k);
    self.SetPosition(eye);
    // With debug drawing on, the camera is left alone and the two points are drawn as spheres
    // instead, so the result can be watched from outside.
    if (!self.m_DebugDrawing)
    {
        self.AddPositionToCamera(eye, CBlendedCamera::PRIORITY_LOW, 0, nullptr);
        camera->SetLookAtPosition(target);
    }
    else if (self.m_pLevel)
    {
        self.m_pLevel->AddSphereDebugMarker(self.m_Position, kDebugRadius, kEyeColour, 0.0f);
        self.m_pLevel->AddSphereDebugMarker(target, kDebugRadius, kTargetColour, 0.0f);
    }
}

void CFPSCameraBehavior::AdvanceDebugMode(CActor& actor, float)
{
    CFPSCameraBehavior& self   = static_cast<CFPSCameraBehavior&>(actor);
    CBlendedCamera*     camera = self.Camera();
    CPlayer*            player = self.Player();
    if (!camera || !player)
        return;
    // Uses a different height from the normal mode and leaves out the head pitch, so the view
    // stays along the player's forward direction.
    const vector3 eye = player->m_Position + vector3(0.0f, player->CurrentProperties().m_CameraYOffset, 0.0f);
    self.AddPositionToCamera(eye, CBlendedCamera::PRIORITY_LOW, 0, nullptr);
    self.SetPosition(eye);
    camera->SetLookAtPosition(eye + player->ForwardInWorld());
    // The flags are added on each call, and nothing in this class takes them off again.
    camera->m_ControlFlags |= DebugControlFlags;
}
