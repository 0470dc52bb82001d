/*
 * Reads an actor's properties one record at a time, from plain or compiled text. ParseProperty
 * tries the member table first, then the names that need a conversion or a side effect, and
 * refreshes the actor once a record was handled. Starting channel values come as table rows or as
 * plain text cut up by ParseNumber, and both end in ActorChannels::SetChannel. Only the plain form
 * is filtered by the shared host bit, so SetHostBit has to be called before the actors it should
 * affect are parsed.
 */
#include "actors/ActorProperties.h"

#include "actors/Actor.h"
#include "actors/ActorTypeInfo.h"
#include "actors/behaviours/ActorRecords.h"
#include "actors/channels/ActorChannels.h"
#include "base/x_stdio.h"
#include "base/x_strfuncs.h"
#include "data/CompiledTextFileParser.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"

#include <cstddef>
#include <cstring>

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;
// How long the out-of-date notice stays on screen.
constexpr float kNoticeSeconds = 20.0f;
// "a_sf" bits that also switch collisions and regions off for good.
constexpr u32 kSettingCollides  = 16;
constexpr u32 kSettingInRegions = 32;

u32 g_HostBit = 1;
} // namespace

// Offsets of members of the actor, which has virtual functions: the layout
// is fixed, and the table reader adds them to the actor's address.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CActor::m_MemberProperties[] = {
           {"QRot", CProperty::TYPE_QUATERNION, int(offsetof(CActor, m_Rotation) + offsetof(CRotation, m_Quaternion)),
            nullptr},
           {"Scale", CProperty::TYPE_VECTOR3, int(offsetof(CActor, m_Scale)), nullptr},
           {"Id", CProperty::TYPE_INT, int(offsetof(CActor, m_InstanceId)), nullptr},
           {"a_fl", CProperty::TYPE_INT, int(offsetof(CActor, m_Flags)), nullptr},
           {"a_gn", CProperty::TYPE_U8, int(offsetof(CActor, m_GroupNumber)), nullptr},
           {"a_rn", CProperty::TYPE_STRING, int(offsetof(CActor, m_RunTimeName)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace ActorProperties
{
void SetHostBit(u32 bit) { g_HostBit = bit; }
u32  HostBit() { return g_HostBit; }

CNumber ParseNumber(const char*& p)
{
    const char* s        = p;
    bool        negative = false;
    if (*s == '+')
        s++;
    else if (*s == '-')
    {
        s++;
        negative = true;
    }
    CNumber n;
    n.kind = CNumber::NOT_A_NUMBER;
    n.i    = 0;
    // On failure p has not moved, not even past a sign, so the caller can tell where reading
    // stopped. A lone point does pass and reads as the decimal 0.
    if (!((*s >= '0' && *s <= '9') || *s == '.'))
        return n;
    // Digits past a 32-bit word wrap, as the console's arithmetic does,
    // instead of overflowing.
    u32 digits = 0;
    while (*s >= '0' && *s <= '9')
        digits = digits * 10u + u32(*s++ - '0');
    const s32 i = s32(digits);
    if (*s == '.')
    {
        s++;
        float f = 0.0f, factor = 0.1f;
        while (*s >= '0' && *s <= '9')
        {
            f += float(*s++ - '0') * factor;
            factor *= 0.1f;
        }
        n.kind = CNumber::DECIMAL;
        // The sign is applied at the end so that "-0.5" keeps it although its whole part is 0;
        // "-2.5" becomes -0.5 - 2.
        n.f    = negative ? -f - float(i) : f + float(i);
    }
    else
    {
        n.kind = CNumber::INTEGER;
        // Negated as an unsigned word, so that "-2147483648" comes out right without signed
        // overflow.
        n.i    = s32(negative ? 0u - digits : digits);
    }
    p = s;
    return n;
}

void ParsePlainTextChannelInitializations(CActor& actor, const char* text)
{
    if (!text || *text != '[')
        return;
    // What stands between the brackets is skipped unread.
    const char* p = std::strchr(text, ']');
    if (!p)
        return;
    p++;
    // Blanks may stand between the bracket, the numbers and the commas.
    auto next = [&p]()
    {
        while (*p == ' ' || *p == '\t')
            p++;
        // The comma is optional, but at most one is skipped: two in a row make the next number
        // fail and end the list.
        if (*p == ',')
            p++;
        while (*p == ' ' || *p == '\t')
            p++;
        return ParseNumber(p);
    };
    while (*p)
    {
        CNumber flags = next();
        if (flags.kind != CNumber::INTEGER)
            return;
        CNumber channel = next();
        if (channel.kind != CNumber::INTEGER)
            return;
        CNumber value = next();
        // The value needs a decimal point: "0,20,1.0" sets channel 20, while "0,20,1" ends the
        // list. Triples before the failing one stay set.
        if (value.kind != CNumber::DECIMAL)
            return;
        // Only the low 8 bits count, and 0 means every host. Otherwise the bits are moved down by
        // one before the test: with host bit 1, flags of 2 match and flags of 4 do not.
        u32 hosts = u32(flags.i) & 0xFF;
        if (hosts == 0 || ((hosts >> 1) & g_HostBit))
            ActorChannels::SetChannel(actor, u16(channel.i), value.f);
    }
}
} // namespace ActorProperties

namespace
{
// The compiled form: rows of a 16-bit channel id and a float, read bytewise.
void SetCompiledChannels(CActor& actor, const CTextFileParser& parser)
{
    if (parser.TableColumnCount() < 2)
        return;
    int       rows     = parser.TableRowCount();
    const u8* channels = static_cast<const u8*>(parser.TableColumnData(0));
    const u8* values   = static_cast<const u8*>(parser.TableColumnData(1));
    // Each column must hold its rows in its own element size, inside the record.
    int idKind = parser.TableColumnKind(0);
    if (!channels || !values || rows <= 0 ||
        (idKind != CCompiledTextPart::KIND_S16 && idKind != CCompiledTextPart::KIND_U16) ||
        parser.TableColumnKind(1) != CCompiledTextPart::KIND_FLOAT)
        return;
    for (int r = 0; r < rows; r++)
    {
        u16   id;
        float v;
        // Copied because the column bytes need not be aligned for their type. Row 3 lies at byte 6
        // of the ids and byte 12 of the values.
        std::memcpy(&id, channels + 2 * r, sizeof id);
        std::memcpy(&v, values + 4 * r, sizeof v);
        ActorChannels::SetChannel(actor, id, v);
    }
}
} // namespace

bool CActor::ParseProperty(CTextFileParser& parser)
{
    bool handled = false;
    // A name found in the table is not tried against the names below, even if reading its value
    // fails.
    if (const CProperty* row = parser.FindProperty(m_MemberProperties))
    {
        handled = parser.GetProperty(this, *row);
        // The table read stored only the quaternion itself, so it is passed through the setter as
        // well.
        if (handled && row->type == CProperty::TYPE_QUATERNION)
            SetRotation(m_Rotation.m_Quaternion);
    }
    else if (parser == "Rot")
    {
        vector3 r;
        // Files hold degrees: 90 becomes about 1.5708.
        if ((handled = parser.GetNext(&r)))
            SetRotations(r.x * kDegreesToRadians, r.y * kDegreesToRadians, r.z * kDegreesToRadians);
    }
    else if (parser == "Pos")
        handled = parser.GetNext(&m_Position);
    else if (parser == "a_t")
        handled = parser.GetInteger(&m_TypeFlags);
    else if (parser == "Path")
    {
        int id;
        // The path record is made only once an id has been read.
        if ((handled = parser.GetInteger(&id)))
            CActorPath::AddPath(*this)->m_PathId = id;
    }
    else if (parser == "a_sn")
    {
        int v;
        if ((handled = parser.GetInteger(&v)))
            m_PublicSettings |= u32(v);
    }
    else if (parser == "a_sf")
    {
        int v;
        if ((handled = parser.GetInteger(&v)))
        {
            // The value names the bits to clear, the reverse of "a_sn". A value of 48 (16 + 32)
            // clears both bits and sets both of the lasting flags below.
            m_PublicSettings &= ~u32(v);
            if (u32(v) & kSettingCollides)
                m_PrivateFlags |= PRIVATE_NEVER_COLLIDES;
            if (u32(v) & kSettingInRegions)
                m_PrivateFlags |= PRIVATE_NEVER_IN_REGIONS;
        }
    }
    else if (parser == "a_ci")
    {
        if (parser.IsCompiled())
            SetCompiledChannels(*this, parser);
        else
            ActorProperties::ParsePlainTextChannelInitializations(*this, parser.Value());
        // Counts as handled even when the list was empty or broke off early.
        handled = true;
    }
    else if (parser == "name")
        handled = parser.Get(&m_DebugName);

    if (handled)
    {
        ForceRefresh();
        return true;
    }
    // The record is still reported as not handled; this branch only puts up the notice.
    if (parser == "turnon")
    {
        GameServices::DisplayNW(".atr or instance is out of date", kNoticeSeconds, nullptr);
        if (m_pTypeInfo)
        {
            // The end of a long type name says most.
            const char*  name   = m_pTypeInfo->Name();
            const size_t length = std::strlen(name);
            char         text[48];
            // At most the last 40 characters are shown: a name of 50 starts at its index 10. Two
            // blanks, 40 characters and the terminator take 43 of the 48 bytes.
            x_sprintf(text, "  %s", name + (length > 40 ? length - 40 : 0));
            GameServices::DisplayNW(text, kNoticeSeconds, nullptr);
        }
        else
            GameServices::DisplayNW(".atr or instance is out of date: <unknown>", kNoticeSeconds, nullptr);
    }
    return false;
}
