/*
 * Carries out link events that write to the game's histories. Parsing fills in an item reference
 * and a function code; when the link fires, Apply settles on one 32-bit id, whose low 16 bits are
 * the item number, and then branches on the code. History writes go through the game object, while
 * reads go straight to the histories. The target level's calculator memories and the target's
 * default history are the other state involved. The copy event uses the same small helpers to walk
 * a run of items.
 */
#include "links/events/HistoryEvents.h"

#include "actors/Actor.h"
#include "actors/behaviours/ActorRecords.h"
#include "actors/behaviours/Counters.h"
#include "actors/channels/ActorChannels.h"
#include "base/math/CCalculator.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "game/Game.h"
#include "links/LinkServices.h"
#include "links/events/RoundedValue.h"
#include "particles/Particle.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Ties property names in the data to field offsets. The type code has to match the width of the
// field, so widening a u8 field means changing its row too. The null name ends the table. The
// class has virtual methods, which is why the offsetof warning is silenced around it.
const CProperty        CLinkEventToChangeHistoryItem::m_MemberProperties[] = {
           {"Val", CProperty::TYPE_INT, int(offsetof(CLinkEventToChangeHistoryItem, m_Value)), nullptr},
           {"Fnc", CProperty::TYPE_INT, int(offsetof(CLinkEventToChangeHistoryItem, m_Function)), nullptr},
           {"F", CProperty::TYPE_U8, int(offsetof(CLinkEventToChangeHistoryItem, m_Flags)), nullptr},
           {"cc", CProperty::TYPE_U8, int(offsetof(CLinkEventToChangeHistoryItem, m_CloneCounter)), nullptr},
           {"ch", CProperty::TYPE_U16, int(offsetof(CLinkEventToChangeHistoryItem, m_ItemChannel)), nullptr},
           {nullptr, 0, 0, nullptr},
};
const CProperty CCopyHistoryLinkEvent::m_MemberProperties[] = {
    {"S2", CProperty::TYPE_INT, int(offsetof(CCopyHistoryLinkEvent, m_SourceEnd)), nullptr},
    {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
CHistories* Histories() { return LinkHistories(); }

int HistoryValue(u32 id)
{
    const CHistories* h = Histories();
    // With no histories the result is 0, so a caller cannot tell that case from an item that holds
    // 0.
    return h ? h->Value(id) : 0;
}

x_std::string ItemName(u32 id)
{
    const CHistories* h = Histories();
    return h ? h->ItemName(id) : x_std::string();
}

void Set(u32 id, int value, bool reset, bool raise, CLevel* level)
{
    if (LinkGame())
        LinkGame()->SetHistoryItem(id, value, reset, false, raise, level);
}

// Both resets end here: 0 for the full clear, 1 for the reset that spares saved items.
void ResetHistories(int keepFlagged)
{
    if (LinkGame())
        LinkGame()->ResetHistories(keepFlagged);
}

} // namespace

bool CLinkEventToChangeHistoryItem::ParseProperty(CTextFileParser& p)
{
    // The first parser that accepts the property ends the chain, so a name in the table hides the
    // same name in the item reference or the base class.
    return p.GetProperty(this, m_MemberProperties) || m_Item.ParseProperty(p, "HstF", "Itm") ||
           CLinkEvent::ParseProperty(p);
}

void CLinkEventToChangeHistoryItem::Apply(CActor*, CActor* source, CActor* target) const
{
    if (!target)
        return;
    // An id of 0 means no item. The branches below test for it, and it stays 0 when a channel
    // value is rejected.
    u32 id = 0;
    if (m_ItemChannel)
    {
        // The channel supplies only the item number; the history must come from the event itself,
        // as the target's default history is not consulted on this path. The value is truncated
        // and may equal the count: with 10 items, 10.9 gives item 10, while 11.0 and -0.5 are
        // rejected. NaN fails both comparisons and is rejected too.
        const float     value   = ActorChannels::ChannelValue(*target, m_ItemChannel);
        const CHistory* history = Histories() && m_Item.m_History ? Histories()->Get(m_Item.m_History) : nullptr;
        const int       count   = history ? history->Count() : 0;
        // Without a history there is no item; a value past an integer is out
        // of bounds too.
        if (!history || !(value >= 0.0f && value < 2147483648.0f) || int(value) > count)
            GameServices::LogWarning("History event using a channel index value that is out of bounds for the history "
                                     "file: channel value=%d  totalitemsinhistory=%d",
                                     value >= -2147483648.0f && value < 2147483648.0f ? int(value) : -1, count);
        else
        {
            // Changes the event itself, although Apply is const, which is why m_Item is mutable.
            // The particle version of Apply reads this id and so sees the number last set here.
            m_Item.SetNumber(u16(int(value)));
            id = m_Item.m_Id;
        }
    }
    else
        id = m_Item.m_Id ? m_Item.m_Id : CDefaultHistory::FindDefaultHistory(*target);
    // Shifts the id by the value of one of the target's counters. Without counters the event only
    // warns and goes on with the unshifted id.
    if (m_CloneCounter)
    {
        if (const CCounters* counters = CCounters::Find(*target))
            id = CHistories::AdjustItemWithClone(id, counters->Value(m_CloneCounter));
        else
            GameServices::LogWarning(
                "Change history event specified clone counter but target actor had no counters: %s", target->IdText());
    }
    const bool  raise      = !(m_Flags & NO_CAUSE);
    // The null level stands in for the target's own level when the flag is set; the set and add
    // calls pass it on to the game.
    CLevel*     level      = (m_Flags & IN_EVERY_LEVEL) ? nullptr : target->m_pLevel;
    const char* sourceName = source ? source->IdText() : "";
    const int   item       = int(id & 0xFFFF);
    if (m_Function == FUNCTION_SET || m_Function == FUNCTION_RESET)
    {
        if (!id)
        {
            // Reset without an item widens to clearing the histories as a whole, whereas set
            // without an item is only a warning.
            if (m_Function == FUNCTION_RESET)
            {
                NarrateLink(target, "History: clear");
                ResetHistories(0);
            }
            else
                GameServices::LogWarning("Set History event triggered by %s with no history file defined.", sourceName);
            return;
        }
        NarrateLink(target, "History: set #%i[%s] to %i", item, ItemName(id).c_str(), m_Value);
        Set(id, m_Value, m_Function == FUNCTION_RESET, raise, level);
    }
    else if (m_Function == FUNCTION_ADD)
    {
        if (!id)
        {
            GameServices::LogWarning("Add to History event triggered by %s with no history file defined.", sourceName);
            return;
        }
        NarrateLink(target, "History: Add %i to item #%i [%s]", m_Value, item, ItemName(id).c_str());
        if (LinkGame())
            LinkGame()->AddToHistoryItem(id, m_Value, raise, level);
    }
    else if (m_Function >= FUNCTION_TO_MEMORY && m_Function < FUNCTION_FROM_MEMORY)
    {
        if (!id)
        {
            GameServices::LogWarning("History event (copy to calculator memory) with no history file defined");
            return;
        }
        // Codes 3 to 7 select memories 1 to 5: code 5 gives 5 - 3 + 1 = 3.
        const int memory = m_Function - FUNCTION_TO_MEMORY + 1;
        const int value  = HistoryValue(id);
        NarrateLink(target, "History: copy into M%i, value:%i", memory, value);
        ActorChannels::LevelCalculator(*target).m_Memory[memory] = float(value);
    }
    else if (m_Function >= FUNCTION_FROM_MEMORY && m_Function < FUNCTION_MAKE_DEFAULT)
    {
        const int memory = m_Function - FUNCTION_FROM_MEMORY + 1;
        // Codes 8 to 12 select memories 1 to 5, so code 10 reads memory 3. Memories are floats and
        // history values are integers, hence the rounding on the way back.
        const int value  = RoundedToInteger(ActorChannels::LevelCalculator(*target).m_Memory[memory]);
        if (!id)
        {
            GameServices::LogWarning("History event (copy from calculator memory) with no history file defined");
            return;
        }
        Set(id, value, false, raise, level);
        NarrateLink(target, "History: copy from M%i, new value:%i", memory, value);
    }
    else if (m_Function == FUNCTION_MAKE_DEFAULT)
    {
        if (!id)
            return;
        NarrateLink(target, "History: change default for target to %08x", id);
        // Stores the whole id, item number included, as the default for events on this target that
        // name no item.
        CDefaultHistory::AddDefaultHistoryInfo(*target)->m_History = id;
    }
    else if (m_Function == FUNCTION_RESET_UNSAVED)
    {
        // Needs no id, so this works whether or not an item was resolved above.
        NarrateLink(target, "History: reset excluding saved/persistent.");
        ResetHistories(1);
    }
}

// A particle is not an actor, so the channel, the clone counter and the default history play no
// part here; the id is used as it stands in the event. The memory and make-default functions do
// nothing.
void CLinkEventToChangeHistoryItem::Apply(CParticle* particle) const
{
    if (!particle)
        return;
    const u32  id    = m_Item.m_Id;
    const bool raise = !(m_Flags & NO_CAUSE);
    CLevel*    level = (m_Flags & IN_EVERY_LEVEL) ? nullptr : particle->Level();
    switch (m_Function)
    {
    case FUNCTION_RESET_UNSAVED:
        ResetHistories(1);
        break;
    case FUNCTION_ADD:
        if (!id)
            GameServices::LogWarning("Add to History event triggered by %s with no history file defined.", "particle");
        else if (LinkGame())
            LinkGame()->AddToHistoryItem(id, m_Value, raise, level);
        break;
    case FUNCTION_SET:
    case FUNCTION_RESET:
        if (id)
            Set(id, m_Value, m_Function == FUNCTION_RESET, raise, level);
        else if (m_Function == FUNCTION_RESET)
            ResetHistories(0);
        else
            GameServices::LogWarning("Set History event triggered by %s with no history file defined.", "particle");
        break;
    default:
        break;
    }
}

bool CCopyHistoryLinkEvent::ParseProperty(CTextFileParser& p)
{
    return p.GetProperty(this, m_MemberProperties) || m_SourceStart.ParseProperty(p, "SF", "S1") ||
           m_TargetStart.ParseProperty(p, "TF", "T1") || CLinkEvent::ParseProperty(p);
}

void CCopyHistoryLinkEvent::Apply(CActor*, CActor*, CActor* target) const
{
    if (!target)
        return;
    // Source and target fall back separately, so an event may name just one of them and take the
    // other from the target actor's default.
    const u32    fallback = CDefaultHistory::FindDefaultHistory(*target);
    CHistoryItem from, to;
    from.SetHistoryItem(m_SourceStart.m_Id ? m_SourceStart.m_Id : fallback);
    to.SetHistoryItem(m_TargetStart.m_Id ? m_TargetStart.m_Id : fallback);
    if (!from.m_Id || !to.m_Id)
    {
        GameServices::LogWarning("History copy: missing source or target history");
        return;
    }
    // Item 0 is not accepted as a start, and an end of 0 counts as not given.
    if (from.m_Item == 0 || m_SourceEnd == 0)
    {
        GameServices::LogWarning("History copy: missing source start or end item");
        return;
    }
    NarrateLink(target, "History copy: [%i..%i] -> [%i]", int(from.m_Id), m_SourceEnd, int(to.m_Id));
    // Stops at the end item or at the last item of either history, so the
    // 16-bit item numbers never wrap.
    const CHistories* histories = Histories();
    const CHistory*   fromFile  = histories ? histories->Get(from.m_History) : nullptr;
    const CHistory*   toFile    = histories ? histories->Get(to.m_History) : nullptr;
    int               last      = m_SourceEnd;
    // A missing source history makes the last item 0. The start item is not 0, so the loop below
    // then copies nothing.
    if (!fromFile || fromFile->Count() < last)
        last = fromFile ? fromFile->Count() : 0;
    int       item = from.m_Item, into = to.m_Item;
    const int lastInto = toFile ? toFile->Count() : 0;
    // Both ends advance together and the shorter side decides. With source items 3 to 6, target
    // start 10 and 12 items in the target history, 3, 4 and 5 go to 10, 11 and 12, and item 6 is
    // left out. An end below the start copies nothing.
    for (; item <= last && into <= lastInto; item++, into++)
    {
        // Fresh copies keep the history part of each id, so only the item number changes from step
        // to step.
        CHistoryItem a = from, b = to;
        a.SetNumber(u16(item));
        b.SetNumber(u16(into));
        // Each item is written as a plain set with raise on and no level, since this event has no
        // flags to say otherwise.
        Set(b.m_Id, HistoryValue(a.m_Id), false, true, nullptr);
    }
}
