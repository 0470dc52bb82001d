// The player monitors' strengths at hand-computed player positions (line,
// path and proximity), what they send to their receiver, and switching them
// on and off.
#include "actors/engine/PlayerLineMonitor.h"
#include "actors/engine/PlayerPathMonitor.h"
#include "actors/engine/PlayerProximityMonitor.h"
#include "data/PlainTextFileParser.h"
#include "game/level/Level.h"
#include "world/Path.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
// Keeps the last strength it was sent.
class CReceiver : public CActor
{
public:
    int HandleMessage(CActor*, int message, const void* data, const void*) override
    {
        if (message == 1)
        {
            m_Strength = *static_cast<const float*>(data);
            ++m_Messages;
        }
        return 0;
    }
    float m_Strength = -1.0f;
    int   m_Messages = 0;
};

class PlayerMonitors : public ::testing::Test
{
protected:
    void SetUp() override { m_Level.m_Players.push_back(&m_Player); }
    // Adds the monitor to the level with the receiver, turns it on and
    // returns the strength sent after one update with the player at p.
    template <class M> float StrengthAt(M& monitor, const vector3& p)
    {
        m_Player.SetPosition(p);
        monitor.Update(0.1f);
        return m_Receiver.m_Strength;
    }
    template <class M> M* Add(M* monitor)
    {
        m_Level.AddActor(monitor, nullptr);
        monitor->HandleFingeredActor(&m_Receiver);
        return monitor;
    }

    CActor    m_Player;
    CReceiver m_Receiver;
    CLevel    m_Level;
};

bool On(const CActor& a) { return !(a.m_PublicSettings & CActor::PUBLIC_OFF); }
} // namespace

TEST_F(PlayerMonitors, LineMonitorMeasuresProgressAlongItsZAxis)
{
    CPlayerLineMonitor* m = Add(new CPlayerLineMonitor);
    EXPECT_FALSE(On(*m));
    m->SetScale(vector3(1.0f, 1.0f, 4.0f));
    m->TurnOn();
    EXPECT_TRUE(On(*m) && On(m_Receiver));
    EXPECT_TRUE(m->m_PublicSettings & CActor::PUBLIC_ALWAYS_UPDATES);
    EXPECT_EQ(m->m_LineEnd, vector3(0.0f, 0.0f, 4.0f));
    const struct
    {
        vector3 player;
        float   strength;
    } cases[] = {
        {{0.0f, 0.0f, -1.0f}, 0.0f}, {{0.0f, 0.0f, 2.0f}, 0.5f}, {{0.0f, 0.0f, 5.0f}, 1.0f},
        {{3.0f, 0.0f, 2.0f}, 0.5f},  {{0.0f, 0.0f, 4.0f}, 1.0f}, {{0.0f, -7.0f, 1.0f}, 0.25f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(StrengthAt(*m, c.player), c.strength, 1e-5f) << c.player.x << " " << c.player.z;

    // Off: strength 0 and nothing sent; the receiver is switched off too.
    m->TurnOff();
    EXPECT_EQ(m->m_Strength, 0.0f);
    EXPECT_FALSE(On(m_Receiver));
    const int sent = m_Receiver.m_Messages;
    StrengthAt(*m, vector3(0.0f, 0.0f, 2.0f));
    EXPECT_EQ(m_Receiver.m_Messages, sent);
    EXPECT_EQ(m->m_pFingered, &m_Receiver);
}

TEST_F(PlayerMonitors, PathMonitorMeasuresProgressAlongThePathAndStandsOnIt)
{
    // Ten seconds a segment: the parameter is a time along the path.
    CPath path;
    path.m_Type = CPath::OPEN;
    for (const vector3& p : {vector3(0, 0, 0), vector3(10, 0, 0), vector3(10, 0, 10)})
        path.AddNode(p, p.x > 0.0f ? 10.0f : 0.0f)->m_Tension = 1.0f;
    path.CalculateSplineCoefficients();
    path.CalculateTimes();
    CPlayerPathMonitor* m = Add(new CPlayerPathMonitor);
    m->SetPath(&path);
    m->TurnOn();
    // Segment 0 runs between the plane x = 0 and the plane at the corner
    // that bisects the turn; segment 1 on to the plane z = 10.
    const struct
    {
        vector3 player;
        float   strength;
        vector3 standsAt;
        int     segment;
    } cases[] = {
        {{-3, 0, 1}, 0.0f, {0, 0, 0}, -1},
        {{5, 0, -2}, (5.0f / 12.0f * 10.0f) / 20.0f, {5.0f / 12.0f * 10.0f, 0, 0}, 0},
        {{11, 0, -1}, 0.5f, {10, 0, 0}, 1}, // beside the middle node
        {{12, 0, 5}, (10.0f + 7.0f / 12.0f * 10.0f) / 20.0f, {10, 0, 7.0f / 12.0f * 10.0f}, 1},
        {{10, 0, 15}, 1.0f, {10, 0, 10}, 2},
        {{-1, 0, 0}, 0.0f, {0, 0, 0}, -1}, // and back again
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR(StrengthAt(*m, c.player), c.strength, 1e-5f) << c.player.x << " " << c.player.z;
        EXPECT_EQ(m->m_CurrentSegment, c.segment) << c.player.x << " " << c.player.z;
        // It stands where the path is at that time (tension 1 keeps the
        // segments straight, eased at their ends).
        vector3 at;
        path.GetPosition(c.strength * 20.0f, &at, nullptr, nullptr);
        EXPECT_NEAR((m->m_Position - at).Length(), 0.0f, 1e-4f) << c.player.x << " " << c.player.z;
        EXPECT_NEAR(at.y, c.standsAt.y, 1e-4f);
        EXPECT_TRUE(at.x == c.standsAt.x || at.z == c.standsAt.z) << c.player.x << " " << c.player.z;
    }
    vector3 out;
    LinePlaneIntersection(out, vector3(0, 5, 0), vector3(1, 0, 0), vector3(3, 0, 0), vector3(0, 1, 0));
    EXPECT_EQ(out, vector3(0, 5, 0)); // parallel to the plane: the line's own point
}

TEST_F(PlayerMonitors, ProximityMonitorFallsFromItsMinimumRadiusToItsRadius)
{
    const struct
    {
        const char* properties;
        vector3     player;
        float       strength;
    } cases[] = {
        {"*minr = 1.0", {1, 0, 0}, 1.0f},
        {"*minr = 1.0", {0, 0, 3}, 0.5f},
        {"*minr = 1.0", {6, 0, 0}, 0.0f},
        {"*minr = 1.0", {0.5f, 0, 0}, 1.0f},
        {"*minr = 1.0 *invr = 1", {1, 0, 0}, 0.0f},
        {"*minr = 1.0 *invr = 1", {3, 0, 0}, 0.5f},
        {"*minr = 1.0 *invr = 1", {6, 0, 0}, 1.0f},
        {"*ighd = 1", {0, 3, 0}, 1.0f},
        {"", {0, 3, 0}, 0.4f},
    };
    for (const auto& c : cases)
    {
        CPlayerProximityMonitor* m = Add(new CPlayerProximityMonitor);
        EXPECT_FALSE(On(*m));
        const std::string    text = c.properties;
        CPlainTextFileParser parser;
        parser.Load(text.data(), int(text.size()));
        while (parser.GetNext())
            EXPECT_TRUE(m->ParseProperty(parser));
        m->SetScale(vector3(10.0f, 10.0f, 10.0f)); // radius 5
        m->HandleFingeredActor(&m_Receiver);
        m->TurnOn();
        EXPECT_NEAR(StrengthAt(*m, c.player), c.strength, 1e-5f) << c.properties << " " << c.player.x;
        EXPECT_EQ(m->Strength(), m_Receiver.m_Strength);
        m->End();
    }
}

// A radius no larger than the minimum radius never divides by zero: the
// whole sphere is full strength.
TEST_F(PlayerMonitors, ProximityMonitorOfZeroSpanGivesFullStrengthInside)
{
    const struct
    {
        float   scale, minr;
        vector3 player;
        float   strength;
    } cases[] = {{0.0f, 0.0f, {0, 0, 0}, 1.0f}, {2.0f, 1.0f, {0.5f, 0, 0}, 1.0f}, {2.0f, 1.0f, {2, 0, 0}, 0.0f}};
    for (const auto& c : cases)
    {
        CPlayerProximityMonitor* m = Add(new CPlayerProximityMonitor);
        m->SetScale(vector3(c.scale, c.scale, c.scale));
        m->m_MinimumRadius = c.minr;
        m->TurnOn();
        EXPECT_EQ(m->m_MinimumRadius, c.minr); // not larger than the radius: kept
        EXPECT_EQ(StrengthAt(*m, c.player), c.strength) << c.scale;
        m->End();
    }
    // A minimum radius beyond the radius is set to zero when turned on.
    CPlayerProximityMonitor* m = Add(new CPlayerProximityMonitor);
    m->SetScale(vector3(2.0f, 2.0f, 2.0f));
    m->m_MinimumRadius = 3.0f;
    m->TurnOn();
    EXPECT_EQ(m->m_MinimumRadius, 0.0f);
}

TEST_F(PlayerMonitors, AProximityMonitorForgetsItsReceiverWhenTurnedOff)
{
    CPlayerProximityMonitor* m = Add(new CPlayerProximityMonitor);
    m->SetScale(vector3(10.0f, 10.0f, 10.0f));
    m->HandleFingeredActor(&m_Receiver);
    m->TurnOn();
    StrengthAt(*m, vector3(0, 0, 0));
    EXPECT_EQ(m_Receiver.m_Messages, 1);
    m->TurnOff();
    m->TurnOn();
    StrengthAt(*m, vector3(0, 0, 0));
    EXPECT_EQ(m_Receiver.m_Messages, 1);
    EXPECT_EQ(m->m_Strength, 1.0f); // still computed
}
