/*
 * Checks how a CFog moves its current range, thickness and colour towards the desired ones, and
 * what it then hands to the fog manager. The blending tests set a start and a target, call Update
 * and read the public fields. The Apply tests put a recording manager behind g_pFogManager and
 * compare what reached it. Setters run before the desired setters, since setting a current colour
 * or thickness moves its target too.
 */
#include "world/Fog.h"

#include "support/RecordingFogManager.h"
#include "support/ScopedGlobals.h"

#include <functional>
#include <gtest/gtest.h>

namespace
{
// Apply finds its manager through g_pFogManager, so a test picks the receiver here, or null for
// none.
struct ScopedFogManager : ScopedGlobal<CFogManager*>
{
    explicit ScopedFogManager(CFogManager* m) : ScopedGlobal(g_pFogManager, m) {}
};
} // namespace

// The blend: distances and thickness step 6% a call and snap within 0.1.
TEST(Fog, UpdateBlendsTowardsTheDesiredValues)
{
    struct Case
    {
        const char*                name;
        std::function<void(CFog&)> setup;
        int                        updates;
        float                      start, end, thickness;
    };
    // One call covers 6% of the gap: 100 towards 200 gives 100 + 0.06 * 100 = 106, and a fresh
    // fog's end goes from 100 towards 0 to 94. A gap of 100 needs about 112 calls to fall under
    // 0.1, so 200 are enough.
    const Case cases[] = {
        {"fresh fog heads for 0", [](CFog&) {}, 1, 0.0f, 94.0f, 0.94f},
        {"fresh fog reaches 0", [](CFog&) {}, 200, 0.0f, 0.0f, 0.0f},
        {"end 200 from 100",
         [](CFog& f) { f.SetDistances(0.0f, 100.0f), f.SetThickness(1.0f), f.SetDesiredDistances(0.0f, 200.0f); }, 1,
         0.0f, 106.0f, 1.0f},
        {"end snaps to 200",
         [](CFog& f) { f.SetDistances(0.0f, 100.0f), f.SetThickness(1.0f), f.SetDesiredDistances(0.0f, 200.0f); }, 200,
         0.0f, 200.0f, 1.0f},
        {"start and thickness",
         [](CFog& f)
         {
             f.SetDistances(10.0f, 100.0f), f.SetThickness(0.5f), f.SetDesiredDistances(20.0f, 100.0f),
                 f.SetDesiredThickness(1.0f);
         },
         1, 10.6f, 100.0f, 0.53f},
    };
    for (const Case& c : cases)
    {
        CFog fog;
        c.setup(fog);
        for (int i = 0; i < c.updates; ++i)
            fog.Update(1.0f / 60.0f);
        EXPECT_NEAR(fog.m_StartDistance, c.start, 1e-4f) << c.name;
        EXPECT_NEAR(fog.m_EndDistance, c.end, 1e-3f) << c.name;
        EXPECT_NEAR(fog.m_Thickness, c.thickness, 1e-5f) << c.name;
    }
}

TEST(Fog, ColourFadesInAndEndsOnTheDesiredBytes)
{
    CFog fog;
    fog.SetColor(color(100, 150, 0, 255));
    fog.SetDesiredColor(color(100, 150, 200, 255));
    fog.Update();
    EXPECT_EQ(fog.m_Color.r, 100);
    EXPECT_EQ(fog.m_Color.g, 150);
    EXPECT_EQ(fog.m_Color.b, 12); // trunc(255.99 * 0.06 * 200 / 255)
    int frames = 1;
    // The count starts at 1 for the call above, and the cap of 500 ends the loop should blue never
    // reach 200. Blue gets there after about 90 calls, once the float passes 200 / 255.99.
    for (; fog.m_Color.b != 200 && frames < 500; ++frames)
    {
        const u8 before = fog.m_Color.b;
        fog.Update();
        // Equality is allowed because a late step can be smaller than one byte value.
        EXPECT_GE(fog.m_Color.b, before);
    }
    EXPECT_GT(frames, 50); // a fade, not a jump
    EXPECT_EQ(fog.m_Color.GetU32(), color(100, 150, 200, 255).GetU32());
    // Once the bytes match the floats are left where they stand.
    EXPECT_NEAR(fog.m_Blue, 200.0f / 255.0f, 0.005f);
    // Matching bytes leave the floats alone.
    fog.m_Red = 0.3f;
    // The red byte is still 100 as only the float was changed, so a blend here would pull 0.3
    // towards 100 / 255.
    fog.Update();
    EXPECT_EQ(fog.m_Red, 0.3f);
}

TEST(Fog, ColourSettersClampAndKeepBytesAndFloatsTogether)
{
    CFog fog;
    fog.SetColor(2.0f, -1.0f, 0.5f);
    // 0.5 becomes trunc(255.99 * 0.5) = 127.
    EXPECT_EQ(fog.m_Color.GetU32(), color(255, 0, 127, 255).GetU32());
    EXPECT_EQ(fog.m_DesiredColor.GetU32(), fog.m_Color.GetU32());
    fog.SetGreen(1.0f);
    EXPECT_EQ(fog.m_Color.g, 255);
    // The float holds the clamped 1, not the 2 passed in, and setting green leaves it alone.
    EXPECT_EQ(fog.m_Red, 1.0f);
}

// What Apply hands the fog manager.
TEST(Fog, ApplySendsTheSwitchesRangeAndColour)
{
    struct Case
    {
        u32   flags;
        float thickness, start, end;
        float rangeStart, rangeEnd, rangeThickness;
        s32   enabled, second;
    };
    // Bit 0x1 drives enabled and 0x8 second. Thickness is clamped to 0..1 before the end is
    // stretched: 0.5 gives 10 + 40 / 0.5 = 90, while 2 counts as 1 and keeps 50. At 0.005 and 0
    // the end stays as set.
    const Case cases[] = {
        {0x1, 0.5f, 10.0f, 50.0f, 10.0f, 90.0f, 0.5f, 1, 0},  {0x8, 2.0f, 10.0f, 50.0f, 10.0f, 50.0f, 1.0f, 0, 1},
        {0x9, 1.0f, 10.0f, 50.0f, 10.0f, 50.0f, 1.0f, 1, 1},  {0x0, 0.005f, 10.0f, 50.0f, 10.0f, 50.0f, 0.005f, 0, 0},
        {0x1, -3.0f, 10.0f, 50.0f, 10.0f, 50.0f, 0.0f, 1, 0},
    };
    for (const Case& c : cases)
    {
        // Declared before the guard, so it is destroyed after it.
        CRecordingFogManager manager;
        ScopedFogManager     installed(&manager);
        CFog                 fog;
        fog.SetFlags(c.flags);
        fog.SetThickness(c.thickness);
        fog.SetDistances(c.start, c.end);
        fog.SetColor(color(1, 2, 3, 255));
        fog.m_Bias = 4.0f;
        fog.m_Ramp = 5;
        fog.Apply();
        EXPECT_EQ(manager.m_Ranges, 1);
        EXPECT_EQ(manager.m_RangeStart, c.rangeStart) << c.thickness;
        EXPECT_EQ(manager.m_RangeEnd, c.rangeEnd) << c.thickness;
        EXPECT_EQ(manager.m_Thickness, c.rangeThickness) << c.thickness;
        EXPECT_FLOAT_EQ(manager.m_InverseRange, 1.0f / (c.rangeEnd - c.rangeStart));
        EXPECT_EQ(manager.m_Enabled, c.enabled);
        EXPECT_EQ(manager.m_Second, c.second);
        EXPECT_EQ(manager.m_Bias, 4.0f);
        EXPECT_EQ(manager.m_Ramp, 5u);
        EXPECT_EQ(manager.m_Color.GetU32(), color(1, 2, 3, 255).GetU32());
    }
}

TEST(Fog, ApplyWithoutAManagerDoesNothingAndTheBaseKeepsAnEmptyRange)
{
    CRecordingFogManager manager;
    {
        ScopedFogManager none(nullptr);
        CFog             fog;
        fog.SetFlags(1);
        fog.Apply();
    }
    EXPECT_EQ(manager.m_Ranges, 0);
    EXPECT_EQ(manager.m_Enabled, 0);
    EXPECT_EQ(manager.m_Color.a, 255);
    manager.SetRange(5.0f, 5.0f, 1.0f);
    // An empty range gives 0 instead of a division by zero.
    EXPECT_EQ(manager.m_InverseRange, 0.0f);
    // Activation follows the enabled switch.
    manager.Activate();
    EXPECT_EQ(manager.m_Active, 0);
    manager.m_Enabled = 1;
    manager.Activate();
    EXPECT_EQ(manager.m_Active, 1);
    manager.Deactivate();
    EXPECT_EQ(manager.m_Active, 0);
}

TEST(Fog, AdjustedEndDistance)
{
    CFog fog;
    fog.SetDistances(10.0f, 50.0f);
    // The end is start + (end - start) / thickness, but 0.01 is too thin to divide by and returns
    // the end unchanged.
    EXPECT_EQ(fog.AdjustedEndDistance(0.01f), 50.0f);
    EXPECT_EQ(fog.AdjustedEndDistance(0.25f), 170.0f);
    // No clamp here, unlike in Apply: 10 + 40 / 2 = 30.
    EXPECT_EQ(fog.AdjustedEndDistance(2.0f), 30.0f);
}
