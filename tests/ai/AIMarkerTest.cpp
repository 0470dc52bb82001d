// AI markers: their properties, step-out points, cover positions and cover
// status, ownership shared by paired markers, heys; and AI targets on
// their own list.
#include "ai/AIMarker.h"

#include "ai/AITarget.h"
#include "ai/BaseAI.h"
#include "ai/CoverUsingEnemyAI.h"
#include "data/PlainTextFileParser.h"
#include "rules/events/ObjectInlineGlobalList.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace
{
const float MARKER_TEST_DEGREES = 3.14159265f / 180.0f;

// Runs one "NAME = value" line through the real parser. The star goes in front so that GetNext
// finds a property, and the text is copied because it is handed over as a writable buffer. False
// means either that no property was found or that the actor refused it.
bool MarkerParse(CActor& actor, const std::string& text)
{
    CPlainTextFileParser parser;
    std::string          copy = "*" + text;
    parser.Load(copy.data(), int(copy.size()));
    return parser.GetNext() && actor.ParseProperty(parser);
}

// A point at a yaw (degrees, from the marker's facing) and a distance.
vector3 MarkerAt(const CAIMarker& m, float degrees, float distance)
{
    radian3 r;
    m.GetRotations(&r);
    // An angle of 0 is straight ahead and positive angles turn left: with a yaw of 0, 90 degrees
    // at distance 5 gives an offset of (-5, 0, 0). The threats in the tests below are placed in
    // these terms.
    const float a = r.yaw + degrees * MARKER_TEST_DEGREES;
    return m.m_Position + vector3(-distance * std::sin(a), 0.0f, -distance * std::cos(a));
}
} // namespace

TEST(AIMarker, PropertiesInTheirOwnTableThenTheActor)
{
    CAIMarker m;
    EXPECT_EQ(m.m_MinimumRange, 8.0f);
    EXPECT_EQ(m.m_MaximumRange, 9999.0f);
    EXPECT_EQ(m.Owner(), nullptr);
    EXPECT_TRUE(MarkerParse(m, "MTYP = 6"));
    EXPECT_TRUE(MarkerParse(m, "CTYP = 1"));
    EXPECT_TRUE(MarkerParse(m, "STEP = 1"));
    EXPECT_TRUE(MarkerParse(m, "CRAD = 1.5"));
    EXPECT_TRUE(MarkerParse(m, "MINR = 3"));
    EXPECT_TRUE(MarkerParse(m, "MAXR = 40"));
    EXPECT_TRUE(MarkerParse(m, "MInd = 7"));
    EXPECT_EQ(m.m_MarkerType, 6);
    EXPECT_EQ(m.m_CoverType, 1);
    EXPECT_EQ(m.m_StepOutSide, 1);
    EXPECT_EQ(m.m_CoverRadius, 1.5f);
    EXPECT_EQ(m.m_MinimumRange, 3.0f);
    EXPECT_EQ(m.m_MaximumRange, 40.0f);
    EXPECT_EQ(m.m_MarkerIndex, 7);
    EXPECT_FALSE(MarkerParse(m, "Nope = 1"));
}

TEST(AIMarker, SetupGivesTheStepOutPointAndNeverUpdates)
{
    // The step is 2 units sideways and 0.2 up. At a yaw of 0 right is +x, so side 1 gives x 2 and
    // side 0 gives x -2. Turned by 90 degrees right is -z, so side 2, which steps right as well,
    // gives z -2. Types 4, 5 and 6 have such a point; 2 and 7 do not.
    const struct
    {
        int     type, side;
        float   yawDegrees;
        bool    has;
        vector3 offset;
    } cases[] = {
        {4, 1, 0.0f, true, {2.0f, 0.2f, 0.0f}},   {5, 0, 0.0f, true, {-2.0f, 0.2f, 0.0f}},
        {6, 2, 90.0f, true, {0.0f, 0.2f, -2.0f}}, {6, 0, 90.0f, true, {0.0f, 0.2f, 2.0f}},
        {2, 1, 0.0f, false, {0.0f, 0.0f, 0.0f}},  {7, 1, 0.0f, false, {0.0f, 0.0f, 0.0f}},
    };
    for (const auto& c : cases)
    {
        CAIMarker m;
        m.m_Position    = vector3(3.0f, 1.0f, -4.0f);
        m.m_MarkerType  = c.type;
        m.m_StepOutSide = c.side;
        m.SetRotations(0.0f, c.yawDegrees * MARKER_TEST_DEGREES, 0.0f);
        m.Setup();
        EXPECT_EQ(m.m_HasStepOutPoint, c.has ? 1 : 0) << c.type;
        EXPECT_NE(m.m_PublicSettings & CActor::PUBLIC_NEVER_UPDATES, 0u);
        if (!c.has)
            continue;
        const vector3 d = m.m_StepOutPoint - m.m_Position;
        EXPECT_NEAR(d.x, c.offset.x, 1e-3f) << c.type << " side " << c.side;
        EXPECT_NEAR(d.y, c.offset.y, 1e-3f);
        EXPECT_NEAR(d.z, c.offset.z, 1e-3f);
    }
}

TEST(AIMarker, CoverPositionBehindTheCoverFromTheThreat)
{
    CAIMarker m;
    m.m_Position    = vector3(10.0f, 2.0f, 5.0f);
    m.m_CoverType   = CAIMarker::COVER_FREESTANDING;
    m.m_CoverRadius = 1.5f;
    CCoverUsingEnemyAI enemy;
    CActor             threat;
    // Without a threat: the zero vector.
    vector3 p = m.CoverPosition(&enemy);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.z, 0.0f);
    EXPECT_EQ(m.CoverPosition(nullptr).y, 0.0f);
    // Due east, above: 1.5 west of the marker, at its height.
    threat.m_Position     = vector3(30.0f, 9.0f, 5.0f);
    enemy.m_CurrentTarget = &threat;
    // The threat is 20 units east, so the unit direction away from it is -x and 10 - 1.5 = 8.5.
    // Its height of 9 plays no part: y stays the marker's 2.
    p                     = m.CoverPosition(&enemy);
    EXPECT_NEAR(p.x, 8.5f, 1e-5f);
    EXPECT_NEAR(p.y, 2.0f, 1e-5f);
    EXPECT_NEAR(p.z, 5.0f, 1e-5f);
    // A threat straight above: no direction, no step away.
    threat.m_Position = vector3(10.0f, 9.0f, 5.0f);
    // The flat distance is 0 here, so there is no direction to normalize; the result must be the
    // marker's own place and not the outcome of a division by zero.
    p                 = m.CoverPosition(&enemy);
    EXPECT_NEAR(p.x, 10.0f, 1e-5f);
    EXPECT_NEAR(p.z, 5.0f, 1e-5f);
    // A wall edge: the marker itself.
    m.m_CoverType     = CAIMarker::COVER_WALL_EDGE;
    threat.m_Position = vector3(30.0f, 9.0f, 5.0f);
    p                 = m.CoverPosition(&enemy);
    EXPECT_EQ(p.x, 10.0f);
    EXPECT_EQ(p.z, 5.0f);
}

TEST(AIMarker, CoverStatusOfAWallEdgeBySideYawAndRange)
{
    // Side 0 covers the left: 0 and 44 degrees give status 0 and 46 gives 1. A little to the other
    // side, at -10 and -19, gives 2, and -21 gives 1. Side 1 is the mirror image. Side 2 takes
    // both sides up to the same limit, and side 5 reaches further: 55 gives 0 and 65 gives 1.
    // Range counts too: 5 is under the default minimum of 8 and gives 1, while 10000 is over the
    // maximum of 9999 and gives 2.
    const struct
    {
        int   side;
        float yaw, distance;
        int   status;
    } cases[] = {
        {0, 30.0f, 20.0f, 0},  {0, -10.0f, 20.0f, 2},   {0, -30.0f, 20.0f, 1},    {0, 30.0f, 5.0f, 1},
        {0, 0.0f, 20.0f, 0},   {0, 44.0f, 20.0f, 0},    {0, 46.0f, 20.0f, 1},     {0, -19.0f, 20.0f, 2},
        {0, -21.0f, 20.0f, 1}, {0, 30.0f, 10000.0f, 2}, {1, -30.0f, 20.0f, 0},    {1, 10.0f, 20.0f, 2},
        {1, 30.0f, 20.0f, 1},  {1, -46.0f, 20.0f, 1},   {1, -30.0f, 10000.0f, 2}, {2, 40.0f, 20.0f, 0},
        {2, -40.0f, 20.0f, 0}, {2, 50.0f, 20.0f, 1},    {2, -40.0f, 10000.0f, 2}, {5, 55.0f, 20.0f, 0},
        {5, -55.0f, 20.0f, 0}, {5, 65.0f, 20.0f, 1},    {-1, -65.0f, 20.0f, 1},
    };
    for (const auto& c : cases)
    {
        CAIMarker m;
        m.m_Position    = vector3(-3.0f, 0.0f, 7.0f);
        m.m_StepOutSide = c.side;
        // The marker is turned and away from the origin, so the yaws in the table must be measured
        // from its facing and not from the world's axes.
        m.SetRotations(0.0f, 0.6f, 0.0f);
        EXPECT_EQ(m.CoverStatus(MarkerAt(m, c.yaw, c.distance)), c.status)
            << "side " << c.side << " yaw " << c.yaw << " at " << c.distance;
    }
}

TEST(AIMarker, CoverStatusOfOtherCoversAndOfATurnedOffMarker)
{
    CAIMarker m;
    CActor    threat;
    threat.m_Position = MarkerAt(m, 150.0f, 2.0f);
    m.m_CoverType     = CAIMarker::COVER_FREESTANDING;
    // The threat is nearly behind the marker and 2 units off, below the minimum range of 8; a
    // freestanding cover still gives 0, as neither yaw nor range counts for it.
    EXPECT_EQ(m.CoverStatus(&threat), 0);
    m.m_CoverType = 2;
    EXPECT_EQ(m.CoverStatus(&threat), 1);
    // No threat to judge by.
    EXPECT_EQ(m.CoverStatus(nullptr), 1);
    // Turned off: 1 whatever the cover.
    m.m_CoverType = CAIMarker::COVER_FREESTANDING;
    m.AddPublicSetting(CActor::PUBLIC_OFF);
    EXPECT_EQ(m.CoverStatus(&threat), 1);
    m.m_CoverType = CAIMarker::COVER_WALL_EDGE;
    EXPECT_EQ(m.CoverStatus(MarkerAt(m, 30.0f, 20.0f)), 1);
}

TEST(AIMarker, BestLRDirectionBySideOfTheFacing)
{
    CAIMarker m;
    CActor    left, right;
    left.m_Position  = MarkerAt(m, 40.0f, 5.0f);
    right.m_Position = MarkerAt(m, -40.0f, 5.0f);
    // An answer of 1 means right and 0 means left; without a threat it falls back to 1.
    EXPECT_EQ(m.BestLRDirection(nullptr), 1);
    EXPECT_EQ(m.BestLRDirection(&right), 1);
    EXPECT_EQ(m.BestLRDirection(&left), 0);
}

TEST(AIMarker, PairedMarkersShareTheirOwner)
{
    CAIMarker a, b, lone;
    auto      enemy = std::make_unique<CActor>();
    // Two markers saying hey pair each other; a marker's hey to itself does nothing.
    a.HandleHey(b, nullptr, nullptr, 0.0f);
    // One hey in one direction is enough: b is paired with a without a call of its own.
    EXPECT_EQ(a.GetPairedMarker(), &b);
    EXPECT_EQ(b.GetPairedMarker(), &a);
    lone.HandleHey(lone, nullptr, nullptr, 0.0f);
    EXPECT_FALSE(lone.IsPaired());

    a.SetOwner(enemy.get());
    EXPECT_EQ(a.Owner(), enemy.get());
    EXPECT_EQ(b.Owner(), enemy.get());
    b.ClearOwner();
    EXPECT_EQ(a.Owner(), nullptr);
    EXPECT_EQ(b.Owner(), nullptr);
    // The marker does not refuse a new owner; one pair only goes one way.
    b.SetOwner(enemy.get());
    // SetOwnerFromPair is the receiving end of SetOwner: it changes b and does not tell a, which
    // keeps two paired markers from passing an owner back and forth without end.
    b.SetOwnerFromPair(nullptr);
    EXPECT_EQ(a.Owner(), enemy.get());
    EXPECT_EQ(b.Owner(), nullptr);
    // A destroyed owner leaves the markers.
    enemy.reset();
    EXPECT_EQ(a.Owner(), nullptr);
    // A pair that is no marker.
    CActor plain;
    lone.SetPair(&plain);
    EXPECT_TRUE(lone.IsPaired());
    EXPECT_EQ(lone.GetPairedMarker(), nullptr);
    lone.SetOwner(&plain);
    lone.SetPair(nullptr);
    EXPECT_FALSE(lone.IsPaired());
}

TEST(AIMarker, AnAISayingHeyTakesAFrontMarker)
{
    CAIMarker front, other;
    CBaseAI   ai;
    CActor    plain;
    front.m_MarkerType = CAIMarker::TYPE_FRONT;
    other.m_MarkerType = 7;
    other.HandleHey(ai, nullptr, nullptr, 0.0f);
    plain.HandleHey(front, nullptr, nullptr, 0.0f);
    // Neither call counts: the first marker is not of the front type, and in the second it is the
    // marker that says hey, to a plain actor.
    EXPECT_EQ(ai.FrontAIMarker(), nullptr);
    front.HandleHey(ai, nullptr, nullptr, 0.0f);
    EXPECT_EQ(ai.FrontAIMarker(), &front);
}

TEST(AIMarker, MarkersAndTargetsAreOnTheirOwnLists)
{
    auto first  = std::make_unique<CAIMarker>();
    auto second = std::make_unique<CAIMarker>();
    auto target = std::make_unique<CAITarget>();
    // New objects go to the head of the list, so the marker made last comes first.
    EXPECT_EQ((CObjectInlineGlobalList<CAIMarker>::First(nullptr)), second.get());
    EXPECT_EQ((CObjectInlineGlobalList<CAIMarker>::Next(second.get(), nullptr)), first.get());
    second.reset();
    EXPECT_EQ((CObjectInlineGlobalList<CAIMarker>::First(nullptr)), first.get());
    // A target is an AI, on the AIs' list and its own.
    EXPECT_EQ((CObjectInlineGlobalList<CAITarget>::First(nullptr)), target.get());
    // The same object is linked into two lists at once and can be found through either type.
    EXPECT_EQ((CObjectInlineGlobalList<CBaseAI>::First(nullptr)), target.get());
    EXPECT_TRUE(MarkerParse(*target, "AIRd = 2"));
    EXPECT_EQ(target->m_AIRadius, 2.0f);
    target.reset();
    EXPECT_EQ((CObjectInlineGlobalList<CAITarget>::First(nullptr)), nullptr);
}
