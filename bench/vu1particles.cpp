// The particle program on the host VU1: full batches as the particle
// renderer sends them (37 normal particles, or 8 clipped ones of two
// triangles each), unpacked by VIF1, expanded and kicked into a GIF sink
// that drops the writes; the clipped batch with every triangle inside, or
// every one crossing the near plane; and a batch of 30 distortion particles,
// each the 10 x 9 displacement grid's strip of 153 vertices.
#include "host/dma.h"
#include "host/vif.h"
#include "host/vu.h"
#include "ps2render/vu1/Vu1Packets.h"
#include "ps2render/vu1/VuParticleCode.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace
{
// Each benchmark builds a packet body of quadwords and gives it to Run, which boots the particle
// program, sends two matrices and an optional one-time packet, and then times nothing but repeated
// feeds of one prepared batch. A body starts with its commands, whose last operand is the quadword
// offset of their data in the same body, so the order of the pushes has to agree with those
// offsets. The sink belongs to Run and is installed only while it runs.
class DropSink : public HostGifSink
{
public:
    void WriteReg(u32, u64 data) override { benchmark::DoNotOptimize(data); }
    void WriteImage(const void* data, u32) override { benchmark::DoNotOptimize(data); }
};

// Must come before the first data packet: the reset clears the way, then the code is uploaded and
// VIF1 is told where input goes. Feeds are counted in quadwords, hence the division of the code
// size by 16.
void Boot()
{
    HOST_DmaResetAll();
    VU1_RegisterParticleProgram();
    HOST_Vif1Feed(VU1_particle_code(), VU_PARTICLE_CODE_BYTES / 16);
    // Base and offset give VIF1 two input buffers PART_MEM_INPUT_HALF apart, so one batch can be
    // unpacked while another is processed. The 1, 1 cycle writes quadwords one after the other
    // without gaps.
    const VuQword setup = {0, VIF_Stcycl(1, 1), VIF_Base(PART_MEM_INPUT), VIF_Offset(PART_MEM_INPUT_HALF)};
    HOST_Vif1Feed(&setup, 1);
}

// Wraps a body between an unpack header holding its length and the call that starts the program.
// The bodies here have at most 158 quadwords, below the 256 that one VIF unpack can carry.
std::vector<VuQword> Packet(const std::vector<VuQword>& body)
{
    std::vector<VuQword> q;
    q.push_back(VU_UnpackHeader((u32)body.size(), 0));
    q.insert(q.end(), body.begin(), body.end());
    q.push_back(VU_MscalLast());
    return q;
}

// Appends one quadword per row at the current end, so the place of the call decides the offset at
// which the program finds the matrix.
void PutMatrix(std::vector<VuQword>& b, const float m[16])
{
    for (int r = 0; r < 4; ++r)
        b.push_back(VU_Qword(m[4 * r], m[4 * r + 1], m[4 * r + 2], m[4 * r + 3]));
}

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

std::vector<VuQword> NormalBatch()
{
    const float          screen[16] = {300, 0, 0, 0, 0, 200, 0, 0, 0, 0, 1000, 0, 2048, 2048, 1000, 1};
    // Offset 2 skips the two commands: the matrix fills quadwords 2 to 5, the two tags 6 and 7,
    // and the particles start at 8. With four quadwords each, 37 particles end the body at 156.
    std::vector<VuQword> b          = {VU_Command(PARTICLE_NORMAL_PACKET, 37, 2), VU_Command(PARTICLE_FINISHED)};
    PutMatrix(b, screen);
    b.push_back(VU_GifTag(0, false, true, 0x5D, 0, 3, 0x512));
    b.push_back(VU_GifTag(4, true, true, 0x5D, 0, 3, 0x512));
    for (int i = 0; i < 37; ++i)
    {
        const float x = -0.9f + 0.045f * (float)i;
        b.push_back(VuQword{100, 80, 60, 120});
        // Three corners are sent for each particle while the tag above counts four vertices; the
        // program has to supply the fourth.
        b.push_back(VU_Qword(x, -0.05f, 0.5f, 0.25f));
        b.push_back(VU_Qword(x + 0.04f, -0.05f, 0.5f, 0.5f));
        b.push_back(VU_Qword(x + 0.04f, 0.05f, 0.5f, 0.25f));
    }
    return b;
}

std::vector<VuQword> ClippedBatch(bool crossNear)
{
    // The count is in triangles, 16 for the 8 particles that Run reports, and the tag's 48 is
    // their 16 * 3 vertices.
    std::vector<VuQword> b = {VU_Command(PARTICLE_SLOW_PACKET_CLIPPED, 16, 2), VU_Command(PARTICLE_FINISHED)};
    PutMatrix(b, kIdentity);
    b.push_back(VU_GifTag(0, true, true, 0x5D, 0, 3, 0x512));
    b.push_back(VU_GifTag(48, true, true, 0x5B, 0, 3, 0x512));
    for (int t = 0; t < 16; ++t)
        for (int v = 0; v < 3; ++v)
        {
            const float x = -0.8f + 0.1f * (float)t + (v == 1 ? 0.05f : 0.0f);
            const float y = v == 2 ? 0.1f : -0.1f;
            // With w at 1 and an identity matrix, z = -3 lies behind the near plane z = -w and 0.5
            // in front of it. Moving just the third corner makes each triangle straddle the plane.
            const float z = crossNear && v == 2 ? -3.0f : 0.5f;
            b.push_back(VU_Qword(0.25f, 0.5f, 1.0f, 1.0f));
            b.push_back(VuQword{200, 160, 120, 240});
            b.push_back(VU_Qword(x, y, z, 1.0f));
        }
    return b;
}

// The 10 x 9 grid's set-up, sent once: the program keeps the grid.
std::vector<VuQword> DisplacementGrid()
{
    std::vector<VuQword> b = {VU_Command(PARTICLE_DISPLACEMENT_SETUP, 0, 2), VU_Command(PARTICLE_FINISHED),
                              VU_Qword(10.0f, 9.0f, 1.0f / 9.0f, 1.0f / 8.0f)};
    // The 10 x 9 grid has 90 points, so 45 quadwords is one for every two points. The reciprocals
    // above are of the 9 and 8 steps between points.
    for (int i = 0; i < 45; ++i)
        b.push_back(VU_Qword(0.001f * (float)i, -0.001f, 0.0f, 0.002f));
    return b;
}

std::vector<VuQword> DisplacementBatch()
{
    const float          screen[16] = {300, 0, 0, 0, 0, 200, 0, 0, 0, 0, 1000, 0, 2048, 2048, 1000, 1};
    std::vector<VuQword> b          = {VU_Command(PARTICLE_DISPLACE_PACKET, 30, 2), VU_Command(PARTICLE_FINISHED)};
    PutMatrix(b, screen);
    b.push_back(VU_GifTag(0, false, true, 0x5C, 0, 3, 0x512));
    b.push_back(VU_GifTag(153, true, true, 0x1C, 0, 3, 0x6512));
    for (int i = 0; i < 30; ++i)
    {
        const float x = -0.9f + 0.06f * (float)i;
        b.push_back(VuQword{128, 128, 128, 128});
        b.push_back(VU_Qword(x, -0.05f, 0.5f, 1.0f));
        b.push_back(VU_Qword(x + 0.05f, -0.05f, 0.5f, 1.0f));
        b.push_back(VU_Qword(x + 0.05f, 0.05f, 0.5f, 1.0f));
        b.push_back(VU_Qword(0.5f, 0.0f, 0.0f, 0.5f));
    }
    return b;
}

void Run(benchmark::State& state, const std::vector<VuQword>& body, int particles,
         const std::vector<VuQword>& first = {})
{
    DropSink sink;
    Boot();
    HOST_GifSetSink(&sink);
    // Three commands come first, so matrix one starts at quadword 3 and matrix two, four rows
    // later, at 7.
    std::vector<VuQword> m       = {VU_Command(PARTICLE_SET_TRANS_MATRIX_ONE, 3),
                                    VU_Command(PARTICLE_SET_TRANS_MATRIX_TWO, 7), VU_Command(PARTICLE_FINISHED)};
    const float          two[16] = {300, 0, 0, 0, 0, 200, 0, 0, 0, 0, 1000, 0, 2048, 2048, 1000, 1};
    PutMatrix(m, kIdentity);
    PutMatrix(m, two);
    std::vector<VuQword> matrices = Packet(m);
    HOST_Vif1Feed(matrices.data(), (unsigned)matrices.size());
    if (!first.empty())
    {
        std::vector<VuQword> once = Packet(first);
        HOST_Vif1Feed(once.data(), (unsigned)once.size());
    }
    std::vector<VuQword> batch = Packet(body);
    for (auto _ : state)
        HOST_Vif1Feed(batch.data(), (unsigned)batch.size());
    state.counters["particles/s"] =
        benchmark::Counter((double)state.iterations() * (double)particles, benchmark::Counter::kIsRate);
    // The sink is a local of this function, so it must be uninstalled before returning.
    HOST_GifSetSink(nullptr);
}

void ParticlesNormalBatch(benchmark::State& state) { Run(state, NormalBatch(), 37); }
BENCHMARK(ParticlesNormalBatch);

void ParticlesClippedInside(benchmark::State& state) { Run(state, ClippedBatch(false), 8); }
BENCHMARK(ParticlesClippedInside);

void ParticlesClippedAcrossNear(benchmark::State& state) { Run(state, ClippedBatch(true), 8); }
BENCHMARK(ParticlesClippedAcrossNear);

// The grid goes in as the one-time packet, which keeps its set-up out of the timed loop.
void ParticlesDisplacementBatch(benchmark::State& state) { Run(state, DisplacementBatch(), 30, DisplacementGrid()); }
BENCHMARK(ParticlesDisplacementBatch);
} // namespace
