// The actor's own properties: the member table, the properties read by
// code, and the channel initialisations in both forms.
#include "actors/ActorProperties.h"

#include "ActorTestSupport.h"
#include "actors/behaviours/ActorRecords.h"
#include "actors/channels/ActorChannels.h"
#include "data/PlainTextFileParser.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

using ActorProperties::CNumber;

namespace
{
// Offers every property of the text to the actor; returns those it refused.
std::string Read(CActor& actor, const std::string& text)
{
    CPlainTextFileParser parser;
    parser.Load(text.data(), int(text.size()));
    // Each refused name is followed by a space, so one refusal reads "OTHER ". The parser reports
    // names in capitals whatever their case in the text.
    std::string refused;
    while (parser.GetNext())
        if (!actor.ParseProperty(parser))
            refused += parser.Name() + std::string(" ");
    return refused;
}
} // namespace

TEST(ActorProperties, TableAndCodePropertiesSetTheirMembers)
{
    CActor a;
    EXPECT_EQ(Read(a, "*Id = 12 *a_fl = 5 *a_gn = 3 *a_rn = \"runner\" *name = \"bob\" *Scale = { 2.0, 3.0, 4.0 }"
                      " *Pos = { 1.0, 2.0, 3.0 } *Rot = { 0.0, 90.0, 0.0 } *a_t = 520 *Path = 7 *other = 1"),
              "OTHER ");
    EXPECT_EQ(a.m_InstanceId, 12);
    EXPECT_EQ(a.m_Flags, 5);
    EXPECT_EQ(a.m_GroupNumber, 3);
    EXPECT_STREQ(a.m_RunTimeName.c_str(), "runner");
    EXPECT_STREQ(a.m_DebugName.c_str(), "bob");
    EXPECT_EQ(a.m_Scale, vector3(2, 3, 4));
    EXPECT_EQ(a.m_Position, vector3(1, 2, 3));
    // Angles are written in degrees and stored in radians, so 90 in the second place becomes a yaw
    // of pi / 2.
    EXPECT_NEAR(a.m_Rotation.m_Angles.yaw, 3.14159265f / 2.0f, 1e-6f);
    EXPECT_EQ(a.m_TypeFlags, 520);
    // The path number lives in a separate record attached to the actor, so it has to be looked up,
    // and the assertion guards the read below.
    ASSERT_NE(CActorPath::Find(a), nullptr);
    EXPECT_EQ(CActorPath::Find(a)->m_PathId, 7);

    // The quaternion form also switches the rotation over to its quaternion, which is then the one
    // in use.
    EXPECT_EQ(Read(a, "*QRot = { 0.0, 1.0, 0.0, 0.0 }"), "");
    EXPECT_EQ(a.m_Rotation.m_UsesQuaternion, 1u);
    EXPECT_EQ(a.m_Rotation.m_Quaternion, quaternion(0, 1, 0, 0));
}

TEST(ActorProperties, SettingFlagsClearAndSetThePrivateNevers)
{
    CActor a;
    a.m_PublicSettings = 0xFF;
    // 48 is 0x30, so a_sf clears bits 4 and 5: 0xFF becomes 0xCF. Losing them also sets the two
    // private "never" flags.
    Read(a, "*a_sf = 48");
    EXPECT_EQ(a.m_PublicSettings, 0xCFu);
    EXPECT_TRUE(a.m_PrivateFlags & CActor::PRIVATE_NEVER_COLLIDES);
    EXPECT_TRUE(a.m_PrivateFlags & CActor::PRIVATE_NEVER_IN_REGIONS);
    Read(a, "*a_sn = 48");
    EXPECT_EQ(a.m_PublicSettings, 0xFFu);
    // Setting the public bits again with a_sn does not take the private flag back.
    EXPECT_TRUE(a.m_PrivateFlags & CActor::PRIVATE_NEVER_COLLIDES);
}

TEST(ActorProperties, TurnOnIsRefusedAndChangesNothing)
{
    CActor a;
    EXPECT_EQ(Read(a, "*turnon = 1"), "TURNON ");
    EXPECT_FALSE(a.m_PublicSettings & CActor::PUBLIC_OFF);
}

TEST(ActorProperties, PlainChannelInitialisationsByHost)
{
    // Each text is a bracketed label followed by triples of host number, channel and value. The
    // host number is matched one bit up: 2 is meant for host bit 1 and 16 for host bit 8, while 0
    // applies without naming a host. A channel that was not set reads 0.
    struct Case
    {
        const char* text;
        u32         host;
        float       channel78;
        float       channel80;
    } cases[] = {
        {"[x] 0,78,1.5", 1, 1.5f, 0.0f},
        {"[x] 0,78,1", 1, 0.0f, 0.0f},   // no point: not a value
        {"[x] 2,78,1.0", 1, 1.0f, 0.0f}, // host mask 1
        {"[x] 2,78,1.0", 8, 0.0f, 0.0f},
        {"[x] 16,78,1.0", 8, 1.0f, 0.0f}, // host mask 8
        {"[c] 0,78,1.0,0,80,0.5", 1, 1.0f, 0.5f},
        {"[c] 0,78,-.5,x,80,0.5", 1, -0.5f, 0.0f}, // stops at the bad triple
        {"0,78,1.0", 1, 0.0f, 0.0f},               // no bracket
        {"[unclosed 0,78,1.0", 1, 0.0f, 0.0f},
        {"[x]0, 78, 2.0", 1, 2.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        // The host bit is global and decides which triples apply, so it must be set before the
        // text is read.
        ActorProperties::SetHostBit(c.host);
        CActor a;
        // The property itself is accepted even when its text is malformed; only the channel values
        // show what was taken from it.
        EXPECT_EQ(Read(a, std::string("*a_ci = \"") + c.text + "\""), "") << c.text;
        EXPECT_EQ(ActorChannels::ChannelValue(a, ActorChannels::CHANNEL_INTEREST), c.channel78) << c.text;
        EXPECT_EQ(ActorChannels::ChannelValue(a, ActorChannels::CHANNEL_DAMAGE_DELAY), c.channel80) << c.text;
    }
    // Puts back host bit 1, since the setting would otherwise carry over into later tests.
    ActorProperties::SetHostBit(1);
}

TEST(ActorProperties, NumberScanner)
{
    struct Case
    {
        const char* text;
        int         kind;
        float       value;
        // How far the scanner moves the pointer. "-x" consumes nothing, not even the sign, and
        // "+3.25," stops before the comma.
        int         consumed;
    } cases[] = {
        {"-.5", CNumber::DECIMAL, -0.5f, 3},
        {"12x", CNumber::INTEGER, 12, 2},
        {"-x", CNumber::NOT_A_NUMBER, 0, 0},
        {"+3.25,", CNumber::DECIMAL, 3.25f, 5},
        {"-7", CNumber::INTEGER, -7, 2},
        {"", CNumber::NOT_A_NUMBER, 0, 0},
        // Past a 32-bit word the digits wrap rather than overflow.
        {"4294967297", CNumber::INTEGER, 1, 10},
        {"-2147483648", CNumber::INTEGER, -2147483648.0f, 11},
        {"2222222222", CNumber::INTEGER, -2072745074.0f, 10},
    };
    for (const Case& c : cases)
    {
        const char* p = c.text;
        CNumber     n = ActorProperties::ParseNumber(p);
        EXPECT_EQ(n.kind, c.kind) << c.text;
        // The kind decides which member is meaningful, so only that one is read. Wrapping example:
        // 2222222222 - 4294967296 = -2072745074.
        EXPECT_EQ(n.kind == CNumber::INTEGER ? float(n.i) : n.kind == CNumber::DECIMAL ? n.f : 0.0f, c.value) << c.text;
        EXPECT_EQ(p - c.text, c.consumed) << c.text;
    }
}

namespace
{
// A compiled record holding a channel table whose columns it describes.
class TableParser : public CPlainTextFileParser
{
public:
    // Loading one short property leaves the parser standing on a_ci, so the actor picks its
    // channel code; the overrides below then present the value as a compiled table. The columns
    // are borrowed, not copied, and must outlive the parser.
    TableParser(int rows, const void* ids, const void* values) : m_Rows(rows), m_Ids(ids), m_Values(values)
    {
        static const char text[] = "*a_ci = 0";
        Load(text, int(sizeof text - 1));
        GetNext();
    }
    bool        IsCompiled() const override { return true; }
    int         TableColumnCount() const override { return 2; }
    int         TableRowCount() const override { return m_Rows; }
    // Column 0 is described as kind 9 and points at 16-bit ids; column 1 is kind 10 and points at
    // floats.
    int         TableColumnKind(int c) const override { return c == 0 ? 9 : 10; }
    const void* TableColumnData(int c) const override { return c == 0 ? m_Ids : m_Values; }

private:
    int         m_Rows;
    const void* m_Ids;
    const void* m_Values;
};
} // namespace

TEST(ActorProperties, CompiledChannelTablesAreReadBytewise)
{
    // Columns at odd addresses: read without alignment.
    alignas(4) unsigned char bytes[1 + 4 + 1 + 8] = {};
    const u16                ids[2]               = {78, 80};
    const float              values[2]            = {2.5f, 0.25f};
    // The ids fill bytes 1 to 4 and the floats bytes 6 to 13. Neither start suits its type's
    // alignment, so memcpy writes them here as well.
    std::memcpy(bytes + 1, ids, sizeof ids);
    std::memcpy(bytes + 6, values, sizeof values);
    CActor      a;
    TableParser parser(2, bytes + 1, bytes + 6);
    EXPECT_TRUE(a.ParseProperty(parser));
    EXPECT_EQ(ActorChannels::ChannelValue(a, ActorChannels::CHANNEL_INTEREST), 2.5f);
    EXPECT_EQ(ActorChannels::ChannelValue(a, ActorChannels::CHANNEL_DAMAGE_DELAY), 0.25f);

    // A column the record cannot hold comes back null: nothing is read.
    CActor      b;
    // The ids are still valid, so this shows that one missing column is enough to leave the
    // channels alone while the property still counts as handled.
    TableParser truncated(2, bytes + 1, nullptr);
    EXPECT_TRUE(b.ParseProperty(truncated));
    EXPECT_EQ(ActorChannels::ChannelValue(b, ActorChannels::CHANNEL_INTEREST), 0.0f);
}
