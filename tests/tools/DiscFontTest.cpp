// datatool disc: a font description becomes the font and its texture, stored
// under the texture's name followed by "x", where the game reads textures.
#include "datatool/Command.h"
#include "lib/FontWriter.h"
#include "lib/TempDir.h"
#include "lib/ToolsCommon.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(DiscFont, TheFontsTextureIsStoredWhereTheGameReadsIt)
{
    TempDir           dir;
    const std::string text = "sheet builtin 1\ntexture $/Data/Fonts/F.bmp\n";
    std::filesystem::create_directories(dir / "src/Data/Fonts");
    ASSERT_TRUE(TOOLS_WriteFile(dir / "src/Data/Fonts/F.font.txt", text.data(), text.size()));
    ASSERT_EQ(DatatoolRun({"disc", dir / "src", dir / "out"}), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "out/Data/Fonts/F.bmpx"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out/Data/Fonts/F.bmp"));
    std::vector<unsigned char> font;
    ASSERT_TRUE(TOOLS_ReadFile(dir / "out/Data/Fonts/F.fnt", font));
    std::string dump, error;
    ASSERT_TRUE(TOOLS_DumpFont(font, dump, error)) << error;
    EXPECT_NE(dump.find("texture \"$/Data/Fonts/F.bmp\""), std::string::npos) << dump;
}
