// The renderer's skinned mesh.
// Stand-in until the skinned mesh: a mesh of its resource's type that plays nothing and draws nothing.
#pragma once

#include "render/Mesh.h"

class CDynamicMesh : public CMesh
{
public:
    explicit CDynamicMesh(CMeshResource* resource) : CMesh(resource) {}
    void Render(const matrix4*) override {}
};
