/*
 * Moves the camera as a small solid sphere and fades the player, with the weapon in hand, while
 * the camera is close. The constructor runs the setup, which creates the collision part and
 * physics before tuning them. Each update changes the alpha first and then lets the third-person
 * camera do its own work. A requested position becomes a collision move, so the camera may end
 * short of it.
 */
#include "player/CorvaneCamera.h"

#include "collision/BasicPhysics.h"
#include "collision/CollisionGeometry.h"
#include "collision/CollisionSubspace.h"
#include "collision/parts/CollisionPart.h"
#include "player/CorvaneCameraBehavior.h"
#include "player/Player.h"

void CCorvaneCamera::Initialize()
{
    SetCollision(CollisionRadius, 0);
    m_pCollisionGeometry->AddSphereParts(1, 0.0f, *this);
    if (!m_pCollisionGeometry->m_Parts.empty())
    {
        CCollisionPart* part = m_pCollisionGeometry->m_Parts.back();
        part->SetRadius(CollisionRadius);
        part->m_Info.m_Position = vector3(0.0f, 0.0f, 0.0f);
        part->m_Enabled         = 1;
    }
    if (!m_pPhysics)
        AddPhysics();
    m_pPhysics->SetMass(10.0f);
    m_pPhysics->m_GravityEffect = 0.0f;
    m_pPhysics->m_Friction      = 0.0f;
    m_pPhysics->m_Elasticity    = 0.01f;
    SetCollides(true);
    // Blocked by the world and solid actors, never by the player.
    m_SolidMask = 3;
    m_IgnoreMask |= TYPE_PLAYER;
    SetFadeDistance(0.5f, 0.05f);
    m_FadedAlpha = 0.1f;
}

void CCorvaneCamera::Update(float dt)
{
    UpdatePlayerAlpha(dt);
    CThirdPersonCamera::Update(dt);
}

void CCorvaneCamera::UpdatePlayerAlpha(float dt)
{
    CActor* focus = m_FocusActor.get();
    if (!focus || !(focus->m_TypeFlags & TYPE_PLAYER))
        return;
    CPlayer* player = CameraCast<CPlayer>(focus);
    float    height = 0.0f;
    if (player && player->CameraType() == CPlayer::CAMERA_FIRST_PERSON)
        height = player->CurrentProperties().m_FirstPersonCameraHeight;
    else if (player && player->CorvaneCameraBehavior())
        height = player->CorvaneCameraBehavior()->YOffset();
    const vector3 reference = focus->m_Position + vector3(0.0f, height, 0.0f);
    const float   d2        = (m_Position - reference).LengthSquared();
    float         alpha     = focus->Alpha();
    // The step builds on the actor's present alpha, so the fade is gradual: at a rate of 0.05,
    // going from 1 to 0.1 takes 18 units of dt. Squared distances are compared to avoid a root.
    alpha += d2 <= m_FadeDistanceSquared ? -dt * m_FadeRate : dt * m_FadeRate;
    if (alpha <= m_FadedAlpha)
        alpha = m_FadedAlpha;
    else if (alpha > 1.0f)
        alpha = 1.0f;
    focus->SetAlpha(alpha);
    if (CActor* weapon = player ? player->CurrentWeapon() : nullptr)
    {
        weapon->SetAlpha(alpha);
        if (weapon->ChildCount() > 0)
            weapon->m_Children.first()->SetAlpha(alpha);
    }
}

void CCorvaneCamera::SetCameraPosition(vector3 p)
{
    // The difference is added to movement already pending, and Move then carries out the sum.
    m_Movement += p - m_Position;
    CCollisionSubspace subspace;
    Move(subspace);
}
