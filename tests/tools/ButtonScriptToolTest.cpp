// datatool buttonscript dump: the sample's scripts frame by frame through
// the game's reader, and a script with a stray character named and refused.
#include "datatool/Command.h"
#include "lib/TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace
{
struct ButtonScriptDumpResult
{
    int         code;
    std::string out, err;
};

ButtonScriptDumpResult DumpButtonScript(const std::string& file)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int              code = DatatoolRun({"buttonscript", "dump", file});
    ButtonScriptDumpResult d{code, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
    return d;
}

int CountInDump(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}
} // namespace

TEST(ButtonScriptTool, DumpsTheSampleScripts)
{
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const ButtonScriptDumpResult hold = DumpButtonScript(std::string(source) + "/sample/Input/ButtonHoldCross.txt");
    EXPECT_EQ(hold.code, 0) << hold.err;
    EXPECT_EQ(hold.out.find("frame     0   0.000s  a=1 b=0 x=0 y=0  down=001000 up=ffefff just-down=001000"), 0u)
        << hold.out;
    EXPECT_EQ(CountInDump(hold.out, "just-up=001000"), 1);
    EXPECT_NE(hold.out.find("ended after 31 frames"), std::string::npos) << hold.out;

    // The comment line is dropped; three presses and three releases.
    const ButtonScriptDumpResult taps = DumpButtonScript(std::string(source) + "/sample/Input/ButtonTapCross.txt");
    EXPECT_EQ(taps.code, 0) << taps.err;
    EXPECT_EQ(CountInDump(taps.out, "just-down=001000"), 3);
    EXPECT_EQ(CountInDump(taps.out, "just-up=001000"), 3);
}

TEST(ButtonScriptTool, NamesTheFirstSkippedCharacter)
{
    TempDir           dir;
    const std::string file = dir / "bad.txt";
    FILE*             f    = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("b 0.1 ) z -b\n", f);
    std::fclose(f);
    const ButtonScriptDumpResult bad = DumpButtonScript(file);
    EXPECT_EQ(bad.code, 1);
    // The frames are still dumped, the release included.
    EXPECT_EQ(CountInDump(bad.out, "just-up=000800"), 1);
    EXPECT_NE(bad.err.find("skipped ')' at character 7"), std::string::npos) << bad.err;

    EXPECT_EQ(DumpButtonScript(dir / "missing.txt").code, 1);
    EXPECT_EQ(DatatoolRun({"buttonscript", "load", file}), 2); // no such form: a usage error
}
