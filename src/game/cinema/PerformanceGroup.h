// The performances of one scene, stored in one file and run on a common
// clock, so that actors recorded one after another act together. When a
// performance ends the group raises the performance-ended cause on its
// performer.
#pragma once

#include "base/x_string.h"
#include "base/x_types.h"

#include <vector>

class CLevel;
class CPerformance;
class CTextFileParser;

class CPerformanceGroup
{
public:
    explicit CPerformanceGroup(const char* name = "") : m_Name(name ? name : "") {}
    ~CPerformanceGroup() { Clear(); }
    CPerformanceGroup(const CPerformanceGroup&)            = delete;
    CPerformanceGroup& operator=(const CPerformanceGroup&) = delete;

    const char* Name() const { return m_Name.c_str(); }

    // A compiled group file; a file that does not open leaves the group
    // empty and loads. False when the file holds other records than
    // performances (those it holds are kept).
    bool Load(const char* name);
    // The top-level records from the parser's start on: the Load above
    // without the file.
    bool Parse(CTextFileParser& parser);
    // As plain text; false (with a warning) when the file cannot be made.
    bool Save(const char* path) const;
    // Deletes the performances, the last first.
    void Clear();

    void Add(CPerformance* performance);
    void Delete(int index);
    // The first performance whose name matches (case-insensitive), or -1.
    int           Find(const char* name) const;
    int           Count() const { return int(m_Performances.size()); }
    CPerformance* Performance(int index) const { return m_Performances[size_t(index)]; }

    // False when the group already plays.
    bool Play(CLevel& level);
    void Stop();
    void Update(float dt);
    int  ByteSize() const;

    std::vector<CPerformance*> m_Performances;
    s32                        m_Playing   = 0;
    s32                        m_Recording = 0;
    f32                        m_Time      = 0.0f;
    f32                        m_Rate      = 1.0f;
    x_std::string              m_Name;
    x_std::string              m_FilePath;
};
