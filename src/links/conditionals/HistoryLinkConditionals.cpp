/*
 * Compares a stored history value, or a special value of the game, with limits that can themselves
 * be looked up. The history conditional first builds an item id, then reads the item's value, then
 * resolves both limits from a channel, a counter or the written number, and only then compares.
 * The special value conditional takes its limits from constants or history items. If a needed
 * lookup fails, IsTrue returns false without comparing, whichever comparison was asked for.
 */
#include "links/conditionals/HistoryLinkConditionals.h"

#include "actors/Actor.h"
#include "actors/behaviours/ActorRecords.h"
#include "actors/behaviours/Counters.h"
#include "actors/channels/ActorChannels.h"
#include "data/GameServices.h"
#include "game/Game.h"
#include "game/GameControllers.h"
#include "links/LinkComparisons.h"
#include "links/LinkKeywords.h"
#include "links/LinkServices.h"
#include "links/causes/ControllerLinkCauses.h"

// The number is overwritten only on success, so after a failure the caller still holds the counter
// number. Valid numbers run from 1 to the count of counters.
bool TransformToCounterValue(int& n, const CActor& target)
{
    const CCounters* counters = CCounters::Find(target);
    if (!counters || n < 1 || n > int(counters->m_Counters.size()))
    {
        GameServices::LogWarning("Conditional: History - target actor %s does not have counter %i", target.IdText(), n);
        return false;
    }
    n = counters->Value(n);
    return true;
}

bool CHistoryLinkConditional::ParseProperty(CTextFileParser& p)
{
    return p.Get("C", &m_Comparison) || p.Get("V1", &m_V1) || p.Get("V2", &m_V2) || p.Get("F", &m_Flags) ||
           p.Get("cc", &m_CloneCounter) || p.Get("ch", &m_ItemChannel) || p.Get("chv1", &m_V1Channel) ||
           p.Get("chv2", &m_V2Channel) || m_Item.ParseProperty(p, "H", "N") || CLinkConditional::ParseProperty(p);
}

namespace
{
// A compared value: a channel of the target, a counter's value or the number.
bool Operand(int& v, u16 channel, bool isCounter, const CActor& target)
{
    // A channel wins over both the counter flag and the written number. Its fraction is dropped:
    // 2.9 becomes 2.
    if (channel)
    {
        v = int(ActorChannels::ChannelValue(target, channel));
        return true;
    }
    return !isCounter || TransformToCounterValue(v, target);
}
} // namespace

bool CHistoryLinkConditional::IsTrue(CActor& target) const
{
    u32 id = 0;
    // An id carries the history number in its upper 16 bits and the item number in the lower 16:
    // history 3 with item 5 is 0x00030005. The channel supplies only the item number; the history
    // still comes from m_Item.
    if (m_ItemChannel)
    {
        // Kept as a float until its range is known, because converting an out-of-range float to
        // int is undefined. A NaN fails the range test too and is reported as -1.
        const float     value   = ActorChannels::ChannelValue(target, m_ItemChannel);
        const CHistory* history = LinkHistories() ? LinkHistories()->Get(m_Item.m_History) : nullptr;
        const int       count   = history ? history->Count() : 0;
        // A value beyond an integer's range is out of bounds as well.
        const bool inRange = value >= 0.0f && value < 2147483648.0f && int(value) <= count;
        if (!inRange)
            GameServices::LogWarning("History conditional using a channel index value that is out of bounds for the "
                                     "history file: channel value=%d  totalitemsinhistory=%d",
                                     value > -2147483648.0f && value < 2147483648.0f ? int(value) : -1, count);
        else if (history)
            id = u32(u16(m_Item.m_History)) << 16 | u16(int(value));
    }
    else
        id = m_Item.m_Id ? m_Item.m_Id : CDefaultHistory::FindDefaultHistory(target);
    if (m_CloneCounter)
    {
        const CCounters* counters = CCounters::Find(target);
        if (!counters)
            return false;
        // Moves the id on by whole histories and leaves the item number alone: a counter value of
        // 2 turns 0x00030005 into 0x00050005.
        id += u32(counters->Value(m_CloneCounter)) << 16;
    }
    s32 value = 0;
    // An id of 0 means no item was found, and the order of the test keeps it from reaching the
    // lookup.
    if (!id || !GameServices::HistoryItemValue(id, 0, value))
    {
        GameServices::LogWarning("History conditional on actor %s used unrecognized or missing history file",
                                 target.IdText());
        return false;
    }
    // Working copies, since Operand overwrites what it is given and the settings must survive for
    // the next call.
    int v1 = m_V1, v2 = m_V2;
    // Both limits are resolved whatever the comparison is, so a missing counter behind either one
    // makes the conditional false.
    if (!Operand(v1, m_V1Channel, m_Flags & 0x1, target) || !Operand(v2, m_V2Channel, m_Flags & 0x2, target))
        return false;
    return LinkComparisons::Integer(m_Comparison, value, v1, v2);
}

bool CSpecialValueLinkConditional::ParseProperty(CTextFileParser& p)
{
    return p.Get("C", &m_Comparison) || LinkKeywords::GetFloat(p, "V1", m_V1) ||
           LinkKeywords::GetFloat(p, "V2", m_V2) || p.Get("V1T", &m_V1Type) || p.Get("V2T", &m_V2Type) ||
           p.Get("V", &m_Value) || m_V1Item.ParseProperty(p, "V1H", "V1N") || m_V2Item.ParseProperty(p, "V2H", "V2N") ||
           CLinkConditional::ParseProperty(p);
}

// Gives 0 for an unknown selector, and also when there are no controllers to count.
int CSpecialValueLinkConditional::SpecialValue(int which)
{
    if (which == CONNECTED_CONTROLLERS)
    {
        const CGameControllers* controllers = LinkControllers();
        return controllers ? controllers->NumberOfConnectedControllers() : 0;
    }
    // A static of the button cause, so it is shared by the whole game and not tied to the target.
    if (which == LAST_BUTTON_CONTROLLER)
        return CControllerButtonLinkCause::m_LastControllerNumberThatTriggeredCause;
    return 0;
}

bool CSpecialValueLinkConditional::IsTrue(CActor& target) const
{
    float a = m_V1, b = m_V2;
    // The first pass handles V1 and the second V2. A type other than 1 keeps the constant already
    // copied into a or b.
    for (int i = 0; i < 2; i++)
    {
        if ((i == 0 ? m_V1Type : m_V2Type) != 1)
            continue;
        const CHistoryItem& item  = i == 0 ? m_V1Item : m_V2Item;
        s32                 value = 0;
        // Needs an explicit item: unlike the history conditional, there is no fallback to a
        // default history of the target.
        if (!item.m_Id || !GameServices::HistoryItemValue(item.m_Id, 0, value))
        {
            GameServices::LogWarning("Special conditional on actor %s used unrecognized or missing history file",
                                     target.IdText());
            return false;
        }
        (i == 0 ? a : b) = float(value);
    }
    // Everything is compared as floats, so whole numbers beyond 16777216 may be rounded before the
    // comparison.
    return LinkComparisons::Range(m_Comparison, float(SpecialValue(m_Value)), a, b);
}
