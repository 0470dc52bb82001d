#include "world/PathFollower.h"

#include "actors/Actor.h"
#include "game/GameServices.h"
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

// Returning legs of ping-pong paths come with the path code; such a path is
// walked here as an open one.
void CPathFollower::GetSurroundingNodes(int& from, int& to) const
{
    from = to = -1;
    if (!m_pPath || m_pPath->m_Nodes.empty())
        return;
    const std::vector<CPathNode>& nodes  = m_pPath->m_Nodes;
    const int                     last   = m_pPath->LastNodeIndex();
    const bool                    closed = m_pPath->m_Kind == CPath::CLOSED;
    if (m_Time <= 0.0f)
    {
        from = to = 0;
        return;
    }
    if (m_Time >= m_pPath->m_TotalTime)
    {
        from = to = last;
        return;
    }
    if (closed && m_Time >= nodes[(size_t)last].m_DepartureTime)
    {
        from = last;
        to   = 0;
        return;
    }
    for (int i = 0; i <= last; i++)
    {
        const int j = i < last ? i + 1 : (closed ? 0 : i);
        if (nodes[(size_t)i].m_ArrivalTime <= m_Time && m_Time < nodes[(size_t)j].m_ArrivalTime)
        {
            from = i;
            to   = m_Time <= nodes[(size_t)i].m_DepartureTime ? i : j;
            return;
        }
    }
}

int CPathFollower::NextNode() const
{
    if (!m_pPath)
        return -1;
    int from, to;
    GetSurroundingNodes(from, to);
    if (from != to)
        return m_Forward ? to : from;
    const int  last   = m_pPath->LastNodeIndex();
    const bool closed = m_pPath->m_Kind == CPath::CLOSED;
    int        next   = m_Forward ? to + 1 : to - 1;
    if (next > last)
        next = closed ? 0 : last - 1;
    if (next < 0)
        next = closed ? last : 1;
    return next;
}

void CPathFollower::WarpToNode(int node)
{
    // A node the path does not have is ignored like -1.
    if (!m_pPath || node < 0 || node >= m_pPath->NodeCount())
        return;
    m_Warped = 1;
    SetTime(m_pPath->m_Nodes[(size_t)node].m_ArrivalTime);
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
    SetForward(node >= to);
}
