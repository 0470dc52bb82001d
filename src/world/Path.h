// A level's named, timed paths. So far a path keeps its name, its kind, its
// nodes' positions, distances along the path and arrival and departure
// times; between nodes the path is straight. The splines come with the path
// code.
#pragma once

#include "base/x_math.h"
#include "base/x_string.h"
#include "base/x_types.h"

#include <vector>

class CPathNode
{
public:
    const vector3& Position() const { return m_Position; }

    f32     m_ArrivalTime   = 0.0f;
    f32     m_DepartureTime = 0.0f; // arrival plus the stop time
    vector3 m_Position{0.0f, 0.0f, 0.0f};
    f32     m_Distance = 0.0f; // along the path from its first node
};

class CPath
{
public:
    enum Kind
    {
        OPEN      = 0,
        CLOSED    = 1, // wraps from the last node back to the first
        PING_PONG = 2,
    };

    int NodeCount() const { return (int)m_Nodes.size(); }
    int LastNodeIndex() const { return NodeCount() - 1; }

    // Appends a node; its distance follows from the one before.
    void             AddNode(const vector3& position);
    const CPathNode& Node(int i) const { return m_Nodes[(size_t)i]; }
    float            Length() const { return m_Nodes.empty() ? 0.0f : m_Nodes.back().m_Distance; }
    // The point at that distance along the path (clamped to its ends) and,
    // when asked, the direction there; no rotation is kept.
    void GetPosition(float distance, vector3* position, quaternion* rotation, vector3* direction) const;

    x_std::string          m_Name;
    Kind                   m_Kind      = OPEN;
    f32                    m_TotalTime = 0.0f;
    std::vector<CPathNode> m_Nodes;
};

// The paths of a level; owns them.
class CPaths
{
public:
    CPaths() {}
    CPaths(const CPaths&)            = delete;
    CPaths& operator=(const CPaths&) = delete;
    ~CPaths();

    void Add(CPath* path) { m_Paths.push_back(path); }
    // The first path of that name (any letter case), or null.
    CPath* PathWithName(const char* name) const;

    std::vector<CPath*> m_Paths;
};
