// The material profiler: what materials cost to draw; reset every frame.
// Stand-in until the profiling tools: measures nothing.
#pragma once

class CMaterialProfiler
{
public:
    static void Install() {}
    static void Remove() {}
    static void ResetAllMaterialProfileInformation() {}
};
