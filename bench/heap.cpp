// The heap and its pools against the system allocator on a game-like trace:
// many small objects, some medium buffers, a few large ones, freed in random
// order while new ones arrive.

#include "base/x_memory.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <vector>

namespace
{
// Size can double as the operation code because MixedTrace draws sizes from 1 upward, so 0 is
// never a real request.
struct Op
{
    int size; // > 0: allocate into slot; 0: free slot
    int slot;
};

const int kSlots = 6000;

// Deterministic trace; the live set hovers around half the slots.
const std::vector<Op>& MixedTrace(bool poolSizedOnly)
{
    // One cached trace per flag value, built on the first call and kept for the whole run. The
    // returned reference stays valid, and benchmarks with the same flag replay identical
    // operations.
    static std::vector<Op> traces[2];
    std::vector<Op>&       trace = traces[poolSizedOnly];
    if (!trace.empty())
        return trace;
    u32  rng  = 2024;
    auto next = [&rng](u32 n)
    {
        rng = rng * 1664525u + 1013904223u;
        // The low 8 bits of this kind of generator repeat quickly, so they are dropped. That
        // leaves 24 bits, and n has to stay well below 16777216 for an even spread.
        return (rng >> 8) % n;
    };
    std::vector<bool> live(kSlots, false);
    for (int i = 0; i < 40000; i++)
    {
        int slot = (int)next(kSlots);
        if (live[slot])
        {
            // A live slot is freed, never allocated over, so replaying the trace from empty slots
            // cannot lose a pointer.
            trace.push_back({0, slot});
            live[slot] = false;
            continue;
        }
        // Drawn even when poolSizedOnly makes it irrelevant. Each allocation then uses two draws
        // in both traces, so they share the same slot order and differ only in sizes. In the mixed
        // one, kinds 80 to 96 give 129 to 4128 bytes and 97 to 99 give 4096 to 204095.
        u32 kind = next(100);
        int size;
        if (poolSizedOnly || kind < 80)
            size = 1 + (int)next(128); // objects, strings, list nodes
        else if (kind < 97)
            size = 129 + (int)next(4000); // arrays, small buffers
        else
            size = 4096 + (int)next(200000); // textures, streams, level data
        trace.push_back({size, slot});
        live[slot] = true;
    }
    return trace;
}

struct HeapUp
{
    HeapUp()
    {
        x_MemoryInit();
        x_SmallBlockInit(2800, 18000, 15000, 13000, 4, 32, 64, 128);
    }
    ~HeapUp() { x_MemoryKill(); }
};

// Expects every slot to be null on entry and leaves them null again, so a HeapUp in the caller is
// destroyed only after the trace's blocks are released.
template <typename Alloc, typename Free>
void RunTrace(benchmark::State& state, const std::vector<Op>& trace, Alloc alloc, Free release)
{
    // Static storage starts out null and keeps 6000 pointers off the stack.
    static void* slots[kSlots];
    for (auto _ : state)
    {
        for (const Op& op : trace)
        {
            if (op.size)
                slots[op.slot] = alloc(op.size);
            else
            {
                release(slots[op.slot]);
                slots[op.slot] = nullptr;
            }
        }
        benchmark::DoNotOptimize(slots);
        state.PauseTiming();
        // Releases what the trace left live, outside the timing; otherwise the next pass would
        // overwrite those pointers. Slots already freed hold null, so release must accept null.
        for (int i = 0; i < kSlots; i++)
        {
            release(slots[i]);
            slots[i] = nullptr;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)trace.size());
}

void BM_heap_mixed_x_fn_malloc(benchmark::State& state)
{
    const auto& trace = MixedTrace(false);
    HeapUp      heap;
    RunTrace(
        state, trace, [](int n) { return x_fn_malloc(n, __FILE__, __LINE__); }, [](void* p) { x_free(p); });
}

void BM_heap_mixed_system_malloc(benchmark::State& state)
{
    const auto& trace = MixedTrace(false);
    RunTrace(
        state, trace, [](int n) { return std::malloc(n); }, [](void* p) { std::free(p); });
}

void BM_heap_pool_sized_new_delete(benchmark::State& state)
{
    // Fetched before the heap starts: the cached trace outlives this heap, so its storage must not
    // come from it.
    const auto& trace = MixedTrace(true);
    HeapUp      heap;
    RunTrace(
        state, trace, [](int n) { return (void*)new char[n]; }, [](void* p) { delete[](char*) p; });
}

void BM_heap_pool_sized_system_malloc(benchmark::State& state)
{
    const auto& trace = MixedTrace(true);
    RunTrace(
        state, trace, [](int n) { return std::malloc(n); }, [](void* p) { std::free(p); });
}

// Without pools: the indexed lowest-address search on its own.
void BM_heap_mixed_heap_only(benchmark::State& state)
{
    const auto& trace = MixedTrace(false);
    // HeapUp is not used here because it would also set up the small-block pools.
    x_MemoryInit();
    RunTrace(
        state, trace, [](int n) { return x_fn_hmalloc(n, 4, __FILE__, __LINE__); }, [](void* p) { x_free(p); });
    x_MemoryKill();
}
} // namespace

BENCHMARK(BM_heap_mixed_x_fn_malloc);
BENCHMARK(BM_heap_mixed_system_malloc);
BENCHMARK(BM_heap_mixed_heap_only);
BENCHMARK(BM_heap_pool_sized_new_delete);
BENCHMARK(BM_heap_pool_sized_system_malloc);
