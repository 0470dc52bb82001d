// Turns the players' progress along a path into a strength for another
// actor (the fraction of the path's length), and stands at the matching
// point of the path. Each node carries a plane that bisects the turn there;
// the players are on segment i between the planes of nodes i and i + 1.
#pragma once

#include "actors/Actor.h"

#include <new>
#include <vector>

class CPath;

class CPlayerPathMonitor : public CActor
{
public:
    struct NodeData
    {
        vector3 m_SegmentDirection; // towards the next node
        vector3 m_PlaneNormal;
    };

    CPlayerPathMonitor();

    static CActor* Make() { return new (std::nothrow) CPlayerPathMonitor; }

    void Initialize();
    void Setup() override;
    void SetPath(const CPath* path) override;
    void HandleFingeredActor(CActor* fingered) override { m_pFingered = fingered; }
    void TurnOn() override;
    void TurnOff() override;
    void Update(float dt) override;

    void InitializePathNodeData();
    // Segment −1 lies before the first node, N − 1 beyond the last.
    bool PositionOnSegment(const vector3& p, int segment) const;
    void UpdateCurrentSegment(const vector3& p);
    void DetermineCurrentSegment(const vector3& p);
    void DetermineCurrentSegmentParameter(const vector3& p);
    void DetermineCurrentParameterAndPosition();
    void ComputeParameterAndPosition(const vector3& p);
    void UpdateDebugging(float) {}

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    CActor*               m_pFingered = nullptr;
    const CPath*          m_pPath     = nullptr;
    std::vector<NodeData> m_NodeData;
    float                 m_Parameter       = 0.0f;
    int                   m_CurrentSegment  = -1;
    float                 m_SegmentFraction = 0.0f;
};

// The point where the line through linePoint along lineDirection meets the
// plane through planePoint with that normal.
void LinePlaneIntersection(vector3& out, const vector3& linePoint, const vector3& lineDirection,
                           const vector3& planePoint, const vector3& planeNormal);
