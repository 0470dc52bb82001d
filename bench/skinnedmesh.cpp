// The skinned mesh's frame: a 60-bone mesh updated and evaluated while it
// cross-fades into a pair of animations and plays a layer over 20 bones
// (evaluations a second).
#include "BenchStreams.h"
#include "animation/Skeleton.h"
#include "animation/UncompressedAnimation.h"
#include "base/Iff.h"
#include "base/x_memory.h"
#include "base/x_stdio.h"
#include "data/resources/ResourceCacheManager.h"
#include "engine/gfx/PS2_VRAM.h"
#include "engine/gfx/SMEM.h"
#include "host/host.h"
#include "lib/AnimWriter.h"
#include "lib/GeomWriter.h"
#include "lib/IffWriter.h"
#include "lib/TempDir.h"
#include "lib/ToolsCommon.h"
#include "ps2render/GameEngineResources.h"
#include "ps2render/ResourceManagers.h"
#include "render/DynamicMeshBase.h"
#include "render/DynamicMeshResourceBase.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <string>
#include <vector>

namespace
{
// Times Update and EvaluateSkeleton on a mesh whose skeleton and animations are generated on the
// spot. The benchmark brings up the memory, video and resource services, writes three animation
// streams to a temporary folder, and builds a skeleton in memory through the rig and IFF writers.
// The mesh then loads the streams and gets a base animation and a weighted layer before the timed
// loop starts. Everything is set up and taken down inside the one function, because the benchmark
// library may call it several times while it settles on an iteration count.
const int kBones = kBenchBones, kFrames = 90;

std::vector<u8> Stream(float phase) { return BENCH_SixtyBoneStream(kFrames, phase); }

std::vector<u8> Skeleton()
{
    // A chain of bones a unit apart along x, through the rig writer.
    TOOLS_Rig rig;
    for (int b = 0; b < kBones; ++b)
    {
        TOOLS_RigBone bone;
        bone.name        = "b" + std::to_string(b);
        // The first bone gets -1, having no parent; every later bone follows its parent in the
        // list.
        bone.parent      = b - 1;
        bone.position[0] = (float)b;
        rig.bones.push_back(bone);
    }
    TOOLS_IffFile file;
    file.roots.emplace_back();
    TOOLS_SkeletonForm(rig, file.roots.back());
    std::vector<u8> bytes;
    TOOLS_WriteIff(file, bytes);
    return bytes;
}

class Resource : public CDynamicMeshResourceBase
{
public:
    // Does nothing, because the benchmark loads m_Skeleton itself.
    void Load(Iff*, int, signed char) override {}
};

class Mesh : public CDynamicMeshBase
{
public:
    explicit Mesh(CMeshResource* r) : CDynamicMeshBase(r)
    {
        InitBlendStream(1);
        InitEvaluatedMatrices();
    }
    void Render(const matrix4*) override {}
};

void EvaluateSkinnedMesh(benchmark::State& state)
{
    TempDir dir;
    // The streams are written to this folder and later loaded by bare name, so the root must be
    // set before LoadStreams.
    HOST_Config().hostRoot = dir.Path();
    x_MemoryInit();
    x_KillSTDIO();
    VRAM_Init();
    SMEM_InitModule(256 * 1024);
    CGameEngineResources::Install();
    InstallResourceManagers();
    UncompressedAnimation::Install(32, 0x20000);
    for (int i = 0; i < 3; ++i)
    {
        const std::vector<u8> s = Stream((float)i);
        TOOLS_WriteFile(dir / ("s" + std::to_string(i) + ".anm"), s.data(), s.size());
    }
    {
        // The inner block destroys the mesh first, then the resource it was built on, and both
        // before the services below are removed.
        Resource              resource;
        const std::vector<u8> bytes = Skeleton();
        Iff                   iff;
        iff.open("rig", bytes.data(), (int)bytes.size());
        resource.m_Skeleton.Load(iff);
        Mesh mesh(&resource);
        mesh.LoadStreams({"s0.anm", "s1.anm", "s2.anm"}, {});
        CAnimData a, b, c;
        a.m_Animation = 0;
        b.m_Animation = 1;
        c.m_Animation = 2;
        b.m_BlendType = CMesh::BLEND_SMOOTH;
        // Half a second is 30 updates of 1/60, longer than the 20 between new pairs, so a fade is
        // replaced before it runs out.
        b.m_BlendTime = 0.5f;
        mesh.SetAnimation(c);
        const int layer = mesh.AddAnimLayer();
        mesh.AnimLayer_QueueAnim(layer, c, 0);
        mesh.AnimLayer_SetWeight(layer, 0.6f, 0.0f);
        matrix4 unused;
        unused.Identity();
        int frame = 0;
        for (auto _ : state)
        {
            // A new pair every 20 frames keeps the cross-fade going.
            if (frame++ % 20 == 0)
            {
                // The counter is tested before it goes up, so the very first pass sets a pair too,
                // then passes 20, 40 and so on.
                mesh.SetAnimationPair(a, b);
                mesh.SetAnimationPairDelta(0.4f);
            }
            mesh.Update(1.0f / 60, nullptr, nullptr);
            mesh.EvaluateSkeleton(nullptr, unused);
            benchmark::DoNotOptimize(mesh.m_pEvaluatedMatrices);
        }
        state.counters["evals/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    }
    // Services go in the reverse of the order they were installed in, with memory after those set
    // up on top of it.
    UncompressedAnimation::Remove();
    RemoveResourceManagers();
    CGameEngineResources::Remove();
    SMEM_KillModule();
    x_MemoryKill();
    HOST_ResetConfig();
}
} // namespace

BENCHMARK(EvaluateSkinnedMesh);
