// String hashes, string groups, text groups with their language folders,
// entities and escapes, key/value files and history substitutions.
#include "base/x_printf.h"
#include "base/x_stdio.h"
#include "data/PlainTextFileParser.h"
#include "data/text/StringGroup.h"
#include "data/text/StringHash.h"
#include "data/text/TextGroups.h"
#include "data/text/TextId.h"
#include "data/text/TextKeyValues.h"
#include "data/text/TextSubstitution.h"
#include "game/Game.h"
#include "game/Histories.h"
#include "host/host.h"
#include "lib/TempDir.h"
#include "lib/TextWriter.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace
{
// Shared by all tests of the fixture and cleared in SetUp; tests clear it again before a step
// whose output they check.
std::vector<std::string> g_TextPrinted;
void                     CaptureText(const char* text) { g_TextPrinted.push_back(text); }

std::string TextPrinted()
{
    // Joins the captured pieces, so a message is found even if it was printed in several calls.
    std::string all;
    for (const std::string& s : g_TextPrinted)
        all += s;
    return all;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), (std::streamsize)bytes.size());
}

// Turns lines of "number text" into the bytes of a compiled message file, which tests load
// directly or write to disk.
std::string Compiled(const std::string& messages)
{
    std::vector<unsigned char> out;
    std::string                error;
    EXPECT_TRUE(TOOLS_CompileMessages(messages, out, error)) << error;
    return std::string(out.begin(), out.end());
}

// A game over a temporary data folder, with text groups and histories.
class Text : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HOST_Config().hostRoot = m_Dir.Path();
        HOST_Config().outDir   = m_Dir.Path();
        x_KillSTDIO();
        g_TextPrinted.clear();
        x_SetPrintCapture(CaptureText);
        // The game's own text groups give way to the test's.
        delete m_Game.m_pTextGroups;
        // The game now points at members of this fixture, so code that reaches the text groups or
        // histories through the game sees the test's own data.
        m_Game.m_pTextGroups = &m_Groups;
        m_Game.m_pHistories  = &m_Histories;
    }
    void TearDown() override
    {
        // The game must let go of both pointers before the fixture's members are destroyed, since
        // it does not own them here.
        m_Game.m_pTextGroups = nullptr;
        m_Game.m_pHistories  = nullptr;
        x_SetPrintCapture(nullptr);
        x_KillSTDIO();
        HOST_ResetConfig();
    }
    // Writes a file under the data folder by its lower-cased game name.
    void Data(const std::string& rel, const std::string& bytes) { WriteFile(m_Dir / rel, bytes); }

    TempDir     m_Dir;
    CTestGame   m_Game;
    CTextGroups m_Groups;
    CHistories  m_Histories;
    // Declared last because it is built from m_Game; members are destroyed in reverse order, so it
    // also goes first.
    ScopedGame  m_Installed{m_Game};
};
} // namespace

TEST(StringHash, KnownValuesAndOrder)
{
    const struct
    {
        const char* name;
        // The hash multiplies by 128 and adds each character: for "abc", (97 * 128 + 98) * 128 +
        // 99 = 1601891. Characters are added as signed values, so 0xE9 counts as -23, which is
        // 0xFFFFFFE9 unsigned.
        u32         hash;
    } cases[] = {{"abc", 1601891}, {"ABC", 1601891}, {"", 0}, {"a", 'a'}, {"\xE9", 0xFFFFFFE9u}};
    for (const auto& c : cases)
        EXPECT_EQ(simple_string_hash(c.name), c.hash) << c.name;
    // Only A to Z fold: an accented capital differs from its small letter.
    EXPECT_NE(simple_string_hash("\xC9"), simple_string_hash("\xE9"));
    CStringHash none(nullptr), abc("abc"), e9("\xE9");
    EXPECT_EQ(none.Value(), 0u);
    // As signed numbers the order would be reversed, with -23 below 1601891.
    EXPECT_TRUE(abc < e9); // unsigned order
    CHashedString h;
    h = "MiXeD";
    EXPECT_STREQ(h.m_String.c_str(), "mixed");
    EXPECT_EQ(h.m_Hash.Value(), simple_string_hash("MiXeD"));
}

TEST(StringGroup, OffsetsNumbersAndCompiledFiles)
{
    CStringGroup g;
    // Add returns the offset of the new text. Offset 0 is already taken by one byte, so "one"
    // starts at 1 and ends with its terminator at 4, giving length 5. A null text still stores a
    // terminator, which moves "xy" to 6.
    EXPECT_EQ(g.Add("one"), 1u);
    EXPECT_EQ(g.Data().length(), 5u);
    EXPECT_EQ(g.Add(nullptr), 5u);
    EXPECT_EQ(g.Add("xy"), 6u);

    CIndexedStringGroup ig;
    // Number 0 asks for the next free number, which is 1 in an empty group.
    EXPECT_EQ(ig.Add("a", 0), 1u);
    CIndexedStringGroup sparse;
    // An explicit number stretches the group: numbers 1 to 4 then exist without text, and String
    // gives null for them.
    EXPECT_EQ(sparse.Add("five", 5), 5u);
    EXPECT_EQ(sparse.Count(), 5u);
    EXPECT_EQ(sparse.String(4), nullptr);
    EXPECT_STREQ(sparse.String(5), "five");
    sparse.Clear();
    sparse.Compact(100, 30);
    EXPECT_EQ(sparse.Data().capacity(), 0u);

    // A whole file loads; every cut of it, an empty one and offsets past
    // the text are refused and leave the group empty.
    const std::string   file = Compiled("1 first\n3 third\n");
    CIndexedStringGroup loaded;
    ASSERT_TRUE(loaded.LoadCompiledImage(file.data(), (u32)file.size()));
    EXPECT_STREQ(loaded.String(3), "third");
    // The group holds a good file when the first cut is tried, so the count of 0 shows that a
    // refused load also drops the earlier contents.
    for (size_t cut = 0; cut < file.size(); cut++)
    {
        EXPECT_FALSE(loaded.LoadCompiledImage(file.data(), (u32)cut)) << cut;
        EXPECT_EQ(loaded.Count(), 0u);
    }
    std::string bad = file;
    // The low byte of the text size is at 0 and the offsets start at byte 4. Valid offsets are
    // below the text size, so an offset equal to it is the smallest one that must be refused.
    bad[4]          = (char)bad[0]; // offset of message 1 = text size
    EXPECT_FALSE(loaded.LoadCompiledImage(bad.data(), (u32)bad.size()));
    // The header is two 16-bit numbers, low byte first: text size, then message count. Here 8
    // bytes of text come with no messages; the next image has one message but no text.
    const char zeroCount[] = {8, 0, 0, 0, 0, 'a', 0, 0, 0, 0, 0, 0};
    const char zeroText[]  = {0, 0, 1, 0, 1, 0, 0, 0};
    EXPECT_FALSE(loaded.LoadCompiledImage(zeroCount, sizeof(zeroCount)));
    EXPECT_FALSE(loaded.LoadCompiledImage(zeroText, sizeof(zeroText)));
    // Bytes 0 and 0x80 make a text size of 0x8000, which is negative as a signed 16-bit number.
    const char negative[] = {0, (char)0x80, 1, 0, 1, 0, 0, 0};
    EXPECT_FALSE(loaded.LoadCompiledImage(negative, sizeof(negative)));
}

TEST(TextId, EscapesEntitiesAndNormalCharacters)
{
    // Escape letters match in either case, but entity names must match exactly. A backslash before
    // an entity keeps it as written, and a doubled backslash gives one backslash without starting
    // a new escape. An entity that is unknown or lacks its semicolon stays unchanged, as does a
    // backslash at the end.
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"a\\nb\\Tc", "a\nb\tc"}, {"caf&eacute;", "caf\x82"}, {"\\&eacute;", "&eacute;"},
        {"&eacute", "&eacute"},   {"&EACUTE;", "&EACUTE;"},   {"&Eacute;&quot;", "\x90\""},
        {"end\\", "end\\"},       {"\\\\n", "\\n"},           {"&szlig;&uuml;x", "\xAF\x81x"},
        {"&amp;", "&amp;"},
    };
    for (const auto& c : cases)
    {
        x_std::string s(c.in);
        CTextId::TranslateEscapeSequences(s);
        EXPECT_STREQ(s.c_str(), c.out) << c.in;
    }
    // Every table row is found by the binary search.
    for (const SymbolEntity& e : SymbolEntities)
    {
        std::string text = std::string("&") + e.name + ";";
        const char* p    = text.c_str();
        // Compares addresses rather than names, so a row out of order, which the search would
        // miss, fails here.
        EXPECT_EQ(FindSymbolEntity(p), &e) << e.name;
    }
    EXPECT_EQ(CTextId::NormalCharacter('\x82'), 'e');
    EXPECT_EQ(CTextId::NormalCharacter('\x86'), 'C');
    EXPECT_EQ(CTextId::NormalCharacter('A'), 'A');
    // Codes without a plain letter become a space, including those that are negative where char is
    // signed.
    EXPECT_EQ(CTextId::NormalCharacter((char)200), ' ');
    EXPECT_EQ(CTextId::NormalCharacter((char)255), ' ');

    CTextId id;
    id.SetTextId(0x00030007);
    id.SetNumber(9);
    // The upper 16 bits name the group and the lower 16 the message; SetNumber replaces the lower
    // half only, so group 3 stays.
    EXPECT_EQ(id.Id(), 0x00030009u);
}

TEST_F(Text, GroupsLoadFromTheLanguageFolderFirst)
{
    // The index may hold comment lines, quoted or bare names, commas between names and either kind
    // of slash.
    Data("data/text/textindex.txt", "; groups\n\"$\\Data\\Text\\frontend.txm\", $/Data/Text/hud.txm\n");
    Data("data/text/frontend.txm", Compiled("1 Start\n2 Options\n4 Quit\n"));
    Data("data/text/french/frontend.txm", Compiled("1 Commencer\n"));
    m_Groups.AddListedGroups("$/Data/Text/TextIndex.txt");
    // Group 0 is a placeholder that exists even when nothing is listed, so the two files become
    // groups 1 and 2.
    ASSERT_EQ(m_Groups.m_Groups.size(), 3u);
    // Message 2 of group 1 is 1 << 16 | 2 = 0x10002. The file name matches regardless of case, and
    // an unknown file gives 0.
    EXPECT_EQ(m_Groups.FindTextId("$\\data\\text\\FRONTEND.txm", 2), 0x10002u);
    EXPECT_EQ(m_Groups.FindTextId("nothing", 2), 0u);

    m_Groups.LoadAllGroups(); // hud.txm is missing
    EXPECT_NE(TextPrinted().find("Unable to read text group messages from $/Data/Text/hud.txm"), std::string::npos);
    EXPECT_STREQ(m_Groups.Text(0x10002), "Options");
    EXPECT_EQ(m_Groups.Text(0x10003), nullptr); // listed number without text

    // The language picks the folder when a group is loaded, so the groups are unloaded and loaded
    // again after the change.
    m_Game.m_Language = Languages::FRENCH;
    m_Groups.UnloadAllGroups();
    m_Groups.LoadAllGroups();
    EXPECT_STREQ(m_Groups.Text(0x10001), "Commencer");
    // The French file has one message only.
    g_TextPrinted.clear();
    // A message absent from the language file is not taken from the base file: the result is an
    // empty text and a warning.
    EXPECT_STREQ(m_Groups.Text(0x10002), "");
    EXPECT_NE(TextPrinted().find("Can't find message 2 in group '$\\Data\\Text\\frontend.txm'"), std::string::npos);

    // German has no folder: the base file.
    m_Game.m_Language = Languages::GERMAN;
    CTextGroup* g     = m_Groups.Group(1);
    // A null name makes the group read its own file again, although it still holds the French
    // texts.
    ASSERT_TRUE(g->Load(nullptr));
    EXPECT_STREQ(g->Text(4), "Quit");
    // Loading by the name it has reads nothing.
    std::filesystem::remove(m_Dir / "data/text/frontend.txm");
    // The file has just been deleted, so success and the old text show that nothing was read. The
    // name is compared regardless of case.
    EXPECT_TRUE(g->Load("$\\DATA\\Text\\frontend.txm"));
    EXPECT_STREQ(g->Text(1), "Start");
}

TEST_F(Text, LookupMissesAndTextIdProperties)
{
    Data("data/text/textindex.txt", "$/Data/Text/a.txm\n");
    Data("data/text/a.txm", Compiled("1 one\n"));
    m_Groups.AddListedGroups("$/Data/Text/TextIndex.txt");
    const struct
    {
        u32  id;
        // Group 0 and the unlisted group 7 miss silently. Only a listed group warns, for number 0
        // as well as for a number past its last message.
        bool warns;
    } misses[] = {{0, false}, {0xFFFF, false}, {0x10000, true}, {0x10002, true}, {0x70001, false}};
    for (const auto& m : misses)
    {
        g_TextPrinted.clear();
        EXPECT_STREQ(m_Groups.Text(m.id), "") << m.id;
        EXPECT_EQ(TextPrinted().find("Can't find message") != std::string::npos, m.warns) << m.id;
    }

    CPlainTextFileParser p;
    // The number comes before the file: 1 is stored first, then the file adds group 1, giving
    // 0x10001. A missing file still counts as a recognised property, so ParseProperty returns true
    // and only prints a warning; false is for names it does not know.
    const char           props[] = "*w_tn = 1\n*w_tf = \"$/Data/Text/a.txm\"\n*w_tf = \"missing.txm\"\n*other = 1\n";
    ASSERT_TRUE(p.Load(props, (int)sizeof(props) - 1));
    CTextId id;
    ASSERT_TRUE(p.GetNext());
    EXPECT_TRUE(id.ParseProperty(p, "w_tf", "w_tn"));
    ASSERT_TRUE(p.GetNext());
    EXPECT_TRUE(id.ParseProperty(p, "w_tf", "w_tn"));
    EXPECT_EQ(id.Id(), 0x10001u);
    EXPECT_STREQ(m_Groups.Text(id.Id()), "one");
    g_TextPrinted.clear();
    ASSERT_TRUE(p.GetNext());
    EXPECT_TRUE(id.ParseProperty(p, "w_tf", "w_tn"));
    EXPECT_NE(TextPrinted().find("Widget property - text message file not found: missing.txm"), std::string::npos);
    EXPECT_EQ(id.Id(), 0x10001u); // left as it was
    ASSERT_TRUE(p.GetNext());
    EXPECT_FALSE(id.ParseProperty(p, "w_tf", "w_tn"));

    // A missing index lists nothing.
    CTextGroups none;
    g_TextPrinted.clear();
    none.AddListedGroups("$/nothing.txt");
    EXPECT_NE(TextPrinted().find("Unable to load text messages index from '$/nothing.txt'"), std::string::npos);
    EXPECT_EQ(none.m_Groups.size(), 1u);
}

TEST_F(Text, KeyValueFiles)
{
    // Three keys numbered from 0 must have 2 as their highest. A highest of 3 means the numbering
    // does not run from 0 without gaps, and 1 means that a key is repeated.
    const struct
    {
        const char* keys;
        int         pairs, highest;
        const char* warning;
    } cases[] = {
        {"0 1 2", 3, 2, nullptr},
        {"1 2 3", 3, 3, "Key values are not sequential in file: kv.txt."},
        {"0 0 1", 3, 1, "Key values do not match total number keys (3) in file: kv.txt. Possible duplicate keys."},
    };
    for (const auto& c : cases)
    {
        std::string file = "*Comment = \"x\"\n";
        int         k[3];
        std::sscanf(c.keys, "%d %d %d", &k[0], &k[1], &k[2]);
        for (int i = 0; i < 3; i++)
            file += "*Key = " + std::to_string(k[i]) + "\n*Value = \"v&eacute;" + std::to_string(i) + "\"\n";
        Data("kv.txt", file);
        g_TextPrinted.clear();
        int            highest = -1;
        x_std::strings values;
        EXPECT_EQ(TextKeyValues::ParseKeyValuePairs("$/kv.txt", highest, &values), c.pairs) << c.keys;
        EXPECT_EQ(highest, c.highest) << c.keys;
        // Values are stored in file order, not by key: with keys "1 2 3" the third value is at
        // index 2. The literal is split because "\x822" would be read as a single hex escape.
        EXPECT_STREQ(values[2].c_str(), "v\x82"
                                        "2");
        if (c.warning)
        {
            EXPECT_NE(TextPrinted().find(c.warning), std::string::npos) << TextPrinted();
        }
        else
        {
            EXPECT_EQ(TextPrinted(), "");
        }
    }
    // A key without its value is dropped with a warning; the raw reader
    // keeps texts as written.
    Data("kv.txt", "*Key = 7\n*Other = 1\n*Key = 2\n*Value = \"a\\nb\"\n");
    g_TextPrinted.clear();
    x_std::strings keys, values;
    // Key 7 is followed by another property instead of a value, so only the pair of key 2 is
    // counted.
    EXPECT_EQ(TextKeyValues::ReadKeyValuePairs("$/kv.txt", keys, values, 0), 1);
    EXPECT_STREQ(keys[0].c_str(), "2");
    EXPECT_STREQ(values[0].c_str(), "a\\nb");
    EXPECT_NE(TextPrinted().find("Invalid format in file: kv.txt"), std::string::npos);
}

TEST_F(Text, HistorySubstitutions)
{
    // Item 1 is 12 in the score history and 99 in the one inserted after it.
    for (const auto& [file, value] : {std::pair{"$/Data/History/score.txt", 12}, {"$/Data/History/clone.txt", 99}})
    {
        CHistory* h = new CHistory(2, file, (short)(m_Histories.m_List.size() + 1));
        h->Item(1).SetValue(value);
        m_Histories.Insert(h);
    }
    auto Sub = [](s32 kind, const char* marker, const char* file, s32 item, u8 clone)
    {
        CTextSubstitution s;
        s.m_Kind        = kind;
        s.m_Marker      = marker;
        s.m_HistoryFile = file;
        s.m_Item        = item;
        s.m_Clone       = clone;
        return s;
    };
    const char* score = "$/Data/History/score.txt";
    // Clone 1 with the score file gives 99, the item of the history that follows it, and clone 5
    // reaches no history. Kind 0 leaves the text alone. An unknown file, item or marker gives an
    // empty text, not the original.
    const struct
    {
        CTextSubstitution sub;
        const char*       text;
        const char*       result;
        const char*       warning;
    } cases[] = {
        {Sub(1, "NUM", score, 1, 0), "Score: NUM points", "Score: 12 points", nullptr},
        {Sub(1, "", score, 1, 0), "Lives %i", "Lives 12", nullptr},
        // The text is never a format: other conversions stay as written.
        {Sub(1, "", score, 1, 0), "%s %i %n 100%%", "%s 12 %n 100%", nullptr},
        {Sub(1, "NUM", score, 1, 1), "NUM", "99", nullptr},
        {Sub(1, "NUM", score, 1, 5), "NUM", "", nullptr},
        {Sub(0, "NUM", score, 1, 0), "NUM", "NUM", nullptr},
        {Sub(2, "NUM", score, 1, 0), "NUM", "", nullptr},
        {Sub(1, "NUM", "nope", 1, 0), "NUM", "", "Text message substitution used unrecognized history file 'nope'"},
        {Sub(1, "NUM", score, 3, 0), "NUM", "",
         "History Text message substitution  used unrecognized history item 3 in $/Data/History/score.txt."},
        {Sub(1, "NUM", score, 1, 0), "none", "", "Could not find marker 'NUM' in text 'none'"},
    };
    for (const auto& c : cases)
    {
        g_TextPrinted.clear();
        EXPECT_STREQ(c.sub.Apply(c.text), c.result) << c.text;
        // A case without a warning checks the result only; output it may print is not looked at.
        if (c.warning)
        {
            EXPECT_NE(TextPrinted().find(c.warning), std::string::npos) << TextPrinted();
        }
    }

    CTextSubstitution ok = Sub(1, "A", score, 1, 0), ok2 = Sub(1, "B", score, 1, 1), bad = Sub(1, "Z", score, 1, 0);
    // Each substitution works on the result of the one before, and null entries are skipped: "A-B"
    // becomes "12-B", then "12-99".
    EXPECT_STREQ(CTextSubstitution::Apply({&ok, nullptr, &ok2}, "A-B"), "12-99");
    // One failure empties the whole result, even though the next substitution would have matched
    // the original text.
    EXPECT_STREQ(CTextSubstitution::Apply({&bad, &ok}, "A"), "");
    EXPECT_STREQ(CTextSubstitution::Apply({}, "A"), "A");
    EXPECT_STREQ(CTextSubstitution::Apply({nullptr}, "A"), "A");

    // Results are cut at 1,000 characters.
    const std::string longText = std::string(1500, 'x') + "NUM";
    // Replacing even one x by "12" makes 1,504 characters, well over the limit.
    const std::string big      = Sub(1, "x", score, 1, 0).Apply(longText.c_str());
    EXPECT_EQ(big.size(), 1000u);

    CPlainTextFileParser p;
    const char props[] = "*w_sb = 1\n*w_sm = \"N\"\n*w_sf = \"f\"\n*w_si = 2\n*w_cv = 3\n*w_sb = 0\n*w_x = 1\n";
    ASSERT_TRUE(p.Load(props, (int)sizeof(props) - 1));
    CTextSubstitution read;
    ASSERT_TRUE(p.GetNext());
    EXPECT_TRUE(CTextSubstitution::IsStartedBy(p));
    // Reads the five properties of one substitution; the step after the fifth leaves the parser on
    // the second w_sb, which the checks below need.
    for (int i = 0; i < 5; i++, p.GetNext())
        EXPECT_TRUE(read.ParseProperty(p));
    EXPECT_EQ(read.m_Kind, 1);
    EXPECT_STREQ(read.m_Marker.c_str(), "N");
    EXPECT_EQ(read.m_Item, 2);
    EXPECT_EQ(read.m_Clone, 3);
    // A w_sb of 0 is still a property of a substitution but does not begin a new one.
    EXPECT_FALSE(CTextSubstitution::IsStartedBy(p)); // "0"
    EXPECT_TRUE(CTextSubstitution::IsProperty(p));
    p.GetNext();
    EXPECT_FALSE(CTextSubstitution::IsProperty(p));
}
