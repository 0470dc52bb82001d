/*
 * Pins down how text turns into numbers: x_atoi_2 and x_atof_2 with their plain forms, and
 * x_sscanf. Two table tests compare result, value and consumed count, and run the plain form on
 * the same rows. The remaining tests cover float precision, scanning by format and the length
 * limits on scanned strings.
 */
#include "base/x_numparse.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

TEST(NumParse, Integers)
{
    // consumed includes the character that ended the number: "  -42x" has five characters through
    // the 2, and the x makes 6. The terminator counts as well, so "+7" gives 3.
    struct Case
    {
        const char* text;
        bool        ok;
        int         value, consumed;
    } cases[] = {
        {"  -42x", true, -42, 6},
        {"+7", true, 7, 3},
        {"0", true, 0, 2},
        {"x", false, 0, 1},
        {"", false, 0, 1},
        {"-", false, 0, 2},
        {"\t5", false, 0, 1}, // only spaces are blanks
        {"2147483647", true, 2147483647, 11},
        {"4294967297", true, 1, 11}, // wraps in 32 bits
        {"-2147483648", true, INT32_MIN, 12},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Both start at 99 so that a failed parse is seen to store 0 itself.
        int value = 99, consumed = 99;
        EXPECT_EQ(x_atoi_2(c.text, value, consumed), c.ok);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(consumed, c.consumed);
        EXPECT_EQ(x_atoi(c.text), c.ok ? c.value : 0);
    }
}

TEST(NumParse, Floats)
{
    // Unlike the integer table, consumed leaves out the stopping character: "1.5e2" gives 5. An
    // exponent letter without digits is still consumed, so "1.5e" is 1.5 with 4 consumed.
    struct Case
    {
        const char* text;
        bool        ok;
        double      value;
        int         consumed;
    } cases[] = {
        {"1.5e2", true, 150.0, 5}, {"-0.25", true, -0.25, 5},       {"e", false, 0.0, 1},
        {"  3", true, 3.0, 3},     {"-+2.5x", true, -2.5, 5},       {"2.", true, 2.0, 2},
        {".5", true, 0.5, 2},      {"1e-3", true, 1.0 / 1000.0, 4}, {"2E+3", true, 2000.0, 4},
        {"1e30", true, 1e30, 4},   {"5e-40", true, 5e-40, 5},       {"1.5e", true, 1.5, 4},
        {"abc", false, 0.0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        double value    = 99;
        int    consumed = 99;
        EXPECT_EQ(x_atof_2(c.text, value, consumed), c.ok);
        if (c.ok)
        {
            EXPECT_DOUBLE_EQ(value, c.value);
        }
        EXPECT_EQ(consumed, c.consumed);
        EXPECT_DOUBLE_EQ(x_atof(c.text), c.ok ? c.value : 0.0);
    }
}

// Without an exponent the number is formed as a float and widened.
TEST(NumParse, PlainFloatsHaveSinglePrecision)
{
    EXPECT_EQ(x_atof("0.1"), static_cast<double>(0.1f));
    EXPECT_EQ(x_atof("-3.3"), static_cast<double>(-3.3f));
    EXPECT_DOUBLE_EQ(x_atof("0.1e0"), 0.1);
    // Fraction digits beyond nine change no float and do not overflow.
    EXPECT_EQ(x_atof("0.12345678901234567890123456789012345"), static_cast<double>(0.123456789f));
}

TEST(NumParse, Scan)
{
    int   i = 0;
    float f = 0;
    EXPECT_EQ(x_sscanf("x=12 y=3.5", "x=%d y=%f", &i, &f), 2);
    EXPECT_EQ(i, 12);
    EXPECT_FLOAT_EQ(f, 3.5f);

    EXPECT_EQ(x_sscanf("", "%d", &i), 0);
    EXPECT_EQ(x_sscanf(nullptr, "%d", &i), 0);
    EXPECT_EQ(x_sscanf("5", nullptr), 0);
    EXPECT_EQ(x_sscanf("abc", "%d", &i), 0);
    // A literal that is not found in the text gives -1, while a failed conversion gives 0.
    EXPECT_EQ(x_sscanf("ab", "x%d", &i), -1);

    int a = 0, b = 0;
    EXPECT_EQ(x_sscanf("7,8", "%d,%d", &a, &b), 2);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 8);
    // Literals are searched for, not matched in place.
    EXPECT_EQ(x_sscanf("id: 31", ":%u", &a), 1);
    EXPECT_EQ(a, 31);

    char name[16];
    char c = 0;
    // %c does not step past the character it stores, so %s starts at the same 'h'; %s also runs on
    // through spaces.
    EXPECT_EQ(x_sscanf("k=hello world", "k=%c%s", &c, name), 2);
    EXPECT_EQ(c, 'h');
    EXPECT_STREQ(name, "hello world");
}

TEST(NumParse, ScanStringIsBounded)
{
    std::string long_(1000, 'z');
    char        small[8];
    std::memset(small, '#', sizeof small);
    // The width leaves out the terminator: seven characters and the null fill small exactly.
    EXPECT_EQ(x_sscanf(long_.c_str(), "%7s", small), 1);
    EXPECT_EQ(std::string(small), "zzzzzzz");

    char big[256];
    // Without a width %s stops at 255 characters, so its target needs 256 bytes.
    EXPECT_EQ(x_sscanf(long_.c_str(), "%s", big), 1);
    EXPECT_EQ(std::strlen(big), 255u);
}
