// The console's water mesh: a water mesh base that makes its own surface
// resource and holds one reference on it.
#pragma once

#include "render/WaterMeshBase.h"

class CWaterMesh : public CWaterMeshBase
{
public:
    CWaterMesh();
    ~CWaterMesh() override = default;

    // Gives up the current resource for a new one read from the file (a
    // water resource has no data of its own there).
    void Load(Iff* iff, signed char option) override;
};
