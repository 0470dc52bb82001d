// Geometry bundles: one geometry file (a chunked file with a FORM "FILE" of
// an optional MMSH form with the mesh count and skeleton, MESH forms, and
// optional COLL and SPLN forms) becomes one CGeometryResources. A bundle is
// loaded only once its first mesh has finished loading.
#pragma once

#include "data/resources/ResourceManager.h"
#include "render/GeometryResources.h"

#include <list>

class CMeshResource;
class Iff;

class CGeometryResourceManager : public TResourceManager<CGeometryResources>
{
public:
    struct CArgsLink
    {
        unsigned int m_Key             = 0;
        int          m_MeshOption      = 0;
        int          m_CollisionOption = 0;
        signed char  m_MeshByteOption  = 0;
    };

    explicit CGeometryResourceManager(CMemoryManager& memory);
    ~CGeometryResourceManager() override;
    static void Install();

    Handle      LoadResources(const char* name, int meshOption, signed char meshByteOption, int collisionOption,
                              bool asynchronous);
    static void AsyncCallback(const void* data, unsigned int bytes, void* context);
    static void MeshIsDoneCallback(unsigned int key, unsigned int memoryKey, unsigned int size);
    static CMeshResource* LoadMesh(Iff* iff, int meshOption, signed char meshByteOption);

    void         _PreserveArgs(unsigned int key, int meshOption, signed char meshByteOption, int collisionOption);
    bool         _FindArgs(unsigned int key, CArgsLink& out);
    unsigned int GetNumPendingArgs() const { return (unsigned int)m_PendingArgs.size(); }

private:
    std::list<CArgsLink> m_PendingArgs;
};

extern CGeometryResourceManager* gGeometryResourceManager;
