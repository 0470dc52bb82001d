/*
 * Checks how swoosh definition text becomes CSwooshDefinition entries in a CSwooshManager. Load()
 * wraps a string in a CTextFile and hands it to the manager; the tests then read the fields
 * straight from the list or through the lookup by name. They cover the defaults, the keyword and
 * number rules, the cutting of overlong values, the repair of vertex counts, a file that does not
 * exist, and the sample file from the source tree.
 */
#include "data/TextFile.h"
#include "particles/Swoosh.h"
#include "support/PrintCapture.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace
{
// Parses the text as a swoosh file into the manager.
int Load(CSwooshManager& swooshes, std::string text)
{
    CTextFile file;
    // The text was taken by value, so this pointer is writable and leads into a private copy that
    // lives until the parse is over.
    file.LoadTextFile(text.data(), (int)text.size());
    // The result is 1 on success, whatever the number of definitions; that number is in m_Count.
    return swooshes.LoadSwooshDefinitions(file);
}
} // namespace

TEST(SwooshFile, DefaultsAndTheLevelTextureBase)
{
    CSwooshDefinition d;
    EXPECT_STREQ(d.m_Name, "");
    EXPECT_EQ(d.m_VertexCount, 3);
    EXPECT_STREQ(d.m_TextureName, "data\\textures\\particle\\num.tga");
    EXPECT_EQ(d.m_TimeFadeSeg, 0.7f);
    EXPECT_EQ(d.m_StartAlphaAll, 255.0f);
    EXPECT_EQ(d.m_TexBlendType, 1);
    EXPECT_EQ(d.m_TexFps, 60.0f);
    EXPECT_EQ(d.m_SampleFps, CSwooshDefinition::DEFAULT_SAMPLE_FPS);
    EXPECT_EQ(d.m_AlignScreen, 1);
    EXPECT_EQ(d.m_SideColorStart[0], 255);
    EXPECT_EQ(d.m_SideColorEnd[7], 0);
    EXPECT_EQ(d.m_TextureBitset[0] | d.m_TextureBitset[1], 0u);

    // Starts at -1 so that the 0 read back shows that the call for the null level did write it.
    int index = -1;
    EXPECT_EQ(d.GetTextureFirstHandleIndexMap(nullptr, index), 1);
    EXPECT_EQ(index, 0);
    // Only the address matters here, as a key other than null. There is no CLevel behind it.
    CLevel* level = reinterpret_cast<CLevel*>(&d);
    EXPECT_EQ(d.GetTextureFirstHandleIndexMap(level, index), 0);
    d.SetTextureFirstHandleIndexMap(level, 7);
    EXPECT_EQ(d.GetTextureFirstHandleIndexMap(level, index), 1);
    EXPECT_EQ(index, 7);
}

TEST(SwooshFile, KeywordsQuirksAndLookup)
{
    CSwooshManager swooshes;
    // Keywords match in either case, and an unknown one does not stop the parse: *TEX_FPS after it
    // still counts.
    ASSERT_EQ(Load(swooshes, "*SIZE_START = 5.0\n" // before any swoosh: belongs to none
                             "*SWOOSH = \"blade\"\n"
                             "*size_start = 2.0\n*Size_End = 2\n*verts = 4\n*SHAPE = 1\n*USE_COLOR = 1.0\n"
                             "*TEXTURE_NAME = \"spark.tga\"\n*HOTPOINT_NAME = \"hand\"\n"
                             "*SIDE_COLOR_START[2] = { 255, 65280 }\n"
                             "*SIDE_COLOR_END[2] = { -16777216, 16711935 }\n"
                             "*TEXTURE_BITSET[2] = { 5, 0 }\n"
                             "*UNKNOWN = 3\n*TEX_FPS = 30.0\n"
                             "*SWOOSH = \"tube\"\n*TEXTURE_NAME_2 = \"data\\fx\\tube.tga\"\n"
                             "*SWOOSH = \"blade\"\n*VERTS = 6\n*SHAPE = 1\n"),
              1);
    EXPECT_EQ(swooshes.m_Count, 3);
    const CSwooshDefinition* later = swooshes.GetSwooshDefinition("blade");
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->m_VertexCount, 6); // the later of two blocks of one name
    // Names, unlike keywords, are case-sensitive.
    EXPECT_EQ(swooshes.GetSwooshDefinition("BLADE"), nullptr);
    EXPECT_EQ(swooshes.GetSwooshDefinition("missing"), nullptr);

    // The list runs from newest to oldest, so back() is the first block of the text, the one that
    // the lookup by name no longer reaches.
    const CSwooshDefinition* blade = swooshes.m_Definitions.back();
    EXPECT_STREQ(blade->m_Name, "blade");
    EXPECT_EQ(blade->m_SizeStart, 2.0f);
    EXPECT_EQ(blade->m_SizeEnd, 0.0f); // a float written without a point
    EXPECT_EQ(blade->m_UseColor, 0);   // an int written with one
    EXPECT_EQ(blade->m_VertexCount, 4);
    EXPECT_EQ(blade->m_TexFps, 30.0f);
    // A bare file name gets the default folder in front. The tube's name brings its own folder and
    // stays as written.
    EXPECT_STREQ(blade->m_TextureName, "data\\textures\\particle\\spark.tga");
    EXPECT_STREQ(blade->m_HotPointName, "hand");
    EXPECT_EQ(blade->m_SideColorStart[0], 255);
    EXPECT_EQ(blade->m_SideColorStart[1], 65280);
    EXPECT_EQ(blade->m_SideColorStart[2], 0);
    EXPECT_EQ(blade->m_TextureBitset[0], 5u);
    // Unpacked: red in the lowest byte, alpha in the highest; head, then tail.
    EXPECT_EQ(blade->m_ColourChannels[0][0], 255.0f);
    // The first index is red, green, blue, alpha of the head (0 to 3) and of the tail (4 to 7);
    // the second is the side. Start colour 1 is 65280, or 0x0000FF00, which is green alone.
    EXPECT_EQ(blade->m_ColourChannels[1][0], 0.0f);
    EXPECT_EQ(blade->m_ColourChannels[1][1], 255.0f);
    // End colour 0 is -16777216, or 0xFF000000, which is alpha alone. End colour 1 is 16711935, or
    // 0x00FF00FF, which is red and blue.
    EXPECT_EQ(blade->m_ColourChannels[7][0], 255.0f);
    EXPECT_EQ(blade->m_ColourChannels[4][0], 0.0f);
    EXPECT_EQ(blade->m_ColourChannels[4][1], 255.0f);
    EXPECT_EQ(blade->m_ColourChannels[6][1], 255.0f);
    EXPECT_EQ(blade->m_ColourChannels[5][1], 0.0f);

    const CSwooshDefinition* tube = swooshes.GetSwooshDefinition("tube");
    ASSERT_NE(tube, nullptr);
    EXPECT_STREQ(tube->m_TextureName, "data\\fx\\tube.tga");
    // Still the default: the 5.0 written ahead of the first block reached no definition.
    EXPECT_EQ(tube->m_SizeStart, 1.0f);

    swooshes.DeleteAll();
    EXPECT_EQ(swooshes.m_Count, 0);
    EXPECT_EQ(swooshes.GetSwooshDefinition("tube"), nullptr);
}

TEST(SwooshFile, OverlongValuesAreCutAndImpossibleVertexCountsMended)
{
    // Has to exist before Load() so that it catches the warnings counted at the end.
    PrintCapture      print;
    CSwooshManager    swooshes;
    const std::string longName(300, 'n');
    Load(swooshes, "*SWOOSH = \"" + longName +
                       "\"\n*SIDE_COLOR_START[10] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }\n*VERTS = 9\n"
                       "*TEXTURE_BITSET[3] = { 1, 2, 3 }\n*TEXTURE_NAME = \"" +
                       std::string(300, 't') +
                       "\"\n*SWOOSH = \"flat\"\n*SHAPE = 1\n*VERTS = 3\n"
                       "*SWOOSH = \"ok\"\n*SHAPE = 1\n*VERTS = 8\n*SIDE_COLOR_END[2] = 7, 9\n");
    ASSERT_EQ(swooshes.m_Count, 3);
    const CSwooshDefinition* first = swooshes.m_Definitions.back();
    EXPECT_EQ(std::strlen(first->m_Name), 127u);
    // The limit includes the 23 characters of the folder, so 232 of the 300 letters remain.
    EXPECT_EQ(std::strlen(first->m_TextureName), 255u);
    EXPECT_EQ(std::strncmp(first->m_TextureName, "data\\textures\\particle\\ttt", 26), 0);
    // Eight of the ten colours and two of the three bitset words are kept; the surplus is dropped.
    EXPECT_EQ(first->m_SideColorStart[7], 8);
    EXPECT_EQ(first->m_TextureBitset[1], 2u);
    // Nine vertices without a *SHAPE fall back to 3, and three with shape 1 become 2. These are
    // the two warnings counted below; eight with shape 1 passes as it is.
    EXPECT_EQ(first->m_VertexCount, 3);
    EXPECT_EQ(swooshes.GetSwooshDefinition("flat")->m_VertexCount, 2);
    const CSwooshDefinition* ok = swooshes.GetSwooshDefinition("ok");
    EXPECT_EQ(ok->m_VertexCount, 8);
    // A list written without braces.
    EXPECT_EQ(ok->m_SideColorEnd[0], 7);
    EXPECT_EQ(ok->m_SideColorEnd[1], 9);
    EXPECT_EQ(print.Count("cannot have"), 2);
}

TEST(SwooshFile, AMissingFileGivesNoDefinitions)
{
    CSwooshManager swooshes;
    EXPECT_EQ(swooshes.LoadSwooshDefinitions("/nonexistent/Data/Swooshes/Swooshes.swh"), 0);
    EXPECT_EQ(swooshes.m_Count, 0);
    EXPECT_TRUE(swooshes.m_Definitions.empty());
}

TEST(SwooshFile, TheSampleHasARibbonATubeAndABolt)
{
    // The sample is read from the source tree, so this variable has to name its root when the test
    // runs.
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::ifstream in(std::string(source) + "/sample/Data/Swooshes/Swooshes.swh", std::ios::binary);
    ASSERT_TRUE(in.good());
    // The extra parentheses around the first iterator keep this line from being parsed as a
    // function declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CSwooshManager    swooshes;
    ASSERT_EQ(Load(swooshes, text), 1);
    EXPECT_EQ(swooshes.m_Count, 3);
    const CSwooshDefinition* bolt = swooshes.GetSwooshDefinition("bolt");
    ASSERT_NE(bolt, nullptr);
    EXPECT_EQ(bolt->m_TexType, 2);
    EXPECT_FLOAT_EQ(bolt->m_ColourChannels[0][1], 255.0f); // yellow: red and green
    EXPECT_FLOAT_EQ(bolt->m_ColourChannels[2][1], 0.0f);
    const CSwooshDefinition* ribbon = swooshes.GetSwooshDefinition("ribbon");
    const CSwooshDefinition* tube   = swooshes.GetSwooshDefinition("tube");
    ASSERT_NE(ribbon, nullptr);
    ASSERT_NE(tube, nullptr);
    // Shape 1 with two vertices makes a flat strip, and shape 0 with four a closed tube.
    EXPECT_EQ(ribbon->m_Shape, 1);
    EXPECT_EQ(ribbon->m_VertexCount, 2);
    EXPECT_NE(ribbon->m_TextureBitset[0], 0u);
    EXPECT_EQ(tube->m_Shape, 0);
    EXPECT_EQ(tube->m_VertexCount, 4);
    EXPECT_EQ(tube->m_TexType, 2);
}
