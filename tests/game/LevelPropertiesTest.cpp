// Level properties given through the deity and copied at set-up, the time
// warp in the level's timing, and the level's lighting.
#include "actors/engine/Deity.h"
#include "data/GameServices.h"
#include "data/PlainTextFileParser.h"
#include "game/level/Level.h"
#include "lib/MemoryFiles.h"
#include "render/AmbientVolumeManager.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"
#include "support/TestMaterialManager.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace
{
// Loads levels from files held in memory, with a test game installed while they load.
class LevelProperties : public ::testing::Test
{
protected:
    // A level whose one instance file holds that text.
    std::unique_ptr<CLevel> Level(const std::string& instances)
    {
        // The deity's type file is there even when no instance names it, so a test can add a deity
        // through the instance text alone.
        Add("$/Types/Deity.atr", "*Actor = \"$/Types/Deity.atr\" { *Actor_Code = \"Deity\" }\n");
        Add("$/Levels/P.atr",
            "*Actor = \"$/Levels/P.atr\" { *Actor_Code = \"Actor\" *ActorInstances = \"$/Levels/P.ati\" }\n");
        Add("$/Levels/P.ati", instances);
        const char* name  = GameServices::DataFileName("$/Levels/P.atr");
        auto        level = std::make_unique<CLevel>(name);
        level->Load(name);
        return level;
    }
    // Files are stored under the translated name, since that is the form Load is given.
    void Add(const char* name, const std::string& text) { m_Files.Add(GameServices::DataFileName(name), text); }

    MemoryFiles m_Files;
    CTestGame   m_Game;
    // Declared after the game it refers to, so it is destroyed first.
    ScopedGame  m_Installed{m_Game};
};

// Offers each property of the text to the record; returns those refused.
template <class T> std::string Read(T& record, const std::string& text)
{
    CPlainTextFileParser parser;
    parser.Load(text.data(), int(text.size()));
    // Refused names are joined in reading order, each followed by a space, and in the upper case
    // the parser gives them: "a_rn" comes back as "A_RN ".
    std::string refused;
    while (parser.GetNext())
        if (!record.ParseProperty(parser))
            refused += parser.Name() + std::string(" ");
    return refused;
}
} // namespace

TEST_F(LevelProperties, TheDeitysSettingsBecomeTheLevelsAtSetUp)
{
    // One block of text feeds two owners: "a_rn" goes to the deity as an actor, while the "d_" and
    // "f_" keys fill the record that the level copies at set-up.
    auto level = Level("*Actor = \"$/Types/Deity.atr\" { *name = \"God\" *a_rn = \"God\" *d_t = 2 *d_st = 4 *d_ln = 7"
                       " *d_n2 = \"Second\" *d_pg = \"groups.txt\" *d_mp = 3 *f_ed = 50.0 *f_f = 1 }\n");
    ASSERT_NE(level->m_pDeity, nullptr);
    EXPECT_STREQ(level->m_pDeity->m_RunTimeName.c_str(), "God"); // the actor's own property
    // The instance text asks for neither flag; a deity has both on its own.
    EXPECT_TRUE(level->m_pDeity->m_PublicSettings & CActor::PUBLIC_ALWAYS_UPDATES);
    EXPECT_TRUE(level->m_pDeity->m_PublicSettings & CActor::PUBLIC_NOT_RENDERED);
    const CLevelProperties& p = level->m_Properties;
    EXPECT_TRUE(level->IsMenuLevel());
    EXPECT_FALSE(level->IsGameLevel());
    EXPECT_EQ(p.m_LevelSubKind, 4);
    EXPECT_EQ(p.m_LevelNumber, 7);
    EXPECT_EQ(p.m_SecondName, "Second");
    EXPECT_EQ(p.m_PerformanceGroupFile, "groups.txt");
    EXPECT_EQ(p.m_MP, 3);
    // The text has no "d_ms", so the default of -1 comes through the copy.
    EXPECT_EQ(p.m_MS, -1);
    EXPECT_EQ(p.m_Fog.m_EndDistance, 50.0f);
    EXPECT_EQ(p.m_Fog.m_Flags, 1u);
    // Without a "d_n1" key the first name becomes the level's own data file name.
    EXPECT_EQ(p.m_FirstName, GameServices::DataFileName("$/Levels/P.atr"));
}

TEST_F(LevelProperties, WithoutADeityOrWithAnEmptyOneALevelKeepsTheDefaults)
{
    // The world actor makes a game level; a deity's record replaces the
    // level's whole, so a deity without "d_t" makes a level of kind 0.
    const struct
    {
        const char* instances;
        s32         kind;
    } cases[] = {{"", LEVEL_KIND_GAME}, {"*Actor = \"$/Types/Deity.atr\" { *name = \"God\" }\n", 0}};
    for (const auto& c : cases)
    {
        auto                    level = Level(c.instances);
        const CLevelProperties& p     = level->m_Properties;
        EXPECT_EQ(p.m_LevelKind, c.kind) << c.instances;
        // These hold in both cases, because the record of a deity that sets nothing carries the
        // same defaults.
        EXPECT_EQ(p.m_Gravity, vector3(0.0f, -9.8f, 0.0f));
        EXPECT_EQ(p.m_Friction, 1.0f);
        EXPECT_EQ(p.m_Elasticity, 1.0f);
        EXPECT_EQ(p.m_NC, 0.0f);
        EXPECT_EQ(p.m_FirstName, GameServices::DataFileName("$/Levels/P.atr"));
    }
}

TEST(LevelPropertyRecords, KeysTheRecordsTakeAndRefuse)
{
    CLevelProperties p;
    // "a_rn" is an actor's key, so the bare record refuses it; the deity further down takes it.
    EXPECT_EQ(Read(p, "*d_t = 1 *d_wn = 5 *d_nc = 2.5 *d_fc = 1.5 *d_n1 = \"A\" *d_ms = 9 *f_t = 0.5 *f_c = 16711935"
                      " *f_pb = 2.0 *a_rn = \"x\""),
              "A_RN ");
    EXPECT_EQ(p.m_LevelKind, 1);
    EXPECT_EQ(p.m_WN, 5);
    EXPECT_EQ(p.m_NC, 2.5f);
    EXPECT_EQ(p.m_FC, 1.5f);
    EXPECT_EQ(p.m_FirstName, "A");
    EXPECT_EQ(p.m_MS, 9);
    EXPECT_EQ(p.m_Fog.m_Thickness, 0.5f);
    // The single key "f_t" sets both the current and the desired thickness.
    EXPECT_EQ(p.m_Fog.m_DesiredThickness, 0.5f);
    EXPECT_EQ(p.m_Fog.m_Bias, 2.0f);
    // 16711935 is 0xFF00FF, which gives red 255, green 0 and blue 255.
    EXPECT_EQ(p.m_Fog.m_Color.r, 255);
    EXPECT_EQ(p.m_Fog.m_Color.g, 0);
    EXPECT_EQ(p.m_Fog.m_Color.b, 255);
    // The colour is also kept as a fraction: 255 / 255 = 1.0.
    EXPECT_EQ(p.m_Fog.m_Blue, 1.0f);

    CLevelTimeWarp w;
    EXPECT_EQ(Read(w, "*D = 2.0 *C = 0.5 *O = 0.25 *X = 1.0"), "X ");
    EXPECT_EQ(w.m_Duration, 2.0f);
    EXPECT_EQ(w.m_CameraFactor, 0.5f);
    EXPECT_EQ(w.m_OtherFactor, 0.25f);

    CDeity deity;
    // The deity takes keys for its level record as well as those of an actor, so only the unknown
    // one is refused.
    EXPECT_EQ(Read(deity, "*d_ln = 3 *a_rn = \"Deity\" *nothing = 1"), "NOTHING ");
    EXPECT_EQ(deity.m_LevelProperties.m_LevelNumber, 3);
    EXPECT_STREQ(deity.m_RunTimeName.c_str(), "Deity");
}

TEST(LevelTimeWarp, WarpsScaledAndCameraTimeForItsDuration)
{
    struct Frame
    {
        float scaled, camera, real;
    };
    // Rows are worked out for a step of 0.5. In the first, 0.5 * 0.25 = 0.125 lasts four frames,
    // because the two seconds are counted in real time; in slowed time they would last sixteen. In
    // the second, actors get 0.5 * 2 * 0.5 = 0.5 and the camera 0.5 * 0.5 = 0.25, without the time
    // scale; once the warp ends, the actors get 0.5 * 2 = 1.0.
    const struct
    {
        CLevelTimeWarp     warp;
        float              timeScale;
        std::vector<Frame> frames; // at dt 0.5
    } cases[] = {
        // Everything but the cameras at a quarter for two seconds of real time.
        {{2.0f, 1.0f, 0.25f},
         1.0f,
         {{0.125f, 0.5f, 0.5f}, {0.125f, 0.5f, 0.5f}, {0.125f, 0.5f, 0.5f}, {0.125f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}}},
        // The level's time scale applies on top of the warp for the actors.
        {{1.0f, 0.5f, 0.5f}, 2.0f, {{0.5f, 0.25f, 0.5f}, {0.5f, 0.25f, 0.5f}, {1.0f, 0.5f, 0.5f}}},
        // A negative duration never runs out.
        {{-1.0f, 2.0f, 0.0f}, 1.0f, {{0.0f, 1.0f, 0.5f}, {0.0f, 1.0f, 0.5f}, {0.0f, 1.0f, 0.5f}}},
    };
    for (const auto& c : cases)
    {
        // A new level for each case, kept through all its frames, since the warp runs down from
        // one SetupTiming call to the next.
        CLevel level;
        level.m_TimeWarp          = c.warp;
        level.m_State.m_TimeScale = c.timeScale;
        for (size_t i = 0; i < c.frames.size(); ++i)
        {
            float times[3];
            level.SetupTiming(0.5f, times);
            EXPECT_FLOAT_EQ(times[0], c.frames[i].scaled) << c.warp.m_Duration << " frame " << i;
            EXPECT_FLOAT_EQ(times[1], c.frames[i].camera) << c.warp.m_Duration << " frame " << i;
            EXPECT_FLOAT_EQ(times[2], c.frames[i].real) << c.warp.m_Duration << " frame " << i;
        }
    }
}

TEST(LevelLighting, TheConstructorClampsTheAmbientColourAndApplyHandsItOver)
{
    CLighting lighting(fcolor3(1.5f, -0.5f, 0.25f));
    // The constructor limits the channels to the range 0 to 1: 1.5 becomes 1, -0.5 becomes 0, and
    // 0.25 stays.
    EXPECT_EQ(lighting.m_Ambient.r, 1.0f);
    EXPECT_EQ(lighting.m_Ambient.g, 0.0f);
    EXPECT_EQ(lighting.m_Ambient.b, 0.25f);
    EXPECT_EQ(lighting.m_Values[0], 1.7f);
    EXPECT_EQ(lighting.m_Values[5], 1.0f);

    CLevel                level;
    TestMaterialManager   materials;
    CAmbientVolumeManager ambient;
    ScopedMaterialManager installed(&materials);
    // The installed manager has no ambient volumes yet, and Apply has to cope with that.
    lighting.Apply(level); // no ambient volumes: nothing
    materials.m_pAmbientVolumeManager = &ambient;
    lighting.m_Ambient.r              = 3.0f; // as a channel writes it: kept as written
    lighting.Apply(level);
    // The 3.0 arrives unclamped: only the constructor limits the colour, and Apply hands over what
    // it finds.
    EXPECT_EQ(ambient.m_AmbientColor.r, 3.0f);
    EXPECT_EQ(ambient.m_AmbientColor.b, 0.25f);
}
