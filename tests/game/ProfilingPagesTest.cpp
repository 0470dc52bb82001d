// The profiling pages over a game with levels: the timer tree walk and its
// formats, the cost pages' one-pass ranking with its limits, the material
// group table, the render counters, and the reports written to profile.txt.
#include "GameFixture.h"
#include "base/math/Intersection.h"
#include "base/x_time.h"
#include "collision/octree/CollisionOctree.h"
#include "debug/DebugEventCounters.h"
#include "debug/DebugEventTimers.h"
#include "debug/DebugMessages.h"
#include "debug/DebugSettings.h"
#include "game/GameProfiling.h"
#include "ps2render/PS2MaterialManager.h"
#include "render/BaseMaterial.h"
#include "render/Geometry.h"
#include "render/MaterialProfiler.h"
#include "render/Mesh.h"
#include "render/RenderManager.h"
#include "support/ScopedGlobals.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace
{
class ProfilingPagesTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // Held by value, because tests switch details on in the global settings and TearDown
        // writes this copy back.
        m_Performance = DebugSettings::Performance;
        // The report state belongs to no object and would outlast a test; the report test needs
        // its heading at the very start of the file.
        GameProfiling::ResetReportFile();
    }
    void TearDown() override
    {
        DebugSettings::Performance = m_Performance;
        DebugSettings::ActorCostProfile.Reset();
        DebugSettings::MaterialCostProfile.Reset();
        GameTest::TearDown();
    }
    // The lines of one place shown since the last clear; unless kept, every place's messages go.
    std::vector<std::string> Lines(CDebugMessages::PlaceType place, bool keep = false)
    {
        std::vector<std::string> lines;
        // The texts are copied out first, since the Update below makes the shown messages expire.
        for (const CDebugMessage* m : m_Game->m_pDebugMessages->Messages(place))
            lines.push_back(m->Text());
        if (!keep)
            m_Game->m_pDebugMessages->Update(0.1f);
        return lines;
    }
    // Spawns an actor with its cost set by hand, so that the pages rank exact numbers instead of
    // measured times. The settings are added to the flags the actor already has.
    CActor* Actor(CLevel* level, const char* name, float cost, u32 settings = 0)
    {
        CActor* a = new CActor;
        level->SpawnActor(a, nullptr);
        a->SetDebugName(name);
        a->m_UpdateCost = cost;
        a->m_PublicSettings |= settings;
        return a;
    }
    // Gives the whole report file as one string, or an empty string if the file is not there, so
    // that a search in it simply finds nothing.
    std::string Report() const
    {
        std::ifstream     file(m_Dir / "profile.txt");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    DebugSettings::CPerformanceSettings m_Performance;
};

// The text before the first colon, padding included. A line without a colon comes back whole,
// because substr takes npos as "to the end".
std::string Prefix(const std::string& line) { return line.substr(0, line.find(':')); }
} // namespace

TEST_F(ProfilingPagesTest, TimerTreesWalkToTheirDepthInTheirFormats)
{
    // Sets the clock rate for this test, so that ticks turn into the same times on any machine;
    // the scope puts the old value back.
    ScopedGlobal<f64>              inverse(g_sOneOverTimerTicksPerSecond, 1.0 / 9216000.0);
    // A name is indented by one space for each level below the root and padded to twelve
    // characters, so the blanks are part of what is compared.
    const std::vector<std::string> depth1 = {"Update      ", " Mat Man    ", " Audio      ", " Level      ",
                                             " Debug      "};
    GameProfiling::DisplayTimerHierarchy(&DebugEventTimers::UpdateTimer, CDebugMessages::PLACE_BOTTOM_RIGHT, 1, 1000.0f,
                                         "ms/f");
    std::vector<std::string> lines = Lines(CDebugMessages::PLACE_BOTTOM_RIGHT);
    ASSERT_EQ(lines.size(), depth1.size());
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(Prefix(lines[i]), depth1[i]);

    // Depth 2 takes the level's children in, and nothing below them.
    GameProfiling::DisplayTimerHierarchy(&DebugEventTimers::UpdateTimer, CDebugMessages::PLACE_BOTTOM_RIGHT, 2, 1000.0f,
                                         "ms/f");
    lines = Lines(CDebugMessages::PLACE_BOTTOM_RIGHT);
    // Children follow their parent directly: rows 0 to 3 are Update, Mat Man, Audio and Level, so
    // row 4 is Level's first child and Debug moves to the end.
    EXPECT_EQ(Prefix(lines[4]), "  Misc.     ");
    EXPECT_EQ(Prefix(lines.back()), " Debug      ");
    for (const std::string& line : lines)
        EXPECT_NE(Prefix(line), "   Move     ");

    // 9216 ticks are a millisecond: two decimals at scale 1000, three below 100.
    CEventTimer& t        = DebugEventTimers::GameSetupTimer;
    // The display reads the saved fields, so they are filled directly. 9216 * 1500 ticks are 1.5
    // s, which shows as 1500.00 at scale 1000, 150.00 at 100, 15.000 at 10 and 1.500 at 1. The
    // total is not divided by the count of 3. Lowest and highest are 1 s and 2 s, hence
    // 100.00..200.00 at scale 100.
    t.m_SavedTotal        = 9216 * 1500;
    t.m_SavedCount        = 3;
    t.m_LowestSavedTotal  = 9216 * 1000;
    t.m_HighestSavedTotal = 9216 * 2000;
    struct
    {
        float       scale;
        bool        detailed;
        const char* line;
    } cases[] = {
        {1000.0f, false, "  game setup: 1500.00ms/f"},
        {1.0f, false, "  game setup: 1.500ms/f"},
        {100.0f, true, "  game setup: 150.00ms/f     3c 100.00..200.00"},
        {10.0f, true, "  game setup: 15.000ms/f     3c 10.000..20.000"},
    };
    for (const auto& c : cases)
    {
        // The count and the range are added to the line just when this is set; TearDown restores
        // it.
        DebugSettings::Performance.m_DetailedInfo = c.detailed;
        GameProfiling::DisplayTimerHierarchy(&t, CDebugMessages::PLACE_BOTTOM_LEFT, 1, c.scale, "ms/f");
        lines = Lines(CDebugMessages::PLACE_BOTTOM_LEFT);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], c.line);
    }
    t.Reset();
    // Depth 0 leaves out even the root, and a null root is accepted and shows nothing.
    GameProfiling::DisplayTimerHierarchy(&t, CDebugMessages::PLACE_BOTTOM_LEFT, 0, 1.0f, " S");
    GameProfiling::DisplayTimerHierarchy(nullptr, CDebugMessages::PLACE_BOTTOM_LEFT, 3, 1.0f, " S");
    EXPECT_TRUE(Lines(CDebugMessages::PLACE_BOTTOM_LEFT).empty());
}

TEST_F(ProfilingPagesTest, TheActorCostPageRanksInOnePassWithinItsLimits)
{
    CLevel* level = Push("$/Levels/A.atr");
    // By cost the rows are five, four, tied, the nameless one, one, and last the level's own actor
    // at 0. The costs add up to 1 + 5 + 3 + 3 + 4 = 16.
    Actor(level, "one", 1.0f);
    Actor(level, "five", 5.0f);
    // Shown as "\tied": a path is cut to its last part, with the backslash kept. It ties with the
    // nameless actor after it, and the two must stay in that order.
    Actor(level, "$\\Levels\\tied", 3.0f);
    Actor(level, "", 3.0f);
    // At 9.0 this actor and the next would lead the ranking, so counting either by mistake changes
    // the rows, the number of actors and the total.
    Actor(level, "hidden", 9.0f, CActor::PUBLIC_HIDDEN);
    Actor(level, "still", 9.0f, CActor::PUBLIC_NEVER_UPDATES);
    Actor(level, "four", 4.0f);

    struct
    {
        int                      show, skip;
        std::vector<std::string> rows;
    } cases[] = {
        {3, 2, {" \\tied :   3.000", " <No Name> :   3.000", " one :   1.000"}},
        {2, 0, {" five :   5.000", " four :   4.000"}},
        {2, 6, {}}, // the level's own actor is the sixth
        {0, 0, {}},
    };
    for (const auto& c : cases)
    {
        // The rows passed over by skip still take part in the ranking: show 3 with skip 2 drops
        // five and four and lists places three to five.
        DebugSettings::ActorCostProfile.m_Show = c.show;
        DebugSettings::ActorCostProfile.m_Skip = c.skip;
        GameProfiling::DebugDisplayActorCostProfile();
        const std::vector<std::string> lines = Lines(CDebugMessages::PLACE_BOTTOM_RIGHT);
        // Two heading lines, the title and the totals, come before the rows even if no row is
        // shown.
        ASSERT_EQ(lines.size(), c.rows.size() + 2) << c.show << " " << c.skip;
        // The totals cover all the ranked actors and do not change with show or skip.
        EXPECT_EQ(lines[1], "Actors: 6; Total time: 16.000000");
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()), c.rows);
    }

    // Set outside the menus, the sizes are held to the menus' limits.
    DebugSettings::ActorCostProfile.m_Show = 100000;
    DebugSettings::ActorCostProfile.m_Skip = 100000;
    GameProfiling::DebugDisplayActorCostProfile();
    EXPECT_EQ(Lines(CDebugMessages::PLACE_BOTTOM_RIGHT).front(), "Actor Update Cost Profile (Show: 32; skip 100)");
    // Negative sizes give no rows and leave just the two heading lines.
    DebugSettings::ActorCostProfile.m_Show = -4;
    DebugSettings::ActorCostProfile.m_Skip = -4;
    GameProfiling::DebugDisplayActorCostProfile();
    EXPECT_EQ(Lines(CDebugMessages::PLACE_BOTTOM_RIGHT).size(), 2u);

    // A name longer than a line is cut, not overrun.
    Actor(level, std::string(2000, 'x').c_str(), 50.0f);
    // At cost 50 the new actor ranks first, so with one row shown the last line is its own.
    DebugSettings::ActorCostProfile.m_Show = 1;
    DebugSettings::ActorCostProfile.m_Skip = 0;
    GameProfiling::DebugDisplayActorCostProfile();
    EXPECT_EQ(Lines(CDebugMessages::PLACE_BOTTOM_RIGHT).back().size(), 255u);
}

TEST_F(ProfilingPagesTest, TheGroupTableListsEveryGroupAndZeroRenders)
{
    GameProfiling::DebugDisplayMaterialsByGroup();
    const std::vector<std::string> lines = Lines(CDebugMessages::PLACE_BOTTOM_LEFT);
    // A heading, ten groups from None to Artsend, a rule, and three closing lines, the middle one
    // blank.
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[0], "     Group Type: #Mats  Active   Used      Cost   (Cost/Mat)");
    // With no materials in the group, the cost per material has nothing to divide by; the table
    // must print 0.0000 and not a nan.
    EXPECT_EQ(lines[1], "           None:     0      0       0     0.000   (  0.0000)");
    EXPECT_EQ(lines[10], "        Artsend:     0      0       0     0.000   (  0.0000)");
    EXPECT_EQ(lines[11], "                 -----  -----   -----     -----   (--------)");
    EXPECT_EQ(lines[13], "");
    EXPECT_EQ(lines[14], "  Total Renders:     0      0       0     0.000   (  0.0000)");
}

TEST_F(ProfilingPagesTest, RenderCountersTakeTheTalliesInTheirPairing)
{
    CRenderManager      manager;
    ScopedRenderManager installed(&manager);
    // Each tally gets its own value, 10 for slot 0, 20 for slot 1 and so on, so a counter fed from
    // the wrong slot shows up. The culled counters are fed from slots 4 and 5.
    for (int i = 0; i < CRenderManager::N_TRIANGLE_COUNTERS; ++i)
        manager.m_TriangleCounters[i] = 10 * (i + 1);
    // Cleared before the update, so that the counters start the frame at zero and hold exactly the
    // tallies afterwards.
    GameProfiling::ClearRenderCounters();
    GameProfiling::UpdateRenderCounters();
    EXPECT_EQ(GameProfiling::StaticMeshTriangleCounter.m_Current, 10);
    EXPECT_EQ(GameProfiling::DynamicMeshTriangleCounter.m_Current, 20);
    EXPECT_EQ(GameProfiling::WaterMeshTriangleCounter.m_Current, 30);
    EXPECT_EQ(GameProfiling::ParticleTriangleCounter.m_Current, 40);
    EXPECT_EQ(GameProfiling::StaticMeshTriangleCulledCounter.m_Current, 50);
    EXPECT_EQ(GameProfiling::DynamicMeshTriangleCulledCounter.m_Current, 60);
    // The update takes the tallies away from the manager; left there, they would be counted again
    // in the next frame.
    for (int i = 0; i < CRenderManager::N_TRIANGLE_COUNTERS; ++i)
        EXPECT_EQ(manager.m_TriangleCounters[i], 0) << i;
    // The next frame's clear closes this one: last value kept, current zeroed.
    GameProfiling::ClearRenderCounters();
    EXPECT_EQ(GameProfiling::StaticMeshTriangleCounter.m_Last, 10);
    EXPECT_EQ(GameProfiling::StaticMeshTriangleCounter.m_Current, 0);
}

TEST_F(ProfilingPagesTest, ReportsGoToProfileTxt)
{
    CLevel* level = Push("$/Levels/A.atr");
    // Spawned out of order of cost, with a zero between the two, so the report has to sort them
    // and leave the idle one out.
    Actor(level, "slow", 2.5f);
    Actor(level, "idle", 0.0f);
    Actor(level, "fast", 0.25f);
    GameProfiling::DebugPrintAllActorCosts();
    // Added to the same file after the actor costs; both texts are found in one reading below.
    GameProfiling::DebugDisplayOctreeMemoryUsage();
    const std::string text = Report();
    // Searching backwards from position 0 can match just at the start, so this checks that the
    // file begins with the heading.
    EXPECT_EQ(text.rfind("# Actor costs at ", 0), 0u) << text;
    const size_t slow = text.find(":\t 2.500\tms\n"), fast = text.find(":\t 0.250\tms\n");
    EXPECT_NE(slow, std::string::npos) << text;
    EXPECT_LT(slow, fast);
    EXPECT_EQ(text.find("idle"), std::string::npos);
    EXPECT_NE(text.find("Loaded octree collision sizes\n"), std::string::npos);
    EXPECT_NE(text.find("All:                   0\t         0 bytes\n"), std::string::npos) << text;
}

// The one-pass ranking keeps what a stable sort of every candidate would put first.
TEST(CostRanking, KeepsTheTopRowsOfAStableSort)
{
    // Stand-ins for actors: the ranking only compares and copies the pointers.
    std::vector<char> actors(200);
    // One row, a few rows, and 132, which is the largest show and skip together (32 + 100). All
    // stay below the 200 candidates, so the rows end up full.
    for (int n : {1, 7, 132})
    {
        // A fixed seed gives the same sequence in each run, so a failure can be repeated.
        unsigned                                        seed = 5;
        std::vector<CActorCostProfileTimingInformation> all;
        std::vector<CActorCostProfileTimingInformation> rows(static_cast<size_t>(n));
        for (char& a : actors)
        {
            // The unsigned multiplication wraps by definition. The time is taken from the upper
            // bits, as the low bits of such a generator repeat quickly; the remainder gives whole
            // numbers from 0 to 8, about 22 candidates for each value.
            seed = seed * 1103515245u + 12345u;
            CActorCostProfileTimingInformation c;
            c.m_Time   = float((seed >> 16) % 9); // many ties
            c.m_pActor = reinterpret_cast<CActor*>(&a);
            all.push_back(c);
            // The candidates arrive one at a time in the order they are added to the full list,
            // which is what makes the order of ties comparable.
            GameProfiling::KeepCostlyRow(rows.data(), n, c);
        }
        // Sorts the largest time first and leaves equal times in order of arrival, so a later
        // candidate must not push out an earlier one of the same cost.
        std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.m_Time > b.m_Time; });
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(rows[size_t(i)].m_pActor, all[size_t(i)].m_pActor) << n << " " << i;
    }
}

TEST_F(ProfilingPagesTest, TheTimerPageClosesTheFrameAndTheCounterPageRestarts)
{
    ScopedGlobal<f64> inverse(g_sOneOverTimerTicksPerSecond, 1.0 / 9216000.0);
    DebugSettings::Performance.m_UpdateDetails    = 1;
    DebugSettings::Performance.m_InitDetails      = 1;
    // 4 ms for the update tree, which is shown in milliseconds, and 2 s for the loading tree,
    // which is shown in seconds.
    DebugEventTimers::UpdateTimer.m_Total         = 9216 * 4;
    DebugEventTimers::InitializationTimer.m_Total = 9216000 * 2;
    GameProfiling::DebugDisplayAndManageProfileTimers();
    // Restarted: the frame's total is saved and a new period begins; saved only: it keeps counting.
    EXPECT_EQ(DebugEventTimers::UpdateTimer.m_Total, 0);
    EXPECT_EQ(DebugEventTimers::InitializationTimer.m_Total, 9216000 * 2);
    // Kept, because the call above filled both corners and clearing here would lose the bottom
    // left line before it is read.
    EXPECT_EQ(Lines(CDebugMessages::PLACE_BOTTOM_RIGHT, true).front(), "Update      :  4.00ms/f");
    EXPECT_EQ(Lines(CDebugMessages::PLACE_BOTTOM_LEFT).front(), "Init/Load   : 2.000 S");
    // These timers are static, so their totals would show up in later tests.
    DebugEventTimers::UpdateTimer.ResetHierarchy();
    DebugEventTimers::InitializationTimer.ResetHierarchy();

    DebugEventCounters::ActorRenders.Add();
    DebugEventCounters::ActorRenders.Add();
    GameProfiling::DebugDisplayAndManageProfileCounters();
    const std::vector<std::string> lines = Lines(CDebugMessages::PLACE_BOTTOM_RIGHT);
    ASSERT_EQ(lines.size(), 26u);
    EXPECT_EQ(lines[0], "      Per frame:     0");
    EXPECT_EQ(lines[8], "Actor in region tests:     0");
    EXPECT_EQ(lines[9], "          Actor:     0");
    EXPECT_EQ(lines[15], "  Actor renders:     2");
    EXPECT_EQ(lines[25], "  Particle None:     0");
    // Showing the page closes the period: the count of 2 moves to the last count and counting
    // starts again from zero.
    EXPECT_EQ(DebugEventCounters::ActorRenders.m_Count, 0);
    EXPECT_EQ(DebugEventCounters::ActorRenders.m_LastCount, 2);
}

TEST_F(ProfilingPagesTest, TheFixedPagesShowTheirTexts)
{
    // Set directly, without rendering anything. The two values differ, so swapped lines would be
    // noticed.
    GameProfiling::BrenholtDrawCounter.m_Current          = 6;
    GameProfiling::SimpleShadowsRenderedCounter.m_Current = 3;
    GameProfiling::DebugDisplayRenderCounts();
    const std::vector<std::string> render = {"Rendered",
                                             "Brenholt :        6",
                                             "Swooshes :        0",
                                             "Particles:        0 / 0",
                                             "Culled",
                                             "Particles (deleted)     :        0",
                                             "Particles (not updated) :        0",
                                             "Immortal particles      :        0",
                                             "Non-proj. shadows rendered :        3",
                                             "Non-proj. shadows culled   :        0"};
    EXPECT_EQ(Lines(CDebugMessages::PLACE_BOTTOM_RIGHT), render);
    // The counters are static; fresh ones keep 6 and 3 out of later tests.
    GameProfiling::BrenholtDrawCounter          = CRenderCounter();
    GameProfiling::SimpleShadowsRenderedCounter = CRenderCounter();

    Intersection::m_DebugCountForFixedSphereCollidesWithLine = 4;
    CollisionOctree::m_DebugCountForSphereVertexCheck        = 7;
    GameProfiling::DebugDisplayCollisionStatistics();
    std::vector<std::string> lines = Lines(CDebugMessages::PLACE_BOTTOM_RIGHT);
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines[1], "Sphere&Line  :     4");
    EXPECT_EQ(lines[19], "S-cast vert  :     7");
    // The page zeroes the collision counts once they are shown, so the next page starts from
    // nothing.
    EXPECT_EQ(Intersection::m_DebugCountForFixedSphereCollidesWithLine, 0u);
    EXPECT_EQ(CollisionOctree::m_DebugCountForSphereVertexCheck, 0u);

    GameProfiling::DebugDisplayResourcePagingPerformance();
    // Just the start of the first line is compared, which leaves the numbers on the page open.
    EXPECT_EQ(Lines(CDebugMessages::PLACE_BOTTOM_RIGHT).front().rfind("Anim Cache Misses: ", 0), 0u);

    // The frame time again in red, drawn over the first message's second line.
    GameProfiling::DebugDisplayGeneralStatistics();
    // Looks at the messages themselves and not at copied texts, because flags and colours are
    // checked too. They have to be read before Lines() clears them below.
    const std::vector<CDebugMessage*>& general = m_Game->m_pDebugMessages->Messages(CDebugMessages::PLACE_BOTTOM_LEFT);
    ASSERT_EQ(general.size(), 7u);
    EXPECT_STREQ(general[0]->Text(), "Frame\ntimes :   0.00ms (  0.00:update   0.00:render)");
    // The line break drops to the second line, and ten blanks take the place of "times :   ", so
    // the red figure lands exactly on the first one.
    EXPECT_STREQ(general[1]->Text(), "     \n          0.00ms");
    EXPECT_EQ(general[1]->m_Settings.m_Flags,
              CDebugMessages::CMessageSettings::FLAG_OWN_COLOUR | CDebugMessages::CMessageSettings::FLAG_SAME_LINE);
    EXPECT_EQ(general[1]->m_Settings.m_Color.r, 250);
    EXPECT_EQ(general[1]->m_Settings.m_Color.g, 100);
    EXPECT_STREQ(general[6]->Text(), "Level counts:  0:standby  0:others");
    Lines(CDebugMessages::PLACE_BOTTOM_LEFT);
}

TEST_F(ProfilingPagesTest, AMaterialWithoutANameShowsItsIndex)
{
    CPS2MaterialManager   materials;
    ScopedMaterialManager installed(&materials);
    // The profiler's records are static and go by material index, so they are emptied before the
    // indices of this manager are used.
    CMaterialProfiler::Initialize();
    const int first                      = materials.CreateNewMaterial();
    const int second                     = materials.CreateNewMaterial();
    materials.GetMaterial(first)->m_Name = "rock";
    // Cost 1.0 over a count of 4 gives the 0.250 shown below. The second material has a count of 0
    // and must show 0.000 instead of dividing by it.
    CMaterialProfiler::UpdateMaterialProfileInformation(first, 1.0f, 4);
    CMaterialProfiler::UpdateMaterialProfileInformation(second, 2.0f, 0);
    DebugSettings::MaterialCostProfile.m_Show = 2;
    GameProfiling::DebugDisplayMaterialCostProfile();
    const std::vector<std::string> lines = Lines(CDebugMessages::PLACE_BOTTOM_LEFT);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Material Render Cost Profile (Show: 2)");
    // The dearer material comes first; having no name, it is listed by its index.
    EXPECT_EQ(lines[2], "  2.000 : #  0=  0.000% Material: " + std::to_string(second));
    EXPECT_EQ(lines[3], "  1.000 : #  4=  0.250% rock");
    // The manager ends with this test, so no records for its materials may stay behind.
    CMaterialProfiler::Initialize();
}

namespace
{
// A mesh that draws nothing and reports the triangle count it was given, so the reports can be
// checked without loading a model.
class CCountedMesh : public CMesh
{
public:
    // The type is a member of the base class, so it is assigned in the body and not in the
    // initialiser list.
    CCountedMesh(int type, int triangles) : m_Triangles(triangles) { m_Type = type; }
    void Render(const matrix4*) override {}
    int  GetTriangleCount() const override { return m_Triangles; }
    int  m_Triangles;
};
} // namespace

TEST_F(ProfilingPagesTest, TriangleReportsClassTheirActorsByMesh)
{
    CLevel*      level = Push("$/Levels/A.atr");
    CCountedMesh statics(CMesh::TYPE_STATIC, 10), dynamic(CMesh::TYPE_DYNAMIC, 20), overlay(CMesh::TYPE_NONE, 7);
    struct CPlaced
    {
        const char* name;
        CMesh*      mesh;
        // The walker is the one not drawn: it belongs in the list of all meshes but must be
        // missing from the rendered ones.
        bool        drawn;
        s8          order;
    } placed[] = {{"statue", &statics, true, 0},
                  {"walker", &dynamic, false, 0},
                  {"banner", &overlay, true, 112},
                  {"marker", nullptr, true, 0}};
    std::vector<CActor*> actors;
    for (const CPlaced& p : placed)
    {
        CActor* a = Actor(level, p.name, 0.0f);
        // The marker gets no geometry at all, which is the case behind the "No mesh" line.
        if (p.mesh)
        {
            a->SetGeometry(new CGeometry(a, "x.geo", nullptr, 1));
            a->m_pGeometry->ReplaceMesh(p.mesh);
        }
        // No frame is rendered here, so the mark the rendered report goes by is set by hand.
        if (p.drawn)
            a->m_PrivateFlags |= CActor::PRIVATE_DRAWN;
        a->m_RenderOrder = p.order;
        actors.push_back(a);
    }
    GameProfiling::DebugPrintAllActorTriangleCounts();
    GameProfiling::DebugPrintAllRenderedActorTriangleCounts();
    // The meshes are locals and end before the fixture is torn down, so they are taken off the
    // actors first; otherwise a geometry would still point at one. The reports are already written
    // by now.
    for (CActor* a : actors)
        if (a->m_pGeometry)
            a->m_pGeometry->ReplaceMesh(nullptr);

    const std::string text = Report();
    auto              at   = [&](const std::string& s) { return text.find(s); };
    // Statue, walker and banner make the 3, drawn or not; the marker has no mesh and is not
    // counted.
    EXPECT_NE(at(std::string(30, ' ') + "All actor mesh triangle counts (3 total)\n"), std::string::npos) << text;
    // Largest first, each with its mesh kind.
    const size_t walker = at("\t   20\t triangles\t(Dynamic mesh)\n"),
                 statue = at("\t   10\t triangles\t(Static mesh)\n"),
                 banner = at("\t    7\t triangles\t(Unknown mesh)\n");
    EXPECT_LT(walker, statue);
    EXPECT_LT(statue, banner);
    EXPECT_NE(banner, std::string::npos);
    // The rendered list: the overlay counts 2, the meshless actor none.
    EXPECT_NE(at("All rendered actor triangle counts (3 total, 12 triangles total)\n"), std::string::npos) << text;
    // The groups add up to the totals above: 1 static, 0 dynamic, 1 overlay and 1 without a mesh
    // are 3 actors, and 10 + 0 + 2 are 12 triangles. The banner's mesh reports 7, but as an
    // overlay it counts 2.
    EXPECT_NE(at("All rendered static mesh actor triangle counts (1 total, 10 triangles)\n"), std::string::npos);
    EXPECT_NE(at("All rendered dynamic mesh actor triangle counts (0 total, 0 triangles)\n"), std::string::npos);
    EXPECT_NE(at("All rendered overlay actor triangle counts (1 total, 2 triangles)\n"), std::string::npos);
    EXPECT_NE(at("All rendered no mesh actor triangle counts (1 total)\n"), std::string::npos);
    EXPECT_NE(at("\t    0(?)\t triangles\t(No mesh)\n"), std::string::npos);
}
