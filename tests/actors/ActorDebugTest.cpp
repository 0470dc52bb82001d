// The identification text, the summary sections and where text over an
// actor is drawn.
#include "actors/Actor.h"
#include "actors/ActorTypeInfo.h"
#include "actors/behaviours/ActorHealth.h"
#include "actors/behaviours/Counters.h"
#include "collision/physics/GroundInfo.h"
#include "debug/DebugSettings.h"
#include "engine/gfx/view.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{
// The summary switches as the test sets them, restored afterwards.
class ActorSummary : public ::testing::Test
{
protected:
    // The switches are static and shared by all tests in the process, so the whole struct is
    // copied before it is cleared. The copy also covers m_Distance, which is not cleared here but
    // is changed by the drawing test.
    void SetUp() override
    {
        m_Saved                                 = DebugSettings::ActorSummary;
        DebugSettings::CActorSummarySettings& s = DebugSettings::ActorSummary;
        s.m_AllInfo = s.m_Name = s.m_Type = s.m_ModeAndHealth = s.m_Metrics = s.m_CarrierPathGround =
            s.m_Miscellaneous                                               = false;
    }
    void        TearDown() override { DebugSettings::ActorSummary = m_Saved; }
    std::string Summary(const CActor& a, int compact = 0)
    {
        char text[512];
        a.Summarize(text, sizeof(text), compact);
        // The result is built as a string while the buffer still exists, so a test can summarise
        // again without disturbing an earlier result.
        return text;
    }
    DebugSettings::CActorSummarySettings m_Saved;
};
} // namespace

TEST(ActorIdText, NamesRunTimeNameAndTypeWhenPresent)
{
    CActorTypeInfo type;
    type.m_Name = "door";
    // Each part brings its own marks: quotes for the debug name, square brackets for the run-time
    // name, round ones for the type. An empty part drops its marks too, so an actor with none of
    // them gives an empty text.
    struct
    {
        const char* debug;
        const char* runTime;
        bool        typed;
        const char* expected;
    } cases[] = {
        {"", "", false, ""},
        {"door1", "", true, "'door1'(door)"},
        {"door1", "front", false, "'door1'[front]"},
        {"", "front", true, "[front](door)"},
    };
    for (const auto& c : cases)
    {
        CActor a;
        a.m_DebugName   = c.debug;
        a.m_RunTimeName = c.runTime;
        a.m_pTypeInfo   = c.typed ? &type : nullptr;
        EXPECT_STREQ(a.IdText(), c.expected) << c.debug << "/" << c.runTime;
        a.m_pTypeInfo = nullptr;
    }
}

TEST(ActorIdText, ThreeTextsLiveAtOnceAndLongNamesAreCut)
{
    CActor a, b, c;
    a.m_DebugName     = "a";
    b.m_DebugName     = "b";
    c.m_DebugName     = "c";
    // The pointer is held across two more calls. Three buffers are used in turn, so it still reads
    // 'a' after them, and a caller may hold three texts at most before the oldest is overwritten.
    const char* first = a.IdText();
    b.IdText();
    c.IdText();
    EXPECT_STREQ(first, "'a'");
    EXPECT_EQ(a.IdText(), first); // the fourth reuses the first buffer

    CActor longName;
    // The opening quote counts towards the length, and the cut leaves the last byte of the buffer
    // for the terminator.
    longName.m_DebugName = std::string(5000, 'x').c_str();
    EXPECT_EQ(std::string(longName.IdText()).size(), size_t(CActor::ID_TEXT_SIZE - 1));
}

TEST_F(ActorSummary, SectionsFollowTheSwitches)
{
    CActor a;
    a.m_DebugName                      = "a";
    DebugSettings::ActorSummary.m_Name = true;
    // Unlike IdText, the name section keeps its brackets when there is nothing to put in them.
    EXPECT_EQ(Summary(a), "a[]\n");

    DebugSettings::ActorSummary.m_Name          = false;
    DebugSettings::ActorSummary.m_ModeAndHealth = true;
    EXPECT_EQ(Summary(a), ""); // nothing to say, no line end
    CActorHealth* health = CActorHealth::AddHealthInfo(a);
    health->m_MaxHealth  = 10.0f;
    health->m_Health     = 7.5f;
    EXPECT_EQ(Summary(a), " H: 7.50/10.00\n");
    // 7.5 rounds to 8; the check below makes sure the decimals are gone altogether.
    EXPECT_EQ(Summary(a, 1).find(" H:8"), 0u); // whole numbers when compact
    EXPECT_EQ(Summary(a, 1).find("7.5"), std::string::npos);

    DebugSettings::ActorSummary.m_ModeAndHealth     = false;
    DebugSettings::ActorSummary.m_CarrierPathGround = true;
    // This value and the next, 0x29 and 0x16, share no bit and together cover 0x3F, so the two
    // texts show each of the six flags once. The first two places hold one of two characters, the
    // last two a character or a blank.
    a.m_CollisionStatus                             = 0x1 | 0x8 | 0x20;
    EXPECT_EQ(Summary(a), " [./ o]\n");
    a.m_CollisionStatus = 0x2 | 0x4 | 0x10;
    EXPECT_EQ(Summary(a), " [^|~ ]\n");
    // Ground tracking shows the slope under the actor, or that it has none.
    a.m_CollisionStatus = 0;
    // A zero status drops the square brackets completely. The two blanks after <> pad it to the
    // width of a slope such as 45.0.
    CGroundInfo* ground = CGroundInfo::AddGroundInfo(a);
    EXPECT_EQ(Summary(a), " G=<>  \n");
    ground->m_HasGround    = 1;
    // The slope is the angle between the normal and straight up: a y of 0.7071 is the cosine of 45
    // degrees.
    ground->m_GroundNormal = vector3(0.0f, 0.70710678f, 0.70710678f);
    EXPECT_EQ(Summary(a), " G=45.0\n");
    // With tracking off the section still writes one blank, and that is enough to earn a line end.
    ground->m_Tracking = 0;
    EXPECT_EQ(Summary(a), " \n");

    DebugSettings::ActorSummary.m_CarrierPathGround = false;
    DebugSettings::ActorSummary.m_Metrics           = true;
    a.SetPosition(1.0f, -2.5f, 3.0f);
    EXPECT_EQ(Summary(a), "pos[  1.00, -2.50,  3.00]\nvel[ 0.00, 0.00, 0.00] [ 0.00, 0.00, 0.00]\n");

    // The type flag wins over the switches: metrics are still on here, yet nothing is written.
    a.m_TypeFlags = 0x800; // never summarised
    EXPECT_EQ(Summary(a), "");
}

TEST_F(ActorSummary, BehavioursWriteTheirLinesAndTheBufferIsNeverOverrun)
{
    CActor a;
    // The name alone is far longer than the 32 bytes offered below, so the cut falls inside it.
    a.m_DebugName                         = std::string(300, 'n').c_str();
    DebugSettings::ActorSummary.m_AllInfo = true;
    CCounters::AddCounters(a)->Resize(2);
    char text[1024];
    a.Summarize(text, sizeof(text), 0);
    EXPECT_NE(std::string(text).find("\nCounters[ 0 0]\n"), std::string::npos) << text;

    // A small buffer takes what fits and stays terminated; the bytes after
    // it are untouched.
    char small[40];
    // The array is larger than the size passed on, so a write past the limit would replace a '#'
    // that the last check looks at.
    std::memset(small, '#', sizeof(small));
    char* end = a.Summarize(small, 32, 0);
    // The returned pointer stands on the terminator, index 31 of 32, which is where further text
    // would be appended.
    EXPECT_EQ(end, small + 31);
    EXPECT_EQ(small[31], 0);
    EXPECT_EQ(small[32], '#');
}

TEST_F(ActorSummary, TextOverAnActorIsDrawnOnlyInItsDepthRangeAndScaled)
{
    view v;
    v.SetViewport(0, 0, 640, 448);
    // Looking from the origin along negative z makes the depth of a point simply its negated z.
    v.LookAt(vector3(0.0f, 0.0f, 0.0f), vector3(0.0f, 0.0f, -1.0f), vector3(0.0f, 1.0f, 0.0f), 1);
    DebugSettings::ActorSummary.m_Distance = 40.0f;
    vector3 screen;
    float   scale = 0.0f;
    // The near limit lies above 0.5 and includes 1; the far limit of 40 is inclusive too, as 41
    // fails and 40 passes.
    EXPECT_FALSE(CActor::DebugTextPlacement(v, vector3(0.0f, 0.0f, -0.5f), 1, screen, scale));
    EXPECT_FALSE(CActor::DebugTextPlacement(v, vector3(0.0f, 0.0f, -41.0f), 1, screen, scale));
    ASSERT_TRUE(CActor::DebugTextPlacement(v, vector3(0.0f, 0.0f, -1.0f), 1, screen, scale));
    // Text shrinks with depth, from 1.1 at the near end to 0.3 at the far end when the limit is
    // 40.
    EXPECT_NEAR(scale, 1.1f, 1e-5f);
    ASSERT_TRUE(CActor::DebugTextPlacement(v, vector3(0.0f, 0.0f, -40.0f), 1, screen, scale));
    EXPECT_NEAR(scale, 0.3f, 1e-5f);
    // With scaling switched off, the same far point gives exactly 1, so the argument affects the
    // size and not the range test.
    ASSERT_TRUE(CActor::DebugTextPlacement(v, vector3(0.0f, 0.0f, -40.0f), 0, screen, scale));
    EXPECT_EQ(scale, 1.0f);
    // Below 30 the far scale is 0.7; the limit is never under 20.
    DebugSettings::ActorSummary.m_Distance = 5.0f;
    // A depth of 20 is four times the setting of 5 and passes only because the limit is raised.
    ASSERT_TRUE(CActor::DebugTextPlacement(v, vector3(0.0f, 0.0f, -20.0f), 1, screen, scale));
    EXPECT_NEAR(scale, 0.7f, 1e-5f);
}
