// The mesh loader: reads MESH forms into mesh resources built in the
// geometry memory, makes mesh instances from them, and destroys thrown-away
// instances at a safe point of the frame (its Service).
#pragma once

#include <vector>

class CMemoryManager;
class CMesh;
class CMeshResource;
class Iff;

class CMeshLoader
{
public:
    // Makes room for 32 queued meshes.
    static void Install();
    // Destroys the queued meshes, newest first.
    static void Service();
    // Reads the MESH form the reader is in: its chunk "TYPE" (1 static, 2
    // dynamic) picks the resource, which reads the rest. Null (and a size of
    // 0) for another type or when no memory could be found for it.
    static CMeshResource* LoadResource(Iff* iff, int meshOption, signed char byteOption, unsigned int* size);
    // An instance of the resource's type (1 static, 2 dynamic); null for
    // another type or a null resource.
    static CMesh* CreateFromResource(CMeshResource* resource, int option);
    // A new water mesh (type 3); null when none could be made.
    static CMesh* CreateWater();
    // Queues the mesh for the next Service; it stays valid until then. A mesh
    // already queued is not queued again.
    static void Unload(CMesh* mesh);

    static CMemoryManager*     m_MemoryManager;
    static bool                m_Installed;
    static std::vector<CMesh*> m_meshesToDelete;
};
