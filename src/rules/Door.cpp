/*
 * Splits a door into a logical state and a movement. OpenDoor and CloseDoor check and change the
 * state, then leave the motion to a mode whose setup steers the path follower and whose advance
 * returns to idle on arrival. A door without a follower still changes state but does not move.
 */
#include "rules/Door.h"

#include "data/TextFileParser.h"
#include "world/PathFollower.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CDoor::MemberProperties[] = {
           {"DSta", CProperty::TYPE_INT, int(offsetof(CDoor, m_DSta)), nullptr},
           {"LSta", CProperty::TYPE_INT, int(offsetof(CDoor, m_LSta)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
CDoor& Door(CActor& a) { return static_cast<CDoor&>(a); }

// The mode table takes plain function pointers, so these forward to the virtual methods and an
// override in a derived door still runs.
void DoorSetupIdleThunk(CActor& a) { Door(a).SetupIdleMode(); }
void DoorSetupCloseThunk(CActor& a) { Door(a).SetupCloseMode(); }
void DoorAdvanceCloseThunk(CActor& a, float dt) { Door(a).AdvanceCloseMode(dt); }
void DoorExitCloseThunk(CActor& a) { Door(a).ExitCloseMode(); }
void DoorSetupOpenThunk(CActor& a) { Door(a).SetupOpenMode(); }
void DoorAdvanceOpenThunk(CActor& a, float dt) { Door(a).AdvanceOpenMode(dt); }
void DoorExitOpenThunk(CActor& a) { Door(a).ExitOpenMode(); }
} // namespace

const CActorModeInfo CDoor::m_ModeTable[] = {
    {MODE_IDLE, "Idle", &DoorSetupIdleThunk, nullptr, nullptr, 0, 0, nullptr},
    {MODE_CLOSE, "Close", &DoorSetupCloseThunk, &DoorAdvanceCloseThunk, &DoorExitCloseThunk, 0, 0, nullptr},
    {MODE_OPEN, "Open", &DoorSetupOpenThunk, &DoorAdvanceOpenThunk, &DoorExitOpenThunk, 0, 0, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CDoor::m_ModeHierarchy{m_ModeTable, nullptr};

bool CDoor::ParseProperty(CTextFileParser& parser)
{
    return parser.GetProperty(this, MemberProperties) || CActor::ParseProperty(parser);
}

void CDoor::Setup()
{
    CActor::Setup();
    if (CPathFollower* follower = CPathFollower::Find(*this))
    {
        follower->Pause();
        // Places the door without any motion, so DSta must be loaded before this. Its default of 0
        // means open, which puts a door without the property at the last node.
        follower->WarpToNode(m_DSta == STATE_OPEN ? follower->LastNode() : 0);
    }
    SetMode(MODE_IDLE);
}

int CDoor::OpenDoor()
{
    if (m_DSta != STATE_CLOSED || m_LSta != LOCK_UNLOCKED)
        return 0;
    SetMode(MODE_OPEN);
    m_DSta = STATE_OPEN;
    return 1;
}

int CDoor::CloseDoor()
{
    // A locked open door still closes.
    if (m_DSta != STATE_OPEN)
        return 0;
    // The state is already open while the door is still opening, so a close request in
    // mid-movement is accepted and turns it round.
    SetMode(MODE_CLOSE);
    m_DSta = STATE_CLOSED;
    return 1;
}

int CDoor::LockDoor()
{
    // A loaded value of 2 is refused here and by UnlockDoor, while OpenDoor wants exactly 0, so
    // these methods cannot open such a door.
    if (m_LSta >= LOCK_LOCKED)
        return 0;
    m_LSta = LOCK_LOCKED;
    return 1;
}

int CDoor::UnlockDoor()
{
    if (m_LSta != LOCK_LOCKED)
        return 0;
    m_LSta = LOCK_UNLOCKED;
    return 1;
}

void CDoor::SetupOpenMode()
{
    if (CPathFollower* follower = CPathFollower::Find(*this))
    {
        follower->Unpause();
        follower->SetForward(1);
        follower->SetPauseNode(follower->LastNode());
    }
}

void CDoor::SetupCloseMode()
{
    if (CPathFollower* follower = CPathFollower::Find(*this))
    {
        follower->Unpause();
        follower->SetForward(0);
        follower->SetPauseNode(0);
    }
}

void CDoor::AdvanceOpenMode(float)
{
    const CPathFollower* follower = CPathFollower::Find(*this);
    // Tests only the pause node chosen in the mode's setup, which is why closing can share it.
    // Without a follower the mode stays as it is.
    if (follower && follower->m_PauseNodeReached)
        SetMode(MODE_IDLE);
}

void CDoor::AdvanceCloseMode(float dt) { AdvanceOpenMode(dt); }
