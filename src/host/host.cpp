/*
 * Turns the command line into the one stored run configuration, and opens and closes the run's
 * output files around it. HOST_ParseCommandLine fills a local copy, checks folders and files once
 * all options are read, and only then stores it and applies debug settings, GS threads and the
 * window. The output functions read the stored folder, so they belong after a successful parse. A
 * debug setter has to be registered before parsing if the line sets debug values.
 */
#include "host/host.h"

#include "host/contactsheet.h"
#include "host/gs.h"
#include "host/livepad.h"
#include "host/pad.h"
#include "host/sound.h"
#include "host/window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace
{
// Replaced as a whole by HOST_ParseCommandLine and HOST_ResetConfig; HOST_Config hands out a
// reference to this same object.
HostConfig      s_Config;
// While this is null, each --debug-set is refused.
HostDebugSetter s_DebugSetter = nullptr;

// stat follows symbolic links, so a link to a folder counts as one; a missing path gives false.
bool IsFolder(const host::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const host::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// One line per option for --help; the usage line on a bad command line names
// them only.
struct OptionHelp
{
    const char* form;
    const char* meaning;
};
// Only HOST_PrintHelp reads this table. The parser compares its own strings, so a new option needs
// an entry here, a mention in Usage and a branch in HOST_ParseCommandLine.
const OptionHelp kOptions[] = {
    {"--disc DIR", "the folder that stands for the game disc (default build/disc)"},
    {"--host DIR", "the folder behind \"host:\" file names (default .)"},
    {"--out DIR", "where the run writes its pictures, sound, card and logs (default out, made if missing)"},
    {"--frames N", "run exactly N frames, then shut down in order (default: until SIGINT or SIGTERM)"},
    {"--fixed-step", "advance time by exactly 1/60 s a frame, without waiting on the clock"},
    {"--shots N", "write the shown picture every N frames as OUT/frame_NNNNN.png"},
    {"--input FILE", "drive the pads from an input script"},
    {"--cards DIR", "the memory cards are DIR/card0 and DIR/card1 (default: OUT/card0)"},
    {"--gs-threads N", "threads drawing the software GS, 1 to 16 (default: the usable cores, at most 8)"},
    {"--game FILE", "the disc's game file read at start instead of Game.txt (e.g. Arena.txt)"},
    {"--debug-set NAME=VALUE", "set a debug setting before the game starts (e.g. Performance.m_Counters=1)"},
    {"--soak SECONDS[:VARIATION]",
     "start the soak test: a new level every SECONDS, varied by VARIATION %; needs --frames"},
    {"--soak-order ORDER", "the soak test's level order: sequential, reverse, random or shuffled"},
    {"--soak-input KINDS", "the soak test's presses: default, or nine kinds 0 to 12, comma separated"},
    {"--button-script FILE", "the game's scripted input on controller 0 from the first frame"},
    {"--window", "show the frames in a window and play with the keyboard or a controller (needs a display)"},
    {"--mute", "with --window: keep the sound device silent (audio.wav is still written)"},
    {"-h, --help", "print this help and exit"},
};

void Usage()
{
    std::fprintf(stderr, "usage: corvane [--disc DIR] [--host DIR] [--out DIR] [--frames N] [--fixed-step]\n"
                         "               [--shots N] [--input FILE] [--cards DIR] [--gs-threads N] [--game FILE]\n"
                         "               [--debug-set NAME=VALUE]... [--window] [--mute]\n");
    std::fprintf(stderr,
                 "               [--soak SECONDS[:VARIATION]] [--soak-order sequential|reverse|random|shuffled]\n"
                 "               [--soak-input default|K,K,K,K,K,K,K,K,K] [--button-script FILE]\n"
                 "corvane --help lists the options with their meanings\n");
}

// The result is false in every case, so a parser can report and leave in one statement: return
// Fail(...).
bool Fail(const char* reason, const char* what)
{
    std::fprintf(stderr, "corvane: %s: %s\n", reason, what);
    Usage();
    return false;
}

// Takes a whole decimal number from 0 to 1000000000. Empty text, "12x" and "-1" are refused and
// leave OUT untouched; a number too long for strtol comes back as the largest long, which the
// upper limit refuses too.
bool ParseCount(const char* text, int& out)
{
    char* end = nullptr;
    long  v   = std::strtol(text, &end, 10);
    if (end == text || *end != 0 || v < 0 || v > 1000000000L)
        return false;
    out = (int)v;
    return true;
}

// "SECONDS" or "SECONDS:VARIATION", the variation a percentage.
bool ParseSoak(const char* text, int& seconds, int& variation)
{
    // "90:25" gives 90 seconds and variation 25, and "90" gives variation 0. "90:" is refused,
    // because a colon must be followed by a count. SECONDS may already be written when the result
    // is false, so the caller must drop its values then.
    const char*  colon = std::strchr(text, ':');
    host::string head(text, colon ? (size_t)(colon - text) : std::strlen(text));
    variation = 0;
    if (!ParseCount(head.c_str(), seconds))
        return false;
    return !colon || (ParseCount(colon + 1, variation) && variation <= 100);
}

// "default" or nine simulation kinds (0 to 12) separated by commas.
bool ParseSoakInput(const char* text, int (&kinds)[9])
{
    // KINDS keeps the values the caller had, so "default" means those of a fresh HostConfig.
    if (!std::strcmp(text, "default"))
        return true;
    int         parsed[9];
    const char* p = text;
    for (int k = 0; k < 9; ++k)
    {
        char* end = nullptr;
        long  v   = std::strtol(p, &end, 10);
        // The first eight numbers must end at a comma and the ninth at the end of the text, so
        // both eight and ten numbers are refused.
        if (end == p || v < 0 || v > 12 || (k < 8 ? *end != ',' : *end != 0))
            return false;
        parsed[k] = (int)v;
        p         = end + 1;
    }
    // Copied only after all nine have passed, so a refused list leaves KINDS unchanged.
    for (int k = 0; k < 9; ++k)
        kinds[k] = parsed[k];
    return true;
}

} // namespace

// Flattens a script file to one line: text from # to the line's end is dropped, and a line break
// becomes a space unless the script is empty or already ends in one. So "A # x", a break and "B"
// give "A B", and a CR LF pair adds one space at most.
bool HOST_ReadButtonScript(const char* path, host::string& script)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    script.clear();
    bool comment = false;
    int  c;
    // Reading stops once the script holds 65536 characters; the rest of the file is ignored and
    // the call still succeeds.
    while ((c = std::fgetc(f)) != EOF && script.size() < 65536)
    {
        if (c == '\n' || c == '\r')
        {
            comment = false;
            if (!script.empty() && script.back() != ' ')
                script += ' ';
        }
        else if (c == '#')
            comment = true;
        else if (!comment)
            script += (char)c;
    }
    // fgetc returns EOF for a read error as well as for the end of the file; ferror tells them
    // apart and has to be asked before fclose.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Looks at every argument without parsing, so it finds the option even on a line the parser would
// refuse, and also where it stands as another option's value.
bool HOST_HelpAsked(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h"))
            return true;
    return false;
}

void HOST_PrintHelp()
{
    // Help that was asked for goes to stdout, while the usage text after a mistake goes to stderr.
    std::printf("usage: corvane [OPTION]...\n"
                "Runs the game on a disc folder. Exit codes: 0 done, 1 the game could not start, 2 a bad command "
                "line.\n\n");
    for (const OptionHelp& o : kOptions)
        std::printf("  %-28s %s\n", o.form, o.meaning);
}

HostConfig& HOST_Config() { return s_Config; }

// Uses the stored output folder, which HOST_ParseCommandLine has made or found by the time it
// succeeds.
void HOST_StartRunOutputs()
{
    HOST_ContactSheetReset();
    HOST_SpuStartWav((s_Config.outDir + "/audio.wav").c_str());
}

// The vibration log is written only when it has entries, so a run without vibration leaves no such
// file.
void HOST_WriteRunOutputs()
{
    if (!HOST_PadVibrationLog().empty())
        HOST_PadWriteVibrationLog(s_Config.outDir + "/vibration.txt");
    HOST_SpuFinishWav();
    HOST_WriteContactSheet(s_Config.outDir + "/frames.png");
    HOST_WindowClose();
}

// The debug setter is kept; only the options return to their defaults.
void HOST_ResetConfig() { s_Config = HostConfig(); }

void HOST_SetDebugSetter(HostDebugSetter setter) { s_DebugSetter = setter; }

unsigned HOST_DefaultGsThreads(const HostConfig& cfg)
{
    // One processor is the game's own while the GS's front thread draws in
    // the calling thread's place (with it, 8 processors drew the sample
    // about 15% faster on 7 threads than on 8). One more is left to the
    // writers when two still draw: a writer's encoding that preempts a
    // drawing thread holds up every strip waiting on that thread's, and
    // with a shot every frame the writers keep about half a processor busy.
    const unsigned all   = HOST_GsDefaultThreads();
    // With 8 default threads this gives 7, or 6 when shots are on. With 3 it gives 2, and shots
    // take no more away; 1 and 2 stay as they are.
    const unsigned drawn = all > 2 ? all - 1 : all;
    return cfg.shotEvery > 0 && drawn > 2 ? drawn - 1 : drawn;
}

// Returns false at the first problem, after printing the reason. Until the assignment to s_Config
// a refusal leaves the stored configuration alone; the key map and the window come later, so a
// failure there leaves the new one in place.
bool HOST_ParseCommandLine(int argc, char** argv)
{
    HostConfig cfg;
    cfg.discRoot  = "build/disc";
    cfg.hostRoot  = ".";
    cfg.outDir    = "out";
    bool outGiven = false;
    // Applied only once the whole line is good, so a refused line changes nothing.
    host::vector<host::string> debugSets;

    for (int i = 1; i < argc; ++i)
    {
        const char* a        = argv[i];
        // Takes the next argument whatever it looks like, even one starting with dashes, and moves
        // i so the loop does not read it again as an option.
        auto        NeedsArg = [&](const char*& value)
        {
            if (i + 1 >= argc)
                return false;
            value = argv[++i];
            return true;
        };
        const char* v = nullptr;
        if (!std::strcmp(a, "--fixed-step"))
            cfg.fixedStep = true;
        else if (!std::strcmp(a, "--window"))
            cfg.window = true;
        else if (!std::strcmp(a, "--mute"))
            cfg.mute = true;
        else if (!std::strcmp(a, "--disc") || !std::strcmp(a, "--host") || !std::strcmp(a, "--out") ||
                 !std::strcmp(a, "--input") || !std::strcmp(a, "--cards") || !std::strcmp(a, "--game"))
        {
            if (!NeedsArg(v))
                return Fail("missing value for", a);
            if (!std::strcmp(a, "--disc"))
                cfg.discRoot = v;
            else if (!std::strcmp(a, "--host"))
                cfg.hostRoot = v;
            else if (!std::strcmp(a, "--input"))
                cfg.inputScript = v;
            else if (!std::strcmp(a, "--cards"))
                cfg.cardsRoot = v;
            else if (!std::strcmp(a, "--game"))
                cfg.gameFile = v;
            else
            {
                cfg.outDir = v;
                outGiven   = true;
            }
        }
        else if (!std::strcmp(a, "--gs-threads"))
        {
            if (!NeedsArg(v))
                return Fail("missing value for", a);
            // Zero is refused here, which leaves 0 free to mean "not given" when the threads are
            // set below.
            if (!ParseCount(v, cfg.gsThreads) || cfg.gsThreads < 1 || cfg.gsThreads > 16)
                return Fail("not a thread count (1 to 16)", v);
        }
        else if (!std::strcmp(a, "--frames") || !std::strcmp(a, "--shots"))
        {
            if (!NeedsArg(v))
                return Fail("missing value for", a);
            int n = 0;
            // Zero passes for both options; HOST_DefaultGsThreads treats a shot interval of 0 as
            // no shots.
            if (!ParseCount(v, n))
                return Fail("not a count", v);
            (!std::strcmp(a, "--frames") ? cfg.frames : cfg.shotEvery) = n;
        }
        else if (!std::strcmp(a, "--soak"))
        {
            if (!NeedsArg(v))
                return Fail("missing value for", a);
            if (!ParseSoak(v, cfg.soakInterval, cfg.soakVariation))
                return Fail("not SECONDS[:VARIATION] (variation 0 to 100)", v);
        }
        else if (!std::strcmp(a, "--soak-order"))
        {
            if (!NeedsArg(v))
                return Fail("missing value for", a);
            static const char* const kOrders[] = {"sequential", "reverse", "random", "shuffled"};
            // The stored order is the name's index in kOrders, so "random" gives 2 and reordering
            // the names would change what is stored. The -1 survives only when no name matches.
            cfg.soakOrder                      = -1;
            for (int k = 0; k < 4; ++k)
                if (!std::strcmp(v, kOrders[k]))
                    cfg.soakOrder = k;
            if (cfg.soakOrder < 0)
                return Fail("not sequential, reverse, random or shuffled", v);
        }
        else if (!std::strcmp(a, "--soak-input"))
        {
            if (!NeedsArg(v))
                return Fail("missing value for", a);
            if (!ParseSoakInput(v, cfg.soakInput))
                return Fail("not default or nine kinds 0 to 12, comma separated", v);
            // Set for "default" as well, so the flag tells that the option was given, not that the
            // kinds differ.
            cfg.soakInputOn = true;
        }
        else if (!std::strcmp(a, "--button-script"))
        {
            if (!NeedsArg(v))
                return Fail("missing value for", a);
            // Each read clears the script first, so when the option is repeated the last file
            // wins.
            if (IsFolder(v) || !HOST_ReadButtonScript(v, cfg.buttonScript))
                return Fail("cannot read button script", v);
        }
        else if (!std::strcmp(a, "--debug-set"))
        {
            if (!NeedsArg(v))
                return Fail("missing value for", a);
            const char* eq = std::strchr(v, '=');
            // The first = splits the pair, so a value may contain further ones; an empty name is
            // refused, an empty value is left to the setter.
            if (!eq || eq == v)
                return Fail("not NAME=VALUE", v);
            host::string name(v, eq);
            // The last argument is false here, where the answer only decides whether the line is
            // accepted, and true in the later loop that applies the settings.
            if (!s_DebugSetter || !s_DebugSetter(name.c_str(), eq + 1, false))
                return Fail("unknown debug setting or bad value", v);
            // Repeated settings are all kept and applied in command line order.
            debugSets.push_back(v);
        }
        else
            return Fail("unknown option", a);
    }
    // A soak run loads levels for ever: it must be bounded.
    if (cfg.soakInterval >= 0 && cfg.frames < 0)
        return Fail("--soak needs --frames", "--soak");

    // Checked after the loop, so the order of options does not matter and the default folders are
    // tested like named ones.
    if (!IsFolder(cfg.discRoot))
        return Fail("no such folder", cfg.discRoot.c_str());
    if (!IsFolder(cfg.hostRoot))
        return Fail("no such folder", cfg.hostRoot.c_str());
    // A game file is a file of the disc, named from the disc's root.
    if (!cfg.gameFile.empty() && (cfg.gameFile[0] == '/' || std::strstr(cfg.gameFile.c_str(), "..") ||
                                  !IsRegularFile(cfg.discRoot + "/" + cfg.gameFile)))
        return Fail("no such game file on the disc", cfg.gameFile.c_str());
    if (!cfg.inputScript.empty())
    {
        if (IsFolder(cfg.inputScript))
            return Fail("not a file", cfg.inputScript.c_str());
        // The script goes to the pad module during parsing; the configuration keeps only its path.
        host::string error;
        if (!HOST_PadLoadScript(cfg.inputScript, error))
            return Fail("bad input script", error.c_str());
    }
    // The output folder is made when missing, unless it was named and cannot be.
    if (!IsFolder(cfg.outDir))
    {
        // The result of mkdir is not used, since the second IsFolder test decides. Only the last
        // part of the path is made: for "a/b", "a" must exist. The default card0 folder lies
        // inside this one, so this has to come first.
        mkdir(cfg.outDir.c_str(), 0755);
        if (!IsFolder(cfg.outDir))
            return Fail(outGiven ? "cannot make folder" : "cannot make output folder", cfg.outDir.c_str());
    }
    if (!cfg.cardsRoot.empty() && !IsFolder(cfg.cardsRoot))
        return Fail("no such folder", cfg.cardsRoot.c_str());
    // Without --cards the run has an empty card in port 0 under the output folder.
    if (cfg.cardsRoot.empty())
        mkdir((cfg.outDir + "/card0").c_str(), 0755);
    s_Config = cfg;
    for (const host::string& set : debugSets)
    {
        // The = is sure to be found, as the loop above refused any text without one.
        // "Performance.m_Counters=1" splits at index 22 into the name and "1".
        size_t eq = set.find('=');
        s_DebugSetter(set.substr(0, eq).c_str(), set.c_str() + eq + 1, true);
    }
    HOST_GsSetThreads(cfg.gsThreads ? static_cast<unsigned>(cfg.gsThreads) : HOST_DefaultGsThreads(cfg));
    // Last, once the line is good: with no display the run cannot start.
    if (cfg.window)
    {
        host::string error;
        // The key map is read before the window opens, so a bad one stops the run without a window
        // appearing. Both failures print their reason without the usage text, because the command
        // line itself was good.
        if (!HOST_LivePadLoadKeyMap(cfg.hostRoot + "/keys.txt", error))
        {
            std::fprintf(stderr, "corvane: bad key map: %s\n", error.c_str());
            return false;
        }
        if (!HOST_WindowOpen(error))
        {
            std::fprintf(stderr, "corvane: --window: %s\n", error.c_str());
            return false;
        }
    }
    return true;
}
