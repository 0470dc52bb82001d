/*
 * Carries a weapon from being thrown to lying still, and from there to being taken or fading. Drop
 * gives it physics and starts the dropping mode; collisions tip it over and mark it as landed, and
 * the mode's advance then waits for it to slow down before choosing idle or fade-out. Being picked
 * up hides the actor and sets a flag, and Update ends it later.
 */
#include "rules/DroppedWeapon.h"

#include "actors/ActorLinks.h"
#include "actors/behaviours/ActorSounds.h"
#include "collision/BasicPhysics.h"
#include "collision/Collision.h"
#include "data/TextFileParser.h"
#include "rules/ActorAs.h"
#include "rules/CharacterServices.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CDroppedWeapon::MemberProperties[] = {
           {"WTyp", CProperty::TYPE_INT, int(offsetof(CDroppedWeapon, m_PickupType)), nullptr},
           {"AmAm", CProperty::TYPE_INT, int(offsetof(CDroppedWeapon, m_AmmoAmount)), nullptr},
           {"PkUp", CProperty::TYPE_BOOL, int(offsetof(CDroppedWeapon, m_CanBePickedUp)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

const CActorModeInfo CDroppedWeapon::m_ModeTable[] = {
    {MODE_IDLE, "Idle", &IdleSetup, &IdleAdvance, &IdleExit, 100, 0, nullptr},
    {MODE_FADE_OUT, "FadeOut", &FadeOutSetup, &FadeOutAdvance, &FadeOutExit, 100, 0, nullptr},
    {MODE_DROPPING, "Dropping", &DroppingSetup, &DroppingAdvance, &DroppingExit, 100, 0, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};

namespace
{
bool HasPendingLinkEvents(const CActor& actor) { return actor.m_pLinks && !actor.m_pLinks->m_PendingEvents.IsEmpty(); }

void PlayAt(CActor& owner, const CSoundInfo& sound, const vector3& position, const u32* material)
{
    CActorSounds* sounds = CActorSounds::AddSounds(owner);
    if (!sounds)
        return;
    // The sound is loaded first, then given its position and material, and only then played, so it
    // starts with both in place.
    sounds->LoadSound(sound, 0);
    sounds->m_Sounds.SetPosition(sound, position);
    if (material)
        sounds->m_Sounds.SetMaterialType(sound, *material);
    sounds->m_Sounds.PlayASound(sound, nullptr);
}
} // namespace

CDroppedWeapon::CDroppedWeapon() { InitializePickup(); }

void CDroppedWeapon::InitializePickup()
{
    m_PickupType       = PICKUP_NONE;
    m_AmmoAmount       = 0;
    m_CanBePickedUp    = 0;
    m_DropSoundPending = 0;
    m_Landed           = 0;
    m_PickedUp         = 0;
    SetMode(MODE_IDLE);
}

bool CDroppedWeapon::ParseProperty(CTextFileParser& parser)
{
    // The table covers the plain number and flag fields; the two sounds arrive as text that must
    // be parsed, so they are read by hand.
    if (parser.GetProperty(this, MemberProperties))
        return true;
    x_std::string text;
    if (parser.Get("DSnd", &text))
    {
        m_DropSound.Parse(text.c_str());
        return true;
    }
    if (parser.Get("PSnd", &text))
    {
        m_PickupSound.Parse(text.c_str());
        return true;
    }
    return CPickup::ParseProperty(parser);
}

void CDroppedWeapon::Setup()
{
    CActor::Setup();
    if (m_CanBePickedUp)
    {
        // The type flag and ghost mask are derived from m_CanBePickedUp here, so changing that
        // field later leaves them out of step until Setup runs again.
        m_TypeFlags |= TYPE_CAN_BE_PICKED_UP;
        m_GhostMask = GHOST_PICKUP;
    }
    else
    {
        m_TypeFlags &= ~TYPE_CAN_BE_PICKED_UP;
        m_GhostMask = 0;
    }
}

void CDroppedWeapon::Drop(const vector3& velocity)
{
    SetCollides(true);
    AddPublicSetting(PUBLIC_GRAVITY);
    SetGravityEffect(1.0f);
    SetFriction(1.0f);
    AddPhysics();
    // Without physics the weapon gets no velocity, and AdvanceDroppingMode then takes its speed as
    // 0.
    if (m_pPhysics)
    {
        m_pPhysics->m_Velocity = velocity;
        m_pPhysics->SetMass(5.0f);
    }
    m_SolidMask        = DROPPED_SOLID;
    m_DropSoundPending = 1;
    m_Landed           = 0;
    SetMode(MODE_DROPPING);
}

void CDroppedWeapon::Update(float dt)
{
    CActor::Update(dt);
    // Taken: it goes once the events its pickup started have run.
    if (m_PickedUp && !HasPendingLinkEvents(*this))
        End();
}

bool CDroppedWeapon::CanBePickedUp(const CActor& by) const
{
    if (!m_CanBePickedUp || !(by.m_TypeFlags & KIND_PLAYER))
        return false;
    return CharacterServices::WantsWeaponPickup(by, m_PickupType, m_AmmoAmount);
}

void CDroppedWeapon::HandleBeingPickedUp(CActor& by)
{
    // The actor lives on while its link events are pending, so a second call can still come; this
    // keeps the weapon and ammo from being handed over twice.
    if (m_PickedUp)
        return;
    CActor::HandleBeingPickedUp(by);
    if (m_PickupSound.m_SoundId != -1)
        PlayAt(by, m_PickupSound, m_Position, nullptr);
    CharacterServices::PickupWeaponPickup(by, m_PickupType, m_AmmoAmount);
    SetRendered(0);
    m_PickedUp = 1;
}

void CDroppedWeapon::HandleCollisionToActor(CActor& other, CCollision& c, CCollisionResponse& response)
{
    CActor::HandleCollisionToActor(other, c, response);
    // Touching a player or character neither tips the weapon nor counts as landing.
    if (!m_pMode || m_pMode->m_CurrentId != MODE_DROPPING || (other.m_TypeFlags & (KIND_PLAYER | KIND_CHARACTER)))
        return;
    // It tips onto whichever side it leans to.
    radian3 r;
    GetRotations(&r);
    r.pitch            = 0.0f;
    const float roll   = x_ModAngle2(r.roll);
    const float target = roll > 0.0f ? X_HALF_PI : -X_HALF_PI;
    // Each contact closes 30% of the gap to a quarter turn on the leaning side. A roll of 0.5 has
    // the target 1.571 and becomes 0.821, then 1.046 at the next contact; a roll of exactly 0 goes
    // to the negative side.
    r.roll             = roll + 0.3f * (target - roll);
    SetRotations(r);
    m_Landed = 1;
    // Hitting something other than the world, or a contact without a material, leaves the sound
    // pending for a later hit.
    if (m_DropSoundPending && c.m_Material && (other.m_TypeFlags & KIND_WORLD))
    {
        if (m_DropSound.m_SoundId != -1)
        {
            const u32 material = c.m_MaterialType;
            PlayAt(*this, m_DropSound, m_Position, &material);
        }
        m_DropSoundPending = 0;
    }
}

void CDroppedWeapon::Settle()
{
    RemovePublicSetting(PUBLIC_GRAVITY);
    SetGravityEffect(0.0f);
    if (m_pPhysics)
        m_pPhysics->SetMass(0.0f);
    m_SolidMask = 0;
    // The speed must be read before this runs. The pointer is cleared because other methods test
    // it before use.
    delete m_pPhysics;
    m_pPhysics = nullptr;
}

void CDroppedWeapon::AdvanceDroppingMode(float)
{
    // Speed alone is not enough: a weapon thrown straight up is almost still at the top of its
    // flight.
    if (!m_Landed)
        return;
    const float speed2 = m_pPhysics ? m_pPhysics->m_Velocity.LengthSquared() : 0.0f;
    if (speed2 >= kRestSpeedSquared)
        return;
    if (m_CanBePickedUp)
    {
        SetMode(MODE_IDLE);
        Settle();
    }
    else
    {
        SetMode(MODE_FADE_OUT);
        Settle();
        AddPublicSetting(PUBLIC_NEVER_UPDATES);
    }
}

void CDroppedWeapon::SetupFadeOutMode()
{
    m_SolidMask = 0;
    SetGravityEffect(0.0f);
}

void CDroppedWeapon::AdvanceFadeOutMode(float)
{
    if (!m_pMode || m_pMode->m_TimeInMode <= kFadeDelay)
        return;
    // Each call covers 4% of the way to 0.02, whatever the time step: 1.0 becomes 0.9608, then
    // 0.9232. Alpha nears 0.02 from above without passing it, so kEndAlpha has to stay above 0.02
    // for the end to be reached.
    const float alpha = Alpha() + 0.04f * (0.02f - Alpha());
    SetAlpha(alpha);
    if (alpha < kEndAlpha)
        End();
}
