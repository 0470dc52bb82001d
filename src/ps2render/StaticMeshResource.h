// Mesh resources of the two kinds the mesh loader builds.
// Stand-in until the renderer proper: empty.
#pragma once

#include "render/MeshResource.h"

class CStaticMeshResource : public CMeshResource
{
};
