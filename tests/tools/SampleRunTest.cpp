// The sample disc as ./run.sh builds and runs it: datatool disc over sample/,
// then the game in fixed steps for its first seconds, with the pictures it
// shows checked where the README says what they hold.
#include "datatool/Command.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "engine/io/PS2_NewDVD.h"
#include "engine/io/x_MultiStream.h"
#include "game/Game.h"
#include "game/app.h"
#include "game/level/Level.h"
#include "host/frame.h"
#include "host/host.h"
#include "host/memcard.h"
#include "host/pad.h"
#include "host/picture.h"
#include "host/sound.h"
#include "lib/DisplacementWriter.h"
#include "lib/ImageWriter.h"
#include "lib/SavedGameTool.h"
#include "lib/TempDir.h"
#include "lib/ToolsCommon.h"
#include "player/Player.h"
#include "ps2render/vu1/VuParticleCode.h"
#include "rules/ActorAs.h"
#include "support/FreshConsole.h"
#include "support/ScopedGlobals.h"
#include "tools/SampleGameRun.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Pixels of rows TOP to BOTTOM (not included) brighter than the dark screen.
// Pixels of rows top to bottom with every channel above floor.
int LitPixels(const ImagePixels& p, int top, int bottom, int floor = 32, int left = 0)
{
    int lit = 0;
    for (int y = top; y < bottom && y < p.height; ++y)
        for (int x = left; x < p.width; ++x)
        {
            const color& c = p.pixels[(size_t)(y * p.width + x)];
            lit += c.r + c.g + c.b > 96 && c.r > floor && c.g > floor && c.b > floor;
        }
    return lit;
}

// Pixels of rows TOP to BOTTOM lit above FLOOR in every channel and near
// grey: white text, not the pale tints of particles over it.
int WhitePixels(const ImagePixels& p, int top, int bottom, int floor)
{
    int white = 0;
    for (int y = top; y < bottom && y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
        {
            const color& c = p.pixels[(size_t)(y * p.width + x)];
            white +=
                c.r > floor && c.g > floor && c.b > floor && std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) < 24;
        }
    return white;
}

// The run's mix as it streamed into "audio.wav".
std::vector<s16> s_Mix;

// The samples of a 16-bit stereo WAV file whose header's sizes match the file.
std::string ReadWav(const std::string& path, std::vector<s16>& samples)
{
    std::vector<u8> bytes;
    if (!TOOLS_ReadFile(path, bytes) || bytes.size() < 44)
        return path + " is missing or shorter than its header";
    const auto le32 = [&](size_t at)
    { return (u32)(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | (u32)bytes[at + 3] << 24); };
    if (std::memcmp(bytes.data(), "RIFF", 4) || le32(4) != bytes.size() - 8 || le32(40) != bytes.size() - 44)
        return path + ": the header's sizes do not match the file";
    samples.resize((bytes.size() - 44) / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (s16)(bytes[44 + 2 * i] | bytes[45 + 2 * i] << 8);
    return "";
}

// The run's mix's left channel strength at one frequency (Goertzel)
// over frames FROMFRAME to TOFRAME of a 60 Hz run.
double Tone(double hz, int fromFrame, int toFrame)
{
    const auto&  mix  = s_Mix;
    const size_t from = (size_t)(SOUND_MIX_RATE * fromFrame / 60), to = (size_t)(SOUND_MIX_RATE * toFrame / 60);
    const double k  = 2.0 * std::cos(2.0 * M_PI * hz / (double)SOUND_MIX_RATE);
    double       s1 = 0.0, s2 = 0.0;
    for (size_t i = from; i < to && 2 * i < mix.size(); ++i)
    {
        const double s = mix[2 * i] + k * s1 - s2;
        s2             = s1;
        s1             = s;
    }
    return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - k * s1 * s2)) / double(to - from);
}

// One run of the game serves every check below: it is the slowest thing the
// tests do, and the checks only read what it left (frames, the captured mix,
// the card). The build runs this suite as one test program invocation.
// What the run's frames saw of the Second level (SampleRun::WatchSecond).
struct SecondSeen
{
    int     playerFrame = -1, cameraFrame = -1;
    vector3 playerAt{0.0f, 0.0f, 0.0f};
};

class SampleRun : public ::testing::Test
{
protected:
    // Frames 0 to 840: the loading screen's flip while Second loads is one
    // of them.
    static constexpr int kFrames = 841, kEvery = 10, kFlatFrames = 20;
    // The motion blur's stretch, drawn throughout: each of its pictures
    // holds the one before.
    static constexpr int kMotionBlurFrames[2] = {200, 240};

    static void SetUpTestSuite()
    {
        s_Dir  = new TempDir;
        s_Disc = SampleDiscFolder(s_Error);
        if (s_Error.empty())
            s_Error = FlatHazeRun();
        s_Managers = new ScopedSystemManagers;
        if (s_Error.empty())
            s_Error = Run();
    }
    static void TearDownTestSuite()
    {
        x_Kill();
        HOST_ResetConfig();
        HOST_FrameReset();
        delete s_Managers;
        s_Managers = nullptr;
        delete s_Dir;
        s_Dir = nullptr;
    }
    void SetUp() override { ASSERT_EQ(s_Error, "") << "the sample run failed"; }

    // The first kFlatFrames frames again on a copy of the disc whose ripple
    // map is flat, into "flat/out": the heat haze's strips still redraw the
    // frame behind them, but nothing is displaced. Everything it leaves is
    // cleared before the run the other checks read.
    static std::string FlatHazeRun()
    {
        const TempDir&  dir = *s_Dir;
        std::error_code failed;
        std::filesystem::create_directories(dir / "flat", failed);
        std::filesystem::copy(s_Disc, dir / "flat/disc", std::filesystem::copy_options::recursive, failed);
        std::vector<u8> flat;
        std::string     error;
        if (failed || !TOOLS_DisplacementMapFromText("displace 64 64 16 0 0 0 0", flat, error) ||
            !TOOLS_WriteFile(dir / "flat/disc/Data/Textures/Particle/Ripple001.tgax", flat.data(), flat.size()))
            return "cannot make the flat haze's disc";
        std::string result;
        {
            ScopedSystemManagers managers;
            result = Play(dir / "flat/disc", "flat/out", kFlatFrames);
        }
        x_Kill();
        HOST_ResetConfig();
        HOST_FrameReset();
        HOST_SpuReset();
        CRunTimeWarningsDebugMenu::Clear();
        return result.empty() ? "" : "flat haze run: " + result;
    }

    // Runs the game as ./run.sh does, with a memory card in port 0 and a
    // picture every kEvery frames; answers what went wrong.
    static std::string Run()
    {
        const std::string result = Play(s_Disc, "out", kFrames, "", s_Mix, nullptr, &WatchSecond,
                                        {kEvery, kShotLeadFrames, kMotionBlurFrames[0], kMotionBlurFrames[1]});
        s_ParticleStats          = VU1_ParticleCodeStats();
        return result;
    }

    // The first frame on which the Second level lists Begin's player as its
    // player 0 (standing where it stands then) and its camera as its camera
    // 0.
    static void WatchSecond(int frame)
    {
        CLevel* second = nullptr;
        for (CLevel* level : g_Game ? g_Game->m_LevelStack : std::vector<CLevel*>())
        {
            std::string name = level->FileName();
            std::transform(name.begin(), name.end(), name.begin(), [](char c) { return char(std::tolower(c)); });
            if (name.find("second") != std::string::npos)
                second = level;
        }
        if (!second)
            return;
        const CActor* player = second->Player(0);
        if (s_Second.playerFrame < 0 && player && player->m_RunTimeName == "Player")
        {
            s_Second.playerFrame = frame;
            s_Second.playerAt    = player->m_Position;
        }
        const CActor* camera = second->Camera(0);
        if (s_Second.cameraFrame < 0 && camera && camera->m_RunTimeName == "PlayerCamera")
            s_Second.cameraFrame = frame;
    }

    // FRAMES frames of the disc in the folder DISC, their
    // output in OUT, driven by the input script SCRIPT (./run.sh's without
    // one); the mix goes to MIX. GAME names the disc's game file, the
    // default one for null. WATCH sees every frame shown; DRAWING says
    // which frames are drawn and written as pictures.
    static std::string Play(const std::string& disc, const char* out, int frames, const std::string& script = "",
                            std::vector<s16>& mix = s_Mix, const char*            game = nullptr,
                            void (*watch)(int frame) = nullptr, const RunDrawing& drawing = {kEvery})
    {
        const char*    source = std::getenv("CORVANE_SOURCE_DIR");
        const TempDir& dir    = *s_Dir;
        // The card in port 0, as the command line puts it in, and a card
        // layer that has not seen earlier runs' empty ports.
        std::filesystem::create_directories(dir / (std::string(out) + "/card0"));
        HOST_McReset();
        HOST_ResetConfig();
        HOST_Config().discRoot  = disc.c_str();
        HOST_Config().hostRoot  = (dir / out).c_str();
        HOST_Config().outDir    = (dir / out).c_str();
        HOST_Config().fixedStep = true;
        HOST_Config().frames    = frames;
        HOST_Config().shotEvery = drawing.shotEvery;
        if (game)
            HOST_Config().gameFile = game;
        HOST_PictureReset();
        StartFreshConsole();
        host::string error;
        if (!HOST_PadLoadScript(script.empty() ? std::string(source) + "/run-input.txt" : script, error))
            return std::string("input script: ") + error.c_str();
        PS2_DVD_InitModule();
        InitMultistreamInterface();
        VU1_ResetParticleCodeStats();
        HOST_StartRunOutputs();
        SetRunWatch(watch, drawing);
        const int code = BrenMain(0, nullptr);
        ClearRunWatch();
        PS2_DVD_KillModule();
        HOST_WriteRunOutputs();
        if (code != 0)
            return "the game returned " + std::to_string(code);
        return ReadWav(dir / (std::string(out) + "/audio.wav"), mix);
    }
    static ImagePixels Frame(int n, const char* out = "out")
    {
        char name[48];
        std::snprintf(name, sizeof name, "%s/frame_%05d.png", out, n);
        ImagePixels p;
        std::string error;
        EXPECT_TRUE(IMG_ReadPicture(*s_Dir / name, p, error)) << name << ": " << error;
        return p;
    }

    static inline TempDir*              s_Dir = nullptr;
    static inline std::string           s_Disc;
    static inline ScopedSystemManagers* s_Managers = nullptr;
    static inline std::string           s_Error;
    static inline VuParticleCodeStats   s_ParticleStats{};
    static inline SecondSeen            s_Second;
};

// The sample's runs of their own (the menu, the dialog, a full card): none
// of them reads the main run, so they go beside it rather than after it.
class SampleSideRun : public SampleRun
{
protected:
    static void SetUpTestSuite()
    {
        s_Dir      = new TempDir;
        s_Disc     = SampleDiscFolder(s_Error);
        s_Managers = new ScopedSystemManagers;
    }
};
} // namespace

// The crate drops onto the world's collision mesh: landing on the stone ramp
// flashes the screen and says so at row 200; sliding onto the grass says so
// at row 230, while the first message still shows. The landing also slows
// the game to 0.3 for two seconds, so the slide reaches the grass only after
// frame 175; the player's quick-draw links show "Slow motion" at row 140 when
// it starts and "Full speed" at row 165 when the game object ends it.
TEST_F(SampleRun, TheCrateLandsWithAFlashAndSaysWhereItSlid)
{
    const int kSky[2] = {0, 90}, kStone[2] = {190, 216}, kGrass[2] = {220, 246};
    struct
    {
        int  frame;
        bool flash, stone, grass;
    } expected[] = {
        {40, false, false, false}, // still falling
        {60, true, false, false},  // landed on the ramp: the flash covers all
        {90, false, true, false},  // sliding down the ramp
        {120, false, true, false}, // still sliding, slowed
        {200, false, true, true},  // down on the grass
    };
    for (const auto& e : expected)
    {
        const ImagePixels p = Frame(e.frame);
        ASSERT_EQ(p.height, 448) << e.frame;
        if (e.flash)
        {
            // The debug view's wire shapes and the dark sky over the far
            // wall keep a few pixels dim; without the flash about a third
            // of these rows are lit.
            EXPECT_GE(LitPixels(p, kSky[0], kSky[1]), p.width * (kSky[1] - kSky[0]) * 85 / 100) << e.frame;
            continue;
        }
        // Text is near white; the debug view's wire shapes and grid lines
        // are pure hues or dim grey, the yard's lit walls light grey.
        // The sparklers' additive spots whiten the sky left of x = 240.
        const int kText = 200;
        EXPECT_LT(LitPixels(p, kSky[0], kSky[1], kText, 240), 200) << e.frame;
        // The fountain's drops fall pale blue over the grass rows.
        EXPECT_EQ(WhitePixels(p, kStone[0], kStone[1], kText) > 200, e.stone) << e.frame;
        EXPECT_EQ(WhitePixels(p, kGrass[0], kGrass[1], kText) > 200, e.grass) << e.frame;
    }
    // The quick-draw causes on the player: started at the landing, ended by
    // the game two seconds later.
    auto slowText = [](int frame) { return LitPixels(Frame(frame), 132, 150, 200); };
    auto fullText = [](int frame) { return LitPixels(Frame(frame), 157, 175, 200); };
    // A few sparks near the centre light a dozen pixels of those rows.
    EXPECT_LT(slowText(40), 50);
    EXPECT_GT(slowText(90), 200);
    EXPECT_LT(LitPixels(Frame(150), 157, 175, 200, 240), 50);
    EXPECT_GT(fullText(240), 200);
    // What the run wrote to "audio.wav", by tone: the
    // music from the start (its 220 Hz), the landing thud (70 Hz) only once
    // the crate lands, and a second in the greeting in English (500 Hz, the
    // French one is 600 Hz), later for the slow motion.
    const auto tone = [](double hz, int fromFrame, int toFrame) { return Tone(hz, fromFrame, toFrame); };
    EXPECT_GT(tone(220.0, 0, 30), 1000.0);
    EXPECT_LT(tone(70.0, 0, 40), 60.0);
    EXPECT_GT(tone(70.0, 40, 60), 200.0);
    EXPECT_GT(tone(500.0, 75, 90), 1000.0);
    EXPECT_LT(tone(600.0, 75, 90), 200.0);
}

// The humming crate follows its closed path (20 units a second from x = 3
// out to x = 40 and back, in sample/Data/Levels/Menus/Begin/Path.ati) and
// carries the looping hum (60 Hz with 120 and 180 Hz) limited to 20 units
// from the level's microphone, which the player keeps at its camera on the
// yard's west side. Near the yard at the start it is loud; from some 2 s
// out, beyond 20 units of the camera, the entry is stopped and the mix holds
// none of it (the hum's own fall-off would still leave a trace); at about
// 5 s it comes back within the limit and grows louder as it nears, loud on
// the path's last leg across the yard.
TEST_F(SampleRun, TheCratesHumFollowsItsDistanceAndStopsBeyondItsLimit)
{
    // The hum's parts at 0.5, 0.2 and 0.1 of its level, heard by the
    // microphone the player keeps at its camera, facing where the camera
    // looks. The run holds other sounds too (the music all through, the
    // greeting), loud enough at 180 Hz to hide the fade and the hum's absence
    // there: that one is checked only for presence; the music's notes leave
    // a little of themselves at 60 and 120 Hz too, well under the hum's
    // level. The fade is measured as the crate comes back into the 20-unit
    // limit and nears the camera.
    const struct
    {
        double hz, near;
        bool   fades;
    } kParts[] = {{60.0, 100.0, true}, {120.0, 40.0, true}, {180.0, 20.0, false}};
    for (const auto& h : kParts)
    {
        EXPECT_GT(Tone(h.hz, 0, 30), h.near) << h.hz; // near, setting out
        if (h.fades)
        {
            EXPECT_GT(Tone(h.hz, 330, 375), 2.0 * Tone(h.hz, 300, 315)) << h.hz; // louder nearer
            EXPECT_LT(Tone(h.hz, 120, 285), 2.0) << h.hz;                        // beyond the limit: stopped
        }
        EXPECT_GT(Tone(h.hz, 330, 375), h.near) << h.hz; // back in the yard, later for the slow motion
    }
}

// The Begin level's player draws its HUD over its camera: the health figure
// stands in the lower right corner (columns 596 to 626, rows 298 to 424), and
// at full health its red fill covers only the bottom eighth of it.
TEST_F(SampleRun, ThePlayersHudShowsItsHealthFigure)
{
    const ImagePixels p = Frame(10);
    ASSERT_EQ(p.height, 448);
    int red = 0, redTop = 448, grey = 0, greyBottom = -1;
    for (int y = 250; y < 448; ++y)
        for (int x = 560; x < 640; ++x)
        {
            const color& c = p.pixels[(size_t)(y * p.width + x)];
            if (c.r > 150 && c.g < 80 && c.b < 80)
            {
                red++;
                redTop = std::min(redTop, y);
            }
            if (c.r > 180 && c.g > 180 && c.b > 180 && std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) < 20)
            {
                grey++;
                greyBottom = std::max(greyBottom, y);
            }
        }
    EXPECT_GT(grey, 2500);
    EXPECT_GT(red, 400);
    EXPECT_GE(redTop, 405);
    EXPECT_LT(greyBottom, redTop);
}

// The input script pulls controller 1 out at frame 780: the game brings up
// the pause menu bar level over the running levels, whose text shows across
// rows 140 to 172. That the game found its front-end history at all shows
// it read the history index from the patch archive.
TEST_F(SampleRun, ALostControllerBringsThePauseMenuBar)
{
    auto white = [](const ImagePixels& p)
    {
        int n = 0;
        for (int y = 145; y < 170; ++y)
            for (int x = 0; x < p.width; ++x)
            {
                const color& c = p.pixels[(size_t)(y * p.width + x)];
                n += c.r > 200 && c.g > 200 && c.b > 200;
            }
        return n;
    };
    const ImagePixels before = Frame(770), after = Frame(840);
    ASSERT_EQ(after.height, 448);
    EXPECT_LT(white(before), 50);
    EXPECT_GT(white(after), 1000);
}

// The pause menu bar's manager fills its two widgets at the top: the
// selected title ("MAP") in gold over a dark fill, the four others in grey
// below it.
TEST_F(SampleRun, ThePauseMenuBarsManagerFillsItsTitles)
{
    auto count = [](const ImagePixels& p, int top, int bottom, bool gold)
    {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 150; x < 490; ++x)
            {
                const color& c = p.pixels[(size_t)(y * p.width + x)];
                n += gold ? c.r > 200 && c.g > 170 && c.b < 150 : c.r > 170 && c.g > 170 && c.b > 170;
            }
        return n;
    };
    const ImagePixels before = Frame(770), after = Frame(840);
    EXPECT_LT(count(before, 24, 48, true), 20);
    EXPECT_GT(count(after, 24, 48, true), 40);
    EXPECT_LT(count(before, 54, 76, false), 20);
    EXPECT_GT(count(after, 54, 76, false), 300);
}

// The inset camera opens three seconds into Begin's own clock (frame 264,
// after the landing's slow motion) and closes at six. Begin spends frames
// 326 to 477 on standby under the Second level, its clock stopped, so six
// seconds fall at frame 595: the inset is open at 320 and 480, Begin is off
// the screen at 360, and the inset is gone at 600. While the inset shows, the main view is still drawn
// around it (grass and walls below the inset, left of the HUD sprite), and
// the pond ripples in it.
TEST_F(SampleRun, TheInsetOpensAndClosesOverTheMainView)
{
    // Rows of the top-right quarter crossed by the yellow border.
    auto borderRows = [](const ImagePixels& p)
    {
        int rows = 0;
        for (int y = 0; y < 240; ++y)
        {
            int n = 0;
            for (int x = 330; x < 630; ++x)
            {
                const color& c = p.pixels[(size_t)(y * p.width + x)];
                n += c.r > 100 && c.g > 100 && c.b < 60 && std::abs(c.r - c.g) < 30;
            }
            rows += n >= 250;
        }
        return rows;
    };
    auto mainView = [](const ImagePixels& p)
    {
        int n = 0;
        for (int y = 240; y < 290; ++y)
            for (int x = 0; x < 280; ++x)
            {
                const color& c = p.pixels[(size_t)(y * p.width + x)];
                n += c.r + c.g + c.b > 96;
            }
        return n;
    };
    const struct
    {
        int  frame;
        bool inset, main;
    } expected[] = {{180, false, true}, {320, true, true}, {360, false, false}, {480, true, true}, {600, false, true}};
    for (const auto& e : expected)
    {
        const ImagePixels p = Frame(e.frame);
        ASSERT_EQ(p.height, 448) << e.frame;
        EXPECT_EQ(borderRows(p) >= 2, e.inset) << e.frame;
        // Half the band: the lit yard's darker crates and walls may stand in it.
        EXPECT_EQ(mainView(p) > 280 * 50 / 2, e.main) << e.frame;
    }

    // The pond (docs/sample.md) seen from above in the inset, once the inset
    // has stopped zooming: a box inside its water, above the crate floating
    // in it, holds water in both frames, and its waves change over a third of
    // its pixels (with the waves held still, almost none change).
    auto              water = [](const color& c) { return c.b > 60 && c.b > c.g + 30 && c.r < 40; };
    const ImagePixels a = Frame(540), b = Frame(550);
    int               n = 0, wet = 0, changed = 0, difference = 0;
    for (int y = 142; y < 151; ++y)
        for (int x = 464; x < 500; ++x)
        {
            const color& ca = a.pixels[(size_t)(y * a.width + x)];
            const color& cb = b.pixels[(size_t)(y * b.width + x)];
            n++;
            wet += water(ca) && water(cb);
            changed += ca.r != cb.r || ca.g != cb.g || ca.b != cb.b;
            difference += std::abs(ca.r - cb.r) + std::abs(ca.g - cb.g) + std::abs(ca.b - cb.b);
        }
    EXPECT_GT(wet, n * 9 / 10);
    EXPECT_GT(changed, n / 4);
    // The fog over the far yard halves the waves' contrast: about one step
    // of difference a pixel.
    EXPECT_GT(difference, n * 3 / 4);
}

// The frames are taken through Begin's player's game camera, which
// sits on the aim's axis behind and above the aim origin (1.5 units up the
// player) and looks at it: the player's magenta box stands in the middle of
// the picture, rising above its centre row and reaching down to the bottom
// edge. While the circle behaviour holds the camera (2.2 to 4 seconds of
// Begin's clock, frames 216 to 324) the player is seen small from far off;
// the landing's flash, drawn out by the slow motion, pales it until frame 155,
// and from frame 494 the cinema flies the camera away from it.
TEST_F(SampleRun, ThePlayerIsSeenOverItsShoulder)
{
    struct Box
    {
        int  n = 0, top = 448, bottom = -1;
        long sumX = 0;
    };
    auto player = [](const ImagePixels& p)
    {
        Box b;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
            {
                const color& c = p.pixels[(size_t)(y * p.width + x)];
                if (c.r > c.g + 40 && c.b > c.g + 40)
                {
                    b.n++;
                    b.sumX += x;
                    b.top    = std::min(b.top, y);
                    b.bottom = std::max(b.bottom, y);
                }
            }
        return b;
    };
    for (int frame : {20, 40, 160, 190, 200})
    {
        const Box b = player(Frame(frame));
        ASSERT_GT(b.n, 12000) << frame;
        EXPECT_NEAR(double(b.sumX) / b.n, 320.0, 10.0) << frame;
        EXPECT_LT(b.top, 224) << frame;
        EXPECT_GT(b.bottom, 395) << frame;
    }
    for (int frame : {270, 290})
        EXPECT_LT(player(Frame(frame)).n, 8000) << frame;
}

// A tall crate (FadeCrate.ati) stands west of the player's start, on the line
// of its first leg: for the first frames it is between the camera and the
// player and fades to a tenth, so the player's back shows through its lower
// part tinted by the crate's wood (plain (119, 23, 159) in the ambient light
// and (59, 11, 79) in its shadowed band; through the crate greener and less
// blue) and still reaches below row 395. By frame 30 the camera has passed
// over the crate and the back shows plain.
TEST_F(SampleRun, TheCrateBetweenCameraAndPlayerFadesAndThePlayerShowsThrough)
{
    auto tinted = [](const ImagePixels& p)
    {
        int n = 0, bottom = -1;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
            {
                const color& c      = p.pixels[(size_t)(y * p.width + x)];
                const bool   lit    = c.r >= 105 && c.r <= 125 && c.g >= 26 && c.g <= 40 && c.b >= 125 && c.b <= 150;
                const bool   shaded = c.r >= 50 && c.r <= 66 && c.g >= 14 && c.g <= 20 && c.b >= 62 && c.b <= 74;
                if (lit || shaded)
                {
                    n++;
                    bottom = std::max(bottom, y);
                }
            }
        return std::make_pair(n, bottom);
    };
    const auto through = tinted(Frame(20));
    EXPECT_GT(through.first, 2000);
    EXPECT_GT(through.second, 395);
    EXPECT_LT(tinted(Frame(30)).first, 50);
}

// The mirror on the near wall (Mirror.ati) seen from the player's camera at
// frame 20, the wall on the left of the picture: the lower part of its pane
// shows the yard's grass floor, which lies in front of it, reflected; drawn
// as a plain pane (or without the mirror, the bare wall) those pixels hold
// no grass at all. What the mirror reflects stays inside its pane.
TEST_F(SampleRun, TheMirrorShowsTheYardsFloorReflectedInItsPane)
{
    const ImagePixels p = Frame(20);
    ASSERT_EQ(p.height, 448);
    int n = 0, grass = 0;
    for (int y = 200; y < 235; ++y)
        for (int x = 90; x < 140; ++x)
        {
            const color& c = p.pixels[(size_t)(y * p.width + x)];
            n++;
            grass += c.g > c.r + 20 && c.g > c.b + 20;
        }
    EXPECT_GT(grass, n / 2) << grass << " of " << n;

    // The reflected crate (dark wood) reaches the pane's right edge, near
    // column 175; the light wall beyond it keeps no part of it.
    auto dark = [&p](int x0, int y0, int x1, int y1)
    {
        int k = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
            {
                const color& c = p.pixels[(size_t)(y * p.width + x)];
                k += c.r < 70 && c.g < 60 && c.b < 50;
            }
        return k;
    };
    EXPECT_GT(dark(145, 170, 173, 215), 500);
    EXPECT_EQ(dark(178, 160, 215, 245), 0);
}

// Five seconds into Begin's own clock a Begin link saves the game to slot 0
// of the card; the card's block unpacks through the disc's histories with
// the play time of the run so far (eight seconds) in the statistics.
TEST_F(SampleRun, BeginSavesTheGameOnTheCard)
{
    std::vector<unsigned char> block;
    ASSERT_TRUE(TOOLS_ReadFile(*s_Dir / "out/card0/BECORV-00000GAME0/corvane.sav", block));
    std::string out, error;
    ASSERT_TRUE(SAVE_Dump(block, s_Disc, out, error)) << error;
    EXPECT_NE(out.find("Stats.hst 2 = 8  "), std::string::npos) << out;
    EXPECT_NE(out.find("Stats.hst 18 = 0  "), std::string::npos);
    EXPECT_NE(out.find("Options.hst 7 = 8  "), std::string::npos);
}

// The runner (Cinema.ati) plays its recorded walk from frame 481 on: seen
// from above in the inset, its box stands by the near wall after walking to
// the first sample, then goes along it to the right; without the walk no
// brown box stands in that band at all. The crate's chips lie brown in the
// same band and stay put: only the brown that one frame has and the other
// lacks is the runner's.
TEST_F(SampleRun, TheRunnerPlaysItsRecordedWalkInTheInset)
{
    auto brown = [](const ImagePixels& p, int x, int y)
    {
        // Brown greyed halfway to the blue-grey fog, seen from far above.
        const color& c = p.pixels[(size_t)(y * p.width + x)];
        return c.r > 90 && c.r > c.g && c.g > c.b && c.r > c.b + 8 && c.b > 50;
    };
    struct Box
    {
        int    pixels = 0;
        double x      = 0.0;
    };
    auto runner = [&](const ImagePixels& p, const ImagePixels& other)
    {
        Box b;
        for (int y = 60; y < 110; ++y)
            for (int x = 400; x < 480; ++x)
                if (brown(p, x, y) && !brown(other, x, y))
                {
                    b.pixels++;
                    b.x += x;
                }
        if (b.pixels)
            b.x /= b.pixels;
        return b;
    };
    const ImagePixels &first = Frame(480), &last = Frame(580);
    const Box          before = runner(first, last), after = runner(last, first);
    EXPECT_GT(before.pixels, 40);
    EXPECT_GT(after.pixels, 40);
    EXPECT_GT(after.x - before.x, 10.0) << before.x << " " << after.x;
}

// The skinned arm (Arm.ati), drawn through its chains in the render groups,
// shows from above in the inset as a small patch of its wood round (505, 148),
// by the ramp, greyed toward the fog, while it swings: the patch moves between
// frames.
TEST_F(SampleRun, TheSkinnedArmShowsInTheInset)
{
    auto wood = [](const ImagePixels& p)
    {
        std::set<int> at;
        for (int y = 136; y < 160; ++y)
            for (int x = 490; x < 528; ++x)
            {
                const color& c = p.pixels[(size_t)(y * p.width + x)];
                if (c.r > c.g + 5 && c.g > c.b + 5)
                    at.insert(y * p.width + x);
            }
        return at;
    };
    std::map<int, std::set<int>> seen;
    for (int frame : {530, 540, 550})
    {
        seen[frame] = wood(Frame(frame));
        EXPECT_GE(seen[frame].size(), 4u) << frame;
    }
    std::vector<int> moved;
    std::set_symmetric_difference(seen[530].begin(), seen[530].end(), seen[550].begin(), seen[550].end(),
                                  std::back_inserter(moved));
    EXPECT_GE(moved.size(), 6u);
}

// The arm's red cloth banner (Arm.obj, Arm.hair.txt) is the only plain red in
// the yard: as the player runs its first leg in slow motion, the camera sees
// the arm ahead and to the right, and the banner fills a patch of the top
// right (about 2,000 pixels from frame 120, none before the arm comes into
// view), whose pixels change from frame to frame as it swings.
TEST_F(SampleRun, TheArmsClothBannerSwingsInTheMainView)
{
    auto banner = [](const ImagePixels& p)
    {
        std::set<int> at;
        for (int y = 0; y < 240; ++y)
            for (int x = 400; x < 640; ++x)
            {
                const color& c = p.pixels[(size_t)(y * p.width + x)];
                if (c.r > 70 && c.g < 40 && c.b < 40)
                    at.insert(y * p.width + x);
            }
        return at;
    };
    EXPECT_LT(banner(Frame(100)).size(), 200u);
    const std::set<int> early = banner(Frame(130)), late = banner(Frame(160));
    EXPECT_GT(early.size(), 1500u);
    EXPECT_GT(late.size(), 1500u);
    std::vector<int> moved;
    std::set_symmetric_difference(early.begin(), early.end(), late.begin(), late.end(), std::back_inserter(moved));
    EXPECT_GT(moved.size(), 500u);
}

// The yard's fountain (Fountain.ati) throws pale blue drops from a ring by
// the circling camera's first position: at frame 60 they are soft spots of
// the dot texture, paled by the fog, over the grass below and left of the
// HUD sprite. Over the grass (blue well below green) they raise the blue:
// without them about 1,400 of those pixels are pale, with them nearly 3,000.
TEST_F(SampleRun, TheFountainsDropsShowAsPaleSpotsOverTheGrass)
{
    auto drops = [](const ImagePixels& p)
    {
        int n = 0;
        for (int y = 200; y < 420; ++y)
            for (int x = 0; x < 280; ++x)
            {
                const color& c = p.pixels[(size_t)(y * p.width + x)];
                n += c.g > c.b + 8 && c.b > 110 && c.r < c.g && c.g < 200;
            }
        return n;
    };
    const ImagePixels p = Frame(60);
    ASSERT_EQ(p.height, 448);
    EXPECT_GT(drops(p), 2500);
}

// The sky box stays round the camera: the open sky above the yard's far wall
// is its blue (blue well above red, even paled by the landing's flash at
// frame 140; without the sky a few hundred pixels of the top rows are), not
// the dark clear colour. The timed message
// (Effects.ati, 2.5 s into Begin's clock, fading in over a second) is not
// yet shown at frame 120 and shows about row 300, across the screen's middle,
// for several of the pictures from 150 to 320 (which, depends on how long
// Begin's clock has run slowed or stopped).
TEST_F(SampleRun, TheSkyStaysRoundTheCameraAndTheTimedMessageShows)
{
    auto sky = [](const ImagePixels& p)
    {
        int n = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < p.width; ++x)
            {
                const color& c = p.pixels[(size_t)(y * p.width + x)];
                n += c.b > 120 && c.b > c.r + 50;
            }
        return n;
    };
    auto text = [](const ImagePixels& p)
    {
        int n = 0;
        for (int y = 290; y < 312; ++y)
            for (int x = 200; x < 440; ++x)
            {
                const color& c = p.pixels[(size_t)(y * p.width + x)];
                n += c.r > 100 && c.g > 100 && c.b > 100;
            }
        return n;
    };
    for (int frame : {140, 180, 240})
        EXPECT_GT(sky(Frame(frame)), 5000) << frame;
    EXPECT_LT(text(Frame(120)), 300);
    int shown = 0;
    for (int frame = 150; frame <= 320; frame += kEvery)
        shown += text(Frame(frame)) > 600;
    EXPECT_GE(shown, 3);
}

// The sample line (the sample group's first message, gold with a rust
// outline, from (40, 360)) is a text widget of Begin (Begin/SampleLine.ati):
// it shows while Begin is on the stack and not while Begin is on standby
// (frames 326 to 477). The lower-right corner line (the game's memory line,
// one debug-font line high with its bottom at row 403 and its right end at
// column 576) is a debug overlay: the text-only screen of frame 360, outside
// the debug view's stretch, has nothing there.
TEST_F(SampleRun, TheSampleLineIsBeginsWidgetAndTheMemoryLineIsNotOnAPlayersScreen)
{
    auto count = [](const ImagePixels& p, int top, int bottom, int left, int right, auto&& test)
    {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                n += test(p.pixels[(size_t)(y * p.width + x)]);
        return n;
    };
    auto gold = [](const color& c) { return c.r > 200 && c.g > 120 && c.b < 120 && c.r - c.b > 80; };
    auto lit  = [](const color& c) { return c.r + c.g + c.b > 300; };
    EXPECT_GT(count(Frame(240), 360, 392, 40, 620, gold), 400);
    EXPECT_GT(count(Frame(500), 360, 392, 40, 620, gold), 400);
    const ImagePixels standby = Frame(360);
    EXPECT_LT(count(standby, 360, 392, 40, 620, gold), 20);
    EXPECT_LT(count(standby, 392, 404, 330, 576, lit), 5);
    EXPECT_LT(count(standby, 370, 392, 330, 576, lit), 5);
    EXPECT_LT(count(standby, 370, 420, 578, 640, lit), 5);
}

// A short movie (sample/MOVIES/intro.movie.txt) plays in front of the game
// 2.8 seconds into the Second level's clock, while Begin is on standby:
// its dark blue card with a white frame covers the screen from frame 379
// to 418 (the landing's slow motion holds Second back too), and the
// text-only screen is back by frame 420.
TEST_F(SampleRun, AShortMoviePlaysInFrontOfTheGame)
{
    auto card = [](const ImagePixels& p)
    {
        int n = 0;
        for (const color& c : p.pixels)
            n += c.b > 60 && c.r < 40 && c.g < 40;
        return n;
    };
    const int screen = 640 * 448;
    EXPECT_LT(card(Frame(370)), screen / 100);
    EXPECT_GT(card(Frame(390)), screen * 6 / 10);
    EXPECT_GT(card(Frame(410)), screen * 6 / 10);
    EXPECT_LT(card(Frame(420)), screen / 100);
    // The bar grows across the card: yellow at its left end throughout, at
    // its right end only in the last ten frames.
    auto yellow = [](const ImagePixels& p, int x)
    {
        const color& c = p.pixels[(size_t)(224 * p.width + x)];
        return c.r > 200 && c.g > 150 && c.b < 60;
    };
    EXPECT_TRUE(yellow(Frame(390), 120));
    EXPECT_FALSE(yellow(Frame(390), 500));
    EXPECT_TRUE(yellow(Frame(410), 500));
}

// The yard's cinema (sample/Data/Cinema/Yard.cin) plays from frame 494 to
// 572: it flies the main view's camera, not the inset's, first looking down
// at the crate it placed, then at the runner on its walk below the inset;
// its end (cause 16) shows "Cut" low on the screen. Before it the player
// is seen over its shoulder, and the inset keeps its view throughout.
TEST_F(SampleRun, TheCinemaFliesTheMainViewAndEndsWithACut)
{
    auto brown = [](const ImagePixels& p, int x0, int y0, int x1, int y1)
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
            {
                const color& c = p.pixels[(size_t)(y * p.width + x)];
                n += c.r > 90 && c.r > c.g + 25 && c.g > c.b + 10;
            }
        return n;
    };
    // The crate shot, and the same place in the player's view before it
    // (where the lit wooden arm stands, some 4,000 pixels).
    EXPECT_LT(brown(Frame(490), 180, 130, 360, 300), 6000);
    EXPECT_GT(brown(Frame(500), 180, 130, 360, 300), 15000);
    // The runner shot: the box below the inset.
    EXPECT_GT(brown(Frame(520), 260, 230, 460, 330), 8000);
    // The inset still looks down on the yard (its pond in the same place).
    auto pond = [](const ImagePixels& p)
    {
        int n = 0;
        for (int y = 142; y < 151; ++y)
            for (int x = 464; x < 500; ++x)
            {
                const color& c = p.pixels[(size_t)(y * p.width + x)];
                n += c.b > 60 && c.b > c.g + 30 && c.r < 40;
            }
        return n;
    };
    EXPECT_GT(pond(Frame(500)), 200);
    EXPECT_GT(pond(Frame(520)), 200);
    // "Cut", white, low in the middle of the screen once the cinema ended.
    auto cut = [](const ImagePixels& p)
    {
        int n = 0;
        for (int y = 395; y < 435; ++y)
            for (int x = 270; x < 370; ++x)
            {
                const color& c = p.pixels[(size_t)(y * p.width + x)];
                n += c.r > 200 && c.g > 200 && c.b > 200;
            }
        return n;
    };
    // The lamp's hot-point message (a timed debug message low in the middle,
    // from frame 490) shares those rows: "Cut" is what frame 590 adds.
    EXPECT_GT(cut(Frame(590)), cut(Frame(570)) + 250);
}

// Beside the fountain two sparklers throw yellow simple-particle sparks (a
// sphere and a cone, flaring through a 4 x 4 atlas) and a box smokes: from
// frame 120 to 190 the player runs past them, and they show in the left half
// of the picture. The sparks add their yellow to what lies behind them
// (their blend mode is "ADD"): at frame 180 about 570 deep yellow pixels
// outside the message's text. The smoke greys the yard behind it: at frame
// 190 about 18,500 mid-grey pixels, where frame 220, the smoke out of
// sight, holds 3,000. (The atlas's alpha is stored as the GS reads it, 128 opaque, so
// each puff blends once by its own alpha.)
TEST_F(SampleRun, SparksAndSmokeShowAsTexturedQuads)
{
    // Drawn by the VU1 particle program (about 100,000 quads over the run),
    // every command known and every record read whole.
    EXPECT_GT(s_ParticleStats.quads, 50000u);
    EXPECT_EQ(s_ParticleStats.badCommands, 0u);
    EXPECT_EQ(s_ParticleStats.cutRecords, 0u);
    const ImagePixels sparks = Frame(180), smoke = Frame(190);
    int               yellow = 0, grey = 0;
    for (int y = 0; y < sparks.height; ++y)
        for (int x = 0; x < 320; ++x)
        {
            const color& c = sparks.pixels[(size_t)(y * sparks.width + x)];
            const color& d = smoke.pixels[(size_t)(y * smoke.width + x)];
            // The message's orange text (rows 352 to 383) is no spark.
            yellow += (y < 352 || y >= 384) && c.r > 200 && c.g > 150 && c.r - c.b > 60;
            grey += d.r > 90 && d.r < 200 && std::abs(d.r - d.g) < 10 && std::abs(d.g - d.b) < 12;
        }
    EXPECT_GT(yellow, 300);
    EXPECT_GT(grey, 10000);
}

// The post-effect marker (PostEffects.ati) runs the blurs one after another
// over the main camera's view: the motion blur's frame 220 lays half of the
// picture on screen over 31/128 of the new one, darker than frame 210 before
// it; the radial blur's eight copies at a quarter strength each, their
// vertex colours brightened on the way to the GS, light frames 300 and 310
// above frames 290 and 320 around them.
TEST_F(SampleRun, TheMotionAndRadialBlursShowInTurn)
{
    auto mean = [](const ImagePixels& p, int top, int bottom, int right)
    {
        double sum = 0.0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < right; ++x)
            {
                const color& c = p.pixels[(size_t)(y * p.width + x)];
                sum += (c.r + c.g + c.b) / 3.0;
            }
        return sum / double((bottom - top) * right);
    };
    EXPECT_LT(mean(Frame(220), 100, 200, 250), 0.85 * mean(Frame(210), 100, 200, 250));
    EXPECT_GT(mean(Frame(300), 380, 400, 640), 1.1 * mean(Frame(290), 380, 400, 640));
    EXPECT_GT(mean(Frame(310), 380, 400, 640), 1.1 * mean(Frame(320), 380, 400, 640));
}

// The level's fog (blue-grey, from 5 to 40 units, half thick) lies over the
// far side of what each view shows: at frame 540 the inset, looking down on
// the yard from high above, shows its grass tinted blue, while the grass
// just below the main view's camera keeps its own green. Without the fog
// about 3,400 of the inset's pixels are bluish green and 36,000 plain.
TEST_F(SampleRun, TheFogLiesOverTheFarYardAndNotOverTheNearGrass)
{
    const ImagePixels p     = Frame(540);
    auto              count = [&p](int x0, int y0, int x1, int y1, bool blue)
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
            {
                const color& c = p.pixels[(size_t)(y * p.width + x)];
                n += c.g > c.r + 30 && (blue ? c.b > c.r + 15 : c.b < c.r + 10);
            }
        return n;
    };
    EXPECT_GT(count(330, 10, 630, 210, true), 25000);
    EXPECT_LT(count(330, 10, 630, 210, false), 3000);
    EXPECT_GT(count(0, 400, 280, 448, false), 5000);
    EXPECT_LT(count(0, 400, 280, 448, true), 500);
}

namespace
{
// A picture's brightness (the sum of the three channels) over a 3 x 3
// median: the debug view's one-pixel wire lines and the text drawn over the
// post effects drop out, the yard's own edges stay.
std::vector<int> MedianGrey(const ImagePixels& p)
{
    auto grey = [&p](int x, int y)
    {
        const color& c = p.pixels[(size_t)(y * p.width + x)];
        return c.r + c.g + c.b;
    };
    std::vector<int> out((size_t)(p.width * p.height), 0);
    for (int y = 1; y + 1 < p.height; ++y)
        for (int x = 1; x + 1 < p.width; ++x)
        {
            int v[9], n = 0;
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i)
                    v[n++] = grey(x + i, y + j);
            std::nth_element(v, v + 4, v + 9);
            out[(size_t)(y * p.width + x)] = v[4];
        }
    return out;
}

// How many pixels of the median picture step sharply to their right and
// lower neighbours: a blur spreads each step over several pixels.
int SharpSteps(const ImagePixels& p)
{
    const std::vector<int> m = MedianGrey(p);
    int                    n = 0;
    for (int y = 1; y + 2 < p.height; ++y)
        for (int x = 1; x + 2 < p.width; ++x)
        {
            const size_t i = (size_t)(y * p.width + x);
            n += std::abs(m[i + 1] - m[i]) + std::abs(m[i + (size_t)p.width] - m[i]) > 150;
        }
    return n;
}

// Of the steps between neighbours in a row within the rectangle, the share
// of gentle ones (at most 8 a channel): soft edges are climbed in many small
// steps, sharp ones in a few large.
double GentleShare(const ImagePixels& p, int x0, int y0, int x1, int y1)
{
    int gentle = 0, all = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x + 1 < x1; ++x)
        {
            const color& a = p.pixels[(size_t)(y * p.width + x)];
            const color& b = p.pixels[(size_t)(y * p.width + x + 1)];
            const int    d = std::abs(a.r + a.g + a.b - b.r - b.g - b.b);
            gentle += d >= 3 && d <= 24;
            all += d >= 3;
        }
    return all ? double(gentle) / all : 0.0;
}

// Of all pairs of neighbours in a row within the rectangle, the share that
// differ by a little (at most 8 a channel, but not nothing): a blur turns
// flat runs and sharp steps alike into gentle slopes.
double SlopeShare(const ImagePixels& p, int x0, int y0, int x1, int y1)
{
    int slopes = 0, all = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x + 1 < x1; ++x)
        {
            const color& a = p.pixels[(size_t)(y * p.width + x)];
            const color& b = p.pixels[(size_t)(y * p.width + x + 1)];
            const int    d = std::abs(a.r + a.g + a.b - b.r - b.g - b.b);
            slopes += d >= 1 && d <= 24;
            all++;
        }
    return all ? double(slopes) / all : 0.0;
}
} // namespace

// The prism-edged blur (frames 250 and 260) lays sixteen copies of the
// picture, each drawn back from the 256-wide offscreen copy, over each
// other: the yard's edges in the upper left (the near wall and the crates
// beyond it) are climbed in gentle steps, far more of them than in frame
// 240 before it. (Frame 270 after it holds no sharp text in that corner
// since the lamp's hot-point message went from the top-left corner messages
// to a timed message low in the middle, and so is no longer compared.) The gaussian filter's nine
// copies a pixel apart (frame 330) leave about 10,400 sharp steps in the
// picture where frame 320 before it holds 14,500.
TEST_F(SampleRun, ThePrismEdgedBlurAndTheGaussianFilterSoftenTheYardsEdges)
{
    auto corner = [](int frame) { return GentleShare(Frame(frame), 0, 0, 320, 224); };
    EXPECT_GT(corner(250), corner(240) + 0.08);
    EXPECT_GT(corner(260), corner(240) + 0.08);
    EXPECT_LT(SharpSteps(Frame(330)), SharpSteps(Frame(320)) * 85 / 100);
}

// Back from Begin's standby, the water warp (4.5 s to 4.62 s of the marker's
// clock, frames 508 to 514) redraws the picture through its swinging grid
// tinted (64, 128, 255): frame 510 turns blue all over, some 68,000 pixels
// against 16,000 in frames 500 and 520 around it, which it leaves alone.
TEST_F(SampleRun, TheWaterWarpTintsThePictureBlueBetweenTheCinemasShots)
{
    auto blue = [](int frame)
    {
        const ImagePixels p = Frame(frame);
        int               n = 0;
        for (const color& c : p.pixels)
            n += c.b > c.r + 60 && c.b > c.g + 20;
        return n;
    };
    const int before = blue(500), after = blue(520);
    EXPECT_GT(blue(510), 3 * std::max(before, after));
    EXPECT_LT(std::max(before, after), 30000);
}

// The level blur (frames 148 to 157, in the slow motion, so the camera has
// hardly moved between frames 140 and 160) softens what lies beyond its 10
// units, the far wall and sky in the upper right, and leaves the near grass
// below as it is: in frame 150 some 27 % of the far region's neighbours
// differ by a little against 21 % in frames 140 and 160, while the near
// region's share stays at 11 to 12 %.
TEST_F(SampleRun, TheLevelBlurSoftensTheFarSideAndLeavesTheNearGround)
{
    const ImagePixels before = Frame(140), during = Frame(150), after = Frame(160);
    auto              far  = [](const ImagePixels& p) { return SlopeShare(p, 140, 0, 640, 220); };
    auto              near = [](const ImagePixels& p) { return SlopeShare(p, 0, 330, 640, 448); };
    EXPECT_GT(far(during), far(before) + 0.03);
    EXPECT_GT(far(during), far(after) + 0.03);
    EXPECT_NEAR(near(during), near(before), 0.02);
    EXPECT_NEAR(near(during), near(after), 0.02);
}

// The level's particle definitions, from its particle PAK and the disc, and
// what they name load without a loader or precache warning.
TEST_F(SampleRun, TheParticleDefinitionsLoadWithoutWarnings)
{
    const char* loading[] = {"token invalid", "could not load emitdef", "Unable to open compiled file",
                             "cant load",     "Missing texture",        "PRE-Cache",
                             "particle"};
    for (int i = 0; i < CRunTimeWarningsDebugMenu::m_numberOfWarnings; ++i)
    {
        const char* warning = CRunTimeWarningsDebugMenu::m_warnings[i];
        EXPECT_FALSE(std::any_of(std::begin(loading), std::end(loading),
                                 [&](const char* text) { return std::strstr(warning, text) != nullptr; }))
            << warning;
    }
}

// The lightning (Fountain.ati) writhes from the fountain up to a marker three
// units east, drawn by the swoosh of its particle (Bolt.parx): a ribbon of
// the default material modulated by yellow, red on the screen, blended by
// its alpha over the yard (red about 120 to 160), jagged over the left of
// the picture while the camera starts out. Without it that part of the
// picture holds 250 to 550 red pixels (debug lines and sparks); with it over
// 3,000.
TEST_F(SampleRun, TheLightningsChainShowsBesideTheFountain)
{
    auto red = [](const ImagePixels& p)
    {
        int n = 0;
        for (int y = 40; y < 400; ++y)
            for (int x = 0; x < 260; ++x)
            {
                const color& c = p.pixels[(size_t)(y * p.width + x)];
                n += c.r > 110 && c.g + 60 < c.r && c.b + 60 < c.r;
            }
        return n;
    };
    for (const int frame : {20, 60, 110})
        EXPECT_GT(red(Frame(frame)), 1500) << frame;
}

// The heat haze over the fountain (Shimmer.ati): its "DISTORT" ripples are
// drawn by the shimmer post effect in the particles' distortion pass, which
// sends the particle program the ripple texture's displacement grid for
// every frame they show, then the ripples, each redrawn as the grid's strip
// over the copied frame. The ripple texture's squares of +96 and -96 move
// the strips' lookups by pixels, not fractions of one, so the picture behind
// the haze changes: 5,000 to 45,000 pixels of the frames up to 190 differ
// from a run with a flat map.
TEST_F(SampleRun, TheFountainsHeatHazeSendsItsDisplacementGrids)
{
    // Against the flat map's frames, the haze moves thousands of pixels on
    // the left of the picture, where the fountain is; the right half differs
    // by a few dozen pixels at most (the two runs share one process, and not
    // every count the screen shows starts again with the second). The line
    // of code size and memory used (rows 390 on) is left out: the second
    // run's heap is not the first's.
    for (const int frame : {10, 20})
    {
        const ImagePixels haze = Frame(frame), flat = Frame(frame, "flat/out");
        ASSERT_EQ(haze.pixels.size(), flat.pixels.size());
        int moved = 0, right = 0;
        for (size_t i = 0; i < haze.pixels.size(); ++i)
            if (std::memcmp(&haze.pixels[i], &flat.pixels[i], sizeof(color)) != 0)
            {
                ++moved;
                right += int(i % (size_t)haze.width) >= haze.width / 2 && int(i / (size_t)haze.width) < 390;
            }
        EXPECT_GT(moved, 3000) << frame;
        EXPECT_LT(right * 20, moved) << frame;
    }
    EXPECT_GT(s_ParticleStats.displacementSetups, 100u);
    EXPECT_GT(s_ParticleStats.displaceVertices, 10000u);
    EXPECT_GT(s_ParticleStats.movedLookups, s_ParticleStats.displaceVertices / 4);
}

// The run's log holds what the sample lacks or does on purpose, nothing
// else: the game probes sound trees 0 to 8 and warns for each missing one
// (the sample has only the first), and the lamp's flares are refused by
// chance (below). The card's space is checked only once the save has ended,
// so the two never collide.
TEST_F(SampleRun, TheRunWarnsOnlyOfWhatTheSampleLacksOrMeans)
{
    std::vector<std::string> warnings;
    for (int i = 0; i < CRunTimeWarningsDebugMenu::m_numberOfWarnings; ++i)
        warnings.push_back(CRunTimeWarningsDebugMenu::m_warnings[i]);
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  "Sound tree file does not exist",
                  "Emitter had chance to not emit so spawning was prevented.  EmitDef: Data\\Particles\\Flare.",
              }));
}

// From two seconds into Begin's clock a marker at the lamp (LampEffects.ati)
// keeps an invisible priority-4 mist of up to 420 motes, which with the
// yard's own particles loads the level's budget of 600 past where it starts
// refusing priority 4, and spawns a priority-0 flare every half second whose
// emitter refuses half of its spawns by chance, each refusal a warning. The
// run's summary shows the level's particle statistics: the oldest particle,
// the mist as the most frequent definition and the pool's bar.
TEST_F(SampleRun, TheLampsParticlesShowInTheStatisticsAndRefusedFlaresAreWarned)
{
    const char* refusal = "Emitter had chance to not emit so spawning was prevented.  EmitDef: Data\\Particles\\Flare.";
    bool        warned  = false;
    for (int i = 0; i < CRunTimeWarningsDebugMenu::m_numberOfWarnings; ++i)
        warned = warned || std::strstr(CRunTimeWarningsDebugMenu::m_warnings[i], refusal) != nullptr;
    EXPECT_TRUE(warned);

    const std::string        summary = HOST_RunSummaryText();
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = summary.find('\n', at)) != std::string::npos; at = end + 1)
        if (summary.compare(at, 11, "particles: ") == 0)
            lines.push_back(summary.substr(at + 11, end - at - 11));
    ASSERT_GE(lines.size(), 3u) << summary;
    EXPECT_EQ(lines[0].rfind("data\\levels\\menus\\begin\\begin.atr: budget 600,", 0), 0u) << lines[0];
    // The oldest particle: an age in seconds and its definition.
    float age = 0.0f;
    char  name[64]{};
    EXPECT_EQ(std::sscanf(lines[1].c_str(), "%fs > %63s", &age, name), 2) << lines[1];
    EXPECT_GT(age, 1.0f);
    EXPECT_EQ(std::string(name).rfind("Data\\Particles\\", 0), 0u) << name;
    // The most frequent definition: the mist, held near its emitter's limit.
    int mist = 0;
    EXPECT_EQ(std::sscanf(lines[2].c_str(), "%d >   Data\\Particles\\Mist", &mist), 1) << lines[2];
    EXPECT_NE(lines[2].find("Data\\Particles\\Mist"), std::string::npos) << lines[2];
    EXPECT_GE(mist, 300);
    EXPECT_LE(mist, 420);
    // The pool's bar: the particles' end left of the emitters' low end.
    const auto bar =
        std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("|", 0) == 0; });
    ASSERT_NE(bar, lines.end()) << summary;
    EXPECT_EQ(bar->size(), 59u);
    EXPECT_LT(bar->find('P'), bar->find('E')) << *bar;
}

// The crate's landing on the ramp throws five chips of crate (Debris.eff, a
// mesh particle drawn with the crate's geometry file): they fall, bounce and
// lie on the grass, and at frame 240 the camera sees them right of the HUD's
// sprite as small wooden boxes; without them the region holds almost no wood.
TEST_F(SampleRun, TheLandingsChipsOfCrateLieOnTheGrass)
{
    auto wood = [](const ImagePixels& p)
    {
        int n = 0;
        for (int y = 150; y < 275; ++y)
            for (int x = 360; x < 570; ++x)
            {
                const color& c = p.pixels[(size_t)(y * p.width + x)];
                n += c.r >= 40 && c.g * 100 >= c.r * 55 && c.g * 100 <= c.r * 78 && c.b * 10 <= c.r * 6 && c.g > c.b;
            }
        return n;
    };
    EXPECT_GT(wood(Frame(240)), 800);
}

// The falling crate (Crate.atr) carries a particle (Trail.parx) whose swoosh
// "ribbon" trails it: at frame 50, as it drops toward the ramp in the top
// right of the picture, an orange streak some 90 rows long stands above it.
// Without it that corner holds a few dozen orange pixels; with it over 1,500.
TEST_F(SampleRun, TheFallingCrateTrailsARibbon)
{
    const ImagePixels p = Frame(50);
    ASSERT_EQ(p.height, 448);
    int n = 0, rows = 0;
    for (int y = 0; y < 120; ++y)
    {
        int inRow = 0;
        for (int x = 480; x < 640; ++x)
        {
            const color& c = p.pixels[(size_t)(y * p.width + x)];
            inRow += c.r > 150 && c.b < 60 && c.r > c.g + 40;
        }
        n += inRow;
        rows += inRow >= 3;
    }
    EXPECT_GT(n, 600);
    EXPECT_GE(rows, 40);
}

// The yard's live particles (Life.ati, Life.eff) show ahead of the player
// over the top of the picture while the landing's slow motion lasts: the
// green drops of the physics shower, thrown up and bouncing on the floor,
// light some 600 pixels of the rows above the player's box, where the yard
// alone holds a few dozen green ones.
TEST_F(SampleRun, TheYardsLiveParticlesShowAheadOfThePlayer)
{
    auto green = [](const ImagePixels& p)
    {
        int n = 0;
        for (int y = 0; y < 130; ++y)
            for (int x = 200; x < 420; ++x)
            {
                const color& c = p.pixels[(size_t)(y * p.width + x)];
                n += c.g > c.r + 50 && c.g > c.b + 30 && c.g > 140;
            }
        return n;
    };
    for (const int frame : {70, 80})
        EXPECT_GT(green(Frame(frame)), 150) << frame;
}

// The debug view's wire shapes (Begin.ati's "DebugView" actor, hidden but
// from 3.15 to 3.32 seconds of Begin's clock) show in one stretch of the run
// only: at frame 280 the cylinders' and the regions' cyan lines, blended to
// half, cross the yard (over 3,000 pixels); before and after, the frames hold
// at most a few hundred pixels of that shade (the pool, the HUD's stripes).
TEST_F(SampleRun, TheDebugViewsWireShapesShowForOneStretchOnly)
{
    auto wire = [](const ImagePixels& p)
    {
        int n = 0;
        for (const color& c : p.pixels)
            n += c.r < 64 && c.g >= 128 && c.g < 160 && c.b >= 128 && c.b < 192;
        return n;
    };
    EXPECT_GT(wire(Frame(280)), 1500);
    for (int frame : {20, 120, 200, 260, 300, 490, 520})
        EXPECT_LT(wire(Frame(frame)), 600) << frame;
}

// A player's frames carry no debug text: the white line "debug text: frame
// N" (rows 414 to 436 from column 28) shows only in the debug view's stretch
// (frame 280, where the wire shapes show), never before or after it while
// the yard is seen (to frame 730; the Second level's room has a white floor
// there), and no frame of the run is black, the standby's neither (while
// only the Second level is on the stack its own camera shows its room). The
// music stream plays through the run: its 220 Hz opens each two-second bar,
// the standby's too.
TEST_F(SampleRun, DebugTextShowsOnlyInTheDebugViewsStretchAndTheMusicPlaysThrough)
{
    auto white = [](const ImagePixels& p)
    {
        int n = 0;
        for (int y = 414; y < 436; ++y)
            for (int x = 28; x < 260; ++x)
            {
                const color& c = p.pixels[(size_t)(y * p.width + x)];
                n += c.r > 230 && c.g > 230 && c.b > 230;
            }
        return n;
    };
    EXPECT_GT(white(Frame(280)), 200);
    auto lit = [](const ImagePixels& p)
    {
        int n = 0;
        for (const color& c : p.pixels)
            n += c.r + c.g + c.b > 60;
        return n;
    };
    for (int frame = kEvery; frame <= kFrames; frame += kEvery)
    {
        const ImagePixels p = Frame(frame);
        if (frame <= 730 && (frame < 270 || frame > 290))
        {
            EXPECT_EQ(white(p), 0) << frame;
        }
        EXPECT_GT(lit(p), p.width * p.height / 4) << frame;
    }
    for (int bar = 1; bar < 7; ++bar)
        EXPECT_GT(Tone(220.0, bar * 120, bar * 120 + 30), 500.0) << "bar " << bar;
}

// The crate's landing on the ramp, at the top right of the picture while the
// slow motion lasts: its dust (Dust.eff, brown motes paled by the fog) and
// sparks (Sparks.eff, pale yellow over the dust), and the flickering orange
// light that follows the crate (Effects.ati's "LFla"), which warms the ramp
// and the wall by it while on (frames 130 to 170) and not in its gaps (frame
// 180). Later, the lamp's blue flares (Flares.eff) glow by the lamp in the
// inset. Each count is set against the same frames of a run without the item
// (measured: the dust's pixels about 3,500, the sparks' 340 and none at frame
// 180, the light's warmth at most 91, the flares' none).
TEST_F(SampleRun, TheLandingsDustSparksAndLightAndTheLampsFlaresShow)
{
    struct Region
    {
        int x0, y0, x1, y1;
    };
    const auto count = [](const ImagePixels& p, Region r, bool (*match)(const color&))
    {
        int n = 0;
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x)
                n += match(p.pixels[(size_t)(y * p.width + x)]);
        return n;
    };
    const Region ramp{500, 30, 640, 130}, sparks{530, 40, 640, 135}, lamp{465, 45, 500, 85};
    const auto   dust   = [](const color& c) { return c.r >= 110 && c.r - c.g >= 8 && c.g - c.b >= 12; };
    const auto   yellow = [](const color& c) { return c.r >= 185 && c.g >= 175 && c.r > c.b + 25; };
    const auto   flare  = [](const color& c) { return c.r >= 100 && c.g >= 150 && c.b >= 130 && c.b > c.r + 20; };
    for (const int frame : {80, 90})
        EXPECT_GT(count(Frame(frame), ramp, dust), 4200) << frame;
    EXPECT_GT(count(Frame(110), sparks, yellow), 430);
    EXPECT_GT(count(Frame(180), sparks, yellow), 50);
    for (const int frame : {330, 480})
        EXPECT_GT(count(Frame(frame), lamp, flare), 30) << frame;

    // The light: the mean of red less blue by the crate.
    const auto warmth = [](const ImagePixels& p)
    {
        long sum = 0;
        for (int y = 64; y < 128; ++y)
            for (int x = 576; x < 640; ++x)
            {
                const color& c = p.pixels[(size_t)(y * p.width + x)];
                sum += c.r - c.b;
            }
        return double(sum) / (64 * 64);
    };
    for (const int frame : {150, 160, 170})
        EXPECT_GT(warmth(Frame(frame)), 110.0) << frame;
    EXPECT_LT(warmth(Frame(180)), 80.0);
}

// The sample menu (Menus/Menu/, opened over Begin with L3 by Begin's
// MenuDoor.ati) in a short run of its own: its panel's five rows stack from
// the panel's top left, and the ">" left of them starts on the first row
// and follows the D-pad: Down three times, then Up.
TEST_F(SampleSideRun, TheSampleMenusPointerFollowsTheDPad)
{
    const std::string script = *s_Dir / "menu-input.txt";
    const std::string text   = "0 0 plug\n10 0 l3\n12 0 -\n25 0 down\n27 0 -\n35 0 down\n37 0 -\n"
                               "45 0 down\n47 0 -\n55 0 up\n57 0 -\n";
    ASSERT_TRUE(TOOLS_WriteFile(script, text.data(), text.size()));
    std::vector<s16> mix;
    ASSERT_EQ(Play(s_Disc, "menu", 60, script, mix), "");
    // The row whose band holds the pointer's bright pixels, 0 for none.
    auto pointer = [](const ImagePixels& p)
    {
        const int bands[5][2] = {{45, 62}, {63, 80}, {81, 98}, {99, 134}, {135, 152}};
        int       row         = 0;
        for (int b = 0; b < 5; ++b)
        {
            int n = 0;
            for (int y = bands[b][0]; y < bands[b][1]; ++y)
                for (int x = 66; x < 78; ++x)
                {
                    const color& c = p.pixels[(size_t)(y * p.width + x)];
                    n += c.r > 200 && c.g > 200 && c.b > 200;
                }
            if (n >= 4)
                row = row ? -1 : b + 1;
        }
        return row;
    };
    const int expected[][2] = {{10, 0}, {20, 1}, {30, 2}, {40, 3}, {50, 4}, {60, 3}};
    for (const auto& e : expected)
        EXPECT_EQ(pointer(Frame(e[0], "menu")), e[1]) << e[0];
}

// The arena with the dialog script (docs/sample.md): the first box with its
// portrait and white text at the bottom, the chained text in pale yellow in
// the same box, then the kept box at the top beside the last one at the
// bottom, and nothing once Cross has paged past them all.
TEST_F(SampleSideRun, TheArenasDialogBoxesPageWithCrossAndChainKeepAndLeave)
{
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::vector<s16> mix;
    ASSERT_EQ(Play(s_Disc, "dialog", 300, std::string(source) + "/sample/Input/Dialog.txt", mix, "Arena.txt"), "");
    // Pixels of the boxes' blue frame, and of text of one colour, in rows
    // TOP to BOTTOM across the boxes' width.
    auto frame = [](const ImagePixels& p, int top, int bottom)
    {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 120; x < 590; ++x)
            {
                const color& c = p.pixels[(size_t)(y * p.width + x)];
                n += c.b > c.r + 40 && c.b > c.g + 30;
            }
        return n;
    };
    auto text = [](const ImagePixels& p, int top, int bottom, bool yellow)
    {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 200; x < 590; ++x)
            {
                const color& c = p.pixels[(size_t)(y * p.width + x)];
                n += c.r > 200 && c.g > 200 && (yellow ? c.b > 110 && c.b < 190 : c.b > 200);
            }
        return n;
    };
    const int         bottom[2] = {300, 345}, top[2] = {42, 86};
    const ImagePixels before = Frame(20, "dialog"), first = Frame(70, "dialog"), chained = Frame(100, "dialog"),
                      both = Frame(260, "dialog"), after = Frame(300, "dialog");
    EXPECT_LT(frame(before, bottom[0], bottom[1]), 100);
    EXPECT_GT(frame(first, bottom[0], bottom[1]), 3000);
    EXPECT_GT(text(first, bottom[0], bottom[1], false), 200);
    EXPECT_LT(text(first, bottom[0], bottom[1], true), 20);
    EXPECT_GT(text(chained, bottom[0], bottom[1], true), 200);
    EXPECT_LT(frame(chained, top[0], top[1]), 100);
    EXPECT_GT(frame(both, top[0], top[1]), 3000);
    EXPECT_GT(frame(both, bottom[0], bottom[1]), 3000);
    EXPECT_LT(frame(after, top[0], top[1]), 100);
    EXPECT_LT(frame(after, bottom[0], bottom[1]), 100);
}

// The input script walks Begin's player (the real player, driven through
// the controller) along the near side, turns its aim and, after the
// standby, runs it north between the pond and the ramp and bears right at
// the yard's doorway: the automatic portal opens for it, carries it into the
// Second level in front of its gate, and the camera, watched by the portal
// once it opened, follows through, so Second lists both and is drawn. At
// frame 620 the doorway is shut and shows the sky behind the far wall's
// opening; from about frame 630 it shows the room beyond: at frame 700, the
// player through and the camera still in the yard, the room's green walls
// fill the upper half round the player's magenta box. By frame 750 the
// picture is drawn from inside the room, its walls either side of the
// player's back.
TEST_F(SampleRun, ThePlayerWalksThroughTheGateAndTheCameraFollows)
{
    auto upperGreen = [](const ImagePixels& p)
    {
        int n = 0;
        for (int y = 0; y < 224; ++y)
            for (int x = 0; x < p.width; ++x)
            {
                const color& c = p.pixels[(size_t)(y * p.width + x)];
                n += c.g > c.r + 25 && c.g > c.b + 10;
            }
        return n;
    };
    EXPECT_LT(upperGreen(Frame(620)), 1000);
    const ImagePixels through = Frame(700);
    EXPECT_GT(upperGreen(through), 20000);
    // The camera, still in the yard, looks at the player where it is seen.
    int  seen  = 0;
    long seenX = 0;
    for (int y = 0; y < through.height; ++y)
        for (int x = 0; x < through.width; ++x)
        {
            const color& c = through.pixels[(size_t)(y * through.width + x)];
            if (c.r > c.g + 40 && c.b > c.g + 40)
            {
                seen++;
                seenX += x;
            }
        }
    ASSERT_GT(seen, 8000);
    EXPECT_NEAR(double(seenX) / seen, 320.0, 40.0);

    EXPECT_GT(s_Second.playerFrame, 640);
    EXPECT_LT(s_Second.playerFrame, 700);
    EXPECT_NEAR(s_Second.playerAt.x, 0.0f, 1.0f);
    EXPECT_GT(s_Second.playerAt.z, -6.0f);
    EXPECT_LT(s_Second.playerAt.z, -4.0f);
    // The camera lines up and passes after it.
    EXPECT_GT(s_Second.cameraFrame, s_Second.playerFrame + 40);
    EXPECT_LT(s_Second.cameraFrame, 780);

    const ImagePixels p    = Frame(750);
    int               wall = 0, player = 0;
    long              sumX = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
        {
            const color& c = p.pixels[(size_t)(y * p.width + x)];
            wall += c.g > c.r + 40 && c.g > c.b + 40;
            if (c.r > c.g + 40 && c.b > c.g + 40)
            {
                player++;
                sumX += x;
            }
        }
    EXPECT_GT(wall, 20000);
    ASSERT_GT(player, 12000);
    EXPECT_NEAR(double(sumX) / player, 320.0, 40.0);
}

// With a card too full for the save, Begin's save desk (Save.ati) puts the
// game's own account of it before the player: a timed message of the text
// the game wrote for the failed save. (Apart from the main run: its run's
// warnings are not the main run's.)
TEST_F(SampleSideRun, AFailedSaveIsShownToThePlayer)
{
    std::filesystem::create_directories(*s_Dir / "fullcard/card0");
    ASSERT_TRUE(TOOLS_WriteFile(*s_Dir / "fullcard/card0/.card", "clusters 3\n", 11));
    static std::set<std::string> shown;
    shown.clear();
    const auto watch = [](int)
    {
        for (CLevel* level : g_Game ? g_Game->m_LevelStack : std::vector<CLevel*>())
            for (int i = 0; i < level->PlayerCount(); ++i)
                if (CPlayer* player = ActorAs<CPlayer>(level->Player(i)))
                    for (const auto* message : player->TimedMessageBuffer().m_Queue)
                        shown.insert(message->m_Text.c_str());
    };
    std::vector<s16>  mix;
    const std::string result = Play(s_Disc, "fullcard", kFrames, "", mix, nullptr, watch, RunDrawing{});
    ASSERT_EQ(result, "");
    EXPECT_FALSE(std::filesystem::exists(*s_Dir / "fullcard/card0/BECORV-00000GAME0/corvane.sav"));
    EXPECT_EQ(shown.count("Game not saved in slot 1: the memory card is full"), 1u) << [&]
    {
        std::string all;
        for (const std::string& s : shown)
            all += "'" + s + "' ";
        return all;
    }();
}
