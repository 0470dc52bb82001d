// The material profiler: what materials cost to draw. Measuring comes with
// the profiling tools; the game's debug step resets it every frame.
#pragma once

class CMaterialProfiler
{
public:
    static void Install() {}
    static void Remove() {}
    static void ResetAllMaterialProfileInformation() {}
};
