// A morph stream. The targets' index array comes from the engine interface
// (all 0xFFFF).
// Stand-in until the animation code proper: an "MRPH" form holding a chunk
// "HDR" whose first word is the number of morph targets.
#pragma once

#include "data/resources/EngineResources.h"

class Iff;

namespace Morph
{
struct MorphPtr
{
    t_MorphTargetResHandle m_Handle;
    int                    m_Count = 0;
};

class CMorphStream
{
public:
    CMorphStream() = default;
    virtual ~CMorphStream();
    CMorphStream(const CMorphStream&)            = delete;
    CMorphStream& operator=(const CMorphStream&) = delete;

    void       Load(Iff& iff);
    int        GetNumTargets() const { return m_Targets.m_Count; }
    const u16* GetTargets() const;

    int      m_numFrames = 0;
    MorphPtr m_Targets;
    MorphPtr m_Weights; // unused by the stand-in
};
} // namespace Morph
