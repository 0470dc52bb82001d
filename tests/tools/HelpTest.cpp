// The programs' help: every command and option a user can give is listed
// with its meaning, help exits with 0, and a wrong command line (2) is told
// apart from bad data (1).
#include "datatool/Command.h"
#include "host/host.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
struct Ran
{
    int         code;
    std::string out, err;
};

// Runs the tool in this process and hands back its exit code with each stream kept apart.
// GoogleTest allows one capture per stream at a time, so don't call this while another capture is
// open.
Ran Datatool(const std::vector<std::string>& args)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Ran r;
    r.code = DatatoolRun(args);
    // Text still held in stdio's buffers has to reach the captured streams before they are read.
    std::fflush(stdout);
    std::fflush(stderr);
    r.out = testing::internal::GetCapturedStdout();
    r.err = testing::internal::GetCapturedStderr();
    return r;
}

// Collects the distinct long options in a text; the set folds repeats together. Short flags such
// as "-h" don't match, and "--format NOPE" yields just "--format".
std::set<std::string> Options(const std::string& text)
{
    std::set<std::string> found;
    const std::regex      option("--[a-z0-9-]+");
    for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it)
        found.insert(it->str());
    return found;
}

TEST(DatatoolHelp, EveryCommandExplainsEveryOptionOfItsUsage)
{
    const Ran list = Datatool({"help"});
    ASSERT_EQ(list.code, 0);
    std::istringstream lines(list.out);
    std::string        line;
    int                commands = 0;
    while (std::getline(lines, line))
    {
        // Searching backwards from position 0 makes this a starts-with test: only lines indented
        // by two spaces count as commands.
        if (line.rfind("  ", 0) != 0)
            continue;
        std::istringstream words(line);
        std::string        name;
        words >> name;
        const Ran help = Datatool({"help", name});
        ASSERT_EQ(help.code, 0) << name;
        // The space after the name stops a longer command name with the same beginning from
        // passing.
        EXPECT_EQ(help.out.rfind("datatool " + name + " ", 0), 0u) << help.out;
        // The long help below the one-line usage names each of its options.
        const size_t usageEnd = help.out.find('\n');
        // The search starts at the end of the usage line, so an option's mention there doesn't
        // count as its explanation. With no newline at all, every option found fails.
        for (const std::string& o : Options(help.out.substr(0, usageEnd)))
            EXPECT_NE(help.out.find(o, usageEnd), std::string::npos) << name << " " << o;
        ++commands;
    }
    // Without this, a list with no indented lines would pass with nothing checked.
    EXPECT_GT(commands, 0);
    EXPECT_EQ(Datatool({"--help"}).code, 0);
}

TEST(DatatoolHelp, WrongCommandLinesExitTwoAndBadDataOne)
{
    // The rows expecting 1 have complete arguments but name paths that don't exist.
    const struct
    {
        std::vector<std::string> args;
        int                      code;
    } kCases[] = {
        {{}, 2},
        {{"nope"}, 2},
        {{"help", "nope"}, 2},
        {{"prop"}, 2},
        {{"prop", "compile", "only-one"}, 2},
        {{"image", "a.png", "b.tex", "--format", "NOPE"}, 2},
        {{"prop", "dump", "/nonexistent/file.atr"}, 1},
        {{"unpack", "/nonexistent/file.lzw", "/nonexistent/out"}, 1},
    };
    for (const auto& c : kCases)
    {
        const Ran   r = Datatool(c.args);
        std::string joined;
        for (const std::string& a : c.args)
            joined += a + " ";
        EXPECT_EQ(r.code, c.code) << joined << r.err;
        EXPECT_FALSE(r.err.empty()) << joined;
    }
}

TEST(CorvaneHelp, ListsEveryOptionTheParserTakes)
{
    for (const char* flag : {"--help", "-h"})
    {
        // The flag comes last, behind another option and its value, so checking only the first
        // argument would miss it.
        const char* argv[] = {"corvane", "--frames", "3", flag};
        EXPECT_TRUE(HOST_HelpAsked(4, (char**)argv)) << flag;
    }
    const char* plain[] = {"corvane", "--frames", "3"};
    EXPECT_FALSE(HOST_HelpAsked(3, (char**)plain));

    testing::internal::CaptureStdout();
    HOST_PrintHelp();
    std::fflush(stdout);
    const std::string help = testing::internal::GetCapturedStdout();

    // Every option the usage line names has a line of help, and every
    // option the help names is one the parser knows.
    testing::internal::CaptureStderr();
    // An unknown option makes the parser fail and print to stderr, which supplies the option list
    // compared below.
    const char* bogus[] = {"corvane", "--bogus"};
    EXPECT_FALSE(HOST_ParseCommandLine(2, (char**)bogus));
    const std::string usage = testing::internal::GetCapturedStderr();
    for (const std::string& o : Options(usage))
        if (o != "--bogus" && o != "--help")
        {
            EXPECT_NE(help.find("  " + o), std::string::npos) << o;
        }
    for (const std::string& o : Options(help))
    {
        if (o == "--help")
            continue;
        // The option is passed without any value, so other complaints are tolerated; only "unknown
        // option" fails.
        const char* argv[] = {"corvane", o.c_str()};
        testing::internal::CaptureStderr();
        HOST_ParseCommandLine(2, (char**)argv);
        const std::string err = testing::internal::GetCapturedStderr();
        // Clears what this parse set before the next option is tried.
        HOST_ResetConfig();
        EXPECT_EQ(err.find("unknown option"), std::string::npos) << o << ": " << err;
    }
}
} // namespace
