/*
 * Compares numbers and bits reported by an event with those a link asks for. Keys are read into
 * plain members, and the tests cast the untyped details to the structure they expect, so whoever
 * raises a cause must pass the matching type. Without details the counter, history, memory unit
 * and sound causes fail, while the damage and bits causes carry on with an empty value. Integer
 * comparison codes go to LinkComparisons; health is a float and is compared here.
 */
#include "links/causes/ValueLinkCauses.h"

#include "actors/Actor.h"
#include "actors/DamageInfo.h"
#include "actors/behaviours/ActorHealth.h"
#include "actors/behaviours/ActorRecords.h"
#include "actors/behaviours/Counters.h"
#include "data/TextFileParser.h"
#include "links/LinkComparisons.h"
#include "links/LinkKeywords.h"
#include "links/LinkServices.h"

bool CCounterValueLinkCause::ParseProperty(CTextFileParser& p)
{
    return p.Get("N", &m_Counter) || p.Get("C", &m_Comparison) || p.Get("V", &m_Value) ||
           p.Get("OC", &m_OldComparison) || p.Get("OV", &m_OldValue) || CLinkCause::ParseProperty(p);
}

bool CCounterValueLinkCause::ConditionIsTrue(const CActor*, const CActor*, const void* details) const
{
    const CCounters::CChange* c = static_cast<const CCounters::CChange*>(details);
    // Testing the old and new values together lets a link fire on the change that crosses a value
    // and not on later changes beyond it.
    return c && c->n == m_Counter && LinkComparisons::Basic(m_Comparison, c->newValue, m_Value) &&
           LinkComparisons::Basic(m_OldComparison, c->oldValue, m_OldValue);
}

bool CHistoryItemValueLinkCause::ParseProperty(CTextFileParser& p)
{
    return p.Get("Val", &m_Value) || p.Get("Comp", &m_Comparison) || p.GetBoolean("IoS", &m_IgnoreIfSet) ||
           p.Get("cc", &m_CloneCounter) || m_Item.ParseProperty(p, "HstF", "Itm") || CLinkCause::ParseProperty(p);
}

bool CHistoryItemValueLinkCause::ConditionIsTrue(const CActor*, const CActor* owner, const void* details) const
{
    const CDetails* d = static_cast<const CDetails*>(details);
    if (!d)
        return false;
    // An id of 0 stands for the owner's default history item.
    u32 item = m_Item.m_Id;
    if (!item && owner)
        item = CDefaultHistory::FindDefaultHistory(*owner);
    if (m_CloneCounter)
    {
        const CCounters* counters = owner ? CCounters::Find(*owner) : nullptr;
        if (!counters)
            return false;
        // The counter's value goes in above the low 16 bits: item 0x5 with a counter at 2 becomes
        // 0x20005. A counter key of 0 skips this step.
        item += u32(counters->Value(m_CloneCounter)) << 16;
    }
    // With "IoS" set, a raised flag rejects the event even when item and value match.
    if (d->m_Flag && m_IgnoreIfSet)
        return false;
    return d->m_ItemId == item && LinkComparisons::Basic(m_Comparison, d->m_Value, m_Value);
}

bool CDamagedLinkCause::ParseProperty(CTextFileParser& p)
{
    return p.Get("hc", &m_HealthComparison) || LinkKeywords::GetFloat(p, "V", m_Value) || p.Get("T", &m_ListMask) ||
           p.Get("K", &m_Kinds) || p.Get("nK", &m_NotKinds) || CLinkCause::ParseProperty(p);
}

bool CDamagedLinkCause::ConditionIsTrue(const CActor* other, const CActor* owner, const void* details) const
{
    const CDamageInfo* d = static_cast<const CDamageInfo*>(details);
    // The type mask applies to the other actor, whereas the health below is the owner's.
    if (m_ListMask && (!other || !(other->m_TypeFlags & m_ListMask)))
        return false;
    // The range check keeps the shift within 32 bits; kind 3 becomes 0x8. An unknown or absent
    // kind becomes 0, which fails a set "K" but passes "nK".
    const u32 kind = d && d->m_Kind >= 0 && d->m_Kind < 32 ? 1u << d->m_Kind : 0;
    if ((m_Kinds && !(kind & u32(m_Kinds))) || (m_NotKinds && (kind & u32(m_NotKinds))))
        return false;
    // Health is read from the owner at the time of the test, not from the damage details, so the
    // result depends on when the cause is raised. No owner counts as 0.
    const float h = owner ? CActorHealth::Health(*owner) : 0.0f;
    // Code 0 asks nothing of the health, and codes outside 0 to 6 fail.
    switch (m_HealthComparison)
    {
    case 0:
        return true;
    case 1:
        return h == m_Value;
    case 2:
        return h != m_Value;
    case 3:
        return h < m_Value;
    case 4:
        return h <= m_Value;
    case 5:
        return h > m_Value;
    case 6:
        return h >= m_Value;
    default:
        return false;
    }
}

bool CBitsLinkCause::ParseProperty(CTextFileParser& p)
{
    // The rule decides which keys are understood, so it must be set before parsing. Only LEVEL
    // reads a mask of bits that must all be present.
    if (m_Rule == LEVEL)
        return p.Get("An", &m_Bits) || p.Get("On", &m_AllBits) || CLinkCause::ParseProperty(p);
    return p.Get("C", &m_Bits) || CLinkCause::ParseProperty(p);
}

bool CBitsLinkCause::ConditionIsTrue(const CActor*, const CActor*, const void* details) const
{
    const u32 v    = details ? *static_cast<const u32*>(details) : 0;
    const u32 bits = u32(m_Bits);
    switch (m_Rule)
    {
    case SHARES_BIT:
        // An empty key mask fails here, while under the other rules it asks for nothing.
        return (v & bits) != 0;
    case FOCUS:
        // Bit 0x1 wants a nonzero value and 0x2 a zero one; with both set either will do.
        return bits == 0 || ((bits & 0x1) && v) || ((bits & 0x2) && !v);
    default:
        // With "An" 0x3 and "On" 0xc, a value of 0xd passes, while 0x5 fails because 0x8 is
        // missing.
        return (!bits || (v & bits)) && (!m_AllBits || (v & u32(m_AllBits)) == u32(m_AllBits));
    }
}

bool CKeySequenceLinkCause::ParseProperty(CTextFileParser& p)
{
    if (p.Get("C", &m_Sequence))
    {
        // A 0 read is kept as 1, so the data cannot select sequence 0.
        if (m_Sequence == 0)
            m_Sequence = 1;
        return true;
    }
    return CLinkCause::ParseProperty(p);
}

bool CMemoryUnitCause::ParseProperty(CTextFileParser& p)
{
    return p.Get("C", &m_Command) || p.Get("S", &m_Status) || CLinkCause::ParseProperty(p);
}

bool CMemoryUnitCause::ConditionIsTrue(const CActor*, const CActor*, const void* details) const
{
    const CDetails* d = static_cast<const CDetails*>(details);
    if (!d || d->m_Command != m_Command)
        return false;
    // Status 1 takes results from 5 up and status 2 from 4 up; beyond that, a bit shared by result
    // and status is enough. Status 2 thus accepts a result of 3, while status 1 rejects 4.
    return (m_Status == 1 && d->m_Result >= 5) || (m_Status == 2 && d->m_Result >= 4) || (d->m_Result & m_Status);
}

bool CSoundLinkCause::ParseProperty(CTextFileParser& p)
{
    if (p.Get("SC", &m_SoundCount))
    {
        // The count is kept one higher than the key, so "SC" 2 matches details with a count of 3.
        // A link without the key keeps the member's initial value.
        m_SoundCount++;
        return true;
    }
    return p.Get("A", &m_Action) || p.Get("LG", &m_Group) || CLinkCause::ParseProperty(p);
}

bool CSoundLinkCause::ConditionIsTrue(const CActor*, const CActor*, const void* details) const
{
    const CDetails* d = static_cast<const CDetails*>(details);
    // All three must be equal and none has a wildcard, so a key left out still takes part with its
    // initial value.
    return d && d->m_Action == m_Action && d->m_SoundCount == m_SoundCount && d->m_Group == m_Group;
}
