// The 60-bone animation stream the skinning and animation benchmarks play:
// a root that walks along x and every bone swaying on its own phase.
#pragma once

#include "base/x_math.h"
#include "lib/AnimWriter.h"

#include <cmath>
#include <string>
#include <vector>

inline constexpr int kBenchBones = 60;

inline std::vector<u8> BENCH_SixtyBoneStream(int frames, float phase, bool compress = false)
{
    TOOLS_AnimKeys k;
    k.rate   = 30;
    k.frames = frames;
    for (int b = 0; b < kBenchBones; ++b)
    {
        k.dof.push_back(b == 0 ? 6 : 2);
        k.rotations.emplace_back();
        k.translations.emplace_back();
        for (int f = 0; f < frames; ++f)
        {
            quaternion q(std::sin(f * 0.05f + b + phase) * 0.3f, std::cos(f * 0.03f + b) * 0.2f, 0.1f, 1.0f);
            q.Normalize();
            k.rotations.back().push_back(q);
            if (b == 0)
                k.translations.back().push_back(vector3(f * 0.01f, 0, 0));
        }
    }
    TOOLS_AnimOptions o;
    o.compress = compress;
    std::vector<u8> out;
    std::string     error;
    TOOLS_WriteAnim(k, o, out, error);
    return out;
}
