// Collision octree casts against a mesh of 100,000 triangles (a rolling
// terrain of 50,000 quads split in two, plus scattered boulders), against the
// brute-force reference that tests every face: ray casts and sphere sweeps
// per second, over 256 casts from random points above the terrain.
#include "collision/Collision.h"

#include "base/Iff.h"
#include "base/math/CSphereCast.h"
#include "collision/octree/CollisionOctree.h"
#include "lib/CollWriter.h"
#include "lib/IffWriter.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

namespace
{
constexpr int kCasts = 256;

struct Scene
{
    // Holds the file image the octree is loaded from. Declared before the octree, it is also
    // destroyed after it.
    std::vector<u8>                   bytes;
    std::unique_ptr<CCollisionOctree> octree = std::make_unique<CCollisionOctree>();
    vector3                           start[kCasts], move[kCasts];

    Scene()
    {
        TOOLS_CollMesh mesh;
        const int      n = 250; // 250 x 200 quads of 2 x 2 units
        const int      m = 200;
        auto           h = [](float x, float z) { return 3.0f * std::sin(x * 0.05f) * std::cos(z * 0.07f); };
        // The loops run to n and m inclusive because 250 x 200 quads need 251 x 201 corners.
        for (int j = 0; j <= m; j++)
            for (int i = 0; i <= n; i++)
                mesh.vertices.push_back(vector3(i * 2.0f, h(i * 2.0f, j * 2.0f), j * 2.0f));
        for (int j = 0; j < m; j++)
            for (int i = 0; i < n; i++)
            {
                // A row holds n + 1 = 251 vertices, so quad i = 3, j = 2 has a = 2 * 251 + 3 =
                // 505, b = 506, c = 756 and d = 757. Both triangles are wound so that their
                // normals point up, and they share the edge from b to c.
                const u32 a = u32(j * (n + 1) + i), b = a + 1, c = a + u32(n + 1), d = c + 1;
                mesh.faces.push_back({{a, c, b}, 0});
                mesh.faces.push_back({{b, c, d}, 0});
            }
        // The mesh goes through the tools' builder and writer into memory and is read back with
        // the octree's own loader, so the casts run on a loaded octree and no file on disk is
        // needed.
        TOOLS_IffFile file;
        file.roots.emplace_back();
        std::string error;
        TOOLS_BuildColl(mesh, TOOLS_CollOptions(), file.roots[0], error);
        TOOLS_WriteIff(file, bytes);
        Iff iff;
        iff.open("bench", bytes.data(), int(bytes.size()));
        iff.seekForm("COLL", 0);
        octree->Load(iff);

        // A linear congruential generator with a fixed seed, so every run makes the same casts.
        // Dropping the low 8 bits leaves 24, which a float holds exactly; dividing by 2^24 gives a
        // value from 0 up to but not including 1.
        u32  seed = 31;
        auto next = [&seed]
        {
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) / 16777216.0f;
        };
        for (int i = 0; i < kCasts; i++)
        {
            // The terrain's height stays within -3 to 3. Starts lie at heights from 4 to 8 and the
            // move drops 12, ending between -8 and -4, so a cast passes right through the surface
            // unless its sideways move of up to 10 carries it over the edge.
            start[i] = vector3(next() * 500.0f, 4.0f + next() * 4.0f, next() * 400.0f);
            move[i]  = vector3(next() * 20.0f - 10.0f, -12.0f, next() * 20.0f - 10.0f);
        }
    }
};

// The scene is built on the first call and shared by all the benchmarks. Run fetches it before its
// timed loop, so building the mesh and the octree is not measured.
const Scene& TheScene()
{
    static Scene s;
    return s;
}

template <typename F> void Run(benchmark::State& state, F cast)
{
    const Scene& s    = TheScene();
    int          hits = 0;
    for (auto _ : state)
        for (int i = 0; i < kCasts; i++)
        {
            CCollision c;
            // Each cast gets a new record with a very distant contact time, so a hit kept from an
            // earlier cast cannot rule out one in this cast.
            c.m_Contact.m_Time = 100000.0f;
            hits += cast(*s.octree, c, s.start[i], s.move[i]);
        }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * kCasts);
}

// The reference for the octree: every face is tested against the same record, which carries the
// best contact from face to face. The |= still calls the test after a hit, so a later face can
// improve on it.
bool BruteRay(const CCollisionOctree& o, CCollision& best, const vector3& s, const vector3& m)
{
    bool hit = false;
    for (u32 i = 0; i < o.m_FaceCount; i++)
        hit |= o.Face(i).FindBetterCollisionWithRay(best, s, m);
    return hit;
}

bool BruteSphere(const CCollisionOctree& o, CCollision& best, const CSphereCast& cast)
{
    bool hit = false;
    for (u32 i = 0; i < o.m_FaceCount; i++)
        hit |= o.Face(i).FindBetterCollisionFromSphere(best, cast);
    return hit;
}

void BM_OctreeRay(benchmark::State& state)
{
    Run(state, [](const CCollisionOctree& o, CCollision& c, const vector3& s, const vector3& m)
        { return o.FindCollisionFromRay(c, s, m); });
}
void BM_OctreeRayBetter(benchmark::State& state)
{
    Run(state, [](const CCollisionOctree& o, CCollision& c, const vector3& s, const vector3& m)
        { return o.FindBetterCollisionFromRay(c, s, m); });
}
void BM_BruteForceRay(benchmark::State& state)
{
    Run(state, [](const CCollisionOctree& o, CCollision& c, const vector3& s, const vector3& m)
        { return BruteRay(o, c, s, m); });
}
void BM_OctreeSphere(benchmark::State& state)
{
    // The sphere of radius 0.5 is built inside the timed call, here and in the other two sphere
    // benchmarks, so its cost weighs on all three alike.
    Run(state, [](const CCollisionOctree& o, CCollision& c, const vector3& s, const vector3& m)
        { return o.FindCollisionFromSphere(c, CSphereCast(s, 0.5f, m)); });
}
void BM_OctreeSphereBetter(benchmark::State& state)
{
    Run(state, [](const CCollisionOctree& o, CCollision& c, const vector3& s, const vector3& m)
        { return o.FindBetterCollisionFromSphere(c, CSphereCast(s, 0.5f, m)); });
}
void BM_BruteForceSphere(benchmark::State& state)
{
    Run(state, [](const CCollisionOctree& o, CCollision& c, const vector3& s, const vector3& m)
        { return BruteSphere(o, c, CSphereCast(s, 0.5f, m)); });
}
} // namespace

BENCHMARK(BM_OctreeRay);
BENCHMARK(BM_OctreeRayBetter);
// One iteration tests 256 * 100,000 = 25.6 million faces, so the count is fixed at two instead of
// being left to the library to raise.
BENCHMARK(BM_BruteForceRay)->Iterations(2);
BENCHMARK(BM_OctreeSphere);
BENCHMARK(BM_OctreeSphereBetter);
BENCHMARK(BM_BruteForceSphere)->Iterations(2);
