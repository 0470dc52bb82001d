// What particles and swooshes ask of the actors that spawn, carry or follow
// them: hot points, frames and velocity. Particles include this header only,
// never the actor's class headers; the actor library answers it
// (actors/ParticleActorServices.cpp). Each is one call per emitter or
// swoosh, or once as a particle starts.
#pragma once

#include "base/safe_ptr.h"
#include "base/x_math.h"

class CActor;
class CCollision;
class CEmit;
class CParticle;

namespace ParticleActorServices
{
// The index of the actor type's hot point of that name; -1 for none.
int HotPointIndex(const CActor& actor, const char* name);
// The actor's hot point matrix (CActor::GetHotPoint).
void HotPoint(const CActor& actor, int index, matrix4& out);
// Where a spawn follows the actor: its hot point when the actor's type has
// that index, else the actor's own frame (recomputed first when stale).
void FollowFrame(const CActor& actor, int hotPoint, matrix4& out);
// The actor's physics velocity (zero without physics) and its position.
vector3 Velocity(const CActor& actor);
vector3 Position(const CActor& actor);
// Points a safe pointer at the actor (null lets go): linking it into the
// actor's ring needs the whole actor class.
void Follow(safe_ptr<CActor>& pointer, CActor* actor);
// A following emitter joins or leaves the actor's owned particles
// (CActor::AddFollowingParticle, CActor::ParticleFollowingRemove).
void AddFollowingParticle(CActor& actor, CEmit& emit);
void ParticleFollowingRemove(CActor& actor, CEmit& emit);
// The hit actor's answer to a particle that hit it: nonzero raises the
// particle's collision links (CActor::HandleCollisionFromParticle).
int HandleCollisionFromParticle(CActor& actor, CParticle& particle, const CCollision& hit);
// Whether the actor's own collision blocks a sphere moving from start.
bool BlocksSphere(const CActor& actor, const vector3& start, const vector3& move, float radius);
} // namespace ParticleActorServices
