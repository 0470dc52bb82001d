/*
 * Gathers translucent triangles through the frame and turns them into a depth-ordered list for
 * SystemDraw. A mesh registers its matrix, then queues containers with the index it got back.
 * Containers are held by pointer, so they must stay alive until Render has run. Render sorts what
 * lies above the current level's saved counts, draws it, then rewinds the triangle, matrix and
 * group counts together to those marks.
 */
#include "render/AlphaManager.h"

#include "base/x_printf.h"
#include "debug/DebugEventTimers.h"
#include "engine/gfx/SMEM.h"

#include <cmath>
#include <new>

CAlphaManager* g_pAlphaManager = nullptr;

CAlphaManager::CAlphaManager()
    : m_pSortRecords(new SortTri[MAX_TRIANGLES]), m_pSortedList(new SortTri*[MAX_TRIANGLES]),
      m_pBuckets(new SortTri*[N_BUCKETS * MAX_TRIANGLES])
{
    // Push writes only the marks of level 1, so these zeros stay and a Render at level 0 empties
    // the tables.
    m_SavedTriangleCounts[0] = m_SavedTriangleCounts[1] = 0;
    m_SavedMatrixCounts[0] = m_SavedMatrixCounts[1] = 0;
    m_SavedGroupCounts[0] = m_SavedGroupCounts[1] = 0;
}

CAlphaManager::~CAlphaManager()
{
    delete[] m_pSortRecords;
    delete[] m_pSortedList;
    delete[] m_pBuckets;
}

int CAlphaManager::RegisterMatrixForUse(const matrix4* m)
{
    // A refused matrix gives 0, which is also the index of the first one kept.
    if (m_MatrixCount >= MAX_MATRICES || !m)
        return 0;
    m_Matrices[m_MatrixCount] = *m;
    return m_MatrixCount++;
}

void CAlphaManager::AddAlphaTriContainers(AlphaTriContainer* containers, int n, int matrix, int material, float alpha,
                                          float value)
{
    if (!containers || n <= 0)
        return;
    // The test is >=, so at most 1023 entries are in use: with 1000 queued, 23 more fit and 24 are
    // refused.
    if (m_TriangleCount + n >= MAX_TRIANGLES)
    {
        x_printf("WARNING: TOO MANY ALPHA TRIANGLES IN THIS SCENE. SOME WILL BE DROPPED (%i vs %i)\n",
                 m_TriangleCount + n, (int)MAX_TRIANGLES);
        return;
    }
    // The search also covers groups from before a push, so a level-1 triangle can share one of
    // them. On a match the group keeps its first m_Value.
    int group = 0;
    while (group < m_GroupCount && !(m_Groups[group].m_Alpha == alpha && m_Groups[group].m_MaterialIndex == material &&
                                     m_Groups[group].m_MatrixIndex == matrix))
        ++group;
    // A new group comes with at least one triangle and both counts rewind together, so the group
    // table cannot fill before the triangle table.
    if (group == m_GroupCount)
        m_Groups[m_GroupCount++] = Group{matrix, material, alpha, value};
    for (int i = 0; i < n; ++i)
    {
        m_pTriangles[m_TriangleCount + i]     = &containers[i];
        m_TriangleGroups[m_TriangleCount + i] = group;
    }
    m_TriangleCount += n;
}

void CAlphaManager::Push()
{
    // Deeper pushes are only counted. They save nothing and stay on level 1, so each needs its own
    // Pop.
    ++m_PushDepth;
    if (m_PushDepth < 2)
    {
        m_Level                        = m_PushDepth;
        m_SavedTriangleCounts[m_Level] = m_TriangleCount;
        m_SavedMatrixCounts[m_Level]   = m_MatrixCount;
        m_SavedGroupCounts[m_Level]    = m_GroupCount;
    }
}

void CAlphaManager::Pop()
{
    if (m_PushDepth <= 0)
        return;
    // Only the level changes here. Triangles queued since the push stay in the tables unless
    // Render ran before the Pop.
    --m_PushDepth;
    if (m_PushDepth < 2)
        m_Level = m_PushDepth;
}

void CAlphaManager::Render(const matrix4& view)
{
    if (m_TriangleCount > m_PeakTriangles)
        m_PeakTriangles = m_TriangleCount;
    if (PreProcess(view))
    {
        DebugEventTimers::AlphaDrawTimer.Start();
        SystemDraw(view);
        DebugEventTimers::AlphaDrawTimer.TrueEnd();
    }
    // Runs after a failed PreProcess too, so skipped triangles do not pile up into the next frame.
    PostProcess(view);
}

s32 CAlphaManager::DepthKey(float z)
{
    // A depth of 0 gives 10000000 and 1.5 gives 10015000, so depths closer than 0.0001 can share a
    // key.
    const double key = 10000000.0 + 10000.0 * (double)z;
    // Depths past the int range (or not numbers) would make the conversion
    // undefined; they sort as the nearest or farthest keys there are.
    if (!(key > -2147483648.0))
        return key < 0.0 ? (s32)0x80000000 : 0;
    if (key >= 2147483647.0)
        return 0x7FFFFFFF;
    return (s32)key;
}

bool CAlphaManager::PreProcess(const matrix4& view)
{
    DebugEventTimers::AlphaSortTimer.Start();
    // Cleared before the scratch request, so a failure leaves an empty list instead of the
    // previous one.
    m_SortedCount = 0;
    // Every registered matrix is carried into view space, not only those of
    // this level: a container queued after a push may use a matrix from
    // before it, and past 256 registrations every index is 0.
    const int count = m_MatrixCount > 0 ? m_MatrixCount : 1;
    SMEM_StackPushMarker();
    matrix4* scratch = static_cast<matrix4*>(SMEM_StackAlloc(count * (int)sizeof(matrix4)));
    if (!scratch)
    {
        SMEM_StackPopToMarker();
        x_printf("WARNING: no scratch memory for %i alpha matrices; this frame's alpha triangles are skipped\n", count);
        DebugEventTimers::AlphaSortTimer.TrueEnd();
        return false;
    }
    for (int i = 0; i < m_MatrixCount; ++i)
        scratch[i] = m_Matrices[i] * view;
    // With no matrix registered, centres are taken through the view alone.
    if (m_MatrixCount == 0)
        scratch[0] = view;
    const int first = m_SavedTriangleCounts[m_Level];
    for (int t = first; t < m_TriangleCount; ++t)
    {
        const int      g          = m_TriangleGroups[t];
        const int      matrix     = m_Groups[g].m_MatrixIndex;
        const matrix4& M          = scratch[matrix >= 0 && matrix < m_MatrixCount ? matrix : 0];
        const vector3& p          = m_pTriangles[t]->m_Centre;
        // Only the z of the transformed centre is needed; row 3 holds the translation.
        const float    z          = p.x * M.m[0][2] + p.y * M.m[1][2] + p.z * M.m[2][2] + M.m[3][2];
        // Records start at 0 for this level, but the stored index is the absolute one into
        // m_pTriangles. It stays below 1024 and so fits a u16.
        m_pSortRecords[t - first] = SortTri{DepthKey(z), (u16)t, (u16)g};
    }
    SMEM_StackPopToMarker();
    RadixSortTriangles(m_pSortRecords, m_TriangleCount - first);
    DebugEventTimers::AlphaSortTimer.TrueEnd();
    return true;
}

// The sorted list points into the records, so these must outlive its use. Order by depth holds for
// keys 0 to 16777215, which is z from -1000 to about 677.7.
void CAlphaManager::RadixSortTriangles(SortTri* records, int n)
{
    n = n < 0 ? 0 : n > MAX_TRIANGLES ? (int)MAX_TRIANGLES : n;
    // A stable least-significant-digit sort on the keys' low 24 bits, far
    // (large keys) first. Three 8-bit counting passes order exactly as six
    // 4-bit bucket passes would, with one counting sweep and no bucket runs.
    int counts[3][256] = {};
    for (int i = 0; i < n; ++i)
    {
        const u32 key = (u32)records[i].m_Key;
        ++counts[0][key & 0xFF];
        ++counts[1][(key >> 8) & 0xFF];
        ++counts[2][(key >> 16) & 0xFF];
    }
    int start[3][256];
    for (int pass = 0; pass < 3; ++pass)
    {
        int at = 0;
        // Starts are handed out from digit 255 down, which makes the order descending. With digits
        // 5, 9, 9 the nines start at 0 and the five at 2.
        for (int d = 255; d >= 0; --d)
        {
            start[pass][d] = at;
            at += counts[pass][d];
        }
    }
    // Records to the sorted list, to the spare list (the bucket store's first
    // run) and back.
    SortTri** sorted = m_pSortedList;
    SortTri** spare  = m_pBuckets;
    for (int i = 0; i < n; ++i)
        sorted[start[0][(u32)records[i].m_Key & 0xFF]++] = &records[i];
    for (int i = 0; i < n; ++i)
        spare[start[1][((u32)sorted[i]->m_Key >> 8) & 0xFF]++] = sorted[i];
    // The third pass ends in m_pSortedList, where Sorted reads. Filling from the front in each
    // pass keeps equal keys in queue order.
    for (int i = 0; i < n; ++i)
        sorted[start[2][((u32)spare[i]->m_Key >> 16) & 0xFF]++] = spare[i];
    m_SortedCount = n;
}

void CAlphaManager::PostProcess(const matrix4&)
{
    m_TriangleCount = m_SavedTriangleCounts[m_Level];
    m_MatrixCount   = m_SavedMatrixCounts[m_Level];
    m_GroupCount    = m_SavedGroupCounts[m_Level];
}
