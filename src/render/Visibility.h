// A level's potentially-visible sets: an octree of boxes over the level
// whose leaves carry a sample count and a bit array, read from a ".pvsx"
// chunked file (FORM "PVS0", chunk "TIME", nested FORMs "NODE" with "BBOX",
// and "SCNT" and "BITS" in leaves). The level keeps one, hands it to the
// material manager and draws its statistics from the overlays.
#pragma once

#include "base/CBitArray.h"
#include "base/x_types.h"

class Iff;

// The sample count of the leaf the camera was last found in (statistics).
extern s32 g_NODESAMPLES;

class CVisibility
{
public:
    enum
    {
        // The node reader recurses once per level of the file: a deeper
        // file is refused.
        MAX_NODE_DEPTH = 32,
        MAX_CHILDREN   = 8,
    };

    class COctreeNode
    {
    public:
        COctreeNode();
        ~COctreeNode();
        COctreeNode(const COctreeNode&)            = delete;
        COctreeNode& operator=(const COctreeNode&) = delete;

        COctreeNode* m_pChildren[MAX_CHILDREN];
        f32          m_Box[6]; // one corner x, y, z, then the opposite corner
        u32          m_SampleCount = 0;
        CBitArray    m_Bits;
    };

    explicit CVisibility(const char* fileName);
    // An empty, invalid set; LoadImage fills it from bytes in memory.
    CVisibility() = default;
    ~CVisibility();
    CVisibility(const CVisibility&)            = delete;
    CVisibility& operator=(const CVisibility&) = delete;

    int isValid() const { return m_Valid; }
    // Non-zero when the file opened, was whole and had a root node.
    int LoadData(const char* fileName);
    // The same from an image of BYTES bytes (the tools and tests).
    int LoadImage(const char* name, const void* image, int bytes);
    // One node form at the reader's position, its children below it; 0
    // when a required chunk is missing, a "BITS" chunk is longer than the
    // file, or the nesting passes MAX_NODE_DEPTH.
    int  LoadNode(Iff* iff, COctreeNode* node, int depth = 0);
    void DrawPVSStats();

    const COctreeNode* Root() const { return m_pRoot; }
    u32                TimeStamp() const { return m_TimeStamp; }

    COctreeNode* m_pRoot               = nullptr;
    s32          m_Valid               = 0;
    u32          m_TimeStamp           = 0;
    f32          m_CameraPosition[3]   = {0.0f, 0.0f, 0.0f};
    s32          m_CameraPositionValid = 0;
    s32          m_DrawnCount          = 0;
    s32          m_CulledCount         = 0;

private:
    int Read(Iff& iff);
    // The largest chunk the open file can hold: a "BITS" length beyond it
    // is refused before anything is allocated.
    int m_ByteLimit = 0;
};
