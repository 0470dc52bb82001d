// The alpha manager's sort of one full frame: 1,023 translucent containers
// at random depths through RadixSortTriangles (six 4-bit passes over
// pointers), against std::stable_sort of the same records by the same keys,
// far to near. Both must give the same order; the benchmark fails if not.
// BM_AlphaFrame adds the rest of a frame: 64 matrices into view space, the
// keys, the sort and the rewind; BM_PS2AlphaSystemDraw the console's batches.
#include "base/x_memory.h"
#include "engine/gfx/SMEM.h"
#include "engine/gfx/display_list.h"
#include "ps2render/AlphaManager.h"
#include "ps2render/PS2RenderManager.h"
#include "render/AlphaManager.h"
#include "support/ScopedGlobals.h"
#include "support/TestMaterialManager.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

namespace
{
constexpr int kContainers = CAlphaManager::MAX_TRIANGLES - 1;

struct Records
{
    std::vector<CAlphaManager::SortTri> records;
    Records()
    {
        unsigned seed = 2024;
        // A linear congruential generator that relies on unsigned wraparound. It returns bits 8 to
        // 23, since the lowest bits of such a generator repeat after very short periods.
        auto     next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
        for (int i = 0; i < kContainers; ++i)
        {
            // Depths from -1000 to about 677: every key fits 24 bits.
            const float z = -1000.0f + 1677.0f * (float)next() / 65536.0f;
            // Besides its key a record carries its index and a second small number cycling through
            // 0 to 6. The sorts hand out pointers into this vector, so it must not grow after it
            // is filled.
            records.push_back({CAlphaManager::DepthKey(z), (u16)i, (u16)(i % 7)});
        }
    }
};

// The reference order: largest key first, and equal keys in the order they came in. It sorts
// pointers, as the radix sort does, so the two results can be compared directly. Clearing OUT
// keeps its capacity, so repeated calls need no new allocation for it.
void StableSort(const std::vector<CAlphaManager::SortTri>& records, std::vector<const CAlphaManager::SortTri*>& out)
{
    out.clear();
    for (const CAlphaManager::SortTri& r : records)
        out.push_back(&r);
    std::stable_sort(out.begin(), out.end(),
                     [](const CAlphaManager::SortTri* a, const CAlphaManager::SortTri* b)
                     { return a->m_Key > b->m_Key; });
}

// Compares pointers and not keys, so two records with equal keys in swapped order count as a
// difference. The radix sort thus has to be stable as well as sorted. The count is checked too, so
// a result with extra entries also fails.
bool SameOrder(CAlphaManager& alpha, Records& r)
{
    std::vector<const CAlphaManager::SortTri*> reference;
    StableSort(r.records, reference);
    alpha.RadixSortTriangles(r.records.data(), kContainers);
    for (int i = 0; i < kContainers; ++i)
        if (alpha.Sorted(i) != reference[(size_t)i])
            return false;
    return alpha.SortedCount() == kContainers;
}

void BM_RadixSortTriangles(benchmark::State& state)
{
    Records       r;
    CAlphaManager alpha;
    // Checked once, outside the timing. SkipWithError() doesn't leave the function, but the loop
    // that follows then runs no iterations.
    if (!SameOrder(alpha, r))
        state.SkipWithError("the radix sort and std::stable_sort disagree");
    for (auto _ : state)
    {
        alpha.RadixSortTriangles(r.records.data(), kContainers);
        benchmark::DoNotOptimize(alpha.Sorted(0));
    }
    state.SetItemsProcessed(state.iterations() * kContainers);
}
BENCHMARK(BM_RadixSortTriangles);

void BM_StableSortReference(benchmark::State& state)
{
    Records                                    r;
    std::vector<const CAlphaManager::SortTri*> out;
    out.reserve(kContainers);
    for (auto _ : state)
    {
        StableSort(r.records, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kContainers);
}
BENCHMARK(BM_StableSortReference);

void BM_AlphaFrame(benchmark::State& state)
{
    x_MemoryInit();
    // The memory comes up before SMEM and goes down after it. The inner block makes sure the alpha
    // manager and the containers are destroyed before either is shut down.
    SMEM_InitModule(64 * 1024);
    {
        CAlphaManager                  alpha;
        std::vector<AlphaTriContainer> containers(kContainers);
        unsigned                       seed = 7;
        // A fraction from 0 up to, but not including, 1. The centres then lie within -20 to 20 in
        // x, 0 to 10 in y and -100 to 100 in z.
        auto next = [&] { return seed = seed * 1103515245u + 12345u, (float)((seed >> 8) & 0xFFFF) / 65536.0f; };
        for (AlphaTriContainer& c : containers)
            c.m_Centre.Set(next() * 40.0f - 20.0f, next() * 10.0f, next() * 200.0f - 100.0f);
        std::vector<matrix4> worlds(64);
        for (size_t i = 0; i < worlds.size(); ++i)
        {
            worlds[i].SetRotationY((float)i * 0.1f);
            worlds[i].SetTranslation(vector3((float)i, 0.0f, (float)i * 2.0f));
        }
        matrix4 view;
        view.SetRotationY(0.3f);
        view.SetTranslation(vector3(0.0f, -2.0f, 50.0f));
        for (auto _ : state)
        {
            for (int m = 0; m < 64; ++m)
            {
                // Registered anew every iteration, before the containers that refer to it by the
                // returned index.
                const int index = alpha.RegisterMatrixForUse(&worlds[(size_t)m]);
                // Splits 1,023 containers over 64 matrices without gaps or overlap, as each range
                // starts where the one before ended: 0 to 15, 15 to 31, and so on up to 1,023. The
                // first range holds 15 containers and the others 16.
                const int first = m * kContainers / 64, last = (m + 1) * kContainers / 64;
                alpha.AddAlphaTriContainers(&containers[(size_t)first], last - first, index, m % 5, 1.0f, 0.0f);
            }
            alpha.Render(view);
            benchmark::DoNotOptimize(alpha.Sorted(0));
        }
        state.SetItemsProcessed(state.iterations() * kContainers);
    }
    SMEM_KillModule();
    x_MemoryKill();
}
BENCHMARK(BM_AlphaFrame);

// The console alpha manager's SystemDraw of a full frame: 1,023 triangles of
// four materials at random depths, batched for the microcode into the
// display list (the packets only: the host VU1 and GS run later).
void BM_PS2AlphaSystemDraw(benchmark::State& state)
{
    x_MemoryInit();
    SMEM_InitModule(64 * 1024);
    DList.Init(0x40000);
    {
        TestMaterialManager   materials;
        // The scoped managers are declared after the objects they point to, so they are undone
        // before those objects are destroyed.
        CPS2RenderManager     renderer;
        ScopedMaterialManager scopedMaterials{&materials};
        ScopedRenderManager   scopedRenderer{&renderer};
        renderer.m_vu1Ready = 1;
        int material[4];
        for (int& m : material)
            m = materials.CreateNewMaterial();
        CPS2AlphaManager               alpha;
        std::vector<AlphaTriContainer> containers(kContainers);
        unsigned                       seed = 11;
        auto next = [&] { return seed = seed * 1103515245u + 12345u, (float)((seed >> 8) & 0xFFFF) / 65536.0f; };
        for (AlphaTriContainer& c : containers)
        {
            c.m_Centre.Set(next() * 40.0f - 20.0f, next() * 10.0f, next() * 200.0f - 100.0f);
            c.m_Points[1].Set(1.0f, 0.0f, 0.0f);
            c.m_Points[2].Set(0.0f, 1.0f, 0.0f);
            // Run after the corners are set and outside the timed loop, so building the triangles'
            // own packets is not part of the result.
            CPS2AlphaManager::BuildTrianglePacket(c);
        }
        matrix4 view;
        view.Identity();
        int64_t batches = 0;
        for (auto _ : state)
        {
            // Goes back to the start of the current half, so each iteration writes over the
            // packets of the last one. Otherwise the list would keep growing with the iterations.
            DList.m_Cursor = DList.m_CurrentHalf;
            for (int m = 0; m < 4; ++m)
            {
                const int first = m * kContainers / 4, last = (m + 1) * kContainers / 4;
                // No matrix is registered in this case, so -1 stands in place of an index. The
                // ranges hold 255, 256, 256 and 256 containers, one material each; sorting by
                // random depth then mixes the materials.
                alpha.AddAlphaTriContainers(&containers[(size_t)first], last - first, -1, material[m], 1.0f, 0.0f);
            }
            alpha.Render(view);
            batches += alpha.m_Batches;
        }
        state.SetItemsProcessed(state.iterations() * kContainers);
        // The mean number of batches per frame, which shows how far the sorted order could still
        // be grouped.
        state.counters["batches"] = benchmark::Counter((double)batches / (double)state.iterations());
    }
    DList.Kill();
    SMEM_KillModule();
    x_MemoryKill();
}
BENCHMARK(BM_PS2AlphaSystemDraw);
} // namespace
