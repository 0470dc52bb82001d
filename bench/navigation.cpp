// A* over a 100 x 100 grid graph (eight neighbours, a fifth of the links
// unnavigable, some negotiated by an actor) for fixed start and goal pairs,
// against a plain Dijkstra on the same squared-length costs. Counters: nodes
// expanded per search and how far the A* routes cost above the optimum. Then
// the closest-node query, indexed against the scan.
#include "actors/Actor.h"
#include "base/x_math.h"
#include "world/NavData.h"

#include <benchmark/benchmark.h>
#include <queue>
#include <random>
#include <vector>

namespace
{
// Compares CNavData's searches with simple reference methods on one shared random graph. TheGrid
// builds the graph on first use, and all the benchmarks then work on that same object. BM_AStar
// resets the search data, sets a goal and searches, checking its early routes against
// Grid::Dijkstra, which BM_Dijkstra times by itself. ClosestNode switches the node index on or off
// in the same graph before it runs its queries.
const int kSide  = 100;
const int kPairs = 2000;

// m_Type drives the link: 1 blocks it, 2 makes it negotiated, and 0 leaves it plain. Both
// directions are open in each case.
class GridLink : public CNavLink
{
public:
    bool IsTwoWay() const override { return true; }
    bool IsNavigable() const override { return m_Type != 1; }
    bool IsNegotiated() const override { return m_Type == 2; }
};

struct Grid
{
    Grid()
    {
        // The fixed seed gives the same links and the same pairs on every run, provided the order
        // of the draws below is kept.
        std::mt19937 random(55);
        for (int z = 0; z < kSide; z++)
            for (int x = 0; x < kSide; x++)
            {
                // Nodes are added row by row, so the node at (x, z) has index z * kSide + x; (3,
                // 2) is node 203. The link ends below rely on this.
                CNavNode* n   = new CNavNode;
                n->m_Position = vector3((float)x, 0.0f, (float)z);
                data.AddNode(n);
            }
        // Four steps are enough for eight neighbours, as the links are two-way and the other four
        // come from the neighbours' own steps. None goes towards lower z, so z2 needs no test
        // against zero.
        const int steps[4][2] = {{1, 0}, {0, 1}, {1, 1}, {-1, 1}};
        for (int z = 0; z < kSide; z++)
            for (int x = 0; x < kSide; x++)
                for (const auto& s : steps)
                {
                    const int x2 = x + s[0], z2 = z + s[1];
                    if (x2 < 0 || x2 >= kSide || z2 >= kSide)
                        continue;
                    GridLink* l    = new GridLink;
                    l->m_StartNode = z * kSide + x;
                    l->m_EndNode   = z2 * kSide + x2;
                    const int roll = (int)(random() % 100);
                    // Rolls 0 to 19 block the link, 20 to 24 make it negotiated, and the other 75
                    // in 100 leave it plain.
                    l->m_Type      = roll < 20 ? 1 : roll < 25 ? 2 : 0;
                    if (l->m_Type == 2)
                        l->m_pNegotiator = &negotiator;
                    const int index = data.AddLink(l) - 1;
                    // Both ends list the link, so a search can enter it from either side.
                    data.m_Nodes[(size_t)l->m_StartNode]->AddConnection(index);
                    data.m_Nodes[(size_t)l->m_EndNode]->AddConnection(index);
                }
        for (int i = 0; i < kPairs; i++)
            pairs.push_back({(int)(random() % (kSide * kSide)), (int)(random() % (kSide * kSide))});
    }

    // Squared-length costs as the search counts them; links as it walks them.
    std::vector<float> Dijkstra(int start, int& expanded) const
    {
        // -1 marks a node not reached yet, which is safe to tell apart because real costs are
        // never negative.
        std::vector<float>                                               dist(data.m_Nodes.size(), -1.0f);
        typedef std::pair<float, int>                                    Item;
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
        dist[(size_t)start] = 0.0f;
        open.push({0.0f, start});
        expanded = 0;
        while (!open.empty())
        {
            const Item top = open.top();
            open.pop();
            // A cheaper route pushes a second entry for the node and leaves the old one queued.
            // The old one is recognised here by its higher cost and skipped, so no node is
            // expanded twice.
            if (top.first > dist[(size_t)top.second])
                continue;
            ++expanded;
            const CNavNode* cur = data.m_Nodes[(size_t)top.second];
            for (int k = 0; k < cur->m_LinkCount; k++)
            {
                const CNavLink* l = data.m_Links[(size_t)cur->m_Links[k]];
                const int       n = l->m_StartNode == top.second ? l->m_EndNode : l->m_StartNode;
                if (!data.CanPathfindThruLink(&traveller, l, cur, data.m_Nodes[(size_t)n]))
                    continue;
                // A straight step costs 1 and a diagonal 2, so a diagonal costs as much as the two
                // straight steps it replaces.
                const float g = top.first + (data.m_Nodes[(size_t)n]->m_Position - cur->m_Position).LengthSquared();
                if (dist[(size_t)n] < 0.0f || g < dist[(size_t)n])
                {
                    dist[(size_t)n] = g;
                    open.push({g, n});
                }
            }
        }
        return dist;
    }

    CActor                           negotiator;
    CActor                           traveller;
    CNavData                         data;
    std::vector<std::pair<int, int>> pairs;
};

// Never deleted, so the graph outlives every benchmark. Whatever one changes in it stays for the
// next.
Grid& TheGrid()
{
    static Grid* grid = new Grid;
    return *grid;
}

// Follows the parent pointers kept in the nodes themselves, so it must run before the next search
// resets them. An empty path costs 0.
float RouteCost(const CNavData::CResult& r)
{
    float cost = 0.0f;
    for (const CNavNode* n = r.m_Path.Node(); n && n->m_pParent; n = n->m_pParent)
        cost += (n->m_pParent->m_Position - n->m_Position).LengthSquared();
    return cost;
}

void BM_AStar(benchmark::State& state)
{
    Grid&  g        = TheGrid();
    size_t i        = 0;
    double expanded = 0.0, searches = 0.0, excess = 0.0, reached = 0.0, compared = 0.0;
    for (auto _ : state)
    {
        const auto& p = g.pairs[i++ % g.pairs.size()];
        g.data.ClearPathfindData();
        g.data.AddGoalNode(g.data.m_Nodes[(size_t)p.second]);
        const CNavData::CResult r = g.data.Pathfind(g.data.m_Nodes[(size_t)p.first], &g.traveller);
        benchmark::DoNotOptimize(r);
        expanded += g.data.m_Expanded;
        searches += 1.0;
        reached += r.m_GoalReached;
        // i has already been advanced, so this covers the first 200 searches of a run. The timer
        // is paused, as the check itself costs a full Dijkstra.
        if (i <= 200 && r.m_GoalReached)
        {
            state.PauseTiming();
            int                      dijkstraExpanded = 0;
            const std::vector<float> best             = g.Dijkstra(p.first, dijkstraExpanded);
            const float              opt              = best[(size_t)p.second];
            // Leaves out a start equal to its goal, where the optimum is 0, and a goal marked -1,
            // since neither can be divided by.
            if (opt > 0.0f)
            {
                excess += RouteCost(r) / opt - 1.0;
                compared += 1.0;
            }
            state.ResumeTiming();
        }
    }
    state.counters["expanded"] = expanded / searches;
    state.counters["reached"]  = reached / searches;
    state.counters["excess%"]  = compared > 0.0 ? 100.0 * excess / compared : 0.0;
}
BENCHMARK(BM_AStar);

// Has no goal to stop at: each search settles every node reachable from its start, and the
// expanded count reflects that.
void BM_Dijkstra(benchmark::State& state)
{
    Grid&  g        = TheGrid();
    size_t i        = 0;
    double expanded = 0.0, searches = 0.0;
    for (auto _ : state)
    {
        int         e = 0;
        const auto& p = g.pairs[i++ % g.pairs.size()];
        benchmark::DoNotOptimize(g.Dijkstra(p.first, e));
        expanded += e;
        searches += 1.0;
    }
    state.counters["expanded"] = expanded / searches;
}
BENCHMARK(BM_Dijkstra);

// The closest of the 10,000 nodes to points over the grid and around it,
// through the node index (Base) and by the scan over every node (Scan).
void ClosestNode(benchmark::State& state, bool indexed)
{
    Grid& g = TheGrid();
    // Sets the index either way, since the shared graph may still hold what an earlier benchmark
    // left.
    if (indexed)
        g.data.BuildNodeIndex();
    else
        g.data.m_NodeGrid.Clear();
    std::mt19937                          random(3);
    // The nodes span 0 to 99 on each axis, so roughly a third of the points fall outside the grid.
    std::uniform_real_distribution<float> at(-10.0f, kSide + 10.0f);
    std::vector<vector3>                  points;
    for (int i = 0; i < 1024; i++)
        points.push_back(vector3(at(random), 0.5f, at(random)));
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(g.data.GetClosestNode(points[i++ & 1023]));
}
void ClosestNodeBase(benchmark::State& state) { ClosestNode(state, true); }
void ClosestNodeScan(benchmark::State& state) { ClosestNode(state, false); }
BENCHMARK(ClosestNodeBase);
BENCHMARK(ClosestNodeScan);
} // namespace
