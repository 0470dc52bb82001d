// The performance groups a level lists in its index file: each key names a
// group, each value is the group's file. Groups are made when first played
// and stay active while they play or record.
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
    int FindFileName(const char* fileName) const;
    // True when group INDEX is loaded (now or before); a group that does not
    // load is dropped with a warning.
    bool LoadGroup(int index);
    // Deletes a loaded group; an active one also leaves the active list.
    void UnloadGroup(int index);
    // As plain text under the development host's drive, which the host keeps
    // inside its output folder.
    bool SaveGroup(int index) const;
    // The loaded group of an index, or null.
    CPerformanceGroup* Group(int index) const;
    void               NoteGroupIsBeingRecorded(int index) { NoteGroupIsActive(index); }
    void               NoteGroupIsBeingPlayed(int index) { NoteGroupIsActive(index); }
    bool               PlayGroup(int index, CLevel& level);
    void               StopGroup(int index);
    void               Update(float dt);
    bool               IsActive(int index) const;
    int                Count() const { return m_Names.size(); }

    // The name a group is saved under: "Y:\" and the data file name
    // without its device.
    static x_std::string SavePath(const char* dataFileName);

    std::vector<CPerformanceGroup*> m_Groups; // null until played
    x_std::strings                  m_Names;
    x_std::strings                  m_FileNames; // full, normalised data file names
    std::vector<int>                m_Active;    // in the order they became active

private:
    void NoteGroupIsActive(int index);
};
