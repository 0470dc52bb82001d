/*
 * Steps a time along a path and turns it into node numbers, pauses and, in the precise follower,
 * actor motion. There Update first does a pending Start, then asks CheckAdvanceTime how long the
 * step will be, reads the spline that far ahead, writes velocity and movement, and only then moves
 * m_Time. Comparing the nodes before and after the step fills m_ArrivedAtNode and
 * m_DepartedFromNode, which Update turns into causes. SetTime raises m_TimeSet, so a paused
 * precise follower still makes one step of length 0 that puts its actor at the new time.
 */
#include "world/PathFollower.h"

#include "actors/Actor.h"
#include "actors/behaviours/PlatformBehaviour.h"
#include "collision/BasicPhysics.h"
#include "data/CauseTypes.h"
#include "data/GameServices.h"
#include "game/level/Level.h"
#include "world/Path.h"

const char  CPathFollower::m_IdPlaceholder = 0;
const void* CPathFollower::m_Id            = &CPathFollower::m_IdPlaceholder;

CPathFollower* CPathFollower::Find(const CActor& actor)
{
    return static_cast<CPathFollower*>(actor.FindBehaviour(KIND_UPDATED, m_Id));
}

CPathFollower* CPathFollower::AddPathFollower(CActor& actor, CPathFollower* follower)
{
    actor.AddBehaviour(follower);
    return follower;
}

// Bits act in the order written here, so later ones see what earlier ones did. FORWARD with
// BACKWARD ends backward, and INVERT then flips that; PAUSE with TOGGLE_PAUSE (0x28) ends up
// running. HEAD_TOWARDS gets node before -1 is replaced, so for it -1 changes nothing.
void CPathFollower::DoActions(int actions, int node)
{
    if (actions & ACTION_IGNORE_PATH)
        IgnorePath();
    if (actions & ACTION_REMOVE_PATH)
        RemovePath();
    if (actions & ACTION_CLEAR_PAUSE_NODE)
        SetPauseNode(-1);
    if (actions & ACTION_PAUSE)
        Pause();
    if (actions & ACTION_FORWARD)
        SetForward(1);
    if (actions & ACTION_BACKWARD)
        SetForward(0);
    if (actions & ACTION_INVERT)
        SetForward(!m_Forward);
    if (actions & ACTION_HEAD_TOWARDS)
        SetDirectionTowardsNode(node);
    // The pause and the warp share one choice of the next node.
    if (node == -1 && (actions & (ACTION_SET_PAUSE_NODE | ACTION_WARP_TO_NODE)))
        node = NextNode();
    // The pause node is set before the warp, so asking for both with a valid node makes WarpToNode
    // find its target equal to m_PauseNode and pause at once.
    if (actions & ACTION_SET_PAUSE_NODE)
        SetPauseNode(node);
    if (actions & ACTION_WARP_TO_NODE)
        WarpToNode(node);
    if (actions & ACTION_TOGGLE_PAUSE)
        TogglePause();
    else if (actions & ACTION_UNPAUSE)
        Unpause();
}

void CPathFollower::TogglePause()
{
    if (m_Paused)
        Unpause();
    else
        Pause();
}

// The path is borrowed and not deleted here, so it must outlive the follower's use of it.
// Direction, pause state and pause node carry over to the new path.
void CPathFollower::SetPath(const CPath* path)
{
    m_pPath = path;
    SetTime(0.0f);
}

bool CPathFollower::SetPath(const char* name, const CLevel& level)
{
    const CPath* path = level.m_pPaths ? level.m_pPaths->PathWithName(name) : nullptr;
    if (!path)
    {
        GameServices::LogWarning("Could not find path named: '%s'", name ? name : "");
        return false;
    }
    RemovePath();
    SetPath(path);
    return true;
}

void CPathFollower::SetTime(float time)
{
    m_Time    = time;
    m_TimeSet = 1;
}

void CPathFollower::SetPauseNode(int node)
{
    m_PauseNode        = node;
    m_PauseNodeReached = 0;
}

int CPathFollower::LastNode() const { return m_pPath ? m_pPath->LastNodeIndex() : -1; }

CPathFollower* CPathFollower::RemovePathFollower(CActor& actor)
{
    return static_cast<CPathFollower*>(actor.RemoveFirstBehaviour(KIND_UPDATED, m_Id));
}

char* CPathFollower::Summarize(char* buffer, int size) const
{
    if (size <= 0)
        return buffer;
    *buffer = 0;
    return SummaryAppend(buffer, buffer + size, "Path: s:%i a:%i d:%i", m_StartNode + 1, m_CurrentNode + 1,
                         m_DepartureNode + 1);
}

void CPathFollower::Restart()
{
    SetTime(0.0f);
    m_ReachedEnd       = 0;
    m_PauseNodeReached = 0;
    m_Warped           = 0;
}

namespace
{
int Sign(float v) { return v > 0.0f ? 1 : v < 0.0f ? -1 : 0; }
} // namespace

float CPathFollower::TimeUntilStoppedByTarget(float dt) const
{
    if (m_PauseNode == -1 || !m_pPath || !m_pPath->IsPointValid(m_PauseNode))
        return 0.0f;
    const float      next   = m_Forward ? m_Time + dt : m_Time - dt;
    const CPathNode& node   = *m_pPath->GetPoint(m_PauseNode);
    const float      target = m_pPath->IsReturning(m_Time) ? node.m_ReturnArrivalTime : node.m_ArrivalTime;
    if (Sign(target - m_Time) == Sign(target - next))
        return 0.0f;
    const float d = target - m_Time;
    return d < 0.0f ? -d : d;
}

void CPathFollower::Advance(float dt)
{
    float t = m_Forward ? m_Time + dt : m_Time - dt;
    if (!m_pPath || m_Paused || m_IgnoringPath || dt == 0.0f || m_pPath->GetCount() == 0)
        return;
    const float total = m_pPath->m_TotalTime;
    const float stop  = TimeUntilStoppedByTarget(dt);
    if (stop > 0.0f)
    {
        // Landing on the exact arrival time and clearing m_PauseNode makes the pause happen once;
        // after Unpause the follower runs on.
        t                  = m_Forward ? m_Time + stop : m_Time - stop;
        m_PauseNode        = -1;
        m_PauseNodeReached = 1;
        Pause();
    }
    else if (m_pPath->GetType() == CPath::OPEN)
    {
        if (t <= 0.0f)
            t = 0.0f;
        else if (t >= total)
        {
            t            = total;
            m_ReachedEnd = 1;
        }
    }
    else if (total > 0.0f)
    {
        // Closed and ping-pong paths wrap either way; falling to 0 or below
        // is the end.
        if (t <= 0.0f)
        {
            m_ReachedEnd = 1;
            // The remainder can be negative, so one total is added. With total 10, time 0.2 and dt
            // 0.5 backward, t is -0.3 and becomes 9.7; landing exactly on 0 stays 0.
            t            = x_fmod(t, total);
            if (t < 0.0f)
                t += total;
        }
        else if (t >= total)
            t = x_fmod(t, total);
    }
    else
        t = 0.0f;
    SetTime(t);
}

float CPathFollower::CheckAdvanceTime(float dt)
{
    if (!m_pPath || m_Paused || m_IgnoringPath || dt <= 0.0f)
        return 0.0f;
    const float stop = TimeUntilStoppedByTarget(dt);
    if (stop > 0.0f)
        return stop;
    if (m_pPath->GetType() == CPath::OPEN)
    {
        const float t = m_Forward ? m_Time + dt : m_Time - dt;
        if (t <= 0.0f)
            return m_Time + 0.001f;
        // The extra 0.001 carries the step just past the end, where Advance clamps it and sets
        // m_ReachedEnd; rounding could otherwise leave t short of the total. With total 10, time
        // 9.8 and dt 0.5 the step is 0.201.
        if (t >= m_pPath->m_TotalTime)
            return (m_pPath->m_TotalTime - m_Time) + 0.001f;
    }
    return dt;
}

// Without a path the outputs are left untouched, so AdvanceMovementAlongLiteralPath fills them
// with the actor's present values first.
void CPathFollower::GetNextPosition(float dt, vector3* position, quaternion* rotation, vector3* scale) const
{
    if (!m_pPath)
        return;
    m_pPath->GetPosition(m_Forward ? m_Time + dt : m_Time - dt, position, rotation, scale);
    if (position)
        *position += m_Offset;
}

// The pair follows rising time, whatever m_Forward says: on the way back of a ping-pong path, from
// is the higher node. NextNode makes the choice by direction.
void CPathFollower::GetSurroundingNodes(int& from, int& to) const
{
    from = to = -1;
    if (!m_pPath || m_pPath->GetCount() == 0)
        return;
    const CPath& path   = *m_pPath;
    const int    last   = path.GetEndIndex();
    const bool   closed = path.GetType() == CPath::CLOSED;
    if (m_Time <= 0.0f)
    {
        from = to = 0;
        return;
    }
    if (m_Time >= path.m_TotalTime)
    {
        from = to = last;
        return;
    }
    if (closed && m_Time >= path.GetPoint(last)->m_DepartureTime)
    {
        from = last;
        to   = 0;
        return;
    }
    for (int i = 0; i <= last; i++)
    {
        const int        j = i < last ? i + 1 : (closed ? 0 : i);
        const CPathNode& a = *path.GetPoint(i);
        const CPathNode& b = *path.GetPoint(j);
        // The span runs from one arrival to the next and includes the stop. If node 1 arrives at 2
        // and departs at 3 and node 2 arrives at 5, time 2.5 gives 1 and 1, and time 4 gives 1 and
        // 2.
        if (a.m_ArrivalTime <= m_Time && m_Time < b.m_ArrivalTime)
        {
            from = i;
            to   = m_Time <= a.m_DepartureTime ? i : j;
            return;
        }
        if (path.GetType() == CPath::PING_PONG && b.m_ReturnArrivalTime <= m_Time && m_Time < a.m_ReturnArrivalTime)
        {
            from = j;
            to   = m_Time <= b.m_ReturnDepartureTime ? j : i;
            return;
        }
    }
}

int CPathFollower::NextNode() const
{
    if (!m_pPath || m_pPath->GetCount() == 0)
        return -1;
    int from, to;
    GetSurroundingNodes(from, to);
    if (from != to)
        return m_Forward ? to : from;
    const int  last   = m_pPath->LastNodeIndex();
    const bool closed = m_pPath->GetType() == CPath::CLOSED;
    int        next   = m_Forward && !m_pPath->IsReturning(m_Time) ? to + 1 : to - 1;
    // Past either end a closed path wraps, while the others turn back. On a path of four nodes a
    // next of 4 becomes 0 when closed and 2 otherwise.
    if (next > last)
        next = closed ? 0 : last - 1;
    if (next < 0)
        next = closed ? last : 1;
    return next;
}

void CPathFollower::WarpToNode(int node)
{
    // A node the path does not have is ignored like -1.
    if (!m_pPath || !m_pPath->IsPointValid(node))
        return;
    m_Warped = 1;
    SetTime(m_pPath->GetPoint(node)->m_ArrivalTime);
    // These follow SetTime because the precise follower's version writes m_CurrentNode itself, and
    // m_ArrivedAtNode too at time 0.
    m_CurrentNode      = node;
    m_ArrivedAtNode    = node;
    m_DepartedFromNode = -1;
    if (node == m_PauseNode)
    {
        Pause();
        m_PauseNode        = -1;
        m_PauseNodeReached = 1;
    }
}

// On a closed path the follower heads the way it would count up to the node.
void CPathFollower::SetDirectionTowardsNode(int node)
{
    if (!m_pPath || node == -1)
        return;
    int from, to;
    GetSurroundingNodes(from, to);
    // On the way back forward means falling node numbers, so the test is reversed. Between nodes 1
    // and 2 on the way out, to is 2: node 3 gives forward and node 1 backward.
    if (m_pPath->GetType() == CPath::PING_PONG && m_pPath->IsReturning(m_Time))
        SetForward(node < to);
    else
        SetForward(node >= to);
}

// ---------------------------------------------------------------- the precise follower

void CPrecisePathFollower::SetTime(float time)
{
    m_Time    = time;
    m_TimeSet = 1;
    if (!m_pPath)
        return;
    m_DepartureNode = -1;
    if (time == 0.0f)
    {
        m_CurrentNode = m_ArrivedAtNode = m_StartNode;
        m_DepartedFromNode              = -1;
    }
    else
        m_CurrentNode = m_pPath->GetSplinePosition(time, nullptr, nullptr, nullptr);
}

// Without snapping, the whole path is carried to the actor: an actor at x 5 with node 0 at x 2
// gets an offset of 3 along x, which GetNextPosition adds from then on. With snapping the actor
// goes to the nearest node and the offset is zero.
void CPrecisePathFollower::Start(CActor& actor)
{
    if (!m_pPath || m_pPath->GetCount() == 0)
        return;
    vector3    p = actor.m_Position;
    quaternion q =
        actor.m_Rotation.m_UsesQuaternion ? actor.m_Rotation.m_Quaternion : quaternion(actor.m_Rotation.m_Angles);
    const bool snap = m_pPath->m_SnapToPath != 0;
    m_StartNode     = snap ? m_pPath->ClosestNodeIndex(p) : 0;
    // m_StartNode has to be set first, because SetTime copies it when the time is 0.
    SetTime(m_pPath->GetPoint(m_StartNode)->m_ArrivalTime);
    m_Offset = snap ? vector3(0.0f, 0.0f, 0.0f) : p - m_pPath->GetPointPosition(m_StartNode);
    if (actor.m_pPhysics)
        actor.m_pPhysics->m_Velocity.Zero();
    actor.m_Movement.Zero();
    m_pPath->GetPosition(m_Time, &p, &q, nullptr);
    if (snap)
        actor.SetPosition(p);
    actor.SetRotation(q);
    SetResetSoon(0);
}

void CPrecisePathFollower::Update(CActor& actor, float dt)
{
    if (!m_pPath)
    {
        EndBehaviour();
        return;
    }
    if (actor.m_PublicSettings & CActor::PUBLIC_HELD)
    {
        if (ResetSoon())
        {
            Start(actor);
            SetResetSoon(0);
        }
        return;
    }
    if (dt <= 0.0f)
        return;
    // Kept so that an arrival raises one cause: a later step that changes no node puts
    // m_ArrivedAtNode back to -1, and -1 raises nothing.
    const int arrived  = m_ArrivedAtNode;
    const int departed = m_DepartedFromNode;
    if (ResetSoon())
    {
        Start(actor);
        SetResetSoon(0);
    }
    const CPlatformBehaviour* platform = CPlatformBehaviour::Find(actor);
    const vector3             sag(0.0f, platform ? -platform->m_Sag.m_Current : 0.0f, 0.0f);
    Advance(actor, dt, platform ? &sag : nullptr);
    if (m_DepartedFromNode != departed && m_DepartedFromNode != -1)
        actor.HandleCause(CAUSE_PATH_DEPARTURE, &actor, nullptr);
    if (m_ArrivedAtNode != arrived && m_ArrivedAtNode != -1)
        actor.HandleCause(CAUSE_PATH_ARRIVAL, &actor, nullptr);
}

void CPrecisePathFollower::Advance(CActor& actor, float dt, const vector3* offset)
{
    if (!m_pPath)
        return;
    if (m_Paused && !m_TimeSet)
    {
        m_ArrivedAtNode = m_DepartedFromNode = -1;
        return;
    }
    AdvanceMovementAlongLiteralPath(actor, m_Paused ? 0.0f : dt, offset);
    // Cleared last, because the step above can set it again through SetTime; left at 1, a paused
    // follower would make a placing step in every update.
    m_TimeSet = 0;
}

void CPrecisePathFollower::AdvanceMovementAlongLiteralPath(CActor& actor, float dt, const vector3* offset)
{
    quaternion q =
        actor.m_Rotation.m_UsesQuaternion ? actor.m_Rotation.m_Quaternion : quaternion(actor.m_Rotation.m_Angles);
    vector3     sc   = actor.m_Scale;
    const float step = CheckAdvanceTime(dt);
    vector3     p    = actor.m_Position;
    // Reads ahead from the old m_Time, so it has to come before Advance(step); after it the step
    // would count twice.
    GetNextPosition(step, &p, &q, &sc);
    if (offset)
        p += *offset;
    const vector3 delta = p - actor.m_Position;
    if (!actor.m_pPhysics)
        actor.AddPhysics();
    // A move of 2 units in a step of 0.5 gives a velocity of 4; a step of 0 gives zero velocity
    // and avoids the division.
    if (actor.m_pPhysics)
        actor.m_pPhysics->m_Velocity = step != 0.0f ? delta * (1.0f / step) : vector3(0.0f, 0.0f, 0.0f);
    if (m_Warped)
    {
        actor.SetPosition(p);
        m_Warped = 0;
    }
    else
        actor.m_Movement += delta;
    Advance(step);
    if (m_pPath && m_pPath->m_UseRotation)
        actor.Turn(&q, nullptr, nullptr, false, nullptr, nullptr);
    if (m_pPath && m_pPath->m_UseScale)
        actor.Scale(sc, true, nullptr);
}

void CPrecisePathFollower::Advance(float dt)
{
    if (!m_pPath || m_pPath->GetCount() == 0)
        return;
    int        from0, to0, from1, to1;
    const bool at0 = FindToAndFromNodes(from0, to0, *m_pPath, m_Forward, m_Time);
    CPathFollower::Advance(dt);
    const bool at1 = FindToAndFromNodes(from1, to1, *m_pPath, m_Forward, m_Time);
    if (from1 == from0 && to1 == to0)
    {
        m_ArrivedAtNode    = -1;
        m_DepartedFromNode = at0 && !at1 ? from1 : -1;
        return;
    }
    // Going from nodes 1 and 2 to nodes 2 and 3 means an arrival at 2; when the follower does not
    // stand there after the step, the same step is also the departure from 2.
    m_ArrivedAtNode = m_CurrentNode = from1;
    if (at1)
        m_DepartedFromNode = -1;
    else
        m_DepartedFromNode = m_DepartureNode = from1;
}

bool FindToAndFromNodes(int& from, int& to, const CPath& path, int forward, float t)
{
    from = to   = -1;
    const int n = path.GetCount();
    if (n == 0)
        return false;
    const bool  returning = path.IsReturning(t);
    const bool  closed    = path.GetType() == CPath::CLOSED;
    const int   last      = n - 1;
    const float total     = path.m_TotalTime;
    t                     = t < 0.0f ? 0.0f : t > total ? total : t;
    // i is taken as the node that time passed last, so it is from when running forward and to when
    // running backward.
    const int  i          = path.GetSplinePosition(t, nullptr, nullptr, nullptr);
    // Both ends count: with arrival 4 and departure 6 the follower stands from 4 to 6 inclusive.
    // On the way back the node's return times are used.
    const auto standing   = [&](int k)
    {
        if (k < 0 || k > last)
            return false;
        const CPathNode& node = *path.GetPoint(k);
        return returning ? node.m_ReturnArrivalTime <= t && t <= node.m_ReturnDepartureTime
                         : node.m_ArrivalTime <= t && t <= node.m_DepartureTime;
    };
    bool at = false;
    if (forward && !returning)
    {
        from = i;
        to   = i < last ? i + 1 : (closed ? 0 : last - 1);
        at   = standing(from);
    }
    else if (!forward && !returning)
    {
        to = i;
        if (standing(to))
        {
            at   = true;
            from = to;
            to   = from - 1;
        }
        else
            from = to + 1;
        // Leaving node 0 backward makes to -1, which wraps to the last node on a closed path and
        // turns to node 1 on the others. On a closed path of four nodes, running back from 0 to 3
        // first gives from as 4, which becomes 0.
        if (to < 0)
        {
            to   = closed ? last : from + 1;
            from = 0;
        }
        else if (from > last)
            from = 0;
        at = at || standing(from);
    }
    else if (forward)
    {
        from = i;
        to   = from > 0 ? from - 1 : 1;
        at   = standing(from);
    }
    else
    {
        to = i;
        if (standing(to))
        {
            at   = true;
            from = to;
            to   = from + 1;
        }
        else
            from = to > 0 ? to - 1 : 1;
    }
    return at;
}
