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
    // Runs the group's clock; a group plays while a performance of it plays,
    // and it holds none so far.
    void Update(float dt);

    x_std::string                 m_Name;
    std::vector<safe_ptr<CActor>> m_Performers;
    s32                           m_Playing   = 0;
    s32                           m_Recording = 0;
    f32                           m_Time      = 0.0f;
    f32                           m_Rate      = 1.0f;
};
