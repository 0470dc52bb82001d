/*
 * Holds what events share: reading their common properties, turning target and source kinds into
 * actors, checking the animation-loop and host conditions, and creating events by tag. FindTarget
 * and FindSource both lean on FindRelated for the kinds they have in common. They differ in the
 * related actor they pass: FindTarget gives the actor of the target id, FindSource the target
 * already found, so a target has to be resolved before its source.
 */
#include "links/LinkEvent.h"

#include "actors/Actor.h"
#include "base/x_strfuncs.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "links/LinkChain.h"
#include "links/LinkKeywords.h"
#include "links/LinkServices.h"

CLinkCount CLinkEvent::m_TotalCount = {0, 0};

CLinkEvent::CLinkEvent() { m_TotalCount.Raise(); }

CLinkEvent::~CLinkEvent() { m_TotalCount.Lower(); }

// Both base forms do nothing, so a subclass overrides just the form it supports.
void CLinkEvent::Apply(CActor*, CActor*, CActor*) const {}

void CLinkEvent::Apply(CParticle*) const {}

namespace
{
// The integer keys of the base and where they go.
template <class T> bool GetNumber(CTextFileParser& p, const char* key, T& to)
{
    int v = 0;
    // An absent key leaves the field at its present value, so defaults survive.
    if (!p.Get(key, &v))
        return false;
    to = T(v);
    return true;
}
} // namespace

bool CLinkEvent::ParseProperty(CTextFileParser& p)
{
    // For example, -30 is stored as 0.5 seconds.
    if (LinkKeywords::GetFloat(p, "e_d", m_Delay))
    {
        // A negative delay counts frames at 60 a second.
        if (m_Delay < 0.0f)
            m_Delay *= -1.0f / 60.0f;
        return true;
    }
    // Counts of 0 and 1 both store 0 extra applications, 3 stores 2, and a negative count stays
    // negative.
    int r = 0;
    if (p.Get("e_r", &r))
    {
        // The file counts applications; the event keeps the extra ones.
        m_Repetitions = r < 0 ? s8(r) : r < 2 ? 0 : s8(r - 1);
        return true;
    }
    // The chain stops at the first key that matches, so one call fills at most one of these
    // fields.
    if (GetNumber(p, "e_id", m_TargetId) || p.Get("HotP", &m_HotPointName) || p.Get("Mode", &m_Mode) ||
        p.Get("e_n", &m_TargetName) || GetNumber(p, "HPX", m_HotPointIndex) || GetNumber(p, "e_l", m_AnimationLoop) ||
        GetNumber(p, "e_t", m_TargetKind) || GetNumber(p, "e_f", m_HostFlags) || GetNumber(p, "e_s", m_SourceKind) ||
        GetNumber(p, "e_x", m_Variance) || GetNumber(p, "e_p", m_Probability))
        return true;
    if (p == "id")
    {
        p.Get(&m_Id);
        return true;
    }
    // These keys are accepted without storing anything, so the caller notes them as read and not
    // as failures.
    return p == "TargetName" || p == "comment";
}

// Kinds 2 to 17, shared by targets and sources; 'related' is the actor whose
// fingered, spawned or machine actors kinds 6, 8, 11 and 12 name.
CActor* CLinkEvent::FindRelated(int kind, CLevel& level, CActor* other, CActor* owner, CActor* related)
{
    CLinkServices& s = LinkServices();
    switch (kind)
    {
    case 1:
        return other;
    case 2:
        return s.Player(level, 0);
    case 3:
        return s.Camera(level, 0);
    case 4:
        return s.Deity(level);
    case 5:
        return owner ? s.LastFingered(*owner) : nullptr;
    case 6:
        return related ? s.LastFingered(*related) : nullptr;
    case 7:
        return owner ? s.LastSpawned(*owner) : nullptr;
    case 8:
        return related ? s.LastSpawned(*related) : nullptr;
    case 9:
        return owner ? s.DrivingPart(*owner) : nullptr;
    case 10:
        return owner ? s.FirstDrivenPart(*owner) : nullptr;
    case 11:
        return related ? s.DrivingPart(*related) : nullptr;
    case 12:
        return related ? s.FirstDrivenPart(*related) : nullptr;
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
        // Kinds 13 to 17 ask for slots 1 to 5.
        return s.FingeredActorSlot(level, kind - 12);
    default:
        return nullptr;
    }
}

CActor* CLinkEvent::IdActor(u32 id, CLevel& level, CActor* owner)
{
    // With id 0 and no owner the result is null. The owner's own id is answered here without a
    // search of the level.
    if (id == 0 || (owner && u32(owner->m_InstanceId) == id))
        return owner;
    return LinkServices().ActorByInstanceId(level, id);
}

CActor* CLinkEvent::FindTarget(SpecialTargetType kind, u32 targetId, CLevel& level, CActor* other, CActor* owner)
{
    CLinkServices& s = LinkServices();
    switch (kind)
    {
    case TARGET_ID_ACTOR:
    {
        CActor* a = IdActor(targetId, level, owner);
        // This is the one kind that warns about a missing actor; the others return null silently.
        if (!a)
            GameServices::LogWarning("Link was triggered but target object (id=%x) did not exist", targetId);
        return a;
    }
    case TARGET_ID_FINGERED:
    case TARGET_ID_SPAWNED:
    case TARGET_ID_DRIVER:
    case TARGET_ID_DRIVEN:
        return FindRelated(kind, level, other, owner, IdActor(targetId, level, owner));
    case TARGET_FOCUS:
        return s.FocusActor(level);
    case TARGET_PREVIOUS_FOCUS:
        return s.PreviousFocusActor(level);
    case TARGET_PLAYER_2:
    case TARGET_PLAYER_3:
    case TARGET_PLAYER_4:
        // Player indices start at 0, so kinds 22 to 24 give indices 1 to 3; index 0 belongs to
        // kind 2.
        return s.Player(level, kind - TARGET_PLAYER_2 + 1);
    case TARGET_FINGERED_CHAIN:
    case TARGET_BY_RUN_TIME_NAME:
    case TARGET_EVERY_PLAYER:
        // These kinds can name several actors, so no single one is returned. ApplyToTargets takes
        // the null as its cue to visit them one by one; a conditional with such a kind has no
        // target.
        return nullptr;
    default:
        // The kinds below the focus kind that arrive here do not use the related actor, so null is
        // passed for it.
        return kind < TARGET_FOCUS ? FindRelated(kind, level, other, owner, nullptr) : nullptr;
    }
}

CActor* CLinkEvent::FindSource(SpecialSourceType kind, CLevel& level, CActor* other, CActor* owner, CActor* target)
{
    if (kind == SOURCE_OWNER)
        return owner;
    // The target plays the part of the id actor: source kind 8 is the last actor spawned by the
    // target. Kinds from 18 up have no source.
    return int(kind) < int(TARGET_FOCUS) ? FindRelated(kind, level, other, owner, target) : nullptr;
}

bool CLinkEvent::AnimationLoopConditionIsSatisfied(const CActor& owner) const
{
    if (m_AnimationLoop == 0)
        return true;
    int n = LinkServices().AnimationLoopNumber(owner);
    // A positive value asks for exactly that loop, a negative one for any loop up to it: 3 holds
    // only in loop 3, -3 in loop 3 and below.
    return m_AnimationLoop > 0 ? n == m_AnimationLoop : n <= -int(m_AnimationLoop);
}

bool CLinkEvent::IsTriggeredOnThisHost() const
{
    if (m_HostFlags == 0)
        return true;
    // Bit 0 rules the event out on every host; the bits above it, moved down by one, are the mask
    // of accepted hosts. Flags of 6 give mask 3, which accepts host bits 1 and 2.
    return !(m_HostFlags & 1) && ((m_HostFlags >> 1) & LinkServices().HostBit()) != 0;
}

CLinkEvent* CLinkEvent::CreatePredefinedEvent(const char* tag)
{
    const CRow* row = LinkKeywords::Find(PredefinedEvents, PredefinedEventCount, tag);
    CLinkEvent* e   = row ? row->make() : nullptr;
    if (e)
        e->m_EventType = u8(row->type);
    return e;
}

CLinkEvent* CLinkEvent::ParseAndCreateEvent(CTextFileParser& p)
{
    CLinkEvent* e = LinkServices().CreateLinkEvent(p.Value());
    if (!e)
        GameServices::LogWarning("** ERROR ** Unrecognized link event: '%s'", p.Value());
    int indentation = p.Indentation();
    p.GetNext();
    // Only the entry's direct children are its properties.
    while (!p.IsDone() && p.Indentation() == indentation + 1)
    {
        // For an unknown tag the properties are still stepped over, so the parser ends up past
        // them and the next entry can be read.
        if (e)
        {
            if (e->ParseProperty(p))
                p.NoteSuccess("");
            else
                p.NoteFailure("Link property");
        }
        p.GetNext();
    }
    return e;
}

void CLinkEvent::AddToBack(CLinkEvent* e) { LinkChain::AddToBack(this, e); }

void CLinkEvent::AddToBackOfLinkedList(CLinkEvent*& head, CLinkEvent* e)
{
    if (!head)
        e->m_pNext = nullptr;
    LinkChain::AddToBackOfList(head, e);
}
