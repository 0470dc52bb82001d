/*
 * Follows the players' average position along a path and reports how far along they are, as a
 * share of the path's time. SetPath prepares a direction and a dividing plane for each node. An
 * update then finds the segment between two planes, the fraction within it and the time on the
 * path, in that order, since each step reads the result before it. Segment -1 means before the
 * first node and n - 1 past the last. The monitor itself is moved to the matching point of the
 * path.
 */
#include "actors/engine/PlayerPathMonitor.h"

#include "actors/behaviours/ActorRecords.h"
#include "actors/engine/MonitoredPlayers.h"
#include "base/x_stdio.h"
#include "game/Game.h"
#include "world/Path.h"

void LinePlaneIntersection(vector3& out, const vector3& linePoint, const vector3& lineDirection,
                           const vector3& planePoint, const vector3& planeNormal)
{
    // A line along the plane meets it nowhere: its own point stands in.
    const float along = lineDirection.Dot(planeNormal);
    // For a line from the origin along z and a plane through z = 5 facing along z, t is 5 / 1 = 5.
    const float t     = along != 0.0f ? (planePoint - linePoint).Dot(planeNormal) / along : 0.0f;
    out               = linePoint + lineDirection * t;
}

CPlayerPathMonitor::CPlayerPathMonitor()
{
    Initialize();
    AddPublicSetting(PUBLIC_OFF);
}

void CPlayerPathMonitor::Initialize()
{
    m_pFingered       = nullptr;
    m_pPath           = nullptr;
    m_Parameter       = 0.0f;
    m_CurrentSegment  = -1;
    m_SegmentFraction = 0.0f;
    SetCollides(false);
}

// The level file's path stays with the monitor's path record; nothing moves
// the monitor along it.
void CPlayerPathMonitor::Setup()
{
    CActor::Setup();
    if (const CActorPath* record = CActorPath::Find(*this))
        if (record->m_pPath)
            SetPath(record->m_pPath);
}

void CPlayerPathMonitor::SetPath(const CPath* path)
{
    m_pPath = path;
    InitializePathNodeData();
}

void CPlayerPathMonitor::InitializePathNodeData()
{
    m_NodeData.clear();
    const int n = m_pPath ? m_pPath->NodeCount() : 0;
    // Fewer than two nodes make no segment. With the table empty, PositionOnSegment refuses every
    // segment, and the parameter and position are left as they were.
    if (n <= 1)
        return;
    m_NodeData.resize((size_t)n);
    for (int i = 0; i + 1 < n; ++i)
        m_NodeData[(size_t)i].m_SegmentDirection =
            (m_pPath->GetPointPosition(i + 1) - m_pPath->GetPointPosition(i)).GetNormalized();
    // An inner node's plane splits the corner evenly, so the two segments that meet there share
    // one boundary: directions (1, 0, 0) and (0, 0, 1) give the normal (0.707, 0, 0.707).
    for (int i = 1; i + 1 < n; ++i)
        m_NodeData[(size_t)i].m_PlaneNormal =
            ((m_NodeData[(size_t)i - 1].m_SegmentDirection + m_NodeData[(size_t)i].m_SegmentDirection) * 0.5f)
                .GetNormalized();
    // The last node starts no segment and borrows the direction before it; the planes at both ends
    // stand square to the path.
    m_NodeData[(size_t)n - 1].m_SegmentDirection = m_NodeData[(size_t)n - 2].m_SegmentDirection;
    m_NodeData[0].m_PlaneNormal                  = m_NodeData[0].m_SegmentDirection;
    m_NodeData[(size_t)n - 1].m_PlaneNormal      = m_NodeData[(size_t)n - 1].m_SegmentDirection;
}

bool CPlayerPathMonitor::PositionOnSegment(const vector3& p, int segment) const
{
    const int n = (int)m_NodeData.size();
    if (n < 2 || segment < -1 || segment >= n)
        return false;
    const auto side = [&](int node)
    { return (p - m_pPath->GetPointPosition(node)).Dot(m_NodeData[(size_t)node].m_PlaneNormal); };
    if (segment == -1)
        return side(0) < 0.0f;
    if (segment == n - 1)
        return side(n - 1) > 0.0f;
    // The start plane belongs to the segment and the end plane to the next one, so two neighbours
    // do not both claim a point on their shared plane.
    return side(segment) >= 0.0f && side(segment + 1) < 0.0f;
}

void CPlayerPathMonitor::UpdateCurrentSegment(const vector3& p)
{
    const int n = (int)m_NodeData.size();
    // The current segment and its neighbours are tried before the full search. This also keeps the
    // monitor from jumping to a distant stretch of a winding path whose planes happen to enclose
    // the point too.
    if (PositionOnSegment(p, m_CurrentSegment))
        return;
    if (m_CurrentSegment < n - 1 && PositionOnSegment(p, m_CurrentSegment + 1))
        ++m_CurrentSegment;
    else if (m_CurrentSegment >= 0 && PositionOnSegment(p, m_CurrentSegment - 1))
        --m_CurrentSegment;
    else
        DetermineCurrentSegment(p);
}

void CPlayerPathMonitor::DetermineCurrentSegment(const vector3& p)
{
    m_CurrentSegment = -1;
    // The search starts before the path and the first match wins, even if a later segment would
    // fit as well.
    for (int i = -1; i < (int)m_NodeData.size(); ++i)
        if (PositionOnSegment(p, i))
        {
            m_CurrentSegment = i;
            return;
        }
}

void CPlayerPathMonitor::DetermineCurrentSegmentParameter(const vector3& p)
{
    const int n = (int)m_NodeData.size();
    if (m_CurrentSegment < 0)
        m_SegmentFraction = 0.0f;
    else if (m_CurrentSegment >= n - 1)
        m_SegmentFraction = 1.0f;
    else
    {
        const int     i   = m_CurrentSegment;
        const vector3 dir = m_NodeData[(size_t)i].m_SegmentDirection;
        vector3       a, b;
        // Slanted planes make the distance across a segment depend on where the point lies, so it
        // is measured on the line through p: 2 from the start plane and 6 from the end plane give
        // 2 / 8 = 0.25.
        LinePlaneIntersection(a, p, dir, m_pPath->GetPointPosition(i), m_NodeData[(size_t)i].m_PlaneNormal);
        LinePlaneIntersection(b, p, dir, m_pPath->GetPointPosition(i + 1), m_NodeData[(size_t)i + 1].m_PlaneNormal);
        const float span  = (b - a).Length();
        m_SegmentFraction = span > 0.0f ? (p - a).Length() / span : 0.0f;
    }
}

void CPlayerPathMonitor::DetermineCurrentParameterAndPosition()
{
    const int n = (int)m_NodeData.size();
    if (n < 2)
        return;
    if (m_CurrentSegment < 0)
        m_Parameter = 0.0f;
    else if (m_CurrentSegment >= n - 1)
        m_Parameter = m_pPath->GetPoint(n - 1)->m_ArrivalTime;
    else
    {
        const float from = m_pPath->GetPoint(m_CurrentSegment)->m_ArrivalTime;
        const float to   = m_pPath->GetPoint(m_CurrentSegment + 1)->m_ArrivalTime;
        // Arrival times of 2 and 4 with a fraction of 0.25 give 2.5.
        m_Parameter      = from + m_SegmentFraction * (to - from);
    }
    vector3 at = m_Position;
    m_pPath->GetPosition(m_Parameter, &at, nullptr, nullptr);
    SetPosition(at);
}

void CPlayerPathMonitor::ComputeParameterAndPosition(const vector3& p)
{
    UpdateCurrentSegment(p);
    DetermineCurrentSegmentParameter(p);
    DetermineCurrentParameterAndPosition();
}

void CPlayerPathMonitor::Update(float dt)
{
    if (m_pPath && !(m_PublicSettings & PUBLIC_OFF))
    {
        ComputeParameterAndPosition(MonitoredPlayers::AveragePosition(*this));
        if (m_pFingered)
        {
            // The last node's arrival time is the scale: a parameter of 2.5 out of 10 reports
            // 0.25. A path without duration reports 0.
            const float length = m_pPath->GetPoint(m_pPath->GetEndIndex())->m_ArrivalTime;
            MonitoredPlayers::Report(*this, m_pFingered, length > 0.0f ? m_Parameter / length : 0.0f);
        }
        else if (g_Game)
        {
            char text[96];
            x_sprintf(text, "Player Path Monitor at %3.2f,%3.2f,%3.2f has no attached object!", (double)m_Position.x,
                      (double)m_Position.y, (double)m_Position.z);
            g_Game->DisplaySW(text, 0.0f, this);
        }
    }
    CActor::Update(dt);
}

void CPlayerPathMonitor::TurnOn()
{
    CActor::TurnOn();
    if (m_pFingered)
        m_pFingered->TurnOn();
    AddPublicSetting(PUBLIC_ALWAYS_UPDATES);
    // The players may have gone anywhere while the monitor was off, so the whole path is searched,
    // not just the surroundings of the old segment.
    DetermineCurrentSegment(MonitoredPlayers::AveragePosition(*this));
}

void CPlayerPathMonitor::TurnOff()
{
    m_Parameter = 0.0f;
    CActor::TurnOff();
    if (m_pFingered)
        m_pFingered->TurnOff();
    RemovePublicSetting(PUBLIC_ALWAYS_UPDATES);
}
