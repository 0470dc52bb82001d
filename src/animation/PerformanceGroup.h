// A group of actors performing together; when it ends each performer's
// performance-ended links fire with the group to check against.
#pragma once

#include "actors/safe_ptr.h"
#include "base/x_string.h"

#include <vector>

class CActor;

class CPerformanceGroup
{
public:
    explicit CPerformanceGroup(const char* name = "") : m_Name(name) {}
    const char* Name() const { return m_Name.c_str(); }

    void AddPerformer(CActor* actor);
    // Raises the performance-ended cause on every performer still alive.
    void End();

    x_std::string                 m_Name;
    std::vector<safe_ptr<CActor>> m_Performers;
};
