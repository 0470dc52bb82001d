// One fixed-step run of the sample disc, as ./run.sh --game FILE --input
// SCRIPT would run it, for the tests that watch a level frame by frame.
#pragma once

#include "base/x_random.h"
#include "datatool/Command.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "engine/io/PS2_NewDVD.h"
#include "engine/io/x_MultiStream.h"
#include "game/app.h"
#include "host/frame.h"
#include "host/gs.h"
#include "host/host.h"
#include "host/memcard.h"
#include "host/pad.h"
#include "host/picture.h"
#include "host/sound.h"
#include "lib/TempDir.h"
#include "support/FreshConsole.h"
#include "support/ScopedGlobals.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The sample disc: the one the test entries share (CORVANE_SAMPLE_DISC, built
// by the setup entry in tests/tools/CMakeLists.txt), or else built once per
// test program. The runs only read it. Answers its folder, or empty with
// ERROR set.
inline std::string SampleDiscFolder(std::string& error)
{
    static TempDir     dir;
    static std::string built, failed;
    if (built.empty() && failed.empty())
    {
        const char* source = std::getenv("CORVANE_SOURCE_DIR");
        const char* shared = std::getenv("CORVANE_SAMPLE_DISC");
        if (shared && *shared)
        {
            if (std::filesystem::is_regular_file(std::string(shared) + "/Game.txt"))
                built = shared;
            else
                failed = std::string("no sample disc in ") + shared;
        }
        else if (!source)
            failed = "CORVANE_SOURCE_DIR is not set";
        else if (DatatoolRun({"disc", std::string(source) + "/sample", dir / "disc"}) != 0)
            failed = "datatool disc failed";
        else
            built = dir / "disc";
    }
    error = failed;
    return built;
}

// Most of a drawn run's time is drawing, and a run's pictures are only read
// where it writes them, so a run draws only the frames leading up to each
// picture it writes: the game's state is the same either way (DrawlessRun
// shows it), and so are the pictures. The list drawn after frame N is shown
// is frame N + 1's picture; the frame before it is drawn too, for what reads
// the picture on screen or the buffer the picture before last was drawn in.
// The motion blur mixes the picture on screen into each new one for as long
// as it lasts: a run whose pictures show it draws its stretch throughout.
constexpr int kShotLeadFrames = 1;
// Every frame of a run drawn, pictures or not.
constexpr int kDrawEveryFrame = -1;

// Which frames a run draws (SetRunWatch).
struct RunDrawing
{
    int shotEvery = 0;               // a picture every SHOTEVERY frames; 0: none, nothing drawn
    int lead      = kShotLeadFrames; // frames drawn before each; kDrawEveryFrame: all
    int from = 0, to = 0;            // and every frame in [from, to)

    bool Drawn(int frame) const
    {
        if (shotEvery <= 0)
            return false;
        if (lead < 0 || (frame >= from && frame < to))
            return true;
        const int ahead = (shotEvery - frame % shotEvery) % shotEvery; // frames to the next picture
        return ahead <= lead;
    }
};

// The frame-shown hook of a run drawn as DRAWING says, calling HOOK at
// every frame shown. ClearRunWatch ends it.
namespace SampleRunWatch
{
inline void (*s_Hook)(int frame) = nullptr;
inline RunDrawing s_Drawing;

inline void Watch(int frame)
{
    if (s_Hook)
        s_Hook(frame);
    HOST_GsSetDrawing(s_Drawing.Drawn(frame + 1));
}
} // namespace SampleRunWatch

inline void SetRunWatch(void (*hook)(int frame), const RunDrawing& drawing)
{
    SampleRunWatch::s_Hook    = hook;
    SampleRunWatch::s_Drawing = drawing;
    HOST_SetFrameShownHook(&SampleRunWatch::Watch);
    HOST_GsSetDrawing(drawing.Drawn(0));
}

inline void ClearRunWatch()
{
    HOST_SetFrameShownHook(nullptr);
    HOST_GsSetDrawing(true);
    SampleRunWatch::s_Hook = nullptr;
}

// Runs the game file GAME of the sample disc for FRAMES fixed steps fed by
// the pad script sample/Input/SCRIPT, its output in DIR, calling HOOK at
// every frame shown, with a picture every SHOTEVERY frames (0: none, and
// nothing drawn) and LEAD frames drawn before each (RunDrawing). Answers
// what went wrong, empty when the game ran and returned 0.
inline std::string RunSampleGame(const TempDir& dir, const char* game, int frames, const char* script,
                                 void (*hook)(int frame), int shotEvery = 0, int lead = kShotLeadFrames)
{
    std::string       discError;
    const std::string disc = SampleDiscFolder(discError);
    if (disc.empty())
        return discError;
    const char*          source = std::getenv("CORVANE_SOURCE_DIR");
    ScopedSystemManagers managers;
    std::filesystem::create_directories(dir / "out");
    HOST_McReset();
    HOST_ResetConfig();
    HOST_Config().discRoot  = disc.c_str();
    HOST_Config().hostRoot  = (dir / "out").c_str();
    HOST_Config().outDir    = (dir / "out").c_str();
    HOST_Config().fixedStep = true;
    HOST_Config().frames    = frames;
    HOST_Config().shotEvery = shotEvery;
    HOST_Config().gameFile  = game;
    HOST_PictureReset();
    StartFreshConsole();
    host::string error;
    if (!HOST_PadLoadScript(std::string(source) + "/sample/Input/" + script, error))
        return std::string("input script: ") + error.c_str();
    SetRunWatch(hook, {shotEvery, lead});
    PS2_DVD_InitModule();
    InitMultistreamInterface();
    HOST_StartRunOutputs();
    const int code = BrenMain(0, nullptr);
    PS2_DVD_KillModule();
    HOST_WriteRunOutputs();
    ClearRunWatch();
    x_Kill();
    HOST_ResetConfig();
    HOST_FrameReset();
    HOST_SpuReset();
    CRunTimeWarningsDebugMenu::Clear();
    return code == 0 ? "" : "the game returned " + std::to_string(code);
}

// RunSampleGame in a fresh folder, for a hook that fills RECORDS by frame:
// answers them cut or padded to FRAMES, a frame not shown left as a default
// record.
template <typename Record>
const std::vector<Record>& RunSampleRecords(std::vector<Record>& records, const char* game, int frames,
                                            const char* script, void (*hook)(int frame))
{
    records.clear();
    TempDir           dir;
    const std::string error = RunSampleGame(dir, game, frames, script, hook);
    EXPECT_EQ(error, "");
    EXPECT_GE(records.size(), size_t(frames - 10));
    records.resize(size_t(frames));
    return records;
}

// A frame hook's record for FRAME, the list grown to it; null before the
// first frame. At frame 0 the game's draws start from SEED, so every run
// makes the same ones.
template <typename Record> Record* SampleFrameRecord(std::vector<Record>& records, int frame, int seed)
{
    if (frame < 0)
        return nullptr;
    if (frame == 0)
        x_srand(seed);
    if (records.size() <= size_t(frame))
        records.resize(size_t(frame) + 1);
    return &records[size_t(frame)];
}

// The first frame in [from, to) whose record passes TEST, or -1.
template <typename Record, typename Test>
int FirstRecordWhere(const std::vector<Record>& records, int from, int to, Test test)
{
    for (int i = from < 0 ? 0 : from; i < to && i < int(records.size()); ++i)
        if (test(records[size_t(i)]))
            return i;
    return -1;
}
