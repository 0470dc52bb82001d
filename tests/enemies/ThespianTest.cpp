// The thespian: ten poses chained in front of the base enemy's modes, each
// with the base idle behaviour, the base states only, and a path-found flag
// set at Begin.
#include "enemies/ambient/Thespian.h"

#include "actors/ActorMode.h"
#include "actors/behaviours/ActorHealth.h"
#include "assembly/CorvaneActorFactory.h"
#include "data/TextFileParser.h"
#include "game/level/Level.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace
{
// Counts the calls of the two idle hooks and passes each on to CThespian, so the behaviour under
// test stays the same. The counters move only if the pose rows reach the hooks through virtual
// calls.
class CThespianProbe : public CThespian
{
public:
    void SetupIdleMode() override
    {
        ++m_Setups;
        CThespian::SetupIdleMode();
    }
    void AdvanceIdleMode(float dt) override
    {
        ++m_Advances;
        CThespian::AdvanceIdleMode(dt);
    }
    int m_Setups   = 0;
    int m_Advances = 0;
};
} // namespace

TEST(Thespian, PosesComeBeforeTheBaseModesAndTheStatesAreTheBaseOnes)
{
    const CActorModeInfo* row = CThespian::m_ModeTable;
    // The ids run from 22 to 31. The loop leaves row on the entry after the tenth pose, whose null
    // name is checked next as the table's end.
    for (int n = 1; n <= 10; n++, row++)
    {
        SCOPED_TRACE(n);
        EXPECT_EQ(row->m_Id, 21 + n);
        EXPECT_EQ(std::string(row->m_Name), "Cinema" + std::to_string(n));
        EXPECT_EQ(row->m_Priority, 300);
        EXPECT_EQ(row->m_Flags, 0u);
        EXPECT_EQ(row->m_Tasks, nullptr);
    }
    EXPECT_EQ(row->m_Name, nullptr);
    EXPECT_EQ(CThespian::m_ModeHierarchy.m_pParent, &CBaseEnemyAI::m_ModeHierarchy);
    EXPECT_EQ(CThespian::m_StateTable[0].m_Name, nullptr);
    EXPECT_EQ(CThespian::m_StateHierarchy.m_pParent, &CBaseEnemyAI::m_StateHierarchy);
    EXPECT_EQ(CThespian::MemberProperties[0].tag, nullptr);

    CThespian    thespian;
    CBaseEnemyAI plain;
    // Through the chain: its own poses and the base modes.
    ASSERT_NE(thespian.ModeInfo("Cinema10"), nullptr);
    EXPECT_EQ(thespian.ModeInfo("Cinema10")->m_Id, CThespian::MODE_CINEMA10);
    // Compares addresses: both classes must answer with the same row of the base table, not with
    // an equal copy.
    EXPECT_EQ(thespian.ModeInfo(CBaseEnemyAI::MODE_LIMBO), plain.ModeInfo(CBaseEnemyAI::MODE_LIMBO));
    // The ids mean the poses only on a thespian.
    EXPECT_EQ(plain.ModeInfo(CThespian::MODE_CINEMA1), nullptr);
    EXPECT_EQ(plain.ModeInfo("Cinema3"), nullptr);
}

TEST(Thespian, APoseSetByNameRunsTheIdleBehaviour)
{
    CTestGame       game;
    ScopedGame      installed{game};
    CLevel          level;
    CThespianProbe* t = new CThespianProbe;
    level.AddActor(t, nullptr);
    CActorHealth::AddHealthInfo(*t)->m_MaxHealth = 10.0f;
    CActorHealth::Find(*t)->SetHealth(10.0f, 1, 0);
    t->Setup();
    t->Begin();
    // Its states are the base enemy's.
    EXPECT_EQ(t->SetState("Goto"), 1);
    EXPECT_EQ(t->StateId(), CBaseEnemyAI::STATE_GOTO);
    EXPECT_EQ(t->SetState("DoNothing"), 1);
    // Taken after Begin and the two state changes, because these may set up idle modes of their
    // own; only the difference made by the pose counts.
    const int setups = t->m_Setups;

    EXPECT_EQ(t->SetMode("Cinema3"), 1);
    ASSERT_NE(t->m_pMode, nullptr);
    // The third pose: 21 + 3 = 24.
    EXPECT_EQ(t->m_pMode->m_CurrentId, 24);
    EXPECT_STREQ(t->ModeName(), "Cinema3");
    EXPECT_EQ(t->m_Setups, setups + 1);
    const CActorModeInfo* row = t->ModeInfo("Cinema3");
    ASSERT_NE(row, nullptr);
    // Calls the row's advance function directly instead of updating the actor, so exactly one
    // advance is expected.
    row->m_Advance(*t, 1.0f / 60.0f);
    EXPECT_EQ(t->m_Advances, 1);
}

TEST(Thespian, BeginSetsThePathFoundFlagAndTheFactoryMakesOne)
{
    CTestGame  game;
    ScopedGame installed{game};
    CLevel     level;
    CActor*    made = CorvaneActorFactory::CreateActor(game, "Thespian");
    ASSERT_NE(made, nullptr);
    // The cast below is a static_cast, which checks nothing at run time, so the type has to be
    // confirmed first.
    ASSERT_TRUE(CActor::dynamic_cast_type_is_in_hierarchy(&CThespian::m_dynamic_cast_info, made->dynamic_cast_info()));
    CThespian* t = static_cast<CThespian*>(made);
    level.AddActor(t, nullptr);
    CActorHealth::AddHealthInfo(*t)->m_MaxHealth = 10.0f;
    CActorHealth::Find(*t)->SetHealth(10.0f, 1, 0);
    t->Setup();
    // Still clear after Setup, which pins the change to Begin.
    EXPECT_EQ(t->m_PathComplete, 0);
    t->Begin();
    EXPECT_EQ(t->m_PathComplete, 1);
}
