// Mesh resources of the two kinds the mesh loader builds. Empty until the
// renderer proper arrives.
#pragma once

#include "render/MeshResource.h"

class CStaticMeshResource : public CMeshResource
{
};
