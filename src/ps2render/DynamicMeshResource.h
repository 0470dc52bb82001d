// A mesh resource with skinning or morphs.
// Stand-in until the skinned mesh resource: reads nothing of the form.
#pragma once

#include "render/MeshResource.h"

class CDynamicMeshResource : public CMeshResource
{
public:
    void Load(Iff*, int, signed char) override {}
};
