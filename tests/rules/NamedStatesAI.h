// A test AI on any AI class whose states are named rows that do nothing; it
// notes each state-change cause as "left>entered", and who shot at it.
#pragma once

#include "ai/BaseAI.h"

#include <string>
#include <vector>

// Deriving from the template argument puts the same states and notes on whichever AI class is
// under test.
template <class Base> class CNamedStatesAI : public Base
{
public:
    // The values must equal the ids in the first column of Rows.
    enum
    {
        STATE_IDLE       = 1,
        STATE_PATROL     = 3,
        STATE_TAKE_COVER = 8,
        STATE_RUN        = 10,
    };

    // The closing row with id 0 and a null name ends the table and is not part of the 11 that
    // StateCount gives.
    static inline const CActorModeInfo Rows[] = {
        {1, "Idle", nullptr, nullptr, nullptr, 0, 0, nullptr},
        {2, "DoNothing", nullptr, nullptr, nullptr, 0, 0, nullptr},
        {3, "Patrol", nullptr, nullptr, nullptr, 0, 0, nullptr},
        {4, "PatrolFromCover", nullptr, nullptr, nullptr, 0, 0, nullptr},
        {5, "FollowPath", nullptr, nullptr, nullptr, 0, 0, nullptr},
        {6, "HoldPosition", nullptr, nullptr, nullptr, 0, 0, nullptr},
        {7, "Attack", nullptr, nullptr, nullptr, 0, 0, nullptr},
        {8, "TakeCover", nullptr, nullptr, nullptr, 0, 0, nullptr},
        {9, "Custom", nullptr, nullptr, nullptr, 0, 0, nullptr},
        {10, "Run", nullptr, nullptr, nullptr, 0, 0, nullptr},
        {11, "Goto", nullptr, nullptr, nullptr, 0, 0, nullptr},
        {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
    };
    static inline const CActorModeHierarchy Node{Rows, nullptr};

    int                        StateCount() const override { return 11; }
    const CActorModeInfo*      StateTable() const override { return Rows; }
    const CActorModeHierarchy* StateHierarchy() const override { return &Node; }

    void HandleCause(short cause, CActor* other, const void* data) override
    {
        // The data is the name of the state left, and StateName already gives the one entered, so
        // going from Idle to Run is noted as "Idle>Run". The note is made before Base reacts,
        // which keeps any further change it makes later in the list.
        if (cause == CAUSE_STATE_CHANGE)
            m_Changes.push_back(std::string(static_cast<const char*>(data)) + ">" + this->StateName());
        Base::HandleCause(cause, other, data);
    }

    // Base is not called, so its own reaction to shots does not run. Only addresses are kept, so a
    // shooter must outlive the checks.
    void HandleBeingShotAt(const CActor& shooter) override { m_ShotAtBy.push_back(&shooter); }

    std::vector<std::string>   m_Changes;
    std::vector<const CActor*> m_ShotAtBy;
};
