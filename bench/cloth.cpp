// One simulation step of a 16 x 16 cloth (256 particles, 705 constraints
// along its sides and diagonals, three relaxation passes) among eight
// capsules; a frame draws about 20 such instances.
#include "lib/HairWriter.h"
#include "ps2render/cloth/PS2HairExtension.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace
{
constexpr int kSide = 16;

struct Cloth
{
    // Writes the cloth as a hair chunk in memory and parses it back, then supplies by hand what a
    // step works on: positions, output slots, time and bone. Parsing must come first, because the
    // slot lookups and the constraint list below read what it produced.
    Cloth()
    {
        TOOLS_HairData d;
        d.settings.present = true;
        d.settings.batches = 3;
        for (int i = 0; i < kSide * kSide; ++i)
        {
            TOOLS_HairVertex v;
            // The first row, particles 0 to 15, gets flex 0 and all others 1. The flexibleCount of
            // 16 set below is the index where that change falls.
            v.flex       = i < kSide ? 0.0f : 1.0f;
            v.influences = {{0, 0, i}};
            d.vertices.push_back(v);
        }
        d.flexibleCount = kSide;
        auto Link       = [&](int a, int b, float rest)
        {
            TOOLS_HairConstraint c;
            c.rest = rest;
            c.a    = {{0, 0, a}};
            c.b    = {{0, 0, b}};
            d.constraints.push_back(c);
        };
        // The bounds checks keep a link from wrapping round, such as from particle 15 at the end
        // of row 0 to 16 at the start of row 1. They leave 16 * 15 = 240 links along rows, 240
        // down columns and 15 * 15 = 225 diagonals, 705 in all. The diagonal rest length is 0.1
        // times the square root of two.
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
            {
                const int i = y * kSide + x;
                if (x + 1 < kSide)
                    Link(i, i + 1, 0.1f);
                if (y + 1 < kSide)
                    Link(i, i + kSide, 0.1f);
                if (x + 1 < kSide && y + 1 < kSide)
                    Link(i, i + kSide + 1, 0.1414f);
            }
        const std::vector<u8> hair = TOOLS_HairChunk(d);
        hair_.ParseHair(hair.data(), hair.size());
        std::vector<TOOLS_HairPrimitive> capsules(8);
        for (int k = 0; k < 8; ++k)
        {
            TOOLS_HairPrimitive& c = capsules[size_t(k)];
            c.bones                = {{0, 1.0f}};
            // The x values run from -0.7 to 0.7, within the cloth's own -0.75 to 0.75. The z
            // offset of 0.05 is smaller than the radius of 0.12, so the capsules reach through the
            // cloth's starting plane.
            c.v[0]                 = 0.2f * float(k) - 0.7f;
            c.v[1]                 = -0.8f;
            c.v[2]                 = 0.05f;
            c.v[4]                 = 0.3f;
            c.radius               = 0.12f;
        }
        const std::vector<u8> hcol = TOOLS_HcolChunk(capsules);
        hair_.ParseCollision(hcol.data(), hcol.size());
        // One slot plus two per particle, 513 slots of 16 bytes, or 8,208 bytes.
        output.assign(size_t(1 + 2 * kSide * kSide) * 16, 0);
        previous.resize(kSide * kSide);
        current.resize(kSide * kSide);
        normals.resize(kSide * kSide);
        for (int i = 0; i < kSide * kSide; ++i)
        {
            const vector3 p(0.1f * float(i % kSide) - 0.75f, -0.1f * float(i / kSide), 0.0f);
            // Both positions are equal, so the cloth starts without motion, and the spacing of 0.1
            // matches the rest lengths, so no link starts out stretched.
            previous[size_t(i)] = current[size_t(i)] = p;
            // Copies x, y and z only; the last four bytes of the 16-byte slot stay zero.
            std::memcpy(output.data() + 16 * hair_.SlotIndex(hair_.Influence(i, 0)), &p.x, 12);
        }
        for (int c = 0; c < hair_.m_ConstraintCount; ++c)
        {
            auto* k      = static_cast<PS2CConstraint*>(hair_.m_Constraints[size_t(c)]);
            k->m_VertexA = k->m_A[0].m_Slot;
            k->m_VertexB = k->m_B[0].m_Slot;
        }
        // The extension is given raw pointers into this struct's vectors, so they must have their
        // final size by now and must not be resized later.
        hair_.m_pChunkData = output.data();
        hair_.m_pPrevious  = previous.data();
        hair_.m_pCurrent   = current.data();
        hair_.m_pNormals   = normals.data();
        hair_.m_Time       = 0.5f;
        bone.Identity();
        history.assign(8, vector4(0, 0, 0, 0));
    }
    PS2CHairExtension    hair_;
    std::vector<u8>      output;
    std::vector<vector3> previous, current, normals;
    std::vector<vector4> history;
    matrix4              bone;
};

void BM_ClothStep(benchmark::State& state)
{
    Cloth c;
    for (auto _ : state)
    {
        // Each step carries on from the positions the last one left, so the iterations form one
        // continuous simulation and not repeats of the first step.
        c.hair_.Step(&c.bone, c.history.data());
        benchmark::DoNotOptimize(c.current.data());
    }
    state.counters["constraints"] = double(c.hair_.m_ConstraintCount);
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_ClothStep);
} // namespace
