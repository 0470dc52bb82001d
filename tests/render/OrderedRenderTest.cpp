/*
 * Exercises the static registry that hands out view slots and calls the clients registered on
 * them, stage by stage. A recording client appends one string per call to a shared log, and the
 * tests compare that log with the exact sequence expected. A slot has to be taken with AddView
 * before its clients are called, and both need Install to have run, which the fixture does before
 * each test. Slots, clients and the log outlive a single test, so the fixture also resets them.
 */
#include "render/OrderedRender.h"

#include "base/x_bitmap.h"
#include "render/PostEffects.h"
#include "support/ScopedGlobals.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> s_OrderCalls;

// Notes "<name><stage>@<slot of the view it was handed>".
class Recorder : public COrderedRender::CClient
{
public:
    explicit Recorder(const char* name) : m_Name(name) {}
    void Note(const char* what, view* v)
    {
        // The slot is found by address, so a client handed a copy of a view would log "@-1" even
        // if the contents matched.
        int slot = -1;
        for (int i = 0; i < COrderedRender::VIEWS; ++i)
            if (v == &COrderedRender::m_view[i])
                slot = i;
        s_OrderCalls.push_back(m_Name + what + "@" + std::to_string(slot));
        // Runs after the push, so the callback can read the log's size to tell how deep it is.
        if (m_Nested)
            m_Nested(v);
    }
    void RenderStage1(CRenderProxy*, view* v) override { Note("1", v); }
    void RenderStage2(CRenderProxy*, view* v) override { Note("2", v); }
    void RenderStage3(CRenderProxy*, view* v) override { Note("3", v); }
    void RenderStage4(CRenderProxy*, view* v) override { Note("4", v); }
    void RenderStage5(CRenderProxy*, view* v) override { Note("5", v); }
    void RenderStage6(CRenderProxy*, view* v) override { Note("6", v); }
    void PostRender(CRenderProxy*, view* v) override { Note("P", v); }

    std::string m_Name;
    // A plain function pointer: a lambda assigned here cannot capture and must work through
    // globals such as the log.
    void (*m_Nested)(view*) = nullptr;
};

// PostRender is left out because it takes no slot index and goes through the slots itself.
void AllStages(int index)
{
    COrderedRender::RenderStage1(nullptr, index);
    COrderedRender::RenderStage2(nullptr, index);
    COrderedRender::RenderStage3(nullptr, index);
    COrderedRender::RenderStage4(nullptr, index);
    COrderedRender::RenderStage5(nullptr, index);
    COrderedRender::RenderStage6(nullptr, index);
}

// The registry is one per program: every test starts with four free slots.
class OrderedRender : public ::testing::Test
{
protected:
    void SetUp() override
    {
        COrderedRender::Install();
        FreeAll();
        s_OrderCalls.clear();
    }
    void        TearDown() override { FreeAll(); }
    static void FreeAll()
    {
        for (int i = 0; i < COrderedRender::VIEWS; ++i)
            COrderedRender::RemoveView(i);
    }
    view v;
};
} // namespace

TEST_F(OrderedRender, InstallMakesTheOffscreenTargetOnce)
{
    x_bitmap* target = COrderedRender::GetOffscreenRenderTarget();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->m_Format, 21);
    EXPECT_EQ(target->m_Width, 256);
    EXPECT_EQ(target->m_Height, 256);
    COrderedRender::Install();
    EXPECT_EQ(COrderedRender::GetOffscreenRenderTarget(), target);
}

TEST_F(OrderedRender, SlotsAreTakenLowestFirstAndComeBackEmpty)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(COrderedRender::AddView(v), i);
    EXPECT_EQ(COrderedRender::AddView(v), -1); // a fifth
    Recorder r("r");
    COrderedRender::AddClient(1, &r);
    // Removing the view also drops its clients: r is never removed by hand, yet the stages stay
    // silent once slot 1 is taken again.
    COrderedRender::RemoveView(1);
    EXPECT_EQ(COrderedRender::m_nView, 3);
    EXPECT_EQ(COrderedRender::AddView(v), 1);
    AllStages(1);
    EXPECT_TRUE(s_OrderCalls.empty());

    // The slot keeps its own copy of the view.
    view mine;
    mine.SetPosition(view::WORLD, vector3(1, 2, 3));
    // Slots 0, 1 and 3 are still in use, so the next AddView must return 2.
    COrderedRender::RemoveView(2);
    ASSERT_EQ(COrderedRender::AddView(mine), 2);
    mine.SetPosition(view::WORLD, vector3(9, 9, 9));
    vector3 kept;
    COrderedRender::m_view[2].GetPosition(kept);
    EXPECT_EQ(kept.x, 1.0f);
}

TEST_F(OrderedRender, StagesCallEnabledClientsOfUsedSlots)
{
    ASSERT_EQ(COrderedRender::AddView(v), 0);
    Recorder on("on"), off("off"), odd("odd");
    off.m_enabled = 0;
    // Nonzero is not enough to be enabled: a client with 2 is passed over just like one with 0.
    odd.m_enabled = 2;
    for (Recorder* r : {&on, &off, &odd, &on}) // no duplicate check
        COrderedRender::AddClient(0, r);
    AllStages(0);
    // "on" is registered twice, so six stages give 12 entries, both calls of one stage coming
    // before the next stage.
    EXPECT_EQ(s_OrderCalls, (std::vector<std::string>{"on1@0", "on1@0", "on2@0", "on2@0", "on3@0", "on3@0", "on4@0",
                                                      "on4@0", "on5@0", "on5@0", "on6@0", "on6@0"}));
    s_OrderCalls.clear();
    COrderedRender::PostRender(nullptr);
    EXPECT_EQ(s_OrderCalls, (std::vector<std::string>{"onP@0", "onP@0"}));

    // View -1, 4 and a free slot call nothing and leave the guard down.
    s_OrderCalls.clear();
    // Takes away one of the two registrations of "on"; the six entries at the end come from the
    // other.
    COrderedRender::RemoveClient(0, &on);
    for (int index : {-1, 4, 3})
    {
        AllStages(index);
        EXPECT_EQ(COrderedRender::m_depth, 0);
    }
    EXPECT_TRUE(s_OrderCalls.empty());
    COrderedRender::RemoveClient(0, &odd);
    COrderedRender::RemoveClient(0, &odd); // absent: nothing
    AllStages(0);
    EXPECT_EQ(s_OrderCalls.size(), 6u); // the other registration of "on"
}

TEST_F(OrderedRender, StagesDoNotNestButPostRenderDoes)
{
    ASSERT_EQ(COrderedRender::AddView(v), 0);
    Recorder r("r");
    r.m_Nested = [](view*)
    {
        // Ends the recursion, since PostRender calls this client again. Stage 1 logs "r1@0" (size
        // 1), the nested stage 2 is refused, PostRender logs "rP@0" (size 2), and the callback
        // then returns here.
        if (s_OrderCalls.size() > 1)
            return;
        COrderedRender::RenderStage2(nullptr, 0);
        COrderedRender::PostRender(nullptr);
    };
    COrderedRender::AddClient(0, &r);
    COrderedRender::RenderStage1(nullptr, 0);
    EXPECT_EQ(s_OrderCalls, (std::vector<std::string>{"r1@0", "rP@0"}));
    EXPECT_EQ(COrderedRender::m_depth, 0);
}

TEST_F(OrderedRender, PostRenderWalksSlotsFromZero)
{
    COrderedRender::PostRender(nullptr); // no views: nothing
    for (int i = 0; i < 3; ++i)
        COrderedRender::AddView(v);
    COrderedRender::RemoveView(1);
    Recorder a("a"), b("b");
    // Registered before a but on a higher slot, so the expected "aP@0" first shows that slot order
    // decides, not registration order. The freed slot 1 is a gap the walk must step over.
    COrderedRender::AddClient(2, &b);
    COrderedRender::AddClient(0, &a);
    COrderedRender::PostRender(nullptr);
    EXPECT_EQ(s_OrderCalls, (std::vector<std::string>{"aP@0", "bP@2"}));
}

TEST_F(OrderedRender, NothingRunsBeforeInstall)
{
    // The fixture has already installed the registry, so the flag is forced to 0 here; AddView
    // then gives the same -1 as when all slots are taken.
    ScopedGlobal<int> notInstalled(COrderedRender::m_bInstalled, 0);
    EXPECT_EQ(COrderedRender::AddView(v), -1);
    Recorder r("r");
    COrderedRender::AddClient(0, &r);
    EXPECT_FALSE(COrderedRender::HasClient(0, &r));
    AllStages(0);
    COrderedRender::PostRender(nullptr);
    EXPECT_TRUE(s_OrderCalls.empty());
}
