// The mesh of a water surface and the surface data behind it. The base lays
// a grid of cells over the water actor's unit square, keeps the cells that
// lie above level collision, numbers their vertices, animates one tiling
// 17 x 17 wave patch from random phases and files one deferred batch per
// surface cell. The console classes build and draw the actual surface from
// the grid and the patch it hands them.
#pragma once

#include "base/math/Intersection.h"
#include "base/x_math.h"
#include "base/x_types.h"
#include "render/Mesh.h"

#include <array>
#include <memory>
#include <new>
#include <vector>

class CActor;
class CAnimTimer;
class CCollisionOctree;
class CDeferredRenderBase;
class CLevel;
class CWaterMeshBaseResource;
class Iff;

class CWaterMeshBase : public CMesh
{
public:
    CWaterMeshBase() = default;
    // Water meshes live in the engine's arena: a batch names its owner by
    // its 32-bit address.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void  operator delete(void* p);
    static void  operator delete(void* p, const std::nothrow_t&) noexcept;
    // Gives up the resource: the last mesh that holds it destroys it.
    ~CWaterMeshBase() override;

    // Advances the waves; the mesh's own time stands still.
    void Update(float dt, float* previousTime, float* currentTime) override;
    // Files the surface cells' batches with this mesh as their owner.
    void Render(const matrix4* m) override;
    int  GetMaterialCount() const override;
    using CMesh::GetMaterial;
    // The resource's material whatever N is; -1 without a resource.
    int GetMaterial(int n) const override;

    virtual void Load(Iff* iff, signed char option) = 0;
    // The water actor's wave keys ("w_v", "w_d", "w_p") and two cell counts
    // size the grid; then the surface is built from the actor's level.
    virtual void SetProperties(const CActor* actor, int cellsX, int cellsZ);
    virtual void SetMaterial(int material);
    virtual int  CollideVertex(Intersection::CContact& contact, const vector3& start, const vector3& end,
                               float radius) const;
    virtual int  SnapPointToSurface(vector3& point) const;
    virtual void PerturbSurface(const vector3& point, float strength);

    // Gives up the current resource (as the destructor does).
    void ReleaseResource();
    // Holds RESOURCE and counts one reference on it.
    void TakeResource(CWaterMeshBaseResource* resource);

    CWaterMeshBaseResource* m_pResource = nullptr;
};

class CWaterMeshBaseResource
{
public:
    enum
    {
        PATCH_SIDE   = 17,
        PATCH_POINTS = PATCH_SIDE * PATCH_SIDE,
        PHASES       = 256,
        // Grid entries: vertex indices, and the two marks below them.
        NO_SURFACE     = -1,
        UNNUMBERED     = -2,
        MAX_GRID_CELLS = 0x7FFF, // every index and the row starts fit an int16
    };

    explicit CWaterMeshBaseResource(CWaterMeshBase* owner);
    CWaterMeshBaseResource(Iff* iff, CWaterMeshBase* owner);
    CWaterMeshBaseResource(const CWaterMeshBaseResource&)            = delete;
    CWaterMeshBaseResource& operator=(const CWaterMeshBaseResource&) = delete;

    // The virtual operations, in slot order.
    virtual void Load(Iff* iff, signed char option) = 0;
    virtual void Update(float dt);
    // Builds the cell grid and the vertices from the level's collision under
    // the unit square carried by WORLD; the int and float are not used here.
    virtual void CreateWaterSurfaces(const CLevel& level, const matrix4& world, int, float);
    // Moves every phase on by at least one step and rebuilds the patch.
    virtual void UpdateWaterPosition(float dt);
    virtual void Render(const matrix4* world, float time, const std::vector<CAnimTimer*>* timers);
    virtual ~CWaterMeshBaseResource();
    // Counts whose grid would not fit 16-bit indices are refused with a
    // warning, the grid left as it was.
    virtual void SetProperties(float waveSpeed, float second, float waveHeight, int cellsX, int cellsZ);
    virtual void Initialize();
    virtual void Destroy();
    virtual int  CollideVertex(int& vertex, Intersection::CContact& contact, const vector3& start, const vector3& end,
                               float radius) const                                       = 0;
    virtual int  SnapPointToSurface(vector3& point) const                                = 0;
    virtual void PerturbSurface(const vector3& point, float strength)                    = 0;
    virtual const CDeferredRenderBase* GetDeferredRender() const                         = 0;
    virtual void                       CreatePlatformWaterSurfaces(const short* grid)    = 0;
    virtual void                       UpdatePlatformWaterSurfaces(const vector4* patch) = 0;

    // Whether a ray straight down from P meets collision that is not dry
    // (bit 4 of the hit material's "m_sp").
    bool IsVisibleVertex(const CCollisionOctree* octree, vector3 p) const;
    // Whether (x, z) or a neighbour is not NO_SURFACE; with REAL, whether one
    // is also below REAL (signed: UNNUMBERED counts).
    bool IsRealVertex(const short* grid, int x, int z) const;
    bool IsRealVertex(const short* grid, int x, int z, int real) const;
    // WORLD moved to vertex V's local position (all four columns).
    void CellMatrix(const matrix4& world, int v, matrix4& out) const;

    // Builds the patch from the phases: heights from the even points'
    // phases, averaged between, normals from the differences; the last row
    // and column repeat the first.
    void BuildPatch(vector4* patch) const;

    static const std::array<float, 256> s_SineTable; // entry i = cos(2 pi i / 256)
    static const float                  s_WorldGrid;

    s32                        m_Material       = -1;
    s32                        m_ReferenceCount = 0;
    CWaterMeshBase*            m_pOwner         = nullptr;
    std::unique_ptr<s16[]>     m_pRowStarts; // nz + 1 entries; entry nz - 1 the real vertex count
    s32                        m_RealVertexCount = 0;
    s32                        m_VertexCount     = 0;
    std::unique_ptr<vector3[]> m_pVertices;
    u8                         m_WavePhases[PHASES] = {}; // 16 x 16, row-major
    f32                        m_WaveSpeed          = 1.0f;
    f32                        m_SecondProperty     = 0.0f;
    f32                        m_WaveHeight         = 1.0f;
    s32                        m_NX                 = 0;
    s32                        m_NZ                 = 0;
};
