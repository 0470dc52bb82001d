/*
 * Decides whether a target actor's present state satisfies settings read from text. The
 * ParseProperty methods try their own keys first and hand what they do not know to the base class,
 * stopping at the first reader that accepts the key. The IsTrue methods fetch the state afresh at
 * each call and keep nothing, so the answer can change from one call to the next. Channels,
 * counters and instance values go through LinkComparisons with the two limits, while ground
 * contact and mode are judged here.
 */
#include "links/conditionals/ActorLinkConditionals.h"

#include "actors/Actor.h"
#include "actors/ActorInstanceValues.h"
#include "actors/behaviours/Counters.h"
#include "actors/channels/ActorChannels.h"
#include "base/x_strfuncs.h"
#include "data/GameServices.h"
#include "game/Game.h"
#include "links/LinkComparisons.h"
#include "links/LinkKeywords.h"
#include "links/LinkServices.h"

bool CActorChannelLinkConditional::ParseProperty(CTextFileParser& p)
{
    return p.Get("C", &m_Comparison) || LinkKeywords::GetFloat(p, "V1", m_V1) ||
           LinkKeywords::GetFloat(p, "V2", m_V2) || p.Get("Ch", &m_Channel) || CLinkConditional::ParseProperty(p);
}

bool CActorChannelLinkConditional::IsTrue(CActor& target) const
{
    return LinkComparisons::Range(m_Comparison, ActorChannels::ChannelValue(target, m_Channel), m_V1, m_V2);
}

bool CActorCounterLinkConditional::ParseProperty(CTextFileParser& p)
{
    return p.Get("C", &m_Comparison) || p.Get("V1", &m_V1) || p.Get("V2", &m_V2) || p.Get("N", &m_Counter) ||
           CLinkConditional::ParseProperty(p);
}

bool CActorCounterLinkConditional::IsTrue(CActor& target) const
{
    const CCounters* counters = CCounters::Find(target);
    // Counter numbers start at 1: with three counters, 1 to 3 pass, while 0 and 4 warn and make
    // the conditional false whatever the comparison is. The null test must come first because the
    // size is read through the pointer.
    if (!counters || m_Counter < 1 || m_Counter > int(counters->m_Counters.size()))
    {
        GameServices::LogWarning("Target actor %s does not have counter %i used in conditional.", target.IdText(),
                                 m_Counter);
        return false;
    }
    return LinkComparisons::Integer(m_Comparison, counters->Value(m_Counter), m_V1, m_V2);
}

bool CActorGroundLinkConditional::ParseProperty(CTextFileParser& p)
{
    return p.Get("An", &m_Any) || p.Get("Al", &m_All) || p.Get("Ne", &m_Never) || CLinkConditional::ParseProperty(p);
}

// Ground and wall contact count if either the current or the previous status has them; the other
// two bits look at the current status only. With current 0x20 and previous 0x1 the result is 1 | 4
// = 5.
u32 CActorGroundLinkConditional::GroundBits(const CActor& a)
{
    const u8 both = a.m_CollisionStatus | a.m_PreviousCollisionStatus;
    u32      bits = 0;
    if (both & 0x1)
        bits |= ON_GROUND_ACTOR;
    if (both & 0x4)
        bits |= AT_GROUND_ACTOR_WALL;
    if (a.m_CollisionStatus & 0x20)
        bits |= IN_FLUID;
    if (a.m_CollisionStatus & 0x10)
        bits |= STATUS_0X10;
    return bits;
}

bool CActorGroundLinkConditional::IsTrue(CActor& target) const
{
    const u32 bits = GroundBits(target);
    // A mask of 0 skips its test, so with no masks set the answer is true. For bits 5, "An" 6,
    // "Al" 5 and "Ne" 2 all three tests pass: 5 & 6 is 4, 5 & 5 is 5, and 5 & 2 is 0.
    return (m_Any == 0 || (bits & u32(m_Any))) && (m_All == 0 || (bits & u32(m_All)) == u32(m_All)) &&
           (m_Never == 0 || !(bits & u32(m_Never)));
}

bool CInstanceValueLinkConditional::ParseProperty(CTextFileParser& p)
{
    return p.Get("C", &m_Comparison) || p.Get("V1", &m_V1) || p.Get("V2", &m_V2) || CLinkConditional::ParseProperty(p);
}

bool CInstanceValueLinkConditional::IsTrue(CActor& target) const
{
    // Without a game or its value table the comparison still runs, with 0 as the actor's value, so
    // the result may be true.
    const CActorInstanceValues* values = LinkGame() ? LinkGame()->m_pActorInstanceValues : nullptr;
    return LinkComparisons::Integer(m_Comparison, values ? values->FindValue(target) : 0, m_V1, m_V2);
}

bool CActorModeLinkConditional::ParseProperty(CTextFileParser& p)
{
    return p.Get("C", &m_Comparison) || p.Get("M", &m_Mode) || CLinkConditional::ParseProperty(p);
}

bool CActorModeLinkConditional::IsTrue(CActor& target) const
{
    const bool same = x_stricmp(LinkServices().ModeName(target), m_Mode.c_str()) == 0;
    // Mode names are compared without regard to case. A comparison code other than 0 or 1 makes
    // the conditional true for any mode.
    return m_Comparison == 0 ? same : m_Comparison == 1 ? !same : true;
}
