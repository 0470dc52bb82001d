/*
 * Checks a store of on-screen debug lines by adding messages, ageing them, and reading back what
 * remains or where each line would be drawn. Texts returns the stored lines of one place in order,
 * while PlaceAll runs the layout with a callback that collects position, text and colour. Expected
 * positions are worked out from the same font that the layout measures with, which is built once
 * and shared. One test goes straight to the record allocator, and another adds enough messages to
 * exceed its pools.
 */
#include "debug/DebugMessages.h"

#include "base/Iff.h"
#include "data/text/Font.h"
#include "debug/DebugSettings.h"
#include "lib/FontWriter.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
using M = CDebugMessages;

// Owners are any distinct addresses.
const int kA = 0, kB = 0, kC = 0;

struct Placed
{
    f32         x, y;
    std::string text;
    color       c;
};

// The debug font as the sample disc builds it, read without its texture.
const CFont& DebugFont()
{
    // Function statics, so the font is built on the first call and reused by the later ones.
    static CFont font;
    static bool  loaded = false;
    if (!loaded)
    {
        std::vector<unsigned char> file, texture;
        std::string                textureName, error;
        // EXPECT rather than ASSERT, because gtest's fatal checks leave the function with a plain
        // return, which a function returning a reference cannot do.
        EXPECT_TRUE(TOOLS_BuildFontFromDescription("sheet builtin 1\ntexture $/Data/Fonts/d.bmp\n", file, texture,
                                                   textureName, error))
            << error;
        Iff iff;
        EXPECT_TRUE(iff.open("debug font", file.data(), (int)file.size()));
        EXPECT_TRUE(font.Load(iff, false));
        loaded = true;
    }
    return font;
}

f32 Width(const char* text)
{
    f32 w, h;
    DebugFont().GetSize(text, w, h);
    return w;
}

// One height serves for every line in the expected layouts, so a single letter is enough to
// measure it.
f32 LineHeight()
{
    f32 w, h;
    DebugFont().GetSize("A", w, h);
    return h;
}

std::vector<Placed> PlaceAll(const M& messages, f32 width = 640.0f, f32 height = 448.0f)
{
    std::vector<Placed> out;
    // The lambda captures nothing; it reaches the vector through the context pointer passed as the
    // last argument.
    messages.Place(
        DebugFont(), width, height,
        [](f32 x, f32 y, const char* text, color c, void* context) {
            ((std::vector<Placed>*)context)->push_back({x, y, text, c});
        },
        &out);
    return out;
}

std::vector<std::string> Texts(const M& messages, M::PlaceType place)
{
    std::vector<std::string> out;
    for (const CDebugMessage* m : messages.Messages(place))
        out.push_back(m->Text());
    return out;
}
} // namespace

TEST(DebugMessages, AnOwnerKeepsOneLineInItsFirstPlace)
{
    M m;
    m.Add(&kA, M::PLACE_TOP_RIGHT, 1.0f, "first");
    m.Add(&kA, M::PLACE_BOTTOM_LEFT, 2.0f, "second");
    // The second Add named another place, yet only its text and lifetime took effect: the owner's
    // address is the key, and the place of the first Add stands.
    EXPECT_EQ(Texts(m, M::PLACE_TOP_RIGHT), std::vector<std::string>{"second"});
    EXPECT_TRUE(m.Messages(M::PLACE_BOTTOM_LEFT).empty());
    EXPECT_EQ(m.Find(&kA)->m_Lifetime, 2.0f);

    // Anonymous messages never match: each is a line of its own.
    m.Add(nullptr, M::PLACE_TOP_LEFT, 0.0f, "x");
    m.Add(nullptr, M::PLACE_TOP_LEFT, 0.0f, "x");
    EXPECT_EQ(m.Messages(M::PLACE_TOP_LEFT).size(), 2u);
    EXPECT_EQ(m.Find(nullptr), nullptr);
}

TEST(DebugMessages, TextsMoveBetweenTheRecordAndALongString)
{
    M                 m;
    const std::string longText(150, 'L');
    m.Add(&kA, M::PLACE_TOP_LEFT, 1.0f, std::string(20, 's').c_str());
    // One owner's text goes from 20 characters to 150 and back to 99, so the read-back covers a
    // change of length in both directions.
    m.Add(&kA, M::PLACE_TOP_LEFT, 1.0f, longText.c_str());
    EXPECT_EQ(m.Find(&kA)->Text(), longText);
    m.Add(&kA, M::PLACE_TOP_LEFT, 1.0f, std::string(99, 's').c_str());
    EXPECT_EQ(m.Find(&kA)->Text(), std::string(99, 's'));

    // Formatted texts are cut at their buffer's end.
    m.Addf(&kB, M::PLACE_TOP_LEFT, 1.0f, "%s%s", std::string(2000, 'a').c_str(), std::string(2000, 'b').c_str());
    // 4000 characters are asked for and 2000 + 47 = 2047 remain, which with the terminating null
    // makes 2048.
    EXPECT_EQ(std::string(m.Find(&kB)->Text()), std::string(2000, 'a') + std::string(47, 'b'));
}

TEST(DebugMessages, LifetimesCountDownAndNegativeOnesStay)
{
    M m;
    m.Add(&kA, M::PLACE_TOP_LEFT, -1.0f, "permanent");
    m.Add(&kB, M::PLACE_TOP_LEFT, 0.0f, "this frame");
    m.Add(&kC, M::PLACE_TOP_LEFT, 0.5f, "half a second");
    // A lifetime of 0 is gone after the first update, while 0.5 still has 0.25 left.
    m.Update(0.25f);
    EXPECT_EQ(Texts(m, M::PLACE_TOP_LEFT), (std::vector<std::string>{"permanent", "half a second"}));
    // This brings the half second to 0.5 - 0.25 - 0.25 = 0. The check comes only after 100 more
    // seconds, so it does not settle whether a message goes at the moment it reaches 0.
    m.Update(0.25f);
    m.Update(100.0f);
    EXPECT_EQ(Texts(m, M::PLACE_TOP_LEFT), std::vector<std::string>{"permanent"});
}

TEST(DebugMessages, PlacesStackFromTheirCorner)
{
    M m;
    m.Add(&kA, M::PLACE_BOTTOM_RIGHT, 1.0f, "old");
    m.Add(&kB, M::PLACE_BOTTOM_RIGHT, 1.0f, "mid");
    m.Add(&kC, M::PLACE_BOTTOM_RIGHT, 1.0f, "newest");
    m.Add(nullptr, M::PLACE_TOP_LEFT, 1.0f, "one");
    m.Add(nullptr, M::PLACE_TOP_LEFT, 1.0f, "two");
    m.Add(nullptr, M::PLACE_TOP_RIGHT, 1.0f, "ne");
    m.Add(nullptr, M::PLACE_BOTTOM_LEFT, 1.0f, "sw");

    // Lines are measured in the debug font; the corners are at a tenth of
    // the screen.
    struct Row
    {
        f32         x, y;
        const char* text;
    };
    const f32 h          = LineHeight();
    // Rows stand in the order Place reports them: top left, top right, bottom left, bottom right.
    // Top places run from the oldest message downwards, bottom places from the newest upwards.
    // Right-hand rows subtract their own width so that their ends meet at 576, and bottom rows
    // subtract a line height because y is a line's top edge.
    const Row expected[] = {
        {64.0f, 44.8f, "one"},
        {64.0f, 44.8f + h, "two"},
        {576.0f - Width("ne"), 44.8f, "ne"},
        {64.0f, 403.2f - h, "sw"},
        {576.0f - Width("newest"), 403.2f - h, "newest"},
        {576.0f - Width("mid"), 403.2f - 2 * h, "mid"},
        {576.0f - Width("old"), 403.2f - 3 * h, "old"},
    };
    // The expected rows are built from h, so a font measuring 0 high would put stacked rows on one
    // spot and still agree with the layout. These bounds rule that out.
    ASSERT_GT(h, 8.0f);
    ASSERT_LT(h, 16.0f);
    const std::vector<Placed> placed = PlaceAll(m);
    // Must stop the test on a mismatch, since the loop indexes expected by the size of placed.
    ASSERT_EQ(placed.size(), std::size(expected));
    for (size_t i = 0; i < placed.size(); ++i)
    {
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(placed[i].text, expected[i].text);
        EXPECT_FLOAT_EQ(placed[i].x, expected[i].x);
        EXPECT_FLOAT_EQ(placed[i].y, expected[i].y);
    }
}

TEST(DebugMessages, SameLineMessagesJoinTheLineBeforeThemInTheirOwnColour)
{
    const color         red(255, 0, 0, 255);
    M::CMessageSettings joined(M::PLACE_BOTTOM_LEFT, red);
    joined.m_Flags |= M::CMessageSettings::FLAG_SAME_LINE;
    M m;
    m.Add(nullptr, M::PLACE_BOTTOM_LEFT, 1.0f, "a");
    m.Add(nullptr, M::PLACE_BOTTOM_LEFT, 1.0f, "bb");
    m.Add(nullptr, joined, 1.0f, "cc");
    m.Add(nullptr, joined, 1.0f, "d");
    m.Add(nullptr, M::PLACE_BOTTOM_LEFT, 1.0f, "e");

    // A screen of 100 by 100 puts the bottom left corner at x 10 and y 90.
    const std::vector<Placed> p = PlaceAll(m, 100.0f, 100.0f);
    ASSERT_EQ(p.size(), 5u);
    // Bottom up: "e", then "bb" with "cc" and "d" after it, then "a".
    EXPECT_EQ(p[0].text, "e");
    const f32 h = LineHeight();
    EXPECT_FLOAT_EQ(p[0].y, 90.0f - h);
    const f32 line2 = 90.0f - 2 * h;
    EXPECT_EQ(p[1].text, "bb");
    EXPECT_EQ(p[2].text, "cc");
    EXPECT_EQ(p[3].text, "d");
    EXPECT_FLOAT_EQ(p[1].x, 10.0f);
    EXPECT_FLOAT_EQ(p[2].x, 10.0f + Width("bb"));
    // Each joined message starts where the one before it ends, so the widths add up along the
    // line.
    EXPECT_FLOAT_EQ(p[3].x, 10.0f + Width("bb") + Width("cc"));
    for (int i = 1; i <= 3; ++i)
        EXPECT_FLOAT_EQ(p[i].y, line2);
    EXPECT_EQ(p[4].text, "a");
    // Five messages take three lines: the two joined ones use no height, which leaves "a" on the
    // third line from the bottom.
    EXPECT_FLOAT_EQ(p[4].y, 90.0f - 3 * h);

    EXPECT_EQ(p[0].c, DebugSettings::Miscellaneous.m_TextColor);
    EXPECT_EQ(p[2].c, red);
}

TEST(DebugMessages, RecordsComeFromThreePoolsThenTheHeap)
{
    CDebugMessageAllocator a;
    std::vector<void*>     records;
    // 150 records fill the three pools, and the 151st has to come from the heap.
    for (int i = 0; i < 151; ++i)
        records.push_back(a.Allocate());
    EXPECT_EQ(a.PoolCount(), 3);
    for (int i = 0; i < 150; ++i)
        ASSERT_TRUE(a.InPool(records[i])) << i;
    EXPECT_FALSE(a.InPool(records[150]));

    // A freed record goes back to its pool and is handed out next.
    a.Free(records[70]);
    a.Free(records[150]);
    EXPECT_EQ(a.Allocate(), records[70]);
    // Slot 150 is skipped because its heap record was freed above. Slot 70 is freed here although
    // it was freed before, since the Allocate call just handed the same record out again.
    for (size_t i = 0; i < records.size(); ++i)
        if (i != 150)
            a.Free(records[i]);
}

TEST(DebugMessages, ManyMessagesOutgrowThePools)
{
    M                 m;
    // The elements serve only as 200 distinct owner addresses; their offsets give the line
    // numbers.
    std::vector<char> owners(200);
    for (char& o : owners)
        m.Addf(&o, M::PLACE_TOP_LEFT, 1.0f, "line %d", int(&o - owners.data()));
    ASSERT_EQ(m.Messages(M::PLACE_TOP_LEFT).size(), 200u);
    EXPECT_STREQ(m.Find(&owners[199])->Text(), "line 199");
    // Two seconds exceed the one-second lifetime of all 200 messages, so a single update must
    // clear the whole list.
    m.Update(2.0f);
    EXPECT_TRUE(m.Messages(M::PLACE_TOP_LEFT).empty());
}
