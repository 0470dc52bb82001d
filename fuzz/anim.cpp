// "SKEL" and "ANIM" forms (both key types) from untrusted bytes: loading,
// key reads through the cache and a whole evaluation must stay inside the
// data and the arrays they size.
#include "animation/Skeleton.h"
#include "animation/SkeletonStream.h"
#include "animation/UncompressedAnimation.h"
#include "base/Iff.h"
#include "data/resources/ResourceCacheManager.h"
#include "engine/gfx/SMEM.h"
#include "ps2render/GameEngineResources.h"
#include "ps2render/ResourceManagers.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    static bool s_Installed = false;
    if (!s_Installed)
    {
        SMEM_InitModule(64 * 1024);
        CGameEngineResources::Install();
        InstallResourceManagers();
        UncompressedAnimation::Install(32, 0x20000);
        s_Installed = true;
    }
    Anim::CSkeleton skeleton;
    {
        Iff iff;
        if (iff.open("f.skl", data, (int)size))
            skeleton.Load(iff);
    }
    Iff iff;
    if (!iff.open("f.anm", data, (int)size))
        return 0;
    Anim::CSkeletonStream s;
    if (!s.Load(iff))
        return 0;
    volatile float sum = 0;
    for (int f : {0, s.m_numFrames / 2, s.m_numFrames - 1})
        for (int b = 0; b < s.m_numBones; ++b)
        {
            quaternion     q;
            Anim::CVector3 t;
            s.GetRotateKey(b, f, q);
            s.GetTranslateKey(b, f, t);
            sum = sum + q.w + t.x;
        }
    // A skeleton of the stream's size, evaluated at a time inside it.
    if (skeleton.m_numBones != s.m_numBones)
        skeleton.BuildDummySkeleton(quaternion(0, 0, 0, 1));
    Anim::CStreamData d;
    s.UpdateTime(d, s.m_duration * 0.5f);
    std::vector<Anim::CEvaluatedStream> pose(skeleton.m_numBones ? skeleton.m_numBones : 1);
    std::vector<matrix4>                out(pose.size());
    const Anim::CSkeletonStream*        streams = &s;
    const Anim::CStreamData*            datas   = &d;
    matrix4                             world;
    world.Identity();
    SMEM_Toggle();
    skeleton.EvaluateRootStream(pose[0], s, d);
    skeleton.Evaluate(out.data(), world, pose.data(), 1, &streams, &datas, 0.5f, 0, nullptr, nullptr, nullptr);
    return 0;
}
