/*
 * Checks the trees of debug event counters and timers, and the arithmetic each node does over a
 * period. The tree tests run the set-up, flatten the trees depth-first and compare names, depths
 * and order with a fixed listing. The timer test drives a fake clock by hand, so its spans have
 * exact lengths. Start and TrueEnd bracket a span, Add counts an event, and a restart closes the
 * period and saves its figures.
 */
#include "base/x_time.h"
#include "debug/DebugEventCounters.h"
#include "debug/DebugEventTimers.h"
#include "host/host.h"
#include "host/timer.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Depth and name of one node, in visiting order; roots have depth 0.
typedef std::vector<std::pair<int, std::string>> Listing;

// Depth-first, children in list order: what the profiling pages print.
template <class T> void List(const T* node, int depth, Listing& out)
{
    // The node goes in before its children, so a parent always precedes its subtree in the
    // listing.
    out.emplace_back(depth, node->m_Name);
    for (const T* c = node->m_FirstChild; c; c = c->m_NextSibling)
        List(c, depth + 1, out);
}

class EventTimers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With the fixed step on, the tests move the clock themselves through
        // HOST_TimerAdvanceTicks. The configuration and reset come before x_InitTime, so
        // timekeeping starts from the reset clock.
        HOST_Config().fixedStep = true;
        HOST_TimerReset();
        x_InitTime();
    }
    void TearDown() override
    {
        // Timekeeping stops first; then the configuration and clock are put back, so that the
        // fixed step does not leak into later tests.
        x_KillTime();
        HOST_ResetConfig();
        HOST_TimerReset();
    }
};
} // namespace

TEST(EventTrees, CountersListInTheirPageOrder)
{
    CEventCounter::SetupAll();
    Listing listing;
    List(&DebugEventCounters::PerFrameCounts, 0, listing);
    // Order, depth and spelling must all match, so adding, renaming or moving a counter means
    // editing this table too.
    const Listing expected = {
        {0, "Per frame"},
        {1, "Collision"},
        {2, "Region point tests"},
        {2, "Actor->Actor"},
        {2, "Actor->Actor (quick)"},
        {2, "Octree listings"},
        {2, "Ray->Face"},
        {2, "Ray->Face (quick)"},
        {2, "Actor in region tests"},
        {1, "Actor"},
        {2, "Actor update checks"},
        {2, "Actor updates"},
        {2, "Enemy updates"},
        {2, "Region updates"},
        {2, "Actor render checks"},
        {2, "Actor renders"},
        {2, "Actor wasted renders"},
        {2, "Prop render checks"},
        {2, "Prop renders"},
        {1, "Particle"},
        {2, "Particle Systems"},
        {2, "Particle Always"},
        {2, "Particle High"},
        {2, "Particle Avg"},
        {2, "Particle Low"},
        {2, "Particle None"},
    };
    EXPECT_EQ(listing, expected);
}

TEST(EventTrees, TimersListInTheirPageOrder)
{
    CEventTimer::SetupAll();
    CEventTimer::SetupAll(); // a second set-up changes nothing
    Listing listing;
    using namespace DebugEventTimers;
    // The five roots are separate trees, listed one after another into the same vector; each
    // starts again at depth 0.
    for (const CEventTimer* root :
         {&FpsTimer, &UpdateTimer, &RenderTimer, &MiscellaneousFrameTimers, &InitializationTimer})
        List(root, 0, listing);
    // The padding inside the names is part of the comparison, trailing spaces included.
    const Listing expected = {
        {0, "fps"},          {0, "Update      "}, {1, " Mat Man    "}, {1, " Audio      "}, {1, " Level      "},
        {2, "  Misc.     "}, {2, "  Particle  "}, {2, "  Swoosh    "}, {2, "  x-actor   "}, {2, "  x-move    "},
        {2, "  x-turn    "}, {2, "  Actor     "}, {3, "   Move     "}, {3, "   Turn     "}, {3, "   Region   "},
        {3, "   Physic   "}, {3, "   Mesh     "}, {4, "     Dynamic"}, {5, "       Eval1"}, {5, "       Eval2"},
        {5, "       Eval3"}, {5, "       Eval4"}, {3, "   Links    "}, {3, "   Sounds   "}, {3, "   Mode     "},
        {3, "   Misc.    "}, {2, "  Cinema    "}, {2, "  (Coll.)   "}, {2, "  (OctSrc)  "}, {2, "  (RegChk)  "},
        {2, "  (Player)  "}, {2, "  (AI)      "}, {2, "  (Step)    "}, {1, " Debug      "}, {0, "Render      "},
        {1, " Props      "}, {1, " Shadows    "}, {1, " SimpleShd  "}, {1, " Swoosh     "}, {1, " Particle   "},
        {1, " MatSetup   "}, {2, "  MatLight  "}, {2, "  MatDis    "}, {2, "  MatAct    "}, {2, "  MatTAct   "},
        {1, " S.Mesh     "}, {1, " DefRend    "}, {1, " DefPRend   "}, {1, " DefAdd     "}, {1, " D.Mesh     "},
        {2, "   Skin     "}, {2, "   Skin2    "}, {2, "   Cloth    "}, {1, " AlphDraw   "}, {1, " AlphSort   "},
        {1, " Debug      "}, {0, "Misc        "}, {1, "  Path      "}, {1, "  Misc.     "}, {0, "Init/Load   "},
        {1, "  game setup"}, {1, "  level     "}, {2, "    precache"}, {2, "    Actor() "}, {2, "    Act.Pars"},
        {2, "    atr.Pars"}, {2, "    atr.Setp"}, {2, "    CausPars"}, {2, "    EvntPars"}, {1, "  Part. Load"},
        {1, "  Emit. Load"}, {1, "  Eff.  Load"}, {1, "  Sound Load"}, {1, "  Mater.Load"}, {1, "  Coll. Load"},
    };
    EXPECT_EQ(listing, expected);
}

TEST_F(EventTimers, NestedSpansMeasureTheOutermostOnly)
{
    CEventTimer t("t", nullptr);
    t.Start();
    HOST_TimerAdvanceTicks(100);
    t.Start();
    HOST_TimerAdvanceTicks(50);
    // This ends only the inner span. The outer one is still open, so nothing is counted yet.
    t.TrueEnd();
    EXPECT_EQ(t.m_Count, 0);
    HOST_TimerAdvanceTicks(25);
    t.TrueEnd();
    EXPECT_EQ(t.m_Count, 1);
    // 100 + 50 + 25 = 175: the whole outer span once, with the inner 50 not added a second time.
    EXPECT_EQ(t.m_Total, 175);
    EXPECT_EQ(t.m_LastInterval, 175);

    t.Start();
    HOST_TimerAdvanceTicks(25);
    t.TrueEnd();
    EXPECT_EQ(t.m_Shortest, 25);
    EXPECT_EQ(t.m_Longest, 175);

    // Idle time belongs to the period but not to the total: the period is 175 + 25 + 800 = 1000
    // ticks, while the spans add up to 175 + 25 = 200.
    HOST_TimerAdvanceTicks(800);
    t.Restart();
    EXPECT_EQ(t.m_SavedTotal, 200);
    EXPECT_EQ(t.m_SavedCount, 2);
    EXPECT_EQ(t.m_SavedPeriod, 1000);
    EXPECT_EQ(t.m_Count, 0);
    EXPECT_EQ(t.m_Total, 0);

    // A period without spans saves one call and nothing spent.
    t.Restart();
    EXPECT_EQ(t.m_SavedCount, 1);
    EXPECT_EQ(t.m_SavedTotal, 0);
    // The lowest and highest compare the totals saved by the two restarts, 200 and then 0.
    EXPECT_EQ(t.m_LowestSavedTotal, 0);
    EXPECT_EQ(t.m_HighestSavedTotal, 200);
}

TEST(EventCounters, FramesWithoutEventsNeverBecomeTheMinimum)
{
    CEventCounter parent("p", nullptr), child("c", &parent);
    CEventCounter::SetupAll();
    // The zero frame sits between busy ones: if it counted, the minimum would end at 0 instead of
    // 2. The last frame is also the smallest busy one, so the minimum has to drop from 3 to 2
    // there.
    for (int frame : {3, 0, 5, 2})
    {
        for (int i = 0; i < frame; ++i)
            child.Add();
        // Only the parent is restarted; the call has to reach the child for the child's figures to
        // change.
        parent.RestartHierarchy();
    }
    EXPECT_EQ(child.m_LastCount, 2);
    EXPECT_EQ(child.m_Minimum, 2);
    EXPECT_EQ(child.m_Maximum, 5);
    // Another frame without events: the last count falls to 0, but the minimum stays at 2.
    parent.RestartHierarchy();
    EXPECT_EQ(child.m_LastCount, 0);
    EXPECT_EQ(child.m_Minimum, 2);
    // Events added to the child are not counted for the parent, whose minimum still has its "none
    // yet" value of -1.
    EXPECT_EQ(parent.m_Minimum, -1);
}
