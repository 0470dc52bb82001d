#include "animation/Skeleton.h"

#include "base/Iff.h"

namespace Anim
{
void CSkeleton::Load(Iff& iff)
{
    m_numBones = 0;
    if (iff.seekChunk("INFO", 0))
    {
        iff.readMisc(m_numBones);
        iff.exitChunk();
    }
}
} // namespace Anim
