/*
 * Runs cheap flag and class tests first and leaves at the first that says yes; an actor that
 * passes none must be within range of the level's camera 0 or, if it asks for that test, on the
 * camera's forward side. The front test flattens the camera's direction to its yaw, so pitch and
 * height do not count. Neither query changes the actor.
 */
#include "rules/ActorUpdateQuery.h"

#include "actors/ActorTypeInfo.h"
#include "actors/engine/Deity.h"
#include "actors/engine/Widget.h"
#include "cameras/Camera.h"
#include "game/level/Level.h"
#include "world/Fog.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kUpdateRange     = 60.0f;
constexpr float kThickFog        = 0.99f;
constexpr float kInFrontSlack    = -1e-5f;
constexpr float kShortVectorSq   = 1e-7f;
constexpr float kShortVectorGrow = 1e6f;

bool IsOfClass(const CActor& actor, const CActor::dynamic_cast_info_type& info)
{
    return CActor::dynamic_cast_type_is_in_hierarchy(&info, actor.dynamic_cast_info());
}

// A very short vector is scaled up before the division: length 0.0001 has the square 1e-8, grows
// to 100 and then comes out as 1. A zero vector is still short after that and is returned as zero,
// so nothing divides by zero.
vector3 Normalised(vector3 v)
{
    float lengthSq = v.x * v.x + v.y * v.y + v.z * v.z;
    if (lengthSq < kShortVectorSq)
    {
        v        = v * kShortVectorGrow;
        lengthSq = v.x * v.x + v.y * v.y + v.z * v.z;
        if (lengthSq < kShortVectorSq)
            return v;
    }
    return v * (1.0f / std::sqrt(lengthSq));
}
} // namespace

namespace ActorUpdateQuery
{
int ShouldActorUpdate(CLevel* level, CActor* actor)
{
    if (!level || !actor)
        return 1;
    CCamera* camera = level->Camera(0);
    if (!camera)
        return 1;
    if (actor->m_Flags & FLAG_DAMAGED)
        return 1;
    const s32 type = actor->m_TypeFlags;
    if ((type & TYPE_ALWAYS_MASK) || type == 0 || (type & TYPE_ALWAYS_80))
        return 1;
    if (IsOfClass(*actor, CWidget::m_dynamic_cast_info) || IsOfClass(*actor, CDeity::m_dynamic_cast_info))
        return 1;
    if (type & TYPE_ALWAYS_2)
        return 1;
    if (actor->m_pTypeInfo && !actor->m_pTypeInfo->m_SplitRegion.empty())
        return 1;

    // Thick fog can only shorten the range: an end at 40 cuts it from 60 to 40, an end at 80
    // leaves 60.
    float       range = kUpdateRange;
    const CFog& fog   = level->m_Properties.m_Fog;
    if ((fog.m_Flags & 1) && fog.m_Thickness > kThickFog && fog.m_EndDistance < kUpdateRange)
        range = fog.m_EndDistance;

    const bool asksInFront = (type & TYPE_UPDATE_IN_FRONT) || (actor->m_Flags & FLAG_UPDATE_IN_FRONT);
    const int  inFront     = asksInFront ? CheckIfActorIsInFrontOfPosition(camera, actor) : 1;

    const matrix4& cameraMatrix = camera->ObjectToWorld();
    const vector3  d(actor->m_Position.x - cameraMatrix.m[3][0], actor->m_Position.y - cameraMatrix.m[3][1],
                     actor->m_Position.z - cameraMatrix.m[3][2]);
    if (d.x * d.x + d.y * d.y + d.z * d.z <= range * range)
        return 1;
    // Out of range, only an actor that asked for the front test can still update; for the others
    // inFront is a filler 1 that must not count.
    return inFront && asksInFront ? 1 : 0;
}
} // namespace ActorUpdateQuery

int CheckIfActorIsInFrontOfPosition(CCamera* camera, CActor* actor)
{
    if (!camera || !actor)
        return 0;
    // Brings the camera's matrices and its view up to date.
    const matrix4& cameraMatrix = camera->ObjectToWorld();
    matrix4        m;
    camera->GetViewToWorldMatrix(m);
    // The clamp keeps a rounding error past 1 from turning asin into NaN. Looking straight up or
    // down leaves no usable yaw, so 0 is taken and forward becomes +z.
    const float   pitch   = std::asin(-std::clamp(m.m[2][1], -1.0f, 1.0f));
    const float   yaw     = std::fabs(std::cos(pitch)) > 0.0001f ? std::atan2(m.m[2][0], m.m[2][2]) : 0.0f;
    const vector3 forward = Normalised(vector3(std::sin(yaw), 0.0f, std::cos(yaw)));
    const vector3 at(cameraMatrix.m[3][0], cameraMatrix.m[3][1], cameraMatrix.m[3][2]);
    // Signed distance along forward: with yaw 0 and the camera at z 10, an actor at z 12 gives 2
    // and one at z 8 gives -2.
    const float   d = forward.x * actor->m_Position.x + forward.y * actor->m_Position.y +
                    forward.z * actor->m_Position.z - (forward.x * at.x + forward.y * at.y + forward.z * at.z);
    return d > kInFrontSlack ? 1 : 0;
}
