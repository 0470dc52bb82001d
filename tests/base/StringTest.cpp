/*
 * Tests the string class, its owning list and the allocation statistics. A string is a single
 * pointer to its text, and empty strings without a block share one static representation, so many
 * checks compare addresses and capacities and not just contents. Growth follows one rule, the
 * requested length plus ten, from which the expected capacities derive. The statistics and their
 * print function are static, so tests that change them put them back.
 */
#include "base/x_std_statistics.h"
#include "base/x_string.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using x_std::string;

namespace
{
const string::size_type npos = string::npos;

TEST(String, EmptyStringsShareOneRepresentation)
{
    // The last one starts at offset 3 of a three-letter text, so nothing is left to copy and it
    // too must use the shared data.
    string a, b((const char*)nullptr), c(""), d(a), e(string("abc"), 3, 5);
    for (string* s : {&a, &b, &c, &d, &e})
    {
        EXPECT_EQ(s->x_data(), string::m_EmptyData);
        EXPECT_EQ(s->capacity(), 0u);
        EXPECT_STREQ(s->c_str(), "");
    }
    // None of these edits may write to the shared data or give the string a block of its own; a
    // stray write would show up in every other empty string.
    a.clear();
    a.resize(0);
    a.x_trim_right(3);
    a.x_to_upper();
    a.erase(0, 2);
    EXPECT_EQ(a.x_data(), string::m_EmptyData);
    EXPECT_EQ(string::m_EmptyString.length, 0u);
    EXPECT_EQ(string::m_EmptyString.capacity, 0u);
    EXPECT_EQ(string::m_EmptyData[0], 0);
}

TEST(String, GrowsByTheRequestPlusTen)
{
    string s;
    // 5 + 10 = 15. The fifteen appends then fit without moving the text, and the sixteenth asks
    // for 16 and gets 26.
    s.reserve(5);
    EXPECT_EQ(s.capacity(), 15u);
    const char* block = s.c_str();
    for (int i = 0; i < 15; ++i)
        s += 'a';
    EXPECT_EQ(s.c_str(), block);
    EXPECT_EQ(s.capacity(), 15u);
    s += 'b';
    EXPECT_EQ(s.capacity(), 26u);
    EXPECT_EQ(s, "aaaaaaaaaaaaaaab");

    // One character at a time reallocates every eleven characters.
    string t;
    // The blocks are taken at lengths 1, 12 and 23, with capacities 11, 22 and 33, so 33 appends
    // move the text three times.
    int    reallocations = 0;
    for (int i = 0; i < 33; ++i)
    {
        const char* before = t.c_str();
        t += 'x';
        reallocations += t.c_str() != before;
    }
    EXPECT_EQ(reallocations, 3);
    EXPECT_EQ(t.capacity(), 33u);

    // reserve never shrinks; reserve(0) releases only an empty string.
    t.reserve(4);
    EXPECT_EQ(t.capacity(), 33u);
    // The text is not empty, so this changes nothing; after clear the same call gives the block
    // back.
    t.reserve(0);
    EXPECT_EQ(t.length(), 33u);
    t.clear();
    t.reserve(0);
    EXPECT_EQ(t.x_data(), string::m_EmptyData);
}

TEST(String, AssignmentReusesABlockThatIsBigEnough)
{
    string            s("a much longer text than the next");
    const char*       block    = s.c_str();
    string::size_type capacity = s.capacity();
    s                          = string("short");
    EXPECT_EQ(s, "short");
    EXPECT_EQ(s.c_str(), block);
    EXPECT_EQ(s.capacity(), capacity);
    // As long as the first text, so it fits only because the short assignment kept the full
    // capacity.
    s = "the same length as the original!";
    EXPECT_EQ(s.c_str(), block);

    s = string(""); // clears, keeps the block
    EXPECT_EQ(s.c_str(), block);
    EXPECT_EQ(s.length(), 0u);
    s = (const char*)nullptr; // releases it
    EXPECT_EQ(s.x_data(), string::m_EmptyData);

    // The null assignment left no block, so one character takes a new one of 1 + 10 = 11.
    s = 'q';
    EXPECT_EQ(s, "q");
    EXPECT_EQ(s.capacity(), 11u);
    s.assign("xyzzy", 3);
    EXPECT_EQ(s, "xyz");
    s.assign(4, '-');
    EXPECT_EQ(s, "----");
    s.assign("", 0);
    EXPECT_EQ(s, "");

    s                         = "abcdef";
    const x_std::string& self = s;
    s                         = self; // self-assignment
    EXPECT_EQ(s, "abcdef");
    // The source lies inside the block being written, so the copy has to cope with overlap and
    // must not release the block first.
    s = s.c_str() + 2; // from its own characters
    EXPECT_EQ(s, "cdef");

    string a("left"), b("right");
    a.swap(b);
    EXPECT_EQ(a, "right");
    EXPECT_EQ(b, "left");
}

TEST(String, SubstringsClampToTheText)
{
    // Start and count are both clamped: {4, 10} has two characters left and gives "ef", and {9, 1}
    // starts past the end and gives an empty string. std::string would throw for that start.
    string s("abcdef");
    struct
    {
        string::size_type pos, n;
        const char*       expected;
    } const kCases[] = {
        {2, npos, "cdef"}, {0, 3, "abc"}, {4, 10, "ef"}, {6, 1, ""}, {9, 1, ""}, {1, 0, ""}, {0, npos, "abcdef"},
    };
    for (const auto& c : kCases)
    {
        EXPECT_EQ(s.substr(c.pos, c.n), c.expected) << c.pos << "," << c.n;
        EXPECT_EQ(string(s, c.pos, c.n), c.expected) << c.pos << "," << c.n;
    }
    EXPECT_EQ(s.x_right(2), "ef");
    EXPECT_EQ(s.x_right(10), "abcdef");
    EXPECT_EQ(s.x_right(0), "");
    std::string longText(150, 'z');
    EXPECT_EQ(string(longText.c_str()).substr(1).length(), 149u);
}

TEST(String, EditingOperations)
{
    // Each edit runs on a fresh "abcdef". A position equal to the length is valid, so insert at 6
    // appends, while 7 changes nothing. The second argument of append depends on the first: with a
    // string it is a start, so ("123", 1) adds "23"; with a plain text it is a count, so ("xyz",
    // 2) adds "xy". The rows that pass the string's own characters check that the source survives
    // while the text is moved.
    struct
    {
        const char* name;
        void (*edit)(string&);
        const char* expected;
    } const kCases[] = {
        {"erase to end", [](string& s) { s.erase(2, npos); }, "ab"},
        {"erase middle", [](string& s) { s.erase(1, 2); }, "adef"},
        {"erase past end", [](string& s) { s.erase(4, 100); }, "abcd"},
        {"erase beyond", [](string& s) { s.erase(7, 1); }, "abcdef"},
        {"insert string", [](string& s) { s.insert(3, string("XY")); }, "abcXYdef"},
        {"insert part", [](string& s) { s.insert(0, string("0123"), 1, 2); }, "12abcdef"},
        {"insert at end", [](string& s) { s.insert(6, "!"); }, "abcdef!"},
        {"insert beyond", [](string& s) { s.insert(7, "!"); }, "abcdef"},
        {"insert chars", [](string& s) { s.insert(1, 3, '.'); }, "a...bcdef"},
        {"insert itself", [](string& s) { s.insert(2, s); }, "ababcdefcdef"},
        {"insert own tail", [](string& s) { s.insert(0, s.c_str() + 4); }, "efabcdef"},
        {"append part", [](string& s) { s.append(string("123"), 1); }, "abcdef23"},
        {"append count", [](string& s) { s.append("xyz", 2); }, "abcdefxy"},
        {"append chars", [](string& s) { s.append(2, '#'); }, "abcdef##"},
        {"append itself", [](string& s) { s += s; }, "abcdefabcdef"},
        {"append own chars", [](string& s) { s += s.c_str() + 3; }, "abcdefdef"},
        {"append nothing", [](string& s) { s.append("xyz", 0).append(string("q"), 1); }, "abcdef"},
        {"replace longer", [](string& s) { s.replace(1, 2, 4, '*'); }, "a****def"},
        {"replace shorter", [](string& s) { s.replace(1, 4, 1, '*'); }, "a*f"},
        {"replace clamped", [](string& s) { s.replace(4, 99, 1, '*'); }, "abcd*"},
        {"trim left", [](string& s) { s.x_trim_left(2); }, "cdef"},
        {"trim right", [](string& s) { s.x_trim_right(2); }, "abcd"},
        {"trim right all", [](string& s) { s.x_trim_right(9); }, ""},
        {"resize longer", [](string& s) { s.resize(8, '_'); }, "abcdef__"},
        {"resize shorter", [](string& s) { s.resize(3); }, "abc"},
        {"x_resize", [](string& s) { s.x_resize(4); }, "abcd"},
        {"upper",
         [](string& s)
         {
             s = "aZ_z{@";
             s.x_to_upper();
         },
         "AZ_Z{@"},
        {"lower",
         [](string& s)
         {
             s = "Az_Z[`";
             s.x_to_lower();
         },
         "az_z[`"},
    };
    for (const auto& c : kCases)
    {
        string s("abcdef");
        c.edit(s);
        EXPECT_EQ(s, c.expected) << c.name;
        EXPECT_EQ(s.length(), std::string(c.expected).size()) << c.name;
        // The comparison alone could miss a terminator that an edit failed to move along with the
        // length.
        EXPECT_EQ(s.c_str()[s.length()], 0) << c.name;
    }
}

TEST(String, SearchesReportNposWhenAbsent)
{
    // The indexes are a0 .1 b2 .3 c4 a5 b6. For rfind the position is the last allowed start, so
    // "ab" from 4 misses the match at 5. Searching for an empty text gives npos, where std::string
    // would give the start position. An empty or null set excludes nothing, so find_first_not_of
    // returns its start, unless that is already the end.
    string s("a.b.cab");
    struct
    {
        string::size_type got, expected;
    } const kCases[] = {
        {s.find("ab"), 5},
        {s.find("b", 3), 6},
        {s.find("b", 7), npos},
        {s.find("zz"), npos},
        {s.find(""), npos},
        {s.find(nullptr), npos},
        {string().find("a"), npos},
        {s.find("cabx"), npos},
        {s.rfind('.'), 3},
        {s.rfind('.', 2), 1},
        {s.rfind('a', 0), 0},
        {s.rfind('z'), npos},
        {string().rfind('a'), npos},
        {s.rfind("b."), 2},
        {s.rfind("ab", 4), npos},
        {s.rfind("a.b.cab"), 0},
        {s.find_last_of("cb"), 6},
        {s.find_last_of(".", 2), 1},
        {s.find_last_of("xyz"), npos},
        {s.find_first_not_of("a."), 2},
        {s.find_first_not_of("abc."), npos},
        {s.find_first_not_of(nullptr, 3), 3},
        {s.find_first_not_of("", 4), 4},
        {s.find_first_not_of("x", 7), npos},
    };
    // The searches already ran while the table was built, so a failure is identified by its row,
    // counted from 0.
    for (size_t i = 0; i < sizeof(kCases) / sizeof(kCases[0]); ++i)
        EXPECT_EQ(kCases[i].got, kCases[i].expected) << "case " << i;
}

TEST(String, Comparisons)
{
    string empty, abc("abc"), ab("ab"), b("b");
    EXPECT_EQ(empty.compare((const char*)nullptr), 0);
    EXPECT_EQ(empty.compare(""), 0);
    EXPECT_EQ(empty.compare("x"), -1);
    EXPECT_EQ(abc.compare((const char*)nullptr), 1);
    EXPECT_EQ(abc.compare("abc"), 0);
    EXPECT_LT(abc.compare("abd"), 0);
    EXPECT_GT(abc.compare("ab"), 0);
    // Against a plain text, 0x80 counts as -128 and sorts below 0x7f. Between two strings it
    // counts as 128 and sorts above, as checked further down, so the two overloads order such
    // bytes in opposite ways.
    EXPECT_GT(string("\x7f").compare("\x80"), 0); // signed bytes

    EXPECT_EQ(empty.compare(empty), 0);
    EXPECT_EQ(empty.compare(ab), -1);
    EXPECT_EQ(ab.compare(empty), 1);
    // A prefix sorts first, but length decides only when the shared part is equal: "b" still sorts
    // above "abc".
    EXPECT_EQ(ab.compare(abc), -1);
    EXPECT_EQ(abc.compare(ab), 1);
    EXPECT_EQ(b.compare(abc), 1);
    EXPECT_EQ(abc.compare(string("abc")), 0);
    EXPECT_EQ(string("\x80").compare(string("\x7f")), 1); // unsigned bytes

    EXPECT_EQ(abc.compare(1, 2, "bc"), 0);
    EXPECT_EQ(abc.compare(1, 1, "bc"), -1);
    EXPECT_EQ(abc.compare(0, npos, "abc"), 0);
    EXPECT_EQ(abc.compare(3, 1, ""), 0);
    // A start past the end selects an empty part, which sorts below "a".
    EXPECT_EQ(abc.compare(9, 1, "a"), -1);

    EXPECT_TRUE(ab < abc);
    EXPECT_TRUE(abc != ab);
}

TEST(String, Concatenation)
{
    string a("left");
    EXPECT_EQ(a + "-right", "left-right");
    EXPECT_EQ("pre-" + a, "pre-left");
    EXPECT_EQ(a + a, "leftleft");
    EXPECT_EQ(a + (const char*)nullptr, "left");
    string both = a + "12345";
    EXPECT_EQ(both.capacity(), 19u); // one reservation: 9 + 10
    // Joining two empty texts must not allocate.
    EXPECT_EQ((string() + "").x_data(), string::m_EmptyData);
}

TEST(String, FormatCutsOverlongTexts)
{
    string s;
    s.x_format("%s=%d", "count", 12);
    EXPECT_EQ(s, "count=12");
    std::string longText(6000, 'w');
    // The result is cut at 5023 characters, so the last 977 are dropped and the string stays
    // usable.
    s.x_format("%s", longText.c_str());
    EXPECT_EQ(s.length(), 5023u);
    EXPECT_EQ(s, std::string(5023, 'w').c_str());
    s.x_format("");
    EXPECT_EQ(s, "");
}

TEST(StringList, CopiesAreDeepAndOwnTheirStrings)
{
    // The list takes over the strings passed to it, which is why the test creates them with new
    // and never deletes them.
    x_std::strings list;
    list.push_back(new string("one"));
    list.push_back(new string("two"));
    list.insert(1, new string("half"));
    list.insert(99, new string("end")); // clamped to the end
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list[1], "half");
    EXPECT_EQ(list[3], "end");

    x_std::strings copy(list);
    copy[0] = "changed";
    EXPECT_EQ(list[0], "one");
    x_std::strings assigned;
    assigned.push_back(new string("old"));
    // Replaces the old content, so the size becomes 4 and not 5. The edit on the next line must
    // not reach the source list.
    assigned = list;
    assigned[1] += "!";
    EXPECT_EQ(list[1], "half");
    EXPECT_EQ(assigned.size(), 4);

    EXPECT_EQ(list.find("two"), 2);
    // The search starts at index 1 and misses the match at 0. A negative start searches from the
    // beginning, and -1 means not found.
    EXPECT_EQ(list.find("one", 1), -1);
    EXPECT_EQ(list.find("end", -5), 3);
    EXPECT_EQ(list.find("none"), -1);

    // Indexes outside the list are ignored. After erase(1) the list holds one, two and end, and
    // the ranged erase then removes the last two although it asks for five.
    list.erase(9);
    list.erase(-1);
    EXPECT_EQ(list.size(), 4);
    list.erase(1);
    EXPECT_EQ(list[1], "two");
    list.erase(1, 5); // stops at the end
    EXPECT_EQ(list.size(), 1);
    list.pop_back();
    // The list is already empty here, and a further pop_back must do nothing.
    list.pop_back();
    EXPECT_TRUE(list.empty());
    copy.clear();
    EXPECT_EQ(copy.size(), 0);
}

TEST(String, PlacementNewConstructsInPlace)
{
    alignas(string) unsigned char storage[sizeof(string)];
    // The cast to the dummy type picks the matching placement form of new, which constructs in the
    // given storage. Nothing was allocated for the object itself, so the destructor is called by
    // hand and there is no delete.
    string*                       s = new ((x_std_PlacementNewDummy*)storage) string("placed");
    EXPECT_EQ((void*)s, (void*)storage);
    EXPECT_EQ(*s, "placed");
    s->~string();
    // One pointer leaves no room in the object for a length or capacity beside it.
    static_assert(sizeof(string) == sizeof(void*));
}

// The print function is a plain function pointer without a context argument, so the lines are
// gathered in a global that is cleared before each report.
std::vector<std::string> g_Lines;
void                     CollectLine(const char* line) { g_Lines.push_back(line); }

TEST(StringStatistics, ReportsPrintTheirLinesWithZeros)
{
    g_Lines.clear();
    x_std_statistics::print_allocator_statistics(CollectLine);
    // The zeros hold although earlier tests have built many strings, so ordinary string use does
    // not move these counters.
    const std::vector<std::string> kAllocator = {
        "-- x_std::allocator<> --",
        "calls: 0a(),0d(),0x_a(),0x_d() c",
        "sizes: 0a(),0d(),0x_a(),0x_d() b",
        "net calls: 0a-0d=0 c",
        "net size: 0a-0d=0 b",
        "-- all allocators --",
        "calls: 0a(),0d(),0x_a(),0x_d() c",
        "sizes: 0a(),0d(),0x_a(),0x_d() b",
        "net calls: 0a-0d=0 c",
        "net size: 0a-0d=0 b",
        "fast: 0c in reserve: 0 b",
    };
    EXPECT_EQ(g_Lines, kAllocator);

    g_Lines.clear();
    x_std_statistics::print_string_statistics(CollectLine);
    const std::vector<std::string> kString = {"string all/deall: 0c/0c 0b/0b", "string net : 0c 0b"};
    EXPECT_EQ(g_Lines, kString);

    x_std_statistics::print_string_statistics(nullptr); // no print function: nothing
}

TEST(StringStatistics, SumsAndNetValues)
{
    // Values beyond 32 bits must survive the sums and the printed text.
    x_std_statistics::calls_to_base_allocate      = 5000000000LL;
    x_std_statistics::calls_to_base_allocate_char = 7;
    x_std_statistics::calls_to_base_deallocate    = 2;
    x_std_statistics::calls_to_allocate_string    = 9;
    x_std_statistics::calls_to_deallocate_string  = 4;
    // The sum is 5000000000 + 7, and taking off the 2 releases leaves 5000000005; for strings it
    // is 9 - 4 = 5.
    EXPECT_EQ(x_std_statistics::base_allocations(), 5000000007LL);
    EXPECT_EQ(x_std_statistics::base_net_allocations(), 5000000005LL);
    EXPECT_EQ(x_std_statistics::net_string_allocations(), 5);

    g_Lines.clear();
    x_std_statistics::print_allocator_statistics(CollectLine);
    EXPECT_EQ(g_Lines[1], "calls: 5000000000a(),2d(),7x_a(),0x_d() c");
    EXPECT_EQ(g_Lines[3], "net calls: 5000000007a-2d=5000000005 c");

    // The counters outlive the test, and the report test above expects zeros if the tests are
    // repeated or reordered.
    x_std_statistics::calls_to_base_allocate      = 0;
    x_std_statistics::calls_to_base_allocate_char = 0;
    x_std_statistics::calls_to_base_deallocate    = 0;
    x_std_statistics::calls_to_allocate_string    = 0;
    x_std_statistics::calls_to_deallocate_string  = 0;
}

TEST(StringStatistics, PrintFunctionIsKeptByThePrivateHolder)
{
    // Both classes must reach the same pointer, so it is set through one and read through the
    // other, in both directions. The saved value is put back at the end.
    x_std_print_function saved = x_std_statistics::print_function();
    x_std_statistics::set_print_function(CollectLine);
    EXPECT_EQ(x_std_private::print_function(), &CollectLine);
    x_std_private::set_print_function(nullptr);
    EXPECT_EQ(x_std_statistics::print_function(), nullptr);
    x_std_statistics::set_print_function(saved);
}
} // namespace
