// The actor's default reactions to damage and death, being held and
// released, reset, turned on and off, picked up, and playing a sound. Each
// raises its link cause so that level scripts can react without code.
#include "actors/Actor.h"
#include "actors/ActorLinks.h"
#include "actors/ActorTimers.h"
#include "actors/DamageInfo.h"
#include "actors/behaviours/ActorHealth.h"
#include "actors/behaviours/ActorRecords.h"
#include "actors/behaviours/PlatformBehaviour.h"
#include "base/x_printf.h"
#include "base/x_stdio.h"
#include "collision/AngularPhysics.h"
#include "collision/BasicPhysics.h"
#include "collision/HeldPhysicsBehaviour.h"
#include "debug/DebugSettings.h"

namespace
{
// The narrative debug channel: printed only while narration is switched on.
void Narrate(const char* text)
{
    if (DebugSettings::Narrative.m_Narrate)
        x_printf("%s\n", text);
}

CActorTimers* FindTimers(const CActor& actor)
{
    return static_cast<CActorTimers*>(actor.FindBehaviour(CActorBehaviour::KIND_UPDATED, CActorTimers::m_Id));
}
} // namespace

void CActor::HandleDamage(CDamageInfo& info, int raiseCauses)
{
    CActorHealth* health = CActorHealth::Find(*this);
    if (IsHidden() || !health)
        return;
    float h = health->m_Health;
    // A negative amount heals: -10 on a health of 50 asks for 60. It is handled ahead of the other
    // tests, so neither the not-damageable flag, the damage kind nor the immunity timer blocks
    // healing.
    if (info.m_Amount < 0.0f)
    {
        health->SetHealth(h - info.m_Amount, 1, 1);
        return;
    }
    if ((m_PublicSettings & PUBLIC_NOT_DAMAGEABLE) || !health->IsDamagedByKind(info.m_Kind))
        return;
    // The minimum itself still hurts: with a minimum of 5, an amount of 4.9 is ignored and 5 goes
    // through. Ignored damage does not start the immunity timer.
    if (info.m_Amount < health->m_MinimumDamage)
    {
        if (info.m_Amount > 0.0f)
            Narrate(fs("%s shrugs off %3.1f damage.", IdText(), double(info.m_Amount)));
        return;
    }
    if (health->m_ImmunityTimer != 0.0f)
        return;
    // Taken before the health changes, so that an actor already at 0 does not die a second time.
    bool wasDead = h <= 0.0f;
    health->SetHealth(h - info.m_Amount, 1, 0);
    if (!wasDead)
        Narrate(fs("%s lost %4.1f health, now %4.1f.", IdText(), double(info.m_Amount), double(health->m_Health)));
    // Set before the causes are raised, so a nonzero delay already shields the actor from damage
    // dealt by their reactions.
    health->m_ImmunityTimer = health->m_DamageDelay;
    if (raiseCauses)
    {
        // Decided before the damage cause runs, since its reactions could change the health.
        // Without raiseCauses, HandleDeath is not called either, even when the health reaches 0.
        bool justDied = health->m_Health <= 0.0f && !wasDead;
        HandleCause(CAUSE_DAMAGED, info.m_pSourceActor, &info);
        if (justDied)
            HandleDeath();
    }
}

void CActor::HandleDeath()
{
    HandleCause(CAUSE_DEATH, nullptr, nullptr);
    Narrate(fs("%s died.", IdText()));
}

void CActor::Hold(float seconds)
{
    bool wasHeld = (m_PublicSettings & PUBLIC_HELD) != 0;
    m_StateFlags &= u16(~STATE_MOVED);
    // Zero releases the actor, a positive value holds it for that many seconds, and a negative
    // value holds it with no time limit.
    if (seconds == 0.0f)
    {
        Release();
        return;
    }
    m_PublicSettings |= PUBLIC_HELD;
    if (seconds > 0.0f)
        CActorTimers::AddTimers(*this)->SetHoldTimer(*this, seconds);
    else
    {
        if (CActorTimers* timers = FindTimers(*this))
            timers->SetHoldTimer(*this, -1.0f);
        m_PrivateFlags &= ~u32(PRIVATE_HOLD_TIMER);
    }
    // The flag keeps a second Hold from adding the held physics again; Release clears it.
    if (!(m_PrivateFlags & PRIVATE_HELD_PHYSICS))
    {
        CActorHeldPhysicsBehaviour::AddActorHeldPhysics(*this);
        m_PrivateFlags |= PRIVATE_HELD_PHYSICS;
    }
    // The platform takes the place where it is held as its new base position.
    if (CPlatformBehaviour* platform = CPlatformBehaviour::Find(*this))
        platform->m_BasePosition = m_Position;
    if (!wasHeld)
        HandleHold();
}

void CActor::Release()
{
    if (!(m_PublicSettings & PUBLIC_HELD))
        return;
    m_PublicSettings &= ~u32(PUBLIC_HELD);
    if (CActorTimers* timers = FindTimers(*this))
        timers->SetHoldTimer(*this, 0.0f);
    CActorHeldPhysicsBehaviour::RemoveActorHeldPhysics(*this);
    m_PrivateFlags &= ~u32(PRIVATE_HELD_PHYSICS | PRIVATE_HOLD_TIMER);
    m_StateFlags &= u16(~STATE_MOVED);
    if (m_pPhysics)
        m_pPhysics->m_Velocity.Zero();
    if (m_pAngularPhysics)
        for (float& v : m_pAngularPhysics->m_Velocity)
            v = 0.0f;
    // Raised last, when the flags, timer, held physics and velocities are already cleared, so a
    // handler may hold the actor again without this method undoing it.
    HandleRelease();
}

void CActor::Reset()
{
    m_StateFlags &= u16(~STATE_MOVED);
    // Recharging links may all fire again at once.
    if (m_pLinks)
        m_pLinks->m_Recharging.clear();
    // Without recorded initial values the actor is reset where it stands.
    if (CActorInitialValues* initial = CActorInitialValues::Find(*this))
    {
        SetPosition(initial->m_SavedPosition);
        SetRotations(initial->m_SavedAngles);
    }
    ResetMachineParts();
    SetActive(1);
    ResetBehaviours();
    if (m_pAngularPhysics)
        for (int i = 0; i < 3; i++)
            m_pAngularPhysics->m_Velocity[i] = m_pAngularPhysics->m_Torque[i] = 0.0f;
    if (m_pPhysics)
        m_pPhysics->m_Velocity.Zero();
    m_Movement.Zero();
    m_JustReset = 1;
    // Links react only after position, behaviours and motion are back in their reset state.
    HandleCause(CAUSE_RESET, nullptr, nullptr);
}

void CActor::PickUp(CActor& what)
{
    // The item reacts before the one picking it up, so the second handler sees any changes the
    // first made.
    what.HandleBeingPickedUp(*this);
    HandlePickUp(what);
}

void CActor::HandlePlayedSound(const CSoundInfo&, int, int count, int started)
{
    if (started && count >= 1)
        m_PrivateFlags |= PRIVATE_WANTS_UPDATE_STATUS;
}
