// A group of actors performing together on a common clock; when it ends
// each performer's performance-ended links fire with the group to check
// against.
#pragma once

#include "actors/safe_ptr.h"
#include "base/x_string.h"

#include <vector>

class CActor;
class CLevel;

class CPerformanceGroup
{
public:
    explicit CPerformanceGroup(const char* name = "") : m_Name(name ? name : "") {}
    const char* Name() const { return m_Name.c_str(); }

    void AddPerformer(CActor* actor);
    // Raises the performance-ended cause on every performer still alive.
    void End();

    // False when the group already plays.
    bool Play(CLevel& level);
    void Stop() { m_Playing = m_Recording = 0; }
    // Stand-in until recorded performances are built: the group holds none, so
    // its clock, which runs while a performance of it plays, stops.
    void Update(float dt);

    x_std::string                 m_Name;
    std::vector<safe_ptr<CActor>> m_Performers;
    s32                           m_Playing   = 0;
    s32                           m_Recording = 0;
    f32                           m_Time      = 0.0f;
    f32                           m_Rate      = 1.0f;
};
