/*
 * Builds the water surface resource at construction and replaces it on each load.
 */
#include "ps2render/meshes/WaterMesh.h"

#include "ps2render/meshes/WaterMeshResource.h"

CWaterMesh::CWaterMesh() { TakeResource(new CWaterMeshResource(this)); }

void CWaterMesh::Load(Iff* iff, signed char option) { TakeResource(new CWaterMeshResource(iff, this, option)); }
