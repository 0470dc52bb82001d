// Enemies placed in the arena around the player's view for the targeting
// tests and benchmark: plain enemy AIs with a solid sphere, each at a yaw
// (degrees) from the camera's view and a distance along it.
#pragma once

#include "ArenaWorld.h"
#include "ai/BaseEnemyAI.h"
#include "cameras/Camera.h"
#include "player/CorvaneCameraBehavior.h"

#include <cmath>

namespace
{
struct TargetingRig : ArenaWorld
{
    // The camera levelled (as stick 2 would) and settled behind the player,
    // so that enemies along its view stand clear of the floor.
    TargetingRig() : ArenaWorld(WITHOUT_SCRIPT)
    {
        Frames(30);
        if (player && player->CorvaneCameraBehavior())
            player->CorvaneCameraBehavior()->SetPitch(0.18f);
        Frames(30);
    }
    CCamera* Camera() const { return player ? player->Camera() : nullptr; }
    vector3  View() const
    {
        matrix4 v2w;
        Camera()->GetViewToWorldMatrix(v2w);
        vector3 n = v2w.GetRow(2);
        n.Normalize();
        return n;
    }
    vector3 Eye() const { return Camera()->ObjectToWorld().GetTranslation(); }
    // The view turned about the vertical by degrees, as the auto-aim turns its vector.
    vector3 Turned(float degrees) const
    {
        const vector3 n = View();
        const float   b = degrees * X_DEG_TO_RAD;
        return vector3(std::cos(b) * n.x + std::sin(b) * n.z, n.y, std::cos(b) * n.z - std::sin(b) * n.x);
    }
    CBaseEnemyAI* Enemy(float degrees, float distance, float radius = 0.3f)
    {
        CBaseEnemyAI* e = new CBaseEnemyAI;
        level.SpawnActor(e, nullptr);
        e->m_TypeFlags = 1;
        e->SetPosition(Eye() + Turned(degrees) * distance);
        e->SetCollision(radius, 1);
        e->SetCollides(true);
        return e;
    }
};
} // namespace
