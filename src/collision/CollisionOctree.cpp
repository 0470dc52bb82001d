/*
 * Reads the node count, leaving 0 when reader or chunk is missing.
 */
#include "collision/CollisionOctree.h"

#include "base/Iff.h"

void CCollisionOctree::Load(Iff* iff)
{
    m_NodeCount = 0;
    if (iff && iff->seekChunk("INFO", 0))
    {
        iff->readMisc(m_NodeCount);
        iff->exitChunk();
    }
}
