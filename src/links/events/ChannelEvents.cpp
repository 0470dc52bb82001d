/*
 * Implements the link events that read and write numeric channels on actors. Parsing fills an
 * event's fields from short property keys, mostly through offset tables, and passes keys it does
 * not know to the base class. Applying returns early when an actor it needs is null, then changes
 * the target through ActorChannels. A formula is compiled while parsing and evaluated while
 * applying, with namespace-level pointers carrying the event and the two actors to the
 * calculator's callbacks. Timed changes become a behaviour on the target, and the last two events
 * cancel or pause connections and those timed changes.
 */
#include "links/events/ChannelEvents.h"

#include "actors/Actor.h"
#include "actors/channels/ActorChannelConnections.h"
#include "actors/channels/ActorChannels.h"
#include "actors/channels/ChannelChangeBehaviour.h"
#include "base/x_stdio.h"
#include "data/CompiledTextFileParser.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "host/arena.h"
#include "links/LinkKeywords.h"
#include "links/LinkServices.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// GetProperty stores a value at the row's byte offset using the row's type, so the type must match
// the width of the field: TYPE_U8 for the u8 action, TYPE_U16 for the u16 channel. The row with
// the null name ends the table. "V" has no row because ParseProperty reads it through
// LinkKeywords::GetFloat.
const CProperty        CLinkEventToSetChannel::m_MemberProperties[] = {
           {"A", CProperty::TYPE_U8, int(offsetof(CLinkEventToSetChannel, m_Action)), nullptr},
           {"C", CProperty::TYPE_U16, int(offsetof(CLinkEventToSetChannel, m_Channel)), nullptr},
           {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToSetMultipleChannels::m_MemberProperties[] = {
    {"A", CProperty::TYPE_U8, int(offsetof(CLinkEventToSetMultipleChannels, m_Action)), nullptr},
    {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToCopyChannel::m_MemberProperties[] = {
    {"A", CProperty::TYPE_U8, int(offsetof(CLinkEventToCopyChannel, m_Action)), nullptr},
    {"T", CProperty::TYPE_U16, int(offsetof(CLinkEventToCopyChannel, m_TargetChannel)), nullptr},
    {"S", CProperty::TYPE_U16, int(offsetof(CLinkEventToCopyChannel, m_SourceChannel)), nullptr},
    {nullptr, 0, 0, nullptr},
};
// "F" has no row: its value has to be compiled, which ParseProperty does itself.
const CProperty CLinkEventToSetChannelByFormula::m_MemberProperties[] = {
    {"A", CProperty::TYPE_U8, int(offsetof(CLinkEventToSetChannelByFormula, m_Action)), nullptr},
    {"T", CProperty::TYPE_U16, int(offsetof(CLinkEventToSetChannelByFormula, m_TargetChannel)), nullptr},
    {"S1", CProperty::TYPE_U16, int(offsetof(CLinkEventToSetChannelByFormula, m_S1)), nullptr},
    {"S2", CProperty::TYPE_U16, int(offsetof(CLinkEventToSetChannelByFormula, m_S2)), nullptr},
    {"T1", CProperty::TYPE_U16, int(offsetof(CLinkEventToSetChannelByFormula, m_T1)), nullptr},
    {"T2", CProperty::TYPE_U16, int(offsetof(CLinkEventToSetChannelByFormula, m_T2)), nullptr},
    {nullptr, 0, 0, nullptr},
};
// Hides the base class's table of the same name, so the formula keys are reached by calling the
// base ParseProperty.
const CProperty CLinkEventToChangeChannel::m_MemberProperties[] = {
    {"CT", CProperty::TYPE_INT, int(offsetof(CLinkEventToChangeChannel, m_CurveType)), nullptr},
    {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToManageChannelConnections::m_MemberProperties[] = {
    {"a", CProperty::TYPE_INT, int(offsetof(CLinkEventToManageChannelConnections, m_Action)), nullptr},
    {"Co", CProperty::TYPE_INT, int(offsetof(CLinkEventToManageChannelConnections, m_Connections)), nullptr},
    {"Ch", CProperty::TYPE_U16, int(offsetof(CLinkEventToManageChannelConnections, m_Channel)), nullptr},
    {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToManageChannelChange::m_MemberProperties[] = {
    {"Ch", CProperty::TYPE_U16, int(offsetof(CLinkEventToManageChannelChange, m_Channel)), nullptr},
    {"a", CProperty::TYPE_INT, int(offsetof(CLinkEventToManageChannelChange, m_Action)), nullptr},
    {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
// Channel n + i, or false past the last channel: the three-channel forms
// never wrap onto channel 0.
bool Next(u16 n, int i, u16& out)
{
    // Compared as int, before narrowing: 65535 + 1 is 65536 here and is refused, while the cast
    // below would turn it into 0.
    if (int(n) + i > 0xFFFF)
        return false;
    out = u16(n + i);
    return true;
}
} // namespace

bool CLinkEventToSetChannel::ParseProperty(CTextFileParser& p)
{
    return LinkKeywords::GetFloat(p, "V", m_Value) || p.GetProperty(this, m_MemberProperties) ||
           CLinkEvent::ParseProperty(p);
}

void CLinkEventToSetChannel::Apply(CActor*, CActor*, CActor* target) const
{
    static const char* const s_Names[] = {"Set", "Set3", "Add", "Add3", "Multiply", "Multiply3", "At least", "At most"};
    // Besides the null check, this keeps m_Action a valid index into the eight names and leaves 7
    // as the one value that reaches the default case.
    if (!target || m_Action > 7)
        return;
    NarrateLink(target, "Channel: Set (%s)", s_Names[m_Action]);
    const int count = (m_Action == 1 || m_Action == 3 || m_Action == 5) ? 3 : 1;
    for (int i = 0; i < count; i++)
    {
        u16 c;
        // Set3 on channel 65534 writes 65534 and 65535, then stops.
        if (!Next(m_Channel, i, c))
            break;
        float now = ActorChannels::ChannelValue(*target, c);
        switch (m_Action)
        {
        case 0:
        case 1:
            ActorChannels::SetChannel(*target, c, m_Value);
            break;
        case 2:
        case 3:
            ActorChannels::AddToChannel(*target, c, m_Value);
            break;
        case 4:
        case 5:
            ActorChannels::SetChannel(*target, c, now * m_Value);
            break;
        // Raises a low value: with m_Value 5, a channel at 3 becomes 5 and one at 7 is not
        // written.
        case 6:
            if (now < m_Value)
                ActorChannels::SetChannel(*target, c, m_Value);
            break;
        // The opposite limit: with m_Value 5, a channel at 7 becomes 5 and one at 3 is not
        // written.
        default:
            if (now > m_Value)
                ActorChannels::SetChannel(*target, c, m_Value);
            break;
        }
    }
}

bool CLinkEventToSetMultipleChannels::ParseProperty(CTextFileParser& p)
{
    if (p.GetProperty(this, m_MemberProperties))
        return true;
    if (p != "c")
        return CLinkEvent::ParseProperty(p);
    const int rows   = p.TableRowCount();
    const u8* ids    = static_cast<const u8*>(p.TableColumnData(0));
    const u8* values = static_cast<const u8*>(p.TableColumnData(1));
    const int idKind = p.TableColumnKind(0);
    // m_RowCount is a u16, so a table of more than 65535 rows is dropped whole, not cut short.
    if (rows > 0xFFFF)
        GameServices::LogWarning("Channel: Set multiple: too many rows (%d)", rows);
    // Only a table of channel numbers and float values is stored.
    else if (rows > 0 && p.TableColumnCount() >= 2 && ids && values &&
             (idKind == CCompiledTextPart::KIND_U16 || idKind == CCompiledTextPart::KIND_S16) &&
             p.TableColumnKind(1) == CCompiledTextPart::KIND_FLOAT)
    {
        // Cells are copied as raw bytes, two per channel and four per value, which is why the
        // column kinds are checked first. A signed channel column passes too, its bits
        // reinterpreted: -1 becomes channel 65535. The count and both vectors change together
        // because Apply indexes both by m_RowCount.
        m_RowCount = u16(rows);
        m_Channels.resize(size_t(rows));
        m_Values.resize(size_t(rows));
        std::memcpy(m_Channels.data(), ids, size_t(rows) * 2);
        std::memcpy(m_Values.data(), values, size_t(rows) * 4);
    }
    // The key counts as handled even when the table is refused, and the rows stored before it stay
    // as they were.
    return true;
}

void CLinkEventToSetMultipleChannels::Apply(CActor*, CActor*, CActor* target) const
{
    static const char* const s_Names[] = {"Set", "Add", "Multiply"};
    if (!target || m_Action > 2)
        return;
    NarrateLink(target, "Channel: Set multiple (%s)", s_Names[m_Action]);
    // Rows run in table order and a channel may be listed twice: with Set the last row wins, with
    // Add both values are added.
    for (int r = 0; r < m_RowCount; r++)
    {
        const u16   c = m_Channels[size_t(r)];
        const float v = m_Values[size_t(r)];
        if (m_Action == 0)
            ActorChannels::SetChannel(*target, c, v);
        else if (m_Action == 1)
            ActorChannels::AddToChannel(*target, c, v);
        else
            ActorChannels::SetChannel(*target, c, ActorChannels::ChannelValue(*target, c) * v);
    }
}

bool CLinkEventToCopyChannel::ParseProperty(CTextFileParser& p)
{
    if (LinkKeywords::GetFloat(p, "M", m_Multiplier))
    {
        if (m_Multiplier == 0.0f)
            m_Multiplier = 1.0f;
        return true;
    }
    return p.GetProperty(this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

void CLinkEventToCopyChannel::Apply(CActor*, CActor* source, CActor* target) const
{
    static const char* const s_Names[] = {"Copy", "Copy3", "Add", "Add3"};
    if (!source || !target || m_Action > 3)
        return;
    NarrateLink(target, "Channel: Copy (%s)", s_Names[m_Action]);
    // With S = 12 and T = 0 the value goes to the target's channel 12. Channel 0 can be the
    // destination just when S is 0 too.
    const u16 to    = m_TargetChannel ? m_TargetChannel : m_SourceChannel;
    const int count = (m_Action & 1) ? 3 : 1;
    // Every read comes before the first write, so copying onto overlapping
    // channels of the same actor uses the old values.
    float values[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < count; i++)
    {
        u16 c;
        // A source channel past the last one keeps its 0.0 here; the write loop stops before using
        // it.
        if (Next(m_SourceChannel, i, c))
            values[i] = ActorChannels::ChannelValue(*source, c);
        if (m_Multiplier != 1.0f)
            values[i] *= m_Multiplier;
    }
    for (int i = 0; i < count; i++)
    {
        u16 s, t;
        // Stops when either range runs out: Copy3 from 65535 to 10 writes channel 10 and leaves 11
        // and 12 alone instead of setting them to 0.
        if (!Next(m_SourceChannel, i, s) || !Next(to, i, t))
            break;
        if (m_Action >= 2)
            ActorChannels::AddToChannel(*target, t, values[i]);
        else
            ActorChannels::SetChannel(*target, t, values[i]);
    }
}

namespace SetChannelByFormulaEventHelpers
{
const CLinkEventToSetChannelByFormula* Event       = nullptr;
// Set by EvaluateFormula before the calculator runs, because the Evaluate functions receive just
// the event's address. Both actor pointers are shared between events, so they hold for one
// evaluation at a time.
const CActor*                          SourceActor = nullptr;
const CActor*                          TargetActor = nullptr;

namespace
{
const CLinkEventToSetChannelByFormula& Of(u32 event) { return *HOST_Ptr<const CLinkEventToSetChannelByFormula>(event); }
// A null actor reads as 0.0, so the formula still gets a number.
float                                  ChannelValueOf(const CActor* actor, u16 channel)
{
    return actor ? ActorChannels::ChannelValue(*actor, channel) : 0.0f;
}
} // namespace

// The channel number is read from the event at evaluation and is not built into the formula, so
// "S1" may follow "F" in the file and still count. The formula stays tied to the event object that
// compiled it, which has to remain at the same address. The other three callbacks work the same
// way.
float Evaluate_S1(u32 event) { return ChannelValueOf(SourceActor, Of(event).m_S1); }
float Evaluate_S2(u32 event) { return ChannelValueOf(SourceActor, Of(event).m_S2); }
float Evaluate_T1(u32 event) { return ChannelValueOf(TargetActor, Of(event).m_T1); }
float Evaluate_T2(u32 event) { return ChannelValueOf(TargetActor, Of(event).m_T2); }

// Answers the calculator's question about a name in the formula text: S1, S2, T1 and T2, in either
// case, give a callback paired with the address of the event being compiled, and other names give
// USER_NONE. Event must be set before compiling, as its address goes into the result.
CCalculator::CUserFunctionInfo FunctionResolver(const char* name, int length)
{
    CCalculator::UserContextFunction f = nullptr;
    if (length == 2 && (name[1] == '1' || name[1] == '2'))
    {
        const bool first = name[1] == '1';
        if (name[0] == 'S' || name[0] == 's')
            f = first ? Evaluate_S1 : Evaluate_S2;
        else if (name[0] == 'T' || name[0] == 't')
            f = first ? Evaluate_T1 : Evaluate_T2;
    }
    if (!f)
        return {CCalculator::USER_NONE, 0, 0};
    return {CCalculator::USER_CONTEXT_FUNCTION, HOST_Addr(Event), CCalculator::FunctionCode(f)};
}
} // namespace SetChannelByFormulaEventHelpers

bool CLinkEventToSetChannelByFormula::ParseProperty(CTextFileParser& p)
{
    if (p.GetProperty(this, m_MemberProperties))
        return true;
    if (p != "F")
        return CLinkEvent::ParseProperty(p);
    // The resolver has no event parameter, so the event reaches it through this pointer, which is
    // cleared again after the compile.
    SetChannelByFormulaEventHelpers::Event = this;
    const char* text                       = p.Value() ? p.Value() : "";
    char        printed[64];
    float       f;
    int         i;
    bool        compiled;
    // A compiled file holds numbers as numbers; plain text is asked what
    // its value looks like.
    const bool compiledFile = p.IsCompiled();
    if ((compiledFile || p.FloatIsNext()) && p.Get(&f))
    {
        // A plain number is printed back to text and compiled as a constant, 2.5 as "2.500000", so
        // no resolver is needed. The longest finite float takes a sign, 39 digits, a point and 6
        // decimals, 48 characters with the terminator, and fits the buffer.
        x_sprintf(printed, "%f", double(f));
        compiled = CCalculator::CompileCalculation(m_Formula, printed, nullptr);
    }
    else if ((compiledFile || p.IntegerIsNext()) && p.Get(&i))
    {
        x_sprintf(printed, "%i", i);
        compiled = CCalculator::CompileCalculation(m_Formula, printed, nullptr);
    }
    else
        compiled = CCalculator::CompileCalculation(m_Formula, text, SetChannelByFormulaEventHelpers::FunctionResolver);
    // A failed compile leaves the calculator's stand-in formula, never half
    // a program.
    if (!compiled)
        GameServices::LogWarning("Channel: Set by formula: Cannot compile calculation: %s", text);
    SetChannelByFormulaEventHelpers::Event = nullptr;
    return true;
}

float CLinkEventToSetChannelByFormula::EvaluateFormula(const CActor& source, const CActor& target) const
{
    // Both pointers must be set before Calculate, which calls back into the Evaluate functions.
    SetChannelByFormulaEventHelpers::SourceActor = &source;
    SetChannelByFormulaEventHelpers::TargetActor = &target;
    return ActorChannels::LevelCalculator(target).Calculate(m_Formula, 0.0f);
}

// Used for the immediate event and for a timed change without a duration. Multiply works from the
// current value: a channel at 2 with a result of 1.5 ends at 3. An action above 2 neither narrates
// nor writes.
void CLinkEventToSetChannelByFormula::ApplyValue(CActor& target, float value) const
{
    switch (m_Action)
    {
    case 0:
        NarrateLink(&target, "Channel: Set by formula (Set)");
        ActorChannels::SetChannel(target, m_TargetChannel, value);
        break;
    case 1:
        NarrateLink(&target, "Channel: Set by formula (Add)");
        ActorChannels::AddToChannel(target, m_TargetChannel, value);
        break;
    case 2:
        NarrateLink(&target, "Channel: Set by formula (Multiply)");
        ActorChannels::SetChannel(target, m_TargetChannel,
                                  ActorChannels::ChannelValue(target, m_TargetChannel) * value);
        break;
    default:
        break;
    }
}

void CLinkEventToSetChannelByFormula::Apply(CActor*, CActor* source, CActor* target) const
{
    if (!source || !target)
        return;
    // The formula is finished before the target is written, so one that reads the channel it sets,
    // with T1 equal to T, sees the old value.
    ApplyValue(*target, EvaluateFormula(*source, *target));
}

bool CLinkEventToChangeChannel::ParseProperty(CTextFileParser& p)
{
    return LinkKeywords::GetFloat(p, "Tm", m_Time) || LinkKeywords::GetFloat(p, "CM", m_CurveParameter) ||
           p.GetProperty(this, m_MemberProperties) || CLinkEventToSetChannelByFormula::ParseProperty(p);
}

void CLinkEventToChangeChannel::Apply(CActor*, CActor* source, CActor* target) const
{
    if (!source || !target)
        return;
    NarrateLink(target, "Channel change over %5.2f sec", double(m_Time));
    // Evaluated once, at the start: later changes to the channels it reads do not alter the value
    // given to the behaviour.
    const float value = EvaluateFormula(*source, *target);
    // With no positive time there is nothing to spread the change over, so the result is applied
    // at once and no behaviour is created.
    if (m_Time <= 0.0f)
    {
        ApplyValue(*target, value);
        return;
    }
    const auto application = m_Action == 0   ? CChannelChangeBehaviour::APPLY_SET
                             : m_Action == 1 ? CChannelChangeBehaviour::APPLY_ADD
                                             : CChannelChangeBehaviour::APPLY_MULTIPLY;
    auto*      change      = new CChannelChangeBehaviour(m_TargetChannel, value, m_Time, application,
                                                         CChannelChangeBehaviour::CurveType(m_CurveType), m_CurveParameter);
    // The change is attached to the target first and then started on it; Apply keeps no pointer to
    // it afterwards.
    target->AddBehaviour(change);
    change->Start(*target);
}

bool CLinkEventToConnectChannels::ParseProperty(CTextFileParser& p)
{
    return m_Settings.ParseProperty(p) || CLinkEvent::ParseProperty(p);
}

void CLinkEventToConnectChannels::Apply(CActor*, CActor* source, CActor* target) const
{
    if (!source || !target)
        return;
    NarrateLink(target, "Channel connect from %s", source->IdText());
    CChannelConnection::ConnectChannels(*source, *target, &m_Settings);
}

bool CLinkEventToManageChannelConnections::ParseProperty(CTextFileParser& p)
{
    if (!p.GetProperty(this, m_MemberProperties))
        return CLinkEvent::ParseProperty(p);
    // Without bits of its own the event works on what drives the target.
    if (m_Connections == 0)
        m_Connections = 4;
    return true;
}

// The first actor passed on is the driver and the second the driven one. Bit 1 covers source to
// target, bit 2 target to source, bit 4 whatever drives the target and bit 8 whatever the target
// drives. Bits combine, so 12 covers both sides of the target. A null source skips bits 1 and 2
// alone.
void CLinkEventToManageChannelConnections::CancelConnections(CActor* source, CActor& target) const
{
    if (source && (m_Connections & 1))
        CActorChannelConnections::CancelChannelConnections(*source, &target, m_Channel);
    if (source && (m_Connections & 2))
        CActorChannelConnections::CancelChannelConnections(target, source, m_Channel);
    if (m_Connections & 4)
    {
        // Cancelling takes drivers off the target's list: gather them first.
        std::vector<CActor*> drivers;
        for (int i = 0; i < target.ChannelDriverCount(); i++)
            drivers.push_back(target.ChannelDriver(i));
        for (CActor* d : drivers)
            if (d)
                CActorChannelConnections::CancelChannelConnections(*d, &target, m_Channel);
    }
    // Null in place of the driven actor means no particular one is singled out.
    if (m_Connections & 8)
        CActorChannelConnections::CancelChannelConnections(target, nullptr, m_Channel);
}

// Reads the connection bits as CancelConnections does, with true to pause and false to resume.
void CLinkEventToManageChannelConnections::SetConnectionsPaused(bool paused, CActor* source, CActor& target) const
{
    if (source && (m_Connections & 1))
        CActorChannelConnections::SetChannelConnectionsPaused(paused, *source, &target, m_Channel);
    if (source && (m_Connections & 2))
        CActorChannelConnections::SetChannelConnectionsPaused(paused, target, source, m_Channel);
    // The driver list is walked in place, without a copy, which relies on pausing and resuming
    // leaving that list unchanged.
    if (m_Connections & 4)
        for (int i = 0; i < target.ChannelDriverCount(); i++)
            if (CActor* d = target.ChannelDriver(i))
                CActorChannelConnections::SetChannelConnectionsPaused(paused, *d, &target, m_Channel);
    if (m_Connections & 8)
        CActorChannelConnections::SetChannelConnectionsPaused(paused, target, nullptr, m_Channel);
}

void CLinkEventToManageChannelConnections::Apply(CActor*, CActor* source, CActor* target) const
{
    if (!target)
        return;
    NarrateLink(target, "Channel: Disconnect");
    // Action 1 passes true and pauses, 2 passes false and resumes; other values change nothing.
    if (m_Action == 0)
        CancelConnections(source, *target);
    else if (m_Action == 1 || m_Action == 2)
        SetConnectionsPaused(m_Action == 1, source, *target);
}

bool CLinkEventToManageChannelChange::ParseProperty(CTextFileParser& p)
{
    return p.GetProperty(this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

void CLinkEventToManageChannelChange::Apply(CActor*, CActor*, CActor* target) const
{
    if (!target)
        return;
    NarrateLink(target, "Channel: Cancel change over time");
    // Works on the CChannelChangeBehaviour objects that CLinkEventToChangeChannel adds to an
    // actor, so a change applied at once has nothing left to cancel or pause.
    if (m_Action == 0)
        CChannelChangeBehaviour::CancelChannelChanges(*target, m_Channel);
    else if (m_Action == 1 || m_Action == 2)
        CChannelChangeBehaviour::SetChannelChangesPaused(m_Action == 1, *target, m_Channel);
}
