// The transform microcode on the host VU1: geometry packets of 15 triangles
// (45 vertices) unpacked by VIF1, transformed and kicked into a GIF sink
// that drops the writes; unclipped, and through the clipped kick with every
// triangle inside or every one crossing the near plane.
#include "host/dma.h"
#include "host/vif.h"
#include "host/vu.h"
#include "ps2render/TransformInfo.h"
#include "ps2render/vu1/Vu1Packets.h"
#include "ps2render/vu1/VuTransformCode.h"

#include <benchmark/benchmark.h>
#include <utility>
#include <vector>

namespace
{
class NullSink : public HostGifSink
{
public:
    void WriteReg(u32, u64 data) override { benchmark::DoNotOptimize(data); }
    void WriteImage(const void* data, u32) override { benchmark::DoNotOptimize(data); }
};

enum
{
    TRIS  = 15,
    VERTS = 3 * TRIS,
};

void Boot()
{
    HOST_DmaResetAll();
    VU1_RegisterTransformCode();
    HOST_Vif1Feed(VU1_TransformCodePacketStart(),
                  (unsigned)(((u8*)VU1_TransformCodePacketEnd() - (u8*)VU1_TransformCodePacketStart()) / 16));
    VuQword boot[13];
    CPS2TransInfoManager::BuildBootPacket(boot);
    HOST_Vif1Feed(boot, 13);
}

std::vector<VuQword> Packet(std::vector<VuQword> body)
{
    std::vector<VuQword> q;
    q.push_back(VU_UnpackHeader((u32)body.size(), 0));
    q.insert(q.end(), body.begin(), body.end());
    q.push_back(VU_MscalLast());
    return q;
}

// Flags and matrices: one maps to clip space, two to the screen.
std::vector<VuQword> State(u32 flags)
{
    std::vector<VuQword> b = {VU_Command(COMMAND_SET_TRANS_MATRIX_ONE, 4), VU_Command(COMMAND_SET_TRANS_MATRIX_TWO, 8),
                              VU_Command(COMMAND_SET_RUNTIME_FLAGS, 12), VU_Command(COMMAND_FINISHED)};
    const float          one[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float          two[16] = {300, 0, 0, 0, 0, 200, 0, 0, 0, 0, 1000, 0, 2048, 2048, 1000, 1};
    for (int r = 0; r < 4; ++r)
        b.push_back(VU_Qword(one[4 * r], one[4 * r + 1], one[4 * r + 2], one[4 * r + 3]));
    for (int r = 0; r < 4; ++r)
        b.push_back(VU_Qword(two[4 * r], two[4 * r + 1], two[4 * r + 2], two[4 * r + 3]));
    b.push_back(VU_Qword(flags));
    return b;
}

// Lighting, transform and kick of 15 triangles; near-crossing ones reach behind z = -w.
std::vector<VuQword> Geometry(bool crossNear)
{
    const u32            list = 4, verts = list + 2 + TRIS;
    std::vector<VuQword> b = {VU_Command(COMMAND_DO_LIGHTING, VERTS, verts),
                              VU_Command(COMMAND_TRANSFORM, VERTS, verts), VU_Command(COMMAND_KICK, 1, list, 101),
                              VU_Command(COMMAND_FINISHED)};
    b.push_back(VU_GifTag(VERTS, true, true, 0x5B, 0, 3, 0x512));
    b.push_back(VU_GifTag(0, true, true, 0x5D, 0, 3, 0x512));
    for (u32 t = 0; t < TRIS; ++t)
        b.push_back(VuQword{3 * t, 3 * t + 1, 3 * t + 2, 0});
    for (u32 v = 0; v < VERTS; ++v)
    {
        float x = -0.8f + 0.03f * (float)v, y = (v % 3) ? 0.4f : -0.4f;
        float z = crossNear && v % 3 == 0 ? -3.0f : 0.5f;
        b.push_back(VU_Qword(0.5f, 0.25f, 1.0f, 0.0f));
        b.push_back(VU_Qword(0.0f, 0.0f, 1.0f, 0.0f));
        VuQword p = VU_Qword(x, y, z, 0.0f);
        p.w       = v;
        b.push_back(p);
    }
    return b;
}

// A strip over the 45 slots (43 triangles sharing their corners) running
// from the screen's middle out past +x: more than half are wholly outside,
// as in the clipped kicks of a level mesh that the screen edge cuts.
std::vector<VuQword> Strip()
{
    const u32            tris = VERTS - 2, list = 4, verts = list + 2 + tris;
    std::vector<VuQword> b = {VU_Command(COMMAND_DO_LIGHTING, VERTS, verts),
                              VU_Command(COMMAND_TRANSFORM, VERTS, verts), VU_Command(COMMAND_KICK, 1, list, 101),
                              VU_Command(COMMAND_FINISHED)};
    b.push_back(VU_GifTag(3 * tris, true, true, 0x5B, 0, 3, 0x512));
    b.push_back(VU_GifTag(0, true, true, 0x5D, 0, 3, 0x512));
    for (u32 t = 0; t < tris; ++t)
        b.push_back(VuQword{t, t + 1, t + 2, 0});
    for (u32 v = 0; v < VERTS; ++v)
    {
        b.push_back(VU_Qword(0.5f, 0.25f, 1.0f, 0.0f));
        b.push_back(VU_Qword(0.0f, 0.0f, 1.0f, 0.0f));
        VuQword p = VU_Qword(-0.5f + 0.08f * (float)v, (v % 2) ? 0.4f : -0.4f, 0.5f, 0.0f);
        p.w       = v;
        b.push_back(p);
    }
    return b;
}

void Run(benchmark::State& state, u32 flags, std::vector<VuQword> geometry, bool plain = false)
{
    NullSink sink;
    Boot();
    HOST_GifSetSink(&sink);
    VU1_SetPlainForms(plain);
    std::vector<VuQword> st = Packet(State(flags | VU_FLAG_ACTOR_LIGHTING));
    HOST_Vif1Feed(st.data(), (unsigned)st.size());
    std::vector<VuQword> geo = Packet(std::move(geometry));
    for (auto _ : state)
        HOST_Vif1Feed(geo.data(), (unsigned)geo.size());
    state.counters["vertices/s"] =
        benchmark::Counter((double)state.iterations() * (double)VERTS, benchmark::Counter::kIsRate);
    VU1_SetPlainForms(false);
    HOST_GifSetSink(nullptr);
}

void TransformUnclipped(benchmark::State& state) { Run(state, 0, Geometry(false)); }
BENCHMARK(TransformUnclipped);

void TransformClippedInside(benchmark::State& state) { Run(state, VU_FLAG_CLIP, Geometry(false)); }
BENCHMARK(TransformClippedInside);

void TransformClippedAcrossNear(benchmark::State& state) { Run(state, VU_FLAG_CLIP, Geometry(true)); }
BENCHMARK(TransformClippedAcrossNear);

// The strip with corners reused and the vector forms, then with the scalar forms.
void TransformClippedStrip(benchmark::State& state) { Run(state, VU_FLAG_CLIP, Strip()); }
BENCHMARK(TransformClippedStrip);

void TransformClippedStripPlain(benchmark::State& state) { Run(state, VU_FLAG_CLIP, Strip(), true); }
BENCHMARK(TransformClippedStripPlain);
} // namespace
