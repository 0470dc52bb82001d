// A mesh resource with skinning or morphs. Empty until the renderer proper
// arrives.
#pragma once

#include "render/MeshResource.h"

class CDynamicMeshResource : public CMeshResource
{
};
