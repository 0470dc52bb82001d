// Moves an enemy along a placed path node by node with the enemy's own
// navigation and movement, instead of playing the spline back: at each node
// it may stop a while, turn toward a named actor or the node's heading, play
// a stop mode, raise the node arrival and departure causes and pick the mode
// for the next leg. Ping-pong paths turn round at their ends.
#pragma once

#include "game/GameAllocator.h"
#include "world/PathFollower.h"

class CBaseEnemyAI;
class CPathNode;

class CAIPathFollower : public CPathFollower, public CGameClassAllocator
{
public:
    CAIPathFollower() { Initialize(); }
    ~CAIPathFollower() override {}
    void Initialize() { m_Waiting = 0; }

    // The enemy drives the follower from its state; the behaviour's own
    // update does nothing.
    void Update(CActor&, float) override {}
    bool ResetSoon() const override { return m_ResetSoon != 0; }
    using CPathFollower::SetPath;
    void SetPath(const CPath* path) override;
    void SetResetSoon(int reset) override { m_ResetSoon = reset; }
    void Restart() override;
    void Start(CActor& actor) override;
    void Advance(float) override {}
    // The actor is always a CBaseEnemyAI.
    void Advance(CActor& actor, float dt, const vector3* unused) override;

    // Null for an index the path does not hold.
    const CPathNode* PathNode(int index) const;
    // -1 without a path or past its end.
    int  NextPathPointIndex() const;
    bool HasArrivedAtPathPoint(const CBaseEnemyAI& enemy, int index) const;

    s32 m_Waiting   = 0; // standing at the last node for its stop time
    s32 m_ResetSoon = 0;

private:
    // The mode for the leg that leaves node n.
    void ChooseLegMode(CBaseEnemyAI& enemy, int n, bool byName) const;
};
