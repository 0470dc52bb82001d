/*
 * Fixes the exact text, count and cut-off behaviour of the engine's formatter, including where it
 * departs from the C library. Tables of format, value and expected text run through Format, which
 * uses the unbounded x_vsprintf; Bounded does the same for x_vsnprintf and leaves the buffer to
 * the caller. The Diagnostics tests then follow messages from x_printf, Log, Warn, Fatal and
 * x_DataWarning to a print capture or a warning report. Both hooks are global, so a test that
 * installs one has to see it removed again.
 */
#include "base/x_printf.h"
#include "base/x_stdio.h"
#include "support/ArenaBuffer.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Formats with x_vsprintf and checks the returned count against the text.
std::string Format(const char* format, ...)
{
    // x_vsprintf is given no size, so this must hold the longest result. The largest double with
    // 126 decimals needs 436 characters and a terminator.
    char    buffer[2048];
    va_list arguments;
    va_start(arguments, format);
    int n = x_vsprintf(buffer, format, arguments);
    va_end(arguments);
    EXPECT_EQ(n, (int)std::strlen(buffer)) << format;
    return buffer;
}

// Returns the count unchecked and leaves the buffer with the caller, so that tests can look at the
// bytes beyond the limit. With size 0 there is no terminator to measure against.
int Bounded(char* buffer, int size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int n = x_vsnprintf(buffer, size, format, arguments);
    va_end(arguments);
    return n;
}

struct IntCase
{
    const char* format;
    int         value;
    const char* expected;
};

// Sign and prefix count toward the width but not toward the precision: "%#08x" of 255 fills eight
// places as 0x0000ff, while "%#.4x" gives four digits after the 0x. The short flag keeps the low
// 16 bits, so 0x18000 becomes 0x8000, which is -32768. In "%#.3o" the precision already supplies a
// leading zero and '#' adds no other. An unknown conversion letter prints as itself, and a lone
// '%' at the end prints nothing.
const IntCase kIntCases[] = {
    {"%5d", 42, "   42"},
    {"%-5d", 42, "42   "},
    {"%05d", 42, "00042"},
    {"%+d", 5, "+5"},
    {"% d", 5, " 5"},
    {"% +d", 5, "+5"},
    {"%+ d", 5, "+5"},
    {"%d", 0, "0"},
    {"%.0d", 0, ""},
    {"%3.0d|", 0, "   |"},
    {"%d", -1, "-1"},
    {"%d", INT_MIN, "-2147483648"},
    {"%d", INT_MAX, "2147483647"},
    {"%+d", -7, "-7"},
    {"%.5d", -42, "-00042"},
    {"%08.3d", 42, "     042"},  // a precision turns zero padding off
    {"%-08d|", 42, "42      |"}, // left adjust wins over zero padding
    {"%08d", -42, "-0000042"},
    {"%+05d", 42, "+0042"},
    {"%i", 123, "123"},
    {"%D", -5, "-5"},
    {"%ld", -5, "-5"},
    {"%qd", -5, "-5"},
    {"%hd", 65535, "-1"},
    {"%hd", 0x18000, "-32768"},
    {"%hi", 0x1002A, "42"},
    {"%hu", 65537, "1"},
    {"%hD", 65535, "65535"}, // 'D' is long: the short flag does not apply
    {"%u", -1, "4294967295"},
    {"%+u", 5, "5"},
    {"% u", 5, "5"},
    {"%U", 7, "7"},
    {"%x", 255, "ff"},
    {"%X", 255, "FF"},
    {"%x", -1, "ffffffff"},
    {"%hx", -1, "ffff"},
    {"%#x", 255, "0xff"},
    {"%#X", 255, "0XFF"},
    {"%#x", 0, "0"},
    {"%#08x", 255, "0x0000ff"},
    {"%#8x", 255, "    0xff"},
    {"%-#8x|", 255, "0xff    |"},
    {"%#.4x", 255, "0x00ff"},
    {"%o", 8, "10"},
    {"%#o", 8, "010"},
    {"%#o", 0, "0"},
    {"%#.3o", 8, "010"},
    {"%o", -1, "37777777777"},
    {"%c", 'A', "A"},
    {"%3c", 'A', "  A"},
    {"%-3c|", 'A', "A  |"},
    {"%%", 0, "%"},
    {"%y", 0, "y"},
    {"a%", 0, "a"},
};

TEST(Printf, IntegerConversions)
{
    for (const IntCase& c : kIntCases)
        EXPECT_EQ(Format(c.format, c.value), c.expected) << c.format << " with " << c.value;
}

TEST(Printf, ArgumentWidthAndPrecision)
{
    EXPECT_EQ(Format("%5d|%-5d|%05d", 42, 42, 42), "   42|42   |00042");
    EXPECT_EQ(Format("%*d|", 5, 42), "   42|");
    // A negative width argument means left adjustment in a field of its absolute size.
    EXPECT_EQ(Format("%*d|", -5, 42), "42   |");
    EXPECT_EQ(Format("%.*d", 3, 7), "007");
    EXPECT_EQ(Format("%.*d", -1, 0), "0"); // negative: no precision
    EXPECT_EQ(Format("%.d", 0), "");       // '.' alone is precision 0
    // The arguments are taken in the order width, precision, value.
    EXPECT_EQ(Format("%*.*f", 9, 2, 1.5), "     1.50");
}

// Engine memory prints as its 32-bit address, as on the console; anything
// else (code, the host's own memory) in full, so that no two pointers print
// alike.
TEST(Printf, Pointers)
{
    ArenaBuffer<u8> engine(64);
    char            address[16];
    // The expected text comes from the host's own snprintf, because the arena address is not known
    // beforehand.
    std::snprintf(address, sizeof address, "%08x", HOST_Addr(engine.data() + 40));
    EXPECT_EQ(Format("%p", engine.data() + 40), address);
    EXPECT_EQ(Format("%10p|", engine.data() + 40), std::string("  ") + address + "|");
    EXPECT_EQ(Format("%p", HOST_Ptr(0xDEADBEEFu)), "deadbeef");
    // An explicit precision replaces the usual eight digits.
    EXPECT_EQ(Format("%.4p", HOST_Ptr(0x12)), "0012");
    EXPECT_EQ(Format("%p", (void*)nullptr), "00000000");

    int  local = 0;
    char full[32];
    // One stack address and one code address stand for pointers outside the arena.
    for (const void* outside : {(const void*)&local, (const void*)&Format})
    {
        // The full form is only expected outside the arena, so a pointer inside it would make the
        // checks below meaningless.
        ASSERT_FALSE(HOST_InArena(outside));
        std::snprintf(full, sizeof full, "%016llx", (unsigned long long)reinterpret_cast<uintptr_t>(outside));
        EXPECT_EQ(Format("%p", outside), full);
        // Sixteen digits in a field of 18 leave two spaces in front.
        EXPECT_EQ(Format("%18p|", outside), std::string("  ") + full + "|");
    }
}

TEST(Printf, Strings)
{
    EXPECT_EQ(Format("%s", "abc"), "abc");
    // The precision is an upper limit on the characters taken; "%.10s" does not pad a shorter
    // string.
    EXPECT_EQ(Format("%.2s", "abc"), "ab");
    EXPECT_EQ(Format("%.10s", "abc"), "abc");
    EXPECT_EQ(Format("%.0s|", "abc"), "|");
    EXPECT_EQ(Format("%5s|%-5s|", "ab", "cd"), "   ab|cd   |");
    EXPECT_EQ(Format("[%s]", ""), "[]");
    EXPECT_EQ(Format("%s", (const char*)nullptr), "(null)"); // not a crash
    EXPECT_EQ(Format("%s=%d,%c", "k", 3, 'z'), "k=3,z");
}

TEST(Printf, CountStoredByN)
{
    int   n     = -1;
    short h     = -1;
    int   after = -1;
    // %n prints nothing and stores the count so far: 2 after "ab", 4 after "cd", and 9 once %5d
    // has added five characters, padding included.
    EXPECT_EQ(Format("ab%ncd%hn%5d%n", &n, &h, 7, &after), "abcd    7");
    EXPECT_EQ(n, 2);
    EXPECT_EQ(h, 4);
    EXPECT_EQ(after, 9);

    // The high half of an int stays untouched by %hn.
    int wide = 0x7FFF0000;
    // A store of a whole int would leave 3. The cast reaches the low half because the host is
    // little-endian.
    Format("abc%hn", (short*)&wide);
    EXPECT_EQ(wide, 0x7FFF0003);
}

struct FloatCase
{
    const char* format;
    double      value;
    const char* expected;
};

const double kInfDouble = std::numeric_limits<double>::infinity();
const double kNaN       = std::numeric_limits<double>::quiet_NaN();

// Precision 0 keeps the decimal point, so 3.0 prints as "3.". Ties round up: 0.125 is exact in
// binary and gives 0.13. %E and %G print a small 'e', and %G stays exponential where %g picks a
// notation. Zero padding goes between sign and digits, as in "-001.234e+03", which is 12 wide.
const FloatCase kFloatCases[] = {
    // Fixed notation.
    {"%f", 1.5, "1.500000"},
    {"%f", 0.0, "0.000000"},
    {"%.0f", 3.0, "3."},
    {"%8.3f", -1.5, "  -1.500"},
    {"%08.3f", -1.5, "-001.500"},
    {"%+f", -2.0, "-2.000000"},
    {"%+f", 2.0, "+2.000000"},
    {"% f", 2.0, "2.000000"}, // ' ' has no effect on floating point
    {"%+8.2f", 1.5, "   +1.50"},
    {"%+08.2f", 1.5, "+0001.50"},
    {"%.2f", 0.125, "0.13"}, // half up, not half even
    {"%.1f", 0.25, "0.3"},
    {"%.0f", 0.5, "1."},
    {"%.0f", 2.5, "3."},
    {"%.3f", 9.9996, "10.000"}, // rounding carries into the integer part
    {"%5.1f", 9.96, " 10.0"},
    {"%.2f", 2.675, "2.67"}, // 2.675 is just below the half in binary
    {"%f", -0.000001, "-0.000001"},
    {"%f", 2147483647.0, "2147483647.000000"},
    {"%.0f", 4294967296.0, "4294967296."},
    {"%.2f", 1e10, "10000000000.00"},
    {"%.1f", 1e20, "100000000000000000000.0"},
    {"%.3f", 123.0005, "123.001"},
    // Exponential notation.
    {"%e", 12345.678, "1.234568e+04"},
    {"%E", 12345.678, "1.234568e+04"},
    {"%e", 0.0, "0.000000e+00"},
    {"%e", -1.5, "-1.500000e+00"},
    {"%e", 1.0, "1.000000e+00"},
    {"%e", 0.001, "1.000000e-03"},
    {"%.0e", 12345.0, "1.e+04"},
    {"%.2e", 9.999, "1.00e+01"}, // leading digit carries to 10
    {"%e", 1e100, "1.000000e+100"},
    {"%12.3e", 1234.0, "   1.234e+03"},
    {"%-12.3e|", 1234.0, "1.234e+03   |"},
    {"%012.3e", -1234.0, "-001.234e+03"},
    {"%+.1e", 2.0, "+2.0e+00"},
    {"%G", 0.5, "5.000000e-01"},
    {"%.0G", 5.0, "5.0e+00"}, // precision 0 taken as 1
    // 'g': fixed when 0.0001 <= value < 10^precision, trailing zeros removed.
    {"%g", 0.5, "0.5"},
    {"%g", 100000.0, "100000"},
    {"%g", 1e-05, "1e-05"},
    {"%g", 0.0, "0"},
    {"%g", 1.5, "1.5"},
    {"%g", -2.5, "-2.5"},
    {"%g", 100.0, "100"},
    {"%g", 0.0001, "0.0001"},
    {"%g", 123456.7, "123457"},
    {"%g", 1234567.0, "1.23457e+06"},
    {"%g", 1e6, "1e+06"},
    {"%g", 1.5e-7, "1.5e-07"},
    {"%g", 123456789.0, "1.23457e+08"},
    {"%.3g", 3.14159, "3.14"},
    {"%.3g", 2.996, "3"},        // the cut fraction carries into the integer
    {"%g", 999999.5, "1000000"}, // the carry prepends a digit
    {"%g", 0.123456, ".123456"}, // a full fraction leaves out the zero
    {"%10g", 0.123456, "  0.123456"},
    {"%10g", 1.5, "       1.5"},
    {"%-6g|", 2.0, "2     |"},
    {"%8g", 123456.789, "123456.79"}, // the width raises the digits kept
    {"%.0g", 0.0, "0"},
    // Infinity and not-a-number: no padding, no '+'.
    {"%f", kInfDouble, "Inf"},
    {"%f", -kInfDouble, "-Inf"},
    {"%10e", kInfDouble, "Inf"},
    {"%+g", kInfDouble, "Inf"},
    {"%f", kNaN, "NaN"},
    {"%-8g|", kNaN, "NaN|"},
};

TEST(Printf, FloatConversions)
{
    for (const FloatCase& c : kFloatCases)
        EXPECT_EQ(Format(c.format, c.value), c.expected) << c.format << " with " << c.value;
}

TEST(Printf, FloatCountIncludesPadding)
{
    char buffer[32];
    // Five characters padded to eight, and the bar makes 9.
    EXPECT_EQ(x_sprintf(buffer, "%-8.3f|", 1.5), 9);
    EXPECT_STREQ(buffer, "1.500   |");
    // Both L and l read a plain double here, where the C library would expect a long double for
    // %Lf. Two texts of eight characters and a space make 17.
    EXPECT_EQ(x_sprintf(buffer, "%Lf %lf", 1.0, 2.0), 17);
}

TEST(Printf, PrecisionIsCappedAt126)
{
    std::string text = Format("%.200f", 0.0);
    // Of the 200 decimals asked for, 126 are printed.
    EXPECT_EQ(text, "0." + std::string(126, '0'));
    EXPECT_EQ(Format("%.126f", 0.0), text);
}

TEST(Printf, ExtremeDoublesStayInsideTheirBuffers)
{
    std::string big = Format("%f", 1.7976931348623157e308);
    // The largest double has 309 integer digits; the point and six decimals add 7.
    EXPECT_EQ(big.size(), 309u + 7u);
    EXPECT_EQ(big.substr(0, 3), "179");
    EXPECT_EQ(big.substr(big.size() - 7), ".000000");
    EXPECT_EQ(Format("%.126f", 1.7976931348623157e308).size(), 309u + 127u);
    EXPECT_EQ(Format("%e", 1.7976931348623157e308).substr(0, 4), "1.79");
    // This is the smallest denormal double, and the value in the %g check below is the smallest
    // normal one.
    EXPECT_EQ(Format("%.2e", 4.9406564584124654e-324), "4.94e-324");
    EXPECT_EQ(Format("%g", 2.2250738585072014e-308), "2.22507e-308");
}

TEST(Printf, BoundedFormattingCutsTheText)
{
    char buffer[16];
    std::memset(buffer, '#', sizeof(buffer));
    // The size includes the terminator, and the result is the number of characters stored, not the
    // full length as with the C library's vsnprintf.
    EXPECT_EQ(Bounded(buffer, 5, "abcdefgh"), 4);
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_EQ(buffer[5], '#');

    std::memset(buffer, '#', sizeof(buffer));
    // The padding alone fills the buffer, so neither the number nor the string shows up.
    EXPECT_EQ(Bounded(buffer, 8, "%100d|%s", 1, "tail"), 7);
    EXPECT_STREQ(buffer, "       ");
    EXPECT_EQ(buffer[8], '#');

    EXPECT_EQ(Bounded(buffer, 6, "%e", 12345.678), 5);
    EXPECT_STREQ(buffer, "1.234");

    EXPECT_EQ(Bounded(buffer, 1, "abc"), 0);
    EXPECT_STREQ(buffer, "");

    buffer[0] = '#';
    // With size 0 not even a terminator is written.
    EXPECT_EQ(Bounded(buffer, 0, "abc"), 0);
    EXPECT_EQ(buffer[0], '#');

    // %n still sees the full length of the text that was cut.
    int n = 0;
    EXPECT_EQ(Bounded(buffer, 4, "abcdef%n", &n), 3);
    EXPECT_EQ(n, 6);

    // A huge width costs no time once the buffer is full.
    EXPECT_EQ(Bounded(buffer, 4, "%*d", INT_MAX, 1), 3);
    // INT_MIN has no positive counterpart in an int, so the negated width must not overflow. As a
    // negative width it adjusts left, which puts the 1 first.
    EXPECT_EQ(Bounded(buffer, 4, "%*d", INT_MIN, 1), 3);
    EXPECT_STREQ(buffer, "1  ");
}

// What x_printf was asked to print while the capture is installed.
std::string g_Printed;
// Counted apart from the text, so that a call with an empty string would show too.
int         g_PrintCalls = 0;
// Appends, so a test that looks at one message at a time has to clear g_Printed in between.
void        CapturePrint(const char* text)
{
    g_Printed += text;
    ++g_PrintCalls;
}

// Installs the capture afresh for each test and takes it out afterwards, so that later tests do
// not print into g_Printed.
class Diagnostics : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Printed.clear();
        g_PrintCalls = 0;
        x_SetPrintCapture(CapturePrint);
    }
    void TearDown() override { x_SetPrintCapture(nullptr); }
};

TEST_F(Diagnostics, ShippedBuildPrintsNothing)
{
    // SetUp has just installed the capture; without it the calls below have nowhere to print.
    x_SetPrintCapture(nullptr);
    EXPECT_EQ(x_printf("%d", 5), 0);
    EXPECT_EQ(x_printfxy(10, 20, "%s", "abc"), 0);
    Log("a");
    Warn("b");
    Fatal("c"); // returns to its caller
    EXPECT_EQ(g_PrintCalls, 0);
}

TEST_F(Diagnostics, CaptureSeesWhatWouldBePrinted)
{
    // The result is 0 even when the text reaches the capture.
    EXPECT_EQ(x_printf("x=%d", 5), 0);
    EXPECT_EQ(g_Printed, "x=5");

    // Log passes its text on unchanged, while Warn and Fatal add a prefix and a newline.
    struct
    {
        void (*print)(const char*, ...);
        const char* expected;
    } const kCases[] = {
        {Log, "load 3 of file.ani"},
        {Warn, "WARNING: load 3 of file.ani\n"},
        {Fatal, "FATAL: load 3 of file.ani\n"},
    };
    for (const auto& c : kCases)
    {
        g_Printed.clear();
        c.print("load %d of %s", 3, "file.ani");
        EXPECT_EQ(g_Printed, c.expected);
    }
}

// Printing ends after start-up, so with a warning report installed (the
// game's log) Fatal and the readers' refusals go there instead, one line each.
TEST_F(Diagnostics, WithAWarningReportFatalAndDataWarningsGoToIt)
{
    // Static because the report is a plain function pointer: the lambda may not capture, but it
    // can name a static. The contents outlive the test, hence the clear before use.
    static std::vector<std::string> s_Reported;
    s_Reported.clear();
    x_SetWarningReport([](const char* text) { s_Reported.push_back(text); });
    Fatal("load %d of %s", 3, "file.ani");
    // The trailing newline is dropped for the report; text without one arrives unchanged.
    x_DataWarning("Morph (%s) has no STRM form\n", "a.mrp");
    x_DataWarning("no newline");
    // TearDown removes only the print capture, so the report has to be removed here.
    x_SetWarningReport(nullptr);
    EXPECT_EQ(s_Reported,
              (std::vector<std::string>{"FATAL: load 3 of file.ani", "Morph (a.mrp) has no STRM form", "no newline"}));
    EXPECT_EQ(g_Printed, "");

    // Without one they print as they are.
    x_DataWarning("Morph (%s) has no STRM form\n", "a.mrp");
    EXPECT_EQ(g_Printed, "Morph (a.mrp) has no STRM form\n");
}

TEST_F(Diagnostics, OverlongMessagesAreCutTo1023Characters)
{
    std::string longText(5000, 'x');
    // The limit applies to the formatted message, which loses "END"; the prefix and newline are
    // added outside it.
    Fatal("%s%s", longText.c_str(), "END");
    EXPECT_EQ(g_Printed, "FATAL: " + std::string(1023, 'x') + "\n");

    g_Printed.clear();
    Log("%s", longText.c_str());
    EXPECT_EQ(g_Printed, std::string(1023, 'x'));

    g_Printed.clear();
    // x_printf has a larger limit of 4095 characters, and 5000 is long enough to exceed both.
    x_printf("%s", longText.c_str());
    EXPECT_EQ(g_Printed, std::string(4095, 'x'));
}
} // namespace
