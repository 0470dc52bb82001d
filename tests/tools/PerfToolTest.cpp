/*
 * Compiles saved performance text to bytes and checks the listing decoded from them, then checks
 * what the compiler and the dumper refuse. The stream offsets and running positions in that
 * listing pin down the record layout. Truncated groups must fail with an error message.
 */
#include "lib/PerfWriter.h"

#include <gtest/gtest.h>

TEST(PerfTool, CompilesSavedGroupsAndPrintsWhatTheEngineDecodes)
{
    // A synchronisation of x, y, z, pitch and yaw; a sample of x + 10 steps;
    // one of yaw + 5 and roll - 5 (through the second mask); the mode alone.
    const std::string text = "*Performance = \"Runner\"\n{\n\t*Sample = 0.5\n\t*EndWith = 1\n\t*EndMode = \"Idle\"\n"
                             "\t*Stream =\n\t{\n"
                             "\t\tY, 62, 1.0, 0.5, -2.0, 0.0, 1.5, \n"
                             "\t\tS, 32, 10, \n"
                             "\t\tS, 3, 128, 5, 251, \n"
                             "\t\tS, 1, 64, 7, \n"
                             "\t}\n}\n";
    std::vector<unsigned char> compiled;
    std::string                out, error;
    ASSERT_TRUE(PERF_Compile(text, compiled, error)) << error;
    ASSERT_TRUE(PERF_Dump(compiled, out, error)) << error;
    // The letter takes no byte of its own: the Y record is a mask and five floats, 1 + 5 * 4 = 21
    // bytes, and the samples add 2, 4 and 3, giving 30.
    EXPECT_NE(out.find("1 performance(s), 30 stream byte(s)\nPerformance 'Runner'\n"), std::string::npos) << out;
    EXPECT_NE(out.find("EndWith 1 'Idle'"), std::string::npos) << out;
    // Mask 32 (0x20) selects x alone, and a step is 0.01: 1.0 + 10 * 0.01 = 1.100. The other
    // values carry over from the synchronisation.
    EXPECT_NE(out.find("21: S 20 00  pos 1.100 0.500 -2.000"), std::string::npos) << out;
    // Mask 3 is yaw (2) plus the bit announcing a second mask (1), whose 128 is roll. Angle steps
    // are one degree in radians, so yaw is 1.5 + 0.0873, and the byte 251 reads as -5.
    EXPECT_NE(out.find("23: S 03 80  pos 1.100 0.500 -2.000  rot 0.0000 1.5873 -0.0873"), std::string::npos) << out;
    EXPECT_NE(out.find("27: S 01 40  pos 1.100 0.500 -2.000  rot 0.0000 1.5873 -0.0873  mode 7"), std::string::npos)
        << out;
    // Saved text prints the same.
    std::string plain;
    // PERF_Dump takes the text itself as bytes too, and the whole listing must match, offsets
    // included.
    ASSERT_TRUE(PERF_Dump(std::vector<unsigned char>(text.begin(), text.end()), plain, error)) << error;
    EXPECT_EQ(plain, out);

    // Listings that do not make records are refused with where they went wrong.
    struct Bad
    {
        const char* listing;
        const char* error;
    };
    // The first mask has six usable bits, hence the limit of 63. A second mask of 1 passes the
    // range check and fails on its bits, while the very long number must be reported whole, not
    // wrapped or cut to 128.
    const Bad bad[] = {
        {"X, 0,", "a record starts with Y or S, not 'X'"},
        {"S, 64,", "expected a number from 0 to 63 at '64'"},
        {"S, 1, 0,", "expected a number from 1 to 255 at '0'"},
        {"S, 1, 1,", "a second mask holds only 0x80 and 0x40"},
        {"S, 32, 300,", "expected a number from 0 to 255 at '300'"},
        {"S, 3, 1283333333333333333,", "expected a number from 1 to 255 at '1283333333333333333'"},
        {"S, 32, nan,", "expected a number from 0 to 255 at 'nan'"},
        {"Y, 32,", "expected a float at the end"},
    };
    for (const Bad& b : bad)
    {
        std::string bytes;
        EXPECT_FALSE(PERF_EncodeListing(b.listing, bytes, error)) << b.listing;
        EXPECT_EQ(error, b.error) << b.listing;
    }
    // A file of other records prints what it holds and is refused.
    ASSERT_TRUE(PERF_Compile("*Dance = \"x\"\n", compiled, error));
    // The output is filled even though the call returns false.
    EXPECT_FALSE(PERF_Dump(compiled, out, error));
    EXPECT_EQ(out, "0 performance(s), 0 stream byte(s)\n");
}

TEST(PerfTool, AGroupCutBeforeItsFirstPerformanceEndsIsRefused)
{
    std::vector<unsigned char> compiled;
    std::string                out, error;
    ASSERT_TRUE(PERF_Compile("*Performance = \"Runner\"\n{\n\t*Sample = 0.5\n}\n", compiled, error)) << error;
    ASSERT_TRUE(PERF_Dump(compiled, out, error)) << error;
    for (const size_t keep : {size_t(1), size_t(4), size_t(12)})
    {
        SCOPED_TRACE(keep);
        // Keeps the cut strictly shorter than the group, so the end iterator below stays in range
        // and something is really missing.
        ASSERT_LT(keep, compiled.size());
        EXPECT_FALSE(
            PERF_Dump(std::vector<unsigned char>(compiled.begin(), compiled.begin() + (long)keep), out, error));
        EXPECT_FALSE(error.empty());
    }
}
