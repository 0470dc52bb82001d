// A level's named, timed paths. So far a path keeps its name, its kind and
// its nodes' arrival and departure times; the splines come with the path
// code.
#pragma once

#include "base/x_string.h"
#include "base/x_types.h"

#include <vector>

class CPathNode
{
public:
    f32 m_ArrivalTime   = 0.0f;
    f32 m_DepartureTime = 0.0f; // arrival plus the stop time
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
