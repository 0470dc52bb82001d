// A fixed-step run of the sample with profiling pages and a report switched on
// from the command line, as `--debug-set` gives them to a headless run.
#include "datatool/Command.h"
#include "debug/DebugMessages.h"
#include "debug/DebugSettingNames.h"
#include "debug/DebugSettings.h"
#include "engine/io/PS2_NewDVD.h"
#include "engine/io/x_MultiStream.h"
#include "game/Game.h"
#include "game/app.h"
#include "host/frame.h"
#include "host/host.h"
#include "host/memcard.h"
#include "host/outfiles.h"
#include "host/pad.h"
#include "host/picture.h"
#include "host/sound.h"
#include "lib/TempDir.h"
#include "support/FreshConsole.h"
#include "support/ScopedGlobals.h"
#include "tools/SampleGameRun.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The text of both corners as last noted, copied into strings so that it outlives the game's own
// messages.
std::vector<std::string> s_ProfilingBottomRight, s_ProfilingBottomLeft;

void NoteProfilingPages(int)
{
    // Returning before the lists are cleared keeps the last noted pages when a frame is shown
    // without a game or its messages.
    if (!g_Game || !g_Game->m_pDebugMessages)
        return;
    s_ProfilingBottomRight.clear();
    s_ProfilingBottomLeft.clear();
    for (const CDebugMessage* m : g_Game->m_pDebugMessages->Messages(CDebugMessages::PLACE_BOTTOM_RIGHT))
        s_ProfilingBottomRight.push_back(m->Text());
    for (const CDebugMessage* m : g_Game->m_pDebugMessages->Messages(CDebugMessages::PLACE_BOTTOM_LEFT))
        s_ProfilingBottomLeft.push_back(m->Text());
}

// The index of the first line equal to LINE in full, padding included, or -1 when there is none.
// The spacing of the expected lines therefore matters.
int ProfilingLineIndex(const std::vector<std::string>& lines, const std::string& line)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == line)
            return (int)i;
    return -1;
}
} // namespace

// Runs the game for 30 fixed steps with four debug settings given as arguments. The hook keeps the
// latest page text, which is checked after shutdown together with the report left in the output
// folder.
TEST(ProfilingRun, PagesFromTheCommandLineShowAndTheReportIsWritten)
{
    TempDir           dir;
    std::string       discError;
    const std::string disc = SampleDiscFolder(discError), out = dir / "out";
    ASSERT_EQ(discError, "");
    std::filesystem::create_directories(out + "/card0");
    {
        // The managers live only for this block, which holds the whole run from the configuration
        // to the written outputs.
        ScopedSystemManagers managers;
        HOST_McReset();
        HOST_ResetConfig();
        // The setter has to be in place before parsing, as that is when the --debug-set pairs are
        // applied; it is taken out again straight afterwards.
        HOST_SetDebugSetter(DebugSettings::SetByName);
        const char* argv[] = {"corvane",     "--disc",
                              disc.c_str(),  "--out",
                              out.c_str(),   "--fixed-step",
                              "--frames",    "30",
                              "--debug-set", "Performance.m_Counters=1",
                              "--debug-set", "Performance.m_UpdateDetails=1",
                              "--debug-set", "Performance.m_PrintActorCosts=1",
                              "--debug-set", "MaterialCostProfile.m_ByGroup=1"};
        // 16 is the number of entries in argv: eight up to the frame count, then four pairs. It
        // must change with the list.
        ASSERT_TRUE(HOST_ParseCommandLine(16, (char**)argv));
        HOST_SetDebugSetter(nullptr);
        HOST_PictureReset();
        StartFreshConsole();
        PS2_DVD_InitModule();
        InitMultistreamInterface();
        HOST_StartRunOutputs();
        // Set before BrenMain, which runs all the frames before it returns.
        HOST_SetFrameShownHook(NoteProfilingPages);
        EXPECT_EQ(BrenMain(0, nullptr), 0);
        // The summary's count already holds the report: noting it again adds nothing.
        const int filesWritten = HOST_FilesWritten();
        HOST_NoteFileWritten(out + "/profile.txt");
        EXPECT_EQ(HOST_FilesWritten(), filesWritten);
        HOST_SetFrameShownHook(nullptr);
        PS2_DVD_KillModule();
        HOST_WriteRunOutputs();
    }
    x_Kill();
    HOST_ResetConfig();
    HOST_FrameReset();
    HOST_SpuReset();
    // These settings are static and would stay switched on for later tests in the same program, so
    // both groups go back to their defaults.
    DebugSettings::Performance         = DebugSettings::CPerformanceSettings();
    DebugSettings::MaterialCostProfile = DebugSettings::CMaterialCostProfileSettings();

    // The update tree to depth 1 (no time passes inside a fixed step), then
    // the counter page with nothing counted under "Per frame".
    const std::vector<std::string> pages = {
        "Update      :  0.00ms/f", " Mat Man    :  0.00ms/f", " Audio      :  0.00ms/f", " Level      :  0.00ms/f",
        " Debug      :  0.00ms/f", "      Per frame:     0",  "      Collision:     0"};
    const int first = ProfilingLineIndex(s_ProfilingBottomRight, pages[0]);
    // Stops here when the page is absent, because -1 must not be used as the start of the indexing
    // below.
    ASSERT_NE(first, -1);
    // The seven lines must follow one another: if the first is at index 3, at least ten lines are
    // needed.
    ASSERT_GE(s_ProfilingBottomRight.size(), first + pages.size());
    for (size_t i = 0; i < pages.size(); ++i)
        EXPECT_EQ(s_ProfilingBottomRight[first + i], pages[i]);
    // Only the presence of this counter is checked, not its place on the page.
    EXPECT_NE(ProfilingLineIndex(s_ProfilingBottomRight, "       Particle:     0"), -1);
    // The material groups: fonts and the colour materials were loaded under their groups.
    EXPECT_NE(ProfilingLineIndex(s_ProfilingBottomLeft, "     Group Type: #Mats  Active   Used      Cost   (Cost/Mat)"),
              -1);
    // The totals row must be there with every figure at zero.
    EXPECT_NE(ProfilingLineIndex(s_ProfilingBottomLeft, "  Total Renders:     0      0       0     0.000   (  0.0000)"),
              -1);

    // The folder is still there, since DIR lasts until the test ends. A report that was not
    // written reads as empty text and fails the check below.
    std::ifstream     report(out + "/profile.txt");
    std::stringstream text;
    text << report.rdbuf();
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // prefix and leaves the rest of the report open.
    EXPECT_EQ(text.str().rfind("# Actor costs at ", 0), 0u) << text.str();
}
