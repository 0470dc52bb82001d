// One deferred render phase: 2,000 batches over 500 materials filed through
// the render manager (DeferredBegin, DeferredEnd: keys, instances and their
// sorted list), against the plain reference of collecting the same batches
// and std::stable_sort by key and material sort key.
#include "ps2render/PS2MaterialManager.h"
#include "ps2render/PS2RenderManager.h"
#include "render/MaterialManager.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

namespace
{
constexpr int kBatches   = 2000;
constexpr int kMaterials = 500;

struct Scene
{
    CPS2MaterialManager materials;
    CPS2RenderManager   manager;
    // Handles from CreateNewMaterial, which need not equal the loop index; the batches store these
    // handles too.
    int                 slot[kMaterials];
    int                 material[kBatches];
    float               alpha[kBatches];

    // The seed is constant, so both benchmarks build the same materials and batches and their
    // times can be compared.
    Scene()
    {
        unsigned seed = 12345;
        // The comma expression steps the generator and then yields bits 8 to 23, because the
        // lowest bits of such a generator repeat after very short periods.
        auto     next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
        for (int i = 0; i < kMaterials; ++i)
        {
            slot[i]                                   = materials.CreateNewMaterial();
            // With 64 possible keys for 500 materials, about eight share each key, so the sort
            // meets many ties.
            materials.GetMaterial(slot[i])->m_SortKey = (int)(next() % 64);
            if (next() % 8 == 0)
                materials.GetMaterial(slot[i])->m_Flags |= 0x400000;
        }
        for (int i = 0; i < kBatches; ++i)
        {
            material[i] = slot[next() % kMaterials];
            // About a quarter of the batches are translucent, which gives them a different key
            // from the opaque ones.
            alpha[i]    = next() % 4 == 0 ? 0.5f : 1.0f;
        }
    }
};

void BM_DeferredPhase(benchmark::State& state)
{
    Scene             s;
    CMaterialManager* saved = g_pMaterialManager;
    // The global points into this function's local scene, so it has to be put back before the
    // scene is destroyed on return.
    g_pMaterialManager      = &s.materials;
    for (auto _ : state)
    {
        s.manager.DeferredPreRender();
        for (int i = 0; i < kBatches; ++i)
        {
            s.manager.DeferredBegin(nullptr, s.material[i]);
            // The alpha is set while the record is open, between DeferredBegin and DeferredEnd.
            s.manager.OpenRecord()->m_Alpha = s.alpha[i];
            s.manager.DeferredEnd();
        }
        benchmark::DoNotOptimize(s.manager.FirstInstance());
    }
    g_pMaterialManager = saved;
    state.SetItemsProcessed(state.iterations() * kBatches);
}
BENCHMARK(BM_DeferredPhase);

void BM_CollectAndStableSort(benchmark::State& state)
{
    Scene s;
    struct Item
    {
        int key, materialKey, material;
    };
    std::vector<Item> items;
    items.reserve(kBatches);
    for (auto _ : state)
    {
        // Clearing keeps the reserved capacity, so collecting the items allocates nothing inside
        // the timed loop.
        items.clear();
        for (int i = 0; i < kBatches; ++i)
        {
            const CBaseMaterial* m   = s.materials.GetMaterial(s.material[i]);
            // Four keys are possible: -3840 for flagged opaque, -3584 for flagged translucent,
            // -257 for plain opaque and -1 for plain translucent. The ascending sort puts them in
            // that order.
            int                  key = (s.alpha[i] >= 1.0f ? -256 : 0) + ((m->m_Flags & 0x400000) ? -7 * 512 : -1);
            items.push_back({key, m->m_SortKey, s.material[i]});
        }
        // Stability keeps batches with equal key and material key in the order they were
        // submitted.
        std::stable_sort(items.begin(), items.end(),
                         [](const Item& a, const Item& b)
                         { return a.key != b.key ? a.key < b.key : a.materialKey < b.materialKey; });
        benchmark::DoNotOptimize(items.data());
    }
    state.SetItemsProcessed(state.iterations() * kBatches);
}
BENCHMARK(BM_CollectAndStableSort);
} // namespace
