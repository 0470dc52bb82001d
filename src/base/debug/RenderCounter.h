// Per-frame minimum and maximum of a render count. Users add to m_Current and
// set m_Used inline.
#pragma once

#include "base/x_types.h"

class CRenderCounter
{
public:
    void Add(s32 n)
    {
        m_Current += n;
        m_Used = 1;
    }
    // Ends a frame in which the counter was used; other frames change nothing.
    void Clear();

    s32 m_Frames  = 0;
    s32 m_Used    = 0;
    s32 m_Current = 0;
    s32 m_Last    = 0;
    s32 m_Min     = 0;
    s32 m_Max     = 0;
};
