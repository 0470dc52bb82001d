// The ambient colour at a point: before and with the default volume, the
// trilinear blend, and fetches kept inside the voxel counts.
#include "render/AmbientVolumeManager.h"

#include <gtest/gtest.h>

TEST(AmbientVolumes, LookupsBeforeAndWithTheDefaultVolume)
{
    CAmbientVolumeManager volumes;
    EXPECT_EQ(volumes.m_State, 1);
    unsigned int out = 0;
    EXPECT_EQ(volumes.GetValueTriLrp(&out, vector3(0.5f, 0.5f, 0.5f)), 0);
    EXPECT_EQ(out, 0x7F7F7F7Fu);

    volumes.DefaultVolume();
    EXPECT_EQ(volumes.m_State, 0);
    EXPECT_EQ(volumes.m_AmbientColor, fcolor3(0, 0, 0));
    struct Case
    {
        vector3      p;
        int          inside;
        unsigned int packed;
    } cases[] = {
        {vector3(0.5f, 2.0f, 0.5f), 0, 0xFFFFFFFFu},
        {vector3(-0.1f, 0.5f, 0.5f), 0, 0xFFFFFFFFu},
        {vector3(0.5f, 0.5f, 0.5f), 1, 0x00FFFFFFu},
        {vector3(1.0f, 1.0f, 1.0f), 1, 0x00FFFFFFu}, // the far corner is inside
    };
    for (const Case& c : cases)
    {
        out = 0;
        EXPECT_EQ(volumes.GetValueTriLrp(&out, c.p), c.inside);
        EXPECT_EQ(out, c.packed);
    }
}

TEST(AmbientVolumes, BlendsEachChannelByItsWeight)
{
    CAmbientVolumeManager volumes;
    volumes.DefaultVolume();
    // Red 0 at x = 0 and 255 at x = 1; green 200 everywhere; blue 0 at y = 0, 100 at y = 1.
    for (u32 z = 0; z < 4; ++z)
        for (u32 y = 0; y < 4; ++y)
            for (u32 x = 0; x < 4; ++x)
                volumes.m_pVoxels[x + 4 * y + 16 * z] = (x ? 255u : 0u) | 200u << 8 | (y ? 100u : 0u) << 16;
    volumes.m_VoxelsPerUnit = vector3(1.0f, 1.0f, 1.0f);
    unsigned int out        = 0;
    // f = 0.502: tx = trunc(255 x 0.502) = 128.
    EXPECT_EQ(volumes.GetValueTriLrp(&out, vector3(0.502f, 0.0f, 0.0f)), 1);
    EXPECT_EQ(out, 128u | 200u << 8);
    EXPECT_EQ(volumes.GetValueTriLrp(&out, vector3(0.0f, 0.502f, 0.75f)), 1);
    EXPECT_EQ(out, 0u | 200u << 8 | 50u << 16);
}

TEST(AmbientVolumes, FetchesStayInsideTheCounts)
{
    // Enough voxels per unit that the far face maps past the last voxel: the
    // fetch clamps to it (the array holds exactly 4 x 4 x 4).
    CAmbientVolumeManager volumes;
    volumes.DefaultVolume();
    volumes.m_VoxelsPerUnit = vector3(3.0f, 8.0f, 3.0f);
    static u32 s_MaxIndex;
    s_MaxIndex = 0;
    volumes.m_pFetch =
        [](const CAmbientVolumeManager* m, unsigned int* v, unsigned int x, unsigned int y, unsigned int z)
    {
        s_MaxIndex = std::max({s_MaxIndex, x, y, z});
        return CAmbientVolumeManager::GetRawVoxel(m, v, x, y, z);
    };
    unsigned int out = 0;
    for (const vector3& p : {vector3(1, 1, 1), vector3(0.99f, 0.6f, 0.99f), vector3(0, 1, 0)})
    {
        EXPECT_EQ(volumes.GetValueTriLrp(&out, p), 1);
        EXPECT_EQ(out, 0x00FFFFFFu);
    }
    EXPECT_EQ(s_MaxIndex, 3u);
}

TEST(AmbientVolumes, ALevelGoingAwayRestoresTheDefaultWhenItsVolumeIsInUse)
{
    CAmbientVolumeManager volumes;
    volumes.m_VolumeId = 7;
    volumes.DefaultVolume(3); // another level's: only the ambient colour
    EXPECT_EQ(volumes.m_pVoxels, nullptr);
    EXPECT_EQ(volumes.m_AmbientColor, fcolor3(0.1f, 0.1f, 0.1f));
    volumes.DefaultVolume(7);
    EXPECT_NE(volumes.m_pVoxels, nullptr);
    EXPECT_EQ(volumes.m_State, 0);
    EXPECT_EQ(volumes.m_AmbientColor, fcolor3(0.1f, 0.1f, 0.1f));
}
