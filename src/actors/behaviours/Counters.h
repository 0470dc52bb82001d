// Numbered integer counters (from 1) that raise cause 17 whenever a change
// is asked of them. A held counter does not change.
#pragma once

#include "actors/ActorBehaviour.h"

#include <vector>

class CCounters : public CActorBehaviour
{
public:
    static const char  m_IdPlaceholder;
    static const void* m_Id;

    struct CCounter
    {
        int held;
        int value;
    };
    // The data of cause 17.
    struct CChange
    {
        int  n;
        int  oldValue;
        int  newValue;
        bool operator==(const CChange&) const = default;
    };

    CCounters() : CActorBehaviour(KIND_RECORD, m_Id, 0) {}

    static CCounters* AddCounters(CActor& actor);
    static CCounters* Find(const CActor& actor);
    // Counter numbers below 1 are refused.
    static void AddToActorCounter(CActor& actor, int n, int delta);
    static void SetActorCounter(CActor& actor, int n, int value);
    static void ToggleActorCounter(CActor& actor, int n);
    // n = 0 means every counter.
    static void HoldActorCounter(CActor& actor, int n);
    static void ReleaseActorCounter(CActor& actor, int n);

    void Resize(int count);
    // n = 0 applies to every counter; numbers outside 1..size are refused.
    void Reset(int n);
    void Hold(int n);
    void Release(int n);
    // The value of counter n, 0 when there is none.
    int Value(int n) const { return n >= 1 && n <= int(m_Counters.size()) ? m_Counters[n - 1].value : 0; }

    void  HandleOn(CActor&) override { Release(0); }
    void  HandleOff(CActor&) override { Hold(0); }
    void  HandleReset(CActor&) override { Reset(0); }
    char* Summarize(char* buffer, int size) const override;

    std::vector<CCounter> m_Counters;

private:
    enum ChangeKind : s32
    {
        CHANGE_ADD,
        CHANGE_SET,
        CHANGE_TOGGLE
    };
    static void             Change(CActor& actor, int n, ChangeKind kind, int amount);
    void                    GrowFor(int n);
    template <class F> void ForCounters(int n, F f);
};
