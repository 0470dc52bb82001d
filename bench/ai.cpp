// 200 AI characters on a 2,000-node navigation graph (a 50 x 40 grid, 4
// units apart, with diagonals) over a floor with 40 wall pieces. Each runs
// one state whose advance tracks its node, follows a desired point that
// circles the yard and steps toward its destination, and whose task list
// searches a path and checks its sight of the next AI. BM_AIFrame updates
// all 200 per iteration (counters: time per AI, path searches per frame,
// the share of AIs that see their target); BM_AIPathSearch times one search
// between random nodes as the AI's task runs it (with the few stores that
// set it up).
#include "BenchGame.h"
#include "BenchYard.h"
#include "actors/ActorMode.h"
#include "actors/behaviours/ActorHealth.h"
#include "ai/BaseAI.h"
#include "base/x_math.h"
#include "rules/GameNavLink.h"
#include "support/ScopedGlobals.h"
#include "world/NavData.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <random>
#include <vector>

namespace
{
const int   kColumns = 50;
const int   kRows    = 40;
const float kSpacing = 4.0f;
const int   kAIs     = 200;
const int   kWalls   = 40;
const float kFrame   = 1.0f / 60.0f;

// Makes the links the game creates the same class as the ones AIYard builds by hand.
class AIBenchGame : public BenchGame
{
public:
    CNavLink* CreateNavigationLink() override { return new CGameNavLink; }
};

class CBenchAI : public CBaseAI
{
public:
    enum
    {
        STATE_HUNT = 1,
    };
    const CActorModeInfo* StateTable() const override { return States; }
    int                   StateCount() const override { return 1; }

    // Counts real searches without changing the result. The marker -1 is put into the graph's
    // m_Expanded first; if the base call leaves a value of 0 or more there, a search ran. The
    // graph is shared by all the AIs, so without the reset an earlier AI's figure would be counted
    // again.
    int Pathfind() override
    {
        CNavData* nav = NavData();
        if (nav)
            nav->m_Expanded = -1;
        const int done = CBaseAI::Pathfind();
        if (nav && nav->m_Expanded >= 0)
            ++s_Searches;
        return done;
    }

    // The desired point circles the yard; the AI walks toward its
    // destination at its speed.
    static void Hunt(CActor& actor, float dt)
    {
        // The cast holds because Hunt is named only in the state table of CBenchAI itself.
        CBenchAI& ai = static_cast<CBenchAI&>(actor);
        ai.m_Phase += dt * 0.05f;
        // The middle of the node grid: 0.5 * 4 * 49 = 98 in x and 0.5 * 4 * 39 = 78 in z.
        const float cx = 0.5f * kSpacing * (kColumns - 1), cz = 0.5f * kSpacing * (kRows - 1);
        ai.UpdateClosestNode();
        ai.SetDesiredPosition(
            vector3(cx + ai.m_Radius * x_cos(ai.m_Phase), 0.0f, cz + ai.m_Radius * x_sin(ai.m_Phase)));
        ai.TurnToFacePosition(ai.m_DestinationPosition, dt);
        vector3     to   = ai.m_DestinationPosition - ai.m_Position;
        const float d    = to.Length();
        // At speed 3 and 1/60 s a step is 0.05 units. A longer way is scaled down to that length;
        // a shorter one is taken whole, so the AI lands on its destination without overshooting,
        // and a distance of zero never reaches the division.
        const float step = ai.m_MovementSpeed * dt;
        if (d > step)
            to *= step / d;
        ai.SetPosition(ai.m_Position + to);
    }

    static const ModeTaskFunction Tasks[];
    static const CActorModeInfo   States[];
    // Shared by all AIs and never reset by the class, so a benchmark clears it before it counts.
    static inline int             s_Searches = 0;

    float m_Phase  = 0.0f;
    float m_Radius = 0.0f;
};

// The task list ends at the null pointer and the state table at the row with id 0. StateCount()
// leaves that closing row out, and the real state's id therefore starts at 1.
const ModeTaskFunction CBenchAI::Tasks[]  = {&CBaseAI::TaskPathfind, &CBaseAI::TaskVisionCheck, nullptr};
const CActorModeInfo   CBenchAI::States[] = {
      {STATE_HUNT, "Hunt", nullptr, &CBenchAI::Hunt, nullptr, 0, 0, Tasks},
      {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};

void AddQuad(TOOLS_CollMesh& mesh, const vector3& a, const vector3& b, const vector3& c, const vector3& d)
{
    // Taken before the corners are added, so the face indices point at this quad's own four
    // vertices whatever the mesh already holds.
    const u32 n = u32(mesh.vertices.size());
    for (const vector3& v : {a, b, c, d})
        mesh.vertices.push_back(v);
    // Both faces, as walls are seen from either side.
    mesh.faces.push_back({{n, n + 1, n + 2}, 0});
    mesh.faces.push_back({{n, n + 2, n + 3}, 0});
    // The same two triangles with their corners in reverse order, which turns them to face the
    // other way.
    mesh.faces.push_back({{n + 2, n + 1, n}, 0});
    mesh.faces.push_back({{n + 3, n + 2, n}, 0});
}

struct AIYard
{
    AIYard()
    {
        // A fixed seed, so walls, starting nodes and radii are the same on every run. Adding or
        // moving a draw changes all the values after it.
        std::mt19937 random(91);
        // The floor and short walls between the nodes.
        TOOLS_CollMesh mesh;
        const float    w = kSpacing * (kColumns - 1), h = kSpacing * (kRows - 1);
        AddQuad(mesh, vector3(-5, 0, -5), vector3(-5, 0, h + 5), vector3(w + 5, 0, h + 5), vector3(w + 5, 0, -5));
        for (int i = 0; i < kWalls; ++i)
        {
            // The half step puts a wall's start midway between two columns and its line midway
            // between two rows, so it never covers a node but does cut links. A wall starting at x
            // 2 runs to x 8 and crosses the column at x 4.
            const float x = kSpacing * (0.5f + float(random() % (kColumns - 2)));
            const float z = kSpacing * (0.5f + float(random() % (kRows - 2)));
            AddQuad(mesh, vector3(x, 0, z), vector3(x + 6, 0, z), vector3(x + 6, 3, z), vector3(x, 3, z));
        }
        BENCH_AddWorld(level, mesh, octree, bytes);

        CNavData* nav = new CNavData;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c)
            {
                // Nodes are added row by row, so row 2, column 3 becomes node 103 at (12, 0, 8).
                // The links below compute their ends from this order.
                CNavNode* n   = new CNavNode;
                n->m_Position = vector3(kSpacing * float(c), 0.0f, kSpacing * float(r));
                nav->AddNode(n);
            }
        // Half of the eight directions: the other half would make each link a second time from its
        // far end. This gives 1,960 links along x, 1,950 along z and 3,822 diagonals, 7,732 in
        // all.
        const int steps[4][2] = {{1, 0}, {0, 1}, {1, 1}, {-1, 1}};
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c)
                for (const auto& s : steps)
                {
                    const int c2 = c + s[0], r2 = r + s[1];
                    // No step goes to a lower row, so r2 needs no test against zero; the column
                    // does, because of the last diagonal.
                    if (c2 < 0 || c2 >= kColumns || r2 >= kRows)
                        continue;
                    CNavLink* l    = new CGameNavLink;
                    l->m_StartNode = r * kColumns + c;
                    l->m_EndNode   = r2 * kColumns + c2;
                    // The result of AddLink() less one serves as the new link's index, and both
                    // end nodes record it.
                    const int i    = nav->AddLink(l) - 1;
                    nav->m_Nodes[size_t(l->m_StartNode)]->AddConnection(i);
                    nav->m_Nodes[size_t(l->m_EndNode)]->AddConnection(i);
                }
        // Built once the last node and link are in, before the level is given the graph.
        nav->BuildNodeIndex();
        level.SetNavData(nav);

        for (int i = 0; i < kAIs; ++i)
        {
            CBenchAI* ai = new CBenchAI;
            level.AddActor(ai, nullptr);
            ai->m_TypeFlags = 1;
            ai->SetCollision(1.0f, 1);
            ai->SetCollides(true);
            const CNavNode* start = nav->m_Nodes[size_t(random() % nav->m_Nodes.size())];
            ai->SetPosition(start->m_Position);
            ai->m_MovementSpeed                           = 3.0f;
            ai->m_TurnSpeed                               = 6.0f;
            ai->m_EyeHeight                               = 1.6f;
            ai->m_AimAtHeight                             = 0.8f;
            ai->m_Phase                                   = float(i) * 0.1f;
            // Radii run from 10 to 69, less than the 78 from the middle to the nearer edge, so the
            // desired points stay inside the grid.
            ai->m_Radius                                  = 10.0f + float(random() % 60);
            CActorHealth::AddHealthInfo(*ai)->m_MaxHealth = 100.0f;
            ai->SetHealth(100.0f); // the dead do not think
            ai->AddActorMode();
            ai->SetState(CBenchAI::STATE_HUNT);
            ais.push_back(ai);
        }
        // A second loop, since an AI's target is the one created after it. The last AI looks at
        // the first: (199 + 1) % 200 = 0.
        for (int i = 0; i < kAIs; ++i)
            ais[size_t(i)]->m_VisionTarget = ais[size_t((i + 1) % kAIs)];
        level.SetupGrids();
    }
    // The octree is a member of this struct, so the level's pointer to it is cleared before the
    // members are destroyed.
    ~AIYard() { level.m_pWorldCollisionOctree = nullptr; }

    // Members go in reverse order of declaration: the level first, then the bytes and octree it
    // was built on, and the installed game last.
    AIBenchGame            game;
    ScopedGame             installed{game};
    CCollisionOctree       octree;
    std::vector<u8>        bytes;
    CLevel                 level;
    std::vector<CBenchAI*> ais;
};

void BM_AIFrame(benchmark::State& state)
{
    auto yard = std::make_unique<AIYard>();
    // Settle: every AI has searched once and is under way.
    for (int f = 0; f < 30; ++f)
        for (CBenchAI* ai : yard->ais)
            ai->Update(kFrame);
    // Drops the searches of the half second of settling, so the counter covers the timed frames
    // only.
    CBenchAI::s_Searches = 0;
    double frames = 0.0, visible = 0.0;
    for (auto _ : state)
    {
        for (CBenchAI* ai : yard->ais)
            ai->Update(kFrame);
        frames += 1.0;
        for (const CBenchAI* ai : yard->ais)
            visible += ai->m_TargetVisible;
    }
    // An inverted rate: elapsed time divided by AI updates, 200 for each frame.
    state.counters["per_AI"] =
        benchmark::Counter(frames * kAIs, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["searches/frame"] = frames > 0.0 ? CBenchAI::s_Searches / frames : 0.0;
    state.counters["seen%"]          = frames > 0.0 ? 100.0 * visible / (frames * kAIs) : 0.0;
}
BENCHMARK(BM_AIFrame)->Unit(benchmark::kMicrosecond);

void BM_AIPathSearch(benchmark::State& state)
{
    auto         yard = std::make_unique<AIYard>();
    CBenchAI*    ai   = yard->ais[0];
    CNavData&    nav  = *yard->level.m_pNavData;
    std::mt19937 random(7);
    double       expanded = 0.0, searches = 0.0, reached = 0.0;
    for (auto _ : state)
    {
        ai->SetClosestNode(nav.m_Nodes[size_t(random() % nav.m_Nodes.size())]);
        ai->SetDestinationNode(nav.m_Nodes[size_t(random() % nav.m_Nodes.size())]);
        // Clears the path and the searched destination that the previous iteration left, so each
        // iteration starts the task from the same state whichever nodes were drawn.
        ai->ClearPathNodes();
        ai->m_pSearchedDestination = nullptr;
        CBaseAI::TaskPathfind(*ai);
        // A negative value, such as the -1 Pathfind() leaves when no search runs, adds nothing
        // instead of lowering the total.
        expanded += nav.m_Expanded > 0 ? nav.m_Expanded : 0;
        searches += 1.0;
        reached += ai->m_PathComplete;
    }
    state.counters["expanded"] = expanded / searches;
    state.counters["reached"]  = reached / searches;
}
BENCHMARK(BM_AIPathSearch)->Unit(benchmark::kMicrosecond);
} // namespace
