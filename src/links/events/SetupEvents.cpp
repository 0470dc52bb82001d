/*
 * Sets up an actor's physical behaviour from link events: platform response and sag, damage,
 * bouncing, automatic spin, collision masks, named collision parts and membership of a spring
 * manager. Each event reads its keys into its own members, leaving unknown keys to CLinkEvent, and
 * writes them to the target in Apply. The behaviour events obtain the behaviour through an Add
 * function of its class and then overwrite its settings. Events without a target do nothing.
 */
#include "links/events/SetupEvents.h"

#include "actors/Actor.h"
#include "actors/behaviours/BounceBehaviour.h"
#include "actors/behaviours/DamageBehaviour.h"
#include "actors/behaviours/SpinBehaviours.h"
#include "base/x_strfuncs.h"
#include "collision/CollisionGeometry.h"
#include "collision/SpringManager.h"
#include "collision/parts/CollisionPart.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "links/LinkKeywords.h"
#include "links/LinkServices.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// GetProperty is given no row count, so the row with the null key marks the end of a table and has
// to stay last.
const CProperty        CLinkEventToSetupPlatformSag::m_MemberProperties[] = {
           {"K", CProperty::TYPE_INT, int(offsetof(CLinkEventToSetupPlatformSag, m_Kind)), nullptr},
           {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToSetDamager::m_MemberProperties[] = {
    {"T", CProperty::TYPE_INT, int(offsetof(CLinkEventToSetDamager, m_TypeMask)), nullptr},
    {"K", CProperty::TYPE_INT, int(offsetof(CLinkEventToSetDamager, m_Kind)), nullptr},
    {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToSetBouncer::m_MemberProperties[] = {
    {"K", CProperty::TYPE_INT, int(offsetof(CLinkEventToSetBouncer, m_Kind)), nullptr},
    {"T", CProperty::TYPE_INT, int(offsetof(CLinkEventToSetBouncer, m_TypeMask)), nullptr},
    {"R", CProperty::TYPE_INT, int(offsetof(CLinkEventToSetBouncer, m_Direction)), nullptr},
    {"N", CProperty::TYPE_INT, int(offsetof(CLinkEventToSetBouncer, m_Nudge)), nullptr},
    {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToSetAutoSpin::m_MemberProperties[] = {
    {"P", CProperty::TYPE_INT, int(offsetof(CLinkEventToSetAutoSpin, m_Pitch)), nullptr},
    {"Y", CProperty::TYPE_INT, int(offsetof(CLinkEventToSetAutoSpin, m_Yaw)), nullptr},
    {"R", CProperty::TYPE_INT, int(offsetof(CLinkEventToSetAutoSpin, m_Roll)), nullptr},
    {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToSetupCollision::m_MemberProperties[] = {
    {"S", CProperty::TYPE_INT, int(offsetof(CLinkEventToSetupCollision, m_Solid)), nullptr},
    {"G", CProperty::TYPE_INT, int(offsetof(CLinkEventToSetupCollision, m_Ghost)), nullptr},
    {"I", CProperty::TYPE_INT, int(offsetof(CLinkEventToSetupCollision, m_Ignore)), nullptr},
    {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToChangeCollisionPart::m_MemberProperties[] = {
    {"A", CProperty::TYPE_INT, int(offsetof(CLinkEventToChangeCollisionPart, m_Action)), nullptr},
    {"N", CProperty::TYPE_STRING, int(offsetof(CLinkEventToChangeCollisionPart, m_Name)), nullptr},
    {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventRegisterToSpringManager::m_MemberProperties[] = {
    {"Id", CProperty::TYPE_INT, int(offsetof(CLinkEventRegisterToSpringManager, m_Index)), nullptr},
    {"Mass", CProperty::TYPE_FLOAT, int(offsetof(CLinkEventRegisterToSpringManager, m_Mass)), nullptr},
    {"damp", CProperty::TYPE_FLOAT, int(offsetof(CLinkEventRegisterToSpringManager, m_Damping)), nullptr},
    {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

bool CSetPlatformResponseLinkEvent::ParseProperty(CTextFileParser& p)
{
    // The offsets in this table belong to the settings structure, so its address is passed as the
    // base and not the event's own.
    return LinkKeywords::GetMember(p, &m_Settings, CPlatformBehaviour::CResponseSettings::m_MemberProperties) ||
           CLinkEvent::ParseProperty(p);
}

void CSetPlatformResponseLinkEvent::Apply(CActor*, CActor*, CActor* target) const
{
    // The settings go over as one block, including the current values of members the file did not
    // mention.
    if (target)
        CPlatformBehaviour::AddPlatformBehaviour(*target)->SetResponseSettings(m_Settings);
}

bool CLinkEventToSetupPlatformSag::ParseProperty(CTextFileParser& p)
{
    return p.GetProperty(this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

void CLinkEventToSetupPlatformSag::Apply(CActor*, CActor*, CActor* target) const
{
    // Goes through the same behaviour class as the response event, but sets just the sag kind.
    if (target)
        CPlatformBehaviour::AddPlatformBehaviour(*target)->SetSagKind(CPlatformBehaviour::SagType(m_Kind));
}

bool CLinkEventToSetDamager::ParseProperty(CTextFileParser& p)
{
    return p.GetProperty(this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

// The amounts stay as the actor's type gave them.
void CLinkEventToSetDamager::Apply(CActor*, CActor*, CActor* target) const
{
    if (!target)
        return;
    // Both fields are written on each call, so a key left out of the file puts the event's default
    // in place of what the damager had. The mask is reinterpreted as unsigned: -1 in the file
    // selects all 32 bits.
    CDamageBehaviour* damager = CDamageBehaviour::AddDamager(*target);
    damager->m_TypeMask       = u32(m_TypeMask);
    damager->m_DamageKind     = m_Kind;
}

bool CLinkEventToSetBouncer::ParseProperty(CTextFileParser& p)
{
    return p.GetProperty(this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

// All four always, so a bouncer set up without "T" bounces nothing.
void CLinkEventToSetBouncer::Apply(CActor*, CActor*, CActor* target) const
{
    if (!target)
        return;
    // The member names differ on the two sides: "K" ends up in the application field and "R" in
    // the frame field of the bouncer's details.
    CBounceBehaviour* bouncer      = CBounceBehaviour::AddBouncer(*target);
    bouncer->m_Details.application = m_Kind;
    bouncer->m_Details.frame       = m_Direction;
    bouncer->m_TypeMask            = u32(m_TypeMask);
    bouncer->m_NudgeFlags          = u32(m_Nudge);
}

bool CLinkEventToSetAutoSpin::ParseProperty(CTextFileParser& p)
{
    return p.GetProperty(this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

void CLinkEventToSetAutoSpin::Apply(CActor*, CActor*, CActor* target) const
{
    if (!target)
        return;
    // The three axes are set together, so an event meant to change the yaw also overwrites pitch
    // and roll with its own values for them.
    CAutoSpin* spin = CAutoSpin::AddAutoSpin(*target);
    spin->SetPitchKind(CAutoSpin::KindType(m_Pitch));
    spin->SetYawKind(CAutoSpin::KindType(m_Yaw));
    spin->SetRollKind(CAutoSpin::KindType(m_Roll));
}

bool CLinkEventToSetupCollision::ParseProperty(CTextFileParser& p)
{
    return p.GetProperty(this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

void CLinkEventToSetupCollision::Apply(CActor*, CActor*, CActor* target) const
{
    if (!target)
        return;
    // The masks are replaced, not merged. An actor with solid mask 0x3 that gets an event with "S"
    // 4 is left with 0x4, and its ghost and ignore masks are overwritten by the same event. To
    // change one mask and keep the others, the file has to repeat their values.
    target->m_SolidMask  = u32(m_Solid);
    target->m_GhostMask  = u32(m_Ghost);
    target->m_IgnoreMask = u32(m_Ignore);
}

bool CLinkEventToChangeCollisionPart::ParseProperty(CTextFileParser& p)
{
    return p.GetProperty(this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

// Every part of that name; a target without one is left alone.
void CLinkEventToChangeCollisionPart::Apply(CActor*, CActor*, CActor* target) const
{
    if (!target)
        return;
    // Narrated before the checks below, so the event is reported even when it changes no part.
    NarrateLink(target, "Collision part '%s'", m_Name.c_str());
    // Any action other than enable or disable has to stop here, because the loop below treats
    // whatever is not enable as disable.
    if (!target->m_pCollisionGeometry || (m_Action != ACTION_ENABLE && m_Action != ACTION_DISABLE))
        return;
    // The loop does not stop at the first match, as several parts may share a name. Null entries
    // in the list are skipped.
    for (CCollisionPart* part : target->m_pCollisionGeometry->m_Parts)
        if (part && x_stricmp(part->m_Info.m_Name.c_str(), m_Name.c_str()) == 0)
            part->m_Enabled = m_Action == ACTION_ENABLE;
}

bool CLinkEventRegisterToSpringManager::ParseProperty(CTextFileParser& p)
{
    // Keys are matched against this event's own table first, and CLinkEvent is asked only when
    // none fits.
    return LinkKeywords::GetMember(p, this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

// The target is the manager; the source joins its chain.
void CLinkEventRegisterToSpringManager::Apply(CActor*, CActor* source, CActor* target) const
{
    if (!target)
        return;
    NarrateLink(target, "Spring manager");
    // The static_cast at the end checks nothing, so the actor's class is tested here through the
    // engine's own type information. Without this test, another kind of actor would be used as if
    // it were a spring manager, which is undefined behaviour.
    if (!CActor::dynamic_cast_type_is_in_hierarchy(&CSpringManager::m_dynamic_cast_info, target->dynamic_cast_info()))
    {
        GameServices::LogWarning("Spring manager event aimed at an actor that is not a spring manager: %s",
                                 target->IdText());
        return;
    }
    // Damping comes before mass here, the reverse of the property table. Both are floats, so
    // swapping them would compile without complaint.
    static_cast<CSpringManager*>(target)->RegisterActor(source, m_Index, m_Damping, m_Mass);
}
