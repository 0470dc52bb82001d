/*
 * Installs a geometry on an actor and advances it on each update, then hands the results to the
 * actor: time events, root movement, root turn, end of animation and, last, refreshed collision
 * geometry. The geometry pointer lives in the actor and is read afresh each time, so the same
 * behaviour carries on after a swap.
 */
#include "actors/behaviours/ActorUpdateGeometryBehaviour.h"

#include "actors/Actor.h"
#include "actors/ActorProfiling.h"
#include "debug/DebugEventTimers.h"
#include "render/Geometry.h"

const char  CActorUpdateGeometryBehaviour::m_IdPlaceholder = 0;
const void* CActorUpdateGeometryBehaviour::m_Id            = &CActorUpdateGeometryBehaviour::m_IdPlaceholder;

CActorUpdateGeometryBehaviour* CActorUpdateGeometryBehaviour::AddActorUpdateGeometry(CActor& actor, CGeometry* g)
{
    if (actor.m_pGeometry && actor.m_pGeometry != g)
    {
        // The actor owns its geometry. Clearing the pointer matters when g is null, as the
        // function then returns with nothing installed.
        delete actor.m_pGeometry;
        actor.m_pGeometry = nullptr;
    }
    // Passing the geometry already in place also gives null, so null does not mean that the actor
    // lacks the behaviour.
    if (!g || g == actor.m_pGeometry)
        return nullptr;
    actor.m_pGeometry = g;
    // One behaviour serves every geometry the actor gets: a second one would
    // advance the new geometry twice a frame.
    if (CActorBehaviour* b = actor.FindBehaviour(KIND_UPDATED, m_Id))
        return static_cast<CActorUpdateGeometryBehaviour*>(b);
    return static_cast<CActorUpdateGeometryBehaviour*>(actor.AddBehaviour(new CActorUpdateGeometryBehaviour));
}

void CActorUpdateGeometryBehaviour::Update(CActor& actor, float dt)
{
    CGeometry* g = actor.m_pGeometry;
    if (!g)
        return;
    float previous = 0.0f, current = 0.0f;
    {
        ActorProfiling::CTiming timing(actor, DebugEventTimers::MeshUpdateTimer);
        g->Update(dt, &previous, &current);
    }

    if (CMesh* mesh = g->m_pMesh)
    {
        // The finished flag lets the end be reported once, until something sets it back to 0. The
        // report itself waits until the events and root motion of this step are applied.
        bool ended = false;
        if (actor.m_AnimationFinished == 0 && mesh->GetAnimReachedEnd())
        {
            ended                     = true;
            actor.m_AnimationFinished = 1;
        }
        if (actor.m_pTimeEvents)
        {
            ActorProfiling::CTiming timing(actor, DebugEventTimers::LinksTimer);
            CActor::UpdateAnimationTimeEvents(actor, previous, current, mesh->GetCurrentAnimation());
        }
        if (actor.m_StateFlags & CActor::STATE_ROOT_TRANSLATES)
        {
            vector3 t(0.0f, 0.0f, 0.0f);
            mesh->GetRelativeRootTranslate(t);
            actor.HandleRootTranslate(t);
        }
        if (actor.m_StateFlags & CActor::STATE_ROOT_ROTATES)
        {
            quaternion q;
            q.Identity();
            mesh->GetRelativeRootRotate(q);
            const CActor::CRotation& rotation = actor.m_Rotation;
            // Angles become a quaternion so that both ways of storing a rotation combine alike.
            quaternion a = rotation.m_UsesQuaternion ? rotation.m_Quaternion : quaternion(rotation.m_Angles);
            // The order counts, because quaternion products do not commute.
            quaternion r = q * a;
            // The result feeds the next update, so rounding errors would build up without this.
            r.Normalize();
            actor.SetRotation(r);
        }
        if (ended)
            actor.HandleEndOfAnimation();
    }
    actor.RefreshCollisionGeometry();
}
