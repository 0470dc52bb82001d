#include "render/SplittingPlanes.h"

#include "base/Iff.h"

CSplittingPlanes* CSplittingPlanes::Load(Iff* iff)
{
    CSplittingPlanes* planes = new CSplittingPlanes;
    if (iff && iff->seekChunk("INFO", 0))
    {
        iff->readMisc(planes->m_Count);
        iff->exitChunk();
    }
    return planes;
}
