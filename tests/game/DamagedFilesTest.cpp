// Damaged data files loaded in a running game: each reader's refusal, and
// the reasons the chunked-file reader gives through Fatal, reach the run's
// warning log, naming the file and why.
#include "GameFixture.h"
#include "animation/AnimationResourceManager.h"
#include "animation/UncompressedAnimation.h"
#include "data/GameServices.h"
#include "data/resources/ResourceCacheManager.h"
#include "engine/gfx/SMEM.h"
#include "game/cinema/Cinema.h"
#include "game/cinema/PerformanceGroup.h"
#include "lib/IffWriter.h"
#include "lib/MaterialWriter.h"
#include "lib/PerfWriter.h"
#include "ps2render/GameEngineResources.h"
#include "ps2render/ResourceManagers.h"
#include "render/BaseTexture.h"

#include <filesystem>
#include <functional>

namespace
{
// Runs the real loaders on files written into the test's own directory and reads what they leave
// in the warning log. The level is a member because both the visibility and the cinema loaders
// work through it.
class DamagedFiles : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // TearDown removes these modules in exactly the reverse order, so a new one needs adding
        // in both places.
        SMEM_InitModule(64 * 1024);
        CGameEngineResources::Install();
        InstallResourceManagers();
        UncompressedAnimation::Install(32, 0x20000);
        std::filesystem::create_directories(m_Dir / "dmg");
    }
    void TearDown() override
    {
        // Cinemas and level contents go first, while the resource managers they were loaded with
        // are still installed.
        m_Level.DeleteCinemas();
        m_Level.Reset();
        UncompressedAnimation::Remove();
        RemoveResourceManagers();
        CGameEngineResources::Remove();
        SMEM_KillModule();
        GameTest::TearDown();
    }
    // A chunked file from its readable description.
    void WriteIff(const std::string& name, const std::string& description)
    {
        TOOLS_IffFile file;
        std::string   error;
        ASSERT_TRUE(TOOLS_ParseIffText(description, m_Dir.Path(), file, error)) << error;
        std::vector<u8> bytes;
        TOOLS_WriteIff(file, bytes);
        // Built from a range rather than a C string, since the bytes contain zeros.
        Write(name, std::string(bytes.begin(), bytes.end()));
    }
    // Joins the logged warnings, oldest index first, with one to a line. An empty log gives an
    // empty string, which the test of whole files depends on.
    static std::string Warnings()
    {
        std::string all;
        for (int i = 0; i < CRunTimeWarningsDebugMenu::m_numberOfWarnings; ++i)
            all += std::string(CRunTimeWarningsDebugMenu::m_warnings[i]) + "\n";
        return all;
    }

    CLevel m_Level;
};
} // namespace

TEST_F(DamagedFiles, EachKindLeavesAWarningNamingTheFileAndTheReason)
{
    // A whole stored picture and a whole compiled performance group. The cases below write only a
    // part of each, half of the picture and four bytes of the group, so what is wrong with them is
    // the missing rest.
    std::vector<u8> image;
    std::string     error;
    ASSERT_TRUE(TOOLS_StoredPictureFromText("solid 8 8 255 0 0 255", image, error)) << error;
    std::vector<unsigned char> group;
    ASSERT_TRUE(PERF_Compile("*Performance = \"Runner\"\n{\n\t*Sample = 0.5\n}\n", group, error)) << error;
    // One kind of damage: make writes the file, load hands it to its reader, and said lists pieces
    // of text that must turn up in the log. what is used only in the failure message.
    struct Case
    {
        const char*              what;
        std::function<void()>    make, load;
        std::vector<const char*> said; // each in one warning
    };
    // The lambdas hold references to image and group, which is fine as they run inside this test.
    // The names asked for are the source names, so red.bmp is read from red.bmpx, water.atl from
    // water.atlx and yard.atr from yard.pvsx. The expected texts keep each reader's own spelling
    // of the path: the texture readers write forward slashes, the others backslashes.
    const Case cases[] = {
        {"an animation with no bones",
         [&] { WriteIff("dmg/arm.anm", "form ANIM\nchunk HDR u32 0 0 0 2 30 0\nend\n"); },
         [&] { gAnimResourceManager->LoadResource(GameServices::DataFileName("dmg/arm.anm")); },
         {"Skeleton Stream (dmg\\arm.anm) has a bad header (0 bones"}},
        {"an animation that is no chunked file",
         [&] { Write("dmg/junk.anm", "not chunked at all"); },
         [&] { gAnimResourceManager->LoadResource(GameServices::DataFileName("dmg/junk.anm")); },
         {"dmg\\junk.anm is not a chunked file"}},
        {"a texture cut short",
         [&] { Write("dmg/red.bmpx", std::string(image.begin(), image.begin() + (long)image.size() / 2)); },
         [&] { CBaseTexture().Load("dmg/red.bmp", CBaseTexture::KIND_IMAGE); },
         {"Texture dmg/red.bmpx is not a whole stored image"}},
        {"an animated texture counting more frames than it holds",
         [&] { WriteIff("dmg/water.atlx", "form FILE\nform MTRL\nchunk ATXT u32 0 2 5 0\nend\nend\n"); },
         [&] { CBaseTexture().Load("dmg/water.atl", CBaseTexture::KIND_ANIMATED); },
         {"Animated texture dmg/water.atlx: bad ATXT chunk"}},
        {"an animated texture that is no chunked file",
         [&] { Write("dmg/sea.atlx", "garbage"); },
         [&] { CBaseTexture().Load("dmg/sea.atl", CBaseTexture::KIND_ANIMATED); },
         {"Animated texture dmg/sea.atlx is not a chunked file"}},
        {"a visibility leaf without its bits",
         [&] {
             // The node has its box and its count but no BITS chunk. Fatal logs the missing chunk
             // and loading still carries on to the reader's own refusal, so texts from both are
             // expected.
             WriteIff("dmg/yard.pvsx",
                      "form PVS0\nform NODE\nchunk BBOX f32 0 0 0 1 1 1\nchunk SCNT u32 1\nend\nend\n");
         },
         [&] { m_Level.LoadVisibilityInfo("dmg/yard.atr"); },
         {"FATAL: ", "BITS", "dmg\\yard.pvsx is not a valid visibility set"}},
        {"an empty animation",
         [&] { Write("dmg/none.anm", ""); },
         [&] { gAnimResourceManager->LoadResource(GameServices::DataFileName("dmg/none.anm")); },
         {"dmg\\none.anm is empty"}},
        {"an empty texture",
         [&] { Write("dmg/blank.bmpx", ""); },
         [&] { CBaseTexture().Load("dmg/blank.bmp", CBaseTexture::KIND_IMAGE); },
         {"Texture dmg/blank.bmpx is"}},
        {"an empty visibility file",
         [&] { Write("dmg/void.pvsx", ""); },
         [&] { m_Level.LoadVisibilityInfo("dmg/void.atr"); },
         {"dmg\\void.pvsx is empty"}},
        {"an empty performance group",
         [&] { Write("dmg/still.prf", ""); },
         [&] { EXPECT_FALSE(CPerformanceGroup("still").Load("dmg/still.prf")); },
         {"Performance group dmg\\still.prf is empty"}},
        {"a performance group cut inside its first performance",
         [&] { Write("dmg/cut.prf", std::string(group.begin(), group.begin() + 4)); },
         [&] { EXPECT_FALSE(CPerformanceGroup("cut").Load("dmg/cut.prf")); },
         {"Performance group dmg\\cut.prf"}},
        {"a cinema cut short",
         [&] { Write("dmg/intro.cin", "*CINEMA = \"x\"\n*TYPE = \"Script\"\n*DURATION = 2.0\n*CAMERAS[3] = {\n"); },
         [&] { m_Level.PlayCinema("dmg/intro.cin", nullptr); },
         {"Cinema file 'dmg\\intro.cin' ends after 0 of its 3 cameras"}},
        {"a cinema whose duration is no number",
         [&] { Write("dmg/outro.cin", "*CINEMA = \"x\"\n*TYPE = \"Script\"\n*DURATION = \"soon\"\n"); },
         [&] { m_Level.PlayCinema("dmg/outro.cin", nullptr); },
         {"Cinema file 'dmg\\outro.cin': its DURATION is not a number"}},
        {"a cinema of no cinema entries",
         [&] { Write("dmg/noise.cin", "\x01\x02 garbage \xff\xfe\n"); },
         [&] { m_Level.PlayCinema("dmg/noise.cin", nullptr); },
         {"Cinema file 'dmg\\noise.cin' holds no cinema entries"}},
    };
    for (const Case& c : cases)
    {
        // Emptied before each case, so a warning from an earlier file cannot satisfy a later one.
        CRunTimeWarningsDebugMenu::Clear();
        c.make();
        c.load();
        // The same level serves all the cases, so a cinema left by this one is removed before the
        // next.
        m_Level.DeleteCinemas();
        const std::string log = Warnings();
        // Looks for pieces of text only, so the rest of a warning may change and extra warnings do
        // no harm here.
        for (const char* text : c.said)
            EXPECT_NE(log.find(text), std::string::npos) << c.what << ": no \"" << text << "\" in\n" << log;
    }
}

// The undamaged files of the same kinds load without a word.
TEST_F(DamagedFiles, WholeFilesLeaveNoWarning)
{
    std::vector<u8> image;
    std::string     error;
    ASSERT_TRUE(TOOLS_StoredPictureFromText("solid 8 8 255 0 0 255", image, error)) << error;
    // Written before the animated texture is loaded, because that texture names dmg/red.bmp as its
    // only frame.
    Write("dmg/red.bmpx", std::string(image.begin(), image.end()));
    TOOLS_AnimatedTexture atl;
    ASSERT_TRUE(TOOLS_ParseAnimatedTextureList("fps 10\nmode 2\nname water\nframe dmg/red.bmp\n", atl, error)) << error;
    std::vector<u8> atlBytes;
    TOOLS_WriteAnimatedTexture(atl, atlBytes);
    Write("dmg/water.atlx", std::string(atlBytes.begin(), atlBytes.end()));
    // Declares zero actors and closes the block, so the count and the contents agree, unlike the
    // three cameras promised by the cut file.
    Write("dmg/intro.cin", "*CINEMA = \"x\"\n*TYPE = \"Script\"\n*DURATION = 2.0\n*ACTORS[0] = {\n}\n");

    // Cleared after the files are made, so only warnings from loading count.
    CRunTimeWarningsDebugMenu::Clear();
    EXPECT_TRUE(CBaseTexture().Load("dmg/red.bmp", CBaseTexture::KIND_IMAGE));
    EXPECT_TRUE(CBaseTexture().Load("dmg/water.atl", CBaseTexture::KIND_ANIMATED));
    m_Level.PlayCinema("dmg/intro.cin", nullptr);
    // Compared with the empty string rather than searched, so a single warning of whatever kind
    // fails the test and is printed.
    EXPECT_EQ(Warnings(), "");
}
