// The renderer's static mesh: a static mesh base that draws its resource.
// Stand-in until the static mesh draws its resource's triangles: draws nothing.
#pragma once

#include "render/StaticMeshBase.h"

class CStaticMesh : public CStaticMeshBase
{
public:
    CStaticMesh(CMeshResource* resource, int) : CStaticMeshBase(resource) {}
    void Render(const matrix4*) override {}
};
