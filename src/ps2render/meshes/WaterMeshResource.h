// The console's water surface: one prebuilt VIF packet that draws a single
// 16 x 16-cell tile through the transform microcode. The heights and normals
// of the base's wave patch are patched into it in place every frame, and each
// surface tile submits the same packet with its own matrix and lights.
// Collision with the surface and perturbation are not supported (the
// operations are empty).
#pragma once

#include "base/x_types.h"
#include "ps2render/vu1/Vu1Packets.h"
#include "render/LightManager.h"
#include "render/RenderManager.h"
#include "render/WaterMeshBase.h"

#include <vector>

class CWaterMesh;

class CWaterMeshResource : public CWaterMeshBaseResource
{
public:
    enum
    {
        TILE_CELLS     = 16,
        STRIPS         = TILE_CELLS,
        FIRST_STRIP_QW = 119,
        STRIP_QW       = 77,
        PACKET_QWORDS  = FIRST_STRIP_QW + (STRIPS - 1) * STRIP_QW,
        PACKET_BYTES   = PACKET_QWORDS * 16, // 20,384
        WORK_SLOTS     = 2 * PATCH_SIDE,     // two grid rows of transformed vertices
    };

    // What the render manager files for each tile: {1, packet bytes, packet
    // start}. Drawing a client sends the tile's transform information and
    // then the packet to VU1.
    class CWaterDeferred : public CDeferredRenderBase
    {
    public:
        explicit CWaterDeferred(CWaterMeshResource* resource) : m_pResource(resource) {}
        void DeferredRender(const CDeferredClient& client, const matrix4* matrixPool) const override;

        u32                 m_Kind    = 1;
        u32                 m_Bytes   = 0;
        u8*                 m_pPacket = nullptr;
        CWaterMeshResource* m_pResource;
    };

    explicit CWaterMeshResource(CWaterMesh* owner);
    CWaterMeshResource(Iff* iff, CWaterMesh* owner, signed char option);
    ~CWaterMeshResource() override;

    void Load(Iff*, signed char) override {}
    int CollideVertex(int&, Intersection::CContact&, const vector3&, const vector3&, float) const override { return 0; }
    int SnapPointToSurface(vector3&) const override { return 0; }
    void                       PerturbSurface(const vector3&, float) override {}
    const CDeferredRenderBase* GetDeferredRender() const override { return &m_Deferred; }
    // Builds the tile's packet (the grid of tiles is the base's).
    void CreatePlatformWaterSurfaces(const short* grid) override;
    // Patches the heights (times the wave height) and normals into the
    // packet; the first call after a build also scales the UVs by the
    // material's first stage.
    void UpdatePlatformWaterSurfaces(const vector4* patch) override;
    // Files one deferred client per tile, each with its own matrix and lights.
    void Render(const matrix4* world, float time, const std::vector<CAnimTimer*>* timers) override;
    void Destroy() override;

    // Grid vertex K's data in the packet (row along z, column along x).
    const float*   UV(int k) const { return m_pUVs[k]; }
    const VuQword* Position(int k) const { return m_pPositions[k]; }
    const VuQword* Normal(int k) const { return m_pNormals[k]; }
    const u8*      Packet() const { return m_Deferred.m_pPacket; }
    u32            PacketBytes() const { return m_Deferred.m_Bytes; }

    void*          m_pStorage = nullptr; // arena: DMA reads the packet by address
    CWaterDeferred m_Deferred{this};
    float*         m_pUVs[PATCH_POINTS]       = {};
    VuQword*       m_pPositions[PATCH_POINTS] = {};
    VuQword*       m_pNormals[PATCH_POINTS]   = {};
    s32            m_UVScaled                 = 0;
    // One light block per tile, so that each tile is drawn with the lights
    // looked up at it (the clients are drawn after every tile was filed).
    std::vector<LightParameters> m_Lights;

private:
    void FreePacket();
};
