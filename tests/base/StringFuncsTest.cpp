/*
 * Tests the C-style string helpers: compares, copies, searches, case mapping and path splitting.
 * Tables carry the ordinary cases, while buffers prefilled with a marker show how far a copy
 * writes. The case-blind compare gets an exhaustive run against protected memory, where a read
 * past the terminator's page crashes the test. Several expectations differ from the standard
 * functions of similar name, so they should not be adjusted to match those.
 */
#include "base/x_strfuncs.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
// Reduces a compare result to -1, 0 or 1, since the table states the order and not the size of the
// difference.
int Sign(int v) { return (v > 0) - (v < 0); }
} // namespace

TEST(StringFuncs, Compares)
{
    // With "abc" and "ABD", the exact compare stops at 'a' (97) against 'A' (65) and gives 1. The
    // case-blind one reaches C against D and gives -1, and with n = 2 it never gets there and
    // gives 0. In the '_' row, the unbounded case-blind form upper-cases and the bounded one
    // lower-cases, so their signs differ.
    struct Case
    {
        const char* a;
        const char* b;
        int         n; // for the bounded forms
        int         cmp, ncmp, icmp, nicmp;
    } cases[] = {
        {"", "", 5, 0, 0, 0, 0},
        {"abc", "abc", 9, 0, 0, 0, 0},
        {"abc", "abd", 2, -1, 0, -1, 0},
        {"abc", "ABD", 2, 1, 1, -1, 0},
        {"abc", "ABC", 3, 1, 1, 0, 0},
        {"ab", "abc", 3, -1, -1, -1, -1},
        {"abc", "ab", 0, 1, 0, 1, 0},
        // '_' lies between 'Z' and 'a': upper-casing puts it after letters,
        // lower-casing before them.
        {"_", "a", 1, -1, -1, 1, -1},
        // Bytes compare as signed chars.
        {"\xE9", "e", 1, -1, -1, -1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(Sign(x_strcmp(c.a, c.b)), c.cmp);
        EXPECT_EQ(Sign(x_strncmp(c.a, c.b, c.n)), c.ncmp);
        EXPECT_EQ(Sign(x_stricmp(c.a, c.b)), c.icmp);
        EXPECT_EQ(Sign(x_strnicmp(c.a, c.b, c.n)), c.nicmp);
    }
    EXPECT_EQ(x_strcmp("a", "c"), 'a' - 'c');
}

// The case-blind compare reads 16 bytes at a time: each length, with the
// first difference (of case only, or of letter, or an end) at each place,
// and with the strings ending on the last byte before an unreadable page.
TEST(StringFuncs, CaseBlindCompareAtEveryPlaceAndPageEnd)
{
    const size_t page  = (size_t)sysconf(_SC_PAGESIZE);
    // Four pages, with the second and fourth made unreadable below, give each string its own guard
    // directly behind it.
    char*        pages = (char*)mmap(nullptr, 4 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(mprotect(pages + page, page, PROT_NONE), 0);
    ASSERT_EQ(mprotect(pages + 3 * page, page, PROT_NONE), 0);
    // Forty characters span more than two 16-byte blocks. The last four are the direct neighbours
    // of the letter ranges, which a wrong range check would change.
    const std::string base = "data\\levels\\menus\\begin\\BEGIN_01.atr@[`{";
    for (size_t len = 0; len <= base.size(); ++len)
        for (size_t at = 0; at <= len; ++at)
            for (int kind = 0; kind < 3; ++kind)
            {
                // b starts as the upper-cased copy of a, so kind 2, or a place at the very end,
                // leaves a difference of case only and the result must be 0.
                std::string a = base.substr(0, len), b = a;
                for (char& c : b)
                    c = (char)x_toupper(c);
                int want = 0;
                if (at < len && kind == 0)
                {
                    b[at] = '~'; // above every upper-cased byte but itself
                    // The exact difference of the upper-cased bytes is expected, not just its
                    // sign: 'd' against '~' gives 68 - 126 = -58.
                    want  = (signed char)x_toupper(a[at]) - '~';
                }
                else if (at < len && kind == 1)
                {
                    b.resize(at); // b ends first
                    want = (signed char)x_toupper(a[at]);
                }
                // Each ends against an unreadable page.
                char* pa = pages + page - (a.size() + 1);
                // The + 1 makes room for the terminator, which lands on the last readable byte.
                char* pb = pages + 3 * page - (b.size() + 1);
                std::memcpy(pa, a.c_str(), a.size() + 1);
                std::memcpy(pb, b.c_str(), b.size() + 1);
                ASSERT_EQ(x_stricmp(pa, pb), want) << a << " / " << b;
                // Swapping the arguments must negate the result exactly, so both parameters get
                // the shorter string in turn.
                ASSERT_EQ(x_stricmp(pb, pa), -want) << b << " / " << a;
            }
    munmap(pages, 4 * page);
}

TEST(StringFuncs, BoundedCopyPadsOrLeavesUnterminated)
{
    // One byte more than the limit of 5, so the last 'x' shows that padding stops at the limit.
    // When the source fills the limit, as "abcdef" does with 3, no terminator is written.
    char buf[6];
    std::memset(buf, 'x', sizeof buf);
    x_strncpy(buf, "ab", 5);
    EXPECT_EQ(0, std::memcmp(buf, "ab\0\0\0x", 6));

    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(x_strncpy(buf, "abcdef", 3), buf);
    EXPECT_EQ(0, std::memcmp(buf, "abcxxx", 6));

    unsigned short       wide[6];
    const unsigned short hi[] = {'h', 'i', 0x4E2D, 0};
    std::fill(std::begin(wide), std::end(wide), 0xFFFF);
    x_wstrncpy(wide, hi, 5);
    const unsigned short want[] = {'h', 'i', 0x4E2D, 0, 0, 0xFFFF};
    EXPECT_EQ(0, std::memcmp(wide, want, sizeof want));
    EXPECT_EQ(x_wstrlen(hi), 3);
}

TEST(StringFuncs, CopyAppendLength)
{
    char buf[16];
    EXPECT_EQ(x_strcpy(buf, ""), buf);
    EXPECT_EQ(x_strlen(buf), 0);
    x_strcat(buf, "ab");
    x_strcat(buf, "");
    EXPECT_EQ(x_strcat(buf, "cd"), buf);
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(x_strlen(buf), 4);
}

TEST(StringFuncs, Searches)
{
    const char* path = "a/b/c";
    EXPECT_EQ(x_strrchr(path, '/'), path + 3);
    EXPECT_EQ(x_strrchr(path, 0), path + 5);
    EXPECT_EQ(x_strrchr(path, 'x'), nullptr);

    EXPECT_EQ(x_strchr(path, '/'), path + 1);
    // Unlike x_strrchr above, x_strchr does not find the terminator, and it accepts a null text.
    EXPECT_EQ(x_strchr(path, 0), nullptr);
    EXPECT_EQ(x_strchr(nullptr, 'a'), nullptr);
    const char* accented = "t\xE9";
    EXPECT_EQ(x_strchr(accented, 0xE9), accented + 1);
    EXPECT_EQ(x_strchr(accented, 0x1E9), accented + 1) << "compared as a char";

    const unsigned short wide[] = {'a', 0x4E2D, 'b', 0};
    EXPECT_EQ(x_wstrchr(wide, 0x4E2D), wide + 1);
    EXPECT_EQ(x_wstrchr(wide, 'z'), nullptr);
    EXPECT_EQ(x_wstrchr(nullptr, 'a'), nullptr);

    const char* hay = "abcabd";
    EXPECT_EQ(x_strstr(hay, "abd"), hay + 3);
    EXPECT_EQ(x_strstr(hay, ""), hay);
    EXPECT_EQ(x_strstr(hay, "abde"), nullptr);
    EXPECT_EQ(x_strstr("", "a"), nullptr);
}

TEST(StringFuncs, CaseMappingTouchesOnlyAsciiLetters)
{
    char text[] = "Hello_World [09] @` \xE9\xC9";
    EXPECT_EQ(x_strtoupper(text), text);
    EXPECT_STREQ(text, "HELLO_WORLD [09] @` \xE9\xC9");
    x_strtolower(text);
    EXPECT_STREQ(text, "hello_world [09] @` \xE9\xC9");
    EXPECT_EQ(x_toupper('q'), 'Q');
    EXPECT_EQ(x_tolower('Q'), 'q');
    EXPECT_EQ(x_toupper('{'), '{');
    EXPECT_EQ(x_tolower(0xC9), 0xC9);
}

TEST(StringFuncs, SplitPath)
{
    // The drive keeps its colon, the directory its last separator and the extension its dot, so
    // the four parts join back into the path. Only a dot after the last separator starts an
    // extension: "a.b/c" has none.
    struct Case
    {
        const char* path;
        const char* drive;
        const char* dir;
        const char* fname;
        const char* ext;
    } cases[] = {
        {"c:\\dir\\name.ext", "c:", "\\dir\\", "name", ".ext"},
        {"a.b/c", "", "a.b/", "c", ""},
        {"file.tar.gz", "", "", "file.tar", ".gz"},
        {"dir/sub\\", "", "dir/sub\\", "", ""},
        {"", "", "", "", ""},
        {"c:name", "c:", "", "name", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        char drive[256], dir[256], fname[256], ext[256];
        x_splitpath(c.path, drive, dir, fname, ext);
        EXPECT_STREQ(drive, c.drive);
        EXPECT_STREQ(dir, c.dir);
        EXPECT_STREQ(fname, c.fname);
        EXPECT_STREQ(ext, c.ext);
    }
    char ext[256];
    x_splitpath("x/y.z", nullptr, nullptr, nullptr, ext);
    EXPECT_STREQ(ext, ".z");
}

TEST(StringFuncs, SplitPathCutsLongPartsAt255)
{
    // The directory has 301 characters with its separator and the name 400. Each is cut to 255,
    // which with the terminator fills a 256-byte array, and the extension is still found behind
    // the cut name.
    std::string dir(300, 'd');
    std::string path = dir + "/" + std::string(400, 'n') + ".e";
    char        outDir[256], outName[256], outExt[256];
    x_splitpath(path.c_str(), nullptr, outDir, outName, outExt);
    EXPECT_EQ(std::strlen(outDir), 255u);
    EXPECT_EQ(std::strlen(outName), 255u);
    EXPECT_STREQ(outExt, ".e");
}
