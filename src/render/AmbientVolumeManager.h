// The ambient colour at a point, interpolated from a box of voxels that each
// hold a packed colour (byte 0 red, 1 green, 2 blue). No real volume is ever
// loaded: the setting and update operations are empty, so once built the
// manager holds the default volume, white everywhere. The level's lighting
// writes the ambient colour every time the level is drawn.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"
#include "render/BaseMaterial.h"

struct AmbientVolumeInfo;

// A node of a compressed volume: its data and eight children, all owned.
class CDXT1VolumeNode
{
public:
    CDXT1VolumeNode() = default;
    ~CDXT1VolumeNode();
    CDXT1VolumeNode(const CDXT1VolumeNode&)            = delete;
    CDXT1VolumeNode& operator=(const CDXT1VolumeNode&) = delete;

    u8*              m_pData        = nullptr; // new[]
    CDXT1VolumeNode* m_pChildren[8] = {};
};

class CAmbientVolumeManager
{
public:
    using FetchFunction = u32 (*)(const CAmbientVolumeManager*, unsigned int*, unsigned int, unsigned int,
                                  unsigned int);

    CAmbientVolumeManager() = default;
    virtual ~CAmbientVolumeManager();
    CAmbientVolumeManager(const CAmbientVolumeManager&)            = delete;
    CAmbientVolumeManager& operator=(const CAmbientVolumeManager&) = delete;

    virtual void SetAmbientVolume() {}
    virtual void SetAmbientVolume(const unsigned int*, const vector4*) {}
    virtual void SetAmbientLight(mesh_type, const vector3*) {}
    virtual void UpdateAmbientVolume(AmbientVolumeInfo*, const vector3*, const vector3*, float) {}
    virtual int  InitVolume() { return 0; }
    // A unit box of 4 x 4 x 4 white voxels.
    virtual void DefaultVolume();

    // A level going away: its volume, when in use, gives way to the default.
    void DefaultVolume(int levelId);

    // Voxel (x, y, z) of the array, unchecked: the caller keeps the indices
    // inside the counts.
    static u32 GetRawVoxel(const CAmbientVolumeManager* manager, unsigned int* voxels, unsigned int x, unsigned int y,
                           unsigned int z);

    // The packed colour at p into out: 1 inside the box; 0 with 0x7F7F7F7F
    // before any volume, 0 with 0xFFFFFFFF outside it.
    int GetValueTriLrp(unsigned int* out, vector3 p) const;

    s32              m_State = 1; // 0 once the default volume is built
    fcolor3          m_AmbientColor{0.0f, 0.0f, 0.0f};
    s32              m_VolumeId = 0;       // the level whose volume is in use
    u32*             m_pVoxels  = nullptr; // new[]
    vector3          m_BoxMin{0.0f, 0.0f, 0.0f};
    vector3          m_BoxMax{0.0f, 0.0f, 0.0f};
    vector3          m_VoxelsPerUnit{0.0f, 0.0f, 0.0f};
    s32              m_VoxelCount[3] = {0, 0, 0};
    vector3          m_NormalOffset{0.0f, 0.0f, 0.0f};
    vector3          m_NormalScale{0.0f, 0.0f, 0.0f};
    CDXT1VolumeNode* m_pTree  = nullptr;
    FetchFunction    m_pFetch = nullptr;
};
