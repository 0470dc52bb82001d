/*
 * Checks the debug settings: the values they start with, the name tables that go with some of
 * them, the small methods of a few groups, and setting fields by name from a command line. Several
 * tests read the shared objects of the DebugSettings namespace, so the expected defaults hold only
 * while other tests put their changes back. The command-line test does this at its end with
 * freshly constructed groups. RowsOf turns a table into a vector, so that length, order and
 * contents are compared in one step.
 */
#include "debug/DebugSettings.h"

#include "debug/DebugSettingNames.h"
#include "host/host.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace DebugSettings;

namespace
{
typedef std::vector<std::pair<std::string, int>> Rows;

// Stops at the row whose name is null and does not copy it. A table without such a row would be
// read past its end.
Rows RowsOf(const CEnumerationRow* table)
{
    Rows rows;
    for (; table->name; ++table)
        rows.emplace_back(table->name, table->value);
    return rows;
}
} // namespace

// The defaults a run starts from, the ones that act in normal play first.
TEST(DebugSettings, StartFromTheirDefaults)
{
    // Values are held as double so that flags, integers, floats and a packed colour share one
    // table. Each of those converts to double exactly, which is why the loop can compare with
    // plain equality.
    struct Case
    {
        const char* name;
        double      value;
        double      expected;
    };
    const Case cases[] = {
        {"Rendering.m_AspectRatio", (double)Rendering.m_AspectRatio, 0},
        {"Rendering.m_Render", (double)Rendering.m_Render, 1},
        {"Rendering.m_RenderWorld", (double)Rendering.m_RenderWorld, 1},
        {"Rendering.m_RenderActors", (double)Rendering.m_RenderActors, 1},
        {"Rendering.m_DesiredFrameRate", (double)Rendering.m_DesiredFrameRate, 1},
        {"Rendering.m_HorizontalPosition", (double)Rendering.m_HorizontalPosition, 636},
        {"Rendering.m_Width", (double)Rendering.m_Width, 2559},
        {"Rendering.m_Height", (double)Rendering.m_Height, 447},
        {"Rendering.m_MipMapModifier", (double)Rendering.m_MipMapModifier, -1.5},
        {"Rendering.m_FarZPlane", (double)Rendering.m_FarZPlane, 10000},
        {"Rendering.m_TestFeature1", (double)Rendering.m_TestFeature1, 1},
        {"Show.m_Huds", (double)Show.m_Huds, 1},
        {"Show.m_General", (double)Show.m_General, 1},
        {"Time.m_TimeScale", (double)Time.m_TimeScale, 1},
        {"ActorSummary.m_Distance", (double)ActorSummary.m_Distance, 40},
        {"ActorSummary.m_Name", (double)ActorSummary.m_Name, 1},
        {"ActorDeferredUpdate.m_MayDefer", (double)ActorDeferredUpdate.m_MayDefer, 1},
        {"CollisionRendering.m_EnemiesAndFriends", (double)CollisionRendering.m_EnemiesAndFriends, 1},
        {"Grids.m_GridExtents", (double)Grids.m_GridExtents, 10},
        {"Grids.m_GridY", (double)Grids.m_GridY, 5},
        {"Performance.m_ListUpdateTimesMin", (double)Performance.m_ListUpdateTimesMin, 0.5},
        {"SingleStep.m_FullSpeedCameras", (double)SingleStep.m_FullSpeedCameras, 1},
        {"SingleStep.m_Fps", (double)SingleStep.m_Fps, 60},
        {"ScreenCapture.m_Button1", (double)ScreenCapture.m_Button1, 4},
        {"ScreenCapture.m_Button2", (double)ScreenCapture.m_Button2, 32},
        {"ScreenCapture.m_Controller", (double)ScreenCapture.m_Controller, 1},
        {"Narrative.m_StayFor", (double)Narrative.m_StayFor, 5},
        {"Miscellaneous.m_TextColor", (double)Miscellaneous.m_TextColor.GetU32(), (double)0xFFAADC96u},
        {"ParticleProfileSettings.m_ParticleAllocations", (double)ParticleProfileSettings.m_ParticleAllocations, -1},
        {"ParticleProfileSettings.m_MaxSystemParticles", (double)ParticleProfileSettings.m_MaxSystemParticles, -1},
        {"ParticleProfileSettings.m_SavedMaxParticles", (double)ParticleProfileSettings.m_SavedMaxParticles, -1},
        {"ParticleProfileSettings.m_TimeScale", (double)ParticleProfileSettings.m_TimeScale, 1},
        {"ParticleProfileSettings.m_WarningLevel", (double)ParticleProfileSettings.m_WarningLevel, 1},
        {"LocalizationSettings.m_Language", (double)LocalizationSettings.m_Language, 1},
        {"LocalizationSettings.m_AppliedLanguage", (double)LocalizationSettings.m_AppliedLanguage, 1},
        {"Fps.m_Detail", (double)Fps.m_Detail, 0},
        {"Miscellaneous.m_Warnings", (double)Miscellaneous.m_Warnings, 0},
    };
    // The name is printed on failure, as the two numbers alone would not tell which setting
    // differs.
    for (const Case& c : cases)
        EXPECT_EQ(c.value, c.expected) << c.name;
    // Text does not fit the table of doubles, so the name belonging to language 1 is checked
    // apart.
    EXPECT_STREQ(LocalizationSettings.m_LanguageName, "American");
}

TEST(DebugSettings, EnumerationTablesEndWithANullRow)
{
    // Order counts as well as content: a row added, dropped or moved in the table fails the
    // comparison even if the values stay right.
    EXPECT_EQ(RowsOf(DebugSettings::CRenderSettings::DesiredFrameRateEnumerations),
              (Rows{{"Unlimited", 0},
                    {"60 fps", 1},
                    {"30 fps", 2},
                    {"20 fps", 3},
                    {"Unlocked, 60 fps Max", 4},
                    {"Unlocked, 30 fps Max", 5},
                    {"Unlocked, 20 fps Max", 6}}));
    EXPECT_EQ(
        RowsOf(CPerformanceSettings::PrintActorCostEnumerations),
        (Rows{{"None", 0}, {"In a few frames", 1}, {"In a second", 2}, {"Repeat with/without deferred updates", 3}}));
    EXPECT_EQ(RowsOf(CPerformanceSettings::PrintActorTriangleCountsEnumerations),
              (Rows{{"None", 0}, {"In a few frames", 1}, {"In a second", 2}}));
    EXPECT_EQ(RowsOf(CPerformanceSettings::StatisticsKindEnumerations),
              (Rows{{"None", 0}, {"Most", 1}, {"Rendered triangles", 2}}));
    EXPECT_EQ(RowsOf(CPerformanceSettings::StatisticsActionEnumerations),
              (Rows{{"Screen", 0}, {"not working:Print (xbwatson,tty)", 1}}));
    EXPECT_EQ(RowsOf(RenderDebugMenuAspectRatioEnumerations), (Rows{{"4:3", 0}, {"16:9", 1}}));

    // The button table: "None" and then one row a pad bit, from bit 0 to 23.
    const Rows buttons = RowsOf(ButtonEnumerations);
    // Has to stop the test on failure, because the checks below index up to row 24.
    ASSERT_EQ(buttons.size(), 25u);
    EXPECT_EQ(buttons[0], (std::pair<std::string, int>{"None", 0}));
    // Row 0 is "None", so bit n sits in row n + 1: row 3 is bit 2 with value 4, and row 6 is bit 5
    // with value 32.
    for (int bit = 0; bit < 24; ++bit)
        EXPECT_EQ(buttons[bit + 1].second, 1 << bit) << buttons[bit + 1].first;
    EXPECT_EQ(buttons[3].first, "D-pad down");
    EXPECT_EQ(buttons[6].first, "L2");
    EXPECT_EQ(buttons[24].first, "Stick 2 down");
}

TEST(DebugSettings, ALanguageOutsideTheTableIsIgnored)
{
    // A local object, so the language in the shared settings is not touched.
    CLocalizationSettings l;
    EXPECT_EQ(l.m_AppliedLanguage, 1);
    EXPECT_FALSE(l.Changed());
    // 9 and -1 lie on either side of the table. Changed reports false for both and leaves the
    // applied language at 1.
    l.m_Language = 9;
    EXPECT_FALSE(l.Changed());
    l.m_Language = -1;
    EXPECT_FALSE(l.Changed());
    EXPECT_EQ(l.m_AppliedLanguage, 1);
    l.m_Language = 3;
    // Changed does more than compare: on a valid new language it also updates the name and records
    // the language as applied, so the same question asked again gives false.
    EXPECT_TRUE(l.Changed());
    EXPECT_STREQ(l.m_LanguageName, "French");
    EXPECT_FALSE(l.Changed());
    // 0 is a row of the table like the others, so it is applied and not treated as unset.
    l.m_Language = 0;
    EXPECT_TRUE(l.Changed());
    EXPECT_STREQ(l.m_LanguageName, "None");
}

TEST(DebugSettings, CostProfileResetClearsEveryField)
{
    CActorCostProfileSettings a;
    // Each field is made non-zero first, so that one forgotten by Reset would show. The m_Reset
    // flag is cleared along with the rest.
    a.m_Show = 5, a.m_Skip = 2, a.m_Blink = a.m_Reset = a.m_Freeze = true;
    a.Reset();
    EXPECT_TRUE(a.m_Show == 0 && a.m_Skip == 0 && !a.m_Blink && !a.m_Reset && !a.m_Freeze);
    CMaterialCostProfileSettings m;
    m.m_Show = 5, m.m_Skip = 2, m.m_ByGroup = m.m_Blink = m.m_Reset = m.m_Freeze = true;
    m.Reset();
    EXPECT_TRUE(m.m_Show == 0 && m.m_Skip == 0 && !m.m_ByGroup && !m.m_Blink && !m.m_Reset && !m.m_Freeze);
}

// "--debug-set NAME=VALUE": each kind of field, and a refused line changes nothing.
TEST(DebugSettings, SetFromTheCommandLine)
{
    // Registered before parsing, so that the host has a function to hand the --debug-set arguments
    // to.
    HOST_SetDebugSetter(SetByName);
    // One setting of each sort: a flag, a signed integer, a hexadecimal mask, a float, and a field
    // at 255, the largest value it takes.
    const char* good[] = {"corvane",
                          "--disc",
                          ".",
                          "--out",
                          ".",
                          "--debug-set",
                          "Performance.m_Counters=1",
                          "--debug-set",
                          "Performance.m_UpdateDetails=2",
                          "--debug-set",
                          "Miscellaneous.m_OtherTypesMask=0xFFFE9804",
                          "--debug-set",
                          "Time.m_TimeScale=0.5",
                          "--debug-set",
                          "Camera.m_ShowPosition=255"};
    // 15 is the number of strings in the array: five leading ones and five pairs. It must grow
    // with the array.
    ASSERT_TRUE(HOST_ParseCommandLine(15, (char**)good));
    EXPECT_TRUE(Performance.m_Counters);
    EXPECT_EQ(Performance.m_UpdateDetails, 2);
    EXPECT_EQ(Miscellaneous.m_OtherTypesMask, 0xFFFE9804u);
    EXPECT_EQ(Time.m_TimeScale, 0.5f);
    EXPECT_EQ(Camera.m_ShowPosition, 255);

    // In order: an unknown name, a flag that is neither 0 nor 1, an empty value, an empty name, no
    // equals sign, one above the limit of 255, a value that is not finite, trailing characters, a
    // number too large for 32 bits, and a negative mask.
    const char* bad[] = {
        "Performance.m_Nothing=1",
        "Performance.m_Counters=2",
        "Performance.m_Counters=",
        "=1",
        "Performance.m_Counters",
        "Camera.m_ShowPosition=256",
        "Time.m_TimeScale=inf",
        "Time.m_TimeScale=1x",
        "Performance.m_UpdateDetails=99999999999",
        "Miscellaneous.m_OtherTypesMask=-1",
    };
    for (const char* set : bad)
    {
        // Each refused setting follows a valid one. If m_Rendering is still false afterwards, the
        // valid setting was not applied either, so a line takes effect as a whole or not at all.
        const char* argv[] = {"corvane",     "--disc", ".", "--out", ".", "--debug-set", "Performance.m_Rendering=1",
                              "--debug-set", set};
        EXPECT_FALSE(HOST_ParseCommandLine(9, (char**)argv)) << set;
        EXPECT_FALSE(Performance.m_Rendering) << set;
    }
    // The option is the last argument and has no setting after it.
    const char* missing[] = {"corvane", "--debug-set"};
    EXPECT_FALSE(HOST_ParseCommandLine(2, (char**)missing));

    // Puts the four groups changed by the accepted line back to their defaults, which
    // StartFromTheirDefaults relies on when it runs later in the same process.
    Performance   = CPerformanceSettings();
    Time          = CTimeSettings();
    Camera        = CCameraSettings();
    Miscellaneous = CMiscellaneousSettings();
    HOST_SetDebugSetter(nullptr);
    HOST_ResetConfig();
}
