/*
 * Builds small paths from text, mostly with nodes on the x axis, and checks what they answer
 * against values worked out by hand. PathText and ReadPath turn node positions, segment times and
 * stops into a path, which is then asked for positions, tangents, rotations and neighbouring nodes
 * by time or index. Some tests change node fields after reading; a changed tension takes effect
 * only once the spline coefficients are calculated again, and the re-timings measure lengths along
 * that spline. Lookup by id and name, and debug drawing through a replaceable line sink, are
 * checked at the end.
 */
#include "world/Path.h"

#include "WorldTestSupport.h"
#include "render/DebugPrimitives.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace WorldTest;

namespace
{
struct Sample
{
    float t;
    int   index;
    // A negative x means the position is not compared, only the index. The nodes lie between 0 and
    // 20, so -1 cannot be mistaken for an expected position.
    float x;
};
} // namespace

TEST(Path, EvaluatesTheThreeTypesByTime)
{
    const struct
    {
        const char*         type;
        // Each time belongs to the segment that arrives at its node. Node 0's entry therefore
        // matters only to a closed path, where it times the closing segment: {3, 2, 2} gives
        // arrivals 0, 2 and 4 and a total of 4 + 3 = 7.
        std::vector<float>  times;
        std::vector<float>  stops;
        float               total;
        std::vector<Sample> samples;
    } cases[] = {
        {"Open", {0, 2, 2}, {}, 4.0f, {{0.0f, 0, 0.0f}, {1.0f, 0, 4.375f}, {4.0f, 2, 20.0f}, {9.0f, 2, 20.0f}}},
        // The closing segment runs from x 20 back to 0 in 3 seconds.
        {"Closed", {3, 2, 2}, {}, 7.0f, {{7.5f, 0, -1.0f}, {5.5f, 2, -1.0f}, {7.0f, 0, 0.0f}}},
        {"PingPong", {0, 2, 2}, {}, 8.0f, {{5.0f, 2, -1.0f}, {6.0f, 1, 10.0f}, {8.5f, 0, -1.0f}}},
        // A stop of 1 at node 1 stands there over [2, 3) and shifts the rest.
        {"Open", {0, 2, 2}, {0, 1, 0}, 5.0f, {{2.0f, 1, 10.0f}, {2.99f, 1, 10.0f}, {5.0f, 2, 20.0f}}},
    };
    for (const auto& c : cases)
    {
        auto path = ReadPath(PathText(c.type, {0, 10, 20}, c.times, c.stops));
        ASSERT_TRUE(path) << c.type;
        EXPECT_FLOAT_EQ(path->m_TotalTime, c.total) << c.type;
        for (const Sample& s : c.samples)
        {
            // Starts far from any node, so a call that leaves the output unwritten fails the
            // comparison instead of passing on a leftover zero.
            vector3 p(-99.0f, -99.0f, -99.0f);
            EXPECT_EQ(path->GetSplinePosition(s.t, &p, nullptr, nullptr), s.index) << c.type << " t " << s.t;
            if (s.x >= 0.0f)
            {
                EXPECT_NEAR(p.x, s.x, 1e-4f) << c.type << " t " << s.t;
            }
        }
    }
    // The closed path at 7.5 is where it is at 0.5; ping-pong times back.
    auto    closed = ReadPath(PathText("Closed", {0, 10, 20}, {3, 2, 2}));
    vector3 a, b;
    closed->GetSplinePosition(7.5f, &a, nullptr, nullptr);
    closed->GetSplinePosition(0.5f, &b, nullptr, nullptr);
    EXPECT_EQ(a, b);
    auto pp = ReadPath(PathText("PingPong", {0, 10, 20}, {0, 2, 2}));
    // The return leg takes as long as the way out: node 2 turns round at 4, node 1 is reached
    // again at 4 + 2 = 6 and node 0 at 8. A returning time t mirrors the outward time 8 - t, which
    // is why 5 matches 3 below.
    EXPECT_FLOAT_EQ(pp->GetPoint(2)->m_ReturnArrivalTime, 4.0f);
    EXPECT_FLOAT_EQ(pp->GetPoint(1)->m_ReturnArrivalTime, 6.0f);
    EXPECT_FLOAT_EQ(pp->GetPoint(0)->m_ReturnArrivalTime, 8.0f);
    EXPECT_TRUE(pp->IsReturning(5.0f));
    EXPECT_FALSE(pp->IsReturning(3.0f));
    // Segment 1 halfway on the way back is segment 1 halfway on the way out.
    pp->GetSplinePosition(5.0f, &a, nullptr, nullptr);
    pp->GetSplinePosition(3.0f, &b, nullptr, nullptr);
    EXPECT_EQ(a, b);
}

TEST(Path, ReadsTypesAndNodePropertiesAndNotesWhatItDoesNotKnow)
{
    PrintCapture printed;
    auto         path = ReadPath("*Path = \"Walk\"\n{\n\t*Id = 7\n\t*Type = \"Sideways\"\n\t*p_sc = 1\n\t*p_ns[2] = 1\n"
                                         "\t*p_no = 1\n\t{\n\t\t*p_ar = 0.1\n\t\t*QRot = { 0, 1, 0, 0 }\n\t\t*zzzz = 1\n\t}\n}\n");
    ASSERT_TRUE(path);
    EXPECT_EQ(path->m_Name, "Walk");
    EXPECT_EQ(path->m_Id, 7);
    EXPECT_EQ(path->GetType(), CPath::CLOSED); // an unknown type keeps the default
    EXPECT_EQ(path->m_SnapToPath, 1);
    // The count comes from the node blocks actually read; the announced p_ns[2] does not add a
    // second node.
    ASSERT_EQ(path->GetCount(), 1);
    EXPECT_FLOAT_EQ(path->GetPoint(0)->GetArrivalRadius(), 0.1f); // the file's value stays
    EXPECT_EQ(path->GetPoint(0)->UseRotation(), 1);
    // The setter raises small radii to 0.25, while reading does not. The same 0.1 therefore gives
    // two different results.
    path->GetPoint(0)->SetArrivalRadius(0.1f);
    EXPECT_FLOAT_EQ(path->GetPoint(0)->GetArrivalRadius(), 0.25f);

    // A corrupt announced count reserves nothing.
    auto big = ReadPath("*Path = \"Big\"\n{\n\t*p_ns[2000000000] = 1\n}\n");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->GetCount(), 0);
}

TEST(Path, NextPointIndexAtTheEndsByType)
{
    const struct
    {
        const char* type;
        // Closed wraps from node 2 to 0 and from 0 to 2. PingPong turns round, so both ends lead
        // to node 1, and Open has no neighbour there, which is -1.
        int         forwardFromLast, backwardFromFirst;
    } cases[] = {{"Open", -1, -1}, {"Closed", 0, 2}, {"PingPong", 1, 1}};
    for (const auto& c : cases)
    {
        auto path = ReadPath(PathText(c.type, {0, 10, 20}, {0, 2, 2}));
        EXPECT_EQ(path->GetNextPointIndex(2, CBasePath::FORWARD), c.forwardFromLast) << c.type;
        EXPECT_EQ(path->GetNextPointIndex(0, CBasePath::BACKWARD), c.backwardFromFirst) << c.type;
        // Index 3 is one past the last node and must give -1 even for the types that wrap or turn
        // round.
        EXPECT_EQ(path->GetNextPointIndex(3, CBasePath::FORWARD), -1) << c.type;
    }
}

TEST(Path, TangentsWarnAtMostTwiceAndTurnRoundOnTheWayBack)
{
    PrintCapture printed;
    auto         stiff            = ReadPath(PathText("Open", {0, 10}, {0, 2}, {}, ""));
    // Tension 1 removes the slope at both nodes, so the derivative at time 0 has no length and
    // cannot be normalised. The coefficients must be calculated again, as they were made at
    // reading with the old tension.
    stiff->GetPoint(0)->m_Tension = stiff->GetPoint(1)->m_Tension = 1.0f;
    stiff->CalculateSplineCoefficients();
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(stiff->UnitTangent(0.0f), vector3(0.0f, 0.0f, 0.0f));
    EXPECT_LE(printed.Count("Path tension/bias/cont. settings created invalid tangent"), 2);

    auto       pp         = ReadPath(PathText("PingPong", {0, 10, 30}, {0, 2, 2}));
    const auto derivative = [&](int node, float s)
    {
        // The derivative of the segment's cubic in s, which runs from 0 to 1 between this node and
        // the next.
        const CPathNode& n = *pp->GetPoint(node);
        return (n.m_A * (3 * s * s) + n.m_B * (2 * s) + n.m_C).GetNormalized();
    };
    // Just after leaving node 2 on the way back: segment 1 at s = 1, negated.
    EXPECT_NEAR((pp->UnitTangent(4.0001f) + derivative(1, 1.0f)).Length(), 0.0f, 1e-3f);
    // Halfway back to node 0.
    EXPECT_NEAR((pp->UnitTangent(7.0f) + derivative(0, 0.5f)).Length(), 0.0f, 1e-4f);
    // On the way out the tangents must agree, so their difference is zero; on the way back they
    // are opposite, so the sum is tested instead.
    EXPECT_NEAR((pp->UnitTangent(1.0f) - derivative(0, 0.5f)).Length(), 0.0f, 1e-4f);
}

TEST(Path, RotationTakesTheShortWay)
{
    auto path                     = ReadPath(PathText("Open", {0, 10}, {0, 2}, {}, "\t*p_ur = 1\n"));
    path->GetPoint(0)->m_Rotation = quaternion(0, 0, 0, 1);
    // A quaternion and its negative are the same rotation. This one has a negative dot product
    // with node 0's, so blending has to flip one of them to avoid the long way.
    path->GetPoint(1)->m_Rotation = quaternion(0, -0.70710677f, 0, -0.70710677f); // +90 about y, sign flipped
    quaternion q;
    path->GetPosition(1.0f, nullptr, &q, nullptr);
    // Halfway is 45 degrees about +y, not 135 the long way.
    EXPECT_NEAR(q.y / q.w, x_tan(0.3926991f), 1e-4f);
    // The ratio above is the tangent of the half angle, 22.5 degrees, and would not notice a
    // flipped sign. cos 22.5 is about 0.924, so this fixes the sign too.
    EXPECT_GT(q.w, 0.9f);
    // For rotations this close the result is node 0's rotation itself; a true halfway blend would
    // leave y near 0.00005.
    path->GetPoint(1)->m_Rotation = quaternion(0, 0.0001f, 0, 1);
    path->GetPosition(1.0f, nullptr, &q, nullptr);
    EXPECT_EQ(q, quaternion(0, 0, 0, 1));
}

TEST(Path, ReTimingsAgainstHandComputedTimes)
{
    // Straight nodes with tension 1: the segments are straight, so measured
    // lengths are the distances 10 and 20.
    const auto make = [](std::vector<float> times)
    {
        auto p = ReadPath(PathText("Open", {0, 10, 30}, times));
        for (CPathNode* n : p->m_Nodes)
            n->m_Tension = 1.0f;
        // Must follow the tension change and come before any re-timing, or the lengths would be
        // measured on the old curved segments.
        p->CalculateSplineCoefficients();
        p->CalculateTimes();
        return p;
    };
    const auto arrivals = [](const CPath& p)
    {
        std::vector<float> a;
        for (const CPathNode* n : p.m_Nodes)
            a.push_back(n->m_ArrivalTime);
        return a;
    };
    const auto near = [](const std::vector<float>& a, const std::vector<float>& b)
    {
        for (size_t i = 0; i < a.size(); i++)
            if (std::abs(a[i] - b[i]) > 0.01f)
                return false;
        return a.size() == b.size();
    };
    auto p = make({0, 5, 10});
    p->NormalizeToUnitySeparation();
    // Times become shares of the total length: node 1 lies 10 of 30 along, whatever the equal
    // times of 5 said before.
    EXPECT_TRUE(near(arrivals(*p), {0, 1.0f / 3, 1}));
    p = make({0, 5, 10});
    p->Unitize();
    EXPECT_TRUE(near(arrivals(*p), {0, 1.0f / 3, 1}));
    p = make({0, 5, 10});
    EXPECT_NEAR(p->NormalizeByDistance(), 30.0f, 0.01f);
    // One unit of time per unit of distance, so the arrivals are the distances from node 0.
    EXPECT_TRUE(near(arrivals(*p), {0, 10, 30}));
    // Speeds: 5 on the first segment, 0 (the length itself) on the second.
    p = make({0, 5, 0});
    p->NormalizeBySpeed();
    // 10 at speed 5 takes 2, then the unscaled 20 is added, giving 22.
    EXPECT_TRUE(near(arrivals(*p), {0, 2, 22}));
    // Read with "p_nm" 1 the times are speeds from the start.
    auto bySpeed = ReadPath(PathText("Open", {0, 10, 30}, {0, 5, 10}, {}, "\t*p_nm = 1\n"));
    // Node 2 holds the time of the segment arriving at it, while the length is asked of node 1,
    // where that segment starts. Time times the speed 10 must give the length, measured here
    // because these nodes keep their default tension and may curve.
    EXPECT_NEAR(bySpeed->GetPoint(2)->m_SegmentTime * 10.0f, bySpeed->ApproximateSplineDistanceToNextNode(1, 512),
                0.01f);
}

TEST(Path, DegeneratePathsNeitherHangNorDivideByZero)
{
    PrintCapture printed;
    // All nodes at one place: the length-based re-timings keep the times.
    auto still = ReadPath(PathText("Closed", {5, 5, 5}, {1, 1, 1}));
    still->Unitize();
    still->NormalizeToUnitySeparation();
    EXPECT_FLOAT_EQ(still->m_TotalTime, 3.0f);
    // One message from each of the two calls above.
    EXPECT_EQ(printed.Count("Path of no extent keeps its times"), 2);

    // A zero total evaluates node 0; a time far past the total wraps.
    auto    zero = ReadPath(PathText("Closed", {0, 10}, {0, 0}));
    vector3 p(1, 1, 1);
    EXPECT_EQ(zero->GetSplinePosition(12.0f, &p, nullptr, nullptr), 0);
    EXPECT_EQ(p, vector3(0, 0, 0));
    EXPECT_EQ(zero->UnitTangent(1e30f), zero->UnitTangent(0.0f));
    auto pp = ReadPath(PathText("PingPong", {0, 10}, {0, 0}));
    EXPECT_FALSE(pp->IsReturning(-1e30f));
    auto closed = ReadPath(PathText("Closed", {0, 10, 20}, {3, 2, 2}));
    // 7e6 is a whole number of laps of 7, and a float of that size can still hold the added half.
    // Only a valid index is asked for.
    EXPECT_GE(closed->GetSplinePosition(7e6f + 0.5f, &p, nullptr, nullptr), 0);
    EXPECT_TRUE(std::isfinite(closed->UnitTangent(-7e9f).x));

    // An empty path answers without reading node 0.
    CPath empty;
    // A recognisable value, to show that an empty path leaves the output untouched.
    p = vector3(1, 2, 3);
    EXPECT_EQ(empty.GetSplinePosition(1.0f, &p, nullptr, nullptr), -1);
    EXPECT_EQ(p, vector3(1, 2, 3));
    EXPECT_EQ(empty.UnitTangent(1.0f), vector3(0, 0, 0));
    EXPECT_EQ(empty.ClosestNodeIndex(p), -1);
    empty.Unitize();
    empty.NormalizeBySpeed();
    EXPECT_EQ(empty.NormalizeByDistance(), 0.0f);
}

TEST(Path, PathsByIdAndByNameWarnOnTwins)
{
    PrintCapture printed;
    CPaths       paths;
    for (const char* name : {"Loop", "Other", "LOOP"})
    {
        CPath* p  = new CPath;
        p->m_Name = name;
        // The size is taken before the path is added, so the ids run 1, 2, 3.
        p->m_Id   = (int)paths.m_Paths.size() + 1;
        paths.Add(p);
    }
    EXPECT_EQ(paths.PathWithName("other"), paths.m_Paths[1]);
    // "other" matches once despite its case, so nothing is printed. "loop" below matches two
    // names: the first added is returned, with a warning quoting the name as asked for.
    EXPECT_EQ(printed.Text(), "");
    EXPECT_EQ(paths.PathWithName("loop"), paths.m_Paths[0]);
    EXPECT_EQ(printed.Count("More than one path has name: loop"), 1);
    EXPECT_EQ(paths.PathWithName("none"), nullptr);
    EXPECT_EQ(paths.PathWithId(3), paths.m_Paths[2]);
    EXPECT_EQ(paths.PathWithId(9), nullptr);
}

namespace
{
// The line sink's lambda captures nothing, so it collects its points here.
std::vector<vector3> g_Drawn;
} // namespace

TEST(Path, DebugDrawingSplitsEachSpan)
{
    auto path = ReadPath(PathText("Closed", {0, 10, 20}, {3, 2, 2}));
    g_Drawn.clear();
    Rendering::SetLineSink([](int count, const vector3* points, const color*, unsigned int)
                           { g_Drawn.insert(g_Drawn.end(), points, points + count); });
    path->DebugDrawPath(4);
    // Takes the sink away again, or lines drawn by later tests would still land in g_Drawn.
    Rendering::SetLineSink(nullptr);
    // Three spans (the closing one too) of four steps, two points a line.
    ASSERT_EQ(g_Drawn.size(), 24u);
    EXPECT_EQ(g_Drawn.front(), vector3(0, 0, 0));
    EXPECT_NEAR((g_Drawn.back() - vector3(0, 0, 0)).Length(), 0.0f, 1e-3f);
    // Each line stores its start and end, so four lines fill indices 0 to 7 and index 7 is the end
    // of the first span, at node 1.
    EXPECT_EQ(g_Drawn[7], vector3(10, 0, 0));
}
