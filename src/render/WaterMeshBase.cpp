/*
 * Lays a grid over the water actor's unit square, keeps the cells that lie above wet collision,
 * and animates a tiling wave patch for them. The mesh forwards its calls to a reference-counted
 * resource that several meshes may hold, and that resource owns the grid size, the vertices and
 * the wave phases. SetProperties has to fix the grid size before CreateWaterSurfaces numbers the
 * vertices. After that, Update moves the phases and rebuilds the patch, while Render files one
 * deferred batch per real vertex. The numbering puts real vertices before border ones, and the
 * batch loop relies on that order.
 */
#include "render/WaterMeshBase.h"

#include "base/x_random.h"
#include "data/GameServices.h"
#include "engine/gfx/SMEM.h"
#include "host/arena.h"
#include "render/Material.h"
#include "render/RenderGameServices.h"
#include "render/RenderManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
std::array<float, 256> MakeSineTable()
{
    // One full cosine period in 256 steps, so a byte phase indexes it directly and wraps without a
    // test: entry 0 is 1, entry 128 is -1.
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[size_t(i)] = float(std::cos(2.0 * 3.14159265358979323846 * i / 256.0));
    return t;
}

const vector3 way_down(0.0f, -10000.0f, 0.0f);

// The surface material bit that keeps the water off a cell.
constexpr s32 kDrySurface = 0x10;
} // namespace

const std::array<float, 256> CWaterMeshBaseResource::s_SineTable = MakeSineTable();
const float                  CWaterMeshBaseResource::s_WorldGrid = 1.0f;

// ---------------------------------------------------------------------------
// The mesh.

void* CWaterMeshBase::operator new(std::size_t size) { return HOST_ArenaAlloc(size); }
// The nothrow forms use the same arena as the plain ones, so a mesh made by either new can be
// freed by either delete.
void* CWaterMeshBase::operator new(std::size_t size, const std::nothrow_t&) noexcept { return HOST_ArenaAlloc(size); }
void CWaterMeshBase::operator delete(void* p) { HOST_ArenaFree(p); }
void CWaterMeshBase::operator delete(void* p, const std::nothrow_t&) noexcept { HOST_ArenaFree(p); }

CWaterMeshBase::~CWaterMeshBase() { ReleaseResource(); }

// The pointer is cleared before the count drops, so a second call finds nothing to release.
void CWaterMeshBase::ReleaseResource()
{
    CWaterMeshBaseResource* r = m_pResource;
    m_pResource               = nullptr;
    if (r && --r->m_ReferenceCount <= 0)
        delete r;
}

void CWaterMeshBase::TakeResource(CWaterMeshBaseResource* resource)
{
    ReleaseResource();
    m_pResource = resource;
    if (resource)
        ++resource->m_ReferenceCount;
}

void CWaterMeshBase::Update(float dt, float*, float*)
{
    if (m_pResource)
        m_pResource->Update(dt);
}

// A shared resource has a single owner field, so it is set again before each draw; the batches
// filed below then name the mesh being drawn.
void CWaterMeshBase::Render(const matrix4* m)
{
    if (!m_pResource)
        return;
    m_pResource->m_pOwner = this;
    m_pResource->Render(m, m_Time, &m_MaterialTimers);
}

int CWaterMeshBase::GetMaterialCount() const { return m_pResource ? 1 : 0; }

int CWaterMeshBase::GetMaterial(int) const { return m_pResource ? m_pResource->m_Material : -1; }

// The order matters: the resource's SetProperties sets the grid size that CreateWaterSurfaces
// reads. Without a level the wave settings are still stored, but no surface is built.
void CWaterMeshBase::SetProperties(const CActor* actor, int cellsX, int cellsZ)
{
    if (!m_pResource || !actor)
        return;
    const RenderGameServices::WaterSettings water = RenderGameServices::WaterActorSettings(*actor);
    m_pResource->SetProperties(water.m_Speed, water.m_Depth, water.m_Perturbation, cellsX, cellsZ);
    if (water.m_pLevel)
        m_pResource->CreateWaterSurfaces(*water.m_pLevel, *water.m_pWorld, water.m_IR, water.m_Perturbation);
}

void CWaterMeshBase::SetMaterial(int material)
{
    if (m_pResource)
        m_pResource->m_Material = material;
}

int CWaterMeshBase::CollideVertex(Intersection::CContact& contact, const vector3& start, const vector3& end,
                                  float radius) const
{
    if (!m_pResource)
        return 0;
    // The resource also reports which vertex was hit; the mesh's callers have no use for it, so it
    // is dropped here.
    int scratch = 0;
    return m_pResource->CollideVertex(scratch, contact, start, end, radius);
}

int CWaterMeshBase::SnapPointToSurface(vector3& point) const
{
    return m_pResource ? m_pResource->SnapPointToSurface(point) : 0;
}

void CWaterMeshBase::PerturbSurface(const vector3& point, float strength)
{
    if (m_pResource)
        m_pResource->PerturbSurface(point, strength);
}

// ---------------------------------------------------------------------------
// The resource.

CWaterMeshBaseResource::CWaterMeshBaseResource(CWaterMeshBase* owner) : m_pOwner(owner) {}

CWaterMeshBaseResource::CWaterMeshBaseResource(Iff*, CWaterMeshBase* owner) : m_pOwner(owner) {}

// Destroy is called as the base's own here: the derived part is gone.
CWaterMeshBaseResource::~CWaterMeshBaseResource() { CWaterMeshBaseResource::Destroy(); }

// The counts keep their values, but Render tests m_pVertices first and so files nothing after
// this.
void CWaterMeshBaseResource::Destroy()
{
    m_pRowStarts.reset();
    m_pVertices.reset();
}

void CWaterMeshBaseResource::Initialize()
{
    m_ReferenceCount = 0;
    m_Material       = -1;
}

void CWaterMeshBaseResource::SetProperties(float waveSpeed, float second, float waveHeight, int cellsX, int cellsZ)
{
    m_WaveSpeed      = waveSpeed;
    m_SecondProperty = second;
    m_WaveHeight     = waveHeight;
    // One grid cell per 16 requested, at least 4 a side: 200 gives 12, while 40 gives 2 and is
    // raised to 4. The 64-bit type keeps the product below from overflowing.
    const s64 nx     = std::max(4, cellsX / 16);
    const s64 nz     = std::max(4, cellsZ / 16);
    // 4096 by 4096 would make 256 * 256 = 65536 entries, above the 32767 limit, and is refused.
    // The wave settings above have been taken by then.
    if (nx * nz > MAX_GRID_CELLS)
    {
        GameServices::LogWarning("Water grid of %d by %d cells is too large: its vertices need at most %d.\n", int(nx),
                                 int(nz), int(MAX_GRID_CELLS));
        return;
    }
    m_NX = s32(nx);
    m_NZ = s32(nz);
}

void CWaterMeshBaseResource::Update(float dt) { UpdateWaterPosition(dt); }

bool CWaterMeshBaseResource::IsVisibleVertex(const CCollisionOctree* octree, vector3 p) const
{
    // Without an octree, or with no collision below the point, the cell counts as dry.
    if (!octree)
        return false;
    s32 surface = 0;
    if (!RenderGameServices::SurfaceBelow(*octree, p, way_down, surface))
        return false;
    return !(surface & kDrySurface);
}

// Scans the 3 x 3 block around the entry, itself included, clipped at the grid's edges: corner (0,
// 0) looks at four entries.
bool CWaterMeshBaseResource::IsRealVertex(const short* grid, int x, int z) const
{
    for (int j = std::max(0, z - 1); j <= std::min(m_NZ - 1, z + 1); ++j)
        for (int i = std::max(0, x - 1); i <= std::min(m_NX - 1, x + 1); ++i)
            if (grid[j * m_NX + i] != NO_SURFACE)
                return true;
    return false;
}

// While the border is being numbered, new border entries are REAL or higher and do not count here,
// so the border stays one entry thick instead of spreading over the grid.
bool CWaterMeshBaseResource::IsRealVertex(const short* grid, int x, int z, int real) const
{
    for (int j = std::max(0, z - 1); j <= std::min(m_NZ - 1, z + 1); ++j)
        for (int i = std::max(0, x - 1); i <= std::min(m_NX - 1, x + 1); ++i)
        {
            const int e = grid[j * m_NX + i];
            if (e != NO_SURFACE && e < real)
                return true;
        }
    return false;
}

void CWaterMeshBaseResource::CreateWaterSurfaces(const CLevel& level, const matrix4& world, int, float)
{
    const int nx = m_NX, nz = m_NZ;
    // Leaves before the stack marker is pushed, and keeps the divisions by nx - 1 and nz - 1 below
    // from dividing by zero.
    if (nx < 2 || nz < 2)
        return;
    const float sx    = 1.0f / float(nx - 1);
    const float sz    = 1.0f / float(nz - 1);
    const int   cells = nx * nz;

    SMEM_StackPushMarker();
    short*                   grid = static_cast<short*>(SMEM_StackAlloc(cells * int(sizeof(short))));
    std::unique_ptr<short[]> heap;
    // The heap buffer stands in when the stack allocator has no room; it frees itself at the end
    // of the function.
    if (!grid)
    {
        heap.reset(new short[size_t(cells)]);
        grid = heap.get();
    }

    // Cells whose centre lies above wet collision; the last row is never one.
    const CCollisionOctree* octree = RenderGameServices::LevelWorldOctree(level);
    for (int z = 0; z < nz; ++z)
        for (int x = 0; x < nx; ++x)
        {
            // The half step moves from the cell's corner to its centre. With nx = 4, sx is 1/3 and
            // cell 0 is centred at -0.333, while its vertex below lies at -0.5.
            const vector3 local((float(x) + 0.5f) * sx - 0.5f, 0.0f, (float(z) + 0.5f) * sz - 0.5f);
            const bool    wet = z != nz - 1 && IsVisibleVertex(octree, world.TransformPoint(local));
            grid[z * nx + x]  = wet ? short(UNNUMBERED) : short(NO_SURFACE);
        }
    // A cell's left neighbour shares its left edge: widen to the left.
    for (int z = 0; z < nz; ++z)
        for (int x = 0; x < nx - 1; ++x)
            if (grid[z * nx + x] == NO_SURFACE && grid[z * nx + x + 1] != NO_SURFACE)
                grid[z * nx + x] = UNNUMBERED;

    // The real vertices, one per surface cell, row by row.
    m_pRowStarts.reset(new s16[size_t(nz + 1)]());
    int counter = 0;
    // Row z's real vertices run from its start up to the next row's start: rows of 3, 0 and 2
    // cells give starts 0, 3, 3 and 5. The size limit on the grid keeps the counter within 16
    // bits.
    for (int z = 0; z < nz - 1; ++z)
    {
        m_pRowStarts[size_t(z)] = s16(counter);
        for (int x = 0; x < nx - 1; ++x)
            if (grid[z * nx + x] == UNNUMBERED)
                grid[z * nx + x] = short(counter++);
    }
    m_pRowStarts[size_t(nz - 1)] = s16(counter);
    m_RealVertexCount            = counter;

    // Border vertices round them.
    for (int z = 0; z < nz; ++z)
        for (int x = 0; x < nx; ++x)
        {
            // A wet cell in the last column is still UNNUMBERED here, as the loop above stops
            // short of that column. It counts as its own neighbour, being below the real count,
            // and so becomes a border vertex.
            short& e = grid[z * nx + x];
            if ((e == NO_SURFACE || e == UNNUMBERED) && IsRealVertex(grid, x, z, m_RealVertexCount))
                e = short(counter++);
        }
    m_VertexCount = counter;

    for (u8& phase : m_WavePhases)
        phase = u8(x_rand() & 0xFF);

    // At least one element is allocated, so the pointer is set even when no cell is wet; Render
    // then passes its test and loops zero times.
    m_pVertices.reset(new vector3[size_t(std::max(1, m_VertexCount))]);
    for (int z = 0; z < nz; ++z)
        for (int x = 0; x < nx; ++x)
        {
            const int v = grid[z * nx + x];
            if (v >= 0)
                m_pVertices[size_t(v)] = vector3(float(x) * sx - 0.5f, 0.0f, float(z) * sz - 0.5f);
        }

    // The grid is scratch memory that goes away when this function ends, so the platform class
    // must copy what it wants to keep.
    CreatePlatformWaterSurfaces(grid);
    SMEM_StackPopToMarker();
}

void CWaterMeshBaseResource::UpdateWaterPosition(float dt)
{
    // A phase cycle is 256 steps, so at speed 1 it takes about a second: a 1/60 s frame gives
    // 4.27, cut to 4. A step that comes out as zero is raised to 1 to keep the water moving.
    int step = int(256.0f * dt * m_WaveSpeed) & 0xFF;
    if (step == 0)
        step = 1;
    for (u8& phase : m_WavePhases)
        phase = u8(phase + step);
    vector4 patch[PATCH_POINTS];
    BuildPatch(patch);
    UpdatePlatformWaterSurfaces(patch);
}

// Heights go into w and normals into x, y and z. The even points come first, then the edges, then
// the centres, since each stage averages heights the earlier ones wrote. Only the phases at even
// rows and columns are read.
void CWaterMeshBaseResource::BuildPatch(vector4* patch) const
{
    auto h = [patch](int i, int j) -> float& { return patch[i * PATCH_SIDE + j].w; };

    // Control points from the even phases; the last column and row repeat
    // the first.
    for (int i = 0; i < 16; i += 2)
    {
        for (int j = 0; j < 16; j += 2)
            h(i, j) = s_SineTable[m_WavePhases[i * 16 + j]];
        h(i, 16) = h(i, 0);
    }
    for (int j = 0; j < 16; j += 2)
        h(16, j) = h(0, j);
    h(16, 16) = h(0, 0);

    // Edges between them.
    for (int i = 0; i < 16; i += 2)
    {
        for (int j = 1; j < 16; j += 2)
            h(i, j) = 0.5f * (h(i, j - 1) + h(i, j + 1));
        // Reads row i + 2 as well, so the even rows, including the repeated row 16, must already
        // hold their control points.
        for (int j = 0; j < 16; j += 2)
            h(i + 1, j) = 0.5f * (h(i, j) + h(i + 2, j));
        h(i + 1, 16) = h(i + 1, 0);
    }
    // The normals of row 15 read these heights, so they must be filled before the normal pass.
    for (int j = 1; j < 16; j += 2)
        h(16, j) = h(0, j);

    // Centres.
    for (int i = 1; i < 16; i += 2)
        for (int j = 1; j < 16; j += 2)
            h(i, j) = 0.25f * (h(i - 1, j - 1) + h(i - 1, j + 1) + h(i + 1, j - 1) + h(i + 1, j + 1));

    // Normals; row and column 16 hold the heights of row and column 0.
    for (int i = 0; i < 16; ++i)
    {
        for (int j = 0; j < 16; ++j)
        {
            const int   ip = i == 0 ? 16 : i - 1;
            const int   jp = j == 0 ? 16 : j - 1;
            const float dz = h(i + 1, j) - h(ip, j);
            const float dx = h(i, j + 1) - h(i, jp);
            // Scales (dz, 1, dx) to unit length; a flat spot gives (0, 1, 0).
            const float k  = x_1oversqrt(1.0f + dz * dz + dx * dx);
            vector4&    p  = patch[i * PATCH_SIDE + j];
            p.x            = dz * k;
            p.y            = k;
            p.z            = dx * k;
        }
        patch[i * PATCH_SIDE + 16] = patch[i * PATCH_SIDE];
    }
    // Runs after column 16 is filled, so the far corner receives its normal too.
    for (int j = 0; j < PATCH_SIDE; ++j)
        patch[16 * PATCH_SIDE + j] = patch[j];
}

// Only the translation row changes: the local point is carried through the first three rows of
// WORLD and added, which keeps the actor's rotation and scale.
void CWaterMeshBaseResource::CellMatrix(const matrix4& world, int v, matrix4& out) const
{
    out             = world;
    const vector3 p = m_pVertices[size_t(v)];
    for (int c = 0; c < 4; ++c)
        out.m[3][c] += p.x * world.m[0][c] + p.y * world.m[1][c] + p.z * world.m[2][c];
}

void CWaterMeshBaseResource::Render(const matrix4* world, float time, const std::vector<CAnimTimer*>* timers)
{
    CRenderManager* rm = g_pRenderManager;
    if (!rm || !world || !m_pVertices)
        return;
    // Both bits have to be set; one alone leaves the flags at 0.
    const s32         flags  = (rm->m_GlobalRenderFlags & 0x30000u) == 0x30000u ? 4 : 0;
    const CAnimTimer* timer  = timers && !timers->empty() ? (*timers)[0] : nullptr;
    const auto*       object = GetDeferredRender();
    // Border vertices are numbered from m_RealVertexCount up and get no batch of their own.
    for (int v = 0; v < m_RealVertexCount; ++v)
    {
        const int index = rm->DeferredAllocMatrices(1);
        if (rm->m_MatrixPool)
            CellMatrix(*world, v, rm->m_MatrixPool[index]);
        rm->DeferredBegin(object, m_Material);
        CDeferredClient* b = rm->OpenRecord();
        b->m_Time          = time;
        b->m_pTimer        = timer;
        b->m_Flags         = flags;
        b->m_Int0          = 0;
        b->m_Unset1        = 1;
        b->m_Short0        = 0;
        b->m_Words[4]      = HOST_Addr(m_pOwner);
        b->m_FirstMatrix   = u16(index);
        b->m_NMatrices     = 1;
        rm->DeferredEnd();
    }
}
