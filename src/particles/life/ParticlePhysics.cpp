// The small rigid-body step of "PHYSICS" particles: the start-up that turns
// spawn-time values into the motion frame, forces, the position step (with
// collision), rotation and the world matrix; and placing and pushing them.
#include "particles/Emit.h"
#include "particles/PartDef.h"
#include "particles/Particle.h"
#include "particles/ParticleActorServices.h"
#include "particles/look/ParticleAlign.h"

#include <algorithm>
#include <cmath>

namespace
{
// The angles of a rotation matrix, the inverse of the particle rotation.
radian3 PhysicsRotationAngles(const matrix4& m)
{
    // Rounding can push the sine slightly past 1, where x_asin has no answer.
    float r2y = m.m[2][1];
    r2y       = r2y < -1.0f ? -1.0f : (r2y > 1.0f ? 1.0f : r2y);
    radian3     a(x_asin(-r2y), 0.0f, 0.0f);
    const float c = x_cos(a.pitch);
    // With the pitch near 90 degrees yaw and roll turn about the same axis and can't be told
    // apart, so yaw stays 0 and roll takes the whole turn.
    if (c > 0.0001f || c < -0.0001f)
    {
        a.yaw  = x_atan2(m.m[2][0], m.m[2][2]);
        a.roll = x_atan2(m.m[0][1], m.m[1][1]);
    }
    else
        a.roll = x_atan2(m.m[0][2], m.m[0][0]);
    return a;
}

// (u, v) turned by a about the axis they span; the y axis turns the other way.
void TurnPair(float& u, float& v, float a, bool aboutY)
{
    float s, c;
    x_sincos(a, s, c);
    // Turning (1, 0) by 90 degrees gives (0, 1), or (0, -1) about y. Both results are needed
    // before u is overwritten.
    const float nu = aboutY ? u * c + v * s : u * c - v * s;
    const float nv = aboutY ? v * c - u * s : u * s + v * c;
    u              = nu;
    v              = nv;
}

// About z, then x, then y.
void TurnZXY(vector3& v, const vector3& angles)
{
    TurnPair(v.x, v.y, angles.z, false);
    TurnPair(v.y, v.z, angles.x, false);
    TurnPair(v.x, v.z, angles.y, true);
}

vector3 FollowedActorVelocity(const CActor& actor) { return ParticleActorServices::Velocity(actor); }

// Needs a limit of 0 or more; the callers test for that, since a negative one means no limit.
float ClampToLimit(float v, float limit) { return v < -limit ? -limit : (v > limit ? limit : v); }
} // namespace

// Overwrites the whole matrix, translation included, so the position has to be set afterwards.
void CParticle::SetRotationZOnly(matrix4& m, float a)
{
    float s, c;
    x_sincos(a, s, c);
    m.Identity();
    m.m[0][0] = c;
    m.m[0][1] = s;
    m.m[1][0] = -s;
    m.m[1][1] = c;
}

// Runs once, on the first physics step, and turns the spawn's velocity, acceleration and angles
// into the frame the particle will move in. Running it again would turn them twice.
void CParticle::PhysicsStartUp(bool follows)
{
    const CPartDef& def = *m_pPartDef;
    radian3         a(0.0f, 0.0f, 0.0f);
    // A free particle starts from the world matrix of its first advance, a following one from its
    // base within the followed frame. A follower without a base keeps its spawn values.
    if (!follows || (m_Flags & PF_BASE_SET))
    {
        matrix4 m       = follows ? m_BaseMatrix : m_Matrix;
        m_LocalPosition = m.GetTranslation();
        m.SetTranslation(vector3(0.0f, 0.0f, 0.0f));
        m_Velocity     = m.TransformDirection(m_Velocity);
        m_Acceleration = m.TransformDirection(m_Acceleration);
        a              = PhysicsRotationAngles(m);
    }
    // Tiny angles are rounding noise. Leaving them out keeps m_Rotation at exactly 0, which
    // AdvancePhysics tests to choose the cheaper rotation paths.
    if (std::fabs(a.pitch) >= 0.00001f)
        m_Rotation.pitch += a.pitch;
    if (std::fabs(a.yaw) >= 0.00001f)
        m_Rotation.yaw += a.yaw;
    if (std::fabs(a.roll) >= 0.00001f)
        m_Rotation.roll += a.roll;
    if (def.Flag(CPartDef::PDF_FACE_AWAY_FROM_PARENT) && m_pParent)
    {
        matrix4 f;
        // Faces from the frame's origin towards the particle, so m_LocalPosition must be set by
        // now.
        GetMatrixWithZFacingFromPointToPoint(f, vector3(0.0f, 0.0f, 0.0f), m_LocalPosition);
        const radian3 fa = PhysicsRotationAngles(f);
        m_Rotation.pitch += fa.pitch;
        m_Rotation.yaw += fa.yaw;
        m_Rotation.roll += fa.roll;
        m_Velocity     = f.TransformPoint(m_Velocity);
        m_Acceleration = f.TransformPoint(m_Acceleration);
    }
    // A following particle already moves along with its frame, so adding the velocity would count
    // that motion twice.
    if (def.Flag(CPartDef::PDF_ADD_PARENT_VEL) && !(m_Flags & PF_FOLLOWING))
    {
        if (m_pParent)
        {
            if (m_pParent->m_pPartDef && m_pParent->m_pPartDef->Flag(CPartDef::PDF_PHYSICS))
                m_Velocity += m_pParent->m_Velocity;
        }
        else if (IsEmitter())
        {
            const CEmit* emitter = static_cast<const CEmit*>(this);
            if (emitter->m_SpawnVars.m_Follow && emitter->GetActor())
                m_Velocity += FollowedActorVelocity(*emitter->GetActor());
        }
    }
    if (m_Flags & PF_HAS_SPAWN_MATRIX)
        m_SpawnMatrix.SetTranslation(vector3(0.0f, 0.0f, 0.0f));
}

// Brings position, velocity and acceleration from the followed frame into the world. The frame
// must be the last one used, since m_Matrix still holds the orientation it produced.
void CParticle::PhysicsLeaveFrame(const matrix4& frame)
{
    m_LocalPosition = frame.TransformPoint(m_LocalPosition);
    m_Velocity      = frame.TransformDirection(m_Velocity);
    m_Acceleration  = frame.TransformDirection(m_Acceleration);
    // The orientation the frame last gave it, as its own angles.
    m_Rotation = PhysicsRotationAngles(m_Matrix);
}

// t is the particle's scaled age, not a step. Forces come first, then the move with its
// collisions, then rotation, and last the followed frame; if both are given, frame goes before
// position.
void CParticle::AdvancePhysics(float t, const matrix4* frame, const vector3* position)
{
    const CPartDef& def = *m_pPartDef;
    if (def.m_Alignment == CPartDef::COLLIDE)
    {
        m_Flags |= PF_PHYSICS_INIT;
        return;
    }
    const bool follows = frame || position;
    if (!(m_Flags & PF_PHYSICS_INIT))
        PhysicsStartUp(follows);

    const float dt = t - m_PrevAge;
    if (m_Gravity == 0.0f && def.m_Drag == 0.0f && m_Acceleration.x == 0.0f && m_Acceleration.y == 0.0f &&
        m_Acceleration.z == 0.0f)
        m_Displacement = m_Velocity * dt;
    else
    {
        vector3 force = m_Acceleration;
        force.y += m_Gravity;
        // Drag works against the velocity and is divided by the mass, so a mass of 0 gets none.
        if (def.m_Drag != 0.0f && m_Mass > 0.0f)
            force += m_Velocity * (-def.m_Drag * (1.0f / m_Mass));
        // The displacement needs the velocity from before this step. At speed 4 with a force of
        // -10 and dt 0.1 it is 0.4 - 0.05 = 0.35, and the speed then becomes 3.
        m_Displacement = m_Velocity * dt + force * (0.5f * dt * dt);
        m_Velocity += force * dt;
        const float limit = def.m_MaxVelocity;
        // A negative limit means none. The squares are compared first, so the root is taken only
        // when there is something to shorten.
        if (limit >= 0.0f)
        {
            const float speed2 = m_Velocity.LengthSquared();
            if (speed2 > limit * limit)
                m_Velocity *= limit / x_sqrt(speed2);
        }
    }

    SetNewPhyPos(dt);
    // A link may have killed the particle during the move.
    if (!(m_Flags & PF_ALIVE))
        return;

    const vector3& accel   = def.m_RotationalAccel;
    const bool     hasAcc  = def.Flag(CPartDef::PDF_HAS_ROTATIONAL_ACCEL);
    const float    maxRot  = def.m_MaxRotationalVel;
    // The angle counts as well as the speed: a particle that stopped turning still needs its
    // orientation rebuilt, because the matrix is made anew each step.
    const bool     xActive = m_RotVelocity[0] != 0.0f || m_Rotation.pitch != 0.0f || accel.x != 0.0f;
    const bool     yActive = m_RotVelocity[1] != 0.0f || m_Rotation.yaw != 0.0f || accel.y != 0.0f;
    const bool     zActive = m_RotVelocityZ != 0.0f || m_Rotation.roll != 0.0f || accel.z != 0.0f;
    if (xActive || yActive)
    {
        vector3 d(m_RotVelocity[0] * dt, m_RotVelocity[1] * dt, m_RotVelocityZ * dt);
        if (hasAcc)
        {
            d += accel * (0.5f * dt * dt);
            m_RotVelocity[0] += accel.x * dt;
            m_RotVelocity[1] += accel.y * dt;
            m_RotVelocityZ += accel.z * dt;
            if (maxRot >= 0.0f)
            {
                m_RotVelocity[0] = ClampToLimit(m_RotVelocity[0], maxRot);
                m_RotVelocity[1] = ClampToLimit(m_RotVelocity[1], maxRot);
                m_RotVelocityZ   = ClampToLimit(m_RotVelocityZ, maxRot);
            }
        }
        // Wrapping keeps the angles small, so a long spin doesn't lose precision.
        m_Rotation.pitch = x_ModAngle(m_Rotation.pitch + d.x);
        m_Rotation.yaw   = x_ModAngle(m_Rotation.yaw + d.y);
        m_Rotation.roll  = x_ModAngle(m_Rotation.roll + d.z);
        particle_SetRotation(m_Matrix, m_Rotation);
        if (def.m_Alignment == CPartDef::SCREEN)
            m_RotationZ = m_Rotation.roll;
    }
    else if (zActive)
    {
        // Only roll is involved, so the plain z rotation does instead of the full one.
        float d = m_RotVelocityZ * dt;
        if (hasAcc)
        {
            d += 0.5f * accel.z * dt * dt;
            m_RotVelocityZ += accel.z * dt;
            if (maxRot >= 0.0f)
                m_RotVelocityZ = ClampToLimit(m_RotVelocityZ, maxRot);
        }
        m_Rotation.roll = x_ModAngle(m_Rotation.roll + d);
        SetRotationZOnly(m_Matrix, m_Rotation.roll);
        if (def.m_Alignment == CPartDef::SCREEN || def.m_Alignment == CPartDef::COLLIDE)
            m_RotationZ = m_Rotation.roll;
    }
    else if (!follows && (m_Flags & PF_HAS_SPAWN_MATRIX))
        m_Matrix = m_SpawnMatrix;
    else
        m_Matrix.Identity();

    // Set after the rotation branches, since they rebuild the matrix.
    m_Matrix.SetTranslation(m_LocalPosition);
    if (frame)
        m_Matrix = m_Matrix * *frame;
    else if (position)
        m_Matrix.Translate(*position);
    m_Flags |= PF_PHYSICS_INIT;
}

void CParticle::Place(const vector3& pos, const radian3& rot, float scale)
{
    const CPartDef* def = m_pPartDef;
    if (!def)
    {
        // A link event's emitter without a definition is only put there.
        particle_SetRotation(m_Matrix, rot);
        m_Matrix.SetTranslation(pos);
        m_Position = pos;
        return;
    }
    // With a definition, only physics particles can be placed this way; others are left alone.
    if (!def->Flag(CPartDef::PDF_PHYSICS))
        return;
    matrix4 turn;
    particle_SetRotation(turn, rot);
    m_Matrix   = def->m_InitPosMatrix * turn;
    // The angles must be read before the scaling below, because they are taken from a pure
    // rotation.
    m_Rotation = PhysicsRotationAngles(m_Matrix);
    // The fourth row is scaled too, so the offset of the initial position grows along with the
    // particle.
    for (int row = 0; row < 4; row++)
        for (int c = 0; c < 3; c++)
            m_Matrix.m[row][c] *= scale;
    m_Matrix.Translate(pos);
    m_LocalPosition = m_Position = m_Matrix.GetTranslation();
    const vector3 by(rot.pitch, rot.yaw, rot.roll);
    // Same order as the matrix above: the initial rotation first, then the one asked for.
    TurnZXY(m_Acceleration, def->m_InitPosRotation);
    TurnZXY(m_Acceleration, by);
    TurnZXY(m_Velocity, def->m_InitPosRotation);
    TurnZXY(m_Velocity, by);
    m_Velocity *= scale;
    m_Scale.z *= scale;
    if (def->Flag(CPartDef::PDF_IS_3D))
    {
        m_Scale.x *= scale;
        m_Scale.y *= scale;
    }
    // Counts the particle as started, so the next advance neither rebuilds the base nor runs
    // PhysicsStartUp, which would turn the values again. The spawn matrix is dropped so that it
    // can't replace this orientation.
    m_Flags |= PF_ADVANCED | PF_PHYSICS_INIT;
    m_Flags &= ~u32(PF_HAS_SPAWN_MATRIX);
}

// Added as it stands, so for a following particle v is in the followed frame's axes.
void CParticle::AddVelocity(const vector3& v) { m_Velocity += v; }
