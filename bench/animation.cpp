// Animation: decoding compressed blocks with a working set larger than the
// cache's 32 slots (keys a second), and evaluating a 60-bone skeleton with
// two streams, a fade and a layer, compressed and uncompressed.
#include "BenchStreams.h"
#include "animation/Skeleton.h"
#include "animation/SkeletonStream.h"
#include "animation/UncompressedAnimation.h"
#include "base/Iff.h"
#include "base/x_memory.h"
#include "data/resources/ResourceCacheManager.h"
#include "engine/gfx/SMEM.h"
#include "lib/AnimWriter.h"
#include "lib/IffWriter.h"
#include "ps2render/GameEngineResources.h"
#include "ps2render/ResourceManagers.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <string>
#include <vector>

namespace
{
// 640 frames make 40 blocks of 16, the step DecodeBlocks moves by.
const int kBones = kBenchBones, kFrames = 640;

std::vector<u8> Stream(bool compress, float phase) { return BENCH_SixtyBoneStream(kFrames, phase, compress); }

// Sets up the memory, resource managers and animation cache, then builds a skeleton file in memory
// and loads it along with two streams of different phase. The destructor deletes the streams
// first, while the managers and the cache they were loaded under still exist, and then takes the
// modules down in reverse order.
struct Rig
{
    explicit Rig(bool compress)
    {
        x_MemoryInit();
        SMEM_InitModule(256 * 1024);
        CGameEngineResources::Install();
        InstallResourceManagers();
        UncompressedAnimation::Install(32, 0x20000);
        TOOLS_IffFile file;
        TOOLS_IffNode skel;
        skel.tag  = "SKEL";
        skel.form = true;
        TOOLS_IffNode hdr, bone;
        hdr.tag = "HDR";
        u32 n   = kBones;
        hdr.data.assign((u8*)&n, (u8*)&n + 4);
        bone.tag = "BONE";
        for (int b = 0; b < kBones; ++b)
        {
            // The bones form a single chain: each one's parent is the bone before it, and bone 0
            // has -1. A parent thus always comes before its child, and bone 59 lies at the end of
            // 59 links.
            float     rec[10]  = {-(float)b, 0, 0, b ? 1.0f : 0.0f, 0, 0, 0, 0, 0, 1};
            const s16 parent   = (s16)(b - 1);
            const u16 extra[3] = {0, 0xFFFF, 0xFFFF};
            const u32 id       = (u32)b;
            // Fields are appended one at a time, so no struct padding gets into the data. A bone
            // takes 4 + 40 + 2 + 6 = 52 bytes.
            bone.data.insert(bone.data.end(), (u8*)&id, (u8*)&id + 4);
            bone.data.insert(bone.data.end(), (u8*)rec, (u8*)rec + 40);
            bone.data.insert(bone.data.end(), (u8*)&parent, (u8*)&parent + 2);
            bone.data.insert(bone.data.end(), (u8*)extra, (u8*)extra + 6);
        }
        skel.children = {hdr, bone};
        file.roots.push_back(skel);
        std::vector<u8> bytes;
        TOOLS_WriteIff(file, bytes);
        Load(bytes, [&](Iff& iff) { skeleton.Load(iff); });
        a = new Anim::CSkeletonStream;
        // This is the member; the loop counter of the same name ended with its loop.
        b = new Anim::CSkeletonStream;
        Load(Stream(compress, 0.0f), [&](Iff& iff) { a->Load(iff); });
        Load(Stream(compress, 1.0f), [&](Iff& iff) { b->Load(iff); });
    }
    ~Rig()
    {
        delete a;
        delete b;
        UncompressedAnimation::Remove();
        RemoveResourceManagers();
        CGameEngineResources::Remove();
        SMEM_KillModule();
        x_MemoryKill();
    }
    // The reader lives only for this call, so F has to finish with it before returning. A
    // temporary passed as BYTES lasts until the whole call is over.
    template <class F> static void Load(const std::vector<u8>& bytes, F f)
    {
        Iff iff;
        iff.open("bench", bytes.data(), (int)bytes.size());
        f(iff);
    }
    Anim::CSkeleton        skeleton;
    Anim::CSkeletonStream* a = nullptr;
    Anim::CSkeletonStream* b = nullptr;
};

// Every block of two 40-block streams in turn: each request misses.
void DecodeBlocks(benchmark::State& state)
{
    Rig     rig(true);
    int64_t keys = 0;
    int     f    = 0;
    for (auto _ : state)
    {
        quaternion q;
        // Asks for one key of one bone, but the cost is that of decoding the block it lies in.
        rig.a->GetRotateKey(kBones - 1, f, q);
        rig.b->GetRotateKey(kBones - 1, f, q);
        benchmark::DoNotOptimize(q);
        // Visits frames 0, 16, up to 624 and then 0 again. Two streams of 40 blocks make 80 in
        // turn against 32 slots, so a block is gone before it is asked for again.
        f = (f + 16) % kFrames;
        // Counts all keys of the two decoded blocks: 2 * 16 * 60 = 1,920 per iteration, not the
        // two that were read.
        keys += 2 * 16 * kBones;
    }
    state.counters["keys/s"] = benchmark::Counter((double)keys, benchmark::Counter::kIsRate);
}

void Evaluate(benchmark::State& state)
{
    Rig                                 rig(state.range(0) != 0);
    // Allocated once before the loop, so the timing holds no allocation of these buffers.
    std::vector<Anim::CEvaluatedStream> pose(kBones), layerPose(kBones);
    std::vector<matrix4>                out(kBones);
    matrix4                             world;
    world.Identity();
    // One playback state per use: db and dl both play stream b, but each keeps its own time and
    // weight.
    Anim::CStreamData da, db, dl;
    da.m_weight   = 0.3f;
    da.m_playMode = db.m_playMode = dl.m_playMode = 0;
    const Anim::CSkeletonStream* streams[2]       = {rig.a, rig.b};
    const Anim::CStreamData*     datas[2]         = {&da, &db};
    const Anim::CSkeletonStream* layerStreams[1]  = {rig.b};
    const Anim::CStreamData*     layerDatas[1]    = {&dl};
    Anim::SLayerData             layer;
    layer.m_pose        = layerPose.data();
    // The layer covers bones 30 to 49, a part of the chain with bones on either side that it
    // leaves out.
    layer.m_firstBone   = 30;
    layer.m_boneCount   = 20;
    layer.m_streamCount = 1;
    layer.m_streams     = layerStreams;
    layer.m_streamData  = layerDatas;
    layer.m_blend       = 0.5f;
    layer.m_weight      = 0.7f;
    for (auto _ : state)
    {
        rig.a->UpdateTime(da, 1.0f / 60);
        rig.b->UpdateTime(db, 1.0f / 60);
        rig.b->UpdateTime(dl, 1.0f / 60);
        // The root's entry in the pose is worked out first, from the same streams and the same 0.5
        // as the full evaluation, which is then given that pose array.
        rig.skeleton.EvaluateRootStream(pose[0], 2, streams, datas, 0.5f, 1, 1, 1, 1, 1, 1);
        rig.skeleton.Evaluate(out.data(), world, pose.data(), 2, streams, datas, 0.5f, 1, &layer, nullptr, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["evals/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK(DecodeBlocks);
// Argument 0 runs the uncompressed streams and 1 the compressed ones.
BENCHMARK(Evaluate)->Arg(0)->Arg(1)->ArgNames({"compressed"});
