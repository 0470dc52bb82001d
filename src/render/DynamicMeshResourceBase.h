// The shared data of a skinned mesh that the animation side reads: the
// skeleton every per-bone array is sized by, the morph targets (null without
// a "MORP" form) and the morph expression streams its instances load.
#pragma once

#include "animation/Skeleton.h"
#include "data/resources/EngineResources.h"
#include "render/MeshResource.h"

#include <vector>

namespace Morph
{
class CMorphTargetsBase;
}

class CDynamicMeshResourceBase : public CMeshResource
{
public:
    CDynamicMeshResourceBase() = default;
    // Deletes the morph targets; the handles release their streams.
    ~CDynamicMeshResourceBase() override;

    Anim::CSkeleton               m_Skeleton;
    Morph::CMorphTargetsBase*     m_pMorphTargets = nullptr; // owned
    std::vector<t_MorphResHandle> m_MorphHandles;
};
