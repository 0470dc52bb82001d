// Mesh resources of a static mesh.
// Stand-in until the renderer proper: reads nothing of the form.
#pragma once

#include "render/MeshResource.h"

class CStaticMeshResource : public CMeshResource
{
public:
    void Load(Iff*, int, signed char) override {}
};
