#include "ps2render/WaterMesh.h"

#include "ps2render/WaterMeshResource.h"

CWaterMesh::CWaterMesh() { TakeResource(new CWaterMeshResource(this)); }

void CWaterMesh::Load(Iff* iff, signed char option) { TakeResource(new CWaterMeshResource(iff, this, option)); }
