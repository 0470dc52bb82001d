// A mesh resource with skinning or morphs.
// Stand-in until the renderer proper: empty.
#pragma once

#include "render/MeshResource.h"

class CDynamicMeshResource : public CMeshResource
{
};
