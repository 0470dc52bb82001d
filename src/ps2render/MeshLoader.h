// The mesh loader: reads MESH forms into mesh resources built in the
// geometry memory.
// Stand-in until the renderer proper: the least the resource layer needs, a
// MESH form's chunk "TYPE" (first word 0 for a static mesh, anything else for
// a dynamic one), and meshes that are complete when read, so their ready
// callback runs as soon as it is set.
#pragma once

class CMemoryManager;
class CMesh;
class CMeshResource;
class Iff;

class CMeshLoader
{
public:
    static void Install();
    // Stand-in until meshes load in the background: there is no queued mesh
    // work to advance.
    static void Service() {}
    // Reads the MESH form the reader is in; the mesh's size through SIZE.
    // Null when no memory could be found for it.
    static CMeshResource* LoadResource(Iff* iff, int meshOption, signed char byteOption, unsigned int* size);
    // A new water mesh (type 3); null when none could be made.
    static CMesh* CreateWater();
    // Releases a mesh the loader made.
    static void Unload(CMesh* mesh);

    static CMemoryManager* m_MemoryManager;
    static bool            m_Installed;
};
