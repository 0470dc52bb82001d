#include "base/Iff.h"

#include "base/x_printf.h"
#include "base/x_stdio.h"
#include "host/host.h"
#include "lib/IffWriter.h"
#include "lib/TempDir.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
const char* kFont = R"(
form Font
  chunk Head u32 1 2
  chunk Name "abc"
  form Glyp
    chunk Data u16 7 8
  end
  chunk Name z"def"
  form Glyp nowrap
    chunk Data u16 9
    chunk Xtra hex:01ff
  end
  chunk UV s8 -5
end
)";

std::vector<u8> Build(const std::string& text, bool paws = false)
{
    TOOLS_IffFile file;
    std::string   error;
    EXPECT_TRUE(TOOLS_ParseIffText(text, "", file, error)) << error;
    file.paws = paws;
    std::vector<u8> out;
    TOOLS_WriteIff(file, out);
    return out;
}

bool WriteBytes(const std::string& path, const std::vector<u8>& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write((const char*)bytes.data(), (std::streamsize)bytes.size());
    return (bool)f;
}

std::vector<std::string> g_Reports;
void                     CaptureIff(const char* text) { g_Reports.push_back(text); }

class IffReader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HOST_Config().hostRoot = m_Dir.Path();
        x_KillSTDIO();
        g_Reports.clear();
        x_SetPrintCapture(CaptureIff);
    }
    void TearDown() override
    {
        x_SetPrintCapture(nullptr);
        HOST_ResetConfig();
    }
    bool Reported(const char* text) const
    {
        for (const std::string& r : g_Reports)
            if (r.find(text) != std::string::npos)
                return true;
        return false;
    }
    TempDir m_Dir;
};

std::string ReadText(Iff& iff)
{
    std::string s(iff.chunkLength(), 0);
    iff.readMisc(s.data(), (int)s.size());
    return s;
}
} // namespace

TEST_F(IffReader, FileAndImageWithAndWithoutPrefixReadAlike)
{
    const std::vector<u8> plain = Build(kFont), prefixed = Build(kFont, true);
    ASSERT_TRUE(WriteBytes(m_Dir / "font.iff", plain));
    ASSERT_TRUE(WriteBytes(m_Dir / "paws.iff", prefixed));
    EXPECT_EQ(std::memcmp(prefixed.data(), "PAWS", 4), 0);

    std::vector<std::string> dumps;
    for (int form = 0; form < 4; ++form)
    {
        Iff                    iff;
        const bool             paws  = form & 1;
        const std::vector<u8>& image = paws ? prefixed : plain;
        if (form < 2)
            ASSERT_EQ(iff.open(paws ? "paws.iff" : "font.iff", 1), 1);
        else
            ASSERT_EQ(iff.open("image", image.data(), (int)image.size()), 1);
        std::string dump, error;
        EXPECT_TRUE(TOOLS_DumpIff(iff, dump, error)) << error;
        dumps.push_back(dump);
        // Offsets count from the first byte of the file, prefix included.
        EXPECT_EQ(iff.fileLength(), (int)image.size());
    }
    EXPECT_NE(dumps[0].find("chunk Name size 4"), std::string::npos) << dumps[0];
    EXPECT_NE(dumps[0].find("chunk UV size 1"), std::string::npos) << dumps[0];
    EXPECT_EQ(dumps[0], dumps[2]);
    EXPECT_EQ(dumps[1], dumps[3]);
    // Only the offsets differ by the prefix.
    EXPECT_EQ(dumps[0].size(), dumps[1].size());
}

TEST_F(IffReader, WalksFormsAndChunksByTag)
{
    const std::vector<u8> image = Build(kFont);
    ASSERT_TRUE(WriteBytes(m_Dir / "font.iff", image));
    for (int memory = 0; memory < 2; ++memory)
    {
        SCOPED_TRACE(memory ? "image" : "file");
        Iff iff;
        ASSERT_EQ(memory ? iff.open("font", image.data(), (int)image.size()) : iff.open("font.iff", 1), 1);
        ASSERT_EQ(iff.seekForm("Font"), 1);
        EXPECT_EQ(iff.GetDepth(), 1);

        ASSERT_EQ(iff.seekChunk("Head"), 1);
        u32 a = 0, b = 0, c = 77;
        EXPECT_EQ(iff.readMisc(a), 4);
        EXPECT_EQ(iff.readMisc(b), 4);
        EXPECT_EQ(a, 1u);
        EXPECT_EQ(b, 2u);
        // A read past the chunk's end stops there.
        EXPECT_EQ(iff.readMisc(c), 0);
        EXPECT_EQ(c, 0u);
        EXPECT_TRUE(Reported("attempt to read past bounds"));
        iff.exitChunk();

        // The same tag twice without leaving finds the same chunk; after
        // leaving, the next one; then around to the first again.
        ASSERT_EQ(iff.seekChunk("Name"), 1);
        ASSERT_EQ(iff.seekChunk("Name"), 1);
        EXPECT_EQ(ReadText(iff), "abc");
        iff.exitChunk();
        ASSERT_EQ(iff.seekChunk("Name"), 1);
        EXPECT_EQ(ReadText(iff), std::string("def\0", 4));
        iff.exitChunk();
        ASSERT_EQ(iff.seekChunk("Name"), 1);
        EXPECT_EQ(ReadText(iff), "abc");
        iff.exitChunk();

        // seekNextForm finds the FORM at the current node itself.
        ASSERT_EQ(iff.seekNextForm("Glyp"), 1);
        ASSERT_EQ(iff.seekChunk("Data"), 1);
        u16 d[2];
        iff.readMisc(d);
        EXPECT_EQ(d[0], 7);
        EXPECT_EQ(d[1], 8);
        iff.exitForm();
        // exitForm goes on with the FORM's next sibling.
        EXPECT_EQ(iff.GetNode(iff.GetCurrentNode())->tag, Iff::stringToU32("Name"));

        // Inside a FORM whose second word is negative the search does not wrap.
        ASSERT_EQ(iff.seekForm("Glyp"), 1);
        ASSERT_EQ(iff.seekChunk("Data"), 1);
        iff.exitChunk();
        EXPECT_EQ(iff.seekChunk("Data", 0), 0);
        ASSERT_EQ(iff.seekChunk("Xtra"), 1);
        EXPECT_EQ(iff.chunkLength(), 2);
        iff.exitForm();

        ASSERT_EQ(iff.seekChunk("UV"), 1);
        s8 uv = 0;
        iff.readMisc(uv);
        EXPECT_EQ(uv, -5);
        iff.exitChunk();
        iff.exitForm();
        EXPECT_EQ(iff.GetDepth(), 0);

        // Leaving with nothing entered reports and changes nothing.
        g_Reports.clear();
        iff.exitForm();
        EXPECT_TRUE(Reported("Iff stack underflow"));
        EXPECT_EQ(iff.seekForm("Nope", 0), 0);
    }
}

TEST_F(IffReader, ReadsAndExitsNeedTheRightNode)
{
    const std::vector<u8> image = Build(kFont);
    Iff                   iff;
    ASSERT_EQ(iff.open("font", image.data()), 1);
    ASSERT_EQ(iff.seekForm("Font"), 1);
    // The current node is a chunk now, but no chunk search positioned its data.
    u32 word = 5;
    EXPECT_EQ(iff.readMisc(word), 0);
    EXPECT_EQ(word, 0u);
    EXPECT_TRUE(Reported("readMisc not in a chunk"));
    ASSERT_EQ(iff.seekChunk("Name"), 1);
    iff.exitChunk();
    const int form = iff.GetCurrentNode(); // the first Glyp
    iff.exitChunk();
    EXPECT_TRUE(Reported("exitChunk !in chunk"));
    EXPECT_EQ(iff.GetCurrentNode(), form);
    EXPECT_EQ(iff.chunkLength(), 0);
    EXPECT_TRUE(Reported("Iff::chunkLength !chunk"));
}

TEST_F(IffReader, NestingStopsAtTheStackDepth)
{
    std::string text;
    for (int i = 0; i < Iff::STACK_DEPTH + 1; ++i)
        text += "form Deep\n";
    text += "chunk Leaf u8 1\n";
    for (int i = 0; i < Iff::STACK_DEPTH + 1; ++i)
        text += "end\n";
    const std::vector<u8> image = Build(text);
    Iff                   iff;
    ASSERT_EQ(iff.open("deep", image.data(), (int)image.size()), 1);
    for (int i = 1; i < Iff::STACK_DEPTH; ++i)
        ASSERT_EQ(iff.seekForm("Deep"), 1);
    EXPECT_FALSE(Reported("overflow"));
    // The 256th nested FORM is entered with a report, the 257th refused.
    EXPECT_EQ(iff.seekForm("Deep"), 1);
    EXPECT_TRUE(Reported("Iff stack overflow (256/256)"));
    EXPECT_EQ(iff.seekForm("Deep"), 0);
    EXPECT_EQ(iff.GetDepth(), Iff::STACK_DEPTH);
}

TEST_F(IffReader, TagsAndFileLength)
{
    const u32 font = Iff::stringToU32("Font");
    EXPECT_EQ(font >> 24, (u32)'F');
    EXPECT_EQ(font & 0xFF, (u32)'t');
    EXPECT_STREQ(Iff::u32ToString(font), "Font");
    EXPECT_EQ(Iff::stringToU32("UV"), ((u32)'U' << 24) | ((u32)'V' << 16));

    // A chunk ending at 62 and a FORM at offset 100 with nothing behind it.
    std::vector<u8> image(4 + 48, 0);
    const s32       table[] = {
              2, (s32)Iff::stringToU32("Data"), 0, 1, -1, 52, 10, (s32)Iff::stringToU32("Tail"), 0, -1, -1, 100, -1};
    std::memcpy(image.data(), table, sizeof(table));
    Iff iff;
    ASSERT_EQ(iff.open("len", image.data()), 1);
    EXPECT_EQ(iff.fileLength(), 99);
    Iff empty(0);
    EXPECT_EQ(empty.fileLength(), 0);
    EXPECT_EQ(empty.seekForm("Font", 0), 0);
    EXPECT_EQ(empty.open("none", nullptr), 0);
}

TEST_F(IffReader, DamagedTablesFailCleanly)
{
    const std::vector<u8> good = Build(kFont);
    // Every truncation of the image and of the file opens or fails, and a
    // walk over what opened stays inside the buffers.
    for (size_t n = 0; n < good.size(); ++n)
    {
        std::vector<u8> cut(good.begin(), good.begin() + n);
        Iff             iff;
        if (iff.open("cut", cut.data(), (int)cut.size()))
        {
            // The last chunk ends at the end of the file, so a cut one is
            // always missing something, and the dump says so.
            std::string dump, error;
            EXPECT_FALSE(TOOLS_DumpIff(iff, dump, error)) << n;
        }
        ASSERT_TRUE(WriteBytes(m_Dir / "cut.iff", cut));
        Iff file;
        if (file.open("cut.iff", 0))
        {
            std::string dump, error;
            TOOLS_DumpIff(file, dump, error);
        }
    }
    // A count that does not fit the file, a negative one.
    for (s32 count : {1000, -1, 0x7FFFFFFF})
    {
        std::vector<u8> bad = good;
        std::memcpy(bad.data(), &count, 4);
        ASSERT_TRUE(WriteBytes(m_Dir / "bad.iff", bad));
        Iff iff;
        EXPECT_EQ(iff.open("bad.iff", 0), 0) << count;
        EXPECT_EQ(iff.open("bad", bad.data(), (int)bad.size()), 0) << count;
    }
    // Links that run in a circle or out of the table, and a chunk outside
    // the image.
    std::vector<u8> loop(4 + 48, 0);
    const s32       table[] = {
              2, (s32)Iff::stringToU32("Aaaa"), 0, 1, 7, 52, 4, (s32)Iff::stringToU32("Bbbb"), 0, 0, -9, 40, 1000};
    std::memcpy(loop.data(), table, sizeof(table));
    Iff iff;
    ASSERT_EQ(iff.open("loop", loop.data(), (int)loop.size()), 1);
    EXPECT_EQ(iff.seekChunk("Cccc", 0), 0);
    EXPECT_EQ(iff.seekChunk("Bbbb", 0), 0); // 40 + 1000 leaves the image
    EXPECT_EQ(iff.seekChunk("Aaaa", 0), 0); // 52 + 4 leaves it too
    EXPECT_EQ(iff.seekFirstForm("Aaaa", 0), 0);
}
