// Swept-sphere tests: sweeps per second against each shape, over 1024 sweeps
// of radius 0.5 from random starts toward the shape (a mix of hits, grazes and
// misses, so the branches are not all predicted).
#include "base/math/Intersection.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int kCount = 1024;

// Filled once, before main runs, so generating the sweeps is never timed and each benchmark reads
// the same ones.
struct Sweeps
{
    vector3 start[kCount];
    vector3 move[kCount];

    Sweeps()
    {
        u32  seed = 12345;
        auto next = [&seed]
        {
            seed = seed * 1664525u + 1013904223u;
            // The shift leaves 24 bits, which a float holds exactly. Dividing by 2^24 gives 0 up
            // to but not including 1: 12582912 becomes 0.75, then 0.5 after scaling.
            return (float)(seed >> 8) / 16777216.0f * 2.0f - 1.0f; // -1 to 1
        };
        for (int i = 0; i < kCount; ++i)
        {
            // Starts lie 1 to 3 units up, so a sphere of radius 0.5 begins clear of the shapes
            // around y = 0.
            start[i] = vector3(next() * 3.0f, 2.0f + next(), next() * 3.0f);
            // Cancelling the start puts each end at y = -1 with x and z between -1 and 1. From (2,
            // 2.5, -1) with draws 0.5 and -0.5, the move is (-1.5, -3.5, 0.5) and the end (0.5,
            // -1, -0.5). The drop is at least 2 units, so no move has zero length.
            move[i]  = vector3(-start[i].x + next(), -start[i].y - 1.0f, -start[i].z + next());
        }
    }
};
const Sweeps    s_Sweeps;
constexpr float kRadius = 0.5f;

// Taking the test as a template parameter lets the compiler inline it into the loop. Summing the
// results and handing the total to DoNotOptimize keeps the tests from being removed as unused.
template <typename F> void Run(benchmark::State& state, F test)
{
    int hits = 0;
    for (auto _ : state)
        for (int i = 0; i < kCount; ++i)
            hits += test(s_Sweeps.start[i], s_Sweeps.move[i]);
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_SphereVsPoint(benchmark::State& state)
{
    Run(state,
        [](const vector3& s, const vector3& d)
        {
            Intersection::CContact c;
            return Intersection::MovingSphereCollidesWithPoint(c, s, d, kRadius, vector3(0.2f, 0.0f, -0.1f));
        });
}
BENCHMARK(BM_SphereVsPoint);

void BM_SphereVsLine(benchmark::State& state)
{
    // The segment slants in y and z, so it lies along no axis, unlike the one in
    // BM_SphereVsAxisAlignedEdge.
    Run(state,
        [](const vector3& s, const vector3& d)
        {
            Intersection::CSphereToSegmentContact c;
            return Intersection::MovingSphereCollidesWithLine(c, s, d, kRadius, vector3(-1, 0, 0.3f),
                                                              vector3(1, 0.2f, 0));
        });
}
BENCHMARK(BM_SphereVsLine);

void BM_SphereVsAxisAlignedEdge(benchmark::State& state)
{
    Run(state,
        [](const vector3& s, const vector3& d)
        {
            Intersection::CContact c;
            // Direction and length are worked out inside the timed loop, so their cost counts too.
            // The division relies on moves never being zero. The final 2.0f equals the edge's
            // length, from x = -1 to 1.
            const float            len = d.Length();
            return Intersection::MovingSphereCollidesWithAxisAlignedEdge(c, s, d, d / len, len, kRadius,
                                                                         vector3(-1, 0, 0), vector3(1, 0, 0), 2.0f);
        });
}
BENCHMARK(BM_SphereVsAxisAlignedEdge);

void BM_PointVsSphere(benchmark::State& state)
{
    // Here the radius belongs to the fixed sphere and the sweep is a bare point.
    Run(state,
        [](const vector3& s, const vector3& d)
        {
            Intersection::CSphereToSegmentContact c;
            return Intersection::MovingPointCollidesWithSphere(c, s, d, vector3(0, 0, 0), kRadius);
        });
}
BENCHMARK(BM_PointVsSphere);

// The top face of a box of half-extents (1, 0, 1), face and edge contacts.
void BM_SphereVsBoxFace(benchmark::State& state)
{
    Run(state,
        [](const vector3& s, const vector3& d)
        {
            Intersection::CContact c;
            return Intersection::MovingSphereCollidesWithAxisAlignedBoxFaceY(c, s, d, vector3(1, 0, 1), kRadius);
        });
}
BENCHMARK(BM_SphereVsBoxFace);

void BM_BoxEncloseAndIntersect(benchmark::State& state)
{
    Run(state,
        [](const vector3& s, const vector3& d)
        {
            // A new box for each sweep, so it encloses that sweep alone before the overlap test.
            Intersection::CBox b;
            b.Enclose(s, kRadius, d);
            return b.Intersects(sphere(vector3(0, 0, 0), 1.0f));
        });
}
BENCHMARK(BM_BoxEncloseAndIntersect);
} // namespace
