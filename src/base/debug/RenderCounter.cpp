/*
 * Closes a frame by folding its count into the range; the first used frame sets both ends.
 */
#include "base/debug/RenderCounter.h"

void CRenderCounter::Clear()
{
    if (!m_Used)
        return;
    m_Used = 0;
    if (m_Frames++ == 0)
        m_Min = m_Max = m_Current;
    else
    {
        if (m_Current < m_Min)
            m_Min = m_Current;
        if (m_Current > m_Max)
            m_Max = m_Current;
    }
    m_Last    = m_Current;
    m_Current = 0;
}
