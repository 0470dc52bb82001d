/*
 * Applies link events to the numbers kept for an actor: its two settings words, its instance
 * value, and the memory of the calculator obtained for it. ParseProperty fills the event from the
 * file, adjusting the instance action and compiling the formula as it reads. Apply then works on
 * the target and does nothing without one. A calculation picks its input from a history, a counter
 * or a channel, runs the formula and narrates which memory registers changed.
 */
#include "links/events/SettingsEvents.h"

#include "actors/Actor.h"
#include "actors/ActorInstanceValues.h"
#include "actors/behaviours/ActorRecords.h"
#include "actors/behaviours/Counters.h"
#include "actors/channels/ActorChannels.h"
#include "base/x_stdio.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "game/Game.h"
#include "links/LinkServices.h"

#include <climits>
#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CLinkEventToChangeActorSettings::m_MemberProperties[] = {
           {"on", CProperty::TYPE_INT, int(offsetof(CLinkEventToChangeActorSettings, m_On)), nullptr},
           {"off", CProperty::TYPE_INT, int(offsetof(CLinkEventToChangeActorSettings, m_Off)), nullptr},
           {nullptr, 0, 0, nullptr},
};
const CProperty CInstanceValueLinkEvent::m_MemberProperties[] = {
    {"A", CProperty::TYPE_INT, int(offsetof(CInstanceValueLinkEvent, m_Action)), nullptr},
    {"V", CProperty::TYPE_INT, int(offsetof(CInstanceValueLinkEvent, m_Value)), nullptr},
    {nullptr, 0, 0, nullptr},
};
const CProperty CCalculatorLinkEvent::m_MemberProperties[] = {
    {"x", CProperty::TYPE_INT, int(offsetof(CCalculatorLinkEvent, m_Input)), nullptr},
    {"co", CProperty::TYPE_INT, int(offsetof(CCalculatorLinkEvent, m_Counter)), nullptr},
    {"ch", CProperty::TYPE_U16, int(offsetof(CCalculatorLinkEvent, m_Channel)), nullptr},
    {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

bool CLinkEventToChangeActorSettings::ParseProperty(CTextFileParser& p)
{
    return p.GetProperty(this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

void CLinkEventToChangeActorSettings::Apply(CActor*, CActor*, CActor* target) const
{
    if (!target)
        return;
    NarrateLink(target, "Settings");
    // Both changes are made on a local copy and handed over in one call, so SetPublicSettings sees
    // just the final word. With settings 0x5, on 0x2 and off 0x4, the word goes to 0x7 and then
    // 0x3. A bit in both masks ends up cleared.
    u32 settings = target->m_PublicSettings;
    if (m_On)
        settings |= u32(m_On);
    if (m_Off)
        settings &= ~u32(m_Off);
    target->SetPublicSettings(settings);
}

void CLinkEventToChangeGameSpecificSettings::Apply(CActor*, CActor*, CActor* target) const
{
    if (!target)
        return;
    NarrateLink(target, "Settings");
    // The masks come from the inherited ParseProperty, and the same order holds: set first, then
    // clear.
    if (m_On)
        target->m_GameSpecificSettings |= u32(m_On);
    if (m_Off)
        target->m_GameSpecificSettings &= ~u32(m_Off);
}

bool CInstanceValueLinkEvent::ParseProperty(CTextFileParser& p)
{
    // Both keys go through the same GetProperty call, so the key is noted first and "V" is not
    // shifted. A file value of 0 becomes SET and 4 becomes RESET_ALL.
    const bool action = p == "A";
    if (!p.GetProperty(this, m_MemberProperties))
        return CLinkEvent::ParseProperty(p);
    // The largest file value names no action; one more would overflow.
    if (action && m_Action != INT_MAX)
        m_Action++;
    return true;
}

void CInstanceValueLinkEvent::Apply(CActor*, CActor*, CActor* target) const
{
    CActorInstanceValues* values = LinkGame() ? LinkGame()->m_pActorInstanceValues : nullptr;
    if (!target || !values)
        return;
    const u32 current = values->FindValue(*target);
    switch (m_Action)
    {
    case SET:
        NarrateLink(target, "Instance value: set to %i", m_Value);
        // Only the low byte is stored, so 300 is kept as 44.
        values->SetValue(*target, u8(m_Value));
        break;
    case ADD:
        NarrateLink(target, "Instance value: add %i", m_Value);
        // The sum is unsigned and cut to a byte, so it wraps: 250 plus 10 gives 4. A negative
        // value subtracts, as 5 plus -1 gives 4.
        values->SetValue(*target, u8(current + u32(m_Value)));
        break;
    case TOGGLE:
        NarrateLink(target, "Instance value: toggle");
        values->SetValue(*target, current == 0 ? 1 : 0);
        break;
    case RESET_ALL:
        NarrateLink(target, "Instance values: reset all");
        // The target is not passed on, though the event still needs one to get this far.
        values->ResetValues();
        break;
    default:
        break;
    }
}

bool CCalculatorLinkEvent::ParseProperty(CTextFileParser& p)
{
    if (p.GetProperty(this, m_MemberProperties))
        return true;
    if (p == "F")
    {
        // A number is compiled as it prints with "%f".
        float         number = 0.0f;
        int           whole  = 0;
        x_std::string text;
        // A float is tried first, then a whole number, then text. The comma expression yields true
        // whatever the number is, so a whole 0 still counts as read.
        if (p.Get(&number) || (p.Get(&whole) && ((number = float(whole)), true)))
        {
            // The widest float prints as a sign, 39 digits, a point and six decimals, which fits.
            char printed[64];
            x_sprintf(printed, "%f", double(number));
            text = printed;
        }
        else
            p.Get(&text);
        // A formula that fails to compile is reported, but the key still counts as handled.
        if (!CCalculator::CompileCalculation(m_Formula, text.c_str(), nullptr))
            GameServices::LogWarning("Cannot compile calculation: %s", text.c_str());
        return true;
    }
    return m_History.ParseProperty(p, "hf", "hi") || CLinkEvent::ParseProperty(p);
}

float CCalculatorLinkEvent::Input(const CActor& target) const
{
    switch (m_Input)
    {
    case INPUT_HISTORY:
    {
        // An event without its own history item falls back to the target's default one. An item of
        // 0 means none was found and gives an input of 0.
        const u32 item = m_History.m_Id ? m_History.m_Id : CDefaultHistory::FindDefaultHistory(target);
        return item && LinkHistories() ? float(LinkHistories()->Value(item)) : 0.0f;
    }
    case INPUT_COUNTER:
    {
        const CCounters* counters = CCounters::Find(target);
        return counters ? float(counters->Value(m_Counter)) : 0.0f;
    }
    case INPUT_CHANNEL:
        return ActorChannels::ChannelValue(target, m_Channel);
    default:
        return 0.0f;
    }
}

void CCalculatorLinkEvent::Apply(CActor*, CActor*, CActor* target) const
{
    if (!target)
        return;
    CCalculator& calculator = ActorChannels::LevelCalculator(*target);
    const float  x          = Input(*target);
    // Element 0 stays unset, as both loops start at register 1. The copy must be taken before
    // Calculate, which may change the memory.
    float        before[CCalculator::MEMORY_REGISTERS];
    for (int i = 1; i < CCalculator::MEMORY_REGISTERS; i++)
        before[i] = calculator.m_Memory[i];
    const float result       = calculator.Calculate(m_Formula, x);
    char        changed[640] = ""; // room for all ten at the widest floats
    int         used         = 0;
    // A register is added only while more than 64 bytes are free; one entry needs at most 53 with
    // its terminator. A register holding not-a-number compares unequal to itself and is listed as
    // changed.
    for (int i = 1; i < CCalculator::MEMORY_REGISTERS; i++)
        if (calculator.m_Memory[i] != before[i] && used < int(sizeof(changed)) - 64)
            used += x_sprintf(changed + used, " M%i=%f", i, double(calculator.m_Memory[i]));
    NarrateLink(target, "Calculate: X=%f result=%f %s", double(x), double(result), changed);
}
