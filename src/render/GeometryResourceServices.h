// What the geometry bundles' loader needs of the layers above it: the
// console's mesh loader and the collision octree. Declared here so that the
// render layer never includes their headers; the game library answers it
// (game/GeometryResourceServices.cpp).
#pragma once

class CCollisionOctree;
class CMemoryManager;
class CMeshResource;
class Iff;

namespace GeometryResourceServices
{
// Where the mesh loader takes its meshes' memory (the geometry manager's).
void SetMeshMemory(CMemoryManager* memory);
// One MESH form read by the console's mesh loader, with its bytes; null when
// refused.
CMeshResource* LoadMesh(Iff* iff, int meshOption, signed char meshByteOption, unsigned int* size);
// The COLL form read as a collision octree; null, with nothing kept, when
// refused.
CCollisionOctree* LoadCollision(Iff& iff);
} // namespace GeometryResourceServices
