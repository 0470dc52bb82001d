/*
 * Gives the base enemy AI ten extra poses for staged scenes. Each pose is a mode whose row calls
 * the idle methods through the thunks, so the rows differ only in id and name. Modes and states
 * not listed here come from the CBaseEnemyAI hierarchies that the tables are chained to.
 */
#include "enemies/ambient/Thespian.h"

#include "data/TextFileParser.h"

namespace
{
// The poses keep the base enemy's idle behaviour; only the animation differs.
void SetupPoseThunk(CActor& a) { static_cast<CThespian&>(a).SetupIdleMode(); }
void AdvancePoseThunk(CActor& a, float dt) { static_cast<CThespian&>(a).AdvanceIdleMode(dt); }
void ExitPoseThunk(CActor& a) { static_cast<CThespian&>(a).ExitIdleMode(); }
} // namespace

// The id counts from MODE_CINEMA1 and the name is pasted from the number: row 10 gives 22 + 10 - 1
// = 31, which is MODE_CINEMA10, and "Cinema10".
#define POSE_ROW(n)                                                                                                    \
    {                                                                                                                  \
        CThespian::MODE_CINEMA1 + (n)-1, "Cinema" #n, &SetupPoseThunk, &AdvancePoseThunk, &ExitPoseThunk, 300, 0,      \
            nullptr                                                                                                    \
    }
const CActorModeInfo CThespian::m_ModeTable[] = {
    POSE_ROW(1),
    POSE_ROW(2),
    POSE_ROW(3),
    POSE_ROW(4),
    POSE_ROW(5),
    POSE_ROW(6),
    POSE_ROW(7),
    POSE_ROW(8),
    POSE_ROW(9),
    POSE_ROW(10),
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
#undef POSE_ROW
const CActorModeHierarchy CThespian::m_ModeHierarchy{m_ModeTable, &CBaseEnemyAI::m_ModeHierarchy};

// Holds only the end row, so it adds no state to the base's.
const CActorModeInfo CThespian::m_StateTable[] = {
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CThespian::m_StateHierarchy{m_StateTable, &CBaseEnemyAI::m_StateHierarchy};

const CProperty CThespian::MemberProperties[] = {
    {nullptr, 0, 0, nullptr},
};

CThespian::~CThespian() {}

bool CThespian::ParseProperty(CTextFileParser& parser)
{
    if (parser.GetProperty(this, MemberProperties))
        return true;
    return CBaseEnemyAI::ParseProperty(parser);
}

void CThespian::Begin()
{
    CBaseEnemyAI::Begin();
    // A thespian sent somewhere walks there without first being taken as
    // unable to reach it.
    m_PathComplete = 1;
}
