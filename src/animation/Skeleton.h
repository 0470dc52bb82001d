// A skeleton.
// Stand-in until the animation code proper: its "SKEL" form holds a chunk
// "INFO" whose first word is the bone count.
#pragma once

class Iff;

namespace Anim
{
class CSkeleton
{
public:
    // Reads the form the reader is in.
    void Load(Iff& iff);

    int m_numBones = 0;
};
} // namespace Anim
