/*
 * Drives one channel of an actor from a formula that is compiled once, when the settings are
 * parsed, and evaluated at each update of a connection. Compiling also counts the formula's wave
 * calls, so the settings must be parsed before a connection sizes its phase array from them. The
 * calculator's callbacks get no connection as an argument: UpdateAndApply publishes itself and its
 * references in the FormulaHelpers globals, evaluates, then takes the next references back. One
 * evaluation must therefore finish before another starts.
 */
#include "actors/channels/ChannelConnection.h"

#include "actors/Actor.h"
#include "actors/channels/ActorChannels.h"
#include "base/x_math.h"
#include "base/x_stdio.h"
#include "base/x_strfuncs.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"

#include <cstddef>
#include <cstdint>

namespace FormulaHelpers
{
// Set only during an evaluation; while it is null the inputs and waves all return 0.
CChannelConnection*                  Connection     = nullptr;
CChannelConnection::CConnectionInfo* ConnectionInfo = nullptr;
// Staged references: they replace m_References after the evaluation, so a formula that names S1
// twice gets the same change both times.
float Next_S1_Reference = 0.0f, Next_S2_Reference = 0.0f, Next_T1_Reference = 0.0f, Next_T2_Reference = 0.0f;
} // namespace FormulaHelpers

using Info = CChannelConnection::CConnectionInfo;

const CProperty Info::m_MemberProperties[] = {
    {"A", CProperty::TYPE_U8, offsetof(Info, m_Application), nullptr},
    {"T", CProperty::TYPE_U16, offsetof(Info, m_TargetChannel), nullptr},
    {"S1", CProperty::TYPE_U16, offsetof(Info, m_S1Channel), nullptr},
    {"S2", CProperty::TYPE_U16, offsetof(Info, m_S2Channel), nullptr},
    {"T1", CProperty::TYPE_U16, offsetof(Info, m_T1Channel), nullptr},
    {"T2", CProperty::TYPE_U16, offsetof(Info, m_T2Channel), nullptr},
    {"S1K", CProperty::TYPE_U8, offsetof(Info, m_S1Kind), nullptr},
    {"S2K", CProperty::TYPE_U8, offsetof(Info, m_S2Kind), nullptr},
    {"T1K", CProperty::TYPE_U8, offsetof(Info, m_T1Kind), nullptr},
    {"T2K", CProperty::TYPE_U8, offsetof(Info, m_T2Kind), nullptr},
    {"Tm", CProperty::TYPE_FLOAT, offsetof(Info, m_Time), nullptr},
    {nullptr, 0, 0, nullptr},
};

bool Info::ParseProperty(CTextFileParser& parser)
{
    if (parser.GetProperty(this, m_MemberProperties))
        return true;
    if (parser != "F")
        return false;
    FormulaHelpers::ConnectionInfo = this;
    const char* text               = parser.Value();
    char        printed[64];
    float       f;
    int         i;
    bool        compiled;
    // A bare number is printed back to text because the calculator compiles text; it names no
    // functions, so it needs no resolver.
    if (parser.FloatIsNext() && parser.Get(&f))
    {
        x_sprintf(printed, "%f", double(f));
        compiled = CCalculator::CompileCalculation(m_Formula, printed, nullptr);
    }
    else if (parser.IntegerIsNext() && parser.Get(&i))
    {
        x_sprintf(printed, "%i", i);
        compiled = CCalculator::CompileCalculation(m_Formula, printed, nullptr);
    }
    else
        compiled = CCalculator::CompileCalculation(m_Formula, text ? text : "", FormulaHelpers::FunctionResolver);
    if (!compiled)
        GameServices::LogWarning("Channel connect: Cannot compile calculation: %s", text ? text : "");
    FormulaHelpers::ConnectionInfo = nullptr;
    // A formula that fails to compile is still a consumed property, so the caller gets true after
    // the warning.
    return true;
}

// A time of 0 or less is stored as 0, which the countdown skips, so the connection has no time
// limit.
CChannelConnection::CChannelConnection(CActor* source, CActor* driven, const CConnectionInfo* info)
    : m_TimeLeft(info->m_Time > 0.0f ? info->m_Time : 0.0f), m_pSettings(info), m_Source(source), m_Driven(driven)
{
    if (info->m_WaveCount > 0)
    {
        // One phase for each wave call in the formula, under the index the resolver gave it.
        m_pWavePhases = new float[info->m_WaveCount];
        for (int i = 0; i < info->m_WaveCount; i++)
            m_pWavePhases[i] = 0.0f;
    }
}

CChannelConnection::~CChannelConnection() { delete[] m_pWavePhases; }

void CChannelConnection::ConnectChannels(CActor& source, CActor& driven, const CConnectionInfo* info)
{
    CChannelConnection* c = new CChannelConnection(&source, &driven, info);
    source.AddChannelConnection(c);
    auto reference = [](const CActor& actor, u16 channel, u8 kind)
    {
        // The change kinds measure from the value at connection time; a plain value needs no
        // reference.
        return (kind == INPUT_CHANGE_SINCE_LAST || kind == INPUT_CHANGE_SINCE_MADE)
                   ? ActorChannels::ChannelValue(actor, channel)
                   : 0.0f;
    };
    c->m_References[0] = reference(source, info->m_S1Channel, info->m_S1Kind);
    c->m_References[1] = reference(source, info->m_S2Channel, info->m_S2Kind);
    c->m_References[2] = reference(driven, info->m_T1Channel, info->m_T1Kind);
    c->m_References[3] = reference(driven, info->m_T2Channel, info->m_T2Kind);
    if (info->m_Application == APPLY_SET_RELATIVE)
        c->m_TargetStartValue = ActorChannels::ChannelValue(driven, info->m_TargetChannel);
}

void CChannelConnection::UpdateAndApply(float dt)
{
    if (m_Paused)
        return;
    CActor* driven = m_Driven;
    if (!driven)
        return;
    // The last step is cut to the time left: with 0.05 left and a dt of 0.1 the waves advance by
    // 0.05, and the result is still applied in this update.
    if (m_TimeLeft > 0.0f)
    {
        float before = m_TimeLeft;
        m_TimeLeft -= dt;
        if (m_TimeLeft <= 0.0f)
        {
            dt         = before;
            m_TimeLeft = -1.0f;
        }
    }
    for (int i = m_pSettings->m_WaveCount - 1; i >= 0; i--)
        m_pWavePhases[i] += dt;

    using namespace FormulaHelpers;
    Connection        = this;
    // Starting from the present references keeps those of inputs that the formula doesn't read.
    Next_S1_Reference = m_References[0];
    Next_S2_Reference = m_References[1];
    Next_T1_Reference = m_References[2];
    Next_T2_Reference = m_References[3];
    float result      = ActorChannels::LevelCalculator(*driven).Calculate(m_pSettings->m_Formula, 0.0f);
    Connection        = nullptr;
    m_References[0]   = Next_S1_Reference;
    m_References[1]   = Next_S2_Reference;
    m_References[2]   = Next_T1_Reference;
    m_References[3]   = Next_T2_Reference;

    u16 target = m_pSettings->m_TargetChannel;
    switch (m_pSettings->m_Application)
    {
    case APPLY_SET:
        ActorChannels::SetChannel(*driven, target, result);
        break;
    case APPLY_ADD:
        ActorChannels::AddToChannel(*driven, target, result);
        break;
    // The start value is fixed at connection, so nothing accumulates: start 10 and result 3 give
    // 13 at each update.
    case APPLY_SET_RELATIVE:
        ActorChannels::SetChannel(*driven, target, result + m_TargetStartValue);
        break;
    default:
        break;
    }
}

namespace FormulaHelpers
{
namespace
{
// Reads one input and stages its next reference. With a reference of 5 and values 8 then 9, change
// since last gives 3 then 1, as the reference moves to 8; change since made gives 3 then 4.
float Input(int which, bool fromSource, u16 channel, u8 kind, float& next)
{
    CChannelConnection* c = Connection;
    if (!c)
        return 0.0f;
    const CActor* actor = fromSource ? c->m_Source.get() : c->m_Driven.get();
    // The source may be gone while the driven actor lives on; its channels then read as 0.
    float         v     = actor ? ActorChannels::ChannelValue(*actor, channel) : 0.0f;
    float         ref   = c->m_References[which];
    if (kind == CChannelConnection::INPUT_CHANGE_SINCE_LAST)
    {
        next = v;
        return v - ref;
    }
    if (kind == CChannelConnection::INPUT_CHANGE_SINCE_MADE)
    {
        next = ref;
        return v - ref;
    }
    return v;
}

// Turns the time in the wave's phase into a sine or cosine. With a period of 2 and a phase of 2.5,
// the phase wraps to 0.5, the angle is a quarter turn and the sine is 1.
float Wave(u32 index, float period, bool sine)
{
    CChannelConnection* c = Connection;
    if (!c || !c->m_pWavePhases || index >= c->m_pSettings->m_WaveCount)
        return 0.0f;
    float& phase = c->m_pWavePhases[index];
    // A period of 0 or less would never bring the phase into range.
    if (period > 0.0f)
        while (phase >= period)
            phase -= period;
    float a = period != 0.0f ? 2.0f * X_PI * phase / period : 0.0f;
    return sine ? x_sin(a) : x_cos(a);
}

// Input 0 to 3: S1, S2 (of the source), T1, T2 (of the driven actor).
float InputOf(int which)
{
    const Info* s = Connection ? Connection->m_pSettings : nullptr;
    if (!s)
        return 0.0f;
    // The three tables share the order of m_References, so one index picks matching entries.
    const u16 channels[4] = {s->m_S1Channel, s->m_S2Channel, s->m_T1Channel, s->m_T2Channel};
    const u8  kinds[4]    = {s->m_S1Kind, s->m_S2Kind, s->m_T1Kind, s->m_T2Kind};
    float*    next[4]     = {&Next_S1_Reference, &Next_S2_Reference, &Next_T1_Reference, &Next_T2_Reference};
    return Input(which, which < 2, channels[which], kinds[which], *next[which]);
}

CCalculator::CUserFunctionInfo Function(CCalculator::UserFunction f)
{
    return {CCalculator::USER_FUNCTION, CCalculator::FunctionCode(f), 0};
}
} // namespace

float Evaluate_S1() { return InputOf(0); }
float Evaluate_S2() { return InputOf(1); }
float Evaluate_T1() { return InputOf(2); }
float Evaluate_T2() { return InputOf(3); }
float Evaluate_sinwave(u32 index, float period) { return Wave(index, period, true); }
float Evaluate_coswave(u32 index, float period) { return Wave(index, period, false); }

// Maps a name in the formula to a callback, ignoring case; an unknown name yields USER_NONE.
CCalculator::CUserFunctionInfo FunctionResolver(const char* name, int length)
{
    if (length == 2)
    {
        char a = name[0], b = name[1];
        if (a == 'S' || a == 's')
        {
            if (b == '1')
                return Function(Evaluate_S1);
            if (b == '2')
                return Function(Evaluate_S2);
        }
        if (a == 'T' || a == 't')
        {
            if (b == '1')
                return Function(Evaluate_T1);
            if (b == '2')
                return Function(Evaluate_T2);
        }
    }
    if (length == 7 && ConnectionInfo)
    {
        CCalculator::UserContextFunctionOfTop f = nullptr;
        if (x_strnicmp(name, "sinwave", 7) == 0)
            f = Evaluate_sinwave;
        else if (x_strnicmp(name, "coswave", 7) == 0)
            f = Evaluate_coswave;
        // Each mention takes its own index: from a count of 0, sinwave(2)+coswave(3) uses phases 0
        // and 1 and leaves a count of 2.
        if (f)
            return {CCalculator::USER_CONTEXT_OF_TOP, u32(ConnectionInfo->m_WaveCount++), CCalculator::FunctionCode(f)};
    }
    return {CCalculator::USER_NONE, 0, 0};
}
} // namespace FormulaHelpers
