/*
 * Builds the default voxel box and answers colour lookups in it. DefaultVolume sets the box, the
 * counts, the fetch function and the voxels; GetValueTriLrp then reads voxels through that
 * function and blends the eight around a point. The manager owns the voxel array and the node
 * tree, and frees both when they are replaced or when it is destroyed.
 */
#include "render/AmbientVolumeManager.h"

#include <cstring>

CDXT1VolumeNode::~CDXT1VolumeNode()
{
    // Deleting a child runs this destructor again, so deleting the root frees the whole tree.
    for (CDXT1VolumeNode*& child : m_pChildren)
    {
        delete child;
        child = nullptr;
    }
    delete[] m_pData;
}

CAmbientVolumeManager::~CAmbientVolumeManager()
{
    delete[] m_pVoxels;
    delete m_pTree;
}

void CAmbientVolumeManager::DefaultVolume()
{
    m_BoxMin       = vector3(0.0f, 0.0f, 0.0f);
    m_BoxMax       = vector3(1.0f, 1.0f, 1.0f);
    m_NormalOffset = -m_BoxMin;
    m_NormalScale =
        vector3(1.0f / (m_BoxMax.x - m_BoxMin.x), 1.0f / (m_BoxMax.y - m_BoxMin.y), 1.0f / (m_BoxMax.z - m_BoxMin.z));
    // The counts must be set before the array size is worked out: 4 * 4 * 4 gives 64 voxels.
    m_VoxelCount[0] = m_VoxelCount[1] = m_VoxelCount[2] = 4;
    m_pFetch                                            = GetRawVoxel;

    delete m_pTree;
    m_pTree = nullptr;
    delete[] m_pVoxels;
    const size_t n = size_t(m_VoxelCount[0]) * size_t(m_VoxelCount[0]) * size_t(m_VoxelCount[0]);
    m_pVoxels      = new u32[n];
    std::memset(m_pVoxels, 0xFF, n * sizeof(u32));

    m_State        = 0;
    m_AmbientColor = fcolor3(0.0f, 0.0f, 0.0f);
}

void CAmbientVolumeManager::DefaultVolume(int levelId)
{
    if (levelId == m_VolumeId)
        DefaultVolume();
    // Set for any level id, and after the reset, which would otherwise leave the colour black.
    m_AmbientColor = fcolor3(0.1f, 0.1f, 0.1f);
}

u32 CAmbientVolumeManager::GetRawVoxel(const CAmbientVolumeManager* manager, unsigned int* voxels, unsigned int x,
                                       unsigned int y, unsigned int z)
{
    const u32 cx = u32(manager->m_VoxelCount[0]), cy = u32(manager->m_VoxelCount[1]);
    // x runs fastest, then y, then z. In a 4 x 4 x 4 box voxel (1, 2, 3) is at 1 + 8 + 48 = 57.
    return voxels[x + cx * y + cx * cy * z];
}

namespace
{
// Byte c of a packed colour blended between a and b by t / 255.
u32 Blend(u32 a, u32 b, u32 t)
{
    u32 out = 0;
    for (int c = 0; c < 3; ++c)
    {
        const u32 ca = (a >> (8 * c)) & 0xFF, cb = (b >> (8 * c)) & 0xFF;
        // t = 0 gives a and t = 255 gives b exactly; 100 and 200 at t = 51 give 120. The top byte
        // stays 0.
        out |= ((ca * (255 - t) + cb * t) / 255) << (8 * c);
    }
    return out;
}
} // namespace

int CAmbientVolumeManager::GetValueTriLrp(unsigned int* out, vector3 p) const
{
    if (!m_pVoxels || !m_pFetch)
    {
        *out = 0x7F7F7F7Fu;
        return 0;
    }
    for (int a = 0; a < 3; ++a)
        if (p[a] < m_BoxMin[a] || p[a] > m_BoxMax[a])
        {
            *out = 0xFFFFFFFFu;
            return 0;
        }
    // Per axis the lower voxel and its neighbour, both inside the counts: a
    // point on the far face reads the last voxel twice.
    u32 i0[3], i1[3], t[3];
    for (int a = 0; a < 3; ++a)
    {
        // At least 1, so that count - 1 cannot wrap round.
        const u32   count = m_VoxelCount[a] > 0 ? u32(m_VoxelCount[a]) : 1u;
        const float f     = m_VoxelsPerUnit[a] * (p[a] - m_BoxMin[a]);
        const float limit = float(count - 1);
        // Clamps to the voxel range; a value that is not a number fails the first test and becomes
        // 0.
        const float g     = f > 0.0f ? (f < limit ? f : limit) : 0.0f;
        i0[a]             = u32(g);
        i1[a]             = i0[a] + 1 < count ? i0[a] + 1 : i0[a];
        // With 4 voxels, g = 2.25 gives voxels 2 and 3 and t = 63; g = 3 gives voxel 3 twice and t
        // = 0.
        t[a]              = u32(255.0f * (g - float(i0[a])));
    }
    unsigned int* voxels = m_pVoxels;
    u32           dy[2];
    for (int y = 0; y < 2; ++y)
    {
        u32 dz[2];
        for (int z = 0; z < 2; ++z)
        {
            const u32 iy = y ? i1[1] : i0[1], iz = z ? i1[2] : i0[2];
            // Blends along x first, then z, then y, in seven blends for eight fetches.
            dz[z] = Blend(m_pFetch(this, voxels, i0[0], iy, iz), m_pFetch(this, voxels, i1[0], iy, iz), t[0]);
        }
        dy[y] = Blend(dz[0], dz[1], t[2]);
    }
    *out = Blend(dy[0], dy[1], t[1]);
    return 1;
}
