/*
 * Steers an enemy along a path by giving it a target and a mode and leaving the movement to it.
 * m_CurrentNode is the node the present leg starts from; each Advance works out the next one from
 * it and the direction, then waits out a stop, handles an arrival or heads on. SetPath has to come
 * before Start, which picks the first node. The causes raised on the way may move the follower or
 * take its path, so its state is tested again after each.
 */
#include "ai/AIPathFollower.h"

#include "actors/ActorMode.h"
#include "actors/behaviours/ActorRecords.h"
#include "ai/BaseEnemyAI.h"
#include "data/CauseTypes.h"
#include "game/level/Level.h"
#include "rules/GamePathNode.h"
#include "world/Path.h"

#include <cmath>

namespace
{
const float FollowerFacingTolerance = 0.0872665f; // 5 degrees

// Gives null both for a null node and for one of another class, so callers need a single test.
const CGamePathNode* FollowerGameNode(const CPathNode* node) { return dynamic_cast<const CGamePathNode*>(node); }

float FollowerTimeInMode(const CActor& actor) { return actor.m_pMode ? actor.m_pMode->m_TimeInMode : 0.0f; }
} // namespace

void CAIPathFollower::SetPath(const CPath* path)
{
    CPathFollower::SetPath(path);
    m_StartNode   = 0;
    m_CurrentNode = 0;
    // An earlier ping-pong path may have left the direction backward.
    SetForward(1);
}

void CAIPathFollower::Start(CActor& actor)
{
    if (!m_pPath)
        return;
    m_StartNode = 0;
    // On an empty path the start stays 0, for which PathNode gives null, and Advance then idles.
    if (m_pPath->GetCount() > 0)
    {
        // Where the enemy was placed, not where it stands now.
        const CActorInitialValues* placed = CActorInitialValues::Find(actor);
        m_StartNode = m_pPath->ClosestNodeIndex(placed ? placed->m_SavedPosition : actor.m_Position);
        // From the last node of a ping-pong path the way on is back, so the first leg must already
        // run backward.
        if (m_pPath->GetType() == CBasePath::PING_PONG && m_StartNode == m_pPath->GetEndIndex())
            SetForward(0);
    }
    m_CurrentNode = m_StartNode;
}

void CAIPathFollower::Restart()
{
    CPathFollower::Restart();
    m_CurrentNode   = -1;
    m_DepartureNode = -1;
    SetForward(1);
    m_Waiting     = 0;
    // Returns to the node that Start chose, without looking for the closest one again.
    m_CurrentNode = m_StartNode;
}

const CPathNode* CAIPathFollower::PathNode(int index) const
{
    return m_pPath && m_pPath->IsPointValid(index) ? m_pPath->GetPoint(index) : nullptr;
}

int CAIPathFollower::NextPathPointIndex() const
{
    if (!m_pPath)
        return -1;
    return m_pPath->GetNextPointIndex(m_CurrentNode, m_Forward ? CBasePath::FORWARD : CBasePath::BACKWARD);
}

bool CAIPathFollower::HasArrivedAtPathPoint(const CBaseEnemyAI& enemy, int index) const
{
    const CPathNode* node = PathNode(index);
    if (!node)
        return false;
    const float dx = node->Position().x - enemy.m_Position.x;
    const float dz = node->Position().z - enemy.m_Position.z;
    const float r  = node->GetArrivalRadius();
    // Height is ignored, so a node above or below the enemy can be reached. The test is strict: a
    // radius of 0 never counts as arrived.
    return dx * dx + dz * dz < r * r;
}

void CAIPathFollower::ChooseLegMode(CBaseEnemyAI& enemy, int n, bool byName) const
{
    // The node's own mode for the present direction wins, then the enemy's m_PathFollowMode, then
    // MoveSlow. With byName the mode is set outright, as at the end of a wait; without it only the
    // movement override changes.
    const CGamePathNode* node = FollowerGameNode(PathNode(n));
    const x_std::string* name = nullptr;
    if (node && m_Forward && !node->m_FMod.empty())
        name = &node->m_FMod;
    else if (node && !m_Forward && !node->m_RMod.empty())
        name = &node->m_RMod;
    if (name)
    {
        if (byName)
            enemy.AIStateSetMode(name->c_str());
        else
            enemy.SetMovementOverride(name->c_str());
    }
    else if (enemy.m_PathFollowMode != 0)
    {
        if (byName)
            enemy.AIStateSetMode(enemy.m_PathFollowMode);
        else
            enemy.SetMovementOverride(enemy.m_PathFollowMode);
    }
    else
        enemy.MoveSlow();
}

void CAIPathFollower::Advance(CActor& actor, float dt, const vector3*)
{
    if (!m_pPath)
        return;
    CBaseEnemyAI&    enemy = static_cast<CBaseEnemyAI&>(actor);
    const int        n     = m_CurrentNode;
    const CPathNode* node  = PathNode(n);
    // An empty path, or a node index it does not hold (a warp past its end),
    // leaves nothing to walk to.
    if (!node)
    {
        enemy.Idle();
        return;
    }

    if (m_Waiting)
    {
        // The stop is timed by the current mode, not by a counter here, so anything that resets
        // m_TimeInMode makes the stop longer.
        if (FollowerTimeInMode(enemy) > node->m_StopTime)
        {
            ChooseLegMode(enemy, n, true);
            enemy.MoveToDestination(dt);
            m_Waiting = 0;
        }
        else
        {
            const CGamePathNode* game      = FollowerGameNode(node);
            const CActor*        look      = game && !game->m_Look.empty() && enemy.m_pLevel
                                                 ? enemy.m_pLevel->FindActor(game->m_Look.c_str())
                                                 : nullptr;
            // With nothing to face this stays 0, which passes the tolerance below, so the stop
            // mode needs no turn first.
            float                remaining = 0.0f;
            if (look)
                remaining = enemy.TurnToFacePosition(look->m_Position, dt);
            else if (m_pPath->m_UseRotation && node->UseRotation())
            {
                // The node's heading: its rotation applied to the axis whose
                // yaw is 0.
                const vector3 axis = node->m_Rotation.Rotate(vector3(0.0f, 0.0f, 1.0f));
                // A node that leaves the axis alone gives atan2(0, 1) = 0; one that turns it to +x
                // gives a quarter turn.
                remaining          = enemy.TurnToFaceDirection(x_atan2(axis.x, axis.z), dt);
            }
            if (std::fabs(remaining) < FollowerFacingTolerance && game && !game->m_SMod.empty())
                enemy.AIStateSetMode(game->m_SMod.c_str());
            return;
        }
    }

    // Tested after the wait, so a stop at the pause node runs out first. The enemy then idles here
    // until m_PauseNode or the current node changes.
    if (n == m_PauseNode)
    {
        enemy.Idle();
        return;
    }
    int next = NextPathPointIndex();
    if (next == -1)
    {
        enemy.Idle();
        return;
    }
    if (HasArrivedAtPathPoint(enemy, next))
    {
        enemy.m_PathPointReached = 1;
        // Moved on before the cause is raised, so its links see the new node and the comparison
        // afterwards can tell whether they changed it.
        m_CurrentNode            = next;
        const int reached        = next;
        // The direction must flip before the next index is asked for: on nodes 0 to 3, reaching 3
        // has to lead back to 2.
        if (m_pPath->GetType() == CBasePath::PING_PONG)
        {
            if (!m_Forward && reached == 0)
                SetForward(1);
            else if (m_Forward && reached == m_pPath->GetEndIndex())
                SetForward(0);
        }
        m_ArrivedAtNode = reached;
        enemy.HandleCause(CAUSE_PATH_ARRIVAL, &enemy, nullptr);
        if (m_CurrentNode != reached || !m_pPath)
            return; // the arrival's links moved the follower on
        // A node with a stop time ends the call here, and the waiting branch above takes over at
        // the next Advance.
        if (m_pPath->GetPoint(reached)->m_StopTime > 0.0f)
        {
            enemy.Idle();
            m_Waiting = 1;
            return;
        }
        // Asked again, since both the current node and the direction may have changed; -1 now
        // means the path ends at this node.
        next = NextPathPointIndex();
        if (next == -1)
        {
            enemy.Idle();
            return;
        }
        m_DepartedFromNode = reached;
        enemy.HandleCause(CAUSE_PATH_DEPARTURE, &enemy, nullptr);
        // Departure links can move the follower or drop its path just as the arrival's can, and
        // next would then be stale.
        if (m_CurrentNode != reached || !m_pPath)
            return;
        m_DepartureNode = next;
    }

    // A node slot the path left empty is as good as the end of it.
    const CPathNode* headed = PathNode(next);
    if (!headed)
    {
        enemy.Idle();
        return;
    }
    const vector3& target = headed->Position();
    // Until a first node has been reached the target is only a desired position; after that each
    // node is set as the destination.
    if (enemy.m_PathPointReached)
    {
        enemy.SetDestinationPosition(target);
        enemy.m_HeadingForPathNode = 0;
    }
    else
        enemy.SetDesiredPosition(target);
    // Runs on each walking call, so it passes false and leaves the mode itself alone.
    ChooseLegMode(enemy, m_CurrentNode, false);
    enemy.MoveToDestination(dt);
}
