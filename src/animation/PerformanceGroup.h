// A group of actors performing together; when it ends each actor's
// performance-ended links fire with the group to check against.
#pragma once

#include "base/x_string.h"

class CPerformanceGroup
{
public:
    const char* Name() const { return m_Name.c_str(); }

    x_std::string m_Name;
};
