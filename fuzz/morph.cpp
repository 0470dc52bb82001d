// Morph streams ("STRM", float keys or compressed blocks) and morph targets ("TGTS") from untrusted bytes:
// loading, sampling at any time and evaluating into a table must stay
// inside the keys, the ranges and the table.
#include "animation/MorphStream.h"
#include "animation/MorphTable.h"
#include "animation/MorphTargets.h"
#include "animation/UncompressedAnimation.h"
#include "base/Iff.h"
#include "data/resources/ResourceCacheManager.h"
#include "ps2render/GameEngineResources.h"
#include "ps2render/ResourceManagers.h"

#include <cstddef>
#include <cstdint>

namespace
{
class Targets : public Morph::CMorphTargetsBase
{
public:
    int LoadTargetData(Iff&) override { return 1; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    static bool s_Installed = false;
    if (!s_Installed)
    {
        CGameEngineResources::Install();
        InstallResourceManagers();
        // A small cache, so that compressed blocks evict each other.
        UncompressedAnimation::Install(4, 0x4000);
        s_Installed = true;
    }
    Targets targets;
    {
        Iff iff;
        if (iff.open("f.tgt", data, (int)size))
            targets.Load(iff);
    }
    Iff iff;
    if (!iff.open("f.mrp", data, (int)size))
        return 0;
    Morph::CMorphStream s;
    if (!s.Load(iff))
        return 0;
    Morph::CMorphTable table(16);
    for (float t : {-1.0f, 0.0f, s.m_duration * 0.5f, s.m_duration, s.m_duration + 3.0f})
    {
        Anim::CStreamData d;
        s.UpdateKeys(d, t);
        for (int level : {0, 1, 3})
        {
            s.Evaluate(table, targets, d, level);
            s.Evaluate(table, targets, 0.5f, level);
        }
    }
    table.Reset();
    return 0;
}
