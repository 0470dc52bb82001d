// The performance groups a level lists in its index file: each key names a
// group, each value is the group's file. Groups are made when first played
// and stay active while they play.
// Stand-in until recorded performances are built: a played group holds none
// and leaves the active list at the next update.
#pragma once

#include "base/x_string.h"

#include <vector>

class CLevel;
class CPerformanceGroup;

class CPerformanceGroups
{
public:
    CPerformanceGroups() = default;
    ~CPerformanceGroups() { Clear(); }
    CPerformanceGroups(const CPerformanceGroups&)            = delete;
    CPerformanceGroups& operator=(const CPerformanceGroups&) = delete;

    // The number of groups the index lists; a null or empty name lists none.
    int  LoadIndex(const char* fileName);
    void Clear();
    // The index of the first group whose full data file name matches
    // (case-insensitive), or -1.
    int  FindFileName(const char* fileName) const;
    bool PlayGroup(int index, CLevel& level);
    void StopGroup(int index);
    void Update(float dt);
    bool IsActive(int index) const;
    int  Count() const { return m_Names.size(); }

    std::vector<CPerformanceGroup*> m_Groups; // null until played
    x_std::strings                  m_Names;
    x_std::strings                  m_FileNames; // full, normalised data file names
    std::vector<int>                m_Active;    // in the order they became active
};
