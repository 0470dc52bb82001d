// A test-only AI in two layers, each with its own state table, whose rows
// note every set-up, advance, exit and task into the actor's log. Tasks
// answer what the test asks of them; one changes the state on its way.
#pragma once

#include "actors/ActorMode.h"
#include "ai/BaseAI.h"

#include <map>
#include <new>
#include <string>
#include <vector>

// The lower of the two layers. The table rows point to static functions that turn the actor back
// into this class and write to its log, so a test reads the order of events from m_Log.
class CStateTestBaseAI : public CBaseAI
{
public:
    enum
    {
        STATE_IDLE   = 1, // tasks A, B
        STATE_WALK   = 2, // redefined by the derived layer
        STATE_SLEEP  = 3, // absent in the derived layer
        STATE_LOW    = 4, // priority 0
        STATE_HIGH   = 5, // priority 5
        STATE_EMPTY  = 6, // an empty task list
        STATE_OTHER  = 7, // tasks C, D
        STATE_SAME   = 8, // priority 5
        STATE_NOTASK = 9, // no task list at all
    };

    // Returns null instead of throwing when memory runs out.
    static CActor* Make() { return new (std::nothrow) CStateTestBaseAI; }

    // Each class has its own record linked to its parent's, and the override below returns it.
    // Without one a derived actor would pass for its base.
    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBaseAI::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // The cast is unchecked, so the row functions may be used only in tables of actors of this
    // class or derived from it.
    static CStateTestBaseAI& Of(CActor& a) { return static_cast<CStateTestBaseAI&>(a); }
    void                     Note(const std::string& what) { m_Log.push_back(what); }

    // Row functions: note the row's name.
    template <char Letter> static int Task(CActor& a)
    {
        CStateTestBaseAI& ai = Of(a);
        // Noted before any state change, so in the log the task comes ahead of the exit and set-up
        // notes its change causes.
        ai.Note(std::string(1, Letter));
        auto change = ai.m_ChangeOnTask.find(Letter);
        if (change != ai.m_ChangeOnTask.end())
        {
            // The target is copied out and the entry erased before SetState. Erasing makes the
            // iterator invalid, and a task run again during the change must not change the state a
            // second time.
            const int to = change->second;
            ai.m_ChangeOnTask.erase(change);
            ai.SetState(to);
        }
        // Looked up after the change, so a task that switched state still gives the answer set for
        // its letter, or 1.
        auto answer = ai.m_TaskAnswers.find(Letter);
        return answer == ai.m_TaskAnswers.end() ? 1 : answer->second;
    }
    // Set-up, advance and exit are shared by the rows, so the name in the note is the actor's
    // current StateName at the moment of the call.
    static void Setup(CActor& a) { Of(a).Note(std::string("setup ") + Of(a).StateName()); }
    static void Advance(CActor& a, float) { Of(a).Note(std::string("advance ") + Of(a).StateName()); }
    static void Exit(CActor& a) { Of(a).Note(std::string("exit ") + Of(a).StateName()); }

    static inline const ModeTaskFunction TasksAB[] = {&Task<'A'>, &Task<'B'>, nullptr};
    static inline const ModeTaskFunction TasksCD[] = {&Task<'C'>, &Task<'D'>, nullptr};
    // A list holding only its end mark, which is a different case from the null list of
    // STATE_NOTASK.
    static inline const ModeTaskFunction NoTasks[] = {nullptr};

    // A row with id 0 closes the table. STATE_SAME has no functions and so leaves no set-up,
    // advance or exit notes; it shares priority 5 with STATE_HIGH.
    static inline const CActorModeInfo Rows[] = {
        {STATE_IDLE, "Idle", &Setup, &Advance, &Exit, 0, 0, TasksAB},
        {STATE_WALK, "Walk", &Setup, &Advance, &Exit, 0, 0, nullptr},
        {STATE_SLEEP, "Sleep", &Setup, &Advance, &Exit, 0, 0, nullptr},
        {STATE_LOW, "Low", &Setup, &Advance, &Exit, 0, 0x20000000, nullptr},
        {STATE_HIGH, "High", &Setup, &Advance, &Exit, 5, 0x40000000, nullptr},
        {STATE_EMPTY, "Empty", &Setup, &Advance, &Exit, 0, 0, NoTasks},
        {STATE_OTHER, "Other", &Setup, &Advance, &Exit, 0, 0, TasksCD},
        {STATE_SAME, "Same", nullptr, nullptr, nullptr, 5, 0, nullptr},
        {STATE_NOTASK, "NoTask", &Setup, &Advance, &Exit, 0, 0, nullptr},
        {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
    };
    // No parent: the search through the layers ends here.
    static inline const CActorModeHierarchy Node{Rows, nullptr};

    // Two animation modes, so that "Idle" can be asked by name.
    static inline const CActorModeInfo Modes[] = {
        {1, "Idle", nullptr, nullptr, nullptr, 0, 0, nullptr},
        {2, "Walk", nullptr, nullptr, nullptr, 0, 0, nullptr},
        {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
    };
    const CActorModeInfo* ModeTable() const override { return Modes; }

    // Counts the rows without the closing one and must be kept in step with the table.
    int                        StateCount() const override { return 9; }
    const CActorModeInfo*      StateTable() const override { return Rows; }
    const CActorModeHierarchy* StateHierarchy() const override { return &Node; }

    // With m_Vetoed at its default of -1 no listed state is refused.
    bool CanChangeToState(int id) override { return id != m_Vetoed; }
    void HandleCause(short cause, CActor* other, const void* data) override
    {
        // Only for this cause is data read as a C string; for others it may be something else.
        if (cause == CAUSE_STATE_CHANGE)
            Note(std::string("cause ") + static_cast<const char*>(data));
        CBaseAI::HandleCause(cause, other, data);
    }
    // Keeps the victim's address in order of arrival and does not call the base class.
    void HandleNotificationOfDamage(const CBaseAI& victim, const CDamageInfo&) override { m_Hurt.push_back(&victim); }

    std::vector<std::string>    m_Log;
    std::map<char, int>         m_TaskAnswers;  // 1 unless given
    std::map<char, int>         m_ChangeOnTask; // the state a task changes to, once
    int                         m_Vetoed = -1;
    std::vector<const CBaseAI*> m_Hurt;
};

class CStateTestAI : public CStateTestBaseAI
{
public:
    static CActor* Make() { return new (std::nothrow) CStateTestAI; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CStateTestBaseAI::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // Only the differences from the layer below: walk is renamed "Run" and loses nothing else,
    // while sleep is marked withdrawn. States not listed are left to the parent table.
    static inline const CActorModeInfo Rows[] = {
        {STATE_WALK, "Run", &Setup, &Advance, &Exit, 0, 0, nullptr},
        {STATE_SLEEP, "Sleep", &Setup, &Advance, &Exit, 0, CActorModeInfo::FLAG_WITHDRAWN, nullptr},
        {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
    };
    // Links this table to the base layer's, which is how the other seven states stay reachable.
    static inline const CActorModeHierarchy Node{Rows, &CStateTestBaseAI::Node};

    // This layer's own two rows only, not the base's nine.
    int                        StateCount() const override { return 2; }
    const CActorModeInfo*      StateTable() const override { return Rows; }
    const CActorModeHierarchy* StateHierarchy() const override { return &Node; }
};
