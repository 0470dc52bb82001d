#include "world/NavData.h"

#include "../engine/EngineFixture.h"
#include "WorldTestSupport.h"
#include "collision/PhysicsTestSupport.h"
#include "engine/gfx/PS2_Draw.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <sstream>

using namespace WorldTest;

namespace
{
// The base link answers one-way; the game's links give the types meaning.
enum
{
    LINK_TWO_WAY     = 1,
    LINK_OBSTRUCTED  = 2,
    LINK_NEGOTIATED  = 4,
    LINK_UNNAVIGABLE = 8,
};
class TestLink : public CNavLink
{
public:
    bool IsTwoWay() const override { return m_Type & LINK_TWO_WAY; }
    bool IsObstructedType() const override { return m_Type & LINK_OBSTRUCTED; }
    bool IsNegotiated() const override { return m_Type & LINK_NEGOTIATED; }
    bool IsNavigable() const override { return !(m_Type & LINK_UNNAVIGABLE); }
};

class TestNavGame : public CTestGame
{
public:
    CNavLink* CreateNavigationLink() override { return new TestLink; }
};

// Nodes at the points, links (start, end, type), each node listing its links.
std::string GraphText(const std::vector<vector3>& nodes, const std::vector<std::array<int, 3>>& links)
{
    std::string t = "*NavData = 1\n{\n\t*Nodes = 1\n";
    for (size_t n = 0; n < nodes.size(); n++)
    {
        std::vector<int> mine;
        for (size_t l = 0; l < links.size(); l++)
            if (links[l][0] == (int)n || links[l][1] == (int)n)
                mine.push_back((int)l);
        t += "\t*N = 1\n\t{\n\t\t*Pos = { " + std::to_string(nodes[n].x) + ", " + std::to_string(nodes[n].y) + ", " +
             std::to_string(nodes[n].z) + " }\n";
        if (!mine.empty())
        {
            t += "\t\t*Connections[" + std::to_string(mine.size()) + "] = { ";
            for (size_t i = 0; i < mine.size(); i++)
                t += (i ? ", " : "") + std::to_string(mine[i]);
            t += " }\n";
        }
        t += "\t}\n";
    }
    t += "\t*Links = 1\n";
    for (const auto& l : links)
        t += "\t*L = 1\n\t{\n\t\t*n_sn = " + std::to_string(l[0]) + "\n\t\t*n_en = " + std::to_string(l[1]) +
             "\n\t\t*Type = " + std::to_string(l[2]) + "\n\t}\n";
    return t + "}\n";
}

struct Route
{
    int              goal;
    std::vector<int> nodes; // from the start, by index
};

Route Search(CNavData& g, int start, int goal)
{
    g.ClearPathfindData();
    g.AddGoalNode(g.m_Nodes[(size_t)goal]);
    const CNavData::CResult r = g.Pathfind(g.m_Nodes[(size_t)start], nullptr);
    Route                   out{r.m_GoalReached, {}};
    for (CNavNode* n = r.m_Path.Node(); n; n = n->m_pParent)
        out.nodes.push_back(n->m_Number - 1);
    return out;
}
} // namespace

TEST(NavData, SearchesFollowTheAlgorithmAsWritten)
{
    TestNavGame   game;
    ScopedGame    installed(game);
    const vector3 a(0, 0, 0), b(10, 0, 0), c(10, 0, 10);
    const struct
    {
        const char*                     name;
        std::vector<vector3>            nodes;
        std::vector<std::array<int, 3>> links;
        int                             goal;
        Route                           route;
    } cases[] = {
        {"two-way", {a, b, c}, {{0, 1, 1}, {1, 2, 1}}, 2, {1, {0, 1, 2}}},
        // Link 1-2 walked only from node 2: the route ends at node 1.
        {"one-way", {a, b, c}, {{0, 1, 1}, {2, 1, 0}}, 2, {0, {0, 1}}},
        // Two links of length 5 (cost 50) against one of 8 (cost 64): the
        // estimate 2.25 d^2 pops the goal through the direct link first.
        {"squared", {a, {4, 3, 0}, {8, 0, 0}}, {{0, 1, 1}, {0, 2, 1}, {1, 2, 1}}, 2, {1, {0, 2}}},
        {"unnavigable", {a, b, c}, {{0, 1, 1 | 8}, {1, 2, 1}}, 2, {0, {0}}},
    };
    for (const auto& k : cases)
    {
        auto g = ReadNavData(GraphText(k.nodes, k.links));
        ASSERT_TRUE(g) << k.name;
        const Route r = Search(*g, 0, k.goal);
        EXPECT_EQ(r.goal, k.route.goal) << k.name;
        EXPECT_EQ(r.nodes, k.route.nodes) << k.name;
    }
    auto g = ReadNavData(GraphText({a, b, c}, {{0, 1, 1}, {1, 2, 1}}));
    g->ClearPathfindData();
    g->AddGoalNode(g->m_Nodes[2]);
    CNavNode* next[4];
    CNavData::CopyNNodesFromPath(g->Pathfind(g->m_Nodes[0], nullptr).m_Path, next, 4);
    EXPECT_EQ(next[0], g->m_Nodes[1]);
    EXPECT_EQ(next[1], g->m_Nodes[2]);
    EXPECT_EQ(next[2], nullptr);
    EXPECT_EQ(next[3], nullptr);
    // Without a goal the start is the route.
    g->ClearPathfindData();
    const CNavData::CResult lone = g->Pathfind(g->m_Nodes[1], nullptr);
    EXPECT_EQ(lone.m_GoalReached, 0);
    EXPECT_EQ(lone.m_Path.Node(), g->m_Nodes[1]);
    EXPECT_EQ(lone.m_Path.Node()->m_pParent, nullptr);
}

TEST(NavData, QueriesReadingAndBadIndices)
{
    TestNavGame game;
    ScopedGame  installed(game);
    auto        g = ReadNavData(GraphText({{0, 0, 0}, {10, 0, 0}, {5000, 0, 0}}, {{1, 0, 1}, {0, 1, 0}}));
    CNavNode*   a = g->m_Nodes[0];
    CNavNode*   b = g->m_Nodes[1];
    // The two-way link stored b->a is found from a; the one-way b->a... only from b.
    EXPECT_EQ(g->GetLinkBetweenNodeToNode(a, b), g->m_Links[0]);
    EXPECT_EQ(g->GetLinkBetweenNodeToNode(b, a), g->m_Links[0]);
    g->m_Links[0]->m_Type = 0;
    EXPECT_EQ(g->GetLinkBetweenNodeToNode(a, b), g->m_Links[1]);
    EXPECT_EQ(g->GetClosestNode({9, 0, 0}), b);
    EXPECT_EQ(g->GetClosestNode({5000, 0, 1}), g->m_Nodes[2]); // farther than sqrt(9999999) from the rest
    EXPECT_EQ(g->GetClosestNode({20000, 0, 0}), nullptr);
    EXPECT_EQ(a->m_Number, 1);
    EXPECT_FLOAT_EQ(g->GoalDistEstimate(a), 0.0f);
    g->AddGoalNode(b);
    EXPECT_FLOAT_EQ(g->GoalDistEstimate(a), PFM_SQUARED * 100.0f);
    EXPECT_FLOAT_EQ(PFM_SQUARED, 2.25f);

    // 14 link indices keep 12; unknown keywords are noted; a link naming a
    // missing node and a connection naming a missing link are left out.
    PrintCapture printed;
    auto         bad = ReadNavData("*NavData = 1\n{\n\t*N = 1\n\t{\n\t\t*n_co[14] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, "
                                           "10, 11, 12, 13 }\n\t\t*n_to = 3.5\n\t}\n\t*L = 1\n\t{\n\t\t*n_sn = 0\n"
                                           "\t\t*n_en = 7\n\t}\n\t*N = 1\n\t{\n\t\t*n_co[99999999] = 1\n\t}\n}\n");
    ASSERT_TRUE(bad);
    ASSERT_EQ(bad->m_Nodes.size(), 2u);
    EXPECT_EQ(bad->m_Nodes[0]->m_LinkCount, 12);
    EXPECT_EQ(bad->m_Nodes[0]->m_Links[11], 11);
    EXPECT_FLOAT_EQ(bad->m_Nodes[0]->m_Radius, 3.5f);
    EXPECT_EQ(bad->m_Nodes[1]->m_LinkCount, 0);
    EXPECT_NE(printed.Text().find("NavLink 0 names a missing node"), std::string::npos);
    EXPECT_NE(printed.Text().find("NavNode 0 names a missing link 1"), std::string::npos);
    bad->ClearPathfindData();
    bad->AddGoalNode(bad->m_Nodes[1]);
    EXPECT_EQ(bad->Pathfind(bad->m_Nodes[0], nullptr).m_GoalReached, 0);
    bad->Setup(nullptr);
    EXPECT_TRUE(bad->m_ObstructableLinks.empty());
}

TEST(NavData, ObstructionSweepAndNegotiators)
{
    PhysicsWorld world;
    TestNavGame  game;
    ScopedGame   installed(game);
    // A wall across link 0 at the height the sweep runs; link 1 is clear.
    world.Add(vector3(5, 0.75f, 0), 4, 0, 1.0f);
    std::vector<vector3>            nodes{{0, 0, 0}, {10, 0, 0}, {0, 0, 20}, {10, 0, 20}};
    std::vector<std::array<int, 3>> links{{0, 1, 2}, {2, 3, 2}};
    // More obstructable links than frames in 2 s: the last are never reached.
    for (int i = 0; i < 150; i++)
        links.push_back({2, 3, 2});
    auto g = ReadNavData(GraphText(nodes, links));
    g->Setup(&world.level);
    ASSERT_EQ(g->m_ObstructableLinks.size(), 152u);
    EXPECT_EQ(g->m_Links[1]->m_Obstructed, 1); // blocked until its first test
    for (int frame = 0; frame < 60 * 10; frame++)
        g->Update(1.0f / 60.0f, &world.level);
    EXPECT_EQ(g->m_Links[0]->m_Obstructed, 1);
    EXPECT_EQ(g->m_Links[1]->m_Obstructed, 0);
    EXPECT_EQ(g->m_Links[100]->m_Obstructed, 0);
    EXPECT_EQ(g->m_Links[151]->m_Obstructed, 1);

    // The negotiator is the nearest shown actor with the negotiator type
    // bit 4; nearer actors without it, or hidden, do not count.
    world.Add(vector3(5, 0, 20), 0x10, 0, 0.5f);
    world.Add(vector3(5, 0, 20.2f), 0x4, 0, 0.5f)->m_PublicSettings |= CActor::PUBLIC_HIDDEN;
    world.Add(vector3(5, 0, 21), 0x4, 0, 0.5f);
    CActor* nearer = world.Add(vector3(5, 0, 20.5f), 0x4 | 0x8, 0, 0.5f);
    auto    n      = ReadNavData(GraphText(nodes, {{0, 1, 0}, {2, 3, 4}}));
    n->Setup(&world.level);
    EXPECT_EQ(n->m_Links[0]->m_pNegotiator.get(), nullptr);
    EXPECT_EQ(n->m_Links[1]->m_pNegotiator.get(), nearer);
}

namespace
{
class NavDataDrawing : public ActiveEngine
{
protected:
    void SetUp() override
    {
        ActiveEngine::SetUp();
        drawn = PS2FRAMEBUFF_GetOddEven();
        ENG_BeginRenderMode();
    }
    void TearDown() override
    {
        ENG_EndRenderMode();
        ActiveEngine::TearDown();
    }
    // Pixels of rows TOP to BOTTOM (not included) of the colour that 3D
    // drawing gives C (two thirds of each channel).
    int Count(const color& c, int top, int bottom)
    {
        const unsigned want = (unsigned)(c.r * 2 / 3) | (unsigned)(c.g * 2 / 3) << 8 | (unsigned)(c.b * 2 / 3) << 16;
        int            n    = 0;
        for (int y = top; y < bottom; y++)
            for (int x = 0; x < 640; x++)
                n += (Pixel(drawn, x, y) & 0xFFFFFF) == want;
        return n;
    }
    int drawn = 0;
};
} // namespace

// The view looks down +z from the origin. The link rises from a node below
// the view axis to one above it; each node's octagon lies flat at its height
// (raised 0.2 like the link), so it is seen nearly edge on, as a thin band
// on its own side of the picture.
TEST_F(NavDataDrawing, LinksAndNodeOctagonsReachTheFrame)
{
    TestNavGame game;
    ScopedGame  installed(game);
    auto        g = ReadNavData(GraphText({{3, -2.2f, 20}, {-3, 1.8f, 20}}, {{0, 1, 1}}));
    ASSERT_TRUE(g);
    for (CNavNode* n : g->m_Nodes)
        n->m_Radius = 1.5f;
    g->DebugDrawNavData();
    ENG_EndRenderMode();
    ENG_PageFlip();
    ENG_BeginRenderMode();
    const color link(11, 142, 207, 255), node(109, 207, 246, 255);
    // The link crosses the middle rows; the octagons lie one above, one below.
    EXPECT_GT(Count(link, 200, 248), 20);
    EXPECT_GT(Count(node, 0, 224), 20);
    EXPECT_GT(Count(node, 224, 448), 20);
    EXPECT_EQ(Count(node, 200, 248), 0);
}

namespace
{
std::string SampleNavText(const std::string& level)
{
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    EXPECT_NE(source, nullptr);
    std::ifstream     in(std::string(source ? source : ".") + "/sample/Data/Levels/" + level + "/Nav.ati");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The scan's answers at the points (index built or not, the graph's own
// answer first), then the index's, which must be the same nodes.
void ExpectIndexAsScan(CNavData& g, const std::vector<vector3>& points, const std::string& name)
{
    g.m_NodeGrid.Clear();
    std::vector<CNavNode*> scanned;
    for (const vector3& p : points)
        scanned.push_back(g.GetClosestNode(p));
    g.BuildNodeIndex();
    ASSERT_TRUE(g.m_NodeGrid.IsBuiltFor(g.m_Nodes)) << name;
    for (size_t i = 0; i < points.size(); i++)
        ASSERT_EQ(g.GetClosestNode(points[i]), scanned[i])
            << name << " at " << points[i].x << ", " << points[i].y << ", " << points[i].z;
}

// Random points over the nodes' box and well past it, the nodes themselves
// and the midpoints of node pairs (ties).
std::vector<vector3> ProbePoints(const CNavData& g, int count, std::mt19937& random)
{
    vector3 lo(0, 0, 0), hi(0, 0, 0);
    for (size_t i = 0; i < g.m_Nodes.size(); i++)
    {
        const vector3& p = g.m_Nodes[i]->m_Position;
        lo               = i ? vector3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)) : p;
        hi               = i ? vector3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)) : p;
    }
    const vector3                         pad = (hi - lo) * 0.5f + vector3(5, 5, 5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<vector3>                  points;
    for (int i = 0; i < count; i++)
    {
        const vector3 from = lo - pad, span = hi - lo + pad * 2.0f;
        points.push_back(from + vector3(span.x * unit(random), span.y * unit(random), span.z * unit(random)));
    }
    for (size_t i = 0; i < g.m_Nodes.size(); i++)
    {
        const vector3& a = g.m_Nodes[i]->m_Position;
        const vector3& b = g.m_Nodes[random() % g.m_Nodes.size()]->m_Position;
        points.push_back(a);
        points.push_back((a + b) * 0.5f);
        points.push_back(vector3(a.x, b.y, b.z));
    }
    return points;
}
} // namespace

// The node index gives the scan's node over the sample's levels' graphs and
// a large made-up one (clusters, repeated places, a few nodes far out).
TEST(NavData, ClosestNodeIndexAnswersAsTheScan)
{
    TestNavGame  game;
    ScopedGame   installed(game);
    std::mt19937 random(2024);
    for (const char* level : {"Arena", "Compound", "Outpost", "Street"})
    {
        auto g = ReadNavData(SampleNavText(level));
        ASSERT_TRUE(g) << level;
        ASSERT_GT(g->m_Nodes.size(), 4u) << level;
        EXPECT_TRUE(g->m_NodeGrid.IsBuiltFor(g->m_Nodes)) << level << ": indexed as read";
        ExpectIndexAsScan(*g, ProbePoints(*g, 20000, random), level);
    }
    CNavData                              made;
    std::uniform_real_distribution<float> spread(-400.0f, 400.0f), near(-3.0f, 3.0f);
    for (int i = 0; i < 3000; i++)
    {
        CNavNode* n = new CNavNode;
        if (i % 10 == 9)
            n->m_Position = made.m_Nodes[random() % made.m_Nodes.size()]->m_Position; // a place taken before
        else if (i % 50 == 7)
            n->m_Position = vector3(spread(random) * 20.0f, 0.0f, spread(random) * 20.0f);
        else
        {
            const float cx = (float)(random() % 5) * 150.0f - 300.0f, cz = (float)(random() % 3) * 200.0f - 200.0f;
            n->m_Position = vector3(cx + spread(random) * 0.1f, near(random), cz + spread(random) * 0.1f);
        }
        made.AddNode(n);
    }
    ExpectIndexAsScan(made, ProbePoints(made, 6000, random), "made up");
}

TEST(NavData, ClosestNodeIndexEdgeCases)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct
    {
        const char*          name;
        std::vector<vector3> nodes;
        vector3              at;
        int                  want; // node index, -1 for none
    } cases[] = {
        {"no nodes", {}, {0, 0, 0}, -1},
        {"a tie goes to the earlier", {{1, 0, 0}, {-1, 0, 0}}, {0, 0, 0}, 0},
        {"a tie across cells", {{0, 0, 50}, {50, 0, 0}, {-50, 0, 0}, {0, 0, -50}}, {0, 0, 0}, 0},
        {"the same, turned", {{0, 0, -50}, {-50, 0, 0}, {50, 0, 0}, {0, 0, 50}}, {0, 0, 0}, 0},
        {"one place twice", {{3, 0, 3}, {9, 0, 9}, {3, 0, 3}}, {4, 0, 4}, 0},
        {"height counts", {{0, 10, 0}, {2, 0, 0}}, {0, 0, 0}, 1},
        {"all on a line", {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}, {14, 3, 0}, 1},
        {"all at one place", {{7, 7, 7}, {7, 7, 7}}, {100, 0, 100}, 0},
        {"far out, still in reach", {{0, 0, 0}, {1, 0, 1}}, {-3000, 0, -100}, 0},
        {"out of reach", {{0, 0, 0}}, {3163, 0, 0}, -1},
        {"just in reach", {{0, 0, 0}}, {3162, 0, 0}, 0},
        {"places not numbers are passed over", {{nan, 0, 0}, {inf, 0, 0}, {5, 0, 5}}, {0, 0, 0}, 2},
        {"huge places", {{1e30f, 0, 1e30f}, {0, 0, 0}}, {1e30f, 0, 1e30f}, 0},
        {"distances past every float", {{1e30f, 0, 1e30f}, {0, 0, 0}}, {5e29f, 0, 0}, -1},
        {"a point not a number", {{0, 0, 0}}, {nan, 0, 0}, -1},
        {"a point at infinity", {{0, 0, 0}}, {0, 0, -inf}, -1},
    };
    for (const auto& c : cases)
    {
        CNavData g;
        for (const vector3& at : c.nodes)
        {
            CNavNode* n   = new CNavNode;
            n->m_Position = at;
            g.AddNode(n);
        }
        CNavNode* want = c.want < 0 ? nullptr : g.m_Nodes[(size_t)c.want];
        EXPECT_EQ(g.GetClosestNode(c.at), want) << c.name << ", by the scan";
        g.BuildNodeIndex();
        EXPECT_EQ(g.GetClosestNode(c.at), want) << c.name << ", by the index";
    }
    // A node added after the index is found: the index is dropped until built again.
    CNavData g;
    for (const vector3& at : {vector3(0, 0, 0), vector3(10, 0, 0)})
    {
        CNavNode* n   = new CNavNode;
        n->m_Position = at;
        g.AddNode(n);
    }
    g.BuildNodeIndex();
    CNavNode* late   = new CNavNode;
    late->m_Position = vector3(6, 0, 0);
    g.AddNode(late);
    EXPECT_FALSE(g.m_NodeGrid.IsBuiltFor(g.m_Nodes));
    EXPECT_EQ(g.GetClosestNode({7, 0, 0}), late);
}
