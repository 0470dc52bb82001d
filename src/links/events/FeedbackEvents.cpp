/*
 * Turns links into feedback for the player: screen shakes, screen flashes and controller rumble,
 * and control over all rumbles at once. Shake, flash and rumble each have a form for actors and
 * one for particles; both pass on the same parsed settings but take level and position from the
 * source actor or from the particle. The rumble event also picks its receiver, while the last
 * event calls one function on the set of controllers.
 */
#include "links/events/FeedbackEvents.h"

#include "actors/Actor.h"
#include "cameras/Camera.h"
#include "data/TextFileParser.h"
#include "debug/DebugSettings.h"
#include "game/Game.h"
#include "game/GameControllers.h"
#include "game/level/Level.h"
#include "links/LinkKeywords.h"
#include "links/LinkServices.h"
#include "links/causes/ControllerLinkCauses.h"
#include "particles/Particle.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CLinkEventToShakeScreen::m_MemberProperties[] = {
           {"st", CProperty::TYPE_INT, int(offsetof(CLinkEventToShakeScreen, m_Type)), nullptr},
           {"sd", CProperty::TYPE_INT, int(offsetof(CLinkEventToShakeScreen, m_Directions)), nullptr},
           {"sc", CProperty::TYPE_INT, int(offsetof(CLinkEventToShakeScreen, m_LookAtOnly)), nullptr},
           {"aff", CProperty::TYPE_INT, int(offsetof(CLinkEventToShakeScreen, m_Unused)), nullptr},
           {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToRumble::m_MemberProperties[] = {
    {"Who", CProperty::TYPE_INT, int(offsetof(CLinkEventToRumble, m_Who)), nullptr},
    {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToActivateRumbles::m_MemberProperties[] = {
    {"Actn", CProperty::TYPE_INT, int(offsetof(CLinkEventToActivateRumbles, m_Action)), nullptr},
    {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
// A camera is the one kind of actor on list 0x1000.
constexpr s32 kCameraList = 0x1000;

// Asked by both forms of the rumble event; the event that acts on all rumbles runs regardless of
// this switch.
bool RumbleIsOff() { return DebugSettings::SubsystemControl.m_SuppressRumbles; }

// The controller that last pressed a button of a button cause, 0-based;
// -1 before any did.
int LastButtonController() { return CControllerButtonLinkCause::m_LastControllerNumberThatTriggeredCause - 1; }

// The collision is a static member shared by all particles, not a property of the one being
// applied. It can be null, and so can the actor in it, so callers test the result.
CActor* ActorHitByTheParticle()
{
    return CParticle::m_pCurrentCollision ? CParticle::m_pCurrentCollision->m_pHitActor : nullptr;
}
} // namespace

// ---- Shake ---------------------------------------------------------------------------------

bool CLinkEventToShakeScreen::ParseProperty(CTextFileParser& p)
{
    // The keys are not the same across these events: the fade-in is "int" here but "in" for the
    // flash.
    return p.GetProperty(this, m_MemberProperties) || LinkKeywords::GetFloat(p, "Time", m_Duration) ||
           LinkKeywords::GetFloat(p, "int", m_FadeIn) || LinkKeywords::GetFloat(p, "out", m_FadeOut) ||
           LinkKeywords::GetFloat(p, "mag", m_Magnitude) || LinkKeywords::GetFloat(p, "r", m_Radius) ||
           LinkKeywords::GetFloat(p, "emag", m_EdgeMagnitude) || LinkKeywords::GetFloat(p, "Freq", m_Frequency) ||
           CLinkEvent::ParseProperty(p);
}

void CLinkEventToShakeScreen::Apply(CActor*, CActor* source, CActor* target) const
{
    NarrateLink(target, "Screen shake");
    // The level and the centre of the shake both come from the source; the target serves only the
    // narration. Without a source nothing shakes.
    if (source && source->m_pLevel)
        source->m_pLevel->ActivateScreenShake(m_Duration, unsigned(m_Type), unsigned(m_Directions), m_Magnitude,
                                              m_EdgeMagnitude, m_Radius, source->m_Position, m_Frequency, m_FadeIn,
                                              m_FadeOut, unsigned(m_LookAtOnly));
}

void CLinkEventToShakeScreen::Apply(CParticle* p) const
{
    NarrateLink(nullptr, "Screen shake (particle)");
    if (p && p->Level())
        p->Level()->ActivateScreenShake(m_Duration, unsigned(m_Type), unsigned(m_Directions), m_Magnitude,
                                        m_EdgeMagnitude, m_Radius, p->m_Position, m_Frequency, m_FadeIn, m_FadeOut,
                                        unsigned(m_LookAtOnly));
}

// ---- Flash ---------------------------------------------------------------------------------

bool CLinkEventToFlashScreen::ParseProperty(CTextFileParser& p)
{
    // Once the key matches, the result of the read is returned as it is, so a value that fails to
    // read is not offered to the other readers.
    if (p == "aff")
        return p.Get(&m_Unused);
    return LinkKeywords::GetFloat(p, "Time", m_Duration) || LinkKeywords::GetFloat(p, "in", m_FadeIn) ||
           LinkKeywords::GetFloat(p, "out", m_FadeOut) || LinkKeywords::GetFloat(p, "Red", m_Red) ||
           LinkKeywords::GetFloat(p, "Gr", m_Green) || LinkKeywords::GetFloat(p, "Blue", m_Blue) ||
           LinkKeywords::GetFloat(p, "a", m_Alpha) || LinkKeywords::GetFloat(p, "r", m_Radius) ||
           CLinkEvent::ParseProperty(p);
}

void CLinkEventToFlashScreen::Apply(CActor*, CActor* source, CActor* target) const
{
    NarrateLink(target, "Screen flash");
    // The source is required for its level and position, while the target may be missing.
    if (!source || !source->m_pLevel)
        return;
    // The list flag has to be tested before the cast, since a static_cast of some other actor to a
    // camera would be undefined. A target that is not a camera gives null and the flash still goes
    // ahead.
    const CCamera* camera = (target && (target->m_TypeFlags & kCameraList)) ? static_cast<CCamera*>(target) : nullptr;
    source->m_pLevel->ActivateScreenFlash(m_Red, m_Green, m_Blue, m_Alpha, m_Duration, m_FadeIn, m_FadeOut, m_Radius,
                                          source->m_Position, camera);
}

void CLinkEventToFlashScreen::Apply(CParticle* p) const
{
    NarrateLink(nullptr, "Screen flash (particle)");
    // A particle has no link target that could be a camera, so none is passed.
    if (p && p->Level())
        p->Level()->ActivateScreenFlash(m_Red, m_Green, m_Blue, m_Alpha, m_Duration, m_FadeIn, m_FadeOut, m_Radius,
                                        p->m_Position, nullptr);
}

// ---- Rumble --------------------------------------------------------------------------------

bool CLinkEventToRumble::ParseProperty(CTextFileParser& p)
{
    return p.GetProperty(this, m_MemberProperties) || LinkKeywords::GetFloat(p, "Time", m_Duration) ||
           LinkKeywords::GetFloat(p, "Ints", m_Intensity) || LinkKeywords::GetFloat(p, "Rad", m_Radius) ||
           LinkKeywords::GetFloat(p, "EMlt", m_EdgeFactor) || CLinkEvent::ParseProperty(p);
}

void CLinkEventToRumble::Apply(CActor*, CActor* source, CActor* target) const
{
    NarrateLink(target, "Rumble");
    // The test follows the narration, so the link is still narrated while rumbles are suppressed.
    if (RumbleIsOff())
        return;
    // The level may stay null here. Each case tests just what it uses, so the target's controller
    // can rumble even without a source.
    CLevel* level = source ? source->m_pLevel : nullptr;
    switch (m_Who)
    {
    case NEAR_THE_SOURCE:
        // The source actor itself is passed here, where the particle form passes a position.
        if (level)
            level->ActivateRumble(m_Intensity, m_Duration, m_Radius, m_EdgeFactor, source);
        break;
    case SOURCE_CONTROLLER:
        if (source)
            source->ActivateRumble(m_Intensity, m_Duration);
        break;
    case LAST_BUTTON_PRESSER:
        // The controller number is tested before the cast, so -1 is never turned into a joystick
        // number. The level still comes from the source, so without one this choice does nothing.
        if (level && LastButtonController() >= 0)
            level->ActivateRumble(m_Intensity, m_Duration, CPlatformJoystick::Number(LastButtonController()));
        break;
    case TARGET_CONTROLLER:
        if (target)
            target->ActivateRumble(m_Intensity, m_Duration);
        break;
    default:
        break;
    }
}

void CLinkEventToRumble::Apply(CParticle* p) const
{
    NarrateLink(nullptr, "Rumble");
    if (RumbleIsOff() || !p)
        return;
    CLevel* level = p->Level();
    switch (m_Who)
    {
    case NEAR_THE_SOURCE:
        if (level)
            level->ActivateRumble(m_Intensity, m_Duration, m_Radius, m_EdgeFactor, p->m_Position);
        break;
    case SOURCE_CONTROLLER:
    case TARGET_CONTROLLER:
        // A particle has neither a source nor a target actor, so both choices go to the actor it
        // hit, and nothing rumbles when there is none.
        if (CActor* hit = ActorHitByTheParticle())
            hit->ActivateRumble(m_Intensity, m_Duration);
        break;
    case LAST_BUTTON_PRESSER:
        if (level && LastButtonController() >= 0)
            level->ActivateRumble(m_Intensity, m_Duration, CPlatformJoystick::Number(LastButtonController()));
        break;
    default:
        break;
    }
}

// ---- Vibration for every controller ---------------------------------------------------------

bool CLinkEventToActivateRumbles::ParseProperty(CTextFileParser& p)
{
    return p.GetProperty(this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

void CLinkEventToActivateRumbles::Apply(CActor*, CActor*, CActor*) const
{
    // The action is used directly as the row index, so the rows must keep the order of the action
    // values from ENABLE to RESUME. A new action needs its row here and a wider range test below.
    static const struct
    {
        void (CGameControllers::*act)();
        const char* narration;
    } kActions[] = {
        {&CGameControllers::EnableAllRumbles, "Rumbles Activated"},
        {&CGameControllers::DisableAllRumbles, "Rumbles Deactivated"},
        {&CGameControllers::KillAllRumbles, "Rumbles Killed"},
        {&CGameControllers::PauseAllRumbles, "Rumbles Paused"},
        {&CGameControllers::ResumeAllRumbles, "Rumbles Resumed"},
    };
    // The action is read from the text unchecked, so this test is what keeps the index inside the
    // table.
    if (m_Action < ENABLE || m_Action > RESUME)
        return;
    NarrateLink(nullptr, "%s", kActions[m_Action].narration);
    // The set of controllers may be absent, and then only the narration happens. The inner
    // parentheses are needed because a call binds tighter than ->*.
    if (CGameControllers* set = LinkControllers())
        (set->*kActions[m_Action].act)();
}
