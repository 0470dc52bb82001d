#include "collision/physics/BasicPhysicsBehaviour.h"

#include "actors/Actor.h"
#include "actors/ActorModeDetails.h"
#include "actors/behaviours/ActorCarrier.h"
#include "collision/BasicPhysics.h"
#include "collision/FloatingPhysics.h"
#include "collision/physics/GroundInfo.h"
#include "collision/physics/GroundStepper.h"
#include "debug/DebugEventTimers.h"
#include "game/level/Level.h"
#include "render/Geometry.h"
#include "world/ActorRegions.h"
#include "world/Region.h"

const char  CActorBasicPhysicsBehaviour::m_IdPlaceholder = 0;
const void* CActorBasicPhysicsBehaviour::m_Id            = &CActorBasicPhysicsBehaviour::m_IdPlaceholder;

CActorBasicPhysicsBehaviour* CActorBasicPhysicsBehaviour::AddActorBasicPhysics(CActor& actor)
{
    if (actor.m_pPhysics)
        return nullptr;
    actor.m_pPhysics = new CBasicPhysics;
    if (actor.FindBehaviour(KIND_UPDATED, m_Id))
        return nullptr;
    return static_cast<CActorBasicPhysicsBehaviour*>(actor.AddBehaviour(new CActorBasicPhysicsBehaviour));
}

// Flag 2 of the current mode's "m_f" stops gravity and stepping while the
// actor has a mesh.
static bool ModeForbidsGravity(const CActor& a)
{
    return a.m_pGeometry && a.m_pGeometry->m_pMesh && a.m_pMode && a.m_pMode->m_pDetails &&
           (a.m_pMode->m_pDetails->m_Flags & 2);
}

void CActorBasicPhysicsBehaviour::Update(CActor& actor, float dt)
{
    CBasicPhysics* p = actor.m_pPhysics;
    if ((actor.m_PublicSettings & CActor::PUBLIC_HELD) || !p || p->m_InverseMass == 0.0f || actor.DrivingMachinePart())
        return;
    DebugEventTimers::PhysicsTimer.Start();
    CActor::CUpdateInfo& info = CActor::m_CurrentUpdateInfo;
    vector3              g    = actor.m_pLevel ? actor.m_pLevel->m_Properties.m_Gravity : vector3(0.0f, -9.8f, 0.0f);

    if (actor.m_PublicSettings & CActor::PUBLIC_IN_REGIONS)
        if (const CActorRegions* regions =
                static_cast<const CActorRegions*>(actor.FindBehaviour(KIND_UPDATED, CActorRegions::m_Id));
            regions && !regions->m_Regions.empty())
        {
            float depth = 1.0f;
            if (actor.m_pFloatingPhysics && actor.m_pFloatingPhysics->Depth() > 0.0f)
                depth = (actor.m_pFloatingPhysics->Depth() - 0.1f) / 0.20000002f;
            for (const safe_ptr<CActor>& r : regions->m_Regions)
                if (r &&
                    CActor::dynamic_cast_type_is_in_hierarchy(&CRegion::m_dynamic_cast_info, r->dynamic_cast_info()))
                    static_cast<CRegion*>(r.get())->ApplyTo(actor, dt, g, depth * depth);
        }

    const bool gravity = (actor.m_PublicSettings & CActor::PUBLIC_GRAVITY) && !ModeForbidsGravity(actor);
    if (gravity && p->m_GravityEffect != 0.0f && p->m_Mass > 0.0f && p->m_Mass < 1e30f)
    {
        const vector3 g2   = g * p->m_GravityEffect;
        info.m_PhysicsStep = g2 * dt;
        p->m_Velocity += g2 * (p->m_Mass * dt * p->m_InverseMass);
    }

    const CGroundStepper* stepper  = CGroundStepper::Find(actor);
    const bool            stepping = stepper && stepper->m_Stepping;
    if (const CActorCarrier* carried = CActorCarrier::Find(actor);
        carried && carried->m_pCarrier && p->m_Velocity.y <= 0.01f && !stepping)
        actor.m_Movement.y -= 0.1f;

    const CGroundInfo* ground = CGroundInfo::Find(actor);
    if (stepping && (!ground || !ground->m_Tracking || ground->m_HasGround))
    {
        p->m_Velocity -= info.m_PhysicsStep;
        if (p->m_Velocity.y <= 0.001f && p->m_Velocity.y >= -0.001f)
            p->m_Velocity.y = 0.0f;
        info.m_PhysicsStep.Zero();
    }
    else if (!(p->m_Velocity.y < 0.0f))
        info.m_PhysicsStep.Zero();

    p->CorrectSpeed();
    actor.m_Movement += p->m_Velocity * dt;
    DebugEventTimers::PhysicsTimer.TrueEnd();
}
