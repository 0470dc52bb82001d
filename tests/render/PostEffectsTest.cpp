#include "render/PostEffects.h"

#include "game/level/Level.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <gtest/gtest.h>

namespace
{
int s_Deleted = 0;

class Effect : public CPostEffectOrderedRenderClient
{
public:
    ~Effect() override { ++s_Deleted; }
    void PostRender(CRenderProxy*, view*) override { ++m_Calls; }
    int  m_Calls = 0;
};

// Two levels of the game's stack, each with its own list, over views 0 and 1.
class PostEffectList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FreeViews();
        COrderedRender::AddView(v);
        COrderedRender::AddView(v);
        game.m_LevelStack = {&first, &second};
        s_Deleted         = 0;
    }
    void TearDown() override
    {
        first.DeleteRecords();
        second.DeleteRecords();
        game.m_LevelStack.clear();
        FreeViews();
    }
    static void FreeViews()
    {
        COrderedRender::Install();
        for (int i = 0; i < COrderedRender::VIEWS; ++i)
            COrderedRender::RemoveView(i);
    }
    CPostEffects& A() { return first.PostEffects(); }
    CPostEffects& B() { return second.PostEffects(); }

    view       v;
    CTestGame  game;
    CLevel     first, second;
    ScopedGame installed{game};
};
} // namespace

TEST_F(PostEffectList, AddingMovesBetweenLevelsAndKeepsOneEntry)
{
    Effect* e = new Effect;
    A().AddEffect(e, 0, "blur");
    EXPECT_TRUE(COrderedRender::HasClient(0, e));
    // The same client again: one entry, with the first view and name.
    A().AddEffect(e, 1, "other");
    ASSERT_EQ(A().m_Entries.size(), 1u);
    EXPECT_EQ(A().m_Entries[0].m_ViewIndex, 0);
    EXPECT_FALSE(COrderedRender::HasClient(1, e));

    // Into another level's list: it leaves this one with its registration.
    B().AddEffect(e, 1, "blur");
    EXPECT_FALSE(A().HasEffect(e));
    EXPECT_FALSE(COrderedRender::HasClient(0, e));
    EXPECT_TRUE(B().HasEffect(e));
    EXPECT_TRUE(COrderedRender::HasClient(1, e));
    COrderedRender::PostRender(nullptr);
    EXPECT_EQ(e->m_Calls, 1);

    // View -1: listed, never called.
    Effect* quiet = new Effect;
    A().AddEffect(quiet, -1, nullptr);
    EXPECT_TRUE(A().HasEffect(quiet));
    COrderedRender::PostRender(nullptr);
    EXPECT_EQ(quiet->m_Calls, 0);
    A().AddEffect(nullptr, 0, "none"); // nothing
    EXPECT_EQ(A().m_Entries.size(), 1u);
}

TEST_F(PostEffectList, NamesIgnoreCaseAndUnnamedEntriesAreNotFound)
{
    Effect *named = new Effect, *unnamed = new Effect;
    A().AddEffect(unnamed, 0, nullptr);
    A().AddEffect(named, 0, "blur");
    EXPECT_EQ(A().ExistingFullScreenEffect("Blur"), named);
    EXPECT_EQ(A().ExistingFullScreenEffect("BLUR"), named);
    EXPECT_EQ(A().ExistingFullScreenEffect(""), nullptr);
    EXPECT_EQ(A().ExistingFullScreenEffect(nullptr), nullptr);
    EXPECT_EQ(A().ExistingFullScreenEffect("warp"), nullptr);
}

TEST_F(PostEffectList, ReplaceRemoveAndDelete)
{
    Effect *kept = new Effect, *other = new Effect, *third = new Effect;
    A().AddEffect(other, 0, "a");
    A().AddEffect(kept, 1, "k");
    A().AddEffect(third, 0, "c");

    // Replacing with a listed client deletes the others and leaves its entry.
    A().ReplaceAllEffectsWith(kept, 0, "new");
    EXPECT_EQ(s_Deleted, 2);
    ASSERT_EQ(A().m_Entries.size(), 1u);
    EXPECT_EQ(A().m_Entries[0].m_ViewIndex, 1);
    EXPECT_EQ(A().m_Entries[0].m_Name, "k");
    EXPECT_TRUE(COrderedRender::m_viewClientList[0].empty());

    // Removing an absent client changes nothing; a listed one is kept alive.
    Effect absent;
    EXPECT_FALSE(A().RemoveEffect(&absent));
    EXPECT_EQ(A().m_Entries.size(), 1u);
    EXPECT_TRUE(A().RemoveEffect(kept));
    EXPECT_FALSE(COrderedRender::HasClient(1, kept));
    EXPECT_EQ(s_Deleted, 2);

    // Deleting takes every effect out of its view's list first, so no stage
    // reaches a deleted client.
    A().AddEffect(kept, 1, "k");
    A().AddEffect(new Effect, 0, "x");
    A().DeleteAllEffectsExcept(kept);
    EXPECT_EQ(s_Deleted, 3);
    EXPECT_TRUE(COrderedRender::HasClient(1, kept));
    A().DeleteAllEffects();
    EXPECT_EQ(s_Deleted, 4);
    EXPECT_TRUE(A().m_Entries.empty());
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(COrderedRender::m_viewClientList[i].empty());
    COrderedRender::PostRender(nullptr);
}
