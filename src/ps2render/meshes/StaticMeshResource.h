// The shared data of a static mesh (version 4.0): its material list,
// bounding spheres, one buffer of prebuilt packets for the transform
// microcode, per-material lists of chunks into that buffer, and blocks of
// translucent triangles for the alpha manager.
#pragma once

#include "base/x_math.h"
#include "render/AlphaManager.h"
#include "render/MeshResource.h"
#include "render/RenderManager.h"

#include <vector>

class CPS2Material;
class CAnimTimer;
class CStaticMesh;
class view;

class CStaticMeshResource : public CMeshResource
{
public:
    static constexpr float VERSION          = 4.0f;
    static constexpr u32   MAX_CHUNK_BYTES  = 0xFFFF0;   // the most one DMA tag carries
    static constexpr u32   MAX_PACKET_BYTES = 0x4000000; // far beyond the console's memory
    static constexpr int   ALPHA_TRI_BYTES  = 144;

    // One piece of prebuilt geometry. A chunk the loader refuses (kind not
    // 2, packet outside the buffer, too long for a tag) keeps a null packet
    // and is never drawn.
    struct GeomChunk
    {
        u32 m_PacketOffset = 0;
        s16 m_Kind         = 0;
        s16 m_Subspace     = 0;
        s16 m_Unused       = 0;
        u16 m_Length       = 0; // 32-byte units
        s32 m_RenderCount  = 0; // drawn while not negative
        u8* m_pPacket      = nullptr;
        s32 m_PacketSize   = 0;
        s32 m_Triangles    = 0;
    };
    struct GeomList
    {
        s32                     m_LocalMaterial  = 0;
        s32                     m_GlobalMaterial = -1;
        s32                     m_NChunks        = 0;
        CPS2Material*           m_pMaterial      = nullptr;
        GeomChunk*              m_pChunks        = nullptr;
        CRenderManager::CGroup* m_pGroup         = nullptr;
    };
    struct AlphaTriContainer
    {
        const u8* m_pTri = nullptr;
        vector4   m_Centre;
    };
    struct AlphaGeomChunk
    {
        s32                m_NTris       = 0;
        u8*                m_pTris       = nullptr;
        AlphaTriContainer* m_pContainers = nullptr;
        // The triangles as the alpha manager takes them (in the arena).
        ::AlphaTriContainer* m_pDrawn        = nullptr;
        s32                  m_LocalMaterial = 0;
        s32                  m_Subspace      = 0;
        s32                  m_Visibility    = 0;
        f32                  m_Sphere        = 0.0f;
    };
    CStaticMeshResource() { Initialize(); }
    ~CStaticMeshResource() override;

    void Initialize();
    // Frees everything, after the graphics have finished with the frame.
    void Destroy();

    // Reads the rest of the MESH form the reader is in. Counts are checked
    // against their chunks before anything is allocated for them.
    void Load(Iff* iff, int meshOption, signed char byteOption) override;
    void LoadAlphaChunks(Iff* iff, AlphaGeomChunk* chunk);

    // Each chunk of a listed subspace draws again after as many shows as
    // it had hides.
    void ShowSubspaces(int count, const int* ids) { AccumulateRenderForSubspaceIDs(1, count, ids); }
    void HideSubspaces(int count, const int* ids) { AccumulateRenderForSubspaceIDs(0, count, ids); }
    void AccumulateRenderForSubspaceIDs(int enable, int count, const int* ids);

    s32  GetNTriangles() const { return m_TriangleTotal; }
    s32  GetNMaterials() const { return m_NLists; }
    s32  GetNGeomsInMaterial(int i) const { return i >= 0 && i < m_NLists ? m_pLists[i].m_NChunks : 0; }
    void ForceMaterial(int) {}

    // The drawing side, called from CStaticMesh::Render with the instance's
    // matrix, time and material timers. GetClipping stores the frustum
    // constants of the active view and returns the clip result (2).
    int  GetClipping(const matrix4* m, float scale);
    void Render(const matrix4* m, float time, const std::vector<CAnimTimer*>* timers);
    void RenderGeomChunks(const matrix4* m, float time, const std::vector<CAnimTimer*>* timers, u32 flags);
    // Hands a shown alpha chunk's triangles to the alpha manager.
    void RenderAlphaChunk(AlphaGeomChunk* chunk, const matrix4* m, float time);

    // Version 4.0 data.
    u32             m_FileFlags        = 0;
    s32             m_AlphaMatrixIndex = 0;
    s32             m_MaterialMeshType = 1; // 4 world geometry
    CStaticMesh*    m_pLastInstance    = nullptr;
    u32             m_PacketBufferSize = 0;
    u32             m_TimeStamp        = 0;
    view*           m_pView            = nullptr;
    s32             m_HasAlpha         = 0;
    vector4         m_Sphere           = vector4(0, 0, 0, 0);
    s32             m_NSpheres         = 0;
    vector4*        m_pSpheres         = nullptr;
    s32             m_NLists           = 0;
    GeomList*       m_pLists           = nullptr;
    s32             m_NAlphaChunks     = 0;
    AlphaGeomChunk* m_pAlphaChunks     = nullptr;
    u8*             m_pPacketBuffer    = nullptr;

    s32 m_TriangleTotal = 0; // from the lists' triangle counts

private:
    void LoadPackets(Iff& iff);
    void LoadLists(Iff& iff, u32 geomFlags);
};
