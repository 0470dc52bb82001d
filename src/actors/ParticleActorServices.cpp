/*
 * Gives particle code free functions over CActor for reading its position, velocity and hot
 * points, registering followers and testing collisions. Several pass straight through; others
 * supply a fallback when the actor has no type, hot points or physics.
 */
#include "particles/ParticleActorServices.h"

#include "actors/Actor.h"
#include "actors/ActorTypeInfo.h"
#include "actors/HotPoints.h"
#include "collision/BasicPhysics.h"
#include "collision/Collision.h"

namespace ParticleActorServices
{
int HotPointIndex(const CActor& actor, const char* name)
{
    const CActorTypeInfo* type = actor.ActorTypeInfo();
    return type ? type->FindHotPointIndex(name) : -1;
}

// The index must be a valid one for this actor's type, not the -1 of a failed HotPointIndex; the
// cast to a signed byte checks nothing.
void HotPoint(const CActor& actor, int index, matrix4& out) { actor.GetHotPoint((signed char)index, out); }

void FollowFrame(const CActor& actor, int hotPoint, matrix4& out)
{
    // The index comes from data: one the actor's type does not have follows
    // the actor itself, as the spawn places it.
    const CActorTypeInfo* type      = actor.ActorTypeInfo();
    const CHotPoints*     hotPoints = type ? type->m_pHotPoints : nullptr;
    // With three hot points, index 2 is used, while 3 and -1 fall to the actor's own transform.
    if (hotPoint >= 0 && hotPoints && hotPoint < hotPoints->Count())
        actor.GetHotPoint((signed char)hotPoint, out);
    else
        out = actor.ObjectToWorld();
}

vector3 Velocity(const CActor& actor) { return actor.m_pPhysics ? actor.m_pPhysics->m_Velocity : CActor::m_ZeroVector; }

vector3 Position(const CActor& actor) { return actor.m_Position; }

void Follow(safe_ptr<CActor>& pointer, CActor* actor) { pointer = actor; }

void AddFollowingParticle(CActor& actor, CEmit& emit) { actor.AddFollowingParticle(&emit); }

void ParticleFollowingRemove(CActor& actor, CEmit& emit) { actor.ParticleFollowingRemove(&emit); }

int HandleCollisionFromParticle(CActor& actor, CParticle& particle, const CCollision& hit)
{
    return actor.HandleCollisionFromParticle(particle, hit);
}

// Only the yes or no leaves here; the hit details are dropped.
bool BlocksSphere(const CActor& actor, const vector3& start, const vector3& move, float radius)
{
    CCollision hit;
    return actor.FindClosestBlockingCollisionFromSphere(hit, start, move, radius);
}
} // namespace ParticleActorServices
