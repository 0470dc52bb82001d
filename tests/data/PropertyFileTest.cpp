/*
 * Checks the two readers of property text, one for the plain form and one for the compiled binary
 * form, through the interface they share. GetNext without an argument steps to the next named
 * entry; the typed Get and GetNext calls then read its value or its elements, and GetProperty
 * stores it into a struct member chosen by a table. Several tests run one text through both
 * readers, with PROP_Compile making the binary form, and expect matching results. Hand-written
 * byte records cover what the compiler would not produce, such as wrong counts and cut-off data.
 * The debug printer is a static member, so the test that sets it also clears it.
 */
#include "base/x_strfuncs.h"
#include "data/CompiledTextFileParser.h"
#include "data/PlainTextFileParser.h"
#include "lib/PropCompiler.h"

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace
{
// A copy of what the reader shows at one entry. The strings are copied because the reader's own
// values change with the next GetNext.
struct Entry
{
    std::string name;
    std::string value;
    // In plain text this is the number in brackets after the name, so "*Pos[3]" gives 3 and a name
    // without brackets gives 0.
    int         count;
    // How many braces enclose the entry; 0 is the top level.
    int         indentation;
};

std::vector<Entry> Entries(CTextFileParser& p)
{
    std::vector<Entry> out;
    // Runs until GetNext fails, so the reader is used up afterwards and cannot be walked a second
    // time.
    while (p.GetNext())
        out.push_back({p.Name(), p.Value(), p.Count(), p.Indentation()});
    return out;
}

struct Plain
{
    // Loads from the member and not from the argument, so the characters handed to the parser live
    // as long as the parser does. This relies on text being declared first, since members are
    // built in declaration order.
    explicit Plain(const std::string& t) : text(t) { parser.Load(text.data(), (int)text.size()); }
    std::string          text;
    CPlainTextFileParser parser;
};

std::vector<unsigned char> Compile(const std::string& text)
{
    std::vector<unsigned char> out;
    std::string                error;
    // A compile error is reported but does not stop the caller, which then works on whatever bytes
    // were produced.
    EXPECT_TRUE(PROP_Compile(text, "atr", out, error)) << error;
    return out;
}

struct Compiled
{
    explicit Compiled(const std::string& text) : bytes(Compile(text))
    {
        // The stream starts after the first four bytes of the compiled file, which are not part of
        // the records. bytes is declared before parser, so the data is ready here and outlives the
        // reader.
        parser.OpenStream(bytes.data() + 4, (int)bytes.size() - 4, "test");
    }
    std::vector<unsigned char> bytes;
    CCompiledTextFileParser    parser;
};
} // namespace

TEST(PlainText, TokenizerTable)
{
    // Each expected entry lists name, value, count and indentation. Names come back in upper case.
    // In the nested case the depth rises to 2 for C and is back at 0 for D, because closing braces
    // are counted even when no entry stands between them.
    struct Case
    {
        const char*        text;
        std::vector<Entry> entries;
    } cases[] = {
        {"", {}},
        {"*A = 1\n*B = \"x\"", {{"A", "1", 0, 0}, {"B", "x", 0, 0}}},
        {"junk 1 2 *l_on = 1 more junk", {{"L_ON", "1", 0, 0}}},
        {"*Flag = true", {{"FLAG", "", 0, 0}}},                              // bare words give no value
        {"*Pos[3] = { 1.0, 2.0, 3.0 }", {{"POS", "", 3, 0}}},                // indexed names
        {"*A = 1 ; note\n{ *B = 2 }", {{"A", "1", 0, 0}, {"B", "2", 0, 1}}}, // ';' skipped before the brace
        {"*A = 1 # note\n{ *B = 2 }", {{"A", "1", 0, 0}, {"B", "2", 0, 1}}}, // '#' leaves it to the search
        {"*A = { *B = { *C = \"deep\" } } *D = 4",
         {{"A", "", 0, 0}, {"B", "", 0, 1}, {"C", "deep", 0, 2}, {"D", "4", 0, 0}}},
        {"*A = *B = 2 *C = 3", {{"A", "", 0, 0}, {"C", "3", 0, 0}}}, // a missing value swallows the next
        {"*A = 1 * 5 = 2 *C = 3", {{"A", "1", 0, 0}}},               // a number for a name ends the file
        {"*S = \"two\nlines\"", {{"S", "two\nlines", 0, 0}}},
        {"*S = \"unterminated", {{"S", "unterminated", 0, 0}}},
        {"*N = 1e5", {{"N", "1e5", 0, 0}}},
    };
    for (const Case& c : cases)
    {
        Plain p(c.text);
        auto  got = Entries(p.parser);
        // The sizes must agree before the loop indexes both lists.
        ASSERT_EQ(got.size(), c.entries.size()) << c.text;
        for (size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_EQ(got[i].name, c.entries[i].name) << c.text;
            EXPECT_EQ(got[i].value, c.entries[i].value) << c.text;
            EXPECT_EQ(got[i].count, c.entries[i].count) << c.text;
            EXPECT_EQ(got[i].indentation, c.entries[i].indentation) << c.text;
        }
        // The reader ends up done in all cases, including the empty text and the one where a bad
        // name ends the file early.
        EXPECT_TRUE(p.parser.IsDone());
    }
}

TEST(PlainText, TypedReads)
{
    Plain p("*I = 2 *F = 2.5 *N = 1e5 *T = \"true\" *O = 1 *W = true *Q = \" 7 \"");
    int   i = 0;
    float f = 0;
    ASSERT_TRUE(p.parser.GetNext());
    // An integer value may be read as a float, but not the other way round, as the next entry
    // shows.
    EXPECT_TRUE(p.parser.Get(&f));
    EXPECT_EQ(f, 2.0f);
    ASSERT_TRUE(p.parser.GetNext());
    // A failed read leaves the entry in place, so the same value can be tried again as another
    // type.
    EXPECT_FALSE(p.parser.Get(&i)); // 2.5 is no integer
    EXPECT_TRUE(p.parser.Get(&f));
    EXPECT_EQ(f, 2.5f);
    ASSERT_TRUE(p.parser.GetNext()); // 1e5: integer kind, float value 100000
    EXPECT_EQ(p.parser.Token().numberKind, CTextFile::NUMBER_INT);
    EXPECT_EQ(p.parser.Token().floatValue, 100000.0f);
    // The integer comes from the digits before the "e", so one token gives 1 as an integer and
    // 100000 as a float.
    EXPECT_TRUE(p.parser.Get(&i));
    EXPECT_EQ(i, 1);
    ASSERT_TRUE(p.parser.GetNext());
    EXPECT_TRUE(p.parser.GetBoolean(&i));
    EXPECT_EQ(i, 1);
    ASSERT_TRUE(p.parser.GetNext());
    // The 7 makes it visible whether the call writes: here it must become 1, and in the failing
    // read after it the 7 must survive.
    i = 7;
    EXPECT_TRUE(p.parser.GetBoolean(&i));
    EXPECT_EQ(i, 1);
    ASSERT_TRUE(p.parser.GetNext());
    i = 7;
    // A bare word gives no value, so there is nothing to read as a boolean; "true" works only in
    // quotes.
    EXPECT_FALSE(p.parser.GetBoolean(&i));
    EXPECT_EQ(i, 7);
    ASSERT_TRUE(p.parser.GetNext()); // a quoted number is read through the number parser
    EXPECT_TRUE(p.parser.Get(&i));
    EXPECT_EQ(i, 7);
}

TEST(PlainText, ElementData)
{
    Plain   p("*Pos[3] = { 1.0, 2.0, 3.0 }\n*Ints = { 4 5 }\n*V = { 1.0 2.0 3.0 }");
    vector3 v{};
    float   f = 0;
    int     i = 0;
    ASSERT_TRUE(p.parser.GetNext());
    // The commas between elements are skipped; the *V entry at the end of the text shows that they
    // are optional.
    for (float want : {1.0f, 2.0f, 3.0f})
    {
        EXPECT_TRUE(p.parser.GetNext(&f));
        EXPECT_EQ(f, want);
    }
    EXPECT_FALSE(p.parser.GetNext(&f)); // stops before the brace
    ASSERT_TRUE(p.parser.GetNext());
    EXPECT_EQ(std::string(p.parser.Name()), "INTS");
    // Element reads are stricter than Get: the integer 4 is not accepted as a float here. The
    // refused read consumes nothing, so the integer read after it still gets the 4.
    EXPECT_FALSE(p.parser.FloatIsNext());
    EXPECT_TRUE(p.parser.IntegerIsNext());
    EXPECT_FALSE(p.parser.GetNext(&f));
    EXPECT_TRUE(p.parser.GetNext(&i));
    EXPECT_EQ(i, 4);
    // The 5 has not been read; stepping to the next entry passes over leftover elements.
    ASSERT_TRUE(p.parser.GetNext());
    EXPECT_TRUE(p.parser.GetNext(&v));
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.z, 3.0f);
}

TEST(PlainText, LongWordsSplitAndFileNames)
{
    std::string word(1500, 'w');
    // A word of 1500 characters must not lose the reader its place: B is still found behind it.
    Plain       p("*A = " + word + " *B = 1");
    ASSERT_TRUE(p.parser.GetNext());
    EXPECT_EQ(std::string(p.parser.Value()), ""); // a word value is dropped
    ASSERT_TRUE(p.parser.GetNext());
    EXPECT_EQ(std::string(p.parser.Name()), "B");
    EXPECT_EQ(p.parser.FileName(), nullptr); // loaded from memory

    CPlainTextFileParser none;
    // A reader that was never loaded gives an empty name, while one loaded from memory gives a
    // null pointer, so callers have to expect both.
    EXPECT_STREQ(none.FileName(), "");
    EXPECT_TRUE(none.IsDone());
    // A file that cannot be opened leaves the reader done, so a loop on GetNext would have nothing
    // to read.
    EXPECT_FALSE(none.Load("no/such/file.txt"));
    EXPECT_TRUE(none.IsDone());
}

TEST(PlainText, FloatToShortStr)
{
    // Trailing zeros are cut, but one digit always stays after the point. The ".0" of a whole
    // number matters because the reader treats 2 and 2.0 as different kinds.
    struct Case
    {
        float       f;
        const char* text;
    } cases[] = {{1.5f, "1.5"}, {2.0f, "2.0"}, {0.25f, "0.25"}, {100.0f, "100.0"}, {0.5f, "0.5"}, {-3.0f, "-3.0"}};
    for (const Case& c : cases)
    {
        char buf[64];
        CTextFile::FloatToShortStr(c.f, buf);
        EXPECT_STREQ(buf, c.text);
    }
}

TEST(CompiledText, WorkedExampleByteForByte)
{
    const unsigned char     rec[] = {0x4A, 0x01, 0x0C, 0x03, 'P',  'o',  's',  0x00, 0x00, 0x00,
                                     0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40};
    CCompiledTextFileParser p;
    ASSERT_TRUE(p.OpenStream(rec, sizeof(rec), "x"));
    ASSERT_TRUE(p.GetNext());
    // The compiled reader keeps the case of the name, where the plain reader turns it into upper
    // case.
    EXPECT_STREQ(p.Name(), "Pos");
    EXPECT_EQ(p.Indentation(), 1);
    EXPECT_EQ(p.Count(), 3);
    vector3 v{};
    EXPECT_TRUE(p.GetNext(&v));
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_EQ(v.z, 3.0f);
    EXPECT_FALSE(p.GetNext());
    EXPECT_TRUE(p.IsDone());

    // Read as two floats it fails; the cursor moves on all the same.
    CCompiledTextFileParser q;
    q.OpenStream(rec, sizeof(rec), "x");
    ASSERT_TRUE(q.GetNext());
    vector2 v2;
    EXPECT_FALSE(q.GetNext(&v2));
    // The refused vector2 read moved the cursor by one element, so the next float is 2.0 and not
    // 1.0. The indices match the elements in the record: 1 and 2 exist, 3 is past the end.
    float f[4];
    EXPECT_TRUE(q.GetNext(&f[1]));
    EXPECT_EQ(f[1], 2.0f);
    EXPECT_TRUE(q.GetNext(&f[2]));
    EXPECT_FALSE(q.GetNext(&f[3]));

    // The compiler writes the same bytes for the same property.
    auto bytes = Compile("*Parent = { *Pos = { 1.0, 2.0, 3.0 } }");
    // The comparison starts three bytes into the record, so the name and the three floats must
    // match exactly while the bytes before them may differ.
    auto it    = std::search(bytes.begin(), bytes.end(), rec + 3, rec + sizeof(rec));
    EXPECT_NE(it, bytes.end());
}

TEST(CompiledText, RecordKinds)
{
    // kind 9 with a header count of 7 but 6 bytes: count 3
    const unsigned char u16s[] = {0x69, 0, 6, 7, 0, 1, 'a', 0, 1, 0, 2, 0, 3, 0};
    // One object serves for all the records below; each Open points it at the next one.
    CCompiledTextPart   r;
    ASSERT_TRUE(r.Open(u16s, u16s + sizeof(u16s)));
    // The size of the data wins over the stated count: 6 bytes at 2 bytes a value make 3.
    EXPECT_EQ(r.m_Count, 3);
    float f;
    EXPECT_FALSE(r.Get(f, 0)); // integers are not floats

    // These two records hold the same data byte, 0xFF. Only the kind decides whether it reads as
    // -1 or as 255.
    const unsigned char s8[]  = {0x45, 0, 1, 1, 'b', 0, 0xFF};
    const unsigned char u8[]  = {0x48, 0, 1, 1, 'c', 0, 0xFF};
    const unsigned char s32[] = {0x47, 0, 4, 1, 'd', 0, 42, 0, 0, 0};
    int                 i;
    x_std::string       s;
    ASSERT_TRUE(r.Open(s8, s8 + sizeof(s8)));
    EXPECT_TRUE(r.Get(i, 0));
    EXPECT_EQ(i, -1);
    ASSERT_TRUE(r.Open(u8, u8 + sizeof(u8)));
    EXPECT_TRUE(r.Get(i, 0));
    EXPECT_EQ(i, 255);
    ASSERT_TRUE(r.Open(s32, s32 + sizeof(s32)));
    // Reading a number as a string gives its decimal text.
    EXPECT_TRUE(r.Get(s));
    EXPECT_STREQ(s.c_str(), "42");

    const unsigned char str[] = {0x4B, 0, 5, 1, 'e', 0, 'T', 'R', 'U', 'E', 0};
    ASSERT_TRUE(r.Open(str, str + sizeof(str)));
    // The boolean words match whatever their case, in the compiled form as in the plain one.
    EXPECT_TRUE(r.GetBoolean(i));
    EXPECT_EQ(i, 1);

    // A table of 2 columns (kinds 9 and 10) and 3 rows.
    std::vector<unsigned char> t = {0x4D, 0, 0, 1, 't', 0, 2, 3, 0, 9, 10};
    // Room for three 2-byte values and three 4-byte floats, all zero, since only the column
    // addresses are checked.
    t.resize(t.size() + 6 + 12);
    // The data size leaves out the 6 header bytes: 29 bytes in total give 23.
    t[2] = (unsigned char)(t.size() - 6);
    ASSERT_TRUE(r.Open(t.data(), t.data() + t.size()));
    EXPECT_EQ(r.TableColumnCount(), 2);
    EXPECT_EQ(r.TableRowCount(), 3);
    EXPECT_EQ((const unsigned char*)r.TableColumnData(0), r.m_Data + 5);
    // The table's own header takes 5 bytes, so column 0 starts at 5, and its three 2-byte values
    // put column 1 at 5 + 6 = 11.
    EXPECT_EQ((const unsigned char*)r.TableColumnData(1), r.m_Data + 11);
    // Rows that claim more than the record holds give no column.
    t[7] = 200;
    // Opening still succeeds with the false row count; the limit is applied when a column is asked
    // for.
    ASSERT_TRUE(r.Open(t.data(), t.data() + t.size()));
    EXPECT_EQ(r.TableColumnData(1), nullptr);

    // A string list entry that runs past its record is refused.
    const unsigned char list[] = {0x4C, 0, 6, 1, 'l', 0, 2, 0, 'h', 'i', 0, 9};
    ASSERT_TRUE(r.Open(list, list + sizeof(list)));
    // The caller keeps the position in the list: it starts at 0 and a successful read moves it to
    // the next string.
    int offset = 0;
    EXPECT_TRUE(r.GetNext(s, offset));
    EXPECT_STREQ(s.c_str(), "hi");
    EXPECT_FALSE(r.GetNext(s, offset));
}

TEST(CompiledText, SectionsAndWalkEnds)
{
    Compiled c("*Sec = \"v\" { *A = 1 *Empty = { } *B = 2.5 } *Last = \"x\"");
    auto     got = Entries(c.parser);
    // Sec, A, Empty, B and Last: a section without content still counts as an entry, and B after
    // it is still at depth 1.
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].value, "v");
    EXPECT_EQ(got[2].name, "Empty");
    EXPECT_EQ(got[3].name, "B");
    EXPECT_EQ(got[3].indentation, 1);
    EXPECT_EQ(got[4].name, "Last");

    // A stream starting with an end record: decoded, then done.
    const unsigned char     end[] = {0x00, 0, 0, 0};
    CCompiledTextFileParser p;
    ASSERT_TRUE(p.OpenStream(end, sizeof(end), "e"));
    EXPECT_TRUE(p.GetNext());
    EXPECT_TRUE(p.IsDone());
    EXPECT_STREQ(p.Name(), "");
    // A null stream is refused whatever size is given with it.
    EXPECT_FALSE(p.OpenStream(nullptr, 100, "n"));

    // Every truncation of a compiled file ends the walk with a failure.
    for (size_t cut = 1; cut < c.bytes.size() - 4; ++cut)
    {
        CCompiledTextFileParser t;
        t.OpenStream(c.bytes.data() + 4, (int)cut, "cut");
        int n = 0;
        while (t.GetNext())
            ++n;
        EXPECT_LT(n, 5) << cut;
        EXPECT_TRUE(t.IsDone());
    }
}

TEST(PropertyFiles, PlainAndCompiledGiveTheSameEntries)
{
    const std::string text = "; an actor type\n"
                             "*Class = \"CActor\"\n"
                             "*Speed = 2.5\n"
                             "*Lives = 3\n"
                             "*Pos[3] = { 1.0, 2.0, 3.0 }\n"
                             "*Names = { \"a\" \"bc\" }\n"
                             "*Links = \"on\" { *Cause = 4 *Inner = { *Deep = \"z\" } }\n";
    Plain             p(text);
    Compiled          c(text);
    auto              a = Entries(p.parser);
    auto              b = Entries(c.parser);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        // Case is ignored because only the plain reader folds names to upper case. Values and
        // counts are left to the dumps below.
        EXPECT_EQ(x_stricmp(a[i].name.c_str(), b[i].name.c_str()), 0);
        EXPECT_EQ(a[i].indentation, b[i].indentation) << a[i].name;
    }

    std::string plainDump, compiledDump, error;
    ASSERT_TRUE(PROP_Dump(std::vector<unsigned char>(text.begin(), text.end()), plainDump, error));
    // PROP_Dump takes either form as whole file contents, so the compiled bytes go in with the
    // first four that OpenStream has to skip.
    ASSERT_TRUE(PROP_Dump(c.bytes, compiledDump, error));
    EXPECT_EQ(plainDump, compiledDump);
    EXPECT_NE(plainDump.find("*Pos[3] =\n{\n\t1.0, 2.0, 3.0\n}"), std::string::npos) << plainDump;

    // The dump reads back to the same dump.
    std::string again;
    // Dumping the dump must change nothing, which shows that the printed layout is itself valid
    // plain text.
    ASSERT_TRUE(PROP_Dump(std::vector<unsigned char>(plainDump.begin(), plainDump.end()), again, error));
    EXPECT_EQ(again, plainDump);
}

namespace
{
// Has a member for each type code the table can fill, and f8 and f16 also show what happens to the
// neighbouring bits of a flag. The table reaches the members by byte offset, so a member's type
// must fit the code in its row.
struct Target
{
    int            i;
    signed char    s8;
    short          s16;
    unsigned       u32;
    unsigned char  u8;
    unsigned short u16;
    int            b;
    unsigned char  b8;
    unsigned char  f8;
    unsigned short f16;
    unsigned       f32;
    float          angle;
    int            e;
    x_std::string  str;
    char           chars[8];
    vector2        v2;
    vector3        v3;
    vector4        v4;
    quaternion     q;
};

// The last field of a row points to data whose meaning depends on the type code: a bit mask for
// flags, a scale for floats and vectors, the value list for an enumeration, the room in bytes for
// a character array. That is why these constants need addresses.
const unsigned char           kMask8  = 0x04;
const unsigned short          kMask16 = 0x0100;
const unsigned                kMask32 = 0x80000000u;
// Must equal the size of Target::chars, since it limits how much is copied there.
const int                     kChars  = 8;
const float                   kScale2 = 2.0f;
// A null name ends the list, as a null tag ends a property table.
const CProperty::CEnumeration kEnum[] = {{"low", 1}, {"high", 9}, {nullptr, 0}};

// Takes the offset from the member's name, so reordering Target does not break the table.
#define ROW(tag, type, member, extra)                                                                                  \
    {                                                                                                                  \
        tag, type, (int)offsetof(Target, member), extra                                                                \
    }
const CProperty kTable[] = {
    ROW("I", CProperty::TYPE_INT, i, nullptr),
    ROW("S8", CProperty::TYPE_S8, s8, nullptr),
    ROW("S16", CProperty::TYPE_S16, s16, nullptr),
    ROW("U32", CProperty::TYPE_U32, u32, nullptr),
    ROW("U8", CProperty::TYPE_U8, u8, nullptr),
    ROW("U16", CProperty::TYPE_U16, u16, nullptr),
    ROW("B", CProperty::TYPE_BOOL, b, nullptr),
    ROW("B8", CProperty::TYPE_BOOL8, b8, nullptr),
    ROW("F8", CProperty::TYPE_FLAG8, f8, &kMask8),
    ROW("F16", CProperty::TYPE_FLAG16, f16, &kMask16),
    ROW("F32", CProperty::TYPE_FLAG32, f32, &kMask32),
    ROW("QRot", CProperty::TYPE_FLOAT, angle, &g_PropertyDegreesToRadians),
    ROW("E", CProperty::TYPE_ENUM, e, kEnum),
    ROW("EI", CProperty::TYPE_ENUM, e, nullptr),
    ROW("Str", CProperty::TYPE_STRING, str, nullptr),
    ROW("Chars", CProperty::TYPE_CHARS, chars, &kChars),
    ROW("V2", CProperty::TYPE_VECTOR2, v2, &kScale2),
    ROW("V3", CProperty::TYPE_VECTOR3, v3, nullptr),
    ROW("V4", CProperty::TYPE_VECTOR4, v4, nullptr),
    ROW("Q", CProperty::TYPE_QUATERNION, q, nullptr),
    ROW("I", CProperty::TYPE_S8, s8, nullptr), // a second row with the same tag never wins
    ROW("Z0", CProperty::TYPE_NONE, i, nullptr),
    ROW("Z7", CProperty::TYPE_UNUSED7, i, nullptr),
    ROW("Z21", 21, i, nullptr),
    {nullptr, 0, 0, nullptr},
};
#undef ROW
} // namespace

TEST(PropertyFiles, MemberTablesFillEveryTypeCode)
{
    // The tags i and qrot differ in case from their rows on purpose, as the lookup ignores case.
    const std::string text = "*i = -5 *S8 = -3 *S16 = 300 *U32 = 7 *U8 = 250 *U16 = 65000 *B = 1 *B8 = \"false\""
                             " *F8 = 1 *F16 = 0 *F32 = \"true\" *qrot = 180.0 *E = \"HIGH\" *Str = \"text\""
                             " *Chars = \"a long value\" *V2 = { 1.0 2.0 } *V3 = { 1.0, 2.0, 3.0 }"
                             " *V4 = { 1.0 2.0 3.0 4.0 } *Q = { 0.0 0.0 0.0 1.0 } *Z0 = 1 *Z7 = 1 *Z21 = 1";
    for (int form = 0; form < 2; ++form)
    {
        Target t{};
        // Bits already set show that a flag touches only its own bit: 0x03 with 0x04 set gives
        // 0x07, and 0xFFFF with 0x0100 cleared gives 0xFEFF.
        t.f8  = 0x03;
        t.f16 = 0xFFFF;
        Plain            plain(text);
        Compiled         compiled(text);
        // Form 0 is the plain reader and form 1 the compiled one; both are used through the base
        // class and must fill the struct alike.
        CTextFileParser& p       = form ? (CTextFileParser&)compiled.parser : (CTextFileParser&)plain.parser;
        int              refused = 0;
        while (p.GetNext())
            refused += !p.GetProperty(&t, kTable);
        EXPECT_EQ(refused, 3) << form; // codes 0, 7 and 21
        // The three refused rows point at this same member and carry the value 1, so -5 also
        // proves that a refused type code writes nothing.
        EXPECT_EQ(t.i, -5);
        EXPECT_EQ(t.s8, -3);
        EXPECT_EQ(t.s16, 300);
        EXPECT_EQ(t.u32, 7u);
        EXPECT_EQ(t.u8, 250);
        EXPECT_EQ(t.u16, 65000);
        EXPECT_EQ(t.b, 1);
        EXPECT_EQ(t.b8, 0);
        EXPECT_EQ(t.f8, 0x07);
        EXPECT_EQ(t.f16, 0xFEFF);
        EXPECT_EQ(t.f32, kMask32);
        // 180 degrees times the scale from degrees to radians is pi.
        EXPECT_FLOAT_EQ(t.angle, 3.1415927f);
        EXPECT_EQ(t.e, 9);
        EXPECT_STREQ(t.str.c_str(), "text");
        // Of the 8 bytes one is kept for the terminator, so seven characters remain.
        EXPECT_STREQ(t.chars, "a long "); // cut to the member's room
        // The scale applies to the vector's components: 2.0 * 2.0 = 4.0.
        EXPECT_EQ(t.v2.y, 4.0f);
        EXPECT_EQ(t.v3.z, 3.0f);
        EXPECT_EQ(t.v4.w, 4.0f);
        EXPECT_EQ(t.q.w, 1.0f);
    }

    // A value outside the enumeration leaves the member and fails; a flag
    // that is no boolean fails; an empty table finds nothing; a finished
    // reader fills nothing.
    Target t{};
    t.e  = 5;
    t.f8 = 0x07;
    Plain           p("*E = \"middle\" *F8 = \"maybe\" *I = 3");
    const CProperty empty[] = {{nullptr, 0, 0, nullptr}};
    ASSERT_TRUE(p.parser.GetNext());
    EXPECT_FALSE(p.parser.GetProperty(&t, kTable));
    EXPECT_EQ(t.e, 5);
    ASSERT_TRUE(p.parser.GetNext());
    EXPECT_FALSE(p.parser.GetProperty(&t, kTable));
    EXPECT_EQ(t.f8, 0x07);
    ASSERT_TRUE(p.parser.GetNext());
    EXPECT_FALSE(p.parser.GetProperty(&t, empty));
    EXPECT_FALSE(p.parser.GetNext());
    EXPECT_FALSE(p.parser.GetProperty(&t, kTable));
    // The value 3 was offered only to the empty table and then to a finished reader, so the member
    // is still 0.
    EXPECT_EQ(t.i, 0);
}

// Lookups are case-blind and take the first row that matches, whatever the
// rows before it share with the name (first letter, prefix, bytes past ASCII).
TEST(PropertyFiles, LookupsTakeTheFirstRowTheNameMatchesCaseAside)
{
    // The type numbers serve only to tell the rows apart. Row 3 can never be found because row 1
    // has the same name when case is ignored, and the empty name matches only an empty query.
    const CProperty rows[] = {{"abc", 1, 0, nullptr}, {"ABD", 2, 0, nullptr},       {"aBc", 3, 0, nullptr},
                              {"", 4, 0, nullptr},    {"\xe9t\xe9", 5, 0, nullptr}, {"_x1", 6, 0, nullptr},
                              {"b", 7, 0, nullptr},   {nullptr, 0, 0, nullptr}};
    // Case folding covers only ASCII letters: T matches t between the \xe9 bytes, but \xc9 does
    // not match \xe9. In ASCII "@" comes just before "A" and "{" just after "z", so they test the
    // edges of the letter range.
    const struct
    {
        const char* name;
        int         type; // 0: none
    } cases[] = {{"ABC", 1}, {"abd", 2}, {"Abc", 1},  {"", 4},  {"\xe9T\xe9", 5}, {"\xc9t\xe9", 0}, {"_X1", 6},
                 {"B", 7},   {"ab", 0},  {"abcd", 0}, {"c", 0}, {"@bc", 0},       {"{x1", 0}};
    for (const auto& c : cases)
    {
        const CProperty* row = CProperty::Find(rows, c.name);
        EXPECT_EQ(row ? row->type : 0, c.type) << c.name;
    }
    EXPECT_EQ(CProperty::Find(rows, nullptr), nullptr);

    // The whole word has to match: "LOWER" goes past both spellings of "low" to 3, and "lo" finds
    // nothing. A missing value shows up as 0, so no entry uses 0.
    const CProperty::CEnumeration values[] = {{"low", 1}, {"LOW", 2}, {"lower", 3}, {"high", 4}, {nullptr, 0}};
    for (const auto& [name, value] :
         {std::pair<const char*, int>{"Low", 1}, {"LOWER", 3}, {"HIGH", 4}, {"lo", 0}, {"mid", 0}})
    {
        const CProperty::CEnumeration* e = CProperty::FindEnumeration(name, values);
        EXPECT_EQ(e ? e->value : 0, value) << name;
    }
}

namespace
{
std::string s_PropertyPrinted;
// Has the shape of printf because the parser calls it through a function pointer. Text beyond 511
// characters would be cut by the buffer.
int         Printer(const char* format, ...)
{
    char    buf[512];
    va_list a;
    va_start(a, format);
    vsnprintf(buf, sizeof(buf), format, a);
    va_end(a);
    s_PropertyPrinted += buf;
    return 0;
}
} // namespace

TEST(PropertyFiles, NotesPrintOnlyWithAPrinter)
{
    Plain p("*Size[2] = 4");
    ASSERT_TRUE(p.parser.GetNext());
    s_PropertyPrinted.clear();
    // Without a printer the note is dropped silently, so parsing code may report results without
    // asking first.
    p.parser.NoteFailure("ctx");
    EXPECT_EQ(s_PropertyPrinted, "");
    CTextFileParser::m_DebugPrinter = Printer;
    p.parser.NoteSuccess(nullptr);
    p.parser.NoteFailure("ctx");
    // Cleared before the check, so that later tests do not print through this function.
    CTextFileParser::m_DebugPrinter = nullptr;
    // A null context leaves its place blank, while "ctx" is printed before the error mark. Both
    // notes show the upper-case name, the count from the brackets and the value.
    EXPECT_EQ(s_PropertyPrinted, "    Accepted: 'SIZE'[2] = '4'\n   ctx ** ERROR ** Rejected: 'SIZE'[2] = '4'\n");
}
