/*
 * Carries out three kinds of link event: attaching or detaching machine parts, merging an actor
 * into a region, and setting the shadow limits or switching shadows. Attach and merge work on the
 * source and target actors and do nothing if either is null; detach needs only the target. The
 * shadow event instead changes state shared by the whole game, in the global material manager's
 * shadow manager and in the debug settings, and uses its target only for narration.
 */
#include "links/events/AttachEvents.h"

#include "actors/Actor.h"
#include "actors/ActorTypeInfo.h"
#include "actors/channels/MachineConnection.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "debug/DebugSettings.h"
#include "links/LinkKeywords.h"
#include "links/LinkServices.h"
#include "render/MaterialManager.h"
#include "render/ShadowManager.h"
#include "world/Region.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CLinkEventToAttach::m_MemberProperties[] = {
           {"Type", CProperty::TYPE_INT, int(offsetof(CLinkEventToAttach, m_ConnectionType)), nullptr},
           {"Shp", CProperty::TYPE_STRING, int(offsetof(CLinkEventToAttach, m_SourceHotPoint)), nullptr},
           {"Thp", CProperty::TYPE_STRING, int(offsetof(CLinkEventToAttach, m_TargetHotPoint)), nullptr},
           {"F", CProperty::TYPE_INT, int(offsetof(CLinkEventToAttach, m_Flags)), nullptr},
           {"A", CProperty::TYPE_INT, int(offsetof(CLinkEventToAttach, m_Action)), nullptr},
           {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToSetShadowParameters::m_MemberProperties[] = {
    {"A", CProperty::TYPE_INT, int(offsetof(CLinkEventToSetShadowParameters, m_Action)), nullptr},
    {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
// The index of a hot point of the actor's type; -1 for none, with a warning
// for a name the type lacks.
s8 AttachHotPointIndex(const CActor& actor, const x_std::string& name, bool isDriver)
{
    // An empty name means no hot point was asked for, so it gives -1 without a warning, as does an
    // actor with no type info to search.
    if (name.empty() || !actor.ActorTypeInfo())
        return -1;
    int index = actor.ActorTypeInfo()->FindHotPointIndex(name.c_str());
    if (index < 0 && isDriver)
        GameServices::LogWarning("Attach event could not find Source hot point '%s'", name.c_str());
    else if (index < 0)
        GameServices::LogWarning("Attach event could not find target hot point '%s'", name.c_str());
    // The result has to fit a signed byte, so an index above 127 also becomes -1: 127 is kept,
    // while 128 would otherwise wrap to a negative number.
    return s8(index < 0 || index > 127 ? -1 : index);
}

// Tests an actor's class without C++ RTTI by walking from its own type record up through the
// parents. Records are matched by address, so a class derived from T passes too, and the walk ends
// at a null parent.
template <class T> bool IsA(const CActor& actor)
{
    for (const CActor::dynamic_cast_info_type* i = actor.dynamic_cast_info(); i; i = i->m_pParent)
        if (i == &T::m_dynamic_cast_info)
            return true;
    return false;
}
} // namespace

bool CLinkEventToAttach::ParseProperty(CTextFileParser& p)
{
    return p.GetProperty(this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

void CLinkEventToAttach::Apply(CActor*, CActor* source, CActor* target) const
{
    if (m_Action == ACTION_DETACH)
    {
        if (!target)
            return;
        NarrateLink(target, "Detach");
        // The driver holds the list side of the link and the target holds the pointer back. The
        // pointer is cleared only once the driver reports the removal, so the two sides stay in
        // step; a target with no driver is left as it is.
        CActor* driver = target->DrivingMachinePart();
        if (driver && driver->RemoveDrivenMachinePart(target))
            target->SetDrivingMachinePart(nullptr);
        return;
    }
    // Values 2 and 3 match no action here and are dropped along with events that lack either
    // actor.
    if ((m_Action != ACTION_ATTACH_TARGET && m_Action != ACTION_ATTACH_SOURCE) || !source || !target)
        return;
    // Action 0 makes the source drive the target, and action 4 reverses the roles. With "Shp" as
    // hand and "Thp" as hook, action 4 makes the target the driver at hook and the source the
    // driven part at hand.
    const bool swap   = m_Action == ACTION_ATTACH_SOURCE;
    CActor*    driver = swap ? target : source;
    CActor*    driven = swap ? source : target;
    // "Shp" always names the source's hot point and "Thp" the target's.
    const x_std::string& driverName = swap ? m_TargetHotPoint : m_SourceHotPoint;
    const x_std::string& drivenName = swap ? m_SourceHotPoint : m_TargetHotPoint;
    NarrateLink(driven, "Attach %s to %s", driven->IdText(), driver->IdText());
    s8 drivenIndex = AttachHotPointIndex(*driven, drivenName, false);
    // The rotation is copied before the parts are connected, so ConnectMachineParts finds the
    // driven actor already turned to match its driver.
    if (m_Flags & 1)
    {
        radian3 angles;
        driver->GetRotations(&angles);
        driven->SetRotations(angles);
    }
    s8 driverIndex = AttachHotPointIndex(*driver, driverName, true);
    CMachineConnection::ConnectMachineParts(*driver, *driven, driverIndex, drivenIndex,
                                            CMachineConnection::ConnectionType(m_ConnectionType));
}

bool CLinkEventToMerge::ParseProperty(CTextFileParser& p)
{
    return p.Get("Type", &m_Type) || CLinkEvent::ParseProperty(p);
}

void CLinkEventToMerge::Apply(CActor*, CActor* source, CActor* target) const
{
    // The type test must come before the static_cast below, which checks nothing itself; a source
    // that is not a region ends the event silently.
    if (!source || !target || !IsA<CRegion>(*source))
        return;
    NarrateLink(target, "Region merge into: %s", source->IdText());
    // The sense is inverted on the way in: "Type" 0 passes 1 to Merge, and any other value passes
    // 0. The source region takes the target in, not the reverse.
    static_cast<CRegion*>(source)->Merge(*target, m_Type == 0 ? 1 : 0);
}

bool CLinkEventToSetShadowParameters::ParseProperty(CTextFileParser& p)
{
    // The two limits are read by keyword and only "A" goes through the table, so a new field needs
    // either its own call here or a row there.
    return LinkKeywords::GetFloat(p, "UL", m_UpperLimit) || LinkKeywords::GetFloat(p, "LL", m_LowerLimit) ||
           p.GetProperty(this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

void CLinkEventToSetShadowParameters::Apply(CActor*, CActor*, CActor* target) const
{
    // Without a shadow manager the whole event is skipped, including the on and off actions, which
    // write only to the debug settings.
    CShadowManager* shadows = g_pMaterialManager ? g_pMaterialManager->m_pShadowManager : nullptr;
    if (!shadows)
        return;
    switch (m_Action)
    {
    case 0:
        shadows->m_UpperLimit = m_UpperLimit;
        shadows->m_LowerLimit = m_LowerLimit;
        NarrateLink(target, "ShadowParams Set");
        break;
    case 1:
        // Reset does not restore earlier limits; it opens the band to plus and minus 100000000,
        // whatever "UL" and "LL" hold.
        shadows->m_UpperLimit = 100000000.0f;
        shadows->m_LowerLimit = -100000000.0f;
        NarrateLink(target, "ShadowParams Reset");
        break;
    case 2:
        DebugSettings::Rendering.m_Shadows = true;
        NarrateLink(target, "Shadows On");
        break;
    case 3:
        DebugSettings::Rendering.m_Shadows = false;
        NarrateLink(target, "Shadows Off");
        break;
    default:
        break;
    }
}
