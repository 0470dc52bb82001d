// Public settings, distances, and the optional attribute records that are
// made only when a value differs from the default.
#include "actors/Actor.h"
#include "actors/ActorTypeInfo.h"
#include "actors/behaviours/ActorJoystick.h"
#include "collision/AngularPhysics.h"
#include "collision/BasicPhysics.h"
#include "collision/FloatingPhysics.h"
#include "collision/physics/GroundInfo.h"
#include "engine/input/InputManager.h"
#include "game/Game.h"
#include "game/GameControllers.h"
#include "game/GameSettings.h"
#include "game/level/Level.h"
#include "render/ActorDrawInfo.h"
#include "world/ActorRegions.h"

namespace
{
// A large finite distance that takes the place of "no limit", also used when there are no settings
// to read a default from.
constexpr float kUnlimited = 1e28f;

const CGameSettings* Settings() { return g_Game ? g_Game->m_pSettings : nullptr; }

// 0 takes the default, a negative distance is unlimited.
float ChosenDistance(float d, float CGameSettings::*fallback)
{
    if (d < 0.0f)
        return kUnlimited;
    if (d > 0.0f)
        return d;
    // Reached for a distance of 0. The member pointer picks which default to read, so the three
    // distance setters share this one rule: -1 gives 1e28, 40 stays 40, and 0 reads the chosen
    // field.
    const CGameSettings* settings = Settings();
    return settings ? settings->*fallback : kUnlimited;
}
} // namespace

float CActor::Alpha() const { return m_pDrawInfo ? m_pDrawInfo->m_Alpha : 1.0f; }

void CActor::SetAlpha(float alpha)
{
    // An actor without a record already counts as 1.0, so setting 1.0 creates nothing. Once a
    // record exists 1.0 has to be written, or an earlier 0.5 would remain.
    if (m_pDrawInfo || alpha != 1.0f)
        AddDrawInfo()->m_Alpha = alpha;
}

CActorDrawInfo* CActor::AddDrawInfo()
{
    if (!m_pDrawInfo)
    {
        m_pDrawInfo = new CActorDrawInfo;
        // Having a draw record can change how simply the actor renders, so this is evaluated
        // again, but only when the record is made.
        EvaluateRenderSimplicity();
    }
    return m_pDrawInfo;
}

void CActor::SetGravityEffect(float g)
{
    // Zero is stored only if physics already exists, to overwrite an earlier value. Otherwise the
    // record is made first, because m_pPhysics may still be null. Friction and elasticity follow
    // the same rule.
    if (m_pPhysics || g != 0.0f)
    {
        AddPhysics();
        m_pPhysics->m_GravityEffect = g;
    }
}

void CActor::SetFriction(float f)
{
    if (m_pPhysics || f != 0.0f)
    {
        AddPhysics();
        m_pPhysics->m_Friction = f;
    }
}

void CActor::SetElasticity(float e)
{
    if (m_pPhysics || e != 0.0f)
    {
        AddPhysics();
        m_pPhysics->m_Elasticity = e;
    }
}

CFloatingPhysics* CActor::AddFloatingPhysics()
{
    if (!m_pFloatingPhysics)
        m_pFloatingPhysics = new CFloatingPhysics;
    return m_pFloatingPhysics;
}

void CActor::MakeAngularPhysics()
{
    if (!m_pAngularPhysics)
        m_pAngularPhysics = new CAngularPhysics;
}

// The hide, hold, off and collide bits go through the operations that act on
// them; the others are stored and the grids they affect are re-placed.
void CActor::AddPublicSetting(u32 setting)
{
    // The switch compares the whole value, so these cases match only when their bit is passed
    // alone. A combined mask goes to the plain store below; SetPublicSettings is the one that
    // splits several bits.
    switch (setting)
    {
    case PUBLIC_OFF:
        TurnOff();
        return;
    case PUBLIC_HIDDEN:
        // For Hide and Hold, -1.0f switches the state on and 0.0f, used in RemovePublicSetting,
        // switches it off.
        Hide(-1.0f);
        return;
    case PUBLIC_HELD:
        Hold(-1.0f);
        return;
    case PUBLIC_COLLIDES:
        SetCollides(true);
        return;
    }
    m_PublicSettings |= setting;
    if (setting & (PUBLIC_NEVER_UPDATES | PUBLIC_ALWAYS_UPDATES | PUBLIC_NOT_RENDERED | PUBLIC_NO_DISTANCE_FADE))
        SetGridPlacements();
    else if (setting & PUBLIC_IN_REGIONS)
        CActorRegions::AddRegions(*this);
}

void CActor::RemovePublicSetting(u32 setting)
{
    switch (setting)
    {
    case PUBLIC_OFF:
        TurnOn();
        return;
    case PUBLIC_HIDDEN:
        Hide(0.0f);
        return;
    case PUBLIC_HELD:
        Hold(0.0f);
        return;
    case PUBLIC_COLLIDES:
        SetCollides(false);
        return;
    }
    m_PublicSettings &= ~setting;
    if (setting & (PUBLIC_NEVER_UPDATES | PUBLIC_ALWAYS_UPDATES | PUBLIC_NOT_RENDERED | PUBLIC_NO_DISTANCE_FADE))
        SetGridPlacements();
}

void CActor::SetPublicSettings(u32 settings)
{
    u32 old          = m_PublicSettings;
    // XOR leaves the bits that differ: old 0110 and new 0011 give 0101, so the steps below run for
    // just those two.
    u32 changed      = old ^ settings;
    m_PublicSettings = settings;
    // Collision cannot be switched on without collision geometry, so the bit just stored is taken
    // out again.
    if ((changed & PUBLIC_COLLIDES) && !m_pCollisionGeometry)
        m_PublicSettings &= ~u32(PUBLIC_COLLIDES);
    // Each of these is put back first so that its operation sees the change.
    auto restore = [&](u32 bit) { m_PublicSettings = (m_PublicSettings & ~bit) | (old & bit); };
    // If OFF is newly set, restore clears it again, so TurnOff starts from an actor that is still
    // on. The hidden and held bits are handled the same way.
    if (changed & PUBLIC_OFF)
    {
        restore(PUBLIC_OFF);
        if (settings & PUBLIC_OFF)
            TurnOff();
        else
            TurnOn();
    }
    if (changed & PUBLIC_HIDDEN)
    {
        restore(PUBLIC_HIDDEN);
        Hide((settings & PUBLIC_HIDDEN) ? -1.0f : 0.0f);
    }
    if (changed & PUBLIC_HELD)
    {
        restore(PUBLIC_HELD);
        Hold((settings & PUBLIC_HELD) ? -1.0f : 0.0f);
    }
    // Comes after the off, hidden and held steps, so the grids are placed from the final settings.
    if (changed & (PUBLIC_NEVER_UPDATES | PUBLIC_ALWAYS_UPDATES | PUBLIC_NOT_RENDERED | PUBLIC_NO_DISTANCE_FADE))
        SetGridPlacements();
    if (changed & PUBLIC_IN_REGIONS)
        CActorRegions::AddRegions(*this);
}

void CActor::SetNeverUpdates(int on)
{
    if (on)
        m_PublicSettings |= PUBLIC_NEVER_UPDATES;
    else
        m_PublicSettings &= ~u32(PUBLIC_NEVER_UPDATES);
    SetGridPlacements();
}

void CActor::SetUpdateDistance(float d)
{
    m_UpdateDistance = ChosenDistance(d, &CGameSettings::m_DefaultUpdateDistance);
    // Before set-up the distance is only stored. The two draw distance setters below wait for the
    // same flag.
    if (m_PrivateFlags & PRIVATE_SET_UP)
        SetGridPlacements();
}

void CActor::SetNormalDrawDistance(float d)
{
    m_NormalDrawDistance = ChosenDistance(d, &CGameSettings::m_DefaultNormalDrawDistance);
    EvaluateRenderSimplicity();
    if (m_PrivateFlags & PRIVATE_SET_UP)
        SetGridPlacements();
}

void CActor::SetMaxDrawDistance(float d)
{
    m_MaxDrawDistance = ChosenDistance(d, &CGameSettings::m_DefaultMaximumDrawDistance);
    if (m_PrivateFlags & PRIVATE_SET_UP)
        SetGridPlacements();
}

void CActor::SetRenderOrder(signed char order)
{
    m_RenderOrder = order;
    EvaluateRenderSimplicity();
    SetGridPlacements();
}

void CActor::HandleForceEvent(int kind, CActor*, const vector3& f)
{
    // Kind 0 adds straight to the velocity and creates physics if needed, and kind 1 moves the
    // actor. Kind 2 divides by mass, so a force of 10 on mass 5 adds 2; without physics or a
    // positive mass it does nothing. Other kinds are ignored.
    switch (kind)
    {
    case 0:
        AddPhysics();
        m_pPhysics->m_Velocity += f;
        break;
    case 1:
        m_Movement += f;
        break;
    case 2:
        if (m_pPhysics && m_pPhysics->m_Mass > 0.0f)
            m_pPhysics->m_Velocity += f / m_pPhysics->m_Mass;
        break;
    }
}

void CActor::SetRunTimeName(const char* name)
{
    // The actor leaves the level's list while it still carries the old name, and joins again only
    // after the new one is stored. A null name becomes empty, and an empty name is not listed.
    if (m_pLevel && !m_RunTimeName.empty())
        m_pLevel->RemoveActorFromRunTimeNameList(*this);
    m_RunTimeName = name ? name : "";
    if (m_pLevel && !m_RunTimeName.empty())
        m_pLevel->AddActorToRunTimeNameList(*this);
}

bool CActor::GetInformationAboutSoundToBePlayed(unsigned int& surface, vector3& offset, const CSoundInfo&) const
{
    // The state flag saves the lookup for actors that have no ground record. When the result is
    // false, surface and offset are left untouched.
    const CGroundInfo* ground = (m_StateFlags & STATE_HAS_GROUND_INFO) ? CGroundInfo::Find(*this) : nullptr;
    if (!ground || !ground->m_HasGround)
        return false;
    // The offset runs from the actor to the ground point: an actor at height 3 over ground at
    // height 1 gets -2 on that axis.
    offset  = ground->m_GroundPoint - m_Position;
    surface = ground->m_GroundMaterial;
    return true;
}

void CActor::ActivateRumble(float intensity, float seconds)
{
    const CActorJoystick* joystick = CActorJoystick::FindJoystick(*this);
    if (!joystick || joystick->m_Usage != CActorJoystick::USAGE_ONE)
        return;
    const CGameControllers* set        = g_Game ? g_Game->m_pControllers : nullptr;
    // The cast turns a negative joystick into a huge number, so the single test against 8 rejects
    // both ends and keeps the shift in range. Controller 2 then checks mask bit 0x4.
    unsigned                controller = unsigned(joystick->m_Joystick);
    if (!set || controller >= 8 || (set->m_rumbleDisabledMask & (1u << controller)))
        return;
    // The three factors multiply, so 0.8 with an intensity setting of 0.5 and a fade of 0.5 plays
    // at 0.2.
    CInputManager::RumblePlay(joystick->m_Joystick, CPlatformJoystick::Rumble(0),
                              intensity * set->m_rumbleIntensity * set->m_rumbleFade, seconds);
}

// Null without type info, so callers have to check the result.
const vector3* CActor::Bounds() const { return m_pTypeInfo ? m_pTypeInfo->Bounds() : nullptr; }
