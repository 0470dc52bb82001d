// The material profiler over a console material manager: groups recorded as
// materials are made, activation figures from both render managers, frozen
// figures, and the per-group summary.
#include "render/MaterialProfiler.h"

#include "MaterialFixture.h"
#include "base/EventTimer.h"
#include "debug/DebugSettings.h"
#include "ps2render/PS2RenderManager.h"
#include "render/BaseMaterial.h"
#include "support/ScopedGlobals.h"

namespace
{
// Fixture for a profiler whose functions are static: its records and the debug settings outlive a
// test object, so they are reset on both sides of a test. Count and Cost read one material's
// figures through the same query.
class MaterialProfilerTest : public MaterialTest
{
protected:
    void SetUp() override
    {
        MaterialTest::SetUp();
        CMaterialProfiler::Initialize();
    }
    // A test that leaves its body early skips its own restoring lines, so the switches are put
    // back here. That comes before the profiler is initialised again, so a freeze or a print flag
    // cannot carry over into the next test.
    void TearDown() override
    {
        DebugSettings::MaterialCostProfile.Reset();
        DebugSettings::Performance = DebugSettings::CPerformanceSettings();
        CMaterialProfiler::Initialize();
        MaterialTest::TearDown();
    }
    // The locals start at zero, so a query that writes nothing reads as 0. The last argument is
    // null because these tests do not want that output.
    int Count(int material) const
    {
        float cost  = 0.0f;
        int   count = 0;
        CMaterialProfiler::GetMaterialProfileInformation(material, cost, count, nullptr);
        return count;
    }
    float Cost(int material) const
    {
        float cost  = 0.0f;
        int   count = 0;
        CMaterialProfiler::GetMaterialProfileInformation(material, cost, count, nullptr);
        return cost;
    }
};
} // namespace

TEST_F(MaterialProfilerTest, MaterialsTakeTheGroupTheyWereMadeUnder)
{
    // The position in this array is the numeric value of the group, so "Default" at position 7 has
    // to be the name of group 7. The loop runs to GROUP_COUNT: a group added to the enum needs its
    // name added here at the same position, or the loop reads past the ten entries.
    const char* names[] = {"None",          "World mesh", "Static mesh", "Dynamic mesh", "Particle",
                           "Screen sprite", "Font",       "Default",     "Shadow",       "Artsend"};
    for (int t = 0; t < CMaterialProfiler::GROUP_COUNT; ++t)
        EXPECT_STREQ(CMaterialProfiler::GetMaterialGroupStringByType(CMaterialProfiler::MaterialGroupType(t)),
                     names[t]);
    // Values just outside 0 to 9 give an empty string. EXPECT_STREQ would fail on a null pointer
    // here, so callers may print the result without a check.
    EXPECT_STREQ(CMaterialProfiler::GetMaterialGroupStringByType(CMaterialProfiler::MaterialGroupType(10)), "");
    EXPECT_STREQ(CMaterialProfiler::GetMaterialGroupStringByType(CMaterialProfiler::MaterialGroupType(-1)), "");

    CMaterialProfiler::SetMaterialGroupType(CMaterialProfiler::GROUP_PARTICLE);
    CMaterialProfiler::SetMaterialGroupType(CMaterialProfiler::MaterialGroupType(10)); // ignored
    // The test does not call the recording function for this material, so "Particle" below shows
    // two things: making a material records the current group, and the value 10 did not replace
    // it.
    const int particle = m_Manager->CreateNewMaterial();
    CMaterialProfiler::ResetMaterialGroupType();
    const int loose = m_Manager->CreateNewMaterial();
    EXPECT_STREQ(CMaterialProfiler::GetMaterialGroupString(particle), "Particle");
    EXPECT_STREQ(CMaterialProfiler::GetMaterialGroupString(loose), "None");
    // Outside the slots, or an empty slot: nothing recorded, nothing answered.
    CMaterialProfiler::SetMaterialGroupType(CMaterialProfiler::GROUP_FONT);
    // MAX_MATERIALS is the first index past the end and -1 the one before the start. A real group
    // is current at this point, so a record wrongly accepted would have a name to show.
    CMaterialProfiler::SetMaterialIndexToCurrentGroupType(CMaterialProfiler::MAX_MATERIALS);
    CMaterialProfiler::SetMaterialIndexToCurrentGroupType(-1);
    CMaterialProfiler::ResetMaterialGroupType();
    EXPECT_STREQ(CMaterialProfiler::GetMaterialGroupString(CMaterialProfiler::MAX_MATERIALS), "");
    // This index lies within the slots but has no material. It answers "", while a material made
    // under no group answers "None".
    EXPECT_STREQ(CMaterialProfiler::GetMaterialGroupString(loose + 1), "");
    EXPECT_FALSE(CMaterialProfiler::ValidMaterial(CMaterialProfiler::MAX_MATERIALS));
    // A bad group gives a null pointer here, unlike the empty string from the name functions, so
    // callers have to check before reading.
    EXPECT_EQ(CMaterialProfiler::GetMaterialGroupInfo(CMaterialProfiler::MaterialGroupType(10)), nullptr);
}

TEST_F(MaterialProfilerTest, ActivationsCountWhileAMaterialPageOrPrintWantsThem)
{
    const int         material = m_Manager->CreateNewMaterial();
    CRenderManager    plain;
    CPS2RenderManager console;
    CRenderManager*   managers[] = {&plain, &console};
    // The switches are held as pointers so that the loop can turn on one at a time and show that
    // it is enough by itself.
    bool*             wanting[]  = {&DebugSettings::MaterialCostProfile.m_ByGroup,
                                    &DebugSettings::Performance.m_PrintLoadedMaterials,
                                    &DebugSettings::Performance.m_PrintRenderedMaterials};
    for (CRenderManager* manager : managers)
    {
        manager->ActivateMaterial(material, 0.0f, nullptr);
        EXPECT_EQ(Count(material), 0); // nothing wants the figures
        for (bool* want : wanting)
        {
            *want = true;
            manager->ActivateMaterial(material, 0.0f, nullptr);
            *want = false;
        }
        DebugSettings::MaterialCostProfile.m_Show = 1;
        manager->ActivateMaterial(material, 0.0f, nullptr);
        DebugSettings::MaterialCostProfile.m_Show = 0;
        // Three activations under one flag each, plus one with m_Show set, make 4. The activation
        // before them adds nothing.
        EXPECT_EQ(Count(material), 4);
        // Both managers use the same material and the same records. Without this reset the second
        // manager would start at 4 and fail its first check.
        CMaterialProfiler::ResetAllMaterialProfileInformation();
        EXPECT_EQ(Count(material), 0);
    }
}

TEST_F(MaterialProfilerTest, FrozenFiguresStayAndGroupsSumTheirMaterials)
{
    CMaterialProfiler::SetMaterialGroupType(CMaterialProfiler::GROUP_SCREEN_SPRITE);
    const int a = m_Manager->CreateNewMaterial(), b = m_Manager->CreateNewMaterial();
    CMaterialProfiler::ResetMaterialGroupType();
    // Updates add to what is there: cost 1.5 + 0.5 = 2.0, and uses 2 + 1 = 3.
    CMaterialProfiler::UpdateMaterialProfileInformation(a, 1.5f, 2);
    CMaterialProfiler::UpdateMaterialProfileInformation(a, 0.5f, 1);
    CMaterialProfiler::UpdateMaterialProfileInformation(CMaterialProfiler::MAX_MATERIALS, 9.0f, 9); // ignored
    EXPECT_FLOAT_EQ(Cost(a), 2.0f);
    EXPECT_EQ(Count(a), 3);

    CMaterialProfiler::UpdateMaterialGroupInfo();
    // The pointer is kept and read again after a later summary, so the profiler has to go on using
    // the same storage for a group.
    const CMaterialProfiler::CMaterialGroupInfo* g =
        CMaterialProfiler::GetMaterialGroupInfo(CMaterialProfiler::GROUP_SCREEN_SPRITE);
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->m_Name, "Screen sprite");
    EXPECT_EQ(g->m_NumberOfMaterials, 2);
    // Both materials belong to the group, but b has no uses yet and does not count as active.
    EXPECT_EQ(g->m_NumberOfActiveMaterials, 1);
    EXPECT_EQ(g->m_NumberOfUses, 3);
    EXPECT_FLOAT_EQ(g->m_Cost, 2.0f);

    // Frozen: updates, resets and the summary leave everything as it was.
    DebugSettings::MaterialCostProfile.m_Freeze = true;
    // b had no figures before the freeze, so a single update getting through would show as a count
    // of 1.
    CMaterialProfiler::UpdateMaterialProfileInformation(b, 4.0f, 1);
    CMaterialProfiler::ResetAllMaterialProfileInformation();
    CMaterialProfiler::ResetMaterialProfileInformation(a);
    EXPECT_EQ(Count(a), 3);
    EXPECT_EQ(Count(b), 0);
    // If this update or the summary after it took effect, the group would show 4 uses instead of
    // 3.
    CMaterialProfiler::UpdateMaterialProfileInformation(a, 1.0f, 1);
    CMaterialProfiler::UpdateMaterialGroupInfo();
    EXPECT_EQ(g->m_NumberOfUses, 3);
    DebugSettings::MaterialCostProfile.m_Freeze = false;
    // The same call that did nothing while frozen now clears the figures, so the freeze was what
    // held it back.
    CMaterialProfiler::ResetMaterialProfileInformation(a);
    EXPECT_EQ(Count(a), 0);
}

TEST_F(MaterialProfilerTest, TextureStagesHaveThePlaceholderName)
{
    const int material = m_Manager->CreateNewMaterial();
    m_Manager->GetMaterial(material)->SetNTextureStages(2);
    EXPECT_EQ(CMaterialProfiler::GetMaterialTextureStageCount(material), 2);
    // A non-null start value proves that the function writes the name. With two stages the valid
    // indexes are 0 and 1, so stage 2 has to set the pointer to null.
    const char* name = "x";
    CMaterialProfiler::GetMaterialTextureStageInformation(material, 1, &name);
    EXPECT_STREQ(name, "Texture filename unavailable (run the Debug version)");
    CMaterialProfiler::GetMaterialTextureStageInformation(material, 2, &name);
    EXPECT_EQ(name, nullptr);
    // The previous call left null behind, so the marker is put back before a material that does
    // not exist is tried.
    name = "x";
    CMaterialProfiler::GetMaterialTextureStageInformation(material + 1, 0, &name);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(CMaterialProfiler::GetMaterialTextureStageCount(-1), 0);
}

TEST(MaterialProfilerInstall, InstallMakesTheUnshownTimerAndRemoveTakesIt)
{
    // A group is chosen first so that GROUP_NONE after Install can be put down to Install itself.
    // This test has no fixture, so nothing else has reset the group.
    CMaterialProfiler::SetMaterialGroupType(CMaterialProfiler::GROUP_FONT);
    CMaterialProfiler::Install();
    ASSERT_NE(CMaterialProfiler::m_pTimer, nullptr);
    EXPECT_STREQ(CMaterialProfiler::m_pTimer->m_Name, "Material Activation Timer");
    EXPECT_EQ(CMaterialProfiler::m_pTimer->m_Parent, nullptr);
    EXPECT_EQ(CMaterialProfiler::CurrentGroupType(), CMaterialProfiler::GROUP_NONE);
    CMaterialProfiler::Remove();
    EXPECT_EQ(CMaterialProfiler::m_pTimer, nullptr);
}
