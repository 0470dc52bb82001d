/*
 * Checks the CParser readers, which take a pointer by reference and move it past what they read.
 * The table tests compare the result, the value and how far the pointer moved, since callers go on
 * reading from there.
 */
#include "base/CParser.h"

#include <gtest/gtest.h>
#include <string>

TEST(Parser, GetInteger)
{
    // A number must be followed by a blank or the end, so "42," fails. Blanks after it are skipped
    // as well: "-7\t\r\n8" stops at offset 5, on the 8. A failure goes back to the number's start
    // but keeps leading blanks skipped, hence 2 for "  x".
    struct Case
    {
        const char* text;
        bool        ok;
        int         value;
        int         rest; // offset of p afterwards
    } cases[] = {
        {" 42 ", true, 42, 4}, {"42", true, 42, 2}, {"-7\t\r\n8", true, -7, 5}, {"+3", true, 3, 2},
        {"42,", false, 0, 0},  {"-", false, 0, 0},  {"  x", false, 0, 2},       {"", false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const char* p     = c.text;
        int         value = 0;
        EXPECT_EQ(CParser::GetInteger(p, value), c.ok);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(p - c.text, c.rest);
    }
}

TEST(Parser, GetFloat)
{
    struct Case
    {
        const char* text;
        bool        ok;
        float       value;
        int         rest;
    } cases[] = {
        {"1.5", true, 1.5f, 3},    {" -2.25  next", true, -2.25f, 8}, {"2.", true, 2.0f, 2}, {".5", true, 0.5f, 2},
        {"1e3", true, 1000.0f, 3}, {"1.5e-1,", true, 0.15f, 6}, // the character after is not checked
        {"1.5e", false, 0.0f, 0},  {"1.5e+", false, 0.0f, 0},         {".", false, 0.0f, 0}, {"  -", false, 0.0f, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const char* p     = c.text;
        float       value = 0.0f;
        EXPECT_EQ(CParser::GetFloat(p, value), c.ok);
        EXPECT_FLOAT_EQ(value, c.value);
        EXPECT_EQ(p - c.text, c.rest);
    }
}

TEST(Parser, SkipChar)
{
    const char* p = ",  x";
    // A character that does not match leaves the pointer where it is.
    CParser::SkipChar(p, ';', true);
    EXPECT_EQ(*p, ',');
    CParser::SkipChar(p, ',', false);
    EXPECT_EQ(*p, ' ');
    p = ",  x";
    // With true the blanks after the character are skipped too.
    CParser::SkipChar(p, ',', true);
    EXPECT_EQ(*p, 'x');
}
