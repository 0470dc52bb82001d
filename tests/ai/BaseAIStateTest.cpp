// The AI base: state lookup and change, the task scheduler, the per-frame
// update, damage, targeting, properties and the list of live instances.
#include "StateTestAI.h"
#include "actors/DamageInfo.h"
#include "actors/behaviours/ActorHealth.h"
#include "ai/AIAccessory.h"
#include "ai/AITimer.h"
#include "data/PlainTextFileParser.h"
#include "rules/CorvaneLevel.h"
#include "rules/events/ObjectInlineGlobalList.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Log = std::vector<std::string>;

// Alive (health 10 of 10) and with a mode record, so that it thinks.
template <class T> std::unique_ptr<T> AwakeAI()
{
    // The maximum is raised first so that a health of 10 fits under it.
    auto ai                                       = std::make_unique<T>();
    CActorHealth::AddHealthInfo(*ai)->m_MaxHealth = 10.0f;
    CActorHealth::Find(*ai)->SetHealth(10.0f, 1, 0);
    ai->SetMode("Walk");
    return ai;
}

// The log since the last call.
Log Taken(CStateTestBaseAI& ai)
{
    // The swap hands over the entries and empties the AI's log in one step. Tests also call this
    // and ignore the result, to drop what their set-up logged.
    Log log;
    log.swap(ai.m_Log);
    return log;
}

// Rows with a name are looked up by name, the others by id. An id is decided by the first row that
// carries it, starting from the derived table, so a redefined or absent row hides the parent's.
// Names are compared row by row, so the base's "Walk" can still be found although its id now leads
// to "Run".
TEST(BaseAIState, LookupWalksTheDerivedTableThenItsParents)
{
    CStateTestAI     derived;
    CStateTestBaseAI base;
    CBaseAI          plain;
    const struct
    {
        const CBaseAI* ai;
        int            id;
        const char*    name;
        const char*    found; // the row's name, or null for none
    } cases[] = {
        {&derived, CStateTestAI::STATE_IDLE, nullptr, "Idle"},   // only in the parent
        {&derived, CStateTestAI::STATE_WALK, nullptr, "Run"},    // redefined: the derived row hides the base's
        {&base, CStateTestAI::STATE_WALK, nullptr, "Walk"},      //
        {&derived, CStateTestAI::STATE_SLEEP, nullptr, nullptr}, // absent here, present in the parent
        {&base, CStateTestAI::STATE_SLEEP, nullptr, "Sleep"},    //
        {&derived, 99, nullptr, nullptr},                        //
        {&derived, 0, nullptr, nullptr},                         // the end row is no row
        {&plain, CStateTestAI::STATE_IDLE, nullptr, nullptr},    // no tables at all
        {&derived, 0, "IDLE", "Idle"},                           // names ignore case
        {&derived, 0, "run", "Run"},                             //
        {&derived, 0, "walk", "Walk"},                           // the base row keeps its own name
        {&derived, 0, "sleep", nullptr},                         // absent: the parent is not asked
        {&derived, 0, "", nullptr},                              //
        {&plain, 0, "Idle", nullptr},                            //
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.id) + " " + (c.name ? c.name : "(by id)"));
        const CActorModeInfo* row = c.name ? c.ai->StateInfo(c.name) : c.ai->StateInfo(c.id);
        if (!c.found)
        {
            EXPECT_EQ(row, nullptr);
            continue;
        }
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->m_Name, c.found);
        // Name and id are not inverses in the derived class: State("walk") gives STATE_WALK, whose
        // StateName is "Run". So the check goes just in the direction the row asked for.
        if (c.name)
            EXPECT_EQ(c.ai->State(c.name), row->m_Id);
        else
            EXPECT_STREQ(c.ai->StateName(c.id), c.found);
    }
    // An absent state gives 0 by name and an empty string by id, not a null, so the name can be
    // used without a check.
    EXPECT_EQ(derived.State("sleep"), 0);
    EXPECT_STREQ(derived.StateName(CStateTestAI::STATE_SLEEP), "");
    EXPECT_EQ(derived.StateInfo((const char*)nullptr), nullptr);
}

TEST(BaseAIState, ChangesRunExitThenSetupAndRaiseTheCauseWithTheStateLeft)
{
    CStateTestAI ai;
    EXPECT_EQ(ai.StateId(), 0);
    EXPECT_STREQ(ai.StateName(), "");
    // The steps run on one AI, so each begins in the state the one before left, and reordering
    // them changes the expected logs. The order inside a change is exit of the old state, set-up
    // of the new one, then the cause with the old state's name. "Same" logs neither a set-up nor
    // an exit, which is why its two steps are shorter. A refused step returns 0, logs nothing and
    // keeps both the current and the previous state.
    const struct
    {
        const char* to;
        int         checkPriority;
        int         result;
        Log         log;
        const char* now;
        int         previous;
    } steps[] = {
        {"Idle", 0, 1, {"setup Idle", "cause "}, "Idle", 0},
        {"run", 1, 1, {"exit Idle", "setup Run", "cause Idle"}, "Run", CStateTestAI::STATE_IDLE},
        // Asked again: no exit or set-up, the cause all the same.
        {"Run", 1, 1, {"cause Run"}, "Run", CStateTestAI::STATE_IDLE},
        {"High", 0, 1, {"exit Run", "setup High", "cause Run"}, "High", CStateTestAI::STATE_WALK},
        // Lower priority: refused with the check, taken without it.
        {"Low", 1, 0, {}, "High", CStateTestAI::STATE_WALK},
        {"Same", 1, 1, {"exit High", "cause High"}, "Same", CStateTestAI::STATE_HIGH}, // equal priority
        {"Low", 0, 1, {"setup Low", "cause Same"}, "Low", CStateTestAI::STATE_SAME},
        {"Sleep", 0, 0, {}, "Low", CStateTestAI::STATE_SAME}, // absent here
        {"Nothing", 0, 0, {}, "Low", CStateTestAI::STATE_SAME},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.to);
        EXPECT_EQ(ai.SetState(s.to, s.checkPriority), s.result);
        EXPECT_EQ(Taken(ai), s.log);
        EXPECT_STREQ(ai.StateName(), s.now);
        EXPECT_EQ(ai.PreviousStateId(), s.previous);
    }
    EXPECT_EQ(ai.SetState((const char*)nullptr), 0);
    // An unknown id is refused here because the class has state tables; a class without them would
    // store it.
    EXPECT_EQ(ai.SetState(99), 0);
    EXPECT_TRUE(Taken(ai).empty());
    // To 0: the exit runs and no row is left.
    EXPECT_EQ(ai.SetState(0), 1);
    EXPECT_EQ(Taken(ai), (Log{"exit Low", "cause Low"}));
    EXPECT_EQ(ai.StateId(), 0);
    EXPECT_EQ(ai.PreviousStateId(), CStateTestAI::STATE_LOW);
    // All bits are asked for, so any flag would match; without a current row there is none.
    EXPECT_FALSE(ai.HasAnyStateFlags(~0u));
}

TEST(BaseAIState, AVetoedChangeDoesNothingAtAll)
{
    CStateTestAI ai;
    ai.SetState(CStateTestAI::STATE_IDLE);
    // Gives the state a time other than 0, so that a restart by the vetoed calls would be seen
    // below.
    ai.UpdateState(0.5f);
    Taken(ai);
    ai.m_Vetoed = CStateTestAI::STATE_IDLE;
    // The veto is asked before the same-state case. Without it, asking for the current state again
    // would succeed and raise the cause.
    EXPECT_EQ(ai.SetState(CStateTestAI::STATE_IDLE), 0); // not even the same state
    ai.m_Vetoed = CStateTestAI::STATE_OTHER;
    EXPECT_EQ(ai.SetState("Other"), 0);
    EXPECT_TRUE(Taken(ai).empty());
    EXPECT_EQ(ai.StateId(), CStateTestAI::STATE_IDLE);
    EXPECT_EQ(ai.StateTime(), 0.5f);
}

TEST(BaseAIState, TheStateTimeRunsOnThroughTheSameStateAndRestartsOnAChange)
{
    CStateTestAI ai;
    // The empty state has no tasks that could log or change anything while the time runs.
    ai.SetState(CStateTestAI::STATE_EMPTY);
    ai.UpdateState(0.25f);
    ai.SetState(CStateTestAI::STATE_EMPTY, 1);
    ai.UpdateState(0.25f);
    // The second SetState asks for the current state, so the time is not restarted: 0.25 + 0.25.
    // Both values are exact in binary, which allows a plain equality.
    EXPECT_EQ(ai.StateTime(), 0.5f);
    EXPECT_EQ(ai.PreviousStateId(), 0);
    ai.SetState(CStateTestAI::STATE_IDLE);
    EXPECT_EQ(ai.StateTime(), 0.0f);
    EXPECT_EQ(ai.PreviousStateId(), CStateTestAI::STATE_EMPTY);
    // Entering the current row again leaves no previous state.
    ai.SetStateFromInfo(ai.StateInfo(CStateTestAI::STATE_IDLE));
    // This differs from SetState, which keeps the previous id when the current state is asked for
    // again.
    EXPECT_EQ(ai.PreviousStateId(), 0);
    // Idle's row carries no flags, so even a mask of all bits finds nothing.
    EXPECT_TRUE(ai.HasAnyStateFlags(~0u) == false);
    ai.SetState("High");
    // One shared bit is enough for a match, and the flags are those of the current row.
    EXPECT_TRUE(ai.HasAnyStateFlags(0x40000000));
    EXPECT_FALSE(ai.HasAnyStateFlags(0x20000000));
}

// A class without state tables keeps any id asked for, and never schedules.
TEST(BaseAIState, AClassWithoutStatesStoresTheIdAskedFor)
{
    class CNotingPlainAI : public CBaseAI
    {
    public:
        // Keeps the cause number and its data as text. The data is read as a C string, because a
        // state change passes the name of the state left; the string is copied, so nothing hangs
        // on the pointer afterwards.
        void HandleCause(short cause, CActor*, const void* data) override
        {
            m_Causes.push_back(std::to_string(cause) + ":" + static_cast<const char*>(data));
        }
        Log m_Causes;
    } ai;
    EXPECT_EQ(ai.SetState(7), 1);
    EXPECT_EQ(ai.StateId(), 7);
    EXPECT_EQ(ai.m_pStateInfo, nullptr);
    // No row was left, so the name after the colon is empty.
    EXPECT_EQ(ai.m_Causes, Log{"49:"});
    ai.UpdateState(0.1f);
    // Without a row the update returns before it adds to the time, even though an id is set.
    EXPECT_EQ(ai.StateTime(), 0.0f);
    // By name there is no such fallback.
    EXPECT_EQ(ai.SetState("Attack"), 0);
    EXPECT_EQ(ai.SetState((const char*)nullptr, 1), 0);
    EXPECT_EQ(ai.StateId(), 7);
    // Still the one cause from SetState(7): the two refused calls by name raised none.
    EXPECT_EQ(ai.m_Causes.size(), 1u);
}

TEST(BaseAIScheduler, OneTaskPerSixtiethRoundRobinMovingOnOnlyWhenDone)
{
    CStateTestAI ai;
    ai.SetState("Idle");
    Taken(ai);
    // One slice exactly, so each update runs a single task.
    const float frame = 1.0f / 60.0f;
    Log         tasks;
    for (int i = 0; i < 3; ++i)
    {
        ai.UpdateState(frame);
        Log log = Taken(ai);
        // Asserted because log[1] is read below: one advance and one task.
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[0], "advance Idle");
        tasks.push_back(log[1]);
    }
    // The place in the list is kept between updates and wraps at its end, so Idle's two tasks
    // alternate.
    EXPECT_EQ(tasks, (Log{"A", "B", "A"}));
    // An answer of 0 means the task is not done. After A, B, A the next in line is B, and it is
    // run again on each update without moving on to A.
    ai.m_TaskAnswers['B'] = 0;
    for (int i = 0; i < 3; ++i)
        ai.UpdateState(frame);
    EXPECT_EQ(Taken(ai), (Log{"advance Idle", "B", "advance Idle", "B", "advance Idle", "B"}));
}

TEST(BaseAIScheduler, SlicesFollowTheFrameTime)
{
    // The first slice runs even for a time of 0. After each slice 1/60 s is taken off, and another
    // follows while more than 1/120 s remains. For 0.05 s that leaves 0.033, then 0.017, then
    // nothing, so three tasks run. The rows a hair to either side of the half slice pin down the
    // rounding.
    const struct
    {
        float dt;
        Log   tasks;
    } cases[] = {
        {1.0f / 60.0f, {"A"}},
        {1.0f / 30.0f, {"A", "B"}},
        {0.05f, {"A", "B", "A"}},
        {0.1f, {"A", "B", "A", "B", "A", "B"}},
        {0.005f, {"A"}},
        {0.0f, {"A"}},
        // A slice is 1/60 s, and slices go on while more than 1/120 s is left.
        {1.0f / 60.0f + 1.0f / 120.0f - 1e-4f, {"A"}},
        {1.0f / 60.0f + 1.0f / 120.0f + 1e-4f, {"A", "B"}},
        {2.0f / 60.0f + 1.0f / 120.0f - 1e-4f, {"A", "B"}},
        {2.0f / 60.0f + 1.0f / 120.0f + 1e-4f, {"A", "B", "A"}},
    };
    for (const auto& c : cases)
    {
        // A new AI per row, since the place in the task list would otherwise carry over and not
        // start at A.
        CStateTestAI ai;
        ai.SetState("Idle");
        Taken(ai);
        ai.UpdateState(c.dt);
        // The advance comes once per update and before the tasks, however many slices follow.
        Log expected{"advance Idle"};
        expected.insert(expected.end(), c.tasks.begin(), c.tasks.end());
        EXPECT_EQ(Taken(ai), expected) << c.dt;
    }
}

TEST(BaseAIScheduler, EmptyOrMissingListsRunOnlyTheAdvance)
{
    for (const char* state : {"Empty", "NoTask"})
    {
        CStateTestAI ai;
        ai.SetState(state);
        Taken(ai);
        ai.UpdateState(0.1f);
        ai.UpdateState(0.1f);
        const std::string advance = std::string("advance ") + state;
        EXPECT_EQ(Taken(ai), (Log{advance, advance})) << state;
        // With no tasks to run, the full frame time still counts towards the state.
        EXPECT_FLOAT_EQ(ai.StateTime(), 0.2f);
    }
    // No row: nothing, not even the time.
    CStateTestAI none;
    none.UpdateState(0.1f);
    EXPECT_TRUE(Taken(none).empty());
    EXPECT_EQ(none.StateTime(), 0.0f);
}

TEST(BaseAIScheduler, AfterAChangeWithinTheUpdateTheCursorStaysAtTheNewListsStart)
{
    CStateTestAI ai;
    ai.SetState("Idle");
    // Task A now switches the AI to Other while the scheduler is inside Idle's list.
    ai.m_ChangeOnTask['A'] = CStateTestAI::STATE_OTHER;
    Taken(ai);
    ai.UpdateState(0.05f); // three slices
    // The first slice runs A and changes the state; the two left over both run C, because the
    // place in the new list does not move until this update is over. There is no "advance Other"
    // yet, as the advance was already done for Idle.
    EXPECT_EQ(Taken(ai), (Log{"advance Idle", "A", "exit Idle", "setup Other", "cause Idle", "C", "C"}));
    ai.UpdateState(1.0f / 60.0f);
    ai.UpdateState(1.0f / 60.0f);
    // The next update starts at C once more and only then moves on, so C runs three times before D
    // does.
    EXPECT_EQ(Taken(ai), (Log{"advance Other", "C", "advance Other", "D"}));
}

// A change to a state whose list is empty, or that has none, ends the
// update's slices instead of running the end of the list.
TEST(BaseAIScheduler, AChangeToAStateWithoutTasksEndsTheSlices)
{
    for (int to : {CStateTestAI::STATE_EMPTY, CStateTestAI::STATE_NOTASK})
    {
        CStateTestAI ai;
        ai.SetState("Idle");
        ai.m_ChangeOnTask['A'] = to;
        Taken(ai);
        // Time for six slices: the first changes the state and the other five are dropped, as
        // there is no task to run.
        ai.UpdateState(0.1f);
        const std::string name = ai.StateName();
        EXPECT_EQ(Taken(ai), (Log{"advance Idle", "A", "exit Idle", "setup " + name, "cause Idle"})) << name;
        ai.UpdateState(0.1f);
        EXPECT_EQ(Taken(ai), Log{"advance " + name});
    }
}

class BaseAIUpdate : public ::testing::Test
{
protected:
    // Declared before the guard that installs it, so the game outlives its own installation.
    CTestGame  m_Game;
    ScopedGame m_Installed{m_Game};
};

TEST_F(BaseAIUpdate, OnlyALiveShownTurnedOnAIWithAnUpdatedModeThinks)
{
    // Each row takes an AI that would think and changes one thing, so a silent log can be blamed
    // on that. The player flag lifts the conditions: the last two rows would be silent without it.
    // RemoveBehaviour hands the health record back, so that row deletes it.
    const struct
    {
        const char* what;
        void (*change)(CStateTestAI&);
        bool thinks;
    } cases[] = {
        {"awake", [](CStateTestAI&) {}, true},
        {"dead", [](CStateTestAI& ai) { CActorHealth::Find(ai)->m_Health = 0.0f; }, false},
        {"without health", [](CStateTestAI& ai) { delete ai.RemoveBehaviour(CActorHealth::Find(ai)); }, false},
        {"hidden", [](CStateTestAI& ai) { ai.AddPublicSetting(CActor::PUBLIC_HIDDEN); }, false},
        {"turned off", [](CStateTestAI& ai) { ai.m_PublicSettings |= CActor::PUBLIC_OFF; }, false},
        {"mode not updated", [](CStateTestAI& ai) { ai.SetModeUpdated(0); }, false},
        {"dead player",
         [](CStateTestAI& ai)
         {
             ai.m_TypeFlags |= CBaseAI::TYPE_PLAYER;
             CActorHealth::Find(ai)->m_Health = 0.0f;
         },
         true},
        {"hidden player without a mode",
         [](CStateTestAI& ai)
         {
             ai.m_TypeFlags |= CBaseAI::TYPE_PLAYER;
             ai.AddPublicSetting(CActor::PUBLIC_HIDDEN);
             ai.SetModeUpdated(0);
         },
         true},
    };
    for (const auto& c : cases)
    {
        auto ai = AwakeAI<CStateTestAI>();
        ai->SetState("Idle");
        // Done after the state is entered, so that the AI has a state to run and silence comes
        // from the change alone.
        c.change(*ai);
        Taken(*ai);
        ai->Update(1.0f / 60.0f);
        EXPECT_EQ(Taken(*ai), c.thinks ? (Log{"advance Idle", "A"}) : Log{}) << c.what;
    }
    // No mode record at all.
    CStateTestAI unmoded;
    // Health is written directly so that the AI is alive and lacks nothing but a mode.
    CActorHealth::AddHealthInfo(unmoded)->m_Health = 5.0f;
    unmoded.SetState("Idle");
    Taken(unmoded);
    unmoded.Update(1.0f / 60.0f);
    EXPECT_TRUE(Taken(unmoded).empty());
}

TEST_F(BaseAIUpdate, BrainDeadAIsAreKeptIdleInsteadOfThinking)
{
    // The flag is static and shared by all AIs; left at 1 it would stop AIs in later tests from
    // thinking.
    ScopedGlobal<int> brainDead{CBaseAI::m_BrainDead, 1};
    auto              ai = AwakeAI<CStateTestAI>();
    ai->SetState("Idle");
    Taken(*ai);
    for (int frame = 0; frame < 2; ++frame)
    {
        // Set again on each frame, so the update has to force the mode back every time and not
        // just once.
        ai->SetMode("Walk");
        ai->Update(1.0f / 60.0f);
        // This is the mode, not the state of the same name, which was entered above and stays in
        // place without being run.
        EXPECT_STREQ(ai->ModeName(), "Idle") << frame;
    }
    EXPECT_TRUE(Taken(*ai).empty());
    // A player thinks all the same.
    ai->m_TypeFlags |= CBaseAI::TYPE_PLAYER;
    ai->SetMode("Walk");
    ai->Update(1.0f / 60.0f);
    // For a player the flag changes nothing: the mode is left alone and the state runs.
    EXPECT_STREQ(ai->ModeName(), "Walk");
    EXPECT_EQ(Taken(*ai), (Log{"advance Idle", "A"}));
}

// Notes a timer's time when the actor's behaviours update.
const char StateTestReaderId = 0;
// Holds references to the timer and the log, so both must be alive whenever the actor is updated.
// It is registered under the address of StateTestReaderId; the value stored there plays no part.
class CStateTestTimeReader : public CActorBehaviour
{
public:
    CStateTestTimeReader(const CAITimer& timer, Log& log)
        : CActorBehaviour(KIND_UPDATED, &StateTestReaderId, 0), m_Timer(timer), m_Log(log)
    {
    }
    // to_string writes six decimals, hence entries such as "behaviour 0.500000".
    void Update(CActor&, float) override { m_Log.push_back("behaviour " + std::to_string(m_Timer.TimeElapsed())); }
    const CAITimer& m_Timer;
    Log&            m_Log;
};

// The state machine thinks before the timers are ticked, and the game
// actor's update (its behaviours) sees them ticked.
TEST_F(BaseAIUpdate, ThinkingThenAccessoriesAndTimersThenTheGameActor)
{
    auto     ai = AwakeAI<CStateTestAI>();
    CAITimer stopwatch;
    stopwatch.SetType(CAITimer::COUNT_UP);
    stopwatch.Start();
    ai->AddAITimer(&stopwatch);
    // A null entry must not stop the timers or crash the update.
    ai->AddAITimer(nullptr); // skipped
    ai->AddBehaviour(new CStateTestTimeReader(stopwatch, ai->m_Log));
    CAIAccessory gun;
    gun.SetOwner(ai.get(), -1);
    ai->AddPublicSetting(CActor::PUBLIC_NOT_RENDERED); // what the gun's sync copies
    ai->m_Accessories[1].m_pAccessory = &gun;
    ai->m_Accessories[1].m_Active     = 1;
    // The same gun again, in a slot that is not active.
    ai->m_Accessories[2].m_pAccessory = &gun; // inactive
    ai->m_HasAccessories              = 1;
    ai->SetState("Idle");
    Taken(*ai);
    ai->Update(0.5f);
    ai->Update(0.25f);
    const Log log = Taken(*ai);
    // 0.5 s makes 30 slices and 0.25 s makes 15. Each update logs its advance, its tasks and one
    // behaviour entry, 49 in all, so the first behaviour entry is at 31 and the second advance at
    // 32.
    ASSERT_EQ(log.size(), 2u + 30u + 1u + 15u + 1u);
    EXPECT_EQ(log[0], "advance Idle");
    // The behaviour already sees the full 0.5 s, so the timers were ticked before it; a later tick
    // would have given 0 here.
    EXPECT_EQ(log[31], "behaviour 0.500000");
    EXPECT_EQ(log[32], "advance Idle");
    EXPECT_EQ(log.back(), "behaviour 0.750000");
    // The flag was set on the AI alone, so it can have reached the gun only by the accessory
    // update.
    EXPECT_TRUE(gun.m_PublicSettings & CActor::PUBLIC_NOT_RENDERED);
    EXPECT_FLOAT_EQ(stopwatch.TimeElapsed(), 0.75f);
}

TEST_F(BaseAIUpdate, TheTemporaryDestinationTimerMayEndBelowZero)
{
    auto ai                         = AwakeAI<CStateTestAI>();
    ai->m_TemporaryDestinationTimer = 0.1f;
    ai->Update(0.25f);
    // One update takes off the whole frame time: 0.1 - 0.25 = -0.15, with no clamp at 0. The next
    // one leaves it there, because the timer runs down only while above 0. Code that asks whether
    // it has ended must therefore test for 0 or less. No state is entered here, so the countdown
    // does not depend on one.
    EXPECT_FLOAT_EQ(ai->m_TemporaryDestinationTimer, -0.15f);
    ai->Update(0.25f);
    EXPECT_FLOAT_EQ(ai->m_TemporaryDestinationTimer, -0.15f);
}
} // namespace
