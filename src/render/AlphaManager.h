// The alpha manager: collects the translucent triangle containers meshes hand
// over while they draw, sorts them by view depth far to near and hands them
// to the console's draw once a frame. A two-level state stack lets the
// portal pass sort and draw only what it queued itself.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"

// One translucent triangle as the static mesh hands it over. The manager
// reads only the centre; the rest is what the console draw puts on screen.
// The packet is the triangle as the VU1 microcode reads it, three qwords a
// vertex: texture (s, t, 1, 0), colour (r, g, b, a halved, integers), position
// (x, y, z, 0), in the mesh's space.
struct AlphaTriContainer
{
    alignas(16) u32 m_Packet[9][4];
    u32     m_Flags;     // the mesh's own word
    vector3 m_Centre;    // in the mesh's space; what the sort goes by
    vector3 m_Points[3]; // in the mesh's space
    color   m_Colours[3];
    vector2 m_UVs[3];
};

class CAlphaManager
{
public:
    enum
    {
        MAX_TRIANGLES = 1024,
        MAX_MATRICES  = 256,
        N_BUCKETS     = 16, // runs of the bucket store
    };

    struct SortTri
    {
        s32 m_Key;
        u16 m_TriangleIndex; // into the triangle table
        u16 m_GroupIndex;
    };

    struct Group
    {
        s32 m_MatrixIndex;
        s32 m_MaterialIndex;
        f32 m_Alpha;
        f32 m_Value; // the caller's second value, not compared
    };

    CAlphaManager();
    virtual ~CAlphaManager();
    CAlphaManager(const CAlphaManager&)            = delete;
    CAlphaManager& operator=(const CAlphaManager&) = delete;

    // Draws the sorted containers; the base draws nothing.
    virtual void SystemDraw(const matrix4&) {}

    void SetBlinkingStatus(int status) { m_BlinkingStatus = status; }
    // The matrix's index; past 256 matrices nothing is kept and 0 comes back.
    int RegisterMatrixForUse(const matrix4* m);
    // Queues N containers under one group; a call that would reach 1024 is
    // dropped whole with a warning.
    void AddAlphaTriContainers(AlphaTriContainer* containers, int n, int matrix, int material, float alpha,
                               float value);
    void Push();
    void Pop();
    // Sorts and draws what was queued at the current level, then rewinds.
    void Render(const matrix4& view);

    // The steps of Render. PreProcess fills and sorts the records; false
    // when the scratch stack had no room for the matrices (nothing sorted).
    bool PreProcess(const matrix4& view);
    // Descending key order, stable, on the keys' low 24 bits.
    void RadixSortTriangles(SortTri* records, int n);
    void PostProcess(const matrix4& view);

    // The sort key of a view depth: 10000000 + 10000 z, truncated.
    static s32 DepthKey(float z);

    // What the draw walks: m_SortedCount records of m_pSortedList, far first.
    const SortTri* Sorted(int i) const { return m_pSortedList[i]; }
    int            SortedCount() const { return m_SortedCount; }

    s32                m_TriangleCount  = 0;
    s32                m_MatrixCount    = 0;
    s32                m_BlinkingStatus = 0;
    s32                m_PeakTriangles  = 0;
    s32                m_GroupCount     = 0;
    Group              m_Groups[MAX_TRIANGLES];
    AlphaTriContainer* m_pTriangles[MAX_TRIANGLES];
    s32                m_TriangleGroups[MAX_TRIANGLES];
    matrix4            m_Matrices[MAX_MATRICES];
    SortTri*           m_pSortRecords;
    SortTri**          m_pSortedList;
    SortTri**          m_pBuckets; // N_BUCKETS runs of MAX_TRIANGLES; the sort's spare list
    s32                m_PushDepth = 0;
    s32                m_Level     = 0;
    s32                m_SavedTriangleCounts[2];
    s32                m_SavedMatrixCounts[2];
    // The group count at the push, so that a level-1 rewind keeps the
    // groups of containers queued before it.
    s32 m_SavedGroupCounts[2];
    s32 m_SortedCount = 0;
};

extern CAlphaManager* g_pAlphaManager;
