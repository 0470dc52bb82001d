#include "cameras/DualPathCameraBehavior.h"

#include "game/GameServices.h"
#include "world/Path.h"

#include <cmath>

void CDualPathCameraBehavior::SetForwardTolerance(float tolerance)
{
    m_ForwardTolerance = std::fabs(tolerance) > MinMovementTolerance ? std::fabs(tolerance) : MinMovementTolerance;
}

void CDualPathCameraBehavior::SetBackwardTolerance(float tolerance)
{
    m_BackwardTolerance = std::fabs(tolerance) > MinMovementTolerance ? std::fabs(tolerance) : MinMovementTolerance;
}

void CDualPathCameraBehavior::SetNodeConstraints(int minNode, int maxNode)
{
    int first = minNode - 1;
    int last  = maxNode - 1;
    if (first >= last)
    {
        GameServices::LogWarning("Dual path node constraints are out of order (Max < Min), ignoring");
        GameServices::LogWarning("Behavior name : '%s', Nodes (min):%d  (max):%d", IdText(), first, last);
        return;
    }
    if (!m_pLookatPath || m_pLookatPath->m_Nodes.empty())
    {
        GameServices::LogWarning("Dual path node constraints ignored since there is no path");
        return;
    }
    const int lastNode = m_pLookatPath->LastNodeIndex();
    if (first < 0)
        first = 0;
    if (last < 0)
        last = lastNode;
    // Nodes the path does not have are held to its last.
    first              = first > lastNode ? lastNode : first;
    last               = last > lastNode ? lastNode : last;
    m_MinimumParameter = m_pLookatPath->GetPoint(first)->m_ArrivalTime;
    m_MaximumParameter = m_pLookatPath->GetPoint(last)->m_ArrivalTime;
}

void CDualPathCameraBehavior::Lock(float behind, float ahead)
{
    m_Locked    = 1;
    m_LockLower = m_CurrentParameter - behind;
    m_LockUpper = m_CurrentParameter + ahead;
}
