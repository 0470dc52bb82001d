/*
 * Stores the fog range along with its precomputed reciprocal.
 */
#include "ps2render/effects/FogManager.h"

CFogManager* g_pFogManager = nullptr;

void CFogManager::SetRange(float start, float end, float thickness)
{
    m_RangeStart   = start;
    m_RangeEnd     = end;
    m_Thickness    = thickness;
    // 100 to 300 gives 0.005; reversed ends give -0.005.
    m_InverseRange = start == end ? 0.0f : 1.0f / (end - start);
}
