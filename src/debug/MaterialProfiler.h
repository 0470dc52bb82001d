// The material profiler: which group of the game's materials (screen
// sprites, colour materials, ...) each material slot was loaded under, and
// what materials cost to draw, reset every frame.
// Stand-in until the profiling tools: activation times are not recorded.
#pragma once

class CMaterialProfiler
{
public:
    enum MaterialGroupType
    {
        GROUP_NONE          = 0,
        GROUP_SCREEN_SPRITE = 5,
        GROUP_FONT          = 6,
        GROUP_COLOR         = 7,
        GROUP_COUNT         = 10,
    };
    enum
    {
        MAX_MATERIALS = 1824,
    };

    static void Install() {}
    static void Remove() {}
    static void ResetAllMaterialProfileInformation() {}

    // Labels the materials loaded until the reset; values outside 0 to 9
    // are ignored.
    static void SetMaterialGroupType(MaterialGroupType group)
    {
        if (group >= 0 && group < GROUP_COUNT)
            s_CurrentGroup = group;
    }
    static void              ResetMaterialGroupType() { s_CurrentGroup = GROUP_NONE; }
    static MaterialGroupType CurrentGroupType() { return s_CurrentGroup; }
    // Records the current group for a material slot below the slot count.
    static void SetMaterialIndexToCurrentGroupType(int material)
    {
        if (material >= 0 && material < MAX_MATERIALS)
            s_Groups[material] = (unsigned char)s_CurrentGroup;
    }
    static MaterialGroupType GroupOf(int material)
    {
        return material >= 0 && material < MAX_MATERIALS ? MaterialGroupType(s_Groups[material]) : GROUP_NONE;
    }

private:
    static inline MaterialGroupType s_CurrentGroup          = GROUP_NONE;
    static inline unsigned char     s_Groups[MAX_MATERIALS] = {};
};
